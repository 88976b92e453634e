// Slots in which the attribute record parsers collect keyword values while they walk the meta
// items. A slot remembers the tokens of the path that gave its value, so that a keyword given
// again is reported at the repetition and parsing goes on.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/internals/attr/name.h"
#include "src/internals/ctxt.h"
#include "src/internals/symbol.h"
#include "syntax/print.h"
#include "syntax/token.h"
#include "syntax/tree.h"

namespace korvu::internals::attr {

inline std::string duplicate_message(Symbol keyword) {
  return "duplicate korvu attribute `" + to_string(keyword) + "`";
}

// A single-value slot: the first value wins, each later `set` is reported.
template <class T>
class Attr {
 public:
  Attr(const Ctxt& cx, Symbol keyword) : cx_(&cx), keyword_(keyword) {}
  static Attr none(const Ctxt& cx, Symbol keyword) { return Attr(cx, keyword); }

  // `path` is anything printable to tokens: the path of the meta item (or list key) that carried
  // the value.
  template <class P>
  void set(const P& path, T value) {
    syntax::TokenStream tokens = syntax::tokens_of(path);
    if (value_.has_value()) {
      cx_->error_spanned_by(tokens, duplicate_message(keyword_));
      return;
    }
    tokens_ = std::move(tokens);
    value_ = std::move(value);
  }
  template <class P>
  void set_opt(const P& path, std::optional<T> value) {
    if (value) set(path, std::move(*value));
  }
  // Stores silently when empty; never records an error and never stores tokens.
  void set_if_none(T value) {
    if (!value_) value_ = std::move(value);
  }

  bool has_value() const { return value_.has_value(); }
  Symbol keyword() const { return keyword_; }

  // Consuming reads: the value moves out and the slot is left empty.
  std::optional<T> get() {
    std::optional<T> out = std::move(value_);
    value_.reset();
    return out;
  }
  std::optional<std::pair<syntax::TokenStream, T>> get_with_tokens() {
    if (!value_) return std::nullopt;
    std::optional<std::pair<syntax::TokenStream, T>> out(std::in_place, std::move(tokens_),
                                                         std::move(*value_));
    value_.reset();
    tokens_ = syntax::TokenStream();
    return out;
  }

 private:
  const Ctxt* cx_;
  Symbol keyword_;
  syntax::TokenStream tokens_;  // of the path whose value was accepted
  std::optional<T> value_;
};

// A flag slot: set once, each repetition reported.
class BoolAttr {
 public:
  BoolAttr(const Ctxt& cx, Symbol keyword) : inner_(cx, keyword) {}
  static BoolAttr none(const Ctxt& cx, Symbol keyword) { return BoolAttr(cx, keyword); }

  template <class P>
  void set_true(const P& path) {
    inner_.set(path, std::monostate{});
  }
  bool get() const { return inner_.has_value(); }
  // The tokens of the path that set the flag, when set (consumes the slot).
  std::optional<syntax::TokenStream> get_with_tokens() {
    auto p = inner_.get_with_tokens();
    if (!p) return std::nullopt;
    return std::move(p->first);
  }

 private:
  Attr<std::monostate> inner_;
};

// A multi-value slot. Inserting never reports; `at_most_one` reports a repetition once, at the
// second value's path.
template <class T>
class VecAttr {
 public:
  VecAttr(const Ctxt& cx, Symbol keyword) : cx_(&cx), keyword_(keyword) {}
  static VecAttr none(const Ctxt& cx, Symbol keyword) { return VecAttr(cx, keyword); }

  template <class P>
  void insert(const P& path, T value) {
    if (values_.size() == 1) duplicate_tokens_ = syntax::tokens_of(path);
    values_.push_back(std::move(value));
  }

  // Outer optional empty: more than one value (reported, all dropped). Otherwise the only value,
  // or nothing when the slot is empty. Consumes the slot.
  std::optional<std::optional<T>> at_most_one() {
    std::vector<T> values = std::move(values_);
    values_.clear();
    if (values.size() > 1) {
      cx_->error_spanned_by(duplicate_tokens_, duplicate_message(keyword_));
      return std::nullopt;
    }
    if (values.empty()) return std::optional<T>();
    return std::optional<T>(std::move(values.front()));
  }
  // Every value in insertion order; consumes the slot.
  std::vector<T> get() {
    std::vector<T> out = std::move(values_);
    values_.clear();
    return out;
  }

  size_t size() const { return values_.size(); }
  Symbol keyword() const { return keyword_; }

 private:
  const Ctxt* cx_;
  Symbol keyword_;
  syntax::TokenStream duplicate_tokens_;  // of the second inserted value
  std::vector<T> values_;
};

// The identifier's text without a leading `r#`: the default serialized name.
inline std::string unraw(const syntax::Ident& ident) {
  std::string s = ident.text;  // the token model already keeps raw identifiers without `r#`
  size_t i = 0;
  while (s.compare(i, 2, "r#") == 0) i += 2;
  return s.substr(i);
}

// Builds the names of a container, variant or field from its default name and the consumed
// name slots. Aliases end up unique and in byte-wise order.
inline Name name_from_attrs(std::string source_name, Attr<std::string> ser_name,
                            Attr<std::string> de_name,
                            std::optional<VecAttr<std::string>> de_aliases = std::nullopt) {
  std::vector<std::string> aliases;
  if (de_aliases) {
    std::set<std::string> sorted;
    for (std::string& a : de_aliases->get()) sorted.insert(std::move(a));
    aliases.assign(sorted.begin(), sorted.end());
  }
  std::optional<std::string> ser = ser_name.get();
  std::optional<std::string> de = de_name.get();
  bool ser_explicit = ser.has_value();
  bool de_explicit = de.has_value();
  std::string ser_value = ser_explicit ? std::move(*ser) : source_name;
  std::string de_value = de_explicit ? std::move(*de) : std::move(source_name);
  return Name(std::move(ser_value), ser_explicit, std::move(de_value), de_explicit,
              std::move(aliases));
}

}  // namespace korvu::internals::attr

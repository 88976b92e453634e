// Token templates: generated code written as Rust token text with holes, lexed once and expanded
// many times.
//
//   static const Template t("impl #ig _korvu::Serialize for #ident #tg #where { #(#stmts)* }");
//   TokenStream out = t.expand({{"ig", ig}, {"ident", cont.ident}, {"stmts", stmts}, ...});
//
// `#name` is a hole; `#( ... )*` repeats its contents once per element of the list-valued holes
// inside it (all of the same length; single-valued holes repeat as they are), and `#( ... ),*`
// puts the punctuation between the repetitions. `#[` and `#!` are ordinary tokens. Template
// tokens get the call-site span, or the one span given to `expand_spanned`; interpolated tokens
// keep their own spans.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/print.h"
#include "syntax/token.h"

namespace syntax {

// What a hole is filled with: tokens, or a list of token streams for a repetition. A token
// stream or list passed as an lvalue is borrowed, not copied: a binding lives only as long as the
// `expand` call it is written in, and its tokens are copied once, into the expansion. One passed
// as an rvalue (or built here from a node) belongs to the binding, and where the template uses
// it only once its tokens are moved into the expansion instead of copied. A single identifier,
// literal or punct is held as a tree of its own: a stream of one token would cost an allocation.
class HoleValue {
 public:
  HoleValue(const TokenStream& ts) : v_(&ts) {}
  HoleValue(TokenStream&& ts) : v_(std::move(ts)) {}
  HoleValue(const std::vector<TokenStream>& list) : v_(&list) {}
  HoleValue(std::vector<TokenStream>&& list) : v_(std::move(list)) {}
  HoleValue(const Ident& i) : v_(std::in_place_type<TokenTree>, i) {}
  HoleValue(Ident&& i) : v_(std::in_place_type<TokenTree>, std::move(i)) {}
  HoleValue(const Literal& l) : v_(std::in_place_type<TokenTree>, l) {}
  HoleValue(Literal&& l) : v_(std::in_place_type<TokenTree>, std::move(l)) {}
  HoleValue(Punct p) : v_(std::in_place_type<TokenTree>, p) {}
  template <class T, std::enable_if_t<!std::is_convertible_v<T, std::string_view>, int> = 0>
  HoleValue(const std::vector<T>& xs) : v_(std::vector<TokenStream>{}) {
    auto& list = std::get<Owned>(v_);
    list.reserve(xs.size());
    for (const T& x : xs) list.push_back(tokens_of(x));
  }
  // Any printable node or token; an absent optional prints nothing.
  template <class T,
            std::enable_if_t<!std::is_convertible_v<T, std::string_view> &&
                                 !std::is_same_v<std::decay_t<T>, TokenStream> &&
                                 !std::is_same_v<std::decay_t<T>, std::vector<TokenStream>>,
                             int> = 0>
  HoleValue(const T& x) : v_(tokens_of(x)) {}
  // A temporary node that can hand over its tokens (`into_tokens`, found by argument-dependent
  // lookup) gives them up rather than being printed.
  template <class T, std::enable_if_t<!std::is_lvalue_reference_v<T>, int> = 0,
            class = decltype(into_tokens(std::declval<T&&>()))>
  HoleValue(T&& x) : v_(TokenStream(into_tokens(std::move(x)))) {}

  // Out of line (template.cc): a binding is destroyed at every `expand` call.
  HoleValue(const HoleValue& o);
  HoleValue(HoleValue&& o) noexcept;
  HoleValue& operator=(const HoleValue& o);
  HoleValue& operator=(HoleValue&& o) noexcept;
  ~HoleValue();

  bool is_list() const {
    return std::holds_alternative<Owned>(v_) || std::holds_alternative<const Owned*>(v_);
  }
  // The single token, when that is what the binding holds; null otherwise. It can be moved out
  // of, as the binding holds it itself.
  TokenTree* tree() const { return std::get_if<TokenTree>(&v_); }
  // The tokens, when the binding holds neither a list nor a single token.
  const TokenStream& tokens() const { return v_.index() == 0 ? std::get<0>(v_) : *std::get<1>(v_); }
  const std::vector<TokenStream>& list() const {
    return v_.index() == 2 ? std::get<2>(v_) : *std::get<3>(v_);
  }
  // The tokens or the list when the binding holds them itself, to be moved out of; null when
  // they are borrowed.
  TokenStream* owned_tokens() const { return std::get_if<0>(&v_); }
  std::vector<TokenStream>* owned_list() const { return std::get_if<2>(&v_); }

 private:
  using Owned = std::vector<TokenStream>;
  // Mutable so that an expansion can move a held value out of its (const) binding.
  mutable std::variant<TokenStream, const TokenStream*, Owned, const Owned*, TokenTree> v_;
};

struct Binding {
  std::string_view name;
  HoleValue value;
};

class Template {
 public:
  // Lexes the text once. A malformed template (text that does not lex, or a `#( ... )` that is
  // not closed by `*` or has no hole inside) is a programming error and panics; a `#` followed by
  // anything but a plain identifier or a parenthesis group is an ordinary token.
  explicit Template(std::string_view text);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  TokenStream expand(std::initializer_list<Binding> bindings = {}) const;
  TokenStream expand_spanned(Span span, std::initializer_list<Binding> bindings = {}) const;
  // Appends the expansion to `out`.
  void expand_into(TokenStream& out, Span span, std::initializer_list<Binding> bindings) const;

  struct Node;
  // A run of nodes (the template, a group's contents, a repetition's body) as expansion sizes it:
  // its template tokens and groups, one tree each, and the holes and repetitions among them,
  // whose trees depend on the bindings.
  struct Run {
    uint32_t fixed = 0;
    std::vector<uint32_t> variable;  // node indices
  };
  struct HoleUse {
    uint32_t count = 0;  // appearances in the template
    uint32_t depth = 0;  // repetitions around the last one
  };

 private:
  std::vector<Node> nodes_;
  Run top_;
  std::vector<std::string> holes_;  // hole names, in order of first appearance
  std::vector<HoleUse> uses_;       // by hole, as holes_
};

// An identifier from text (`r#x` makes a raw one), at `span`.
Ident ident(std::string_view text, Span span = Span::call_site());

}  // namespace syntax

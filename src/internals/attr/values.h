// Readers of attribute values shared by the container, variant and field parsers. Each reader
// records its own message in the `Ctxt` and returns std::nullopt, which carries nothing more:
// the caller then skips the keyword and goes on with the next item.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "src/internals/attr/slots.h"
#include "src/internals/ctxt.h"
#include "src/internals/symbol.h"
#include "syntax/error.h"
#include "syntax/token.h"
#include "syntax/tree.h"

namespace korvu::internals::attr {

using WherePredicateList = std::vector<syntax::WherePredicate>;

// A value given separately for serializing and deserializing: `k(serialize = .., deserialize =
// ..)`.
template <class S, class D = S>
struct SerAndDe {
  S ser;
  D de;
};

// The nested items of one `#[korvu(...)]` attribute; an empty vector for any other attribute.
std::optional<std::vector<syntax::NestedMeta>> get_korvu_meta_items(const Ctxt& cx,
                                                                    const syntax::Attribute& attr);

// The items of every `#[korvu(...)]` attribute of a node, one sequence in source order; a
// malformed attribute (already reported) contributes nothing.
std::vector<syntax::NestedMeta> collect_korvu_meta_items(
    const Ctxt& cx, const std::vector<syntax::Attribute>& attrs);

// The path's text as an unknown-keyword message shows it: printed, then every space removed.
std::string meta_path_text(const syntax::Path& path);

// The string literal, or "expected korvu {keyword} attribute to be a string: ..." recorded.
// `item_keyword` is the key written before `=` (the keyword, or `serialize`/`deserialize`).
std::optional<syntax::LitStr> get_lit_str(const Ctxt& cx, Symbol keyword, const syntax::Lit& lit);
std::optional<syntax::LitStr> get_lit_str2(const Ctxt& cx, Symbol keyword, Symbol item_keyword,
                                           const syntax::Lit& lit);

// Reads a `keyword(serialize = ..., deserialize = ...)` list with `read(cx, keyword,
// item_keyword, lit) -> std::optional<T>`. Any other item is reported and ends the list.
template <class T, class Reader>
std::optional<SerAndDe<VecAttr<T>>> get_ser_and_de(
    const Ctxt& cx, Symbol keyword, const syntax::Punctuated<syntax::NestedMeta>& items,
    Reader read) {
  SerAndDe<VecAttr<T>> out{VecAttr<T>(cx, keyword), VecAttr<T>(cx, keyword)};
  for (const syntax::NestedMeta& item : items) {
    const syntax::Meta* meta = item.meta();
    const syntax::MetaNameValue* nv = meta ? meta->name_value() : nullptr;
    if (nv && meta->path == SERIALIZE) {
      if (std::optional<T> v = read(cx, keyword, SERIALIZE, nv->lit)) {
        out.ser.insert(meta->path, std::move(*v));
      }
    } else if (nv && meta->path == DESERIALIZE) {
      if (std::optional<T> v = read(cx, keyword, DESERIALIZE, nv->lit)) {
        out.de.insert(meta->path, std::move(*v));
      }
    } else {
      std::string k = to_string(keyword);
      cx.error_spanned_by(item, "malformed " + k + " attribute, expected `" + k +
                                    "(serialize = ..., deserialize = ...)`");
      return std::nullopt;
    }
  }
  return out;
}

// `rename(...)` / `rename_all(...)` of a container, `rename_all(...)` of a variant: at most one
// value per side.
std::optional<SerAndDe<std::optional<syntax::LitStr>>> get_renames(
    const Ctxt& cx, Symbol keyword, const syntax::Punctuated<syntax::NestedMeta>& items);
// `rename(...)` of a variant or field: at most one serialize name, any number of deserialize
// names (in order).
std::optional<SerAndDe<std::optional<syntax::LitStr>, std::vector<syntax::LitStr>>>
get_multiple_renames(const Ctxt& cx, const syntax::Punctuated<syntax::NestedMeta>& items);
// `bound(...)`: at most one list of predicates per side.
std::optional<SerAndDe<std::optional<WherePredicateList>>> get_where_predicates(
    const Ctxt& cx, const syntax::Punctuated<syntax::NestedMeta>& items);

// Rust syntax read from a string literal's value; every token carries the literal's span.
std::optional<syntax::Path> parse_lit_into_path(const Ctxt& cx, Symbol keyword,
                                                const syntax::Lit& lit);
std::optional<syntax::ExprPath> parse_lit_into_expr_path(const Ctxt& cx, Symbol keyword,
                                                         const syntax::Lit& lit);
// An empty string gives an empty list (a value: no predicates wanted).
std::optional<WherePredicateList> parse_lit_into_where(const Ctxt& cx, Symbol keyword,
                                                       Symbol item_keyword, const syntax::Lit& lit);
std::optional<syntax::Type> parse_lit_into_ty(const Ctxt& cx, Symbol keyword,
                                              const syntax::Lit& lit);
// `'a + 'b`; a repeated lifetime is reported and the set still returned.
std::optional<std::set<syntax::Lifetime>> parse_lit_into_lifetimes(const Ctxt& cx, Symbol keyword,
                                                                   const syntax::Lit& lit);

// The literal's value parsed as a whole `T`: one of syntax::Path, ExprPath, Type, WhereClause,
// BorrowedLifetimes. The parser's result is returned unchanged.
template <class T>
syntax::Result<T> parse_lit_str(const syntax::LitStr& s);

// The literal's value lexed, every token at the literal's span.
syntax::Result<syntax::TokenStream> spanned_tokens(const syntax::LitStr& s);
// Every token at every depth, groups included, set to `span`.
syntax::TokenStream respan_token_stream(const syntax::TokenStream& stream, syntax::Span span);
syntax::TokenTree respan_token_tree(const syntax::TokenTree& token, syntax::Span span);

}  // namespace korvu::internals::attr

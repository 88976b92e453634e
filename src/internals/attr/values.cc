/*
 * Turns attributes and their string literals into typed values, in layers. An attribute is parsed
 * into nested items, `get_lit_str2` decodes a literal into its string, and `parse_lit_str` lexes
 * that string and picks the parser for the wanted type. That last step only returns a `Result`;
 * the keyword readers above it choose the message and place it on the literal. For list forms,
 * `get_ser_and_de` runs a reader on each item, and the slots check for repetition once the whole
 * list is read. Nothing is kept between calls except the errors in the `Ctxt`.
 */
#include "src/internals/attr/values.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/parse.h"
#include "syntax/print.h"

namespace korvu::internals::attr {

std::optional<std::vector<syntax::NestedMeta>> get_korvu_meta_items(const Ctxt& cx,
                                                                    const syntax::Attribute& attr) {
  // Compared before parsing, so another tool's attribute, whatever its tokens, cannot cause an
  // error here.
  if (attr.path != KORVU) return std::vector<syntax::NestedMeta>{};
  syntax::Result<syntax::Meta> meta = syntax::parse_meta(attr);
  if (!meta) {
    cx.parser_error(meta.take_error());
    return std::nullopt;
  }
  // The items are copied because `meta` is local. `#[korvu]` and `#[korvu = "x"]` can parse as a
  // meta but are not lists, so they get the message below.
  if (const syntax::MetaList* list = meta->list()) return list->nested.items;
  cx.error_spanned_by(*meta, "expected #[korvu(...)]");
  return std::nullopt;
}

std::vector<syntax::NestedMeta> collect_korvu_meta_items(
    const Ctxt& cx, const std::vector<syntax::Attribute>& attrs) {
  std::vector<syntax::NestedMeta> out;
  // Order matters to the callers: a single-value slot keeps the first value it sees and reports
  // the later ones, so source order decides which of two attributes wins.
  for (const syntax::Attribute& attr : attrs) {
    std::optional<std::vector<syntax::NestedMeta>> items = get_korvu_meta_items(cx, attr);
    if (!items) continue;
    for (syntax::NestedMeta& item : *items) out.push_back(std::move(item));
  }
  return out;
}

std::string meta_path_text(const syntax::Path& path) {
  std::string text = syntax::to_string(syntax::tokens_of(path));
  // Spaces the printer puts between tokens go away, so `a :: b` becomes `a::b`.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

std::optional<syntax::LitStr> get_lit_str(const Ctxt& cx, Symbol keyword, const syntax::Lit& lit) {
  return get_lit_str2(cx, keyword, keyword, lit);
}

// The two keywords differ only inside a list. For `rename(serialize = 3)` the message speaks of
// the `rename` attribute but shows `serialize = "..."` as the expected form.
std::optional<syntax::LitStr> get_lit_str2(const Ctxt& cx, Symbol keyword, Symbol item_keyword,
                                           const syntax::Lit& lit) {
  if (lit.kind == syntax::Lit::Kind::Str) {
    if (const syntax::Literal* token = lit.token.literal()) {
      if (std::optional<std::string> value = syntax::decode_str(token->text)) {
        syntax::LitStr s;
        // The source token stays beside the decoded text, so later readers can still point at the
        // literal while they parse its contents.
        s.token = *token;
        s.value_ = std::move(*value);
        return s;
      }
    }
  }
  cx.error_spanned_by(lit, "expected korvu " + to_string(keyword) + " attribute to be a string: `" +
                               to_string(item_keyword) + " = \"...\"`");
  return std::nullopt;
}

namespace {

// At most one value on each side; a repeated side is reported (the serialize side first, and
// then the deserialize side is not looked at).
template <class T>
std::optional<SerAndDe<std::optional<T>>> at_most_one_each(SerAndDe<VecAttr<T>> slots) {
  // The test below looks only at the outer optional. For `rename(deserialize = "x")` the serialize
  // side is present but holds nothing, which is no error, and reading goes on.
  std::optional<std::optional<T>> ser = slots.ser.at_most_one();
  if (!ser) return std::nullopt;
  std::optional<std::optional<T>> de = slots.de.at_most_one();
  if (!de) return std::nullopt;
  return SerAndDe<std::optional<T>>{std::move(*ser), std::move(*de)};
}

// A path or a path expression read from the literal; any parse error is reported the same way.
template <class T>
std::optional<T> parse_lit_into_some_path(const Ctxt& cx, Symbol keyword, const syntax::Lit& lit) {
  std::optional<syntax::LitStr> s = get_lit_str(cx, keyword, lit);
  if (!s) return std::nullopt;
  // The parser's own error is dropped in favour of a message that quotes the string. A literal
  // that is not a string has already been reported by `get_lit_str`, so there is one message per
  // failure.
  syntax::Result<T> path = parse_lit_str<T>(*s);
  if (!path) {
    cx.error_spanned_by(lit, "failed to parse path: " + syntax::debug_str(s->value()));
    return std::nullopt;
  }
  return std::move(path).value();
}

}  // namespace

// A value that is not a string is reported but not inserted, so it does not count as a repetition:
// `rename(serialize = 1, serialize = "a")` records one error and still yields `a`. A malformed
// item ends the reading before repetitions are checked.
std::optional<SerAndDe<std::optional<syntax::LitStr>>> get_renames(
    const Ctxt& cx, Symbol keyword, const syntax::Punctuated<syntax::NestedMeta>& items) {
  auto slots = get_ser_and_de<syntax::LitStr>(cx, keyword, items, get_lit_str2);
  if (!slots) return std::nullopt;
  return at_most_one_each(std::move(*slots));
}

std::optional<SerAndDe<std::optional<syntax::LitStr>, std::vector<syntax::LitStr>>>
get_multiple_renames(const Ctxt& cx, const syntax::Punctuated<syntax::NestedMeta>& items) {
  auto slots = get_ser_and_de<syntax::LitStr>(cx, RENAME, items, get_lit_str2);
  if (!slots) return std::nullopt;
  // Only the serialize side is limited: `serialize = "a", deserialize = "b", deserialize = "c"`
  // gives `a` with `b` and `c` in that order. A repeated serialize name discards the deserialize
  // names too.
  std::optional<std::optional<syntax::LitStr>> ser = slots->ser.at_most_one();
  if (!ser) return std::nullopt;
  return SerAndDe<std::optional<syntax::LitStr>, std::vector<syntax::LitStr>>{std::move(*ser),
                                                                              slots->de.get()};
}

std::optional<SerAndDe<std::optional<WherePredicateList>>> get_where_predicates(
    const Ctxt& cx, const syntax::Punctuated<syntax::NestedMeta>& items) {
  auto slots = get_ser_and_de<WherePredicateList>(cx, BOUND, items, parse_lit_into_where);
  if (!slots) return std::nullopt;
  return at_most_one_each(std::move(*slots));
}

std::optional<syntax::Path> parse_lit_into_path(const Ctxt& cx, Symbol keyword,
                                                const syntax::Lit& lit) {
  return parse_lit_into_some_path<syntax::Path>(cx, keyword, lit);
}

std::optional<syntax::ExprPath> parse_lit_into_expr_path(const Ctxt& cx, Symbol keyword,
                                                         const syntax::Lit& lit) {
  return parse_lit_into_some_path<syntax::ExprPath>(cx, keyword, lit);
}

std::optional<WherePredicateList> parse_lit_into_where(const Ctxt& cx, Symbol keyword,
                                                       Symbol item_keyword,
                                                       const syntax::Lit& lit) {
  std::optional<syntax::LitStr> s = get_lit_str2(cx, keyword, item_keyword, lit);
  if (!s) return std::nullopt;
  // Has to return before `where ` is added. The empty list differs from `std::nullopt`, which
  // tells the caller that reading failed.
  if (s->value().empty()) return WherePredicateList{};
  // The predicates are written as they would follow `where` in Rust.
  syntax::LitStr where_text;
  // Only `value_` is lexed later; the token is there to carry the span, so its text may lack the
  // added word. A value of `T: Clone` is parsed as `where T: Clone`, and errors still land on the
  // user's literal.
  where_text.token = syntax::Literal(s->token.text, s->span());
  where_text.value_ = "where " + s->value();
  syntax::Result<syntax::WhereClause> clause = parse_lit_str<syntax::WhereClause>(where_text);
  if (!clause) {
    // The parser's own message is passed on here, unlike in the path, type and lifetime readers,
    // which quote the string instead.
    cx.error_spanned_by(lit, clause.error().to_string());
    return std::nullopt;
  }
  return std::move(clause->predicates.items);
}

std::optional<syntax::Type> parse_lit_into_ty(const Ctxt& cx, Symbol keyword,
                                              const syntax::Lit& lit) {
  std::optional<syntax::LitStr> s = get_lit_str(cx, keyword, lit);
  if (!s) return std::nullopt;
  syntax::Result<syntax::Type> ty = parse_lit_str<syntax::Type>(*s);
  if (!ty) {
    // The message names the keyword as well as the text, which the one for paths does not.
    cx.error_spanned_by(
        lit, "failed to parse type: " + to_string(keyword) + " = " + syntax::debug_str(s->value()));
    return std::nullopt;
  }
  return std::move(ty).value();
}

std::optional<std::set<syntax::Lifetime>> parse_lit_into_lifetimes(const Ctxt& cx, Symbol keyword,
                                                                   const syntax::Lit& lit) {
  std::optional<syntax::LitStr> s = get_lit_str(cx, keyword, lit);
  if (!s) return std::nullopt;
  // Checked before parsing so that an empty string gets its own message instead of the general
  // parse failure.
  if (s->value().empty()) {
    cx.error_spanned_by(lit, "at least one lifetime must be borrowed");
    return std::nullopt;
  }
  syntax::Result<syntax::BorrowedLifetimes> parsed = parse_lit_str<syntax::BorrowedLifetimes>(*s);
  if (!parsed) {
    cx.error_spanned_by(lit,
                        "failed to parse borrowed lifetimes: " + syntax::debug_str(s->value()));
    return std::nullopt;
  }
  std::set<syntax::Lifetime> set;
  for (const syntax::Lifetime& lifetime : parsed->lifetimes) {
    // `insert` returns false in `second` for a lifetime already present. `'a + 'a + 'a` therefore
    // records two errors and returns a set holding just `'a`.
    if (!set.insert(lifetime).second) {
      cx.error_spanned_by(lit, "duplicate borrowed lifetime `" + lifetime.to_string() + "`");
    }
  }
  return set;
}

// The parser is chosen at compile time from `T`. Lexing and parsing failures come back in the same
// `Result`, so callers handle both with one test and must report them themselves.
template <class T>
syntax::Result<T> parse_lit_str(const syntax::LitStr& s) {
  syntax::Result<syntax::TokenStream> tokens = spanned_tokens(s);
  if (!tokens) return tokens.take_error();
  if constexpr (std::is_same_v<T, syntax::Path>) {
    return syntax::parse_path(*tokens);
  } else if constexpr (std::is_same_v<T, syntax::ExprPath>) {
    return syntax::parse_expr_path(*tokens);
  } else if constexpr (std::is_same_v<T, syntax::Type>) {
    return syntax::parse_type(*tokens);
  } else if constexpr (std::is_same_v<T, syntax::WhereClause>) {
    return syntax::parse_where_clause(*tokens);
  } else {
    // Stops an unsupported `T` at compile time; without it the last branch would take any other
    // type for a list of lifetimes.
    static_assert(std::is_same_v<T, syntax::BorrowedLifetimes>);
    return syntax::parse_borrowed_lifetimes(*tokens);
  }
}

// The template's body is in this source file, so other files can link only to the instantiations
// listed here. A new `T` needs a branch above and a line here.
template syntax::Result<syntax::Path> parse_lit_str(const syntax::LitStr&);
template syntax::Result<syntax::ExprPath> parse_lit_str(const syntax::LitStr&);
template syntax::Result<syntax::Type> parse_lit_str(const syntax::LitStr&);
template syntax::Result<syntax::WhereClause> parse_lit_str(const syntax::LitStr&);
template syntax::Result<syntax::BorrowedLifetimes> parse_lit_str(const syntax::LitStr&);

// The lexer's positions are offsets into the value, not into the source: the only place that
// means anything to the user is the literal itself, so tokens and lexing errors all take its span.
syntax::Result<syntax::TokenStream> spanned_tokens(const syntax::LitStr& s) {
  // Lexes the decoded value, so escapes in the literal are resolved before tokens are formed.
  return syntax::lex_respanned(s.value(), s.span());
}

syntax::TokenStream respan_token_stream(const syntax::TokenStream& stream, syntax::Span span) {
  return syntax::respan(stream, span);
}

syntax::TokenTree respan_token_tree(const syntax::TokenTree& token, syntax::Span span) {
  return syntax::respan(token, span);
}

}  // namespace korvu::internals::attr

// Parsers over token streams. Each parses the whole stream: trailing tokens are an error
// ("unexpected token"). Input nested deeper than kMaxDepth is refused with an error instead of
// overflowing the stack.
#pragma once

#include "syntax/error.h"
#include "syntax/tree.h"

namespace syntax {

constexpr int kMaxDepth = 128;

Result<DeriveInput> parse_derive_input(const TokenStream& ts);
Result<Type> parse_type(const TokenStream& ts);
Result<Path> parse_path(const TokenStream& ts);           // a type path: `a::B<T>`
Result<ExprPath> parse_expr_path(const TokenStream& ts);  // `a::f::<T>`, `<T as Tr>::f`
// The tokens must start with `where`.
Result<WhereClause> parse_where_clause(const TokenStream& ts);
Result<BorrowedLifetimes> parse_borrowed_lifetimes(const TokenStream& ts);
Result<Generics> parse_generics(const TokenStream& ts);  // `<...>` with an optional where clause

// The attribute's contents as a meta item: its path followed by nothing, by a parenthesized list
// of nested metas and literals, or by `=` and a literal.
Result<Meta> parse_meta(const Attribute& attr);
// The token trees inside the attribute's parentheses (`#[repr(C, packed)]` gives `C`, `,`,
// `packed`); an attribute without a parenthesized argument list is an error.
Result<TokenStream> parse_args(const Attribute& attr);

// A literal token classified and, for strings, decoded.
Result<Lit> parse_lit(const TokenTree& t);

}  // namespace syntax

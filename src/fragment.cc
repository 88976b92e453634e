/*
 * Turns code fragments into tokens fit for the place they are printed in, adding braces or a comma
 * where Rust's syntax asks for them. The to_tokens overloads append to an output and leave the
 * wrapper usable, while the into_tokens overloads consume it. Both go through the same helpers,
 * which keeps their results equal.
 */
#include "src/fragment.h"

namespace korvu::fragment {

using syntax::Delimiter;
using syntax::Group;
using syntax::Span;
using syntax::TokenStream;

namespace {

TokenStream braced(TokenStream ts) {
  TokenStream out;
  out.push(Group(Delimiter::Brace, std::move(ts), Span::call_site()));
  return out;
}

TokenStream with_comma(TokenStream ts) {
  ts.push(syntax::Punct(',', syntax::Spacing::Alone, Span::call_site()));
  return ts;
}

TokenStream expr_tokens(CodeFragment f) {
  return f.kind == CodeFragment::Kind::Expr ? std::move(f.tokens) : braced(std::move(f.tokens));
}

// The expression `x` becomes `x,` and the statements `a; b` become `{ a; b }`, which needs no
// comma in a `match`.
TokenStream match_tokens(CodeFragment f) {
  return f.kind == CodeFragment::Kind::Expr ? with_comma(std::move(f.tokens))
                                            : braced(std::move(f.tokens));
}

}  // namespace

// Printing copies the fragment once, whether it is held or borrowed: the wrapper stays as it is.
void to_tokens(const Expr& x, TokenStream& out) { out.extend(expr_tokens(x.f())); }
void to_tokens(const Stmts& x, TokenStream& out) { out.extend(x.f().tokens); }
void to_tokens(const Match& x, TokenStream& out) { out.extend(match_tokens(x.f())); }

TokenStream into_tokens(Expr&& x) { return expr_tokens(std::move(x).take()); }
TokenStream into_tokens(Stmts&& x) { return std::move(x).take().tokens; }
TokenStream into_tokens(Match&& x) { return match_tokens(std::move(x).take()); }

}  // namespace korvu::fragment

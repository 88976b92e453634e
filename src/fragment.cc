#include "src/fragment.h"

namespace korvu::fragment {

using syntax::Delimiter;
using syntax::Group;
using syntax::Span;

namespace {

void braced(const syntax::TokenStream& ts, syntax::TokenStream& out) {
  out.push(Group(Delimiter::Brace, ts, Span::call_site()));
}

}  // namespace

void to_tokens(const Expr& x, syntax::TokenStream& out) {
  if (x.f.kind == CodeFragment::Kind::Expr) {
    out.extend(x.f.tokens);
  } else {
    braced(x.f.tokens, out);
  }
}

void to_tokens(const Stmts& x, syntax::TokenStream& out) { out.extend(x.f.tokens); }

void to_tokens(const Match& x, syntax::TokenStream& out) {
  if (x.f.kind == CodeFragment::Kind::Expr) {
    out.extend(x.f.tokens);
    out.push(syntax::Punct(',', syntax::Spacing::Alone, Span::call_site()));
  } else {
    braced(x.f.tokens, out);
  }
}

}  // namespace korvu::fragment

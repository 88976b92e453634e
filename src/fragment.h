// A piece of generated code: one expression, or statements (held without their own braces).
// Where it is printed decides how it must be wrapped.
#pragma once

#include <utility>

#include "syntax/token.h"

namespace korvu {

struct CodeFragment {
  enum class Kind { Expr, Block };
  Kind kind;
  syntax::TokenStream tokens;

  static CodeFragment expr(syntax::TokenStream ts) { return {Kind::Expr, std::move(ts)}; }
  static CodeFragment block(syntax::TokenStream ts) { return {Kind::Block, std::move(ts)}; }
};

namespace fragment {

// In an expression position: a block gets braces.
struct Expr {
  CodeFragment f;
};
// As a function body that already has braces: printed bare.
struct Stmts {
  CodeFragment f;
};
// As a match-arm body after `=>`: an expression gets a comma, a block braces.
struct Match {
  CodeFragment f;
};

void to_tokens(const Expr& x, syntax::TokenStream& out);
void to_tokens(const Stmts& x, syntax::TokenStream& out);
void to_tokens(const Match& x, syntax::TokenStream& out);

}  // namespace fragment
}  // namespace korvu

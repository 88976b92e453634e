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

// The fragment a wrapper prints: held when given a temporary, borrowed from an lvalue otherwise
// (the fragment then outlives the wrapper, which is bound into one template expansion or printed
// on the spot). A held fragment's tokens are handed over without a copy by `into_tokens`.
class Wrapped {
 public:
  Wrapped(const CodeFragment& f) : borrowed_(&f) {}
  Wrapped(CodeFragment&& f) : held_(std::move(f)) {}

  const CodeFragment& f() const { return borrowed_ != nullptr ? *borrowed_ : held_; }
  // The fragment itself: moved out when held, copied when borrowed.
  CodeFragment take() && { return borrowed_ != nullptr ? *borrowed_ : std::move(held_); }

 private:
  const CodeFragment* borrowed_ = nullptr;
  CodeFragment held_{CodeFragment::Kind::Expr, {}};
};

// In an expression position: a block gets braces.
struct Expr : Wrapped {
  using Wrapped::Wrapped;
};
// As a function body that already has braces: printed bare.
struct Stmts : Wrapped {
  using Wrapped::Wrapped;
};
// As a match-arm body after `=>`: an expression gets a comma, a block braces.
struct Match : Wrapped {
  using Wrapped::Wrapped;
};

void to_tokens(const Expr& x, syntax::TokenStream& out);
void to_tokens(const Stmts& x, syntax::TokenStream& out);
void to_tokens(const Match& x, syntax::TokenStream& out);

// The same tokens as printing the wrapper gives, taking a held fragment's tokens over.
syntax::TokenStream into_tokens(Expr&& x);
syntax::TokenStream into_tokens(Stmts&& x);
syntax::TokenStream into_tokens(Match&& x);

}  // namespace fragment
}  // namespace korvu

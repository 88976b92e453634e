// Validity checks: attribute combinations the generators cannot honour, recorded in the Ctxt so
// that the generators may treat them as impossible.
#pragma once

#include "src/internals/ast.h"
#include "src/internals/ctxt.h"

namespace korvu::internals::check {

// Runs every rule in order; marks the field a transparent container forwards to.
void check(const Ctxt& cx, ast::Container& cont, DeriveKind derive);

}  // namespace korvu::internals::check

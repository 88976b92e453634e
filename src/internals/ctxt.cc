/*
 * Records errors until check() moves them out and resets the optional, which keeps the destructor
 * from panicking.
 */
#include "src/internals/ctxt.h"

namespace korvu::internals {

void Ctxt::push(syntax::Error e) const {
  if (!errors_) syntax::unreachable();
  errors_->push_back(std::move(e));
}

std::vector<syntax::Error> Ctxt::check() && {
  std::vector<syntax::Error> out = std::move(*errors_);
  errors_.reset();
  return out;
}

}  // namespace korvu::internals

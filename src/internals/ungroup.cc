/*
 * Walks down nested group nodes by pointer and returns a reference into the caller's own tree.
 */
#include "src/internals/ungroup.h"

namespace korvu::internals {

const syntax::Type& ungroup(const syntax::Type& ty) {
  const syntax::Type* t = &ty;
  while (const auto* group = t->as<syntax::TypeGroup>()) t = group->elem.get();
  return *t;
}

}  // namespace korvu::internals

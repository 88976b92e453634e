// The wrapper around every generated implementation: an anonymous constant that imports the
// runtime library as `_korvu` and defines the local `try!`, so generated bodies name nothing of
// the user's crate.
#pragma once

#include "syntax/token.h"
#include "syntax/tree.h"

namespace korvu::dummy {

// `custom_path` is the container's `crate = "..."` path (null when absent); `code` is the
// implementation, placed in the constant unchanged.
syntax::TokenStream wrap_in_const(const syntax::Path* custom_path, syntax::TokenStream code);

}  // namespace korvu::dummy

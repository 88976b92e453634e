// The Serialize generator's entry: the whole wrapped `impl Serialize`, or every error found.
#pragma once

#include "src/lib.h"
#include "syntax/tree.h"

namespace korvu::ser {

Expansion expand_derive_serialize(const syntax::DeriveInput& input);

}  // namespace korvu::ser

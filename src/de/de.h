// The Deserialize generator's entry: the whole wrapped `impl Deserialize`, or every error found.
#pragma once

#include "src/lib.h"
#include "syntax/tree.h"

namespace korvu::de {

Expansion expand_derive_deserialize(const syntax::DeriveInput& input);

}  // namespace korvu::de

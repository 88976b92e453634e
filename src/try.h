// The local `try!` of generated code: passes an error on unchanged, whatever the edition of the
// crate that uses the derive.
#pragma once

#include "syntax/token.h"

namespace korvu::try_ {

// The `macro_rules! try` definition, every token at the call site.
syntax::TokenStream replacement();

}  // namespace korvu::try_

#pragma once

#include "syntax/tree.h"

namespace korvu::internals {

// The type inside any number of invisible-delimiter groups; parentheses are not looked through.
const syntax::Type& ungroup(const syntax::Type& ty);

}  // namespace korvu::internals

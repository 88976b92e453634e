// Enums marked `field_identifier` or `variant_identifier`: the user's own key or tag type, read
// from one identifier as the generated `__Field` is.
#pragma once

#include <vector>

#include "src/de/params.h"
#include "src/fragment.h"

namespace korvu::de {

CodeFragment deserialize_custom_identifier(const Parameters& params,
                                           const std::vector<ast::Variant>& variants,
                                           const attr::Container& cattrs);

}  // namespace korvu::de

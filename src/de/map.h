// The body of the `visit_map` that reads a braced struct or a struct variant: keys with
// duplicate, unknown and missing field handling, the container default and flattened fields.
#pragma once

#include <vector>

#include "src/de/params.h"
#include "src/fragment.h"
#include "syntax/token.h"

namespace korvu::de {

CodeFragment deserialize_map(const syntax::TokenStream& build_path, const Parameters& params,
                             const std::vector<ast::Field>& fields, const attr::Container& cattrs);

}  // namespace korvu::de

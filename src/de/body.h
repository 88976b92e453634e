// The body of the generated `deserialize`: chosen by the container's attributes and shape, and
// the simplest bodies (transparent, `from`, `try_from`, unit struct) themselves.
#pragma once

#include <optional>

#include "src/de/params.h"
#include "src/fragment.h"

namespace korvu::de {

CodeFragment deserialize_body(const ast::Container& cont, const Parameters& params);
// No in-place deserialization is generated: always absent.
std::optional<CodeFragment> deserialize_in_place_body(const ast::Container& cont,
                                                      const Parameters& params);

CodeFragment deserialize_transparent(const ast::Container& cont, const Parameters& params);
CodeFragment deserialize_from(const syntax::Type& from);
CodeFragment deserialize_try_from(const syntax::Type& try_from);
CodeFragment deserialize_unit_struct(const Parameters& params, const attr::Container& cattrs);

}  // namespace korvu::de

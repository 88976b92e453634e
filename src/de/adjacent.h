// Adjacently tagged enums: a struct-like value of a tag entry and a content entry, in either
// order in a map (the content buffered when it comes first), or a sequence of the two.
#pragma once

#include <string>
#include <vector>

#include "src/de/params.h"
#include "src/fragment.h"

namespace korvu::de {

CodeFragment deserialize_adjacently_tagged_enum(const Parameters& params,
                                                const std::vector<ast::Variant>& variants,
                                                const attr::Container& cattrs,
                                                const std::string& tag, const std::string& content);

}  // namespace korvu::de

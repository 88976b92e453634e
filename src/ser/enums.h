// The `match` over an enum value and the body of each variant's arm in its representation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/ser/params.h"

namespace korvu::ser {

// Turns an enum's variants into one `match` expression. serialize_enum calls serialize_variant for
// each variant, and that picks one of the four body functions by the container's tag mode. The
// bodies rely on the names bound by the arm's pattern, so their fragments make sense only inside
// that arm.
CodeFragment serialize_enum(const Parameters& params, const std::vector<ast::Variant>& variants,
                            const attr::Container& cattrs);
syntax::TokenStream serialize_variant(const Parameters& params, const ast::Variant& variant,
                                      uint32_t variant_index, const attr::Container& cattrs);
CodeFragment serialize_externally_tagged_variant(const Parameters& params,
                                                 const ast::Variant& variant,
                                                 uint32_t variant_index,
                                                 const attr::Container& cattrs);
// Must not be reached by a tuple variant without its own `serialize_with`; that combination ends
// in a panic.
CodeFragment serialize_internally_tagged_variant(const Parameters& params,
                                                 const ast::Variant& variant,
                                                 const attr::Container& cattrs,
                                                 const std::string& tag);
// `tag` and `content` are the two keys of the outer struct.
CodeFragment serialize_adjacently_tagged_variant(const Parameters& params,
                                                 const ast::Variant& variant,
                                                 const attr::Container& cattrs,
                                                 const std::string& tag,
                                                 const std::string& content);
// Takes no index, since the output does not identify the variant.
CodeFragment serialize_untagged_variant(const Parameters& params, const ast::Variant& variant,
                                        const attr::Container& cattrs);

}  // namespace korvu::ser

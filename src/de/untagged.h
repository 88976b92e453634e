// The enum forms that read ahead into the runtime's buffered `Content`: internally tagged enums
// (the tag entry picks the variant, the rest is read back from the buffer) and untagged enums
// (each variant tried in turn on the same buffer); and the per-variant bodies that read one
// variant from a given deserializer expression, which adjacently tagged enums share.
#pragma once

#include <string>
#include <vector>

#include "src/de/params.h"
#include "src/fragment.h"
#include "syntax/token.h"

namespace korvu::de {

CodeFragment deserialize_internally_tagged_enum(const Parameters& params,
                                                const std::vector<ast::Variant>& variants,
                                                const attr::Container& cattrs,
                                                const std::string& tag);
CodeFragment deserialize_untagged_enum(const Parameters& params,
                                       const std::vector<ast::Variant>& variants,
                                       const attr::Container& cattrs);

CodeFragment deserialize_internally_tagged_variant(const Parameters& params,
                                                   const ast::Variant& variant,
                                                   const attr::Container& cattrs,
                                                   const syntax::TokenStream& deserializer);
CodeFragment deserialize_untagged_variant(const Parameters& params, const ast::Variant& variant,
                                          const attr::Container& cattrs,
                                          const syntax::TokenStream& deserializer);
CodeFragment deserialize_untagged_newtype_variant(const syntax::Ident& variant,
                                                  const Parameters& params, const ast::Field& field,
                                                  const syntax::TokenStream& deserializer);

}  // namespace korvu::de

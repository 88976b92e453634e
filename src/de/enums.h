// Enums: the choice of representation, the variant key type the tagged forms share, and the
// externally tagged form, read through the runtime's enum access.
#pragma once

#include <vector>

#include "src/de/params.h"
#include "src/fragment.h"
#include "syntax/token.h"

namespace korvu::de {

CodeFragment deserialize_enum(const Parameters& params, const std::vector<ast::Variant>& variants,
                              const attr::Container& cattrs);

// The `const VARIANTS` statement and the variant key type `__Field`.
struct VariantEnumPieces {
  syntax::TokenStream variants_stmt;
  CodeFragment key_type;
};
VariantEnumPieces prepare_enum_variant_enum(const std::vector<ast::Variant>& variants,
                                            const attr::Container& cattrs);

CodeFragment deserialize_externally_tagged_enum(const Parameters& params,
                                                const std::vector<ast::Variant>& variants,
                                                const attr::Container& cattrs);
CodeFragment deserialize_externally_tagged_variant(const Parameters& params,
                                                   const ast::Variant& variant,
                                                   const attr::Container& cattrs);
CodeFragment deserialize_externally_tagged_newtype_variant(const syntax::Ident& variant,
                                                           const Parameters& params,
                                                           const ast::Field& field,
                                                           const attr::Container& cattrs);

}  // namespace korvu::de

// Enums: the choice of representation, the variant key type the tagged forms share, and the
// externally tagged form, read through the runtime's enum access.
#pragma once

#include <functional>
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

// What the tagged forms match the variant key with: for each variant read when deserializing, its
// `__field{i}` and `body(variant)` printed as a match-arm body.
struct VariantArms {
  std::vector<syntax::TokenStream> fields;
  std::vector<syntax::TokenStream> bodies;
};
VariantArms variant_arms(const std::vector<ast::Variant>& variants,
                         const std::function<CodeFragment(const ast::Variant&)>& body);

// A visitor or seed type of the enum forms and its impl: `name` holds `fields`, then the markers
// of the container's generics and of the de lifetime, and implements `Visitor` (or
// `DeserializeSeed`) for the de lifetime with the container's type as `Value` and `methods`.
enum class VisitorTrait { Visitor, DeserializeSeed };
syntax::TokenStream visitor_items(const Parameters& params, const syntax::Ident& name,
                                  VisitorTrait trait, syntax::TokenStream fields,
                                  syntax::TokenStream methods);
// The value of such a type without fields: `name { marker: .., lifetime: .., }`.
syntax::TokenStream visitor_value(const Parameters& params, const syntax::Ident& name);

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

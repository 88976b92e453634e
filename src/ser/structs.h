// Serialize bodies of containers that are not enums.
#pragma once

#include <vector>

#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/ser/fields.h"
#include "src/ser/params.h"

namespace korvu::ser {

// Takes the whole container, where the functions below are handed a field, a field list, a target
// type or just the attributes.
CodeFragment serialize_transparent(const ast::Container& cont, const Parameters& params);
CodeFragment serialize_into(const Parameters& params, const syntax::Type& type_into);
// Needs no Parameters: a unit struct has no field to read, so the attributes hold what the body
// depends on.
CodeFragment serialize_unit_struct(const attr::Container& cattrs);
// A newtype struct has exactly one field, so the caller must pick it out before the call.
CodeFragment serialize_newtype_struct(const Parameters& params, const ast::Field& field,
                                      const attr::Container& cattrs);
CodeFragment serialize_tuple_struct(const Parameters& params, const std::vector<ast::Field>& fields,
                                    const attr::Container& cattrs);
CodeFragment serialize_struct(const Parameters& params, const std::vector<ast::Field>& fields,
                              const attr::Container& cattrs);
// This and serialize_struct_as_map take the same arguments as serialize_struct, so a caller can
// swap one for another without gathering anything more.
CodeFragment serialize_struct_as_struct(const Parameters& params,
                                        const std::vector<ast::Field>& fields,
                                        const attr::Container& cattrs);
CodeFragment serialize_struct_as_map(const Parameters& params,
                                     const std::vector<ast::Field>& fields,
                                     const attr::Container& cattrs);
// The internally tagged struct's tag entry, or nothing.
syntax::TokenStream serialize_struct_tag_field(const attr::Container& cattrs, StructTrait trait);

}  // namespace korvu::ser

// Per-field pieces shared by the struct and variant bodies: the statements that write each field
// into `__korvu_state`, the expression that reaches a field, and the `serialize_with` wrapper.
#pragma once

#include <optional>
#include <vector>

#include "src/internals/ast.h"
#include "src/ser/params.h"
#include "syntax/token.h"

namespace korvu::ser {

// Which compound serializer a struct-like body writes through.
enum class StructTrait { SerializeMap, SerializeStruct, SerializeStructVariant };
// Which compound serializer a tuple-like body writes through.
enum class TupleTrait { SerializeTuple, SerializeTupleStruct, SerializeTupleVariant };

// The runtime method paths, every token at `span`.
syntax::TokenStream serialize_field(StructTrait t, syntax::Span span);
std::optional<syntax::TokenStream> skip_field(StructTrait t, syntax::Span span);
syntax::TokenStream serialize_element(TupleTrait t, syntax::Span span);

// One statement per serialized field, in field order. With `is_enum` the fields are read from
// the match arm's bindings.
std::vector<syntax::TokenStream> serialize_tuple_struct_visitor(
    const std::vector<ast::Field>& fields, const Parameters& params, bool is_enum,
    TupleTrait trait);
std::vector<syntax::TokenStream> serialize_struct_visitor(const std::vector<ast::Field>& fields,
                                                          const Parameters& params, bool is_enum,
                                                          StructTrait trait);

// A shared reference to one field of the value outside an enum.
syntax::TokenStream get_member(const Parameters& params, const ast::Field& field,
                               const syntax::TokenStream& member);

syntax::TokenStream wrap_serialize_field_with(const Parameters& params,
                                              const syntax::Type& field_ty,
                                              const syntax::ExprPath& serialize_with,
                                              const syntax::TokenStream& field_expr);
syntax::TokenStream wrap_serialize_variant_with(const Parameters& params,
                                                const syntax::ExprPath& serialize_with,
                                                const ast::Variant& variant);
syntax::TokenStream wrap_serialize_with(const Parameters& params,
                                        const syntax::ExprPath& serialize_with,
                                        const std::vector<const syntax::Type*>& field_tys,
                                        const std::vector<syntax::TokenStream>& field_exprs);

// `mut` when `flag`, else nothing.
syntax::TokenStream mut_if(bool flag);

// A newtype variant whose one field is not serialized is written as a unit variant.
internals::FieldsShape effective_style(const ast::Variant& variant);

}  // namespace korvu::ser

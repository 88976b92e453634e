// Per-field pieces shared by the struct and variant bodies: the statements that write each field
// into `__korvu_state`, the expression that reaches a field, and the `serialize_with` wrapper.
#pragma once

#include <cstddef>
#include <functional>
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
// The field read where it stands, `&self.member` (a copy of it in a packed struct), without the
// remote derive's `constrain` or getter.
syntax::TokenStream member_in_place(const Parameters& params, const syntax::TokenStream& member);

syntax::TokenStream wrap_serialize_field_with(const Parameters& params,
                                              const syntax::Type& field_ty,
                                              const syntax::ExprPath& serialize_with,
                                              syntax::TokenStream field_expr);
syntax::TokenStream wrap_serialize_variant_with(const Parameters& params,
                                                const syntax::ExprPath& serialize_with,
                                                const ast::Variant& variant);
syntax::TokenStream wrap_serialize_with(const Parameters& params,
                                        const syntax::ExprPath& serialize_with,
                                        const std::vector<const syntax::Type*>& field_tys,
                                        std::vector<syntax::TokenStream> field_exprs);

// `mut` when `flag`, else nothing.
syntax::TokenStream mut_if(bool flag);

// The body that writes a struct or struct variant as a map of unknown length: a flattened field
// writes an unknown number of entries. `tag_stmt` (possibly empty) is written first.
syntax::TokenStream serialize_map_body(bool is_mut, syntax::TokenStream tag_stmt,
                                       std::vector<syntax::TokenStream> stmts);

// A newtype variant whose one field is not serialized is written as a unit variant.
internals::FieldsShape effective_style(const ast::Variant& variant);

// ---- helpers shared by the struct and enum bodies ----

// The enum arm's binding of the field at `pos`: `__field{pos}` for an unnamed one, its own
// identifier for a named one.
syntax::TokenStream arm_binding(const ast::Field& field, size_t pos);
bool any_serialized(const std::vector<ast::Field>& fields);
// The container's serialize name, as a string literal.
syntax::Literal container_name(const attr::Container& cattrs);
// `expr`, or the field's `serialize_with` wrapper around it.
syntax::TokenStream wrap_if_serialize_with(const Parameters& params, const ast::Field& field,
                                           syntax::TokenStream expr);
// Appends `+ 1` per serialized field, or `+ if p(x) { 0 } else { 1 }` for one its predicate may
// skip: the length is summed at run time. `expr_of(field, pos)` is what the predicate reads.
void append_length_terms(
    const std::vector<ast::Field>& fields,
    const std::function<syntax::TokenStream(const ast::Field&, size_t)>& expr_of,
    syntax::TokenStream& len);

// A local type that carries references to an enum arm's bindings into a `serialize` of its own:
// `items` declares it and its impl, whose `serialize` names the bindings again from `data` (so
// `body`, written for the arm, reads them unchanged) and then runs `body`; `value` is
// `&name { data: (..), phantom: .. }` built from the arm's bindings. `'__a` is declared only when
// there is a field to borrow. The bindings take the user's field names, out of reach of an
// `allow` on the user's item, and every field is bound, skipped ones too: they are not held to
// the snake-case and unused-variable lints.
struct CarriedBindings {
  syntax::TokenStream items;
  syntax::TokenStream value;
};
CarriedBindings carry_bindings(const Parameters& params, const syntax::Ident& name,
                               const std::vector<ast::Field>& fields, syntax::TokenStream body);

}  // namespace korvu::ser

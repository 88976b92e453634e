// Pieces every deserialize body shares: the names of per-field and per-variant locals, the
// `__DeserializeWith` wrapper that lets a `deserialize_with` function stand where the runtime
// expects a `Deserialize` type, the value of a field the input lacks, and the shape a variant is
// read as.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "src/de/params.h"
#include "src/fragment.h"
#include "syntax/template.h"
#include "syntax/token.h"

namespace korvu::de {

// `__field{i}`, at the call site: `i` counts every field (or variant) of the list, skipped ones
// included.
syntax::Ident field_i(size_t i);

// The field's type as the generated items write it: `Self` replaced by the container's type.
syntax::Type field_type(const Parameters& params, const ast::Field& field);

// The two items of a `__DeserializeWith` wrapper (to be placed in a block ahead of the code that
// names it) and the wrapper's type with its generics.
struct Wrapper {
  syntax::TokenStream items;
  syntax::TokenStream type;
};
Wrapper wrap_deserialize_with(const Parameters& params, const syntax::TokenStream& value_ty,
                              const syntax::ExprPath& deserialize_with);
Wrapper wrap_deserialize_field_with(const Parameters& params, const ast::Field& field,
                                    const syntax::ExprPath& deserialize_with);
// A field's value read with the runtime method `next` (spanned at the field, `#ty` the field's
// type) as `plain` writes it around `#next`; or, with a `deserialize_with`, as `with` writes it
// around the wrapper's `#wrapper` items and `#wrapper_ty` type.
syntax::TokenStream read_field(const Parameters& params, const ast::Field& field,
                               const syntax::Template& next, const syntax::Template& plain,
                               const syntax::Template& with);
// The variant wrapper reads the tuple of the variant's field types; `unwrap` is the closure
// that builds the variant from the wrapper's value.
struct VariantWrapper {
  syntax::TokenStream items;
  syntax::TokenStream type;
  syntax::TokenStream unwrap;
};
VariantWrapper wrap_deserialize_variant_with(const Parameters& params, const ast::Variant& variant,
                                             const syntax::ExprPath& deserialize_with);

// The value of a field the input did not supply: its default, the container default's member,
// or the missing-field error. Always an expression.
CodeFragment expr_is_missing(const ast::Field& field, const attr::Container& cattrs);

// A newtype variant whose one field is not deserialized is read as a unit variant.
FieldsShape effective_style(const ast::Variant& variant);

// What a default gives, at the call site: `_korvu::export::Default::default()` or `path()`;
// absent for no default.
std::optional<syntax::TokenStream> default_value(const attr::Default& default_);
// `let __default: Self::Value = ...;` with the container default, or nothing without one; `ty`
// in place of `Self::Value` where there is no visitor.
syntax::TokenStream let_default(const attr::Container& cattrs);
syntax::TokenStream let_default(const attr::Container& cattrs, const syntax::TokenStream& ty);
// The built value, converted to the value path's type with `Into` when getters had the local
// type built instead.
syntax::TokenStream converted(const Parameters& params, syntax::TokenStream value);

// The path a struct or struct variant value is built with: the value path, or the container's
// own identifier when getters convert it afterwards; then `::` and the variant (null for a
// struct).
syntax::TokenStream build_path(const Parameters& params, const syntax::Ident* variant);

}  // namespace korvu::de

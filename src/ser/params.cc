/*
 * Settles what the body generators have in common, then picks one of them for the container.
 * Building `Parameters` also runs `build_generics`, so the impl's bounds are fixed before a body
 * is generated from it. `serialize_body` tests the container's attributes in order and hands over
 * to one generator. The bound predicates have to follow that same choice, or the generated impl
 * would lack a bound its body needs.
 */
#include "src/ser/params.h"

#include "src/bound.h"
#include "src/ser/enums.h"
#include "src/ser/structs.h"
#include "syntax/edit.h"

namespace korvu::ser {

using internals::attr::IdentifierMode;

// `self_type` is built from `generics`, and members are initialised in the order the struct
// declares them, so `generics` must stay declared before `self_type`.
Parameters::Parameters(const ast::Container& cont)
    : self_ident(syntax::Ident(cont.attrs.remote() ? "__self" : "self", syntax::Span::call_site())),
      value_path(cont.attrs.remote() ? *cont.attrs.remote() : syntax::Path::from_ident(cont.ident)),
      generics(build_generics(cont)),
      self_type(syntax::type_with_generics(cont.ident, generics)),
      is_remote(cont.attrs.remote() != nullptr),
      is_packed(cont.attrs.is_packed()) {}

std::string Parameters::type_name() const { return syntax::last_ident(value_path).text; }

// The reference points into this object and must not outlive it. The kept copy does not follow a
// change made to `generics` after the first call.
const syntax::Generics& Parameters::borrowing_generics() const {
  if (!borrowing_generics_) borrowing_generics_ = bound::with_lifetime_bound(generics, "'__a");
  return *borrowing_generics_;
}

void precondition(const Ctxt& cx, const ast::Container& cont) {
  switch (cont.attrs.identifier()) {
    case IdentifierMode::No:
      break;
    case IdentifierMode::Field:
      cx.error_spanned_by(*cont.original, "field identifiers cannot be serialized");
      break;
    case IdentifierMode::Variant:
      cx.error_spanned_by(*cont.original, "variant identifiers cannot be serialized");
      break;
  }
}

namespace {

// What keeps a field's type out of bound inference even when the body writes the field: its own
// function, or its own bound.
bool needs_bound_if_written(const attr::Field& field, const attr::Variant*) {
  // The variant goes unread: the parameter gives both predicates one signature, so
  // `build_generics` can pass either.
  return !field.serialize_with() && !field.ser_bound();
}

// The newtype body writes its one field whatever the field's skip flags, so what the impl
// requires follows that body, not the flags. Only the newtype body: `into` writes another type,
// and a variant's field is left out when skipped.
bool writes_newtype_field(const ast::Container& cont) {
  const ast::Data::Struct* s = cont.data.struct_();
  return s && s->shape == FieldsShape::Newtype && !cont.attrs.transparent() &&
         !cont.attrs.type_into();
}

}  // namespace

bool needs_serialize_bound(const attr::Field& field, const attr::Variant* variant) {
  return !field.skip_serializing() && needs_bound_if_written(field, variant) &&
         (!variant ||
          (!variant->skip_serializing() && !variant->serialize_with() && !variant->ser_bound()));
}

syntax::Generics build_generics(const ast::Container& cont) {
  syntax::Generics generics = bound::without_defaults(*cont.generics);
  generics = bound::with_where_predicates_from_fields(
      cont, generics, [](const attr::Field& f) { return f.ser_bound(); });
  generics = bound::with_where_predicates_from_variants(
      cont, generics, [](const attr::Variant& v) { return v.ser_bound(); });
  // An explicit container bound takes the place of inference; the field and variant predicates are
  // gathered before it.
  if (const attr::WherePredicates* preds = cont.attrs.ser_bound()) {
    return bound::with_where_predicates(generics, *preds);
  }
  static const syntax::Path serialize =
      syntax::Path::from_idents({"_korvu", "Serialize"}, syntax::Span::call_site());
  // For `struct W<T>(T)` with its field marked as skipped, the first predicate still answers true,
  // as the newtype body writes that field.
  return bound::with_bound(
      cont, generics, writes_newtype_field(cont) ? needs_bound_if_written : needs_serialize_bound,
      serialize);
}

// Order decides: `into` on an enum wins over its variants, and past the variants test the data
// must be a struct, since `struct_()` is dereferenced.
CodeFragment serialize_body(const ast::Container& cont, const Parameters& params) {
  if (cont.attrs.transparent()) return serialize_transparent(cont, params);
  if (const syntax::Type* into = cont.attrs.type_into()) return serialize_into(params, *into);
  if (const auto* variants = cont.data.variants()) {
    return serialize_enum(params, *variants, cont.attrs);
  }
  const ast::Data::Struct& s = *cont.data.struct_();
  switch (s.shape) {
    case FieldsShape::Struct:
      return serialize_struct(params, s.fields, cont.attrs);
    case FieldsShape::Tuple:
      return serialize_tuple_struct(params, s.fields, cont.attrs);
    case FieldsShape::Newtype:
      return serialize_newtype_struct(params, s.fields.front(), cont.attrs);
    case FieldsShape::Unit:
      break;
  }
  return serialize_unit_struct(cont.attrs);
}

}  // namespace korvu::ser

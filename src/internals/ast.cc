/*
 * Builds the container model from a parsed derive input. Container::from_ast reads the container's
 * attributes, then the fields or variants, applies the rename rules, marks flattening and runs the
 * checks last, on the finished container. Problems are reported through the one Ctxt handed to the
 * steps. The model keeps pointers into the parsed input, which must therefore outlive it.
 */
#include "src/internals/ast.h"

#include <utility>

#include "src/internals/check.h"
#include "syntax/literal.h"
#include "syntax/print.h"

namespace korvu::internals::ast {
namespace {

struct FieldList {
  FieldsShape shape;
  std::vector<Field> fields;
};

std::vector<Field> fields_from_ast(const Ctxt& cx, const syntax::Punctuated<syntax::Field>& fields,
                                   const attr::Variant* variant,
                                   const attr::Default& container_default) {
  std::vector<Field> out;
  out.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const syntax::Field& field = fields.items[i];
    // A named field is known by its identifier, an unnamed one by its position: `S(A, B)` gives
    // the members 0 and 1.
    Member member =
        field.ident ? Member{*field.ident}
                    : Member{Member::Index{static_cast<uint32_t>(i), syntax::Span::call_site()}};
    attr::Field attrs = attr::Field::from_ast(cx, i, field, variant, container_default);
    out.push_back(Field{std::move(member), std::move(attrs), &field.ty, &field});
  }
  return out;
}

FieldList struct_from_ast(const Ctxt& cx, const syntax::Fields& fields,
                          const attr::Variant* variant, const attr::Default& container_default) {
  switch (fields.kind) {
    case syntax::Fields::Kind::Named:
      return {FieldsShape::Struct, fields_from_ast(cx, fields.fields, variant, container_default)};
    case syntax::Fields::Kind::Unnamed:
      // Exactly one unnamed field makes a newtype. `S(A)` is one, while both `S()` and `S(A, B)`
      // are tuples.
      return {fields.fields.size() == 1 ? FieldsShape::Newtype : FieldsShape::Tuple,
              fields_from_ast(cx, fields.fields, variant, container_default)};
    case syntax::Fields::Kind::Unit:
      return {FieldsShape::Unit, {}};
  }
  syntax::unreachable();
}

std::vector<Variant> enum_from_ast(const Ctxt& cx,
                                   const syntax::Punctuated<syntax::Variant>& variants,
                                   const attr::Default& container_default) {
  std::vector<Variant> out;
  out.reserve(variants.size());
  for (const syntax::Variant& variant : variants) {
    // A variant's own attributes are recorded before those of its fields.
    attr::Variant attrs = attr::Variant::from_ast(cx, variant);
    // The fields are built while `attrs` is still in place; the next statement moves it into the
    // variant, so the pointer passed here is good for this call only.
    FieldList list = struct_from_ast(cx, variant.fields, &attrs, container_default);
    out.push_back(
        Variant{variant.ident, std::move(attrs), list.shape, std::move(list.fields), &variant});
  }
  return out;
}

}  // namespace

void to_tokens(const Member& m, syntax::TokenStream& out) {
  if (const syntax::Ident* id = m.named()) {
    out.push(*id);
  } else {
    const Member::Index& index = *m.unnamed();
    // The index has no suffix because Rust accepts `x.0` as a field access but not `x.0u32`.
    out.push(syntax::lit_unsuffixed(index.value, index.span));
  }
}

// Finds the field's first token by testing the parts in source order: attributes, visibility,
// name, type. `#[a] pub x: T` gives the span of `#`, `pub x: T` that of `pub`, and a bare tuple
// field `T` that of its type.
syntax::Span field_span(const Field& field) {
  const syntax::Field& f = *field.original;
  if (!f.attrs.empty()) return f.attrs.front().pound.span;
  if (const auto* p = std::get_if<syntax::Visibility::Public>(&f.vis.v)) return p->pub_kw.span;
  if (const auto* c = std::get_if<syntax::Visibility::Crate>(&f.vis.v)) return c->crate_kw.span;
  if (const auto* r = std::get_if<syntax::Visibility::Restricted>(&f.vis.v)) return r->pub_kw.span;
  if (f.ident) return f.ident->span;
  return syntax::first_span(syntax::tokens_of(f.ty));
}

// Lists an enum's fields variant after variant. The pointers lead into this Data and hold only as
// long as its field vectors are neither changed nor destroyed.
std::vector<const Field*> Data::all_fields() const {
  std::vector<const Field*> out;
  if (const Struct* s = struct_()) {
    out.reserve(s->fields.size());
    for (const Field& f : s->fields) out.push_back(&f);
  } else {
    for (const Variant& variant : *variants()) {
      for (const Field& f : variant.fields) out.push_back(&f);
    }
  }
  return out;
}

bool Data::has_getter() const {
  for (const Field* f : all_fields()) {
    if (f->attrs.getter()) return true;
  }
  return false;
}

// Only a union gives nullopt. Other errors are recorded in `cx` and a container still comes back,
// so a result alone does not mean the input was valid.
std::optional<Container> Container::from_ast(const Ctxt& cx, const syntax::DeriveInput& item,
                                             DeriveKind derive) {
  attr::Container attrs = attr::Container::from_ast(cx, item);

  Data data;
  bool has_flatten = false;
  if (std::holds_alternative<syntax::DataUnion>(item.data)) {
    cx.error_spanned_by(item, "Korvu does not support derive for unions");
    return std::nullopt;
  } else if (const auto* e = std::get_if<syntax::DataEnum>(&item.data)) {
    std::vector<Variant> variants = enum_from_ast(cx, e->variants, attrs.default_());
    // The container's rule renames the variants only; each variant's own rule its fields.
    for (Variant& v : variants) {
      v.attrs.rename_by_rules(attrs.rename_all_rules());
      for (Field& f : v.fields) {
        // One flattened field in one variant is enough to mark the whole container.
        has_flatten = has_flatten || f.attrs.flatten();
        f.attrs.rename_by_rules(v.attrs.rename_all_rules());
      }
    }
    data.v = std::move(variants);
  } else {
    const auto& s = std::get<syntax::DataStruct>(item.data);
    FieldList list = struct_from_ast(cx, s.fields, nullptr, attrs.default_());
    for (Field& f : list.fields) {
      has_flatten = has_flatten || f.attrs.flatten();
      f.attrs.rename_by_rules(attrs.rename_all_rules());
    }
    data.v = Data::Struct{list.shape, std::move(list.fields)};
  }
  // This must happen before `attrs` is moved into the container below, and it lets the checks see
  // the mark.
  if (has_flatten) attrs.mark_has_flatten();

  Container cont{item.ident, std::move(attrs), std::move(data), &item.generics, &item};
  check::check(cx, cont, derive);
  return cont;
}

}  // namespace korvu::internals::ast

/*
 * Produces the Rust token streams that the struct and tuple generators splice into a generated
 * `deserialize` body. The pieces depend on one another through the names they write: a missing
 * field's value may refer to `__default`, which `let_default` declares, and an early return may
 * refer to `__A`, which the enclosing generated method must declare as its access type.
 * `build_path` and `converted` also work as a pair, both following `has_getter`.
 */
#include "src/de/shared.h"

#include <string>
#include <utility>
#include <vector>

#include "syntax/edit.h"
#include "syntax/literal.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Span;
using syntax::Template;
using syntax::TokenStream;

syntax::Ident field_i(size_t i) { return syntax::ident("__field" + std::to_string(i)); }

syntax::Type field_type(const Parameters& params, const ast::Field& field) {
  return syntax::replace_self(*field.ty, params.self_type);
}

// The wrapper's struct name is fixed, so two wrappers in one scope would clash. Users of the items
// give them a block of their own, as `next_element` does.
Wrapper wrap_deserialize_with(const Parameters& params, const TokenStream& value_ty,
                              const syntax::ExprPath& deserialize_with) {
  // Rust rejects a struct with unused type or lifetime parameters, and `#value_ty` need not
  // mention them all. `phantom` names the whole value type and `lifetime` names `'de`, so the full
  // generics can be declared whatever the field's type is.
  static const Template items(
      "struct __DeserializeWith #dig #where {"
      "  value: #value_ty,"
      "  phantom: _korvu::export::PhantomData< #ty >,"
      "  lifetime: _korvu::export::PhantomData<& #de ()>,"
      "}"
      "impl #dig _korvu::Deserialize< #de > for __DeserializeWith #dtg #where {"
      "  fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>"
      "  where __D: _korvu::Deserializer< #de >,"
      "  {"
      "    _korvu::export::Ok(__DeserializeWith {"
      "      value: try!(#path(__deserializer)),"
      "      phantom: _korvu::export::PhantomData,"
      "      lifetime: _korvu::export::PhantomData,"
      "    })"
      "  }"
      "}");
  static const Template type("__DeserializeWith #dtg");
  const SplitWithDe split = split_with_de_lifetime(params);
  Wrapper out;
  out.items = items.expand({{"dig", split.de_impl_generics},
                            {"where", split.where_clause},
                            {"value_ty", value_ty},
                            {"ty", params.value_type},
                            {"de", params.borrowing.de_lifetime()},
                            {"dtg", split.de_type_generics},
                            {"path", deserialize_with}});
  out.type = type.expand({{"dtg", split.de_type_generics}});
  return out;
}

Wrapper wrap_deserialize_field_with(const Parameters& params, const ast::Field& field,
                                    const syntax::ExprPath& deserialize_with) {
  return wrap_deserialize_with(params, syntax::tokens_of(field_type(params, field)),
                               deserialize_with);
}

TokenStream read_field(const Parameters& params, const ast::Field& field, const Template& next,
                       const Template& plain, const Template& with) {
  // `next` is expanded only on the plain path, because with a `deserialize_with` the runtime call
  // must name the wrapper type instead of the field's. Its span makes a compile error about an
  // unmet `Deserialize` bound point at the field.
  if (const syntax::ExprPath* path = field.attrs.deserialize_with()) {
    Wrapper w = wrap_deserialize_field_with(params, field, *path);
    return with.expand({{"wrapper", std::move(w.items)}, {"wrapper_ty", std::move(w.type)}});
  }
  return plain.expand(
      {{"next", next.expand_spanned(ast::field_span(field), {{"ty", field_type(params, field)}})}});
}

VariantWrapper wrap_deserialize_variant_with(const Parameters& params, const ast::Variant& variant,
                                             const syntax::ExprPath& deserialize_with) {
  // No trailing comma is written, so no fields give `()`, one gives `(T)`, which Rust reads as
  // plain `T`, and two give the tuple `(A, B)`. This is why the one-field closures use
  // `__wrap.value` itself while the others index into it.
  static const Template value_ty("( #(#tys),* )");
  static const Template one_named("|__wrap| #this :: #variant { #member: __wrap.value }");
  static const Template named(
      "|__wrap| #this :: #variant { #(#members: __wrap.value.#indices),* }");
  static const Template tuple("|__wrap| #this :: #variant ( #(__wrap.value.#indices),* )");
  static const Template newtype("|__wrap| #this :: #variant (__wrap.value)");
  static const Template unit("|__wrap| #this :: #variant");
  std::vector<TokenStream> tys;
  std::vector<TokenStream> members;
  std::vector<TokenStream> indices;
  tys.reserve(variant.fields.size());
  members.reserve(variant.fields.size());
  indices.reserve(variant.fields.size());
  for (size_t i = 0; i < variant.fields.size(); ++i) {
    tys.push_back(syntax::tokens_of(field_type(params, variant.fields[i])));
    members.push_back(syntax::tokens_of(variant.fields[i].member));
    // A tuple index must have no suffix: `__wrap.value.0` is valid Rust, `__wrap.value.0usize` is
    // not.
    indices.push_back(syntax::tokens_of(syntax::lit_unsuffixed(i)));
  }
  Wrapper wrapper =
      wrap_deserialize_with(params, value_ty.expand({{"tys", std::move(tys)}}), deserialize_with);
  TokenStream unwrap;
  switch (variant.shape) {
    case FieldsShape::Struct:
      unwrap = variant.fields.size() == 1
                   ? one_named.expand({{"this", params.value_path},
                                       {"variant", variant.ident},
                                       {"member", std::move(members.front())}})
                   : named.expand({{"this", params.value_path},
                                   {"variant", variant.ident},
                                   {"members", std::move(members)},
                                   {"indices", std::move(indices)}});
      break;
    case FieldsShape::Tuple:
      unwrap = tuple.expand({{"this", params.value_path},
                             {"variant", variant.ident},
                             {"indices", std::move(indices)}});
      break;
    case FieldsShape::Newtype:
      unwrap = newtype.expand({{"this", params.value_path}, {"variant", variant.ident}});
      break;
    case FieldsShape::Unit:
      unwrap = unit.expand({{"this", params.value_path}, {"variant", variant.ident}});
      break;
  }
  return VariantWrapper{std::move(wrapper.items), std::move(wrapper.type), std::move(unwrap)};
}

CodeFragment expr_is_missing(const ast::Field& field, const attr::Container& cattrs) {
  static const Template default_fn("_korvu::export::Default::default");
  static const Template call("#f()");
  static const Template from_default("__default.#member");
  static const Template missing_fn("_korvu::private::de::missing_field");
  static const Template missing("try!(#f(#name))");
  // `return` has type `!`, so this fits where a value of the field's type is expected.
  static const Template missing_with(
      "return _korvu::export::Err("
      "  <__A::Error as _korvu::de::Error>::missing_field(#name))");
  const attr::Default& default_ = field.attrs.default_();
  // The first match wins: the field's own default, its default function, the container's default,
  // then the error. A field with a default function therefore ignores the container's default.
  if (default_.is_type_default()) {
    return CodeFragment::expr(
        call.expand({{"f", default_fn.expand_spanned(ast::field_span(field))}}));
  }
  if (const syntax::ExprPath* path = default_.path()) {
    return CodeFragment::expr(call.expand({{"f", *path}}));
  }
  if (!cattrs.default_().is_none()) {
    // Valid only where the `let_default` statement is already in scope; `deserialize_seq` emits it
    // ahead of the field statements.
    return CodeFragment::expr(from_default.expand({{"member", field.member}}));
  }
  const syntax::Literal name = syntax::lit_str(field.attrs.name().deserialize_name());
  if (!field.attrs.deserialize_with()) {
    return CodeFragment::expr(
        missing.expand({{"f", missing_fn.expand_spanned(ast::field_span(field))}, {"name", name}}));
  }
  return CodeFragment::expr(missing_with.expand({{"name", name}}));
}

FieldsShape effective_style(const ast::Variant& variant) {
  // The shape is tested first so that `front()` is not called on the empty list of a unit variant.
  if (variant.shape == FieldsShape::Newtype && variant.fields.front().attrs.skip_deserializing()) {
    return FieldsShape::Unit;
  }
  return variant.shape;
}

std::optional<TokenStream> default_value(const attr::Default& default_) {
  static const Template type_default("_korvu::export::Default::default()");
  static const Template call("#path()");
  if (default_.is_type_default()) return type_default.expand();
  if (const syntax::ExprPath* p = default_.path()) return call.expand({{"path", *p}});
  return std::nullopt;
}

TokenStream let_default(const attr::Container& cattrs) {
  static const Template self_value("Self::Value");
  return let_default(cattrs, self_value.expand());
}

TokenStream let_default(const attr::Container& cattrs, const TokenStream& ty) {
  static const Template stmt("let __default: #ty = #value;");
  std::optional<TokenStream> value = default_value(cattrs.default_());
  // An empty stream lets a template place `#let_default` unconditionally. With a container default
  // the statement runs on each visit, even when the input supplies all the fields.
  if (!value) return {};
  return stmt.expand({{"ty", ty}, {"value", std::move(*value)}});
}

TokenStream converted(const Parameters& params, TokenStream value) {
  static const Template into("_korvu::export::Into::< #ty >::into(#value)");
  if (!params.has_getter) return value;
  return into.expand({{"ty", params.value_type}, {"value", std::move(value)}});
}

TokenStream build_path(const Parameters& params, const syntax::Ident* variant) {
  static const Template with_variant("#path :: #variant");
  // With getters the local type is built, so the finished value must also go through `converted`;
  // otherwise the generated method would return the local type instead of `Self::Value`.
  TokenStream path = params.has_getter ? syntax::tokens_of(params.type_ident)
                                       : syntax::tokens_of(params.value_path);
  if (!variant) return path;
  return with_variant.expand({{"path", std::move(path)}, {"variant", *variant}});
}

}  // namespace korvu::de

/*
 * Builds the Rust code that first reads an enum value into a buffer and then reads one variant
 * back out of it. The two enum functions emit the buffering step, write an expression for a
 * deserializer over that buffer and hand the expression to the per-variant functions. Those end in
 * variant_from, which picks a body by the variant's attributes and effective style, while a Form
 * value carries the few differences between the two callers. Bodies travel as CodeFragment, so the
 * place that prints them decides on braces and commas.
 */
#include "src/de/untagged.h"

#include <optional>
#include <utility>

#include "src/de/enums.h"
#include "src/de/shared.h"
#include "src/de/struct.h"
#include "src/de/tuple.h"
#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Template;
using syntax::TokenStream;

namespace {

// What a variant read as a unit variant is built with: nothing for a declared unit variant, the
// missing value of the one skipped field for a newtype variant.
TokenStream unit_arguments(const ast::Variant& variant, const attr::Container& cattrs) {
  // With no fields the result is empty and the caller's `#this::#variant #args` prints as `E::A`;
  // with one skipped field it prints as `E::B(..)` around the missing value. Just the first field
  // is looked at, so a variant with two fields would come out one argument short.
  if (variant.fields.empty()) return {};
  static const Template args("(#missing)");
  return args.expand(
      {{"missing", fragment::Expr{expr_is_missing(variant.fields.front(), cattrs)}}});
}

// The variant's content read by its own `deserialize_with` function, through the wrapper.
CodeFragment deserialize_variant_with(const Parameters& params, const ast::Variant& variant,
                                      const syntax::ExprPath& with,
                                      const TokenStream& deserializer) {
  // The wrapper's items stand first because the call below names the wrapper type. A successful
  // read gives a wrapper, which `#unwrap` turns into the enum value inside `map`; an error passes
  // through untouched. The items make this a block, so their names stay local to the braces it is
  // printed in.
  static const Template body(
      "#items "
      "_korvu::export::Result::map(<#wrapper_ty as _korvu::Deserialize>::deserialize(#de),"
      "  #unwrap)");
  VariantWrapper w = wrap_deserialize_variant_with(params, variant, with);
  return CodeFragment::block(body.expand({{"items", std::move(w.items)},
                                          {"wrapper_ty", std::move(w.type)},
                                          {"de", deserializer},
                                          {"unwrap", std::move(w.unwrap)}}));
}

// Where the variant's content comes from: the rest of an internally tagged map, or (untagged
// and adjacently tagged) the whole value.
enum class Form { Internal, Untagged };

// A unit variant (or a newtype variant whose field is skipped): internally tagged, the rest must
// hold nothing but the tag; otherwise the value must be a unit.
CodeFragment unit_variant(Form form, const Parameters& params, const ast::Variant& variant,
                          const attr::Container& cattrs, const TokenStream& deserializer) {
  // `try!` leaves the enclosing generated function on an error. That suits an internally tagged
  // enum, where the tag has already settled the variant and no other one is left to try.
  static const Template internal(
      "try!(_korvu::Deserializer::deserialize_any(#de,"
      "  _korvu::private::de::InternallyTaggedUnitVisitor::new(#type_name, #variant_name)));"
      "_korvu::export::Ok(#this::#variant #args)");
  // The error must stay a value here: a `try!` would leave the whole generated function at the
  // first unit variant that does not fit, and the later variants would never be tried.
  static const Template untagged(
      "match _korvu::Deserializer::deserialize_any(#de,"
      "  _korvu::private::de::UntaggedUnitVisitor::new(#type_name, #variant_name)) {"
      "  _korvu::export::Ok(()) => _korvu::export::Ok(#this::#variant #args),"
      "  _korvu::export::Err(__err) => _korvu::export::Err(__err),"
      "}");
  // Both templates take the same names, so one set of bindings serves either. The two string
  // literals go to the visitor only; the value itself is built from the path and the identifier.
  TokenStream body = (form == Form::Internal ? internal : untagged)
                         .expand({{"de", deserializer},
                                  {"type_name", syntax::lit_str(params.type_name())},
                                  {"variant_name", syntax::lit_str(variant.ident.to_string())},
                                  {"this", params.value_path},
                                  {"variant", variant.ident},
                                  {"args", unit_arguments(variant, cattrs)}});
  // The kind has to follow the template: the internal form is two statements and needs braces in
  // an expression position, while the untagged form is a single `match`.
  return form == Form::Internal ? CodeFragment::block(std::move(body))
                                : CodeFragment::expr(std::move(body));
}

CodeFragment variant_from(Form form, const Parameters& params, const ast::Variant& variant,
                          const attr::Container& cattrs, const TokenStream& deserializer) {
  // This test comes before the style is looked at, so a variant with its own function never
  // reaches the switch. A tuple variant in an internally tagged enum therefore gets past the
  // unreachable case below when it has such a function.
  if (const syntax::ExprPath* with = variant.attrs.deserialize_with()) {
    return deserialize_variant_with(params, variant, *with, deserializer);
  }
  // The effective style counts, not the declared one: a newtype variant whose only field is
  // skipped has to land in the Unit case, since there is nothing to read for it.
  switch (effective_style(variant)) {
    case FieldsShape::Unit:
      return unit_variant(form, params, variant, cattrs, deserializer);
    case FieldsShape::Newtype:
      return deserialize_untagged_newtype_variant(variant.ident, params, variant.fields.front(),
                                                  deserializer);
    case FieldsShape::Tuple:
      // The container attributes refuse an internal tag on an enum with a tuple variant.
      if (form == Form::Internal) syntax::unreachable("checked in korvu_derive_internals");
      return deserialize_tuple(&variant.ident, params, variant.fields, cattrs, deserializer);
    case FieldsShape::Struct:
      break;
  }
  // Read from the whole value, a struct variant is accepted only as a map: a sequence is left to
  // the tuple variants.
  return deserialize_struct(&variant.ident, params, variant.fields, cattrs, deserializer,
                            form == Form::Untagged);
}

}  // namespace

CodeFragment deserialize_internally_tagged_enum(const Parameters& params,
                                                const std::vector<ast::Variant>& variants,
                                                const attr::Container& cattrs,
                                                const std::string& tag) {
  // `__Field` must be declared before the visitor that names it. For the tag `t`, the input `{t:
  // "A", x: 1}` gives a `tag` that selects the arm of `A` and a `content` that holds the rest. The
  // arms are printed with no separator, so each body has to bring its own comma or braces, and the
  // lists of fields and bodies must pair up one to one.
  static const Template body(
      "#key_type "
      "#variants_stmt "
      "let __tagged = try!(_korvu::Deserializer::deserialize_any(__deserializer,"
      "  _korvu::private::de::TaggedContentVisitor::<__Field>::new(#tag)));"
      "match __tagged.tag { #(__Field::#fieldi => #bodies)* }");
  // The content is passed by value. Each arm may do so because just one arm of the `match` runs.
  static const Template content(
      "_korvu::private::de::ContentDeserializer::<__D::Error>::new(__tagged.content)");
  VariantEnumPieces pieces = prepare_enum_variant_enum(variants, cattrs);
  const TokenStream deserializer = content.expand();
  VariantArms arms = variant_arms(variants, [&](const ast::Variant& v) {
    return deserialize_internally_tagged_variant(params, v, cattrs, deserializer);
  });
  // Stmts prints the key type's code bare. Braces around it would end the scope of `__Field`
  // before the visitor and the `match` use it.
  return CodeFragment::block(body.expand({{"key_type", fragment::Stmts{std::move(pieces.key_type)}},
                                          {"variants_stmt", std::move(pieces.variants_stmt)},
                                          {"tag", syntax::lit_str(tag)},
                                          {"fieldi", std::move(arms.fields)},
                                          {"bodies", std::move(arms.bodies)}}));
}

// The order of declaration decides when several variants fit. With `A(u8)` declared before
// `B(u32)`, the input 5 becomes `A(5)`, while 300 does not fit `u8` and becomes `B(300)`. An error
// while filling the buffer is returned at once, before a variant is tried.
CodeFragment deserialize_untagged_enum(const Parameters& params,
                                       const std::vector<ast::Variant>& variants,
                                       const attr::Container& cattrs) {
  // Each attempt reads the same buffer through a view of its own; the first that succeeds is
  // the value, and the errors of those that fail are not kept.
  static const Template body(
      "let __content = try!(<_korvu::private::de::Content as _korvu::Deserialize>::deserialize("
      "  __deserializer));"
      "#(if let _korvu::export::Ok(__ok) = #attempts { return _korvu::export::Ok(__ok); })*"
      "_korvu::export::Err(_korvu::de::Error::custom(#msg))");
  // The buffer is borrowed, unlike in the internally tagged form, because a failed attempt must
  // leave it whole for the next one.
  static const Template content(
      "_korvu::private::de::ContentRefDeserializer::<__D::Error>::new(&__content)");
  const TokenStream deserializer = content.expand();
  std::vector<TokenStream> attempts;
  attempts.reserve(variants.size());
  for (const ast::Variant& v : variants) {
    // A skipped variant gets no attempt. If none is left, the repetition prints nothing and the
    // generated code reads the value and then returns the error below.
    if (v.attrs.skip_deserializing()) continue;
    // An attempt stands after `=` in an `if let`, so a body made of statements needs the braces
    // that Expr adds. The fragment is a temporary, so its tokens are moved and not copied.
    attempts.push_back(fragment::into_tokens(
        fragment::Expr{deserialize_untagged_variant(params, v, cattrs, deserializer)}));
  }
  const std::string msg = "data did not match any variant of untagged enum " + params.type_name();
  return CodeFragment::block(
      body.expand({{"attempts", std::move(attempts)}, {"msg", syntax::lit_str(msg)}}));
}

CodeFragment deserialize_internally_tagged_variant(const Parameters& params,
                                                   const ast::Variant& variant,
                                                   const attr::Container& cattrs,
                                                   const syntax::TokenStream& deserializer) {
  return variant_from(Form::Internal, params, variant, cattrs, deserializer);
}

CodeFragment deserialize_untagged_variant(const Parameters& params, const ast::Variant& variant,
                                          const attr::Container& cattrs,
                                          const syntax::TokenStream& deserializer) {
  return variant_from(Form::Untagged, params, variant, cattrs, deserializer);
}

CodeFragment deserialize_untagged_newtype_variant(const syntax::Ident& variant,
                                                  const Parameters& params, const ast::Field& field,
                                                  const syntax::TokenStream& deserializer) {
  if (const syntax::ExprPath* with = field.attrs.deserialize_with()) {
    // The annotation ties the function's success type to the field's type and leaves the error
    // type to inference, so a function that returns another type is rejected at this `let`. The
    // variant's path then serves as a function from the field's value to the enum value.
    static const Template body(
        "let __value: _korvu::export::Result<#ty, _> = #with(#de);"
        "_korvu::export::Result::map(__value, #this::#variant)");
    return CodeFragment::block(body.expand({{"ty", field_type(params, field)},
                                            {"with", *with},
                                            {"de", deserializer},
                                            {"this", params.value_path},
                                            {"variant", variant}}));
  }
  static const Template func("<#ty as _korvu::Deserialize>::deserialize");
  static const Template body("_korvu::export::Result::map(#func(#de), #this::#variant)");
  // Only the path of the `deserialize` call takes the field's span, so that a compiler error about
  // a type without the trait points at the user's field and not at the derive as a whole.
  return CodeFragment::expr(body.expand(
      {{"func", func.expand_spanned(ast::field_span(field), {{"ty", field_type(params, field)}})},
       {"de", deserializer},
       {"this", params.value_path},
       {"variant", variant}}));
}

}  // namespace korvu::de

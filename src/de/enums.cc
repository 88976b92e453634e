/*
 * Chooses how an enum is read from its tag mode, builds the externally tagged form, and supplies
 * pieces that other generated bodies share. Reading takes two steps: a generated `__Field`
 * identifies the variant, then a match on it runs that variant's arm. `prepare_enum_variant_enum`
 * makes the cases and `variant_arms` the arms; both leave out skipped variants and name the others
 * by declaration index, and the generated match fits only while they agree. `visitor_items` and
 * `visitor_value` are a pair too, one declaring a visitor type and the other building its value.
 */
#include "src/de/enums.h"

#include <optional>
#include <string>
#include <utility>

#include "src/de/adjacent.h"
#include "src/de/identifier.h"
#include "src/de/shared.h"
#include "src/de/struct.h"
#include "src/de/tuple.h"
#include "src/de/untagged.h"
#include "syntax/literal.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Template;
using syntax::TokenStream;

namespace {

// `items` declare the wrapper whose type `wrapper_ty` the variant's content is read as; `unwrap`
// builds the variant from it.
CodeFragment newtype_variant_with(TokenStream items, TokenStream wrapper_ty, TokenStream unwrap) {
  // `unwrap` must be callable with the wrapper, as `Result::map` applies it on success; a read
  // error passes through untouched. The declared items make this a block fragment, not an
  // expression.
  static const Template body(
      "#items "
      "_korvu::export::Result::map("
      "  _korvu::de::VariantAccess::newtype_variant::<#wrapper_ty>(__variant), #unwrap)");
  return CodeFragment::block(body.expand({{"items", std::move(items)},
                                          {"wrapper_ty", std::move(wrapper_ty)},
                                          {"unwrap", std::move(unwrap)}}));
}

// The variant read without content, built with `args` (nothing, or the missing value of a
// newtype variant's skipped field).
CodeFragment unit_variant(const Parameters& params, const syntax::Ident& variant,
                          TokenStream args) {
  // The access is consumed first, so its error returns before the value is built. Empty `args`
  // give `E::V`, and `(x)` gives `E::V(x)`.
  static const Template body(
      "try!(_korvu::de::VariantAccess::unit_variant(__variant));"
      "_korvu::export::Ok(#this::#variant #args)");
  return CodeFragment::block(
      body.expand({{"this", params.value_path}, {"variant", variant}, {"args", std::move(args)}}));
}

}  // namespace

// The internal and adjacent lookups give null for other modes, so external tagging is what remains
// when none of the three tests succeeds.
CodeFragment deserialize_enum(const Parameters& params, const std::vector<ast::Variant>& variants,
                              const attr::Container& cattrs) {
  const attr::TagMode& mode = cattrs.tag();
  if (const attr::TagMode::Internal* in = mode.internal()) {
    return deserialize_internally_tagged_enum(params, variants, cattrs, in->tag);
  }
  if (const attr::TagMode::Adjacent* adj = mode.adjacent()) {
    return deserialize_adjacently_tagged_enum(params, variants, cattrs, adj->tag, adj->content);
  }
  if (mode.is_untagged()) return deserialize_untagged_enum(params, variants, cattrs);
  return deserialize_externally_tagged_enum(params, variants, cattrs);
}

VariantEnumPieces prepare_enum_variant_enum(const std::vector<ast::Variant>& variants,
                                            const attr::Container& cattrs) {
  static const Template variants_const("const VARIANTS: &'static [&'static str] = &[#(#names),*];");
  // Variants skipped when deserializing are not keys at all, yet the others keep the numbers of
  // their declaration in their names; a numeric key counts only the entries.
  std::vector<IdentifierEntry> entries;
  std::vector<TokenStream> names;
  // A position in `entries`, not in `variants`. With `A` skipped, `B` kept and `C` marked `other`,
  // this is 1 for `C`, although its case is named from index 2.
  std::optional<size_t> other;
  entries.reserve(variants.size());
  names.reserve(variants.size());
  for (size_t i = 0; i < variants.size(); ++i) {
    const ast::Variant& v = variants[i];
    if (v.attrs.skip_deserializing()) continue;
    // Runs before the entry is added, while the size still equals the index that entry will get.
    // The first variant marked `other` is the one kept.
    if (v.attrs.other() && !other) other = entries.size();
    const std::string& name = v.attrs.name().deserialize_name();
    entries.push_back(IdentifierEntry{name, field_i(i), v.attrs.aliases()});
    // Aliases go into the entry alone; `VARIANTS` lists just the main names.
    names.push_back(syntax::tokens_of(syntax::lit_str(name)));
  }
  return VariantEnumPieces{variants_const.expand({{"names", std::move(names)}}),
                           deserialize_generated_identifier(entries, cattrs, true, other)};
}

// `fields[k]` and `bodies[k]` belong together, since the match templates repeat over both lists in
// step. `body` is called once for each kept variant, in declaration order. Both lists are empty
// when nothing is kept, and a caller that relies on the patterns to infer the key type must handle
// that case.
VariantArms variant_arms(const std::vector<ast::Variant>& variants,
                         const std::function<CodeFragment(const ast::Variant&)>& body) {
  VariantArms arms;
  arms.fields.reserve(variants.size());
  arms.bodies.reserve(variants.size());
  for (size_t i = 0; i < variants.size(); ++i) {
    const ast::Variant& v = variants[i];
    if (v.attrs.skip_deserializing()) continue;
    arms.fields.push_back(syntax::tokens_of(field_i(i)));
    // The match templates put no comma after `#bodies`, so whatever separates the arms has to come
    // from `fragment::Match`.
    arms.bodies.push_back(fragment::into_tokens(fragment::Match{body(v)}));
  }
  return arms;
}

// Rust rejects a struct with unused parameters, so `marker` uses those of the value type and
// `lifetime` uses the deserializer lifetime. Both traits take that lifetime and have a `Value`
// type, which lets one template serve them. `fields` is spliced in right before `marker` and must
// end with its own comma, as `field: __Field,` does.
TokenStream visitor_items(const Parameters& params, const syntax::Ident& name, VisitorTrait trait,
                          TokenStream fields, TokenStream methods) {
  static const Template items(
      "struct #name #dig #where {"
      "  #fields"
      "  marker: _korvu::export::PhantomData<#ty>,"
      "  lifetime: _korvu::export::PhantomData<&#lt ()>,"
      "}"
      "impl #dig #trait_<#lt> for #name #dtg #where {"
      "  type Value = #ty;"
      "  #methods"
      "}");
  static const Template visitor("_korvu::de::Visitor");
  static const Template seed("_korvu::de::DeserializeSeed");
  const SplitWithDe split = split_with_de_lifetime(params);
  return items.expand({{"name", name},
                       {"dig", split.de_impl_generics},
                       {"where", split.where_clause},
                       {"fields", std::move(fields)},
                       {"ty", params.value_type},
                       {"lt", params.borrowing.de_lifetime()},
                       {"trait_", (trait == VisitorTrait::Visitor ? visitor : seed).expand()},
                       {"dtg", split.de_type_generics},
                       {"methods", std::move(methods)}});
}

// Sets `marker` and `lifetime` only, so it fits types declared with empty `fields`. Naming the
// type in `marker` fixes the visitor's type parameters, while the lifetime is left to inference.
TokenStream visitor_value(const Parameters& params, const syntax::Ident& name) {
  static const Template value(
      "#name {"
      "  marker: _korvu::export::PhantomData::<#ty>,"
      "  lifetime: _korvu::export::PhantomData,"
      "}");
  return value.expand({{"name", name}, {"ty", params.value_type}});
}

CodeFragment deserialize_externally_tagged_enum(const Parameters& params,
                                                const std::vector<ast::Variant>& variants,
                                                const attr::Container& cattrs) {
  static const Template methods(
      "fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
      "  -> _korvu::export::fmt::Result"
      "{ _korvu::export::Formatter::write_str(__formatter, #expecting) }"
      "fn visit_enum<__A>(self, __data: __A) -> _korvu::export::Result<Self::Value, __A::Error>"
      "where __A: _korvu::de::EnumAccess<#lt>,"
      "{ #match_ }");
  static const Template body(
      "#key_type "
      "#visitor "
      "#variants_stmt "
      "_korvu::Deserializer::deserialize_enum(__deserializer, #name, VARIANTS, #value,)");
  // With no variant to read, the key type has no cases and reading one cannot succeed.
  static const Template no_variant(
      "_korvu::export::Result::map(_korvu::de::EnumAccess::variant::<__Field>(__data),"
      "  |(__impossible, _)| match __impossible {})");
  // `variant` returns the key together with the access to the content. The patterns tell Rust to
  // read a `__Field` and bind `__variant`, the name the arm bodies use. For a newtype `B(u32)`
  // holding 5, the arm calls `newtype_variant::<u32>(__variant)` and maps 5 to `B(5)`.
  static const Template match_variant(
      "match try!(_korvu::de::EnumAccess::variant(__data)) {"
      "  #((__Field::#fieldi, __variant) => #bodies)*"
      "}");

  VariantEnumPieces pieces = prepare_enum_variant_enum(variants, cattrs);
  VariantArms arms = variant_arms(variants, [&](const ast::Variant& v) {
    return deserialize_externally_tagged_variant(params, v, cattrs);
  });
  // An enum whose variants are all skipped takes the first branch too, as it has no patterns to
  // infer the key type from.
  TokenStream match_ = arms.fields.empty()
                           ? no_variant.expand()
                           : match_variant.expand({{"fieldi", std::move(arms.fields)},
                                                   {"bodies", std::move(arms.bodies)}});
  const syntax::Ident visitor = syntax::ident("__Visitor");
  return CodeFragment::block(body.expand(
      {{"key_type", fragment::Stmts{std::move(pieces.key_type)}},
       {"visitor",
        visitor_items(params, visitor, VisitorTrait::Visitor, {},
                      methods.expand({{"expecting", syntax::lit_str("enum " + params.type_name())},
                                      {"lt", params.borrowing.de_lifetime()},
                                      {"match_", std::move(match_)}}))},
       {"variants_stmt", std::move(pieces.variants_stmt)},
       {"name", syntax::lit_str(cattrs.name().deserialize_name())},
       {"value", visitor_value(params, visitor)}}));
}

CodeFragment deserialize_externally_tagged_variant(const Parameters& params,
                                                   const ast::Variant& variant,
                                                   const attr::Container& cattrs) {
  if (const syntax::ExprPath* with = variant.attrs.deserialize_with()) {
    // Whatever the shape, the function reads the variant's whole content as one value.
    VariantWrapper w = wrap_deserialize_variant_with(params, variant, *with);
    return newtype_variant_with(std::move(w.items), std::move(w.type), std::move(w.unwrap));
  }
  switch (variant.shape) {
    case FieldsShape::Unit:
      return unit_variant(params, variant.ident, {});
    case FieldsShape::Newtype:
      return deserialize_externally_tagged_newtype_variant(variant.ident, params,
                                                           variant.fields.front(), cattrs);
    case FieldsShape::Tuple:
      // The variant's name tells the shared body what to build; `deserialize_body` passes null
      // there for a plain struct.
      return deserialize_tuple(&variant.ident, params, variant.fields, cattrs, std::nullopt);
    case FieldsShape::Struct:
      break;
  }
  return deserialize_struct(&variant.ident, params, variant.fields, cattrs, std::nullopt, false);
}

// The order of the tests matters: a skipped field wins over its `deserialize_with`, so the
// function is not called for it. The last case declares no items and can be an expression
// fragment, while the other two return blocks.
CodeFragment deserialize_externally_tagged_newtype_variant(const syntax::Ident& variant,
                                                           const Parameters& params,
                                                           const ast::Field& field,
                                                           const attr::Container& cattrs) {
  if (field.attrs.skip_deserializing()) {
    // Nothing of the field is in the data: the variant is read as a unit variant.
    static const Template args("(#missing)");
    return unit_variant(params, variant,
                        args.expand({{"missing", fragment::Expr{expr_is_missing(field, cattrs)}}}));
  }
  if (const syntax::ExprPath* with = field.attrs.deserialize_with()) {
    // The field's wrapper holds what was read in `value`, so this closure takes it out and builds
    // the variant. A variant's own wrapper brings its closure ready made in `w.unwrap`.
    static const Template unwrap("|__wrapper| #this::#variant(__wrapper.value)");
    Wrapper w = wrap_deserialize_field_with(params, field, *with);
    return newtype_variant_with(std::move(w.items), std::move(w.type),
                                unwrap.expand({{"this", params.value_path}, {"variant", variant}}));
  }
  static const Template newtype_variant("_korvu::de::VariantAccess::newtype_variant::<#ty>");
  static const Template body("_korvu::export::Result::map(#func(__variant), #this::#variant)");
  // The type is written out and the call carries the field's span, so a compile error about a type
  // without `Deserialize` can point to the user's field.
  TokenStream func =
      newtype_variant.expand_spanned(ast::field_span(field), {{"ty", field_type(params, field)}});
  return CodeFragment::expr(
      body.expand({{"func", std::move(func)}, {"this", params.value_path}, {"variant", variant}}));
}

}  // namespace korvu::de

/*
 * Builds the Rust code that reads an enum stored as a tag entry and a content entry, expanding
 * token templates from the inside out. One set of variant arms serves both orders: with the tag
 * first, the generated `__Seed` carries the tag and runs an arm on the content; with the content
 * first, the content is buffered and the arm runs on the buffer. The helpers in the unnamed
 * namespace handle a tag with no content after it. The templates fit together by name, so `__map`,
 * `__field`, `__ret` and `__deserializer` must agree wherever they are bound and used.
 */
#include "src/de/adjacent.h"

#include <utility>

#include "src/de/enums.h"
#include "src/de/shared.h"
#include "src/de/untagged.h"
#include "syntax/literal.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Template;
using syntax::TokenStream;

namespace {

// Where generated code about a variant points: its first token, the `#` of its first attribute
// or else its name.
syntax::Span variant_span(const ast::Variant& variant) {
  const syntax::Variant& v = *variant.original;
  return v.attrs.empty() ? v.ident.span : v.attrs.front().pound.span;
}

// Only a newtype variant whose field the derived code reads itself may stand for its missing
// content with the runtime's `missing_field`, which needs the field's own `Deserialize`: a
// `deserialize_with` function (of the variant or the field) reads a type that may have none, and
// a skipped field gets no `Deserialize` bound.
bool missing_content_reads_field(const ast::Variant& variant) {
  // The shape test comes first because `front()` needs a field and a unit variant has none. A
  // plain `V(Option<u8>)` gives true; with `deserialize_with` on the variant or on its field it
  // gives false, and the variant then gets the missing-content error.
  if (variant.shape != FieldsShape::Newtype || variant.attrs.deserialize_with()) return false;
  const attr::Field& field = variant.fields.front().attrs;
  return !field.deserialize_with() && !field.skip_deserializing();
}

// The value when the map ends right after the tag: unit variants need no content, and a newtype
// variant may make one from nothing (an `Option` field is `None`); any other variant is missing
// its content.
TokenStream no_content(const Parameters& params, const std::vector<ast::Variant>& variants,
                       const std::string& content) {
  static const Template missing(
      "_korvu::export::Err(<__A::Error as _korvu::de::Error>::missing_field(#content))");
  static const Template unit_arm("__Field::#fieldi => _korvu::export::Ok(#this::#variant),");
  static const Template missing_field("_korvu::private::de::missing_field");
  // `map` puts the value made by `missing_field` into the variant, so for `V(Option<u8>)` a map
  // with only the tag becomes `V(None)`. An error from `missing_field` passes through unchanged.
  static const Template newtype_arm("__Field::#fieldi => #mf(#content).map(#this::#variant),");
  static const Template other_arm("_ => #missing");
  static const Template match_field("match __field { #(#arms)* #other }");
  const syntax::Literal content_lit = syntax::lit_str(content);
  std::vector<TokenStream> arms;
  // Set when a kept variant has no arm of its own, so that the match ends in a `_` arm. Skipped
  // variants do not count, as `__Field` has no case for them. With a unit `A`, a skipped `B` and a
  // struct `C`, the match has an arm for `A` and `_` for `C`; without `C` it needs no `_`.
  bool any_missing = false;
  for (size_t i = 0; i < variants.size(); ++i) {
    const ast::Variant& v = variants[i];
    if (v.attrs.skip_deserializing()) continue;
    if (v.shape == FieldsShape::Unit) {
      arms.push_back(unit_arm.expand(
          {{"fieldi", field_i(i)}, {"this", params.value_path}, {"variant", v.ident}}));
    } else if (missing_content_reads_field(v)) {
      arms.push_back(newtype_arm.expand({{"fieldi", field_i(i)},
                                         {"mf", missing_field.expand_spanned(variant_span(v))},
                                         {"content", content_lit},
                                         {"this", params.value_path},
                                         {"variant", v.ident}}));
    } else {
      any_missing = true;
    }
  }
  TokenStream missing_tokens = missing.expand({{"content", content_lit}});
  // Without arms the tag's value makes no difference, so the bare error replaces the match.
  if (arms.empty()) return missing_tokens;
  return match_field.expand(
      {{"arms", std::move(arms)},
       {"other",
        any_missing ? other_arm.expand({{"missing", std::move(missing_tokens)}}) : TokenStream()}});
}

}  // namespace

// Small templates go into larger ones: `key` into `rest`, `rest` into `late`, and all three into
// `visit_map`, which becomes a method body of `__Visitor`. The result is a block that declares the
// key type, `__Seed` and `__Visitor`, then calls `deserialize_struct`.
CodeFragment deserialize_adjacently_tagged_enum(const Parameters& params,
                                                const std::vector<ast::Variant>& variants,
                                                const attr::Container& cattrs,
                                                const std::string& tag,
                                                const std::string& content) {
  // The next tag or content key; with `deny_unknown_fields` the runtime seed refuses any other
  // key, else other keys are read past with their values.
  static const Template next_key(
      "try!(_korvu::de::MapAccess::next_key_seed(&mut __map,"
      "  #field_visitor { tag: #tag, content: #content, }))");
  static const Template tag_or_content("_korvu::private::de::TagOrContentFieldVisitor");
  static const Template tag_content_other("_korvu::private::de::TagContentOtherFieldVisitor");
  // Turns the three-way key into `TagOrContentField`, so that the `match #key` patterns fit with
  // or without `deny_unknown_fields`. Given a key `x` and then the tag, it reads the value of `x`
  // as `IgnoredAny`, since a map's value must be read before its next key, and stops at the tag
  // with that value still unread. If the map ends first, `__rk` stays `None`.
  static const Template skip_other_keys(
      "{"
      "  let mut __rk: _korvu::export::Option<_korvu::private::de::TagOrContentField> ="
      "    _korvu::export::None;"
      "  while let _korvu::export::Some(__k) = #next_key {"
      "    match __k {"
      "      _korvu::private::de::TagContentOtherField::Other => {"
      "        try!(_korvu::de::MapAccess::next_value::<_korvu::de::IgnoredAny>(&mut __map));"
      "        continue;"
      "      },"
      "      _korvu::private::de::TagContentOtherField::Tag => {"
      "        __rk = _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag);"
      "        break;"
      "      }"
      "      _korvu::private::de::TagContentOtherField::Content => {"
      "        __rk = _korvu::export::Some(_korvu::private::de::TagOrContentField::Content);"
      "        break;"
      "      }"
      "    }"
      "  }"
      "  __rk"
      "}");
  // Once the value is built, the map must hold neither key again.
  static const Template rest(
      "match #key {"
      "  _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag) => {"
      "    _korvu::export::Err(<__A::Error as _korvu::de::Error>::duplicate_field(#tag))"
      "  }"
      "  _korvu::export::Some(_korvu::private::de::TagOrContentField::Content) => {"
      "    _korvu::export::Err(<__A::Error as _korvu::de::Error>::duplicate_field(#content))"
      "  }"
      "  _korvu::export::None => _korvu::export::Ok(__ret),"
      "}");
  // The tag after the buffered content: the variant's arm reads the buffer.
  static const Template late(
      "let __ret = try!(match try!(_korvu::de::MapAccess::next_value(&mut __map)) {"
      "  #(__Field::#fieldi => #bodies)*"
      "});"
      "#rest");
  // With no arm patterns to infer the key type from, `__Field` must be written out. It has no
  // cases here, so the empty match is complete and no value is left for `rest` to return.
  static const Template late_no_variant(
      "match try!(_korvu::de::MapAccess::next_value::<__Field>(&mut __map)) {}");
  // The first key picks the order and the second settles the outcome: tag then content goes
  // through `__Seed`, tag then end gives `no_content`, content then tag gives `late`, and the same
  // key twice is a duplicate error. Content that comes first has to be buffered, because its value
  // must be read before the next key, while the variant is still unknown. Each `#key` is its own
  // copy of the reading code and moves the map forward.
  static const Template visit_map(
      "match #key {"
      "  _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag) => {"
      "    let __field = try!(_korvu::de::MapAccess::next_value(&mut __map));"
      "    match #key {"
      "      _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag) => {"
      "        _korvu::export::Err(<__A::Error as _korvu::de::Error>::duplicate_field(#tag))"
      "      }"
      "      _korvu::export::Some(_korvu::private::de::TagOrContentField::Content) => {"
      "        let __ret = try!(_korvu::de::MapAccess::next_value_seed(&mut __map,"
      "          __Seed {"
      "            field: __field,"
      "            marker: _korvu::export::PhantomData,"
      "            lifetime: _korvu::export::PhantomData,"
      "          }));"
      "        #rest"
      "      }"
      "      _korvu::export::None => #no_content"
      "    }"
      "  }"
      "  _korvu::export::Some(_korvu::private::de::TagOrContentField::Content) => {"
      "    let __content = try!(_korvu::de::MapAccess::next_value::<_korvu::private::de::Content>("
      "      &mut __map));"
      "    match #key {"
      "      _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag) => {"
      "        let __deserializer ="
      "          _korvu::private::de::ContentDeserializer::<__A::Error>::new(__content);"
      "        #late"
      "      }"
      "      _korvu::export::Some(_korvu::private::de::TagOrContentField::Content) => {"
      "        _korvu::export::Err(<__A::Error as _korvu::de::Error>::duplicate_field(#content))"
      "      }"
      "      _korvu::export::None => {"
      "        _korvu::export::Err(<__A::Error as _korvu::de::Error>::missing_field(#tag))"
      "      }"
      "    }"
      "  }"
      "  _korvu::export::None => {"
      "    _korvu::export::Err(<__A::Error as _korvu::de::Error>::missing_field(#tag))"
      "  }"
      "}");
  static const Template seed_field("field: __Field,");
  // The seed brings a tag already read to the code that reads the content: `self.field` chooses
  // the arm. The parameter must be called `__deserializer`, the name the arms read from.
  static const Template seed_methods(
      "fn deserialize<__D>(self, __deserializer: __D)"
      "  -> _korvu::export::Result<Self::Value, __D::Error>"
      "where __D: _korvu::Deserializer<#lt>,"
      "{ match self.field { #(__Field::#fieldi => #bodies)* } }");
  // In a sequence the tag is at position 0 and the content at position 1, and the length error
  // carries the number of elements found: 0 for an empty sequence, 1 for a lone tag. A unit
  // variant therefore needs a second element here, though a map may leave its content out.
  static const Template visitor_methods(
      "fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
      "  -> _korvu::export::fmt::Result"
      "{ _korvu::export::Formatter::write_str(__formatter, #expecting) }"
      "fn visit_map<__A>(self, mut __map: __A) -> _korvu::export::Result<Self::Value, __A::Error>"
      "where __A: _korvu::de::MapAccess<#lt>,"
      "{ #visit_map }"
      "fn visit_seq<__A>(self, mut __seq: __A) -> _korvu::export::Result<Self::Value, __A::Error>"
      "where __A: _korvu::de::SeqAccess<#lt>,"
      "{"
      "  match try!(_korvu::de::SeqAccess::next_element(&mut __seq)) {"
      "    _korvu::export::Some(__field) => {"
      "      match try!(_korvu::de::SeqAccess::next_element_seed(&mut __seq,"
      "        __Seed {"
      "          field: __field,"
      "          marker: _korvu::export::PhantomData,"
      "          lifetime: _korvu::export::PhantomData,"
      "        },)) {"
      "        _korvu::export::Some(__ret) => _korvu::export::Ok(__ret),"
      "        _korvu::export::None => {"
      "          _korvu::export::Err(_korvu::de::Error::invalid_length(1, &self))"
      "        }"
      "      }"
      "    }"
      "    _korvu::export::None => {"
      "      _korvu::export::Err(_korvu::de::Error::invalid_length(0, &self))"
      "    }"
      "  }"
      "}");
  static const Template body(
      "#key_type "
      "#variants_stmt "
      "#seed "
      "#visitor "
      "const FIELDS: &'static [&'static str] = &[#tag, #content];"
      "_korvu::Deserializer::deserialize_struct(__deserializer, #name, FIELDS, #value,)");

  VariantEnumPieces pieces = prepare_enum_variant_enum(variants, cattrs);
  const syntax::Literal tag_lit = syntax::lit_str(tag);
  const syntax::Literal content_lit = syntax::lit_str(content);
  const syntax::Lifetime lt = params.borrowing.de_lifetime();

  // The variants' arms are built once: `__Seed` reads the content through them, and so does the
  // map body when the tag comes after the buffered content.
  static const Template deserializer("__deserializer");
  const TokenStream de = deserializer.expand();
  // `variant_arms` skips the same variants that `prepare_enum_variant_enum` leaves out of
  // `__Field`, so the arms cover its cases exactly. Both places that receive the bodies bind
  // `__deserializer`: as a parameter in `__Seed`, and with a `let` over the buffer in `visit_map`.
  const VariantArms arms = variant_arms(variants, [&](const ast::Variant& v) {
    return deserialize_untagged_variant(params, v, cattrs, de);
  });

  const bool deny = cattrs.deny_unknown_fields();
  TokenStream key = next_key.expand(
      {{"field_visitor", deny ? tag_or_content.expand() : tag_content_other.expand()},
       {"tag", tag_lit},
       {"content", content_lit}});
  if (!deny) key = skip_other_keys.expand({{"next_key", std::move(key)}});
  const TokenStream rest_tokens =
      rest.expand({{"key", key}, {"tag", tag_lit}, {"content", content_lit}});
  // The test is on the arms, not on `variants`, because an enum whose variants are all skipped has
  // nothing to match either.
  TokenStream late_tokens =
      arms.fields.empty()
          ? late_no_variant.expand()
          : late.expand({{"fieldi", arms.fields}, {"bodies", arms.bodies}, {"rest", rest_tokens}});
  TokenStream map_body = visit_map.expand({{"key", key},
                                           {"tag", tag_lit},
                                           {"rest", rest_tokens},
                                           {"no_content", no_content(params, variants, content)},
                                           {"content", content_lit},
                                           {"late", std::move(late_tokens)}});

  const syntax::Ident seed = syntax::ident("__Seed");
  const syntax::Ident visitor = syntax::ident("__Visitor");
  // `__Seed` has the extra member `field`, which `visitor_value` does not set, so the templates
  // write its literal out in full. A member added to `seed_field` must also go into the literals
  // in `visit_map` and `visit_seq`.
  return CodeFragment::block(body.expand(
      {{"key_type", fragment::Stmts{std::move(pieces.key_type)}},
       {"variants_stmt", std::move(pieces.variants_stmt)},
       {"seed", visitor_items(params, seed, VisitorTrait::DeserializeSeed, seed_field.expand(),
                              seed_methods.expand(
                                  {{"lt", lt}, {"fieldi", arms.fields}, {"bodies", arms.bodies}}))},
       {"visitor", visitor_items(params, visitor, VisitorTrait::Visitor, {},
                                 visitor_methods.expand(
                                     {{"expecting", syntax::lit_str("adjacently tagged enum " +
                                                                    params.type_name())},
                                      {"lt", lt},
                                      {"visit_map", std::move(map_body)}}))},
       {"tag", tag_lit},
       {"content", content_lit},
       {"name", syntax::lit_str(cattrs.name().deserialize_name())},
       {"value", visitor_value(params, visitor)}}));
}

}  // namespace korvu::de

/*
 * Generates the `match` that serializes an enum value. serialize_enum makes one arm per variant
 * through serialize_variant, which builds the pattern and then picks the arm's body by the
 * container's tag mode. The names bound by the pattern are the contract between the two halves:
 * bodies refer to fields through arm_binding, so both must spell them alike. Each body function
 * looks first for the variant's own `serialize_with`, then chooses by effective_style, and leaves
 * struct variants to serialize_struct_variant with a context that says how the tag is written.
 */
#include "src/ser/enums.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "src/ser/fields.h"
#include "src/ser/variants.h"
#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::ser {

using syntax::Span;
using syntax::Template;
using syntax::TokenStream;

namespace {

// This is the name that goes into the output, after renaming; error texts use the Rust identifier
// instead.
syntax::Literal variant_name(const ast::Variant& variant) {
  return syntax::lit_str(variant.attrs.name().serialize_name());
}

// The newtype field as a value: the arm's binding, or its own `serialize_with` wrapper.
TokenStream newtype_value(const Parameters& params, const ast::Field& field) {
  // Position 0 makes arm_binding give `__field0` for the unnamed field, the name that the newtype
  // pattern binds.
  return wrap_if_serialize_with(params, field, arm_binding(field, 0));
}

// The content entry of an adjacently tagged variant: `func` writes `value` under the content key.
struct ContentEntry {
  // The path of the writing function is passed as tokens, so the caller can give it the span of
  // the field it writes.
  TokenStream func;
  std::string key;
  TokenStream value;
};

// `let mut __struct = ...; <tag entry>; [<content entry>;] end`: under an internal or adjacent
// tag a unit variant is a struct holding only the tag, and an adjacently tagged variant with
// content a struct of the tag and the content.
CodeFragment tagged_struct(const ast::Variant& variant, const attr::Container& cattrs,
                           const std::string& tag, std::optional<ContentEntry> content) {
  // `serialize_struct` takes the serializer by value, so everything after it goes through
  // `__struct`. The tag is written ahead of the content, and `end` stands last without a semicolon
  // because it is the value of the block.
  static const Template body(
      "let mut __struct = try!(_korvu::Serializer::serialize_struct(__serializer, #name, #len));"
      "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, #tag, #variant));"
      "#content "
      "_korvu::ser::SerializeStruct::end(__struct)");
  static const Template content_stmt("try!(#func(&mut __struct, #key, #value));");
  // Without content this stays empty, and `#content` in the template then expands to nothing.
  TokenStream content_tokens;
  if (content) {
    content_tokens = content_stmt.expand({{"func", std::move(content->func)},
                                          {"key", syntax::lit_str(content->key)},
                                          {"value", std::move(content->value)}});
  }
  // The length must agree with the entries the template writes: 2 for tag and content, 1 for the
  // tag alone.
  return CodeFragment::block(body.expand({{"name", container_name(cattrs)},
                                          {"len", syntax::lit_unsuffixed(content ? 2 : 1)},
                                          {"tag", syntax::lit_str(tag)},
                                          {"variant", variant_name(variant)},
                                          {"content", std::move(content_tokens)}}));
}

// The variant written by its own `serialize_with` function, as a plain value.
CodeFragment serialize_with_value(const Parameters& params, const ast::Variant& variant,
                                  const syntax::ExprPath& with) {
  // The wrapper that wrap_serialize_variant_with builds is itself a serializable value, so the
  // serializer is passed straight to it and no tag or name is written here.
  static const Template body("_korvu::Serialize::serialize(#wrap, __serializer)");
  return CodeFragment::expr(
      body.expand({{"wrap", wrap_serialize_variant_with(params, with, variant)}}));
}

// An adjacently tagged variant's content is any value, so the arm's bindings are carried into a
// local type whose `serialize` writes `inner`, and a reference to it is the content.
CodeFragment adjacently_tagged_wrapper(const Parameters& params, const ast::Variant& variant,
                                       const attr::Container& cattrs, const std::string& tag,
                                       const std::string& content, CodeFragment inner) {
  // The content here stands for the variant as a whole, not for one field, so the path is expanded
  // without a field's span.
  static const Template field_func("_korvu::ser::SerializeStruct::serialize_field");
  // `inner` refers to `__serializer`. Placed inside the wrapper's `serialize`, that name means the
  // wrapper's own parameter, so `inner` writes the content value and leaves the outer serializer
  // to the tagged struct.
  CarriedBindings wrapper =
      carry_bindings(params, syntax::ident("__AdjacentlyTagged"), variant.fields,
                     fragment::into_tokens(fragment::Stmts{std::move(inner)}));
  CodeFragment body = tagged_struct(
      variant, cattrs, tag, ContentEntry{field_func.expand(), content, std::move(wrapper.value)});
  // The wrapper type and its impl are followed by the statements of tagged_struct, whose last
  // expression becomes the value of the whole block.
  wrapper.items.extend(std::move(body.tokens));
  return CodeFragment::block(std::move(wrapper.items));
}

}  // namespace

CodeFragment serialize_enum(const Parameters& params, const std::vector<ast::Variant>& variants,
                            const attr::Container& cattrs) {
  // The runtime takes the variant index as a `u32`.
  if (static_cast<uint64_t>(variants.size()) > std::numeric_limits<uint32_t>::max()) {
    // This bound is what makes the narrowing cast of the index in the loop below lossless.
    syntax::panic("assertion failed: variants.len() as u64 <= u64::from(u32::max_value())");
  }
  // Matching on the dereferenced value lets the arms' patterns take their fields with an explicit
  // `ref`. An enum without variants gives an empty `match`, which Rust accepts for a type that has
  // no values.
  static const Template body("match * #slf { #(#arms)* }");
  std::vector<TokenStream> arms;
  arms.reserve(variants.size());
  // Indexes count every declared variant, skipped ones too, so that adding `skip_serializing`
  // does not renumber the variants after it.
  for (size_t i = 0; i < variants.size(); ++i) {
    // Skipped variants get an arm as well, so the `match` stays exhaustive. With variants A, B and
    // C and B skipped, A has index 0 and C has index 2.
    arms.push_back(serialize_variant(params, variants[i], static_cast<uint32_t>(i), cattrs));
  }
  return CodeFragment::expr(body.expand({{"slf", params.self_ident}, {"arms", std::move(arms)}}));
}

// Returns a complete arm. A skipped variant leaves early with an arm that yields an error; for the
// others the pattern is built first, then the body that uses its bindings. `variant_index` matters
// under external tagging alone, the one mode that passes it on.
TokenStream serialize_variant(const Parameters& params, const ast::Variant& variant,
                              uint32_t variant_index, const attr::Container& cattrs) {
  if (variant.attrs.skip_serializing()) {
    // The arm compiles like any other and fails when such a value is serialized, through the error
    // type of the serializer in use. The comma belongs to this template because its body is a bare
    // expression.
    static const Template skipped(
        "#this :: #ident #pat => _korvu::export::Err(_korvu::ser::Error::custom(#msg)),");
    static const Template any_fields("(..)");
    static const Template any_named("{ .. }");
    // Stays empty for a unit variant, which has no delimiters. The rest patterns match any number
    // of fields and bind none, so the arm causes no unused variable.
    TokenStream pat;
    switch (variant.shape) {
      case FieldsShape::Unit:
        break;
      case FieldsShape::Newtype:
      case FieldsShape::Tuple:
        pat = any_fields.expand();
        break;
      case FieldsShape::Struct:
        pat = any_named.expand();
        break;
    }
    // Names as the Rust code writes them, not as they are serialized.
    const std::string msg = "the enum variant " + params.type_name() +
                            "::" + variant.ident.to_string() + " cannot be serialized";
    return skipped.expand({{"this", params.value_path},
                           {"ident", variant.ident},
                           {"pat", std::move(pat)},
                           {"msg", syntax::lit_str(msg)}});
  }

  // The pattern binds every declared field, skipped ones too, by reference.
  static const Template unit("#this :: #ident");
  // `__field0` is written out here and must stay the same as what arm_binding gives for an unnamed
  // field at position 0.
  static const Template newtype("#this :: #ident (ref __field0)");
  static const Template tuple("#this :: #ident ( #(ref #names),* )");
  static const Template named("#this :: #ident { #(ref #names),* }");
  TokenStream pat;
  switch (variant.shape) {
    case FieldsShape::Unit:
      pat = unit.expand({{"this", params.value_path}, {"ident", variant.ident}});
      break;
    case FieldsShape::Newtype:
      pat = newtype.expand({{"this", params.value_path}, {"ident", variant.ident}});
      break;
    case FieldsShape::Tuple:
    case FieldsShape::Struct: {
      std::vector<TokenStream> names;
      names.reserve(variant.fields.size());
      // A tuple variant of two fields gives `(ref __field0, ref __field1)`, and a struct variant
      // with fields `a` and `b` gives `{ ref a, ref b }`. Since skipped fields are bound too,
      // position and declaration order agree and no rest pattern is needed.
      for (size_t pos = 0; pos < variant.fields.size(); ++pos) {
        names.push_back(arm_binding(variant.fields[pos], pos));
      }
      pat = (variant.shape == FieldsShape::Tuple ? tuple : named)
                .expand({{"this", params.value_path},
                         {"ident", variant.ident},
                         {"names", std::move(names)}});
      break;
    }
  }

  const attr::TagMode& mode = cattrs.tag();
  // The lambda lets each mode return its fragment directly. Untagged is what remains after the
  // other three tests, so a further tag mode would have to be tested before that last return.
  CodeFragment body = [&] {
    if (mode.is_external()) {
      return serialize_externally_tagged_variant(params, variant, variant_index, cattrs);
    }
    if (const attr::TagMode::Internal* in = mode.internal()) {
      return serialize_internally_tagged_variant(params, variant, cattrs, in->tag);
    }
    if (const attr::TagMode::Adjacent* adj = mode.adjacent()) {
      return serialize_adjacently_tagged_variant(params, variant, cattrs, adj->tag, adj->content);
    }
    return serialize_untagged_variant(params, variant, cattrs);
  }();

  static const Template arm("#pat => #body");
  return arm.expand({{"pat", std::move(pat)}, {"body", fragment::Match{std::move(body)}}});
}

// The variant is identified to the serializer by type name, index and variant name together. The
// last of these, like the type name, is the serialized one.
CodeFragment serialize_externally_tagged_variant(const Parameters& params,
                                                 const ast::Variant& variant,
                                                 uint32_t variant_index,
                                                 const attr::Container& cattrs) {
  const syntax::Literal type_name = container_name(cattrs);
  const syntax::Literal index = syntax::lit_u32(variant_index);
  const syntax::Literal name = variant_name(variant);
  // Tested before the shape, so the function takes over the variant whatever fields it has, and
  // even a unit variant is then written as a newtype variant holding the wrapper.
  if (const syntax::ExprPath* with = variant.attrs.serialize_with()) {
    static const Template body(
        "_korvu::Serializer::serialize_newtype_variant("
        "    __serializer, #type_name, #index, #name, #wrap,)");
    return CodeFragment::expr(
        body.expand({{"type_name", type_name},
                     {"index", index},
                     {"name", name},
                     {"wrap", wrap_serialize_variant_with(params, *with, variant)}}));
  }
  // The effective style can differ from the declared shape: a newtype variant whose field is
  // skipped is written as a unit variant, although its pattern still binds `__field0`.
  switch (effective_style(variant)) {
    case FieldsShape::Unit: {
      static const Template body(
          "_korvu::Serializer::serialize_unit_variant(__serializer, #type_name, #index, #name,)");
      return CodeFragment::expr(
          body.expand({{"type_name", type_name}, {"index", index}, {"name", name}}));
    }
    case FieldsShape::Newtype: {
      // The function path is expanded apart from the call so that it alone carries the field's
      // span. A compiler message about a field type that cannot be serialized can then point at
      // the field.
      static const Template func("_korvu::Serializer::serialize_newtype_variant");
      static const Template body("#func(__serializer, #type_name, #index, #name, #value,)");
      const ast::Field& field = variant.fields.front();
      return CodeFragment::expr(body.expand({{"func", func.expand_spanned(field_span(field))},
                                             {"type_name", type_name},
                                             {"index", index},
                                             {"name", name},
                                             {"value", newtype_value(params, field)}}));
    }
    case FieldsShape::Tuple:
      // The tuple context carries the type name itself. The struct call below passes it as a
      // separate argument, so its external context holds just the index and the variant name.
      return serialize_tuple_variant(TupleVariantContext{TupleVariantContext::External{
                                         cattrs.name().serialize_name(), variant_index,
                                         variant.attrs.name().serialize_name()}},
                                     params, variant.fields);
    case FieldsShape::Struct:
      // The struct case leaves the switch for the return after it, so that the function ends in a
      // return.
      break;
  }
  return serialize_struct_variant(StructVariantContext{StructVariantContext::External{
                                      variant_index, variant.attrs.name().serialize_name()}},
                                  params, variant.fields, cattrs.name().serialize_name());
}

CodeFragment serialize_internally_tagged_variant(const Parameters& params,
                                                 const ast::Variant& variant,
                                                 const attr::Container& cattrs,
                                                 const std::string& tag) {
  // The runtime's own messages name the Rust type and variant as written.
  const syntax::Literal type_ident = syntax::lit_str(params.type_name());
  // These two Rust names are passed beside the serialized name: the first pair is for messages,
  // while the tag and `#name` are what gets written.
  const syntax::Literal variant_ident = syntax::lit_str(variant.ident.to_string());
  // The wrapper is an arbitrary value, so the runtime helper is left to add the tag to whatever
  // the function writes. Compare the unit case, where the tag struct can be generated outright.
  if (const syntax::ExprPath* with = variant.attrs.serialize_with()) {
    static const Template body(
        "_korvu::private::ser::serialize_tagged_newtype("
        "    __serializer, #type_ident, #variant_ident, #tag, #name, #wrap,)");
    return CodeFragment::expr(
        body.expand({{"type_ident", type_ident},
                     {"variant_ident", variant_ident},
                     {"tag", syntax::lit_str(tag)},
                     {"name", variant_name(variant)},
                     {"wrap", wrap_serialize_variant_with(params, *with, variant)}}));
  }
  switch (effective_style(variant)) {
    case FieldsShape::Unit:
      // No content is given, so the result is a struct of length 1 holding the tag.
      return tagged_struct(variant, cattrs, tag, std::nullopt);
    case FieldsShape::Newtype: {
      static const Template func("_korvu::private::ser::serialize_tagged_newtype");
      static const Template body(
          "#func(__serializer, #type_ident, #variant_ident, #tag, #name, #value,)");
      // The field's value must take in the tag, which cannot be arranged from its type here; the
      // same runtime helper as for `serialize_with` does it.
      const ast::Field& field = variant.fields.front();
      return CodeFragment::expr(body.expand({{"func", func.expand_spanned(field_span(field))},
                                             {"type_ident", type_ident},
                                             {"variant_ident", variant_ident},
                                             {"tag", syntax::lit_str(tag)},
                                             {"name", variant_name(variant)},
                                             {"value", newtype_value(params, field)}}));
    }
    case FieldsShape::Tuple:
      // The container attributes refuse an internal tag on an enum with a tuple variant.
      syntax::unreachable("checked in korvu_derive_internals");
    case FieldsShape::Struct:
      break;
  }
  // The tag shares one struct with the variant's fields, so the tag key and variant name travel in
  // the context, and the struct is named after the container.
  return serialize_struct_variant(StructVariantContext{StructVariantContext::Internal{
                                      tag, variant.attrs.name().serialize_name()}},
                                  params, variant.fields, cattrs.name().serialize_name());
}

// The tag and the content are two entries of one outer struct. Unit variants have no content
// entry, a newtype's value is used directly, and the remaining cases need a wrapper type because
// their content is made by several statements or by a function call on the serializer.
CodeFragment serialize_adjacently_tagged_variant(const Parameters& params,
                                                 const ast::Variant& variant,
                                                 const attr::Container& cattrs,
                                                 const std::string& tag,
                                                 const std::string& content) {
  // This comes before the unit case, so a unit variant with its own function does get a content
  // entry, and the struct has length 2.
  if (const syntax::ExprPath* with = variant.attrs.serialize_with()) {
    return adjacently_tagged_wrapper(params, variant, cattrs, tag, content,
                                     serialize_with_value(params, variant, *with));
  }
  switch (effective_style(variant)) {
    case FieldsShape::Unit:
      return tagged_struct(variant, cattrs, tag, std::nullopt);
    case FieldsShape::Newtype: {
      // One value needs no wrapper type: the binding is written as the content directly.
      static const Template func("_korvu::ser::SerializeStruct::serialize_field");
      const ast::Field& field = variant.fields.front();
      return tagged_struct(variant, cattrs, tag,
                           ContentEntry{func.expand_spanned(field_span(field)), content,
                                        newtype_value(params, field)});
    }
    case FieldsShape::Tuple:
      // The untagged context is right here because the outer struct already writes the tag; the
      // inner body must produce the bare tuple.
      return adjacently_tagged_wrapper(
          params, variant, cattrs, tag, content,
          serialize_tuple_variant(TupleVariantContext{TupleVariantContext::Untagged{}}, params,
                                  variant.fields));
    case FieldsShape::Struct:
      break;
  }
  // The content is a struct of its own, named after the variant.
  return adjacently_tagged_wrapper(
      params, variant, cattrs, tag, content,
      serialize_struct_variant(StructVariantContext{StructVariantContext::Untagged{}}, params,
                               variant.fields, variant.attrs.name().serialize_name()));
}

// Writes the variant's data with nothing that tells which variant it was: neither the index nor
// the variant name is passed on. A struct variant therefore takes the container's name, unlike
// adjacently tagged content, which takes the variant's.
CodeFragment serialize_untagged_variant(const Parameters& params, const ast::Variant& variant,
                                        const attr::Container& cattrs) {
  if (const syntax::ExprPath* with = variant.attrs.serialize_with()) {
    return serialize_with_value(params, variant, *with);
  }
  switch (effective_style(variant)) {
    case FieldsShape::Unit: {
      // With no tag and no data, the unit value is all that is left to write.
      static const Template body("_korvu::Serializer::serialize_unit(__serializer)");
      return CodeFragment::expr(body.expand());
    }
    case FieldsShape::Newtype: {
      static const Template func("_korvu::Serialize::serialize");
      // The field's own serialization, or that of its `serialize_with` wrapper, stands in for the
      // whole enum value.
      static const Template body("#func(#value, __serializer)");
      const ast::Field& field = variant.fields.front();
      return CodeFragment::expr(body.expand({{"func", func.expand_spanned(field_span(field))},
                                             {"value", newtype_value(params, field)}}));
    }
    case FieldsShape::Tuple:
      return serialize_tuple_variant(TupleVariantContext{TupleVariantContext::Untagged{}}, params,
                                     variant.fields);
    case FieldsShape::Struct:
      break;
  }
  return serialize_struct_variant(StructVariantContext{StructVariantContext::Untagged{}}, params,
                                  variant.fields, cattrs.name().serialize_name());
}

}  // namespace korvu::ser

/*
 * Builds the generated Rust code that serializes a tuple or struct variant inside its match arm.
 * The context picks the form of the output: externally tagged, internally tagged (structs only) or
 * untagged. Each plain form opens a serializer state with a length, runs one list of field
 * statements on it and ends it; the statements come from the visitors in fields.h and must be made
 * for the same trait as the opening and ending calls. A struct variant with a flattened field is
 * sent on to a map-based body, which is written without a length.
 */
#include "src/ser/variants.h"

#include <cstdint>
#include <string>
#include <utility>

#include "src/ser/fields.h"
#include "syntax/literal.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::ser {

using syntax::Span;
using syntax::Template;
using syntax::TokenStream;

namespace {

// `0 + 1 + if p(x) { 0 } else { 1 } ...`, where each predicate reads the arm's binding.
TokenStream length(const std::vector<ast::Field>& fields) {
  // Starting from a literal 0 keeps the result a valid expression when no terms follow; two plain
  // fields give `0 + 1 + 1`.
  TokenStream len = syntax::tokens_of(syntax::lit_unsuffixed(0));
  append_length_terms(fields, arm_binding, len);
  return len;
}

// One flattened field is enough to turn the whole variant into a map, since its entries cannot be
// counted from the field list.
bool any_flatten(const std::vector<ast::Field>& fields) {
  for (const ast::Field& f : fields) {
    if (f.attrs.flatten()) return true;
  }
  return false;
}

}  // namespace

// Both forms open a state, run the element statements and end it; they differ in whether the type
// and variant names reach the serializer.
CodeFragment serialize_tuple_variant(TupleVariantContext context, const Parameters& params,
                                     const std::vector<ast::Field>& fields) {
  static const Template external(
      "let #mut_kw __korvu_state = try!(_korvu::Serializer::serialize_tuple_variant("
      "    __serializer, #type_name, #variant_index, #variant_name, #len));"
      "#(#stmts)*"
      "_korvu::ser::SerializeTupleVariant::end(__korvu_state)");
  static const Template untagged(
      "let #mut_kw __korvu_state = try!(_korvu::Serializer::serialize_tuple(__serializer, #len));"
      "#(#stmts)*"
      "_korvu::ser::SerializeTuple::end(__korvu_state)");
  // The state is borrowed mutably just by the element statements. Without them a `mut` would raise
  // the unused_mut lint in the user's crate, and with them leaving it out would not compile.
  TokenStream mut_kw = mut_if(any_serialized(fields));
  // This branch returns, so mut_kw is moved from once, either here or in the untagged expansion.
  if (auto* ext = std::get_if<TupleVariantContext::External>(&context.v)) {
    return CodeFragment::block(
        external.expand({{"mut_kw", std::move(mut_kw)},
                         {"type_name", syntax::lit_str(ext->type_name)},
                         {"variant_index", syntax::lit_u32(ext->variant_index)},
                         {"variant_name", syntax::lit_str(ext->variant_name)},
                         {"len", length(fields)},
                         {"stmts", serialize_tuple_struct_visitor(
                                       fields, params, true, TupleTrait::SerializeTupleVariant)}}));
  }
  // The state comes from serialize_tuple, so the statements must name SerializeTuple;
  // SerializeTupleVariant calls on it would not type-check in the generated code.
  return CodeFragment::block(
      untagged.expand({{"mut_kw", std::move(mut_kw)},
                       {"len", length(fields)},
                       {"stmts", serialize_tuple_struct_visitor(fields, params, true,
                                                                TupleTrait::SerializeTuple)}}));
}

// `name` is passed to the serializer as the struct or enum name in the three plain forms; the
// variant's own name and index come from the context.
CodeFragment serialize_struct_variant(StructVariantContext context, const Parameters& params,
                                      const std::vector<ast::Field>& fields,
                                      const std::string& name) {
  // This test has to come first: the templates below state a length up front, which is unknown
  // once a field is flattened.
  if (any_flatten(fields)) {
    return serialize_struct_variant_with_flatten(std::move(context), params, fields, name);
  }
  static const Template external(
      "let #mut_kw __korvu_state = try!(_korvu::Serializer::serialize_struct_variant("
      "    __serializer, #name, #variant_index, #variant_name, #len,));"
      "#(#stmts)*"
      "_korvu::ser::SerializeStructVariant::end(__korvu_state)");
  // The tag entry is always written, so the state is always mutable and counted in the length.
  static const Template internal(
      "let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
      "    __serializer, #name, #len + 1,));"
      "try!(_korvu::ser::SerializeStruct::serialize_field("
      "    &mut __korvu_state, #tag, #variant_name,));"
      "#(#stmts)*"
      "_korvu::ser::SerializeStruct::end(__korvu_state)");
  static const Template untagged(
      "let #mut_kw __korvu_state = try!(_korvu::Serializer::serialize_struct("
      "    __serializer, #name, #len,));"
      "#(#stmts)*"
      "_korvu::ser::SerializeStruct::end(__korvu_state)");
  const syntax::Literal name_lit = syntax::lit_str(name);
  if (auto* ext = std::get_if<StructVariantContext::External>(&context.v)) {
    return CodeFragment::block(external.expand(
        {{"mut_kw", mut_if(any_serialized(fields))},
         {"name", name_lit},
         {"variant_index", syntax::lit_u32(ext->variant_index)},
         {"variant_name", syntax::lit_str(ext->variant_name)},
         {"len", length(fields)},
         {"stmts",
          serialize_struct_visitor(fields, params, true, StructTrait::SerializeStructVariant)}}));
  }
  // The two remaining forms both write through SerializeStruct, so they share these statements;
  // the external form has already returned with its own.
  std::vector<TokenStream> stmts =
      serialize_struct_visitor(fields, params, true, StructTrait::SerializeStruct);
  // The tag counts as one more field: two plain fields give `0 + 1 + 1 + 1`, so a length of 3. Its
  // entry is written before the fields, letting a reader meet the tag first.
  if (auto* in = std::get_if<StructVariantContext::Internal>(&context.v)) {
    return CodeFragment::block(internal.expand({{"name", name_lit},
                                                {"len", length(fields)},
                                                {"tag", syntax::lit_str(in->tag)},
                                                {"variant_name", syntax::lit_str(in->variant_name)},
                                                {"stmts", std::move(stmts)}}));
  }
  return CodeFragment::block(untagged.expand({{"mut_kw", mut_if(any_serialized(fields))},
                                              {"name", name_lit},
                                              {"len", length(fields)},
                                              {"stmts", std::move(stmts)}}));
}

// Handles the three contexts with one list of map statements. Internal and untagged forms give the
// map as the variant's whole value; the external form has to wrap it.
CodeFragment serialize_struct_variant_with_flatten(StructVariantContext context,
                                                   const Parameters& params,
                                                   const std::vector<ast::Field>& fields,
                                                   const std::string& name) {
  // A variant's value cannot be a map directly: the map is the one value of a newtype variant,
  // written through a local type that carries the arm's bindings into its own `serialize`.
  static const Template external(
      "#items "
      "_korvu::Serializer::serialize_newtype_variant("
      "  __serializer, #name, #variant_index, #variant_name, #value)");
  // The tag entry is always written, so the internally tagged map is always mutable.
  static const Template tag_entry(
      "try!(_korvu::ser::SerializeMap::serialize_entry("
      "    &mut __korvu_state, #tag, #variant_name,));");
  // Here even the fields that are not flattened are written as map entries, because one state
  // takes them all.
  std::vector<TokenStream> stmts =
      serialize_struct_visitor(fields, params, true, StructTrait::SerializeMap);
  // The first argument asks for a mutable state. It is a constant true here, since the tag entry
  // borrows the state even if no field is written.
  if (auto* in = std::get_if<StructVariantContext::Internal>(&context.v)) {
    TokenStream tag_stmt = tag_entry.expand(
        {{"tag", syntax::lit_str(in->tag)}, {"variant_name", syntax::lit_str(in->variant_name)}});
    return CodeFragment::block(serialize_map_body(true, std::move(tag_stmt), std::move(stmts)));
  }
  // There is no tag entry in this body, so mutability again depends on the fields alone.
  TokenStream body = serialize_map_body(any_serialized(fields), {}, std::move(stmts));
  auto* ext = std::get_if<StructVariantContext::External>(&context.v);
  // With Internal handled above, a context that is not External is Untagged, and the map body is
  // already the full result.
  if (!ext) return CodeFragment::block(std::move(body));

  // The map body moves into the local type's `serialize`. What comes back is in two parts: the
  // item definitions, which the template puts first, and the expression for the value handed to
  // serialize_newtype_variant.
  CarriedBindings wrapper =
      carry_bindings(params, syntax::ident("__EnumFlatten"), fields, std::move(body));
  return CodeFragment::block(
      external.expand({{"items", std::move(wrapper.items)},
                       {"name", syntax::lit_str(name)},
                       {"variant_index", syntax::lit_u32(ext->variant_index)},
                       {"variant_name", syntax::lit_str(ext->variant_name)},
                       {"value", std::move(wrapper.value)}}));
}

}  // namespace korvu::ser

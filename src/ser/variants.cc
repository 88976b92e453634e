#include "src/ser/variants.h"

#include <cstdint>
#include <string>
#include <utility>

#include "src/bound.h"
#include "src/ser/fields.h"
#include "syntax/literal.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::ser {

using syntax::Span;
using syntax::Template;
using syntax::TokenStream;

namespace {

bool any_serialized(const std::vector<ast::Field>& fields) {
  for (const ast::Field& f : fields) {
    if (!f.attrs.skip_serializing()) return true;
  }
  return false;
}

// The arm's binding of a field: `__field{i}` for an unnamed one, its identifier for a named one.
TokenStream binding(const ast::Field& field, size_t pos) {
  if (const syntax::Ident* name = field.member.named()) return syntax::tokens_of(*name);
  return syntax::tokens_of(syntax::ident("__field" + std::to_string(pos)));
}

// `0 + 1 + if p(x) { 0 } else { 1 } ...`: summed at run time, so a field its predicate skips is
// not counted.
TokenStream length(const std::vector<ast::Field>& fields) {
  static const Template always("+ 1");
  static const Template maybe("+ if #p(#field) { 0 } else { 1 }");
  TokenStream len = syntax::tokens_of(syntax::lit_unsuffixed(0));
  for (size_t pos = 0; pos < fields.size(); ++pos) {
    const ast::Field& field = fields[pos];
    if (field.attrs.skip_serializing()) continue;
    if (const syntax::ExprPath* p = field.attrs.skip_serializing_if()) {
      maybe.expand_into(len, Span::call_site(), {{"p", *p}, {"field", binding(field, pos)}});
    } else {
      always.expand_into(len, Span::call_site(), {});
    }
  }
  return len;
}

bool any_flatten(const std::vector<ast::Field>& fields) {
  for (const ast::Field& f : fields) {
    if (f.attrs.flatten()) return true;
  }
  return false;
}

}  // namespace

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
  TokenStream mut_kw = mut_if(any_serialized(fields));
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
  return CodeFragment::block(
      untagged.expand({{"mut_kw", std::move(mut_kw)},
                       {"len", length(fields)},
                       {"stmts", serialize_tuple_struct_visitor(fields, params, true,
                                                                TupleTrait::SerializeTuple)}}));
}

CodeFragment serialize_struct_variant(StructVariantContext context, const Parameters& params,
                                      const std::vector<ast::Field>& fields,
                                      const std::string& name) {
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
  std::vector<TokenStream> stmts =
      serialize_struct_visitor(fields, params, true, StructTrait::SerializeStruct);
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

CodeFragment serialize_struct_variant_with_flatten(StructVariantContext context,
                                                   const Parameters& params,
                                                   const std::vector<ast::Field>& fields,
                                                   const std::string& name) {
  // A flattened field writes an unknown number of entries, so the map's length is never known.
  static const Template map_body(
      "let #mut_kw __korvu_state = try!(_korvu::Serializer::serialize_map("
      "    __serializer, _korvu::export::None));"
      "#(#stmts)*"
      "_korvu::ser::SerializeMap::end(__korvu_state)");
  // A variant's value cannot be a map directly: the map is the one value of a newtype variant,
  // written through a local type that carries the arm's bindings and names them again inside
  // its own `serialize`, where the statements read them.
  static const Template external(
      "struct __EnumFlatten #wg #where_clause {"
      "  data: ( #(&'__a #field_tys ,)* ),"
      "  phantom: _korvu::export::PhantomData< #this #tg >,"
      "}"
      "impl #wig _korvu::Serialize for __EnumFlatten #wtg #where_clause {"
      "  fn serialize<__S>(&self, __serializer: __S) -> _korvu::export::Result<__S::Ok, __S::Error>"
      "  where __S: _korvu::Serializer,"
      "  {"
      "    let ( #(#members ,)* ) = self.data;"
      "    #map_body"
      "  }"
      "}"
      "_korvu::Serializer::serialize_newtype_variant("
      "  __serializer, #name, #variant_index, #variant_name,"
      "  &__EnumFlatten {"
      "    data: ( #(#members ,)* ),"
      "    phantom: _korvu::export::PhantomData::< #this #tg >,"
      "  })");
  static const Template internal(
      "let mut __korvu_state = try!(_korvu::Serializer::serialize_map("
      "    __serializer, _korvu::export::None));"
      "try!(_korvu::ser::SerializeMap::serialize_entry("
      "    &mut __korvu_state, #tag, #variant_name,));"
      "#(#stmts)*"
      "_korvu::ser::SerializeMap::end(__korvu_state)");
  std::vector<TokenStream> stmts =
      serialize_struct_visitor(fields, params, true, StructTrait::SerializeMap);
  if (auto* in = std::get_if<StructVariantContext::Internal>(&context.v)) {
    return CodeFragment::block(internal.expand({{"tag", syntax::lit_str(in->tag)},
                                                {"variant_name", syntax::lit_str(in->variant_name)},
                                                {"stmts", std::move(stmts)}}));
  }
  TokenStream body =
      map_body.expand({{"mut_kw", mut_if(any_serialized(fields))}, {"stmts", std::move(stmts)}});
  auto* ext = std::get_if<StructVariantContext::External>(&context.v);
  if (!ext) return CodeFragment::block(std::move(body));

  const syntax::SplitGenerics split = syntax::split_for_impl(params.generics);
  const syntax::Generics wrapper_generics = bound::with_lifetime_bound(params.generics, "'__a");
  const syntax::SplitGenerics wrapper = syntax::split_for_impl(wrapper_generics);
  std::vector<TokenStream> tys;
  std::vector<TokenStream> members;
  tys.reserve(fields.size());
  members.reserve(fields.size());
  for (const ast::Field& field : fields) {
    tys.push_back(syntax::tokens_of(*field.ty));
    members.push_back(syntax::tokens_of(field.member));
  }
  return CodeFragment::block(
      external.expand({{"wg", wrapper_generics},
                       {"where_clause", split.where_clause},
                       {"field_tys", std::move(tys)},
                       {"this", params.value_path},
                       {"tg", split.type_generics},
                       {"wig", wrapper.impl_generics},
                       {"wtg", wrapper.type_generics},
                       {"members", std::move(members)},
                       {"map_body", std::move(body)},
                       {"name", syntax::lit_str(name)},
                       {"variant_index", syntax::lit_u32(ext->variant_index)},
                       {"variant_name", syntax::lit_str(ext->variant_name)}}));
}

}  // namespace korvu::ser

/*
 * Generates the serialize body for each struct shape by filling fixed templates with tokens made
 * from the fields and attributes. Transparent, `into`, unit and newtype bodies are a single call
 * that hands `__serializer` on. The others open a compound serializer as `__korvu_state`, run the
 * field statements against it and finish it. For those, the statements, the `mut` and any length
 * are worked out separately from one field list, so they must agree on which fields are written.
 */
#include "src/ser/structs.h"

#include <cstdint>
#include <limits>

#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::ser {

using syntax::Span;
using syntax::Template;
using syntax::TokenStream;

namespace {

// The tuple member `i`, at the call site.
TokenStream tuple_member(size_t i) {
  return syntax::tokens_of(
      ast::Member{ast::Member::Index{static_cast<uint32_t>(i), Span::call_site()}});
}

}  // namespace

// Forwards to the one marked field, so the container adds no layer or name of its own to the
// output. The caller must pass a struct with a field marked transparent; an enum or an unmarked
// struct ends in `unreachable`.
CodeFragment serialize_transparent(const ast::Container& cont, const Parameters& params) {
  const ast::Data::Struct* s = cont.data.struct_();
  if (!s) syntax::unreachable();
  const ast::Field* field = nullptr;
  for (const ast::Field& f : s->fields) {
    if (f.attrs.transparent()) {
      field = &f;
      break;
    }
  }
  if (!field) syntax::unreachable();
  static const Template serialize_path("_korvu::Serialize::serialize");
  static const Template body("#path(#value, __serializer)");
  // A `serialize_with` function can be called directly here, without the wrapper type, because
  // `__serializer` is at hand. The default path takes the field's span, so a missing `Serialize`
  // impl is reported at the field.
  TokenStream path = field->attrs.serialize_with()
                         ? syntax::tokens_of(*field->attrs.serialize_with())
                         : serialize_path.expand_spanned(field_span(*field));
  // A remote field with a getter is private to its module: only the getter can read it. Any
  // other field is read in place, without `constrain` (a packed one copied out, as elsewhere).
  const TokenStream member = syntax::tokens_of(field->member);
  TokenStream value =
      field->attrs.getter() ? get_member(params, *field, member) : member_in_place(params, member);
  return CodeFragment::block(body.expand({{"path", std::move(path)}, {"value", std::move(value)}}));
}

// `Into` consumes its input while the body only has a reference, so the value is cloned first and
// its type must implement `Clone`. The converted temporary lives until the call returns. Field
// attributes play no part, since only the target type is written.
CodeFragment serialize_into(const Parameters& params, const syntax::Type& type_into) {
  static const Template body(
      "_korvu::Serialize::serialize("
      "  &_korvu::export::Into::< #ty >::into(_korvu::export::Clone::clone(#slf)),"
      "  __serializer)");
  return CodeFragment::block(body.expand({{"ty", type_into}, {"slf", params.self_ident}}));
}

CodeFragment serialize_unit_struct(const attr::Container& cattrs) {
  static const Template body("_korvu::Serializer::serialize_unit_struct(__serializer, #name)");
  return CodeFragment::expr(body.expand({{"name", container_name(cattrs)}}));
}

CodeFragment serialize_newtype_struct(const Parameters& params, const ast::Field& field,
                                      const attr::Container& cattrs) {
  // Kept apart from `body` so that the method path alone carries the field's span, which puts type
  // errors about the field on the field.
  static const Template func("_korvu::Serializer::serialize_newtype_struct");
  static const Template body("#func(__serializer, #name, #expr)");
  // A newtype always writes its field: its skip attributes are not consulted.
  TokenStream expr =
      wrap_if_serialize_with(params, field, get_member(params, field, tuple_member(0)));
  return CodeFragment::expr(body.expand({{"func", func.expand_spanned(field_span(field))},
                                         {"name", container_name(cattrs)},
                                         {"expr", std::move(expr)}}));
}

CodeFragment serialize_tuple_struct(const Parameters& params, const std::vector<ast::Field>& fields,
                                    const attr::Container& cattrs) {
  static const Template body(
      "let #mut_kw __korvu_state = try!(_korvu::Serializer::serialize_tuple_struct("
      "    __serializer, #name, #len));"
      "#(#stmts)*"
      "_korvu::ser::SerializeTupleStruct::end(__korvu_state)");
  // `false` makes the statements read from the value itself, not from match arm bindings.
  std::vector<TokenStream> stmts =
      serialize_tuple_struct_visitor(fields, params, false, TupleTrait::SerializeTupleStruct);
  // The sum starts at 0 and gains a term per serialized field. Three fields, the middle one with a
  // skip predicate `p`, give `0 + 1 + if p(..) { 0 } else { 1 } + 1`, which is 2 or 3 at run time.
  // The literal has no suffix, so its type is inferred from the call.
  TokenStream len = syntax::tokens_of(syntax::lit_unsuffixed(0));
  append_length_terms(
      fields,
      [&](const ast::Field& field, size_t pos) {
        // `pos` becomes the member in the generated code, so it has to count skipped fields too.
        return get_member(params, field, tuple_member(pos));
      },
      len);
  // With no field written, nothing borrows the state mutably, and a fixed `mut` would raise the
  // unused-mut lint in the user's crate.
  return CodeFragment::block(body.expand({{"mut_kw", mut_if(any_serialized(fields))},
                                          {"name", container_name(cattrs)},
                                          {"len", std::move(len)},
                                          {"stmts", std::move(stmts)}}));
}

CodeFragment serialize_struct(const Parameters& params, const std::vector<ast::Field>& fields,
                              const attr::Container& cattrs) {
  // The runtime takes the field count as a `u32`.
  if (static_cast<uint64_t>(fields.size()) > std::numeric_limits<uint32_t>::max()) {
    syntax::panic("assertion failed: fields.len() as u64 <= u64::from(u32::max_value())");
  }
  // A flattened field makes the number of entries unknown, so the struct form, which announces its
  // length up front, cannot be used.
  return cattrs.has_flatten() ? serialize_struct_as_map(params, fields, cattrs)
                              : serialize_struct_as_struct(params, fields, cattrs);
}

CodeFragment serialize_struct_as_struct(const Parameters& params,
                                        const std::vector<ast::Field>& fields,
                                        const attr::Container& cattrs) {
  static const Template body(
      "let #mut_kw __korvu_state = try!(_korvu::Serializer::serialize_struct("
      "    __serializer, #name, #len));"
      "#tag_stmt"
      "#(#stmts)*"
      "_korvu::ser::SerializeStruct::end(__korvu_state)");
  // The tag counts as one more field. `as` binds tighter than `+`, so a tagged struct with two
  // plain fields gives `true as usize + 1 + 1`, which is 3; untagged, it starts from `false` and
  // gives 2.
  static const Template tag_count("#has_tag as usize");
  std::vector<TokenStream> stmts =
      serialize_struct_visitor(fields, params, false, StructTrait::SerializeStruct);
  TokenStream tag_stmt = serialize_struct_tag_field(cattrs, StructTrait::SerializeStruct);
  TokenStream len = tag_count.expand({{"has_tag", syntax::lit_bool(!tag_stmt.empty())}});
  append_length_terms(
      fields,
      [&](const ast::Field& field, size_t) {
        return get_member(params, field, syntax::tokens_of(field.member));
      },
      len);
  // The tag statement borrows the state mutably as well, so a tagged struct without serialized
  // fields still needs `mut`. This is read before `tag_stmt` is moved into the template below.
  const bool is_mut = any_serialized(fields) || !tag_stmt.empty();
  return CodeFragment::block(body.expand({{"mut_kw", mut_if(is_mut)},
                                          {"name", container_name(cattrs)},
                                          {"len", std::move(len)},
                                          {"tag_stmt", std::move(tag_stmt)},
                                          {"stmts", std::move(stmts)}}));
}

// No length is summed here, and the container's name is not passed to the map body: it reaches the
// output only as the value of a tag.
CodeFragment serialize_struct_as_map(const Parameters& params,
                                     const std::vector<ast::Field>& fields,
                                     const attr::Container& cattrs) {
  std::vector<TokenStream> stmts =
      serialize_struct_visitor(fields, params, false, StructTrait::SerializeMap);
  TokenStream tag_stmt = serialize_struct_tag_field(cattrs, StructTrait::SerializeMap);
  const bool is_mut = any_serialized(fields) || !tag_stmt.empty();
  return CodeFragment::block(serialize_map_body(is_mut, std::move(tag_stmt), std::move(stmts)));
}

// Returns an empty stream unless the container is internally tagged, and callers rely on that
// emptiness for the length and for `mut`. With tag `type` and name `Point` the statement writes
// the key `type` with the value `Point`. `trait` must match the serializer the body opened, as it
// selects the method called on the state.
TokenStream serialize_struct_tag_field(const attr::Container& cattrs, StructTrait trait) {
  const attr::TagMode::Internal* internal = cattrs.tag().internal();
  if (!internal) return {};
  static const Template stmt("try!(#func(&mut __korvu_state, #tag, #name));");
  return stmt.expand({{"func", serialize_field(trait, Span::call_site())},
                      {"tag", syntax::lit_str(internal->tag)},
                      {"name", container_name(cattrs)}});
}

}  // namespace korvu::ser

/*
 * Generates the pieces of code that write fields: the statement for each field, the expression
 * that reaches it, the local wrapper types, and the terms of a length. The two visitor functions
 * produce statements on a variable named `__korvu_state`, which the surrounding code must declare.
 * Each field passes through the same steps: find its expression, build the skip test from it, wrap
 * it for `serialize_with`, then write it. Wrapper types are declared inside the generated
 * function, so they repeat the container's generics and replace `Self`.
 */
#include "src/ser/fields.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "syntax/edit.h"
#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::ser {

using syntax::Span;
using syntax::Template;
using syntax::TokenStream;

namespace {

// The literal has no suffix because it follows a dot: `self.0` is a member access, while
// `self.0u32` is not valid Rust.
TokenStream tuple_index(uint32_t i) { return syntax::tokens_of(syntax::lit_unsuffixed(i)); }

// Patterns and the expressions that use their bindings both get the name from here, so position 1
// is `__field1` on both sides.
syntax::Ident positional_binding(size_t i) { return syntax::ident("__field" + std::to_string(i)); }

// `p(expr)`: the predicate sees the field itself, never the `serialize_with` wrapper.
TokenStream skip_test(const syntax::ExprPath& predicate, const TokenStream& expr) {
  // `expr` is already a reference, so the predicate is called with it as it stands.
  static const Template t("#p(#expr)");
  return t.expand({{"p", predicate}, {"expr", expr}});
}

// A field type as a local helper type declares it: there `Self` would name the helper.
TokenStream helper_field_type(const Parameters& params, const syntax::Type& ty) {
  // For example, `Option<Self>` in a container `Node` is declared as `Option<Node>`.
  return syntax::tokens_of(syntax::replace_self(ty, params.self_type));
}

}  // namespace

// Returns just the path, without a call, so that the span falls on the function name and the
// arguments keep their own.
TokenStream serialize_field(StructTrait t, Span span) {
  static const Template map("_korvu::ser::SerializeMap::serialize_entry");
  static const Template strukt("_korvu::ser::SerializeStruct::serialize_field");
  static const Template variant("_korvu::ser::SerializeStructVariant::serialize_field");
  switch (t) {
    case StructTrait::SerializeMap:
      return map.expand_spanned(span);
    case StructTrait::SerializeStruct:
      return strukt.expand_spanned(span);
    case StructTrait::SerializeStructVariant:
      break;
  }
  return variant.expand_spanned(span);
}

std::optional<TokenStream> skip_field(StructTrait t, Span span) {
  static const Template strukt("_korvu::ser::SerializeStruct::skip_field");
  static const Template variant("_korvu::ser::SerializeStructVariant::skip_field");
  switch (t) {
    case StructTrait::SerializeMap:
      // A map has no call for a skipped entry. The empty result tells serialize_struct_visitor to
      // generate no `else` branch.
      return std::nullopt;
    case StructTrait::SerializeStruct:
      return strukt.expand_spanned(span);
    case StructTrait::SerializeStructVariant:
      break;
  }
  return variant.expand_spanned(span);
}

// The method is `serialize_element` for a plain tuple but `serialize_field` for the other two
// traits, so the whole path is chosen, not just the trait name.
TokenStream serialize_element(TupleTrait t, Span span) {
  static const Template tuple("_korvu::ser::SerializeTuple::serialize_element");
  static const Template tuple_struct("_korvu::ser::SerializeTupleStruct::serialize_field");
  static const Template tuple_variant("_korvu::ser::SerializeTupleVariant::serialize_field");
  switch (t) {
    case TupleTrait::SerializeTuple:
      return tuple.expand_spanned(span);
    case TupleTrait::SerializeTupleStruct:
      return tuple_struct.expand_spanned(span);
    case TupleTrait::SerializeTupleVariant:
      break;
  }
  return tuple_variant.expand_spanned(span);
}

// Returns one statement for each field that is not skipped outright, in declaration order.
// `is_enum` says where the values live: in bindings of a `match` arm, or in members of the value
// being serialized.
std::vector<TokenStream> serialize_tuple_struct_visitor(const std::vector<ast::Field>& fields,
                                                        const Parameters& params, bool is_enum,
                                                        TupleTrait trait) {
  static const Template write("try!(#func(&mut __korvu_state, #expr));");
  static const Template guarded("if ! #skip { #write }");
  std::vector<TokenStream> out;
  out.reserve(fields.size());
  for (size_t pos = 0; pos < fields.size(); ++pos) {
    const ast::Field& field = fields[pos];
    if (field.attrs.skip_serializing()) continue;
    // Positions count the skipped fields too: they name the tuple member or the arm's binding.
    const auto i = static_cast<uint32_t>(pos);
    // Both choices give a reference: the arm binds with `ref`, and get_member borrows the member.
    // The code below can thus treat them alike.
    TokenStream expr = is_enum ? syntax::tokens_of(positional_binding(i))
                               : get_member(params, field, tuple_index(i));
    std::optional<TokenStream> skip;
    // The test must be built before the next step replaces `expr` with the wrapper.
    if (const syntax::ExprPath* p = field.attrs.skip_serializing_if()) skip = skip_test(*p, expr);
    expr = wrap_if_serialize_with(params, field, std::move(expr));
    TokenStream stmt = write.expand(
        {{"func", serialize_element(trait, field_span(field))}, {"expr", std::move(expr)}});
    // A field 1 with predicate `p` on a plain struct becomes `if ! p(& self . 1) { ... }`. Nothing
    // is called when the element is left out, so the length given to the serializer has to allow
    // for it.
    if (skip) stmt = guarded.expand({{"skip", std::move(*skip)}, {"write", std::move(stmt)}});
    out.push_back(std::move(stmt));
  }
  return out;
}

// Works like the tuple visitor, with a key for each field and, where the trait has one, a call
// that reports a skipped field.
std::vector<TokenStream> serialize_struct_visitor(const std::vector<ast::Field>& fields,
                                                  const Parameters& params, bool is_enum,
                                                  StructTrait trait) {
  // A flattened field gets no key: it serializes itself into an adapter around the same state, so
  // its entries land beside those of the other fields.
  static const Template flat_write(
      "try!(#ser(& #expr, _korvu::private::ser::FlatMapSerializer(&mut __korvu_state)));");
  static const Template serialize_path("_korvu::Serialize::serialize");
  static const Template write("try!(#func(&mut __korvu_state, #key, #expr));");
  static const Template guarded("if ! #skip { #write }");
  static const Template guarded_else(
      "if ! #skip { #write } else { try!(#skip_func(&mut __korvu_state, #key)); }");
  std::vector<TokenStream> out;
  out.reserve(fields.size());
  for (const ast::Field& field : fields) {
    if (field.attrs.skip_serializing()) continue;
    const Span span = field_span(field);
    // In an enum arm the member's own name is the binding, which is why no position is needed
    // here.
    TokenStream expr = is_enum ? syntax::tokens_of(field.member)
                               : get_member(params, field, syntax::tokens_of(field.member));
    // The serialized name is kept for two uses, the write and the skip call, which must report the
    // same key.
    const syntax::Literal key = syntax::lit_str(field.attrs.name().serialize_name());
    std::optional<TokenStream> skip;
    if (const syntax::ExprPath* p = field.attrs.skip_serializing_if()) skip = skip_test(*p, expr);
    expr = wrap_if_serialize_with(params, field, std::move(expr));
    TokenStream stmt = field.attrs.flatten()
                           ? flat_write.expand({{"ser", serialize_path.expand_spanned(span)},
                                                {"expr", std::move(expr)}})
                           : write.expand({{"func", serialize_field(trait, span)},
                                           {"key", key},
                                           {"expr", std::move(expr)}});
    if (skip) {
      // A struct trait is told about the field left out, `if ! p(..) { write } else { skip }`; for
      // a map the guard alone is enough.
      if (std::optional<TokenStream> skip_func = skip_field(trait, span)) {
        stmt = guarded_else.expand({{"skip", std::move(*skip)},
                                    {"write", std::move(stmt)},
                                    {"skip_func", std::move(*skip_func)},
                                    {"key", key}});
      } else {
        stmt = guarded.expand({{"skip", std::move(*skip)}, {"write", std::move(stmt)}});
      }
    }
    out.push_back(std::move(stmt));
  }
  return out;
}

// `member` is a field name or an unsuffixed index. The braces of the packed form make a block
// whose value is a temporary; since the member is taken out of a borrowed value, its type has to
// be `Copy`.
TokenStream member_in_place(const Parameters& params, const TokenStream& member) {
  static const Template by_ref("& #slf . #member");
  static const Template by_copy("&{ #slf . #member }");
  // A packed field may be misaligned: read it by value and borrow the copy.
  return (params.is_packed ? by_copy : by_ref)
      .expand({{"slf", params.self_ident}, {"member", member}});
}

// Outside a remote derive this is a plain borrow. In a remote derive the expression also passes
// through `constrain` with the type the local definition declares, which ties the remote member or
// the getter's result to that type.
TokenStream get_member(const Parameters& params, const ast::Field& field,
                       const TokenStream& member) {
  static const Template remote_by_ref("_korvu::private::ser::constrain::< #ty >(& #slf . #member)");
  static const Template remote_by_copy(
      "_korvu::private::ser::constrain::< #ty >(&{ #slf . #member })");
  static const Template remote_getter("_korvu::private::ser::constrain::< #ty >(& #getter(#slf))");
  const syntax::ExprPath* getter = field.attrs.getter();
  if (!params.is_remote) {
    // The checks refuse a getter outside a remote derive.
    if (getter) syntax::unreachable("getter is only allowed for remote impls");
    return member_in_place(params, member);
  }
  // A getter comes before the packed test because the member itself is then not touched: the
  // borrow is of the function's result.
  if (getter) {
    return remote_getter.expand(
        {{"ty", *field.ty}, {"getter", *getter}, {"slf", params.self_ident}});
  }
  return (params.is_packed ? remote_by_copy : remote_by_ref)
      .expand({{"ty", *field.ty}, {"slf", params.self_ident}, {"member", member}});
}

// The case of a single value: one type and one expression, so the function is called as
// `with(value, serializer)`.
TokenStream wrap_serialize_field_with(const Parameters& params, const syntax::Type& field_ty,
                                      const syntax::ExprPath& serialize_with,
                                      TokenStream field_expr) {
  std::vector<TokenStream> exprs;
  exprs.push_back(std::move(field_expr));
  return wrap_serialize_with(params, serialize_with, {&field_ty}, std::move(exprs));
}

// Passes all fields in declaration order, including those marked as skipped, since the function
// stands for the whole variant. The expressions are the arm's bindings, so the result is valid
// only inside that arm.
TokenStream wrap_serialize_variant_with(const Parameters& params,
                                        const syntax::ExprPath& serialize_with,
                                        const ast::Variant& variant) {
  std::vector<const syntax::Type*> tys;
  std::vector<TokenStream> exprs;
  tys.reserve(variant.fields.size());
  exprs.reserve(variant.fields.size());
  for (size_t pos = 0; pos < variant.fields.size(); ++pos) {
    tys.push_back(variant.fields[pos].ty);
    exprs.push_back(arm_binding(variant.fields[pos], pos));
  }
  return wrap_serialize_with(params, serialize_with, tys, std::move(exprs));
}

// Gives a block that declares a local type, implements serialization for it by calling
// `serialize_with`, and ends in a reference to an instance. `field_tys` and `field_exprs` must
// have the same length and order, because entry k of one is the type of entry k of the other; both
// may be empty.
TokenStream wrap_serialize_with(const Parameters& params, const syntax::ExprPath& serialize_with,
                                const std::vector<const syntax::Type*>& field_tys,
                                std::vector<TokenStream> field_exprs) {
  // The comma after each element keeps one value a tuple, so `values.0` works for a single field
  // too. Rust rejects a type parameter that no field uses, and the `phantom` member uses those of
  // the container. The values come first in the call and the serializer last.
  static const Template t(
      "{"
      "  struct __SerializeWith #wig #where_clause {"
      "    values: ( #(&'__a #field_tys ,)* ),"
      "    phantom: _korvu::export::PhantomData< #this #tg >,"
      "  }"
      "  impl #wig _korvu::Serialize for __SerializeWith #wtg #where_clause {"
      "    fn serialize<__S>(&self, __s: __S) -> _korvu::export::Result<__S::Ok, __S::Error>"
      "    where __S: _korvu::Serializer,"
      "    {"
      "      #with ( #(self . values . #indices ,)* __s)"
      "    }"
      "  }"
      "  &__SerializeWith {"
      "    values: ( #(#field_exprs ,)* ),"
      "    phantom: _korvu::export::PhantomData::< #this #tg >,"
      "  }"
      "}");
  // Two sets of generics are needed: the wrapper may have the extra lifetime, but the container's
  // own type inside `phantom` must be named without it.
  const syntax::SplitGenerics split = syntax::split_for_impl(params.generics);
  // `'__a` borrows the wrapped values, so it is declared only when there is one.
  const syntax::SplitGenerics wrapper =
      syntax::split_for_impl(field_exprs.empty() ? params.generics : params.borrowing_generics());
  std::vector<TokenStream> tys;
  std::vector<TokenStream> indices;
  tys.reserve(field_tys.size());
  indices.reserve(field_tys.size());
  // For two values the indices are 0 and 1, giving the arguments `self.values.0` and
  // `self.values.1`.
  for (size_t k = 0; k < field_tys.size(); ++k) {
    tys.push_back(helper_field_type(params, *field_tys[k]));
    indices.push_back(tuple_index(static_cast<uint32_t>(k)));
  }
  return t.expand({{"wig", wrapper.impl_generics},
                   {"wtg", wrapper.type_generics},
                   {"where_clause", split.where_clause},
                   {"field_tys", std::move(tys)},
                   {"this", params.value_path},
                   {"tg", split.type_generics},
                   {"with", serialize_with},
                   {"indices", std::move(indices)},
                   {"field_exprs", std::move(field_exprs)}});
}

// Lets a template declare its state as mutable only when something writes to it; a needless `mut`
// would draw a compiler warning.
TokenStream mut_if(bool flag) {
  TokenStream out;
  if (flag) out.push(syntax::ident("mut"));
  return out;
}

// `is_mut` must be true whenever the tag statement or a field statement borrows the state mutably.
// The map is opened with no length, the tag goes ahead of the fields, and `end` consumes the state
// as the value of the body.
TokenStream serialize_map_body(bool is_mut, TokenStream tag_stmt, std::vector<TokenStream> stmts) {
  static const Template body(
      "let #mut_kw __korvu_state = try!(_korvu::Serializer::serialize_map("
      "    __serializer, _korvu::export::None));"
      "#tag_stmt"
      "#(#stmts)*"
      "_korvu::ser::SerializeMap::end(__korvu_state)");
  return body.expand(
      {{"mut_kw", mut_if(is_mut)}, {"tag_stmt", std::move(tag_stmt)}, {"stmts", std::move(stmts)}});
}

FieldsShape effective_style(const ast::Variant& variant) {
  // The shape is tested first, so reading the front field is valid. Only newtypes change: a tuple
  // variant with every field skipped remains a tuple.
  if (variant.shape == FieldsShape::Newtype && variant.fields.front().attrs.skip_serializing()) {
    return FieldsShape::Unit;
  }
  return variant.shape;
}

// The span of the field's first printed token, found without printing the whole field: this is
// asked for every field, often more than once.
TokenStream arm_binding(const ast::Field& field, size_t pos) {
  // A named field is bound under its own name, so `pos` counts for unnamed fields alone: position
  // 2 gives `__field2`.
  if (const syntax::Ident* name = field.member.named()) return syntax::tokens_of(*name);
  return syntax::tokens_of(positional_binding(pos));
}

// False for an empty list. A field with a `skip_serializing_if` predicate counts as serialized,
// since it may be written at run time.
bool any_serialized(const std::vector<ast::Field>& fields) {
  for (const ast::Field& f : fields) {
    if (!f.attrs.skip_serializing()) return true;
  }
  return false;
}

syntax::Literal container_name(const attr::Container& cattrs) {
  return syntax::lit_str(cattrs.name().serialize_name());
}

// Without a function of its own the field's expression is returned unchanged, so callers can apply
// this to every field.
TokenStream wrap_if_serialize_with(const Parameters& params, const ast::Field& field,
                                   TokenStream expr) {
  if (const syntax::ExprPath* with = field.attrs.serialize_with()) {
    return wrap_serialize_field_with(params, *field.ty, *with, std::move(expr));
  }
  return expr;
}

// Appends to an expression that the caller has begun, as each term starts with a plus. Three
// fields, the second skipped and the third with predicate `p`, add `+ 1 + if p(..) { 0 } else { 1
// }`. The sum must match what the visitors write, so both leave out the same fields and use the
// same predicate.
void append_length_terms(const std::vector<ast::Field>& fields,
                         const std::function<TokenStream(const ast::Field&, size_t)>& expr_of,
                         TokenStream& len) {
  static const Template always("+ 1");
  static const Template maybe("+ if #p(#expr) { 0 } else { 1 }");
  for (size_t pos = 0; pos < fields.size(); ++pos) {
    const ast::Field& field = fields[pos];
    if (field.attrs.skip_serializing()) continue;
    // `expr_of` receives the position among all declared fields, skipped ones included, and is
    // called only where a predicate needs the value.
    if (const syntax::ExprPath* p = field.attrs.skip_serializing_if()) {
      maybe.expand_into(len, Span::call_site(), {{"p", *p}, {"expr", expr_of(field, pos)}});
    } else {
      always.expand_into(len, Span::call_site(), {});
    }
  }
}

// Splits the work in two: `items` declares a type with its impl, and `value` is an expression that
// fills it from bindings in scope. The caller must place both where the arm's bindings are visible
// and the items can be seen from the value.
CarriedBindings carry_bindings(const Parameters& params, const syntax::Ident& name,
                               const std::vector<ast::Field>& fields, TokenStream body) {
  // The `let` brings the fields back under the names they had in the arm, so a body written for
  // the arm works unchanged inside `serialize`. The tuple holds shared references, which are
  // copied out of the borrowed `self`. Skipped fields are carried too, which is why unused
  // variables are allowed.
  static const Template items(
      "struct #name #wg #where_clause {"
      "  data: ( #(&'__a #field_tys ,)* ),"
      "  phantom: _korvu::export::PhantomData< #this #tg >,"
      "}"
      "impl #wig _korvu::Serialize for #name #wtg #where_clause {"
      "  fn serialize<__S>(&self, __serializer: __S) -> _korvu::export::Result<__S::Ok, __S::Error>"
      "  where __S: _korvu::Serializer,"
      "  {"
      "    #[allow(non_snake_case, unused_variables)]"
      "    let ( #(#names ,)* ) = self.data;"
      "    #body"
      "  }"
      "}");
  static const Template value(
      "&#name {"
      "  data: ( #(#names ,)* ),"
      "  phantom: _korvu::export::PhantomData::< #this #tg >,"
      "}");
  std::vector<TokenStream> tys;
  std::vector<TokenStream> names;
  tys.reserve(fields.size());
  names.reserve(fields.size());
  for (size_t pos = 0; pos < fields.size(); ++pos) {
    tys.push_back(helper_field_type(params, *fields[pos].ty));
    names.push_back(arm_binding(fields[pos], pos));
  }
  // As in wrap_serialize_with, the container is named with its own generics and the carrier with
  // those that may add `'__a`.
  const syntax::SplitGenerics split = syntax::split_for_impl(params.generics);
  // A variant without fields carries no reference, and declaring an unused lifetime would be an
  // error in Rust.
  const syntax::Generics& wrapper_generics =
      names.empty() ? params.generics : params.borrowing_generics();
  const syntax::SplitGenerics wrapper = syntax::split_for_impl(wrapper_generics);
  CarriedBindings out;
  out.items = items.expand({{"name", name},
                            {"wg", wrapper_generics},
                            {"where_clause", split.where_clause},
                            {"field_tys", std::move(tys)},
                            {"this", params.value_path},
                            {"tg", split.type_generics},
                            {"wig", wrapper.impl_generics},
                            {"wtg", wrapper.type_generics},
                            {"names", names},
                            {"body", std::move(body)}});
  // The names are needed twice, so the first expansion copies them and this last one may move
  // them.
  out.value = value.expand({{"name", name},
                            {"names", std::move(names)},
                            {"this", params.value_path},
                            {"tg", split.type_generics}});
  return out;
}

}  // namespace korvu::ser

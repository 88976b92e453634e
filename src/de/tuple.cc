/*
 * Generates the code that reads a value from a sequence: tuple structs, tuple variants, and the
 * `visit_seq` method that braced structs use as well. `deserialize_tuple` puts the
 * `deserialize_seq` body into a visitor, adds `visit_newtype_struct` for a struct with one field,
 * and ends with the runtime call that receives the visitor. In a `visit_seq` body the fields are
 * bound in declaration order, since reading an element advances the shared `__seq`, and the value
 * is built after the last of them.
 */
#include "src/de/tuple.h"

#include <utility>

#include "src/de/enums.h"
#include "src/de/shared.h"
#include "syntax/literal.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Template;
using syntax::TokenStream;

namespace {

// Also true for an empty list. The generated method then reads nothing from its argument, and a
// parameter written `mut __seq` would draw unused warnings, so `_` takes its place.
bool all_skipped(const std::vector<ast::Field>& fields) {
  for (const ast::Field& f : fields) {
    if (!f.attrs.skip_deserializing()) return false;
  }
  return true;
}

// One element of the sequence: `Option` of the field's value.
TokenStream next_element(const Parameters& params, const ast::Field& field) {
  static const Template next("_korvu::de::SeqAccess::next_element::< #ty >");
  static const Template read("try!(#next(&mut __seq))");
  // The braces give the wrapper's items their own scope; without them, two such fields in one
  // `visit_seq` would both define `__DeserializeWith`. `map` takes the field's value out of the
  // wrapper, so the result has the same type as in the plain form.
  static const Template read_with(
      "{"
      "  #wrapper"
      "  _korvu::export::Option::map("
      "      try!(_korvu::de::SeqAccess::next_element::< #wrapper_ty >(&mut __seq)),"
      "      |__wrap| __wrap.value)"
      "}");
  return read_field(params, field, next, read, read_with);
}

// What an absent element gives: the field's default, or the length error.
TokenStream if_none(const ast::Field& field, size_t index, const syntax::Literal& expecting) {
  // `return` leaves the generated method, so this can stand in the `None` arm where a default
  // value otherwise would.
  static const Template too_short(
      "return _korvu::export::Err(_korvu::de::Error::invalid_length(#index, &#expecting));");
  if (std::optional<TokenStream> value = default_value(field.attrs.default_())) return *value;
  return too_short.expand({{"index", syntax::lit_usize(index)}, {"expecting", expecting}});
}

}  // namespace

TokenStream struct_visitor_items(const Parameters& params, const std::string& expecting,
                                 TokenStream methods) {
  static const Template expecting_method(
      "fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
      "    -> _korvu::export::fmt::Result {"
      "  _korvu::export::Formatter::write_str(__formatter, #expecting)"
      "}"
      "#methods");
  // The name must match the one callers give to `visitor_value`, and the one the seed impl for
  // flattened struct variants is written for.
  return visitor_items(params, syntax::ident("__Visitor"), VisitorTrait::Visitor, {},
                       expecting_method.expand({{"expecting", syntax::lit_str(expecting)},
                                                {"methods", std::move(methods)}}));
}

TokenStream visit_seq_method(const Parameters& params, const std::vector<ast::Field>& fields,
                             CodeFragment body) {
  static const Template method(
      "#[inline]"
      "fn visit_seq<__A>(self, #param: __A) -> _korvu::export::Result<Self::Value, __A::Error>"
      "where __A: _korvu::de::SeqAccess< #de >,"
      "{ #body }");
  static const Template unused("_");
  static const Template seq("mut __seq");
  return method.expand({{"param", (all_skipped(fields) ? unused : seq).expand()},
                        {"de", params.borrowing.de_lifetime()},
                        {"body", fragment::Stmts{std::move(body)}}});
}

CodeFragment deserialize_tuple(const syntax::Ident* variant, const Parameters& params,
                               const std::vector<ast::Field>& fields, const attr::Container& cattrs,
                               const std::optional<TokenStream>& deserializer) {
  static const Template from_deserializer(
      "_korvu::Deserializer::deserialize_tuple(#de, #len, #visitor)");
  static const Template from_variant(
      "_korvu::de::VariantAccess::tuple_variant(__variant, #len, #visitor)");
  static const Template newtype_struct(
      "_korvu::Deserializer::deserialize_newtype_struct(__deserializer, #name, #visitor)");
  static const Template tuple_struct(
      "_korvu::Deserializer::deserialize_tuple_struct(__deserializer, #name, #len, #visitor)");
  static const Template body("#items #dispatch");
  const TokenStream path = build_path(params, variant);
  const std::string expecting =
      variant ? "tuple variant " + params.type_name() + "::" + variant->to_string()
              : "tuple struct " + params.type_name();
  const syntax::Literal len = syntax::lit_usize(fields.size());
  const syntax::Literal name = syntax::lit_str(cattrs.name().deserialize_name());

  TokenStream methods;
  // A struct with one field gets both methods, since a deserializer may present it as the bare
  // inner value or as a sequence. A variant is not started through the newtype call, so it gets
  // `visit_seq` alone.
  if (!variant && fields.size() == 1) {
    methods = deserialize_newtype_struct(path, params, fields.front());
  }
  methods.extend(visit_seq_method(params, fields,
                                  deserialize_seq(path, params, fields, false, cattrs, expecting)));

  TokenStream visitor = visitor_value(params, syntax::ident("__Visitor"));
  TokenStream dispatch;
  // The variant test must precede the field count, or a variant with one field would be started
  // with the newtype struct call.
  if (deserializer) {
    dispatch = from_deserializer.expand(
        {{"de", *deserializer}, {"len", len}, {"visitor", std::move(visitor)}});
  } else if (variant) {
    dispatch = from_variant.expand({{"len", len}, {"visitor", std::move(visitor)}});
  } else if (fields.size() == 1) {
    dispatch = newtype_struct.expand({{"name", name}, {"visitor", std::move(visitor)}});
  } else {
    dispatch = tuple_struct.expand({{"name", name}, {"len", len}, {"visitor", std::move(visitor)}});
  }
  return CodeFragment::block(
      body.expand({{"items", struct_visitor_items(params, expecting, std::move(methods))},
                   {"dispatch", std::move(dispatch)}}));
}

CodeFragment deserialize_seq(const TokenStream& build_path, const Parameters& params,
                             const std::vector<ast::Field>& fields, bool struct_form,
                             const attr::Container& cattrs, const std::string& expecting) {
  static const Template skipped("let #local = #missing;");
  static const Template read(
      "let #local = match #visit {"
      "  _korvu::export::Some(__value) => __value,"
      "  _korvu::export::None => { #if_none }"
      "};");
  static const Template struct_result("#path { #(#members: #locals),* }");
  static const Template tuple_result("#path ( #(#locals),* )");
  static const Template body("#let_default #(#stmts)* _korvu::export::Ok(#result)");

  // For `S(a, b, c)` with `b` skipped the count is 2, so the text ends in "with 2 elements", and
  // `c` has index 1. If the input stops after `a` and `c` has no default, the error reports length
  // 1.
  size_t count = 0;
  for (const ast::Field& f : fields) count += f.attrs.skip_deserializing() ? 0 : 1;
  const syntax::Literal seq_expecting =
      syntax::lit_str(expecting + (count == 1 ? " with 1 element"
                                              : " with " + std::to_string(count) + " elements"));

  std::vector<TokenStream> stmts;
  std::vector<TokenStream> members;
  std::vector<TokenStream> locals;
  stmts.reserve(fields.size());
  members.reserve(fields.size());
  locals.reserve(fields.size());
  // The index of an element counts the fields read, not the declared ones.
  size_t index = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const ast::Field& field = fields[i];
    const syntax::Ident local = field_i(i);
    if (field.attrs.skip_deserializing()) {
      // A skipped field takes no element, but it still needs a local because the constructor must
      // be given a value for it.
      stmts.push_back(skipped.expand(
          {{"local", local}, {"missing", fragment::Expr{expr_is_missing(field, cattrs)}}}));
    } else {
      stmts.push_back(read.expand({{"local", local},
                                   {"visit", next_element(params, field)},
                                   {"if_none", if_none(field, index, seq_expecting)}}));
      ++index;
    }
    if (struct_form) members.push_back(syntax::tokens_of(field.member));
    // In the tuple form only the order of the locals matches values to fields, so skipped fields
    // are pushed too; leaving one out would shift those after it.
    locals.push_back(syntax::tokens_of(local));
  }

  // Conversion wraps the complete value: with getters `build_path` names the local type, while the
  // method has to return `Self::Value`.
  TokenStream result = converted(
      params, struct_form
                  ? struct_result.expand({{"path", build_path},
                                          {"members", std::move(members)},
                                          {"locals", std::move(locals)}})
                  : tuple_result.expand({{"path", build_path}, {"locals", std::move(locals)}}));
  // `#let_default` has to precede the statements, because the value of a skipped field can be
  // `__default.member`.
  return CodeFragment::block(body.expand({{"let_default", let_default(cattrs)},
                                          {"stmts", std::move(stmts)},
                                          {"result", std::move(result)}}));
}

TokenStream deserialize_newtype_struct(const TokenStream& build_path, const Parameters& params,
                                       const ast::Field& field) {
  static const Template method(
      "#[inline]"
      "fn visit_newtype_struct<__E>(self, __e: __E)"
      "    -> _korvu::export::Result<Self::Value, __E::Error>"
      "where __E: _korvu::Deserializer< #de >,"
      "{"
      "  let __field0: #ty = try!(#func(__e));"
      "  _korvu::export::Ok(#result)"
      "}");
  // Naming the trait keeps an inherent `deserialize` function on the field's type from being
  // chosen instead.
  static const Template deserialize("<#ty as _korvu::Deserialize>::deserialize");
  static const Template result("#path(__field0)");
  // The newtype form always reads the field: its skip and default attributes play no part.
  syntax::Type ty = field_type(params, field);
  // No wrapper is needed here: a `deserialize_with` function can be called on `__e` directly,
  // whereas `next_element` accepts only a type. The `let` in the template states the field's type,
  // which settles the return type of a generic function.
  TokenStream func = field.attrs.deserialize_with()
                         ? syntax::tokens_of(*field.attrs.deserialize_with())
                         : deserialize.expand_spanned(ast::field_span(field), {{"ty", ty}});
  TokenStream value = converted(params, result.expand({{"path", build_path}}));
  return method.expand({{"de", params.borrowing.de_lifetime()},
                        {"ty", std::move(ty)},
                        {"func", std::move(func)},
                        {"result", std::move(value)}});
}

}  // namespace korvu::de

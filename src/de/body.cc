#include "src/de/body.h"

#include <string>
#include <utility>
#include <vector>

#include "src/de/custom_identifier.h"
#include "src/de/enums.h"
#include "src/de/shared.h"
#include "src/de/struct.h"
#include "src/de/tuple.h"
#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::de {

using internals::attr::IdentifierMode;
using syntax::Template;
using syntax::TokenStream;

CodeFragment deserialize_body(const ast::Container& cont, const Parameters& params) {
  const attr::Container& cattrs = cont.attrs;
  if (cattrs.transparent()) return deserialize_transparent(cont, params);
  if (const syntax::Type* from = cattrs.type_from()) return deserialize_from(*from);
  if (const syntax::Type* try_from = cattrs.type_try_from()) return deserialize_try_from(*try_from);
  if (const std::vector<ast::Variant>* variants = cont.data.variants()) {
    if (cattrs.identifier() != IdentifierMode::No) {
      return deserialize_custom_identifier(params, *variants, cattrs);
    }
    return deserialize_enum(params, *variants, cattrs);
  }
  const ast::Data::Struct& s = *cont.data.struct_();
  switch (s.shape) {
    case FieldsShape::Struct:
      return deserialize_struct(nullptr, params, s.fields, cattrs, std::nullopt, false);
    case FieldsShape::Tuple:
    case FieldsShape::Newtype:
      return deserialize_tuple(nullptr, params, s.fields, cattrs, std::nullopt);
    case FieldsShape::Unit:
      break;
  }
  return deserialize_unit_struct(params, cattrs);
}

std::optional<CodeFragment> deserialize_in_place_body(const ast::Container&, const Parameters&) {
  return std::nullopt;
}

CodeFragment deserialize_transparent(const ast::Container& cont, const Parameters& params) {
  // The checks refuse `transparent` on an enum and mark exactly one field of a struct.
  const ast::Data::Struct* s = cont.data.struct_();
  if (!s) syntax::unreachable("checked in korvu_derive_internals");
  const ast::Field* transparent = nullptr;
  for (const ast::Field& f : s->fields) {
    if (f.attrs.transparent()) {
      transparent = &f;
      break;
    }
  }
  if (!transparent) syntax::unreachable("checked in korvu_derive_internals");
  static const Template deserialize_path("_korvu::Deserialize::deserialize");
  static const Template phantom("_korvu::export::PhantomData");
  static const Template body(
      "_korvu::export::Result::map(#path(__deserializer), |__transparent| #value)");
  static const Template built_value("#this { #(#members: #values),* }");
  // The container default, declared once for the members taken from it.
  static const Template with_default("{ #let_default #value }");
  TokenStream path = transparent->attrs.deserialize_with()
                         ? syntax::tokens_of(*transparent->attrs.deserialize_with())
                         : deserialize_path.expand_spanned(ast::field_span(*transparent));
  std::vector<TokenStream> members;
  std::vector<TokenStream> values;
  members.reserve(s->fields.size());
  values.reserve(s->fields.size());
  bool takes_default = false;
  for (const ast::Field& f : s->fields) {
    members.push_back(syntax::tokens_of(f.member));
    if (&f == transparent) {
      values.push_back(syntax::tokens_of(syntax::ident("__transparent")));
    } else if (std::optional<TokenStream> value = default_value(f.attrs.default_())) {
      values.push_back(std::move(*value));
    } else if (f.attrs.skip_deserializing() && !cont.attrs.default_().is_none()) {
      // With a container default the front end gives a skipped field no default of its own:
      // the container default's member stands for it, as in every other body. A `PhantomData`
      // field beside the transparent one still takes `PhantomData`.
      values.push_back(fragment::into_tokens(fragment::Expr{expr_is_missing(f, cont.attrs)}));
      takes_default = true;
    } else {
      values.push_back(phantom.expand());
    }
  }
  // With getters the remote type's fields may be private: the local type is built and
  // converted, as every other struct body does.
  TokenStream value = converted(params, built_value.expand({{"this", build_path(params, nullptr)},
                                                            {"members", std::move(members)},
                                                            {"values", std::move(values)}}));
  if (takes_default) {
    value = with_default.expand(
        {{"let_default", let_default(cont.attrs, params.value_type)}, {"value", std::move(value)}});
  }
  return CodeFragment::block(body.expand({{"path", std::move(path)}, {"value", std::move(value)}}));
}

CodeFragment deserialize_from(const syntax::Type& from) {
  static const Template body(
      "_korvu::export::Result::map("
      "    <#ty as _korvu::Deserialize>::deserialize(__deserializer),"
      "    _korvu::export::From::from)");
  return CodeFragment::block(body.expand({{"ty", from}}));
}

CodeFragment deserialize_try_from(const syntax::Type& try_from) {
  static const Template body(
      "_korvu::export::Result::and_then("
      "    <#ty as _korvu::Deserialize>::deserialize(__deserializer),"
      "    |v| _korvu::export::TryFrom::try_from(v).map_err(_korvu::de::Error::custom))");
  return CodeFragment::block(body.expand({{"ty", try_from}}));
}

CodeFragment deserialize_unit_struct(const Parameters& params, const attr::Container& cattrs) {
  // The visitor is an item inside the generated function: it cannot name the impl's
  // parameters, so it declares its own `'de`.
  static const Template body(
      "struct __Visitor;"
      "impl<'de> _korvu::de::Visitor<'de> for __Visitor {"
      "  type Value = #ty;"
      "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
      "      -> _korvu::export::fmt::Result {"
      "    _korvu::export::Formatter::write_str(__formatter, #expecting)"
      "  }"
      "  #visit_unit"
      "}"
      "_korvu::Deserializer::deserialize_unit_struct(__deserializer, #name, __Visitor)");
  static const Template visit_unit(
      "#[inline]"
      "fn visit_unit<__E>(self) -> _korvu::export::Result<Self::Value, __E>"
      "where __E: _korvu::de::Error,"
      "{"
      "  _korvu::export::Ok(#this)"
      "}");
  // A unit struct with parameters (const ones: others would be unused) has a type that a
  // visitor without them cannot name; its visitor carries them as the tuple visitor does.
  static const Template generic_body(
      "#items "
      "_korvu::Deserializer::deserialize_unit_struct(__deserializer, #name, #visitor)");
  const std::string expecting = "unit struct " + params.type_name();
  const syntax::Literal name = syntax::lit_str(cattrs.name().deserialize_name());
  TokenStream method = visit_unit.expand({{"this", params.value_path}});
  if (params.generics.params.empty()) {
    return CodeFragment::block(body.expand({{"ty", params.value_type},
                                            {"expecting", syntax::lit_str(expecting)},
                                            {"visit_unit", std::move(method)},
                                            {"name", name}}));
  }
  return CodeFragment::block(
      generic_body.expand({{"items", struct_visitor_items(params, expecting, std::move(method))},
                           {"name", name},
                           {"visitor", visitor_value(params, syntax::ident("__Visitor"))}}));
}

}  // namespace korvu::de

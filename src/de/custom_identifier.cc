#include "src/de/custom_identifier.h"

#include <optional>
#include <utility>

#include "src/de/enums.h"
#include "src/de/identifier.h"
#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Template;
using syntax::TokenStream;

CodeFragment deserialize_custom_identifier(const Parameters& params,
                                           const std::vector<ast::Variant>& variants,
                                           const attr::Container& cattrs) {
  bool is_variant = false;
  switch (cattrs.identifier()) {
    case attr::IdentifierMode::Variant:
      is_variant = true;
      break;
    case attr::IdentifierMode::Field:
      break;
    case attr::IdentifierMode::No:
      syntax::unreachable();
  }

  // The last variant may take every name the others do not: a unit variant marked `other`, or
  // (checked to be a field identifier's) a newtype variant that reads the name itself.
  static const Template to_other("_korvu::export::Ok(#this::#last)");
  static const Template read_name(
      "_korvu::export::Result::map(_korvu::Deserialize::deserialize("
      "    _korvu::private::de::IdentifierDeserializer::from(__value)), #this::#last)");
  std::optional<TokenStream> fallthrough;
  size_t ordinary = variants.size();
  if (!variants.empty()) {
    const ast::Variant& last = variants.back();
    if (last.attrs.other()) {
      fallthrough = to_other.expand({{"this", params.value_path}, {"last", last.ident}});
    } else if (last.shape == FieldsShape::Newtype) {
      fallthrough = read_name.expand({{"this", params.value_path}, {"last", last.ident}});
    }
    if (fallthrough) --ordinary;
  }

  // Every ordinary variant is an entry, skipped ones too: the enum is the identifier itself.
  std::vector<IdentifierEntry> entries;
  std::vector<TokenStream> names;
  entries.reserve(ordinary);
  names.reserve(ordinary);
  for (size_t i = 0; i < ordinary; ++i) {
    const ast::Variant& v = variants[i];
    const std::string& name = v.attrs.name().deserialize_name();
    entries.push_back(IdentifierEntry{name, v.ident, v.attrs.aliases()});
    names.push_back(syntax::tokens_of(syntax::lit_str(name)));
  }

  // The unknown-name error names the list; a fall-through variant answers every unknown name.
  static const Template variants_const("const VARIANTS: &'static [&'static str] = &[#(#names),*];");
  static const Template fields_const("const FIELDS: &'static [&'static str] = &[#(#names),*];");
  TokenStream names_const;
  if (!fallthrough) {
    names_const =
        (is_variant ? variants_const : fields_const).expand({{"names", std::move(names)}});
  }

  static const Template body(
      "#names_const "
      "#visitor "
      "let __visitor = #value;"
      "_korvu::Deserializer::deserialize_identifier(__deserializer, __visitor)");
  const syntax::Ident visitor = syntax::ident("__FieldVisitor");
  CodeFragment methods = deserialize_identifier(syntax::tokens_of(params.value_path), entries,
                                                is_variant, fallthrough, false);
  return CodeFragment::block(body.expand(
      {{"names_const", std::move(names_const)},
       {"visitor", visitor_items(params, visitor, VisitorTrait::Visitor, {},
                                 fragment::into_tokens(fragment::Stmts{std::move(methods)}))},
       {"value", visitor_value(params, visitor)}}));
}

}  // namespace korvu::de

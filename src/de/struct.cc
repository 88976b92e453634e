/*
 * Generates the block that reads a braced struct or struct variant: a key type, a `__Visitor` with
 * its methods, and a final expression that hands the visitor to the runtime. `deserialize_struct`
 * takes the key type and `visit_map` body from one of two builders, chosen by whether the
 * container has a flattened field, then adds `visit_seq` where allowed and picks the starting
 * call. The same flag must govern both choices, because a call that names `FIELDS` compiles only
 * when the builder supplied that constant.
 */
#include "src/de/struct.h"

#include <string>
#include <utility>

#include "src/de/enums.h"
#include "src/de/identifier.h"
#include "src/de/map.h"
#include "src/de/shared.h"
#include "src/de/tuple.h"
#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Template;
using syntax::TokenStream;

namespace {

// The key type's entries: every field read from a key of its own, numbered among all fields.
std::vector<IdentifierEntry> field_entries(const std::vector<ast::Field>& fields) {
  std::vector<IdentifierEntry> entries;
  entries.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const attr::Field& attrs = fields[i].attrs;
    if (attrs.skip_deserializing() || attrs.flatten()) continue;
    // The number is the field's position, not the entry count: with `a`, a skipped `b` and `c`,
    // the entries are `__field0` and `__field2`. `deserialize_seq` numbers its locals the same
    // way.
    entries.push_back(
        IdentifierEntry{attrs.name().deserialize_name(), field_i(i), attrs.aliases()});
  }
  return entries;
}

}  // namespace

CodeFragment deserialize_struct(const syntax::Ident* variant, const Parameters& params,
                                const std::vector<ast::Field>& fields,
                                const attr::Container& cattrs,
                                const std::optional<TokenStream>& deserializer,
                                bool from_untagged) {
  static const Template visit_map(
      "#[inline]"
      "fn visit_map<__A>(self, mut __map: __A) -> _korvu::export::Result<Self::Value, __A::Error>"
      "where __A: _korvu::de::MapAccess< #de >,"
      "{ #body }");
  // `newtype_variant_seed` takes a seed, not a visitor, so the visitor of a flattened struct
  // variant is made to serve as both: given the variant's content, it asks for a map and passes
  // itself on. `Value` has to be the type the visitor produces, since that is what
  // `deserialize_map` returns.
  static const Template seed(
      "impl #dig _korvu::de::DeserializeSeed< #de > for __Visitor #dtg #where {"
      "  type Value = #ty;"
      "  fn deserialize<__D>(self, __deserializer: __D)"
      "      -> _korvu::export::Result<Self::Value, __D::Error>"
      "  where __D: _korvu::Deserializer< #de >,"
      "  { _korvu::Deserializer::deserialize_map(__deserializer, self) }"
      "}");
  static const Template from_deserializer("_korvu::Deserializer::deserialize_any(#de, #visitor)");
  static const Template flat_variant(
      "_korvu::de::VariantAccess::newtype_variant_seed(__variant, #visitor)");
  static const Template struct_variant(
      "_korvu::de::VariantAccess::struct_variant(__variant, FIELDS, #visitor)");
  static const Template flat_struct(
      "_korvu::Deserializer::deserialize_map(__deserializer, #visitor)");
  static const Template plain_struct(
      "_korvu::Deserializer::deserialize_struct(__deserializer, #name, FIELDS, #visitor)");
  // `#dispatch` must stay last, as it is the value of the block. `FIELDS` is an item, so it only
  // has to be in the same block as the call that names it.
  static const Template body("#key_type #visitor_items #seed #fields_stmt #dispatch");

  const bool flatten = cattrs.has_flatten();
  const TokenStream path = build_path(params, variant);
  // Gives `struct Point` or `struct variant Shape::Circle`, for example. The visitor prints it as
  // it is, while `deserialize_seq` appends an element count.
  const std::string expecting =
      variant ? "struct variant " + params.type_name() + "::" + variant->to_string()
              : "struct " + params.type_name();
  StructVisitorPieces pieces =
      flatten ? deserialize_struct_as_map_visitor(path, params, fields, cattrs)
              : deserialize_struct_as_struct_visitor(path, params, fields, cattrs);

  // No sequence form where flattened entries leave the fields without a fixed order, nor for
  // the untagged reader, which would otherwise take a sequence meant for another variant.
  TokenStream methods;
  if (!from_untagged && !flatten) {
    methods = visit_seq_method(params, fields,
                               deserialize_seq(path, params, fields, true, cattrs, expecting));
  }
  const syntax::Lifetime de = params.borrowing.de_lifetime();
  methods.extend(
      visit_map.expand({{"de", de}, {"body", fragment::Stmts{std::move(pieces.map_body)}}}));

  const SplitWithDe split = split_with_de_lifetime(params);
  TokenStream seed_impl;
  // The `flat_variant` call below passes the visitor as a seed, so it would not compile without
  // this impl.
  if (variant && flatten) {
    seed_impl = seed.expand({{"dig", split.de_impl_generics},
                             {"de", de},
                             {"dtg", split.de_type_generics},
                             {"where", split.where_clause},
                             {"ty", params.value_type}});
  }

  TokenStream visitor = visitor_value(params, syntax::ident("__Visitor"));
  TokenStream dispatch;
  // A given deserializer is tested first, even for a variant: the content is then read from that
  // expression and not through `__variant`.
  if (deserializer) {
    dispatch = from_deserializer.expand({{"de", *deserializer}, {"visitor", std::move(visitor)}});
  } else if (variant) {
    dispatch = (flatten ? flat_variant : struct_variant).expand({{"visitor", std::move(visitor)}});
  } else if (flatten) {
    dispatch = flat_struct.expand({{"visitor", std::move(visitor)}});
  } else {
    dispatch = plain_struct.expand({{"name", syntax::lit_str(cattrs.name().deserialize_name())},
                                    {"visitor", std::move(visitor)}});
  }

  TokenStream fields_stmt;
  if (pieces.fields_stmt) {
    fields_stmt = fragment::into_tokens(fragment::Stmts{std::move(*pieces.fields_stmt)});
  }
  return CodeFragment::block(
      body.expand({{"key_type", fragment::Stmts{std::move(pieces.key_type)}},
                   {"visitor_items", struct_visitor_items(params, expecting, std::move(methods))},
                   {"seed", std::move(seed_impl)},
                   {"fields_stmt", std::move(fields_stmt)},
                   {"dispatch", std::move(dispatch)}}));
}

StructVisitorPieces deserialize_struct_as_struct_visitor(const TokenStream& build_path,
                                                         const Parameters& params,
                                                         const std::vector<ast::Field>& fields,
                                                         const attr::Container& cattrs) {
  // The keys a flattened field takes have no entry in the list, so a `FIELDS` constant built from
  // it would be incomplete.
  if (cattrs.has_flatten()) syntax::panic("assertion failed: !cattrs.has_flatten()");
  static const Template fields_const("const FIELDS: &'static [&'static str] = &[ #(#names),* ];");
  // One entry list feeds both the key type and `FIELDS`, so the two agree on names and order.
  // Aliases go to the key type alone: a field `a` with the alias `b` adds only `a` to the
  // constant.
  std::vector<IdentifierEntry> entries = field_entries(fields);
  std::vector<TokenStream> names;
  names.reserve(entries.size());
  for (const IdentifierEntry& e : entries)
    names.push_back(syntax::tokens_of(syntax::lit_str(e.name)));
  return StructVisitorPieces{
      deserialize_generated_identifier(entries, cattrs, false, std::nullopt),
      CodeFragment::block(fields_const.expand({{"names", std::move(names)}})),
      deserialize_map(build_path, params, fields, cattrs)};
}

StructVisitorPieces deserialize_struct_as_map_visitor(const TokenStream& build_path,
                                                      const Parameters& params,
                                                      const std::vector<ast::Field>& fields,
                                                      const attr::Container& cattrs) {
  // No constant is returned, as neither `flat_struct` nor `flat_variant` names `FIELDS`. The key
  // type gets entries for the ordinary fields only.
  return StructVisitorPieces{
      deserialize_generated_identifier(field_entries(fields), cattrs, false, std::nullopt),
      std::nullopt, deserialize_map(build_path, params, fields, cattrs)};
}

}  // namespace korvu::de

/*
 * Builds dead `match` statements that name the fields and variants of a local definition without
 * needing a value of it. pretend_used joins two parts: patterns that read the fields of a struct
 * or of each non-unit variant, and expressions that construct each variant of an enum. Both match
 * on a `None`, so their `Some` arms are type-checked but not run.
 */
#include "src/pretend.h"

#include <string>
#include <utility>

#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::pretend {

using internals::FieldsShape;
using syntax::Template;
using syntax::TokenStream;

namespace {

// For n = 2 this gives `__v0` and `__v1`. Numbering restarts for each pattern, which is fine
// because every arm has its own scope.
std::vector<syntax::Ident> placeholders(size_t n) {
  std::vector<syntax::Ident> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(syntax::ident("__v" + std::to_string(i)));
  return out;
}

std::vector<TokenStream> members(const std::vector<ast::Field>& fields) {
  std::vector<TokenStream> out;
  out.reserve(fields.size());
  for (const ast::Field& f : fields) out.push_back(syntax::tokens_of(f.member));
  return out;
}

}  // namespace

TokenStream struct_pattern(const std::vector<ast::Field>& fields, bool is_packed) {
  // Both lists hold one entry per field in the same order, so the repetition pairs member k with
  // `__vk`.
  static const Template by_ref("{ #(#member: ref #var),* }");
  static const Template by_value("{ #(#member: #var),* }");
  return (is_packed ? by_value : by_ref)
      .expand({{"member", members(fields)}, {"var", placeholders(fields.size())}});
}

TokenStream pretend_fields_used(const ast::Container& cont) {
  static const Template struct_pat("#ty #pat");
  static const Template variant_pat("#ty :: #variant #pat");
  const bool packed = cont.attrs.is_packed();
  // Unnamed fields are named by their position in the same braced pattern (`Local { 0: ref
  // __v0 }`), which the compiler also counts as reading them.
  std::vector<TokenStream> patterns;
  if (const auto* s = cont.data.struct_()) {
    // A unit struct has no field to read, so no statement is needed.
    if (s->shape == FieldsShape::Unit) return {};
    patterns.push_back(
        struct_pat.expand({{"ty", cont.ident}, {"pat", struct_pattern(s->fields, packed)}}));
  } else {
    for (const ast::Variant& v : *cont.data.variants()) {
      if (v.shape == FieldsShape::Unit) continue;
      patterns.push_back(variant_pat.expand(
          {{"ty", cont.ident}, {"variant", v.ident}, {"pat", struct_pattern(v.fields, packed)}}));
    }
  }
  // The type argument on `None` gives the patterns their type without a value. The `_` arm takes
  // the `None`, and keeps the `match` complete when an enum has unit variants alone and no pattern
  // was collected.
  static const Template out(
      "match _korvu::export::None::<#ty #tg> {"
      "  #(_korvu::export::Some(#patterns) => {})*"
      "  _ => {}"
      "}");
  return out.expand({{"ty", cont.ident},
                     {"tg", syntax::split_for_impl(*cont.generics).type_generics},
                     {"patterns", std::move(patterns)}});
}

TokenStream pretend_variants_used(const ast::Container& cont) {
  const auto* variants = cont.data.variants();
  // A struct has no variants to construct, so its part is empty.
  if (!variants) return {};
  static const Template named("{ #(#member: #var),* }");
  static const Template unnamed("( #(#var),* )");
  // The comma after each variable keeps a single one a tuple, `(__v0,)`. The type of this `None`
  // is inferred from the variables' use in the constructor. The turbofish is needed because the
  // generics stand in an expression here.
  static const Template stmt(
      "match _korvu::export::None {"
      "  _korvu::export::Some((#(#var,)*)) => { let _ = #ty :: #variant #turbofish #pat; }"
      "  _ => {}"
      "}");
  const syntax::TypeGenerics turbofish =
      syntax::split_for_impl(*cont.generics).type_generics.as_turbofish();
  TokenStream out;
  for (const ast::Variant& v : *variants) {
    std::vector<syntax::Ident> vars = placeholders(v.fields.size());
    TokenStream pat;
    switch (v.shape) {
      case FieldsShape::Struct:
        pat = named.expand({{"member", members(v.fields)}, {"var", vars}});
        break;
      case FieldsShape::Tuple:
      case FieldsShape::Newtype:
        pat = unnamed.expand({{"var", vars}});
        break;
      case FieldsShape::Unit:
        break;
    }
    // Each variant appends a whole statement of its own to `out`.
    stmt.expand_into(out, syntax::Span::call_site(),
                     {{"var", vars},
                      {"ty", cont.ident},
                      {"variant", v.ident},
                      {"turbofish", turbofish},
                      {"pat", std::move(pat)}});
  }
  return out;
}

TokenStream pretend_used(const ast::Container& cont) {
  TokenStream out = pretend_fields_used(cont);
  out.extend(pretend_variants_used(cont));
  return out;
}

}  // namespace korvu::pretend

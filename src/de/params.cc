#include "src/de/params.h"

#include <utility>

#include "src/bound.h"
#include "src/internals/ungroup.h"
#include "syntax/edit.h"
#include "syntax/parse.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Span;

syntax::Lifetime BorrowedLifetimes::de_lifetime() const {
  return syntax::Lifetime(is_static() ? "'static" : "'de", Span::call_site());
}

std::optional<syntax::GenericParam> BorrowedLifetimes::de_lifetime_def() const {
  const auto* borrowed = std::get_if<Borrowed>(&v);
  if (!borrowed) return std::nullopt;
  syntax::LifetimeParam de;
  de.lifetime = syntax::Lifetime("'de", Span::call_site());
  for (const syntax::Lifetime& lt : borrowed->lifetimes) syntax::push_bound(de, lt);
  return syntax::GenericParam{std::move(de)};
}

Parameters::Parameters(const ast::Container& cont)
    : type_ident(cont.ident),
      value_path(cont.attrs.remote() ? *cont.attrs.remote() : syntax::Path::from_ident(cont.ident)),
      borrowing(borrowed_lifetimes(cont)),
      has_getter(cont.data.has_getter()),
      self_type(syntax::type_with_generics(cont.ident, *cont.generics)) {
  generics = build_generics(cont, borrowing);
  static const syntax::Template ty("#this #tg");
  value_type =
      ty.expand({{"this", value_path}, {"tg", syntax::split_for_impl(generics).type_generics}});
  de_generics_ = generics;
  if (std::optional<syntax::GenericParam> de = borrowing.de_lifetime_def()) {
    syntax::insert_param_first(de_generics_, std::move(*de));
  }
}

std::string Parameters::type_name() const { return syntax::last_ident(value_path).text; }

void to_tokens(const DeImplGenerics& x, syntax::TokenStream& out) {
  to_tokens(syntax::ImplGenerics{&x.params->de_generics()}, out);
}

void to_tokens(const DeTypeGenerics& x, syntax::TokenStream& out) {
  to_tokens(syntax::TypeGenerics{&x.params->de_generics()}, out);
}

SplitWithDe split_with_de_lifetime(const Parameters& params) {
  const syntax::SplitGenerics split = syntax::split_for_impl(params.generics);
  return SplitWithDe{DeImplGenerics{&params}, DeTypeGenerics{&params}, split.type_generics,
                     split.where_clause};
}

namespace {

void precondition_sized(const Ctxt& cx, const ast::Container& cont) {
  const ast::Data::Struct* s = cont.data.struct_();
  if (!s || s->fields.empty()) return;
  // Only a slice is caught here; other unsized last fields are left to the compiler.
  if (internals::ungroup(*s->fields.back().ty).as<syntax::TypeSlice>()) {
    cx.error_spanned_by(*cont.original, "cannot deserialize a dynamically sized struct");
  }
}

// The newtype body reads its one field whatever the field's skip flags (`visit_newtype_struct`
// deserializes its value), so what the impl requires, the field's bound and the lifetimes it
// borrows, follows that body, not the flags. Only the newtype body: `from` and `try_from` read
// another type, and a variant's field is left out when skipped.
bool reads_newtype_field(const ast::Container& cont) {
  const ast::Data::Struct* s = cont.data.struct_();
  return s && s->shape == FieldsShape::Newtype && !cont.attrs.transparent() &&
         !cont.attrs.type_from() && !cont.attrs.type_try_from();
}

// What keeps a field's type out of bound inference even when the body reads the field: its own
// function, or its own bound.
bool needs_bound_if_read(const attr::Field& field, const attr::Variant*) {
  return !field.deserialize_with() && !field.de_bound();
}

// An identifier enum's only field, its fall-through newtype variant's, is read from the unknown
// name by the field type's own impl, whatever the field's or the variant's flags and functions:
// only a bound the user wrote keeps its type out.
bool identifier_needs_bound(const attr::Field& field, const attr::Variant* variant) {
  return !field.de_bound() && !(variant && variant->de_bound());
}

bool is_identifier(const ast::Container& cont) {
  return cont.attrs.identifier() != attr::IdentifierMode::No;
}

void precondition_no_de_lifetime(const Ctxt& cx, const ast::Container& cont) {
  // With `'static` in its place no `'de` is declared, so the user's own may stay.
  if (borrowed_lifetimes(cont).is_static()) return;
  for (const syntax::GenericParam& p : cont.generics->params) {
    const auto* lp = std::get_if<syntax::LifetimeParam>(&p.v);
    if (lp && lp->lifetime.ident == "de") {
      cx.error_spanned_by(lp->lifetime,
                          "cannot deserialize when there is a lifetime parameter called 'de");
      return;
    }
  }
}

// `_korvu::Deserialize<'de>`, or `<'static>`.
syntax::Path deserialize_bound(const BorrowedLifetimes& borrowed) {
  static const syntax::Template t("_korvu::Deserialize<#lt>");
  syntax::Result<syntax::Path> path =
      syntax::parse_path(t.expand({{"lt", borrowed.de_lifetime()}}));
  if (!path) syntax::unreachable(path.error().to_string());
  return std::move(path).value();
}

}  // namespace

void precondition(const Ctxt& cx, const ast::Container& cont) {
  precondition_sized(cx, cont);
  precondition_no_de_lifetime(cx, cont);
}

BorrowedLifetimes borrowed_lifetimes(const ast::Container& cont) {
  attr::LifetimeSet lifetimes;
  for (const ast::Field* field : cont.data.all_fields()) {
    if (field->attrs.skip_deserializing() && !reads_newtype_field(cont) && !is_identifier(cont)) {
      continue;
    }
    const attr::LifetimeSet& own = field->attrs.borrowed_lifetimes();
    lifetimes.insert(own.begin(), own.end());
  }
  if (lifetimes.count(syntax::Lifetime("'static", Span::call_site()))) {
    return BorrowedLifetimes{BorrowedLifetimes::Static{}};
  }
  return BorrowedLifetimes{BorrowedLifetimes::Borrowed{std::move(lifetimes)}};
}

bool needs_deserialize_bound(const attr::Field& field, const attr::Variant* variant) {
  return !field.skip_deserializing() && needs_bound_if_read(field, variant) &&
         (!variant ||
          (!variant->skip_deserializing() && !variant->deserialize_with() && !variant->de_bound()));
}

bool requires_default(const attr::Field& field, const attr::Variant*) {
  return field.default_().is_type_default();
}

syntax::Generics build_generics(const ast::Container& cont, const BorrowedLifetimes& borrowed) {
  syntax::Generics generics = bound::without_defaults(*cont.generics);
  generics = bound::with_where_predicates_from_fields(
      cont, generics, [](const attr::Field& f) { return f.de_bound(); });
  generics = bound::with_where_predicates_from_variants(
      cont, generics, [](const attr::Variant& v) { return v.de_bound(); });
  if (const attr::WherePredicates* preds = cont.attrs.de_bound()) {
    return bound::with_where_predicates(generics, *preds);
  }
  static const syntax::Path default_ =
      syntax::Path::from_idents({"_korvu", "export", "Default"}, Span::call_site());
  if (cont.attrs.default_().is_type_default()) {
    generics = bound::with_self_bound(cont, generics, default_);
  }
  generics = bound::with_bound(cont, generics,
                               is_identifier(cont)         ? identifier_needs_bound
                               : reads_newtype_field(cont) ? needs_bound_if_read
                                                           : needs_deserialize_bound,
                               deserialize_bound(borrowed));
  return bound::with_bound(cont, generics, requires_default, default_);
}

}  // namespace korvu::de

#include "syntax/edit.h"

#include <utility>

#include "syntax/panic.h"

namespace syntax {

Type type_from_path(Path p) { return Type{TypePath{std::nullopt, std::move(p)}}; }

Type type_from_ident(Ident ident) { return type_from_path(Path::from_ident(std::move(ident))); }

TypeParamBound trait_bound(Path p) {
  TraitBound b;
  b.path = std::move(p);
  return TypeParamBound{std::move(b)};
}

TypeParamBound lifetime_bound(Lifetime lt) { return TypeParamBound{std::move(lt)}; }

WherePredicate type_predicate(Type ty, Path bound, Span span) {
  PredicateType p;
  p.bounded_ty = std::move(ty);
  p.colon = Punct(':', Spacing::Alone, span);
  p.bounds.push(trait_bound(std::move(bound)), Punct('+', Spacing::Alone, span));
  return WherePredicate{std::move(p)};
}

GenericParam lifetime_param(Lifetime lt) {
  LifetimeParam p;
  p.lifetime = std::move(lt);
  return GenericParam{std::move(p)};
}

void push_bound(TypeParam& p, TypeParamBound b, Span span) {
  if (!p.colon) p.colon = Punct(':', Spacing::Alone, span);
  p.bounds.push(std::move(b), Punct('+', Spacing::Alone, span));
}

void push_bound(LifetimeParam& p, Lifetime b, Span span) {
  if (!p.colon) p.colon = Punct(':', Spacing::Alone, span);
  p.bounds.push(std::move(b), Punct('+', Spacing::Alone, span));
}

void drop_default(TypeParam& p) {
  p.eq.reset();
  p.default_.reset();
}

void insert_param_first(Generics& g, GenericParam p, Span span) {
  if (!g.lt) g.lt = Punct('<', Spacing::Alone, span);
  if (!g.gt) g.gt = Punct('>', Spacing::Alone, span);
  // The new parameter's separator goes first too: seps[i] follows items[i].
  if (!g.params.items.empty()) {
    g.params.seps.insert(g.params.seps.begin(), Punct(',', Spacing::Alone, span));
  }
  g.params.items.insert(g.params.items.begin(), std::move(p));
}

void push_predicate(Generics& g, WherePredicate p, Span span) {
  if (!g.where_clause) g.where_clause = WhereClause{Ident("where", span), {}};
  g.where_clause->predicates.push(std::move(p), Punct(',', Spacing::Alone, span));
}

const Ident& last_ident(const Path& p) {
  if (p.segments.empty()) unreachable("path without segments");
  return p.segments.back().ident;
}

}  // namespace syntax

// Small builders and edits over syntax nodes. New tokens carry the span given (call site by
// default); edits work on the caller's copy.
#pragma once

#include "syntax/tree.h"

namespace syntax {

Type type_from_path(Path p);
Type type_from_ident(Ident ident);
TypeParamBound trait_bound(Path p);  // plain `Path`: no `?`, no `for<...>`, no parentheses
TypeParamBound lifetime_bound(Lifetime lt);

// `ty: bound` with no `for<...>` lifetimes.
WherePredicate type_predicate(Type ty, Path bound, Span span = Span::call_site());

// A lifetime parameter without attributes, colon or bounds.
GenericParam lifetime_param(Lifetime lt);

// Appends a bound after `+` (adding the `:` first when the parameter has no bounds yet).
void push_bound(TypeParam& p, TypeParamBound b, Span span = Span::call_site());
void push_bound(LifetimeParam& p, Lifetime b, Span span = Span::call_site());

// Drops `= default` from a type parameter.
void drop_default(TypeParam& p);

// Inserts a parameter first, adding `<`/`>` when the generics had none.
void insert_param_first(Generics& g, GenericParam p, Span span = Span::call_site());

// Appends a predicate to the (created when absent) where clause.
void push_predicate(Generics& g, WherePredicate p, Span span = Span::call_site());

// Identifier of the last path segment.
const Ident& last_ident(const Path& p);

}  // namespace syntax

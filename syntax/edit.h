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

// The type an impl header names for an item: `ident<'a, T, N>`, its parameters' names as
// arguments (no `<>` when it has none); every added token at `span`.
Type type_with_generics(const Ident& ident, const Generics& g, Span span = Span::call_site());

// `ty` with every `Self` type in it written as `self_ty`: `Self` alone becomes `self_ty`, and a
// path starting with `Self` (`Self::Assoc`) becomes `<self_ty>::Assoc`, at any depth (generic
// arguments, references, tuples, arrays, `fn` pointers, qualified selves, trait bounds).
// A field type copied into a generated helper type needs it: there `Self` would mean the helper.
// Expressions (array lengths, const arguments) and macro tokens are left as written.
Type replace_self(const Type& ty, const Type& self_ty);

}  // namespace syntax

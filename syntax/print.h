// Printing nodes back to tokens. A node prints the tokens it was parsed from with their spans;
// a field, variant or derive input prints its outer attributes first.
#pragma once

#include <type_traits>

#include "syntax/tree.h"

namespace syntax {

void to_tokens(const Lifetime& x, TokenStream& out);
void to_tokens(const Expr& x, TokenStream& out);
void to_tokens(const GenericArgument& x, TokenStream& out);
void to_tokens(const AngleBracketedArgs& x, TokenStream& out);
void to_tokens(const ParenthesizedArgs& x, TokenStream& out);
void to_tokens(const ReturnType& x, TokenStream& out);
void to_tokens(const PathArguments& x, TokenStream& out);
void to_tokens(const PathSegment& x, TokenStream& out);
void to_tokens(const Path& x, TokenStream& out);
void to_tokens(const AssocType& x, TokenStream& out);
void to_tokens(const Constraint& x, TokenStream& out);
void to_tokens(const BoundLifetimes& x, TokenStream& out);
void to_tokens(const TraitBound& x, TokenStream& out);
void to_tokens(const TypeParamBound& x, TokenStream& out);
void to_tokens(const LifetimeParam& x, TokenStream& out);
void to_tokens(const TypeParam& x, TokenStream& out);
void to_tokens(const ConstParam& x, TokenStream& out);
void to_tokens(const GenericParam& x, TokenStream& out);
void to_tokens(const WherePredicate& x, TokenStream& out);
void to_tokens(const WhereClause& x, TokenStream& out);  // nothing when it has no predicates
void to_tokens(const Generics& x, TokenStream& out);     // `<...>` only, never the where clause
void to_tokens(const Type& x, TokenStream& out);
void to_tokens(const BareFnArg& x, TokenStream& out);
void to_tokens(const Lit& x, TokenStream& out);
void to_tokens(const LitStr& x, TokenStream& out);
void to_tokens(const Meta& x, TokenStream& out);
void to_tokens(const NestedMeta& x, TokenStream& out);
void to_tokens(const Attribute& x, TokenStream& out);
void to_tokens(const Visibility& x, TokenStream& out);
void to_tokens(const Field& x, TokenStream& out);
void to_tokens(const Fields& x, TokenStream& out);
void to_tokens(const Variant& x, TokenStream& out);
void to_tokens(const DeriveInput& x, TokenStream& out);
void to_tokens(const ExprPath& x, TokenStream& out);
void to_tokens(const BorrowedLifetimes& x, TokenStream& out);

template <class T>
void to_tokens(const Box<T>& x, TokenStream& out) {
  to_tokens(*x, out);
}
template <class T>
void to_tokens(const std::optional<T>& x, TokenStream& out) {
  if (x) to_tokens(*x, out);
}
template <size_t N>
void to_tokens(const Puncts<N>& x, TokenStream& out) {
  for (const Punct& p : x) out.push(p);
}
// The separator a list built by the core gets where it lacks one, at the call site: `+` between
// bounds, `::` between path segments, `,` elsewhere. Two items never print side by side.
namespace detail {
template <class T>
Punct default_separator(const Punct&) {
  constexpr bool plus = std::is_same_v<T, TypeParamBound> || std::is_same_v<T, Lifetime>;
  return Punct(plus ? '+' : ',', Spacing::Alone, Span::call_site());
}
template <class T>
Colon2 default_separator(const Colon2&) {
  return Colon2{Punct(':', Spacing::Joint, Span::call_site()),
                Punct(':', Spacing::Alone, Span::call_site())};
}
inline bool is_separator(const Punct& p) { return p.ch != 0; }
inline bool is_separator(const Colon2& p) { return p[0].ch == ':' && p[1].ch == ':'; }
}  // namespace detail

template <class T, class Sep>
void to_tokens(const Punctuated<T, Sep>& x, TokenStream& out) {
  for (size_t i = 0; i < x.items.size(); ++i) {
    to_tokens(x.items[i], out);
    bool last = i + 1 == x.items.size();
    if (i < x.seps.size() && detail::is_separator(x.seps[i])) {
      to_tokens(x.seps[i], out);
    } else if (!last) {
      to_tokens(detail::default_separator<T>(Sep{}), out);
    }
  }
}

// Generics split for an impl (each prints nothing when empty):
//  - ImplGenerics: `<'a, T: Bound, const N: usize>`, parameters with bounds and attributes,
//    defaults left out;
//  - TypeGenerics: `<'a, T, N>`, names only; `turbofish()` prints `::<'a, T, N>`;
//  - the where clause, printed as is.
struct ImplGenerics {
  const Generics* g;
};
struct TypeGenerics {
  const Generics* g;
  bool turbofish = false;
  TypeGenerics as_turbofish() const { return TypeGenerics{g, true}; }
};
struct SplitGenerics {
  ImplGenerics impl_generics;
  TypeGenerics type_generics;
  const WhereClause* where_clause;  // may be null
};
SplitGenerics split_for_impl(const Generics& g);
void to_tokens(const ImplGenerics& x, TokenStream& out);
void to_tokens(const TypeGenerics& x, TokenStream& out);
void to_tokens(const WhereClause* x, TokenStream& out);

}  // namespace syntax

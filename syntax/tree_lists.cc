// The lists of the tree, compiled here once (see the end of tree.h); apart from the variants in
// tree.cc, so that the two halves of the tree's value semantics compile side by side.
#include "syntax/tree.h"

namespace syntax {

template struct Punctuated<GenericArgument>;
template struct Punctuated<Type>;
template struct Punctuated<PathSegment, Colon2>;
template struct Punctuated<TypeParamBound>;
template struct Punctuated<LifetimeParam>;
template struct Punctuated<Lifetime>;
template struct Punctuated<GenericParam>;
template struct Punctuated<WherePredicate>;
template struct Punctuated<BareFnArg>;
template struct Punctuated<NestedMeta>;
template struct Punctuated<Field>;
template struct Punctuated<Variant>;

}  // namespace syntax

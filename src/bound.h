// Generics of a generated impl: the item's own parameters, with the bounds its body needs
// either given by `bound` attributes or inferred from the fields that mention each parameter.
// Every builder returns a modified copy and never changes its input.
#pragma once

#include <string_view>
#include <vector>

#include "src/internals/ast.h"
#include "syntax/tree.h"

namespace korvu::bound {

namespace attr = internals::attr;
namespace ast = internals::ast;

using FieldBound = const attr::WherePredicates* (*)(const attr::Field&);
using VariantBound = const attr::WherePredicates* (*)(const attr::Variant&);
// Whether a field's type parameters need the bound; the variant is null for a struct's fields.
using FieldFilter = bool (*)(const attr::Field&, const attr::Variant*);

syntax::Generics without_defaults(const syntax::Generics& generics);
syntax::Generics with_where_predicates(const syntax::Generics& generics,
                                       const attr::WherePredicates& predicates);
syntax::Generics with_where_predicates_from_fields(const ast::Container& cont,
                                                   const syntax::Generics& generics,
                                                   FieldBound from_field);
syntax::Generics with_where_predicates_from_variants(const ast::Container& cont,
                                                     const syntax::Generics& generics,
                                                     VariantBound from_variant);
// `T: bound` for each type parameter a kept field mentions, then `T::Assoc: bound` for each
// field whose type is an associated type of a parameter.
syntax::Generics with_bound(const ast::Container& cont, const syntax::Generics& generics,
                            FieldFilter filter, const syntax::Path& bound);
// `Item<..>: bound`.
syntax::Generics with_self_bound(const ast::Container& cont, const syntax::Generics& generics,
                                 const syntax::Path& bound);
// A new lifetime parameter first, bounding every other type and lifetime parameter.
syntax::Generics with_lifetime_bound(const syntax::Generics& generics, std::string_view lifetime);
// The item's own type with its parameters as arguments, `S<'a, T>` (`S<>` without any).
syntax::Type type_of_item(const ast::Container& cont);

}  // namespace korvu::bound

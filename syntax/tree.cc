/*
 * Builds and queries small nodes of the syntax tree, and holds the one compiled copy of its
 * variants' special members. Paths of several segments grow through `Punctuated::push`, which
 * decides whether the `::` it is given is needed.
 */
#include "syntax/tree.h"

#include <utility>

#include "syntax/literal.h"

namespace syntax {

namespace {

Colon2 colon2_at(Span span) {
  return Colon2{Punct(':', Spacing::Joint, span), Punct(':', Spacing::Alone, span)};
}

}  // namespace

Lifetime::Lifetime(std::string_view text, Span span) : apostrophe('\'', Spacing::Joint, span) {
  if (!text.empty() && text.front() == '\'') text.remove_prefix(1);
  ident = Ident(std::string(text), span);
}

// Parentheses count as arguments even with no inputs, so `Fn()` is not empty while `Vec<>` is.
bool PathArguments::is_empty() const {
  if (is_none()) return true;
  const auto* angle = std::get_if<AngleBracketedArgs>(&v);
  return angle != nullptr && angle->args.empty();
}

Path Path::from_idents(const std::vector<std::string>& names, Span span) {
  Path p;
  p.segments.items.reserve(names.size());
  for (const std::string& name : names) {
    // The first push drops its separator, as there is no item before it: three names give two
    // `::`.
    p.segments.push(PathSegment{Ident(name, span), {}}, colon2_at(span));
  }
  return p;
}

Path Path::from_ident(Ident ident) {
  Path p;
  p.segments.items.push_back(PathSegment{std::move(ident), {}});
  return p;
}

void Path::push(Ident ident) {
  Span span = ident.span;
  segments.push(PathSegment{std::move(ident), {}}, colon2_at(span));
}

// `a<>` does not match `a`, as `is_none` is stricter than `is_empty`; nor does `r#a`, since
// comparing an ident with text rejects raw ones.
bool Path::is_ident(std::string_view name) const {
  return !leading_colon && segments.size() == 1 && segments.items[0].arguments.is_none() &&
         segments.items[0].ident == name;
}

WhereClause& Generics::make_where_clause() {
  if (!where_clause) where_clause = WhereClause{Ident("where", Span::call_site()), {}};
  return *where_clause;
}

// `token` is declared before `value_`, so it is built from `value` before that is moved away.
LitStr::LitStr(std::string value, Span span)
    : token(lit_str(value, span)), value_(std::move(value)) {}

const Ident& DeriveInput::keyword() const {
  struct Keyword {
    const Ident& operator()(const DataStruct& d) const { return d.struct_kw; }
    const Ident& operator()(const DataEnum& d) const { return d.enum_kw; }
    const Ident& operator()(const DataUnion& d) const { return d.union_kw; }
  };
  return std::visit(Keyword{}, data);
}

// The variants of the tree, compiled here once (see the end of tree.h).
template struct NodeVariant<Lifetime, Box<Type>, Expr, Box<AssocType>, Box<Constraint>>;
// The alternatives and their order must match the `extern template` list in tree.h, as they are
// part of the type; otherwise a declared variant has no definition to link against.
template struct NodeVariant<std::monostate, AngleBracketedArgs, ParenthesizedArgs>;
template struct NodeVariant<TraitBound, Lifetime>;
template struct NodeVariant<LifetimeParam, TypeParam, ConstParam>;
template struct NodeVariant<PredicateType, PredicateLifetime>;
template struct NodeVariant<TypePath, TypeReference, TypePtr, TypeSlice, TypeArray, TypeTuple,
                            TypeParen, TypeGroup, TypeBareFn, TypeNever, TypeInfer, TypeTraitObject,
                            TypeImplTrait, TypeMacro>;
template struct NodeVariant<std::monostate, MetaList, MetaNameValue>;
template struct NodeVariant<Box<Meta>, Lit>;
template struct NodeVariant<Visibility::Inherited, Visibility::Public, Visibility::Crate,
                            Visibility::Restricted>;
template struct NodeVariant<DataStruct, DataEnum, DataUnion>;

}  // namespace syntax

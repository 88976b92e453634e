/*
 * Sends the direct children of a type-tree node back through the virtual hooks, so an override
 * takes effect at any depth. Control alternates between the two layers: a hook's default calls its
 * walk, and the walk calls hooks on the children. An override that doesn't call its walk therefore
 * prunes that subtree. Recursion goes as deep as the types nest.
 */
#include "syntax/visit.h"

namespace syntax {

namespace {

// There is no catch-all overload, so a new alternative of the type variant needs one here before
// `std::visit` compiles.
struct TypeWalker {
  Visit& v;

  void operator()(const TypePath& t) {
    if (t.qself) v.visit_qself(*t.qself);
    v.visit_path(t.path);
  }
  void operator()(const TypeReference& t) {
    if (t.lifetime) v.visit_lifetime(*t.lifetime);
    v.visit_type(*t.elem);
  }
  void operator()(const TypePtr& t) { v.visit_type(*t.elem); }
  void operator()(const TypeSlice& t) { v.visit_type(*t.elem); }
  void operator()(const TypeArray& t) { v.visit_type(*t.elem); }  // the length is an expression
  void operator()(const TypeTuple& t) {
    for (const Type& e : t.elems) v.visit_type(e);
  }
  void operator()(const TypeParen& t) { v.visit_type(*t.elem); }
  void operator()(const TypeGroup& t) { v.visit_type(*t.elem); }
  void operator()(const TypeBareFn& t) {
    // Arguments have no hook of their own, so an override sees just their types.
    for (const BareFnArg& a : t.inputs) v.visit_type(*a.ty);
    if (t.output.ty) v.visit_type(**t.output.ty);
  }
  void operator()(const TypeNever&) {}
  void operator()(const TypeInfer&) {}
  void operator()(const TypeTraitObject& t) {
    for (const TypeParamBound& b : t.bounds) v.visit_type_param_bound(b);
  }
  void operator()(const TypeImplTrait& t) {
    for (const TypeParamBound& b : t.bounds) v.visit_type_param_bound(b);
  }
  void operator()(const TypeMacro& t) { v.visit_type_macro(t); }
};

// Shared by path segments, associated types and constraints; the list itself has no hook.
void walk_angle_args(Visit& v, const AngleBracketedArgs& a) {
  for (const GenericArgument& arg : a.args) v.visit_generic_argument(arg);
}

}  // namespace

void Visit::walk_field(const Field& f) { visit_type(f.ty); }

void Visit::walk_type(const Type& t) { std::visit(TypeWalker{*this}, t.v); }

void Visit::walk_path(const Path& p) {
  for (const PathSegment& seg : p.segments) {
    // A segment without arguments triggers no hook. `Fn(A, B) -> C` yields A, B, then C.
    if (const auto* a = std::get_if<AngleBracketedArgs>(&seg.arguments.v)) {
      walk_angle_args(*this, *a);
    } else if (const auto* pa = std::get_if<ParenthesizedArgs>(&seg.arguments.v)) {
      for (const Type& in : pa->inputs) visit_type(in);
      if (pa->output.ty) visit_type(**pa->output.ty);
    }
  }
}

void Visit::walk_qself(const QSelf& q) {
  visit_type(*q.ty);
  if (q.trait_path) visit_path(**q.trait_path);
}

void Visit::walk_type_macro(const TypeMacro& m) { visit_path(m.path); }

void Visit::walk_type_param_bound(const TypeParamBound& b) {
  if (const auto* t = std::get_if<TraitBound>(&b.v)) {
    visit_path(t->path);
  } else if (const auto* l = std::get_if<Lifetime>(&b.v)) {
    visit_lifetime(*l);
  }
}

void Visit::walk_generic_argument(const GenericArgument& a) {
  if (const auto* l = std::get_if<Lifetime>(&a.v)) {
    visit_lifetime(*l);
  } else if (const auto* t = std::get_if<Box<Type>>(&a.v)) {
    visit_type(**t);
  } else if (const auto* at = std::get_if<Box<AssocType>>(&a.v)) {
    // For `Item<'a> = &'b T`, `'a` is reported before the type that holds `'b`.
    if ((*at)->generics) walk_angle_args(*this, *(*at)->generics);
    visit_type(*(*at)->ty);
  } else if (const auto* c = std::get_if<Box<Constraint>>(&a.v)) {
    if ((*c)->generics) walk_angle_args(*this, *(*c)->generics);
    // `Item: Clone + 'a` makes two calls, one per bound.
    for (const TypeParamBound& b : (*c)->bounds) visit_type_param_bound(b);
  }
  // A const argument is an expression: not entered.
}

}  // namespace syntax

/*
 * Builds small syntax nodes and edits existing ones, so that callers need not place punctuation by
 * hand. The builders stack up: an identifier becomes a path, the path a type or a bound, and the
 * bound part of a predicate. The generics edits add the missing `<`, `>`, `:` or `where` token
 * before the new element, because a list with elements but no opening token would print as broken
 * Rust. The last part copies a type and replaces `Self` in the copy by a recursive walk over its
 * nested types, paths and bounds.
 */
#include "syntax/edit.h"

#include <utility>

#include "syntax/panic.h"

namespace syntax {

// The nullopt is the qualified self: the result is a plain path, not a `<T as Trait>::X` form.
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
  // The separator goes along with the pushed bound, although a predicate with this single bound
  // reads `ty: bound` without a `+`.
  p.bounds.push(trait_bound(std::move(bound)), Punct('+', Spacing::Alone, span));
  return WherePredicate{std::move(p)};
}

GenericParam lifetime_param(Lifetime lt) {
  LifetimeParam p;
  p.lifetime = std::move(lt);
  return GenericParam{std::move(p)};
}

// An existing colon is kept with its own span. Pushing Clone onto `T` gives `T: Clone`, and
// pushing Debug after that gives `T: Clone + Debug`.
void push_bound(TypeParam& p, TypeParamBound b, Span span) {
  if (!p.colon) p.colon = Punct(':', Spacing::Alone, span);
  p.bounds.push(std::move(b), Punct('+', Spacing::Alone, span));
}

void push_bound(LifetimeParam& p, Lifetime b, Span span) {
  if (!p.colon) p.colon = Punct(':', Spacing::Alone, span);
  p.bounds.push(std::move(b), Punct('+', Spacing::Alone, span));
}

// The `=` and the type must go together, since one without the other is not valid Rust. Impl
// headers do not accept defaults, so parameters copied there need this.
void drop_default(TypeParam& p) {
  p.eq.reset();
  p.default_.reset();
}

// Going first matters for lifetimes, which Rust wants ahead of type parameters. Inserting `'de`
// into `<T>` puts a comma at seps[0] and `'de` at items[0], giving `<'de, T>`; an empty list gets
// no comma.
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

// The path must have a segment. The returned reference points into `p`, so it is valid no longer
// than the path is.
const Ident& last_ident(const Path& p) {
  if (p.segments.empty()) unreachable("path without segments");
  return p.segments.back().ident;
}

// Just the names are copied, so bounds, defaults and const types drop out: `Foo<'a, T: Clone,
// const N: usize>` yields `Foo<'a, T, N>`. The identifier keeps its own span.
Type type_with_generics(const Ident& ident, const Generics& g, Span span) {
  PathSegment seg;
  seg.ident = ident;
  if (!g.params.empty()) {
    AngleBracketedArgs args;
    args.lt = Punct('<', Spacing::Alone, span);
    args.gt = Punct('>', Spacing::Alone, span);
    const Punct comma(',', Spacing::Alone, span);
    for (const GenericParam& p : g.params) {
      GenericArgument arg;
      if (const auto* tp = std::get_if<TypeParam>(&p.v)) {
        arg.v = Box<Type>(type_from_ident(tp->ident));
      } else if (const auto* lp = std::get_if<LifetimeParam>(&p.v)) {
        arg.v = lp->lifetime;
      } else {
        // A const parameter's name prints as a one-segment path, as a const argument is written.
        arg.v = Box<Type>(type_from_ident(std::get<ConstParam>(p.v).ident));
      }
      args.args.push(std::move(arg), comma);
    }
    seg.arguments.v = std::move(args);
  }
  Path path;
  path.segments.items.push_back(std::move(seg));
  return type_from_path(std::move(path));
}

namespace {

// Rewrites `Self` in place, walking the same parts of a type as `Visit` does.
struct SelfReplacer {
  // Held by reference, so the replacement must outlive the walk and must not be a node inside the
  // type being rewritten.
  const Type& self_ty;

  // Recurses through the kinds of type that can hold other types; a kind not listed here is left
  // as it is.
  void type(Type& t) {
    if (auto* p = t.as<TypePath>()) {
      // Matches a bare leading `Self`. A path such as `<T as Trait>::Self` or `::Self` does not
      // refer to the implementing type and goes on to the ordinary walk.
      if (!p->qself && !p->path.leading_colon && !p->path.segments.empty() &&
          p->path.segments.items.front().ident == "Self" &&
          p->path.segments.items.front().arguments.is_none()) {
        const Span span = p->path.segments.items.front().ident.span;
        if (p->path.segments.size() == 1) {
          // The assignment destroys the node `p` points to, so the function must return at once.
          // The inserted type is not walked, so a `Self` inside it cannot cause endless recursion.
          t = self_ty;
          return;
        }
        // `Self::Assoc` becomes `<Item<..>>::Assoc`: the `::` after `>` is the leading colon.
        QSelf q;
        q.lt = Punct('<', Spacing::Alone, span);
        q.ty = self_ty;
        q.gt = Punct('>', Spacing::Alone, span);
        // There are at least two segments here, so a separator exists. `Self::Item` has items
        // [Self, Item] and seps [`::`]; the separator becomes the leading colon, leaving items
        // [Item] and no seps.
        auto& segs = p->path.segments;
        p->path.leading_colon = segs.seps.front();
        segs.items.erase(segs.items.begin());
        segs.seps.erase(segs.seps.begin());
        p->qself = std::move(q);
        // The remaining segments can still have `Self` in their arguments, as in
        // `Self::Assoc<Self>`.
        path(p->path);
        return;
      }
      if (p->qself) qself(*p->qself);
      path(p->path);
    } else if (auto* r = t.as<TypeReference>()) {
      type(*r->elem);
    } else if (auto* q = t.as<TypePtr>()) {
      type(*q->elem);
    } else if (auto* s = t.as<TypeSlice>()) {
      type(*s->elem);
    } else if (auto* a = t.as<TypeArray>()) {
      type(*a->elem);
    } else if (auto* tu = t.as<TypeTuple>()) {
      for (Type& e : tu->elems) type(e);
    } else if (auto* pa = t.as<TypeParen>()) {
      type(*pa->elem);
    } else if (auto* g = t.as<TypeGroup>()) {
      type(*g->elem);
    } else if (auto* f = t.as<TypeBareFn>()) {
      for (BareFnArg& arg : f->inputs) type(*arg.ty);
      if (f->output.ty) type(**f->output.ty);
    } else if (auto* o = t.as<TypeTraitObject>()) {
      for (TypeParamBound& b : o->bounds) bound(b);
    } else if (auto* i = t.as<TypeImplTrait>()) {
      for (TypeParamBound& b : i->bounds) bound(b);
    }
  }

  // In `<Self as Trait<Self>>::X` both the type and the trait's arguments are rewritten.
  void qself(QSelf& q) {
    type(*q.ty);
    if (q.trait_path) path(**q.trait_path);
  }

  // Covers type arguments, bindings such as `Item = Self` and constraints such as `Item:
  // Trait<Self>`. Lifetimes and const arguments match no branch.
  void angle_args(AngleBracketedArgs& a) {
    for (GenericArgument& arg : a.args) {
      if (auto* ty = std::get_if<Box<Type>>(&arg.v)) {
        type(**ty);
      } else if (auto* at = std::get_if<Box<AssocType>>(&arg.v)) {
        if ((*at)->generics) angle_args(*(*at)->generics);
        type(*(*at)->ty);
      } else if (auto* c = std::get_if<Box<Constraint>>(&arg.v)) {
        if ((*c)->generics) angle_args(*(*c)->generics);
        for (TypeParamBound& b : (*c)->bounds) bound(b);
      }
    }
  }

  // Changes the arguments of segments, not their names; the parenthesized case is for `Fn(Self) ->
  // Self`.
  void path(Path& p) {
    for (PathSegment& seg : p.segments) {
      if (auto* a = std::get_if<AngleBracketedArgs>(&seg.arguments.v)) {
        angle_args(*a);
      } else if (auto* pa = std::get_if<ParenthesizedArgs>(&seg.arguments.v)) {
        for (Type& in : pa->inputs) type(in);
        if (pa->output.ty) type(**pa->output.ty);
      }
    }
  }

  // A lifetime bound contains no type, so it is passed over.
  void bound(TypeParamBound& b) {
    if (auto* t = std::get_if<TraitBound>(&b.v)) path(t->path);
  }
};

}  // namespace

Type replace_self(const Type& ty, const Type& self_ty) {
  Type out = ty;
  SelfReplacer{self_ty}.type(out);
  return out;
}

}  // namespace syntax

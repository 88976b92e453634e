/*
 * Turns syntax tree nodes back into tokens by appending to a caller's stream, so the order of
 * calls in a printer is the order of the source text. Delimited parts are first printed into a
 * stream of their own, which is then wrapped in a group and appended. Small helpers supply the
 * punctuation and keywords a node lacks, while optional parts that change the meaning, such as
 * `mut`, are printed only when present. The last part prints one generics list in two further
 * forms, for an impl header and for naming the type, both through a shared routine that reorders
 * parameters and rebuilds commas.
 */
#include "syntax/print.h"

#include <utility>

namespace syntax {

namespace {

// Fixed tokens of a node. A node the core builds field by field may leave them
// default-constructed (no character, empty text); those print as the token the grammar puts
// there, at the span they hold (the call site unless one was set).
void punct(const Punct& p, char ch, TokenStream& out) {
  // A matching token goes out whole, spacing included. On any mismatch, not just an empty token,
  // the character and spacing are replaced and only the span survives.
  out.push(p.ch == ch ? p : Punct(ch, Spacing::Alone, p.span));
}

// `N` comes from the token array, and the text must then have exactly `N` characters plus its
// terminator, so pairing a two-character token with "..." does not compile.
template <size_t N>
void puncts(const Puncts<N>& p, const char (&chs)[N + 1], TokenStream& out) {
  for (size_t i = 0; i < N; ++i) {
    // Characters are checked one at a time, so a partly filled token keeps its good characters and
    // has the others replaced.
    if (p[i].ch == chs[i]) {
      out.push(p[i]);
    } else {
      // Joint on all but the last makes the characters read as one operator: a default "..."
      // becomes Joint, Joint, Alone.
      Spacing sp = i + 1 < N ? Spacing::Joint : Spacing::Alone;
      out.push(Punct(chs[i], sp, p[i].span));
    }
  }
}

// Unlike `punct`, this replaces only an empty text; a different, non-empty one is printed as it
// stands. Callers rely on that where `text` is merely the default, as with `const` for a raw
// pointer that may hold `mut`.
void keyword(const Ident& id, const char* text, TokenStream& out) {
  out.push(id.text.empty() ? Ident(text, id.span) : id);
}

void group(Delimiter d, Span span, TokenStream inner, TokenStream& out) {
  out.push(TokenTree(Group(d, std::move(inner), span)));
}

// Prints `body` inside the invisible groups a node arrived in, the first outermost.
template <class F>
void in_groups(const InvisibleGroups& groups, TokenStream& out, F&& body) {
  // With no groups the body writes straight to `out`, which spares a temporary stream.
  if (groups.empty()) {
    body(out);
    return;
  }
  TokenStream inner;
  body(inner);
  // Wrapping works from the inside out, hence the reverse walk: for groups A, B the body is put in
  // B first, then that result in A, leaving A outermost.
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    TokenStream outer;
    group(Delimiter::None, *it, std::move(inner), outer);
    inner = std::move(outer);
  }
  out.extend(std::move(inner));
}

void attrs(const std::vector<Attribute>& xs, TokenStream& out) {
  for (const Attribute& a : xs) to_tokens(a, out);
}

// `: a + b` after a parameter's name: the colon is printed when written or when bounds follow.
template <class T>
void colon_bounds(const std::optional<Punct>& colon, const Punctuated<T>& bounds,
                  TokenStream& out) {
  // A written colon is kept even with no bounds after it, so `T:` prints as `T:`. Without either,
  // nothing is printed.
  if (colon) {
    punct(*colon, ':', out);
  } else if (!bounds.empty()) {
    out.push(Punct(':', Spacing::Alone, Span::call_site()));
  }
  to_tokens(bounds, out);
}

// `<Q as Trait>::` before the segments of a qualified path.
void qself_path(const std::optional<QSelf>& qself, const Path& path, TokenStream& out) {
  // With a qualified self type the pieces come from two places: `<Q as Trait>` from `qself`, and
  // the `::Name` after it from `path`, whose segments hold only what follows the `>`.
  if (!qself) {
    to_tokens(path, out);
    return;
  }
  punct(qself->lt, '<', out);
  to_tokens(qself->ty, out);
  if (qself->trait_path) {
    // The presence of the trait path decides whether `as` appears; a missing keyword is filled in,
    // since the two types cannot stand side by side.
    keyword(qself->as_kw ? *qself->as_kw : Ident(), "as", out);
    to_tokens(*qself->trait_path, out);
  }
  punct(qself->gt, '>', out);
  if (!path.segments.empty()) {
    // Here `leading_colon` is the `::` after the `>`, not one that starts a global path. It is
    // required before a segment, so a missing one is made up.
    puncts(path.leading_colon ? *path.leading_colon : Colon2{}, "::", out);
  }
  to_tokens(path.segments, out);
}

void where_then(const std::optional<WhereClause>& w, TokenStream& out) { to_tokens(w, out); }

// An absent semicolon is still printed, because the struct forms that call this are not complete
// without it.
void semi(const std::optional<Punct>& s, TokenStream& out) { punct(s ? *s : Punct(), ';', out); }

// Visitor for the variant inside `Type`, one overload per kind of type. It keeps a reference to
// the output stream, so it must not outlive the call that made it. A new kind that no overload
// accepts fails to compile at the `std::visit`.
struct TypePrinter {
  TokenStream& out;

  void operator()(const TypePath& t) { qself_path(t.qself, t.path, out); }
  void operator()(const TypeReference& t) {
    punct(t.and_, '&', out);
    to_tokens(t.lifetime, out);
    if (t.mut_kw) keyword(*t.mut_kw, "mut", out);
    to_tokens(t.elem, out);
  }
  void operator()(const TypePtr& t) {
    punct(t.star, '*', out);
    // The field holds either keyword: `mut` is non-empty and goes out unchanged, and only an empty
    // one falls back to `const`.
    keyword(t.const_or_mut, "const", out);
    to_tokens(t.elem, out);
  }
  void operator()(const TypeSlice& t) {
    group(Delimiter::Bracket, t.bracket, tokens_of(t.elem), out);
  }
  void operator()(const TypeArray& t) {
    TokenStream inner;
    to_tokens(t.elem, inner);
    punct(t.semi, ';', inner);
    to_tokens(t.len, inner);
    group(Delimiter::Bracket, t.bracket, std::move(inner), out);
  }
  void operator()(const TypeTuple& t) {
    TokenStream inner;
    // Lists of two or more need no help here, as list printing puts a separator between
    // neighbours; only the lone element is special.
    to_tokens(t.elems, inner);
    // A one-element tuple without its comma would read back as a parenthesized type.
    if (t.elems.size() == 1 && !t.elems.trailing()) {
      inner.push(Punct(',', Spacing::Alone, Span::call_site()));
    }
    group(Delimiter::Parenthesis, t.paren, std::move(inner), out);
  }
  void operator()(const TypeParen& t) {
    group(Delimiter::Parenthesis, t.paren, tokens_of(t.elem), out);
  }
  void operator()(const TypeGroup& t) { group(Delimiter::None, t.group, tokens_of(t.elem), out); }
  void operator()(const TypeBareFn& t) {
    to_tokens(t.lifetimes, out);
    if (t.unsafe_kw) keyword(*t.unsafe_kw, "unsafe", out);
    if (t.abi) {
      keyword(t.abi->extern_kw, "extern", out);
      // The invisible groups belong to the ABI name alone, so `extern` is printed outside them.
      in_groups(t.abi->groups, out, [&t](TokenStream& o) { to_tokens(t.abi->name, o); });
    }
    keyword(t.fn_kw, "fn", out);
    TokenStream inner;
    to_tokens(t.inputs, inner);
    if (t.variadic) {
      // The `...` needs a comma after the last input unless the list already printed a trailing
      // one: `i32` gives `i32, ...`, `i32,` gives the same, and no inputs give just `...`.
      if (!t.inputs.empty() && !t.inputs.trailing()) {
        inner.push(Punct(',', Spacing::Alone, Span::call_site()));
      }
      puncts(*t.variadic, "...", inner);
    }
    group(Delimiter::Parenthesis, t.paren, std::move(inner), out);
    to_tokens(t.output, out);
  }
  void operator()(const TypeNever& t) { punct(t.bang, '!', out); }
  void operator()(const TypeInfer& t) { keyword(t.underscore, "_", out); }
  void operator()(const TypeTraitObject& t) {
    if (t.dyn_kw) keyword(*t.dyn_kw, "dyn", out);
    to_tokens(t.bounds, out);
  }
  void operator()(const TypeImplTrait& t) {
    keyword(t.impl_kw, "impl", out);
    to_tokens(t.bounds, out);
  }
  void operator()(const TypeMacro& t) {
    to_tokens(t.path, out);
    punct(t.bang, '!', out);
    to_tokens(t.body, out);
  }
};

// Depends on lifetimes being the first alternative of the variant. Reordering the alternatives
// would still compile but break the ordering below.
bool is_lifetime(const GenericParam& p) { return p.v.index() == 0; }

// The order split generics print in: lifetimes first, then types and consts as declared, each
// with the separator written after it (if any).
template <class F>
void each_param_split(const Generics& g, F&& f) {
  const auto& ps = g.params;
  // Yields a pointer into the generics themselves, valid while `g` lives, or null when the
  // parameter has no separator or one that is not a comma.
  auto sep = [&](size_t i) -> const Punct* {
    return i < ps.seps.size() && ps.seps[i].ch == ',' ? &ps.seps[i] : nullptr;
  };
  // Two passes keep the declared order within each part: `<T, 'a, const N: usize>` is visited as
  // `'a`, `T`, `N`, each with its own comma or null.
  for (size_t i = 0; i < ps.size(); ++i) {
    if (is_lifetime(ps.items[i])) f(ps.items[i], sep(i));
  }
  for (size_t i = 0; i < ps.size(); ++i) {
    if (!is_lifetime(ps.items[i])) f(ps.items[i], sep(i));
  }
}

// Prints `<...>` around the split parameters, a comma between each two (the written one when the
// previous parameter had one), none after the last.
template <class F>
void split_params(const Generics& g, bool turbofish, F&& print_param, TokenStream& out) {
  // Tests the parameters alone, so a written but empty `<>` prints nothing here, unlike in the
  // printer for `Generics`.
  if (g.params.empty()) return;
  if (turbofish) puncts(Colon2{}, "::", out);
  punct(g.lt ? *g.lt : Punct(), '<', out);
  // A separator is held back until another parameter follows, which drops a trailing one. For `<T,
  // 'a>` the order is `'a`, `T`: `'a` had no comma, so one is made up before `T`, and the comma
  // written after `T` is never printed.
  const Punct* pending = nullptr;
  bool first = true;
  each_param_split(g, [&](const GenericParam& p, const Punct* sep) {
    if (!first) out.push(pending ? *pending : Punct(',', Spacing::Alone, Span::call_site()));
    first = false;
    print_param(p);
    pending = sep;
  });
  punct(g.gt ? *g.gt : Punct(), '>', out);
}

}  // namespace

void to_tokens(const Lifetime& x, TokenStream& out) {
  in_groups(x.groups, out, [&x](TokenStream& o) {
    // Only the span of the stored apostrophe is used. The spacing must be Joint for the quote and
    // the identifier to form one lifetime.
    o.push(Punct('\'', Spacing::Joint, x.apostrophe.span));
    o.push(x.ident);
  });
}

void to_tokens(const Expr& x, TokenStream& out) { out.extend(x.tokens); }

void to_tokens(const GenericArgument& x, TokenStream& out) {
  std::visit([&](const auto& a) { to_tokens(a, out); }, x.v);
}

void to_tokens(const AngleBracketedArgs& x, TokenStream& out) {
  // Not filled in when absent, because the `::` before `<` is optional in a type.
  if (x.colon2) puncts(*x.colon2, "::", out);
  punct(x.lt, '<', out);
  to_tokens(x.args, out);
  punct(x.gt, '>', out);
}

void to_tokens(const ParenthesizedArgs& x, TokenStream& out) {
  group(Delimiter::Parenthesis, x.paren, tokens_of(x.inputs), out);
  to_tokens(x.output, out);
}

void to_tokens(const ReturnType& x, TokenStream& out) {
  // The type decides: without one an arrow is not printed even if stored, and with one a missing
  // arrow is supplied.
  if (!x.ty) return;
  puncts(x.arrow ? *x.arrow : RArrow{}, "->", out);
  to_tokens(*x.ty, out);
}

void to_tokens(const PathArguments& x, TokenStream& out) {
  // At most one of the two tests matches; a segment without arguments matches neither and prints
  // nothing.
  if (const auto* a = std::get_if<AngleBracketedArgs>(&x.v)) to_tokens(*a, out);
  if (const auto* p = std::get_if<ParenthesizedArgs>(&x.v)) to_tokens(*p, out);
}

void to_tokens(const PathSegment& x, TokenStream& out) {
  out.push(x.ident);
  to_tokens(x.arguments, out);
}

void to_tokens(const Path& x, TokenStream& out) {
  in_groups(x.groups, out, [&x](TokenStream& o) {
    if (x.leading_colon) puncts(*x.leading_colon, "::", o);
    to_tokens(x.segments, o);
  });
}

void to_tokens(const AssocType& x, TokenStream& out) {
  out.push(x.ident);
  to_tokens(x.generics, out);
  punct(x.eq, '=', out);
  to_tokens(x.ty, out);
}

void to_tokens(const Constraint& x, TokenStream& out) {
  out.push(x.ident);
  to_tokens(x.generics, out);
  punct(x.colon, ':', out);
  to_tokens(x.bounds, out);
}

void to_tokens(const BoundLifetimes& x, TokenStream& out) {
  keyword(x.for_kw, "for", out);
  // The brackets do not depend on the list, so an empty one still prints as `for<>`.
  punct(x.lt, '<', out);
  to_tokens(x.lifetimes, out);
  punct(x.gt, '>', out);
}

void to_tokens(const TraitBound& x, TokenStream& out) {
  // Collected apart because the optional parentheses enclose the modifiers and lifetimes too, as
  // in `(?for<'a> Trait<'a>)`.
  TokenStream inner;
  if (x.tilde_const) {
    punct(*x.tilde_const, '~', inner);
    // A missing `const` takes the span of the `~`, so that both point at the same place.
    keyword(x.const_kw ? *x.const_kw : Ident("", x.tilde_const->span), "const", inner);
  }
  if (x.question) punct(*x.question, '?', inner);
  to_tokens(x.lifetimes, inner);
  to_tokens(x.path, inner);
  if (x.paren) {
    group(Delimiter::Parenthesis, *x.paren, std::move(inner), out);
  } else {
    out.extend(std::move(inner));
  }
}

void to_tokens(const TypeParamBound& x, TokenStream& out) {
  std::visit([&](const auto& b) { to_tokens(b, out); }, x.v);
}

void to_tokens(const LifetimeParam& x, TokenStream& out) {
  attrs(x.attrs, out);
  to_tokens(x.lifetime, out);
  colon_bounds(x.colon, x.bounds, out);
}

void to_tokens(const TypeParam& x, TokenStream& out) {
  attrs(x.attrs, out);
  out.push(x.ident);
  colon_bounds(x.colon, x.bounds, out);
  // The default decides whether `=` appears; a stored `=` without a default is left out.
  if (x.default_) {
    punct(x.eq ? *x.eq : Punct(), '=', out);
    to_tokens(*x.default_, out);
  }
}

void to_tokens(const ConstParam& x, TokenStream& out) {
  attrs(x.attrs, out);
  keyword(x.const_kw, "const", out);
  out.push(x.ident);
  punct(x.colon, ':', out);
  to_tokens(x.ty, out);
  if (x.default_) {
    punct(x.eq ? *x.eq : Punct(), '=', out);
    to_tokens(*x.default_, out);
  }
}

void to_tokens(const GenericParam& x, TokenStream& out) {
  std::visit([&](const auto& p) { to_tokens(p, out); }, x.v);
}

void to_tokens(const WherePredicate& x, TokenStream& out) {
  if (const auto* t = std::get_if<PredicateType>(&x.v)) {
    to_tokens(t->lifetimes, out);
    to_tokens(t->bounded_ty, out);
    punct(t->colon, ':', out);
    to_tokens(t->bounds, out);
  } else if (const auto* l = std::get_if<PredicateLifetime>(&x.v)) {
    to_tokens(l->lifetime, out);
    punct(l->colon, ':', out);
    to_tokens(l->bounds, out);
  }
}

void to_tokens(const WhereClause& x, TokenStream& out) {
  if (x.predicates.empty()) return;
  keyword(x.where_kw, "where", out);
  to_tokens(x.predicates, out);
}

void to_tokens(const Generics& x, TokenStream& out) {
  // A written `<>` is kept, since `lt` is then set; parameters added without brackets get both
  // made up.
  if (!x.lt && x.params.empty()) return;
  punct(x.lt ? *x.lt : Punct(), '<', out);
  to_tokens(x.params, out);
  punct(x.gt ? *x.gt : Punct(), '>', out);
}

void to_tokens(const Type& x, TokenStream& out) { std::visit(TypePrinter{out}, x.v); }

void to_tokens(const BareFnArg& x, TokenStream& out) {
  attrs(x.attrs, out);
  if (x.name) {
    // An empty name prints as `_`, so the argument stays well formed before its colon.
    keyword(x.name->first, "_", out);
    punct(x.name->second, ':', out);
  }
  to_tokens(x.ty, out);
}

void to_tokens(const Lit& x, TokenStream& out) {
  in_groups(x.groups, out, [&x](TokenStream& o) { o.push(x.token); });
}

void to_tokens(const LitStr& x, TokenStream& out) { out.push(x.token); }

void to_tokens(const Meta& x, TokenStream& out) {
  in_groups(x.groups, out, [&x](TokenStream& o) {
    // A meta that is neither a list nor a name with a value is just its path, as in `#[test]`.
    to_tokens(x.path, o);
    if (const MetaList* l = x.list()) {
      group(Delimiter::Parenthesis, l->paren, tokens_of(l->nested), o);
    } else if (const MetaNameValue* nv = x.name_value()) {
      punct(nv->eq, '=', o);
      to_tokens(nv->lit, o);
    }
  });
}

void to_tokens(const NestedMeta& x, TokenStream& out) {
  std::visit([&](const auto& m) { to_tokens(m, out); }, x.v);
}

void to_tokens(const Attribute& x, TokenStream& out) {
  punct(x.pound, '#', out);
  if (x.bang) punct(*x.bang, '!', out);
  TokenStream inner;
  // The groups lie inside the brackets and wrap the path together with the remaining tokens, which
  // are copied unparsed.
  in_groups(x.groups, inner, [&x](TokenStream& o) {
    to_tokens(x.path, o);
    o.extend(x.rest);
  });
  group(Delimiter::Bracket, x.bracket, std::move(inner), out);
}

void to_tokens(const Visibility& x, TokenStream& out) {
  // Inherited visibility matches no branch and adds no tokens, yet any groups it arrived in are
  // still printed, empty.
  in_groups(x.groups, out, [&x](TokenStream& o) {
    if (const auto* p = std::get_if<Visibility::Public>(&x.v)) {
      keyword(p->pub_kw, "pub", o);
    } else if (const auto* c = std::get_if<Visibility::Crate>(&x.v)) {
      keyword(c->crate_kw, "crate", o);
    } else if (const auto* r = std::get_if<Visibility::Restricted>(&x.v)) {
      keyword(r->pub_kw, "pub", o);
      TokenStream inner;
      // `in` is printed only if present: `pub(crate)` has none, while `pub(in a::b)` does.
      if (r->in_kw) keyword(*r->in_kw, "in", inner);
      to_tokens(r->path, inner);
      group(Delimiter::Parenthesis, r->paren, std::move(inner), o);
    }
  });
}

void to_tokens(const Field& x, TokenStream& out) {
  attrs(x.attrs, out);
  to_tokens(x.vis, out);
  // The name decides whether there is a colon: a tuple field has neither and prints just its type.
  if (x.ident) {
    out.push(*x.ident);
    punct(x.colon ? *x.colon : Punct(), ':', out);
  }
  to_tokens(x.ty, out);
}

void to_tokens(const Fields& x, TokenStream& out) {
  switch (x.kind) {
    case Fields::Kind::Named:
      group(Delimiter::Brace, x.group, tokens_of(x.fields), out);
      break;
    case Fields::Kind::Unnamed:
      group(Delimiter::Parenthesis, x.group, tokens_of(x.fields), out);
      break;
    case Fields::Kind::Unit:
      // A unit prints nothing, not even a semicolon; that is added by the struct branch of
      // `DeriveInput`, as an enum variant must not have one.
      break;
  }
}

void to_tokens(const Variant& x, TokenStream& out) {
  attrs(x.attrs, out);
  out.push(x.ident);
  to_tokens(x.fields, out);
  if (x.discriminant) {
    punct(x.discriminant->first, '=', out);
    to_tokens(x.discriminant->second, out);
  }
}

void to_tokens(const DeriveInput& x, TokenStream& out) {
  attrs(x.attrs, out);
  to_tokens(x.vis, out);
  if (const auto* s = std::get_if<DataStruct>(&x.data)) {
    keyword(s->struct_kw, "struct", out);
    out.push(x.ident);
    to_tokens(x.generics, out);
    // The place of the where clause depends on the kind: before the braces in `struct S<T> where
    // T: Copy { .. }`, but after the parentheses in `struct S<T>(T) where T: Copy;`. Only the last
    // two kinds end in a semicolon.
    switch (s->fields.kind) {
      case Fields::Kind::Named:
        where_then(x.generics.where_clause, out);
        to_tokens(s->fields, out);
        break;
      case Fields::Kind::Unnamed:
        to_tokens(s->fields, out);
        where_then(x.generics.where_clause, out);
        semi(s->semi, out);
        break;
      case Fields::Kind::Unit:
        where_then(x.generics.where_clause, out);
        semi(s->semi, out);
        break;
    }
  } else if (const auto* e = std::get_if<DataEnum>(&x.data)) {
    keyword(e->enum_kw, "enum", out);
    out.push(x.ident);
    to_tokens(x.generics, out);
    where_then(x.generics.where_clause, out);
    group(Delimiter::Brace, e->brace, tokens_of(e->variants), out);
  } else if (const auto* u = std::get_if<DataUnion>(&x.data)) {
    keyword(u->union_kw, "union", out);
    out.push(x.ident);
    to_tokens(x.generics, out);
    where_then(x.generics.where_clause, out);
    // The fields are put in braces directly, whatever their `kind` says.
    group(Delimiter::Brace, u->fields.group, tokens_of(u->fields.fields), out);
  }
}

void to_tokens(const ExprPath& x, TokenStream& out) { qself_path(x.qself, x.path, out); }

void to_tokens(const BorrowedLifetimes& x, TokenStream& out) { to_tokens(x.lifetimes, out); }

// ---- Generics split for an impl ----------------------------------------------------------------

SplitGenerics split_for_impl(const Generics& g) {
  // The result holds pointers into `g` and copies nothing, so `g` must outlive it and must not be
  // a temporary.
  const WhereClause* w = g.where_clause ? &*g.where_clause : nullptr;
  return SplitGenerics{ImplGenerics{&g}, TypeGenerics{&g}, w};
}

void to_tokens(const ImplGenerics& x, TokenStream& out) {
  split_params(
      *x.g, false,
      [&](const GenericParam& p) {
        // Spelled out instead of calling the parameter's own printer, which would add the default:
        // `T: Copy = u8` must come out as `T: Copy`. A change to how type or const parameters
        // print has to be repeated here.
        if (const auto* t = std::get_if<TypeParam>(&p.v)) {
          attrs(t->attrs, out);
          out.push(t->ident);
          colon_bounds(t->colon, t->bounds, out);
        } else if (const auto* c = std::get_if<ConstParam>(&p.v)) {
          attrs(c->attrs, out);
          keyword(c->const_kw, "const", out);
          out.push(c->ident);
          punct(c->colon, ':', out);
          to_tokens(c->ty, out);
        } else {
          to_tokens(p, out);  // lifetimes have no defaults
        }
      },
      out);
}

void to_tokens(const TypeGenerics& x, TokenStream& out) {
  split_params(
      *x.g, x.turbofish,
      [&](const GenericParam& p) {
        if (const auto* l = std::get_if<LifetimeParam>(&p.v)) {
          // Prints the inner lifetime, not the parameter, which would bring its attributes and
          // bounds along: `'a: 'b` comes out as `'a`.
          to_tokens(l->lifetime, out);
        } else if (const auto* t = std::get_if<TypeParam>(&p.v)) {
          out.push(t->ident);
        } else if (const auto* c = std::get_if<ConstParam>(&p.v)) {
          out.push(c->ident);
        }
      },
      out);
}

// Lets callers print `SplitGenerics::where_clause` without testing it for null first.
void to_tokens(const WhereClause* x, TokenStream& out) {
  if (x != nullptr) to_tokens(*x, out);
}

}  // namespace syntax

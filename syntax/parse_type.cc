// Types, paths, generics, bounds and where clauses.
#include <string_view>
#include <utility>

#include "syntax/parse_cursor.h"

namespace syntax::parsing {

namespace {

// An identifier that can start a path segment in a type or expression: any plain identifier
// and the path keywords.
bool is_segment_ident(const Cursor& c, size_t n = 0) {
  const TokenTree* t = c.peek(n);
  const Ident* i = t != nullptr ? t->ident() : nullptr;
  if (i == nullptr) return false;
  // Raw identifiers pass whatever their text. `_` is in the keyword table and fails here, so
  // `parse_type` has to handle it before it tries a path.
  if (i->raw || !is_keyword(i->text)) return true;
  return i->text == "self" || i->text == "super" || i->text == "crate" || i->text == "Self";
}

Ident expect_segment_ident(Cursor& c, PathStyle style) {
  // Module style skips the keyword test, so a path such as `a::type` is accepted there and refused
  // in the other styles.
  if (style == PathStyle::Mod) return c.expect_any_ident();
  if (!is_segment_ident(c)) c.fail_expected("identifier");
  return *c.advance().ident();
}

Punctuated<TypeParamBound> parse_bounds(Cursor& c, bool allow_plus, bool allow_empty);

// `parse_type` with `+` bounds allowed, as a one-argument function for the list parsers.
Type parse_any_type(Cursor& c) { return parse_type(c); }

ReturnType parse_return_type(Cursor& c) {
  ReturnType r;
  // Without an arrow nothing is consumed and the result stays empty, so callers can call this
  // unconditionally.
  if (!c.is_rarrow()) return r;
  Punct minus = *c.advance().punct();
  Punct gt = *c.advance().punct();
  r.arrow = RArrow{minus, gt};
  // `+` is not allowed here: in the bounds `Fn(A) -> dyn B + C` the return type stops after `B`,
  // and `C` becomes the next bound of the enclosing list.
  r.ty = Box<Type>(parse_type(c, false));
  return r;
}

// A const generic argument: a literal, a negated literal, `true`/`false` or a block, or a
// `literal` or `expr` fragment holding one of those.
bool is_const_arg(const Cursor& c) {
  if (const TokenStream* inner = c.invisible_contents()) {
    Cursor in = c.look_into(*inner);
    // The size test makes sure the fragment holds nothing besides the argument: `-5` needs two
    // tokens and `5` one, while `1 + 2` has three and is not accepted.
    return inner->size() == (in.is_punct('-') ? 2u : 1u) && is_const_arg(in);
  }
  return c.is_literal() || c.is_bool_lit() || (c.is_punct('-') && c.is_literal(1)) ||
         c.group_at(Delimiter::Brace) != nullptr;
}

// `Item = T` and `Item: Bound` start like a type; the type parsed first is turned into the
// binding when `=` or `:` follows a lone identifier, so nothing is parsed twice.
const PathSegment* binding_head(const Type& ty) {
  // The result points into `ty`, so it has to be used before `ty` is moved from or destroyed. A
  // qualified, global or multi-segment path cannot be the name in a binding.
  const TypePath* tp = ty.as<TypePath>();
  if (tp == nullptr || tp->qself || tp->path.leading_colon || tp->path.segments.size() != 1) {
    return nullptr;
  }
  const PathSegment& seg = tp->path.segments.items[0];
  if (seg.ident.raw == false && is_keyword(seg.ident.text)) return nullptr;
  if (seg.arguments.is_none()) return &seg;
  // `Item<'a>` may head a binding; `Item::<'a>` and the parenthesized form `Item(A)` may not.
  const auto* angle = std::get_if<AngleBracketedArgs>(&seg.arguments.v);
  return angle != nullptr && !angle->colon2 ? &seg : nullptr;
}

std::optional<AngleBracketedArgs> binding_generics(const PathSegment& seg) {
  if (const auto* angle = std::get_if<AngleBracketedArgs>(&seg.arguments.v)) return *angle;
  return std::nullopt;
}

GenericArgument parse_generic_arg(Cursor& c) {
  // Lifetimes and constants are tested before types because `parse_type` refuses the tokens they
  // start with, such as an apostrophe, a literal or a brace group.
  if (c.is_lifetime()) return GenericArgument{c.expect_lifetime()};
  if (is_const_arg(c)) {
    Expr e;
    // A negated literal is two tokens; a literal, a block or a fragment is one. A fragment is
    // stored with its invisible group still around it.
    if (c.is_punct('-')) e.tokens.push(c.advance());
    e.tokens.push(c.advance());
    return GenericArgument{std::move(e)};
  }
  Type ty = parse_type(c);
  if (const PathSegment* seg = binding_head(ty)) {
    // Excludes `==` and `=>`. With `Item == T` the argument ends as the plain type `Item`, and
    // `parse_angle_list` then reports that it expected `>`.
    bool eq = c.is_punct('=') && !c.is_punct('=', 1) && !c.is_punct('>', 1);
    if (eq) {
      AssocType a;
      a.ident = seg->ident;
      a.generics = binding_generics(*seg);
      a.eq = *c.advance().punct();
      a.ty = Box<Type>(parse_type(c));
      return GenericArgument{Box<AssocType>(std::move(a))};
    }
    if (c.is_lone_colon()) {
      Constraint k;
      k.ident = seg->ident;
      k.generics = binding_generics(*seg);
      k.colon = *c.advance().punct();
      // At least one bound is required here, unlike after the colon of a type parameter or a where
      // predicate.
      k.bounds = parse_bounds(c, true, false);
      return GenericArgument{Box<Constraint>(std::move(k))};
    }
  }
  // `ty` may be moved now, since no pointer from `binding_head` is in use past this point.
  return GenericArgument{Box<Type>(std::move(ty))};
}

AngleBracketedArgs parse_angle_args(Cursor& c, std::optional<Colon2> colon2) {
  AngleBracketedArgs a;
  // Keeping the `::` records which form was written; `binding_head` uses it to tell `A::<T>` from
  // `A<T>`.
  a.colon2 = std::move(colon2);
  a.lt = c.expect_punct('<');
  a.gt = parse_angle_list(c, a.args, parse_generic_arg);
  return a;
}

ParenthesizedArgs parse_paren_args(Cursor& c) {
  const Group& g = c.expect_group(Delimiter::Parenthesis);
  ParenthesizedArgs p;
  p.paren = g.span;
  Cursor in = c.enter(g);
  parse_comma_list(in, p.inputs, parse_any_type);
  // The arrow follows the parentheses, so it is read from the outer cursor `c`, not from `in`.
  p.output = parse_return_type(c);
  return p;
}

PathSegment parse_segment(Cursor& c, PathStyle style) {
  PathSegment seg;
  seg.ident = expect_segment_ident(c, style);
  if (style == PathStyle::Mod) return seg;
  // A bare `<` opens arguments in type style only; in expression style it is left for the caller,
  // as it could be a comparison. Both styles accept `::<`, where the `<` is at offset 2 because
  // `::` is two tokens. A `::` without `<` stays in place for `parse_segments` to read as a
  // separator.
  if (style == PathStyle::Type && c.is_punct('<')) {
    seg.arguments.v = parse_angle_args(c, std::nullopt);
  } else if (c.is_colon2() && c.is_punct('<', 2)) {
    Colon2 colon2 = c.take_colon2();
    seg.arguments.v = parse_angle_args(c, colon2);
  } else if (style == PathStyle::Type && c.group_at(Delimiter::Parenthesis) != nullptr) {
    seg.arguments.v = parse_paren_args(c);
  }
  return seg;
}

// Segments after an optional leading `::` (already stored in `p`): at least one.
void parse_segments(Cursor& c, Path& p, PathStyle style) {
  p.segments.items.push_back(parse_segment(c, style));
  // Each `::` must be followed by a segment, so `a::` fails with an error that expects an
  // identifier.
  while (c.is_colon2()) {
    p.segments.seps.push_back(c.take_colon2());
    p.segments.items.push_back(parse_segment(c, style));
  }
}

BoundLifetimes parse_bound_lifetimes(Cursor& c);

// A trait bound after its optional parentheses.
TraitBound parse_trait_bound(Cursor& c) {
  // The modifiers are optional but have a fixed order: `~const`, `?`, `for<...>`, then the path.
  // In `for<'a> ?A` the path parser meets the `?` and fails.
  TraitBound b;
  if (c.is_punct('~') && c.is_keyword("const", 1)) {
    b.tilde_const = *c.advance().punct();
    b.const_kw = *c.advance().ident();
  }
  if (c.is_punct('?')) b.question = *c.advance().punct();
  if (c.is_keyword("for")) b.lifetimes = parse_bound_lifetimes(c);
  b.path = parse_path(c, PathStyle::Type);
  return b;
}

TypeParamBound parse_bound(Cursor& c) {
  DepthGuard guard(c);
  if (c.is_lifetime()) return TypeParamBound{c.expect_lifetime()};
  // The parentheses hold exactly one trait bound: `(A + B)` leaves `+ B` for `expect_end` to
  // refuse, and `('a)` fails because a path is expected.
  if (const Group* g = c.group_at(Delimiter::Parenthesis)) {
    c.advance();
    Cursor in = c.enter(*g);
    TraitBound b = parse_trait_bound(in);
    in.expect_end();
    b.paren = g->span;
    return TypeParamBound{std::move(b)};
  }
  return TypeParamBound{parse_trait_bound(c)};
}

bool can_begin_type(const Cursor& c) {
  const TokenTree* t = c.peek();
  if (t == nullptr) return false;
  // A brace group has to answer false: in `where T: A, { ... }` it is what ends the clause after
  // the trailing comma.
  if (const Group* g = t->group()) return g->delimiter != Delimiter::Brace;
  if (t->is_literal()) return false;
  if (t->is_ident()) {
    const Ident& i = *t->ident();
    if (i.raw || !is_keyword(i.text)) return true;
    // These keywords and the puncts below match the branches of `parse_type`. A form added there
    // but not here would make a where clause end too early.
    for (std::string_view w : {"_", "fn", "unsafe", "extern", "for", "impl"}) {
      if (i.text == w) return true;
    }
    return is_segment_ident(c);
  }
  return c.is_punct('&') || c.is_punct('*') || c.is_punct('!') || c.is_punct('<') || c.is_colon2();
}

// An invisible group here is a `lifetime`, `path` or `ty` fragment.
bool can_begin_bound(const Cursor& c) {
  // Tells an empty list from a filled one and a trailing `+` from a separating one. Tokens such as
  // `,`, `=`, `>` and `{` answer false and so end the bounds.
  return c.is_lifetime() || c.is_punct('?') || c.is_punct('~') || c.is_colon2() ||
         c.group_at(Delimiter::Parenthesis) != nullptr || c.group_at(Delimiter::None) != nullptr ||
         c.is_keyword("for") || is_segment_ident(c);
}

// Bounds separated by `+`; a trailing `+` is kept. Without `allow_plus` there is one bound.
Punctuated<TypeParamBound> parse_bounds(Cursor& c, bool allow_plus, bool allow_empty) {
  Punctuated<TypeParamBound> out;
  if (allow_empty && !can_begin_bound(c)) return out;
  // Parsed without a test when an empty list is not allowed, so that a missing bound is reported
  // as an error by `parse_bound`.
  out.items.push_back(parse_bound(c));
  while (allow_plus && c.is_punct('+')) {
    out.seps.push_back(*c.advance().punct());
    // For `A + B + >` the loop stops here with two items and two separators; equal counts are what
    // shows the trailing `+`.
    if (!can_begin_bound(c)) break;
    out.items.push_back(parse_bound(c));
  }
  return out;
}

// Lifetimes separated by `+` after `'a:`; may be empty, a trailing `+` is kept.
Punctuated<Lifetime> parse_lifetime_bounds(Cursor& c) {
  Punctuated<Lifetime> out;
  while (c.is_lifetime()) {
    out.items.push_back(c.expect_lifetime());
    // Without this break, `'a: 'b 'c` would be read as two bounds with no `+` between them.
    if (!c.is_punct('+')) break;
    out.seps.push_back(*c.advance().punct());
  }
  return out;
}

// The attributes come from the caller, which in a generic parameter list must read them before it
// can see what kind of parameter follows.
LifetimeParam parse_lifetime_param(Cursor& c, std::vector<Attribute> attrs) {
  LifetimeParam p;
  p.attrs = std::move(attrs);
  p.lifetime = c.expect_lifetime();
  if (c.is_lone_colon()) {
    p.colon = *c.advance().punct();
    p.bounds = parse_lifetime_bounds(c);
  }
  return p;
}

BoundLifetimes parse_bound_lifetimes(Cursor& c) {
  BoundLifetimes b;
  b.for_kw = c.expect_keyword("for");
  b.lt = c.expect_punct('<');
  // `for<>` gives an empty list; anything but lifetimes, as in `for<T>`, fails in
  // `expect_lifetime`.
  b.gt = parse_angle_list(
      c, b.lifetimes, [](Cursor& lc) { return parse_lifetime_param(lc, parse_outer_attrs(lc)); });
  return b;
}

// ---- Type forms -----------------------------------------------------------------------------

Type parse_paren_or_tuple(Cursor& c) {
  // The comma decides the form: `()` is an empty tuple, `(A)` a parenthesized type and `(A,)` a
  // tuple of one element.
  const Group& g = *c.advance().group();
  Cursor in = c.enter(g);
  if (in.eof()) return Type{TypeTuple{g.span, {}}};
  Type first = parse_type(in);
  if (in.eof()) return Type{TypeParen{g.span, Box<Type>(std::move(first))}};
  TypeTuple t;
  t.paren = g.span;
  t.elems.items.push_back(std::move(first));
  // The first comma is taken by hand because one element has already been parsed. For `(A,)` the
  // list parser then finds the end at once and adds nothing.
  t.elems.seps.push_back(in.expect_punct(','));
  parse_comma_list(in, t.elems, parse_any_type);
  return Type{std::move(t)};
}

Type parse_slice_or_array(Cursor& c) {
  const Group& g = *c.advance().group();
  Cursor in = c.enter(g);
  Type elem = parse_type(in);
  // Nothing after the element means a slice, `[T]`; otherwise a `;` and a length must follow.
  if (in.eof()) return Type{TypeSlice{g.span, Box<Type>(std::move(elem))}};
  TypeArray a;
  a.bracket = g.span;
  a.elem = Box<Type>(std::move(elem));
  a.semi = in.expect_punct(';');
  // `[T;]` has to be caught here, as `take_until` at the end returns an empty stream without an
  // error.
  if (in.eof()) in.fail_expected("expression");
  a.len.tokens = in.take_until("");
  return Type{std::move(a)};
}

Type parse_reference(Cursor& c) {
  TypeReference r;
  // Takes one `&` whatever its spacing, so `&&T` becomes a reference to a reference: the second
  // `&` starts the inner type.
  r.and_ = *c.advance().punct();
  if (c.is_lifetime()) r.lifetime = c.expect_lifetime();
  if (c.is_keyword("mut")) r.mut_kw = *c.advance().ident();
  // In `&dyn A + B` the referenced type ends after `A`, and the `+` is left to the caller.
  r.elem = Box<Type>(parse_type(c, false));
  return Type{std::move(r)};
}

Type parse_ptr(Cursor& c) {
  TypePtr p;
  p.star = *c.advance().punct();
  // Unlike the `mut` of a reference, the qualifier is mandatory, so `*T` is refused.
  if (!c.is_keyword("const") && !c.is_keyword("mut")) c.fail_one_of("`const`, `mut`");
  p.const_or_mut = *c.advance().ident();
  p.elem = Box<Type>(parse_type(c, false));
  return Type{std::move(p)};
}

BareFnArg parse_bare_fn_arg(Cursor& c) {
  BareFnArg a;
  a.attrs = parse_outer_attrs(c);
  const TokenTree* t = c.peek();
  const Ident* i = t != nullptr ? t->ident() : nullptr;
  // `_` counts as a keyword in the table but is a valid argument name, hence the extra test.
  bool nameable = i != nullptr && (i->raw || !is_keyword(i->text) || i->text == "_");
  // Both tokens are checked before either is consumed. `x: T` has a name, while in `a::B` the
  // colon at offset 1 starts a `::`, so the whole is parsed as a type.
  if (nameable && c.is_lone_colon(1)) {
    Ident name = *c.advance().ident();
    Punct colon = *c.advance().punct();
    a.name = std::make_pair(std::move(name), colon);
  }
  a.ty = Box<Type>(parse_type(c));
  return a;
}

// The optional name after `extern`, or a `literal` fragment holding it.
Abi parse_abi_name(Cursor& c) {
  if (c.group_at(Delimiter::None) != nullptr) return parse_in_group(c, parse_abi_name);
  Abi abi;
  // With no literal nothing is consumed, so `extern fn()` gives an `Abi` without a name.
  if (c.is_literal()) abi.name = *c.advance().literal();
  return abi;
}

Type parse_bare_fn(Cursor& c) {
  TypeBareFn f;
  if (c.is_keyword("for")) f.lifetimes = parse_bound_lifetimes(c);
  if (c.is_keyword("unsafe")) f.unsafe_kw = *c.advance().ident();
  if (c.is_keyword("extern")) {
    // Held back until the name is parsed, because assigning the result of `parse_abi_name`
    // replaces the whole `Abi`.
    Ident extern_kw = *c.advance().ident();
    f.abi = parse_abi_name(c);
    f.abi->extern_kw = std::move(extern_kw);
  }
  f.fn_kw = c.expect_keyword("fn");
  const Group& g = c.expect_group(Delimiter::Parenthesis);
  f.paren = g.span;
  Cursor in = c.enter(g);
  while (!in.eof()) {
    if (in.is_dot3()) {
      Puncts<3> dots;
      for (Punct& p : dots) p = *in.advance().punct();
      f.variadic = dots;
      // The dots must come last: `(A, ...)` is accepted, while even a comma after them is refused.
      in.expect_end();
      break;
    }
    f.inputs.items.push_back(parse_bare_fn_arg(in));
    if (in.eof()) break;
    f.inputs.seps.push_back(in.expect_punct(','));
  }
  f.output = parse_return_type(c);
  return Type{std::move(f)};
}

Type parse_path_or_macro(Cursor& c) {
  TypePath tp;
  tp.path = parse_path(c, PathStyle::Type);
  // Looked up after the path has been consumed, so offset 1 is the token behind a possible `!`.
  const TokenTree* body = c.peek(1);
  // Without a visible group after it the `!` is not consumed and the path stands as a plain type.
  if (c.is_punct('!') && body != nullptr && body->is_group() &&
      body->group()->delimiter != Delimiter::None) {
    TypeMacro m;
    m.path = std::move(tp.path);
    m.bang = *c.advance().punct();
    m.body = *c.advance().group();
    return Type{std::move(m)};
  }
  return Type{std::move(tp)};
}

}  // namespace

Type parse_type(Cursor& c, bool allow_plus) {
  // Types nest through this function, so each level of `&&&T` or `A<B<C>>` takes one step of the
  // shared depth limit.
  DepthGuard guard(c);
  const TokenTree* t = c.peek();
  if (t == nullptr) c.fail_expected("type");
  if (const Group* g = t->group()) {
    switch (g->delimiter) {
      case Delimiter::Parenthesis:
        return parse_paren_or_tuple(c);
      case Delimiter::Bracket:
        return parse_slice_or_array(c);
      case Delimiter::None: {
        c.advance();
        Cursor in = c.enter(*g);
        // `+` is allowed again inside the group whatever `allow_plus` says, as the group marks
        // where the bounds end: a fragment holding `dyn A + B` after `&` keeps both bounds.
        Type elem = parse_type(in);
        in.expect_end();
        return Type{TypeGroup{g->span, Box<Type>(std::move(elem))}};
      }
      case Delimiter::Brace:
        c.fail_expected("type");
    }
  }
  if (const Punct* p = t->punct()) {
    if (p->ch == '&') return parse_reference(c);
    if (p->ch == '*') return parse_ptr(c);
    if (p->ch == '!') return Type{TypeNever{*c.advance().punct()}};
    if (p->ch == '<') {
      TypePath tp;
      tp.qself = parse_qself(c);
      // The `::` after the `>` is required and goes into `leading_colon`, so together with a
      // `qself` that field does not mean a global path. `parse_segments` is used directly because
      // the `::` has been taken.
      tp.path.leading_colon = c.expect_colon2();
      parse_segments(c, tp.path, PathStyle::Type);
      return Type{std::move(tp)};
    }
    if (c.is_colon2()) return parse_path_or_macro(c);
    c.fail_expected("type");
  }
  if (const Ident* i = t->ident(); i != nullptr && !i->raw) {
    // A view compares its length before calling anything; a string compares through a call.
    const std::string_view w = i->text;
    if (w == "_") return Type{TypeInfer{*c.advance().ident()}};
    if (w == "fn" || w == "unsafe" || w == "extern" || w == "for") return parse_bare_fn(c);
    // `dyn` is not in the keyword table and can be an ordinary name: `dyn::A`, `dyn<T>` and
    // `dyn!(...)` fall through to the path parser.
    if ((w == "dyn" && !c.is_colon2(1) && !c.is_punct('<', 1) && !c.is_punct('!', 1)) ||
        w == "impl") {
      // `w` views the token in the stream, which `advance` does not change, so it can be compared
      // again below.
      Ident kw = *c.advance().ident();
      Punctuated<TypeParamBound> bounds = parse_bounds(c, allow_plus, false);
      if (w == "impl") return Type{TypeImplTrait{std::move(kw), std::move(bounds)}};
      return Type{TypeTraitObject{std::move(kw), std::move(bounds)}};
    }
  }
  if (is_segment_ident(c)) return parse_path_or_macro(c);
  c.fail_expected("type");
}

Path parse_path(Cursor& c, PathStyle style) {
  // A `path` fragment, or a `ty` one that names a path, stands for the whole path.
  if (c.group_at(Delimiter::None) != nullptr) {
    // The group is the whole path: segments that follow it, as in a fragment and then `::X`, are
    // not read and stay for the caller.
    return parse_in_group(c, [style](Cursor& in) { return parse_path(in, style); });
  }
  Path p;
  if (c.is_colon2()) p.leading_colon = c.take_colon2();
  parse_segments(c, p, style);
  return p;
}

QSelf parse_qself(Cursor& c) {
  QSelf q;
  q.lt = c.expect_punct('<');
  q.ty = Box<Type>(parse_type(c));
  // The `as` part is optional: `<T>::f` leaves `as_kw` and `trait_path` unset.
  if (c.is_keyword("as")) {
    q.as_kw = *c.advance().ident();
    q.trait_path = Box<Path>(parse_path(c, PathStyle::Type));
  }
  q.gt = c.expect_punct('>');
  return q;
}

ExprPath parse_expr_path(Cursor& c) {
  ExprPath e;
  if (c.is_punct('<')) {
    e.qself = parse_qself(c);
    e.path.leading_colon = c.expect_colon2();
    // Expression style applies to the segments after the `>` only; the trait path inside is read
    // in type style, so `<T as Tr<A>>::f::<U>` is accepted.
    parse_segments(c, e.path, PathStyle::Expr);
    return e;
  }
  e.path = parse_path(c, PathStyle::Expr);
  return e;
}

Generics parse_generic_params(Cursor& c) {
  Generics g;
  // With no `<` the result is empty and nothing is consumed.
  if (!c.is_punct('<')) return g;
  g.lt = *c.advance().punct();
  g.gt = parse_angle_list(c, g.params, [](Cursor& pc) {
    // Attributes come first for every kind of parameter. Lifetimes and `const` are tested next,
    // and whatever remains must be a type parameter.
    std::vector<Attribute> attrs = parse_outer_attrs(pc);
    if (pc.is_lifetime()) return GenericParam{parse_lifetime_param(pc, std::move(attrs))};
    if (pc.is_keyword("const")) {
      ConstParam p;
      p.attrs = std::move(attrs);
      p.const_kw = *pc.advance().ident();
      p.ident = pc.expect_ident();
      p.colon = pc.expect_punct(':');
      p.ty = Box<Type>(parse_type(pc));
      if (pc.is_punct('=')) {
        p.eq = *pc.advance().punct();
        // The default is kept as raw tokens up to the next `,` or `>` of this list. In `{ A > 1 }`
        // the `>` is inside the brace group and does not end it.
        Expr e{pc.take_until(",>")};
        if (e.tokens.empty()) pc.fail_expected("expression");
        p.default_ = std::move(e);
      }
      return GenericParam{std::move(p)};
    }
    TypeParam p;
    p.attrs = std::move(attrs);
    p.ident = pc.expect_ident();
    if (pc.is_lone_colon()) {
      p.colon = *pc.advance().punct();
      // The bounds may be empty, so `T:` and `T: = A` are accepted.
      p.bounds = parse_bounds(pc, true, true);
    }
    if (pc.is_punct('=')) {
      p.eq = *pc.advance().punct();
      p.default_ = Box<Type>(parse_type(pc));
    }
    return GenericParam{std::move(p)};
  });
  return g;
}

WhereClause parse_where_clause(Cursor& c) {
  WhereClause w;
  w.where_kw = c.expect_keyword("where");
  while (true) {
    if (c.is_lifetime()) {
      PredicateLifetime p;
      p.lifetime = c.expect_lifetime();
      p.colon = c.expect_punct(':');
      p.bounds = parse_lifetime_bounds(c);
      w.predicates.items.push_back(WherePredicate{std::move(p)});
    } else {
      // A predicate starts with `for` or a type; anything else ends the clause.
      if (!can_begin_type(c)) break;
      PredicateType p;
      // Taken before the type, since `parse_type` would read a leading `for` as the start of a
      // function type and insist on `fn`. This is what lets `for<'a> F: A<'a>` parse.
      if (c.is_keyword("for")) p.lifetimes = parse_bound_lifetimes(c);
      p.bounded_ty = Box<Type>(parse_type(c));
      p.colon = c.expect_punct(':');
      p.bounds = parse_bounds(c, true, true);
      w.predicates.items.push_back(WherePredicate{std::move(p)});
    }
    // A predicate without a comma after it ends the clause. After a comma the loop tests again, so
    // a trailing comma is allowed, and so is a `where` with no predicates.
    if (!c.is_punct(',')) break;
    w.predicates.seps.push_back(*c.advance().punct());
  }
  return w;
}

BorrowedLifetimes parse_borrowed_lifetimes(Cursor& c) {
  BorrowedLifetimes b;
  b.lifetimes.items.push_back(c.expect_lifetime());
  // Needs at least one lifetime and takes no trailing `+`: `'a +` fails, unlike in
  // `parse_lifetime_bounds`.
  while (c.is_punct('+')) {
    b.lifetimes.seps.push_back(*c.advance().punct());
    b.lifetimes.items.push_back(c.expect_lifetime());
  }
  return b;
}

}  // namespace syntax::parsing

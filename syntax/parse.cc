// Derive inputs, attributes, meta items, literals, and the public entry points.
#include "syntax/parse.h"

#include <utility>

#include "syntax/literal.h"
#include "syntax/parse_cursor.h"

namespace syntax {

namespace parsing {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The kind a literal's text has; absent for text that is no literal we accept.
std::optional<Lit::Kind> classify(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char c0 = text[0];
  char c1 = text.size() > 1 ? text[1] : '\0';
  if (c0 == '"' || (c0 == 'r' && (c1 == '"' || c1 == '#'))) {
    if (!decode_str(text)) return std::nullopt;
    return Lit::Kind::Str;
  }
  if (c0 == 'b' && (c1 == '"' || c1 == 'r')) {
    if (!decode_byte_str(text)) return std::nullopt;
    return Lit::Kind::ByteStr;
  }
  if (c0 == 'b' && c1 == '\'') return Lit::Kind::Byte;
  if (c0 == '\'') return Lit::Kind::Char;
  if (!is_digit(c0)) return std::nullopt;
  if (c0 == '0' && (c1 == 'x' || c1 == 'o' || c1 == 'b')) return Lit::Kind::Int;
  size_t i = 0;
  while (i < text.size() && (is_digit(text[i]) || text[i] == '_')) ++i;
  if (i < text.size() && (text[i] == '.' || text[i] == 'e' || text[i] == 'E')) {
    return Lit::Kind::Float;
  }
  if (i < text.size() && text[i] == 'f') return Lit::Kind::Float;  // `1f32`
  return Lit::Kind::Int;
}

Lit lit_of(const TokenTree& t) {
  if (t.is_ident()) return Lit{Lit::Kind::Bool, t};
  std::optional<Lit::Kind> kind = classify(t.literal()->text);
  if (!kind) throw Failure{Error(t.span(), "invalid literal")};
  return Lit{*kind, t};
}

// A `literal` or `expr` fragment is read as the literal it holds; one that holds anything else is
// refused at what it holds.
Lit parse_lit_token(Cursor& c) {
  if (c.group_at(Delimiter::None) != nullptr) return parse_in_group(c, parse_lit_token);
  if (!c.is_literal() && !c.is_bool_lit()) c.fail_expected("literal");
  return lit_of(c.advance());
}

MetaList parse_meta_list(Cursor& c);

// What follows a meta item's path: `(nested, ...)`, `= lit`, or nothing (a word).
void parse_meta_form(Cursor& c, Meta& m) {
  if (c.group_at(Delimiter::Parenthesis) != nullptr) {
    m.form = parse_meta_list(c);
  } else if (c.is_punct('=')) {
    MetaNameValue nv;
    nv.eq = *c.advance().punct();
    nv.lit = parse_lit_token(c);
    m.form = std::move(nv);
  }
}

// An invisible group where a meta item starts is a `meta` fragment, the whole item, unless what
// follows it makes it the item's path (a `path` fragment).
Meta parse_meta_item(Cursor& c) {
  if (c.group_at(Delimiter::None) != nullptr && !c.is_punct('=', 1) &&
      c.group_at(Delimiter::Parenthesis, 1) == nullptr) {
    return parse_in_group(c, parse_meta_item);
  }
  Meta m;
  m.path = parse_path(c, PathStyle::Mod);
  parse_meta_form(c, m);
  return m;
}

NestedMeta parse_nested_meta(Cursor& c) {
  if (c.is_lit()) return NestedMeta{parse_lit_token(c)};
  return NestedMeta{Box<Meta>(parse_meta_item(c))};
}

MetaList parse_meta_list(Cursor& c) {
  DepthGuard guard(c);
  const Group& g = c.expect_group(Delimiter::Parenthesis);
  MetaList list;
  list.paren = g.span;
  Cursor in = c.enter(g);
  parse_comma_list(in, list.nested, parse_nested_meta);
  return list;
}

// Whether the cursor is at a visibility, or at nothing (the inherited visibility).
bool at_visibility(const Cursor& c) {
  return c.eof() || c.is_keyword("pub") || (c.is_keyword("crate") && !c.is_colon2(1));
}

Visibility parse_vis(Cursor& c) {
  // A `vis` fragment, empty for the inherited visibility; any other invisible group here is the
  // type of a tuple field.
  if (const TokenStream* inner = c.invisible_contents();
      inner && at_visibility(c.look_into(*inner))) {
    return parse_in_group(c, parse_vis);
  }
  if (c.is_keyword("pub")) {
    Ident pub_kw = *c.advance().ident();
    if (const Group* g = c.group_at(Delimiter::Parenthesis)) {
      const TokenStream& inner = g->stream;
      const Ident* first = inner.empty() ? nullptr : inner[0].ident();
      if (first != nullptr && inner.size() == 1 &&
          (*first == "crate" || *first == "self" || *first == "super")) {
        c.advance();
        return Visibility{Visibility::Restricted{std::move(pub_kw), g->span, std::nullopt,
                                                 Path::from_ident(*first)}};
      }
      if (first != nullptr && *first == "in") {
        c.advance();
        Cursor in = c.enter(*g);
        Visibility::Restricted r{std::move(pub_kw), g->span, *in.advance().ident(), Path{}};
        r.path = parse_path(in, PathStyle::Mod);
        in.expect_end();
        return Visibility{std::move(r)};
      }
    }
    return Visibility{Visibility::Public{std::move(pub_kw)}};
  }
  if (c.is_keyword("crate") && !c.is_colon2(1)) {
    return Visibility{Visibility::Crate{*c.advance().ident()}};
  }
  return Visibility{Visibility::Inherited{}};
}

Fields parse_fields(Cursor& c, Fields::Kind kind) {
  const Group& g =
      c.expect_group(kind == Fields::Kind::Named ? Delimiter::Brace : Delimiter::Parenthesis);
  Fields out;
  out.kind = kind;
  out.group = g.span;
  Cursor in = c.enter(g);
  parse_comma_list(in, out.fields, [kind](Cursor& fc) {
    Field f;
    f.attrs = parse_outer_attrs(fc);
    f.vis = parse_vis(fc);
    if (kind == Fields::Kind::Named) {
      f.ident = fc.expect_ident();
      if (!fc.is_lone_colon()) fc.fail_expected("`:`");
      f.colon = *fc.advance().punct();
    }
    f.ty = parse_type(fc);
    return f;
  });
  return out;
}

// A discriminant runs to the next comma outside brackets. Besides groups, that leaves out the
// commas between `<` and `>` where those can only be generic arguments: after `::` (a turbofish,
// `f::<A, B>()`) and where an operand is expected (a qualified path, `<T as Tr<A, B>>::C`: the
// first token, or after an operator). Inside them every `<` and `>` is a bracket, as types hold
// no comparisons, except the `>` of `->`. Any other `<` is taken for a comparison (`a < b`, and
// `<<`); so a cast to a generic type, `x as A<B, C>`, is still cut at its comma.
Expr parse_discriminant(Cursor& c) {
  Expr e;
  int angles = 0;
  const Punct* prev = nullptr;  // the previous token, when it is punctuation
  for (bool first = true; !c.eof(); first = false) {
    const Punct* p = c.punct_at();
    if (p != nullptr && p->ch == ',' && angles == 0) break;
    if (p != nullptr && p->ch == '<') {
      bool after_operator =
          prev != nullptr && prev->ch != '<' && prev->ch != '>' && prev->ch != '?';
      if (angles > 0 || first || after_operator) ++angles;
    } else if (p != nullptr && p->ch == '>' && angles > 0) {
      bool arrow = prev != nullptr && prev->ch == '-' && prev->spacing == Spacing::Joint;
      if (!arrow) --angles;
    }
    const TokenTree& t = c.advance();
    prev = t.punct();
    e.tokens.push(t);
  }
  return e;
}

Variant parse_variant(Cursor& c) {
  Variant v;
  v.attrs = parse_outer_attrs(c);
  v.ident = c.expect_ident();
  if (c.group_at(Delimiter::Brace) != nullptr) {
    v.fields = parse_fields(c, Fields::Kind::Named);
  } else if (c.group_at(Delimiter::Parenthesis) != nullptr) {
    v.fields = parse_fields(c, Fields::Kind::Unnamed);
  }
  if (c.is_punct('=')) {
    Punct eq = *c.advance().punct();
    Expr e = parse_discriminant(c);
    if (e.tokens.empty()) c.fail_expected("expression");
    v.discriminant = std::make_pair(eq, std::move(e));
  }
  return v;
}

DataEnum parse_enum_body(Cursor& c, Ident enum_kw) {
  DataEnum d;
  d.enum_kw = std::move(enum_kw);
  const Group& g = c.expect_group(Delimiter::Brace);
  d.brace = g.span;
  Cursor in = c.enter(g);
  parse_comma_list(in, d.variants, parse_variant);
  return d;
}

DataStruct parse_struct_body(Cursor& c, Ident struct_kw, Generics& generics) {
  DataStruct d;
  d.struct_kw = std::move(struct_kw);
  if (c.group_at(Delimiter::Parenthesis) != nullptr) {
    // `struct S<T>(T) where T: X;`: the where clause comes after the fields.
    d.fields = parse_fields(c, Fields::Kind::Unnamed);
    if (c.is_keyword("where")) generics.where_clause = parse_where_clause(c);
    d.semi = c.expect_punct(';');
    return d;
  }
  bool has_where = c.is_keyword("where");
  if (has_where) generics.where_clause = parse_where_clause(c);
  if (c.group_at(Delimiter::Brace) != nullptr) {
    d.fields = parse_fields(c, Fields::Kind::Named);
  } else if (c.is_punct(';')) {
    d.semi = *c.advance().punct();
  } else if (has_where) {
    c.fail_one_of("`{`, `;`");
  } else {
    c.fail_one_of("`where`, `{`, `(`, `;`");
  }
  return d;
}

DeriveInput parse_derive_input(Cursor& c) {
  DeriveInput in;
  in.attrs = parse_outer_attrs(c);
  in.vis = parse_vis(c);
  if (!c.is_keyword("struct") && !c.is_keyword("enum") && !c.is_keyword("union")) {
    c.fail_one_of("`struct`, `enum`, `union`");
  }
  Ident kw = *c.advance().ident();
  in.ident = c.expect_ident();
  in.generics = parse_generic_params(c);
  if (kw == "struct") {
    in.data = parse_struct_body(c, std::move(kw), in.generics);
  } else {
    if (c.is_keyword("where")) in.generics.where_clause = parse_where_clause(c);
    if (kw == "enum") {
      in.data = parse_enum_body(c, std::move(kw));
    } else {
      DataUnion u;
      u.union_kw = std::move(kw);
      u.fields = parse_fields(c, Fields::Kind::Named);
      in.data = std::move(u);
    }
  }
  return in;
}

// Runs `f` over the whole of `ts`, refusing trailing tokens; end-of-input errors inside get
// `eof`.
template <class T, class F>
Result<T> run(const TokenStream& ts, Span eof, F&& f) {
  int depth = 0;
  Cursor c(ts, eof, depth);
  try {
    T v = f(c);
    c.expect_end();
    return Result<T>(std::move(v));
  } catch (Failure& e) {
    return Result<T>(std::move(e.error));
  }
}

template <class T, class F>
Result<T> run(const TokenStream& ts, F&& f) {
  return run<T>(ts, last_span(ts), std::forward<F>(f));
}

}  // namespace

std::vector<Attribute> parse_outer_attrs(Cursor& c) {
  std::vector<Attribute> attrs;
  while (c.is_punct('#')) {
    Attribute a;
    a.pound = *c.advance().punct();
    const Group& g = c.expect_group(Delimiter::Bracket);
    a.bracket = g.span;
    a.bracket_close = g.close;
    Cursor in = c.enter(g);
    // `#[$m]`: a `meta` fragment is the attribute's whole contents.
    while (const Group* inner = in.group_at(Delimiter::None)) {
      if (in.peek(1) != nullptr) break;
      a.groups.push_back(inner->span);
      in.advance();
      in = in.enter(*inner);
    }
    a.path = parse_path(in, PathStyle::Mod);
    a.rest = in.take_until("");
    attrs.push_back(std::move(a));
  }
  return attrs;
}

}  // namespace parsing

using parsing::Cursor;

Result<DeriveInput> parse_derive_input(const TokenStream& ts) {
  return parsing::run<DeriveInput>(ts, [](Cursor& c) { return parsing::parse_derive_input(c); });
}

Result<Type> parse_type(const TokenStream& ts) {
  return parsing::run<Type>(ts, [](Cursor& c) { return parsing::parse_type(c); });
}

Result<Path> parse_path(const TokenStream& ts) {
  return parsing::run<Path>(
      ts, [](Cursor& c) { return parsing::parse_path(c, parsing::PathStyle::Type); });
}

Result<ExprPath> parse_expr_path(const TokenStream& ts) {
  return parsing::run<ExprPath>(ts, [](Cursor& c) { return parsing::parse_expr_path(c); });
}

Result<WhereClause> parse_where_clause(const TokenStream& ts) {
  return parsing::run<WhereClause>(ts, [](Cursor& c) { return parsing::parse_where_clause(c); });
}

Result<BorrowedLifetimes> parse_borrowed_lifetimes(const TokenStream& ts) {
  return parsing::run<BorrowedLifetimes>(
      ts, [](Cursor& c) { return parsing::parse_borrowed_lifetimes(c); });
}

Result<Generics> parse_generics(const TokenStream& ts) {
  return parsing::run<Generics>(ts, [](Cursor& c) {
    Generics g = parsing::parse_generic_params(c);
    if (c.is_keyword("where")) g.where_clause = parsing::parse_where_clause(c);
    return g;
  });
}

Result<Meta> parse_meta(const Attribute& attr) {
  return parsing::run<Meta>(attr.rest, attr.bracket_close, [&attr](Cursor& c) {
    Meta m;
    m.path = attr.path;
    m.groups = attr.groups;
    if (c.eof()) return m;
    parsing::parse_meta_form(c, m);
    if (m.is_word()) c.fail_expected("parentheses");
    return m;
  });
}

Result<TokenStream> parse_args(const Attribute& attr) {
  const TokenStream& rest = attr.rest;
  if (!rest.empty()) {
    const Group* g = rest[0].group();
    if (g != nullptr && g->delimiter == Delimiter::Parenthesis) {
      if (rest.size() > 1) return Error(rest[1].span(), "unexpected token");
      return g->stream;
    }
  }
  std::string name;
  for (const PathSegment& seg : attr.path.segments) {
    if (!name.empty()) name += "::";
    name += seg.ident.to_string();
  }
  std::string message = "expected attribute arguments in parentheses: #[" + name + "(...)]";
  if (!rest.empty()) return Error(rest[0].span(), message);
  if (attr.path.segments.empty()) return Error(attr.bracket, message);
  return Error(attr.path.segments.items.front().ident.span,
               attr.path.segments.items.back().ident.span, message);
}

Result<Lit> parse_lit(const TokenTree& t) {
  const Ident* i = t.ident();
  bool is_bool = i != nullptr && (*i == "true" || *i == "false");
  if (!t.is_literal() && !is_bool) return Error(t.span(), "expected literal");
  try {
    return parsing::lit_of(t);
  } catch (parsing::Failure& e) {
    return std::move(e.error);
  }
}

}  // namespace syntax

/*
 * Checks how syntax nodes turn back into tokens. Source text is parsed and printed again, and the
 * result is compared with a direct lexing of the same text, spans included. Nodes assembled by
 * hand, with separators and brackets left out, must still print as well-formed Rust. The last
 * group splits generics into the forms an impl needs and prints each one. Spans are followed
 * throughout, since errors on generated code are reported through them.
 */
#include "syntax/print.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "syntax/edit.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

using testing::covered;
using testing::describe;
using testing::lexed;
using testing::parsed;

DeriveInput parsed_input(std::string_view src) { return parsed(src, parse_derive_input); }

// Names made here sit at the call site, so a test can tell them from parts to which it gives a
// `Span::index` of their own.
Ident id(std::string_view text) { return Ident(std::string(text), Span::call_site()); }
Type ty(std::string_view name) { return type_from_ident(id(name)); }

TypeParam type_param(std::string_view name) {
  // Everything but the name stays at its default: no attributes, bounds, `=` or default type.
  // Tests add what they need.
  TypeParam p;
  p.ident = id(name);
  return p;
}

// ---- Parsed nodes print back exactly the tokens they were parsed from ----------------------

TEST(PrintTest, ParsedDeriveInputPrintsItsOwnTokens) {
  // The inputs mix optional trailing commas, empty lists, nested `>>`, the joined `&&` and the
  // parenthesised `(T)` beside the tuple `(c: (T,))`, where a printer that normalises its output
  // would add, drop or split a token.
  const char* cases[] = {
      "#[derive(X)] #[doc = \"d\"] pub(crate) struct S<'a, 'b: 'a, T: ?Sized + Tr<'a> = u8,"
      " const N: usize = 3,> where T: Fn(u8) -> u8, for<'c> &'c T: Copy { #[a] pub x: &'a mut T,"
      " y: [u8; N], }",
      "pub(in crate::m) struct T<U>(pub U, <U as Tr>::A,) where U: Copy;",
      "struct U;",
      "struct W where u8: Copy;",
      "pub struct E {}",
      "enum V<T> where T: X { A, B(T, u8), C { c: (T,) } = 4, #[k] D = 1 + 2, }",
      "union X<'a> { a: &'a u8, b: ::std::mem::ManuallyDrop<String> }",
      "struct Ty(dyn for<'b> Fn(&'b u8) -> u8 + Send, impl Iterator<Item = u8>, fn(x: u8, _: u8) "
      "-> !,"
      " unsafe extern \"C\" fn(u8, ...), *const T, *mut T, (), (T), _, m!{ a b }, Vec<{ N + 1 }>,"
      " Tr<Item: Bound + 'a>, <T>::A, [T], &&T, Option<Vec<u8>>);",
      "pub(crate) struct R(crate::a::B, pub(super) u8, pub(self) u8);",
  };
  for (const char* src : cases) {
    DeriveInput input = parsed_input(src);
    // describe() writes each token's span beside its text, as the `@7..7` form further down shows.
    // A token made anew by the printer would therefore fail here even if its text were right.
    EXPECT_EQ(describe(tokens_of(input)), describe(lexed(src))) << src;
  }
}

// An error spanned over a field or variant starts at its first attribute, not at its name.
TEST(PrintTest, FieldAndVariantSpansStartAtTheirAttributes) {
  std::string src = "enum E { #[a] #[b] V { #[korvu(x)] pub f: u8 } }";
  DeriveInput input = parsed_input(src);
  const auto* data = std::get_if<DataEnum>(&input.data);
  ASSERT_NE(data, nullptr);
  // Stops the test before `items[0]` is read from an empty list.
  ASSERT_EQ(data->variants.size(), 1u);
  const Variant& v = data->variants.items[0];
  // Builds an error over the node and maps the span of its first message back to the piece of
  // `src` it covers, so the expectations can be written as source text.
  auto spanned = [&](const auto& node) {
    return covered(src, Error::new_spanned(node, "x").messages()[0]);
  };
  EXPECT_EQ(spanned(v), "#[a] #[b] V { #[korvu(x)] pub f: u8 }");
  EXPECT_EQ(spanned(v.fields.fields.items[0]), "#[korvu(x)] pub f: u8");
  EXPECT_EQ(spanned(input), src);
}

// ---- Nodes built by the core ----------------------------------------------------------------

TEST(PrintTest, EditedGenericsPrintParamsBoundsAndSeparators) {
  Generics g;  // as a builder makes it: no `<`, `>` or separators written
  LifetimeParam a;
  a.lifetime = Lifetime("'a", Span::call_site());
  TypeParam t = type_param("T");
  push_bound(t, trait_bound(Path::from_ident(id("Clone"))));
  ConstParam n;
  n.ident = id("N");
  n.ty = ty("usize");
  // Assigning `items` directly leaves out the commas that `push` would take, so the printer has to
  // supply them.
  g.params.items = {GenericParam{a}, GenericParam{t}, GenericParam{n}};

  Lifetime bound("'__a", Span::index(7));
  // The new lifetime is added to lifetime and type parameters, in each case after the bounds
  // already there: `T : Clone` becomes `T : Clone + '__a`. A const parameter cannot have bounds
  // and is passed over.
  for (GenericParam& p : g.params) {
    if (auto* lp = std::get_if<LifetimeParam>(&p.v)) push_bound(*lp, bound);
    if (auto* tp = std::get_if<TypeParam>(&p.v)) push_bound(*tp, lifetime_bound(bound));
  }
  // This comes after the loop on purpose: inserted earlier, the new parameter would be visited too
  // and end up as `'__a : '__a`.
  insert_param_first(g, lifetime_param(bound));
  // `g` has no where clause yet, so this call has to create one. The last argument is the span its
  // `where` keyword gets, which is checked at the end of the test.
  push_predicate(
      g, type_predicate(ty("T"), Path::from_idents({"a", "B"}, Span::index(9)), Span::index(3)),
      Span::index(3));

  TokenStream ts = tokens_of(g);
  EXPECT_EQ(to_string(ts), "< '__a , 'a : '__a , T : Clone + '__a , const N : usize >");
  EXPECT_EQ(to_string(tokens_of(g.where_clause)), "where T : a :: B");
  // The lifetime keeps its span on both of its tokens; the rest is at the call site.
  EXPECT_EQ(describe(tokens_of(bound)), "'j@7..7 __a@7..7 ");
  // Token 0 is the `<`, which `g` does not hold; the printer makes it up at the call site.
  EXPECT_TRUE(ts[0].span().is_call_site());
  EXPECT_EQ(tokens_of(g.where_clause)[0].span(), Span::index(3));
}

TEST(PrintTest, BuiltNodesNeverLackSeparatorsOrDelimiters) {
  // Each node below lacks something that its printed form requires, or is empty in a way that has
  // to be printed with care.
  Path ab;  // segments pushed without separators
  ab.segments.items = {PathSegment{id("a"), {}}, PathSegment{id("b"), {}}};

  TypeParam t = type_param("T");
  t.bounds.items = {trait_bound(Path::from_ident(id("A"))), trait_bound(Path::from_ident(id("B")))};

  // A tuple of one needs its comma: `(T ,)` is a tuple, while `(T)` is just `T` in parentheses.
  TypeTuple one;
  one.elems.items = {ty("T")};
  TypeTuple unit;

  // A where clause without predicates prints nothing, not even its keyword.
  WhereClause empty_where{id("where"), {}};
  Generics no_params;
  // Brackets that were written are kept around an empty list, `< >`, whereas `no_params`, which
  // has none, prints nothing.
  Generics empty_angle;
  empty_angle.lt = Punct('<', Spacing::Alone, Span::call_site());
  empty_angle.gt = Punct('>', Spacing::Alone, Span::call_site());

  Lifetime lt("'x", Span::call_site());
  BorrowedLifetimes borrowed;
  // These lifetimes are joined by `+`, as bounds are, and a repeated lifetime is printed twice
  // rather than merged.
  borrowed.lifetimes.items = {lt, lt};

  struct Case {
    TokenStream printed;
    std::string expected;
  } cases[] = {
      {tokens_of(ab), "a :: b"},
      {tokens_of(Path::from_idents({"_korvu", "private", "de"}, Span::call_site())),
       "_korvu :: private :: de"},
      {tokens_of(t), "T : A + B"},
      {tokens_of(Type{one}), "(T ,)"},
      {tokens_of(Type{unit}), "()"},
      {tokens_of(empty_where), ""},
      {tokens_of(no_params), ""},
      {tokens_of(empty_angle), "< >"},
      {tokens_of(borrowed), "'x + 'x"},
      {tokens_of(type_predicate(ty("T"), Path::from_ident(id("Tr")))), "T : Tr"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_string(c.printed), c.expected);
}

TEST(PrintTest, LitStrIsEscapedAtItsSpan) {
  // The value is held unescaped. The backslash appears on printing, and the literal comes out as
  // one token with the whole span 2..5.
  LitStr s("a\"b", Span::range(2, 5));
  EXPECT_EQ(s.value(), "a\"b");
  EXPECT_EQ(describe(tokens_of(s)), "\"a\\\"b\"@2..5 ");
}

// ---- Splitting generics for an impl ---------------------------------------------------------

struct SplitCase {
  const char* src;
  // What each of the four printed parts should be; an empty string means that the part prints
  // nothing.
  const char* impl_generics;
  const char* type_generics;
  const char* turbofish;
  const char* where_clause;
};

TEST(SplitForImplTest, DropsDefaultsKeepsBoundsAndNamesOnlyInTypeForm) {
  // An attribute on a parameter stays in the impl form and is left out of the type form. Empty
  // brackets and a bare `where` vanish altogether, although `struct S<>` and `where;` had them in
  // the source.
  SplitCase cases[] = {
      {"struct S<'a, 'b: 'a, T: Clone + 'a = u8, const N: usize = 3> where T: Copy;",
       "< 'a , 'b : 'a , T : Clone + 'a , const N : usize >", "< 'a , 'b , T , N >",
       ":: < 'a , 'b , T , N >", "where T : Copy"},
      {"struct S<#[cfg(x)] T: ?Sized,>(T);", "<# [cfg (x)] T : ? Sized >", "< T >", ":: < T >", ""},
      {"struct S;", "", "", "", ""},
      {"struct S<>;", "", "", "", ""},
      {"struct S<T = u8> where;", "< T >", "< T >", ":: < T >", ""},
  };
  for (const SplitCase& c : cases) {
    DeriveInput input = parsed_input(c.src);
    SplitGenerics split = split_for_impl(input.generics);
    EXPECT_EQ(to_string(tokens_of(split.impl_generics)), c.impl_generics) << c.src;
    EXPECT_EQ(to_string(tokens_of(split.type_generics)), c.type_generics) << c.src;
    EXPECT_EQ(to_string(tokens_of(split.type_generics.as_turbofish())), c.turbofish) << c.src;
    EXPECT_EQ(to_string(tokens_of(split.where_clause)), c.where_clause) << c.src;
  }
}

TEST(SplitForImplTest, LifetimesComeFirstAndSpansAreKept) {
  // The parameters are pushed in the wrong order for an impl, the type before the lifetime, and
  // the type has a default. The split has to correct the order and drop the default in what it
  // prints, without changing `g`.
  Generics g;
  TypeParam t = type_param("T");
  t.eq = Punct('=', Spacing::Alone, Span::call_site());
  t.default_ = ty("u8");
  g.params.push(GenericParam{t}, Punct(',', Spacing::Alone, Span::call_site()));
  g.params.push(GenericParam{LifetimeParam{{}, Lifetime("'a", Span::index(4)), {}, {}}},
                Punct(',', Spacing::Alone, Span::call_site()));
  SplitGenerics split = split_for_impl(g);
  TokenStream impl = tokens_of(split.impl_generics);
  EXPECT_EQ(to_string(impl), "< 'a , T >");
  // Token 0 is `<`, so this is the first token of `'a`, which keeps the span it was built with
  // although it moved to the front.
  EXPECT_EQ(impl[1].span(), Span::index(4));
  EXPECT_EQ(to_string(tokens_of(split.type_generics)), "< 'a , T >");
  EXPECT_EQ(split.where_clause, nullptr);
  // The whole generics still print as declared, default included.
  EXPECT_EQ(to_string(tokens_of(g)), "< T = u8 , 'a >");
}

TEST(SplitForImplTest, ParsedSpansSurviveTheSplit) {
  std::string src = "struct S<T: Copy = u8>(T);";
  DeriveInput input = parsed_input(src);
  std::string texts;
  // Each token is turned back into the source text its span covers. A bracket or colon made at the
  // call site would not give its own text here, and the missing `= u8` shows that the default was
  // dropped.
  for (const TokenTree& t : tokens_of(split_for_impl(input.generics).impl_generics)) {
    texts += covered(src, t.span()) + ' ';
  }
  EXPECT_EQ(texts, "< T : Copy > ");
}

}  // namespace
}  // namespace syntax

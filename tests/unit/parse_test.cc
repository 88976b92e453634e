/*
 * Checks the Rust item parser by feeding it short sources and looking at what comes out. A source
 * is lexed into a token stream, a parse function turns that into a tree or an error, and the test
 * then prints the tree back to tokens, inspects its members, or compares the error's text and
 * position. The round-trip and error helpers take the parse function as an argument, so one check
 * serves items, types, paths, generics and where clauses alike. Later sections repeat the checks
 * on tokens that share one literal's span, on fragments inside invisible groups, and on nesting
 * far beyond the depth limit. The tests share helpers and constants but no mutable state, so they
 * can run in any order.
 */
#include "syntax/parse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/parse_cursor.h"
#include "syntax/print.h"
#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

using testing::covered;
using testing::describe;
using testing::lexed;
using testing::parsed;

// The lexed stream itself is the expected value: the tree must print back to a stream with the
// same description, so a comma, keyword or group that the parser drops or normalizes shows up as a
// difference. The assertion on failure leaves only this helper, so a caller looping over a corpus
// goes on to its next entry.
template <class T>
void expect_round_trip(std::string_view src, Result<T> (*parse)(const TokenStream&)) {
  TokenStream ts = lexed(src);
  Result<T> r = parse(ts);
  ASSERT_TRUE(r.ok()) << src << "\n  error: " << r.error().to_string();
  EXPECT_EQ(describe(tokens_of(*r)), describe(ts)) << src;
}

// ---- Round trips ----------------------------------------------------------------------------

TEST(ParseDeriveInput, PrintsBackTheSameTokensAndSpans) {
  // Several entries differ only in an optional token: `struct S;`, `struct S {}` and `struct
  // S();`, or the field types `(u8,)` and `(u8)`. A tree that could not tell them apart would
  // print one of them wrongly. Nested closers such as `Vec<Vec<Vec<u8>>>` need the parser to take
  // one `>` at a time and still print them back joined as they were.
  const char* corpus[] = {
      "struct S;",
      "struct S {}",
      "struct S();",
      "pub struct Point { pub x: i32, y: f64, }",
      "pub(crate) struct S(pub u8, pub(self) u16, pub(super) u32, pub(in crate::a) u64);",
      "crate struct S { crate f: crate::A, g: ::std::string::String }",
      "struct S(pub (A, B));",
      "/// Docs\n#[derive(Debug)] #[korvu(rename = \"x\", crate = \"a::b\")] struct S;",
      "#[a::b::c(x = 1, y(z), \"lit\", true)] #[::x] #[self::y] struct S;",
      "struct r#type { r#fn: r#match, }",
      "struct S<'a, 'b: 'a + 'c, T: ?Sized + Clone + 'a, U = Vec<T>, const N: usize = 3> "
      "{ x: &'a [T; N], u: U }",
      "struct S<#[may_dangle] 'a, #[attr] T, #[x] const N: bool> { f: PhantomData<&'a T> }",
      "struct S<T,> where T: Clone, { t: T }",
      "struct S<T>(T) where T: Copy;",
      "struct S<T> where T: X;",
      "struct S<T, U> where for<'a> T: Fn(&'a u8) -> &'a u8, 'x: 'y + 'z, Vec<U>: Sized {}",
      "struct S<T: Iterator<Item = u8> + ?Sized, F: FnMut(u8, &str,) -> bool> { t: Box<T> }",
      "struct S<T: ~const Drop + (~const Clone)> where T: ~const Default { t: T }",
      "struct S { a: <T as Trait>::Assoc, b: <T>::A, c: <Vec<T> as IntoIterator>::Item, "
      "d: <<T as A>::B as C>::D }",
      "struct S { a: Vec<Vec<Vec<u8>>>, b: HashMap<K, V>, c: Option<Box<dyn Fn() -> u8>> }",
      "struct S { a: A<>, b: B<'a, 'static, '_>, c: C<1, -1, { N + 1 }, true, 'c'> }",
      "struct S { a: I<Item: Clone + Send, Out<'a> = u8, G<T> = T> }",
      "struct S { a: &'a mut T, b: &T, c: &&mut T, d: *const T, e: *mut *const u8 }",
      "struct S { a: [u8], b: [u8; 4], c: [[u8; N * 2]; { M }], d: [T; size_of::<u32>()] }",
      "struct S { a: (), b: (u8,), c: (u8), d: (u8, u16), e: (u8, u16,), f: ((),) }",
      "struct S { a: fn(), b: unsafe extern \"C\" fn(x: u8, _: i8, ...) -> u8, "
      "c: for<'a> fn(&'a u8) -> &'a u8, d: extern fn(#[a] u8,), e: fn(u8, ...) }",
      "struct S { a: Box<dyn A + 'a + ?Sized>, b: &'a (dyn Tr + Send), c: impl Iterator<Item = "
      "u8> + 'a, d: Box<dyn for<'a> Fn(&'a u8) + Send>, e: Box<dyn (Tr) + (?Sized)> }",
      "struct S { a: !, b: _, c: m!(a b, c), d: a::m![x], e: Vec<m!{}> }",
      "struct S { a: Self, b: self::A, c: super::B, d: crate::C, e: Vec::<u8>, "
      "f: a::B<C>::D<E> }",
      "enum E { A, B(u8, #[korvu(skip)] u16), C { x: u8, #[a] pub y: u16 }, D = 1 + 2, "
      "E = -1, F = { 3 }, G = f(1, 2), }",
      "enum E { A = f::<u8, u16>(), B = <T as Tr<X, Y>>::C, C = 1 << 2, D = a < b, E }",
      "enum E {}",
      "pub(in self::a) enum E<T> where T: Default { A(T) }",
      "union U { a: u8, b: ManuallyDrop<String> }",
      "union U<T> where T: Copy { a: T, }",
  };
  for (const char* src : corpus) expect_round_trip<DeriveInput>(src, parse_derive_input);
}

TEST(ParseFragments, PrintBackTheSameTokensAndSpans) {
  for (const char* src : {"u8", "Vec<Vec<u8>>", "<T as Tr<U>>::A<B>", "fn(u8) -> !",
                          "&'a (dyn Fn(&str) -> Result<(), E> + Send)", "[(A, B); 2]"}) {
    expect_round_trip<Type>(src, parse_type);
  }
  for (const char* src : {"a", "::a::b", "a::B<C>", "Fn(A) -> B", "Self", "crate::x"}) {
    expect_round_trip<Path>(src, parse_path);
  }
  for (const char* src : {"f", "a::f", "::a::f", "a::f::<T>", "<T as Tr>::f", "<T>::f",
                          "Vec::<u8>::new", "<Vec<T> as Default>::default"}) {
    expect_round_trip<ExprPath>(src, parse_expr_path);
  }
  // Bounds may be missing after the colon, as in `where T:`, and a list may end in a separator, as
  // in `T: A + B +`. Both are accepted and have to survive printing.
  for (const char* src : {"where T: Clone", "where T: Clone,",
                          "where T:", "where 'a: 'b + 'c, for<'x> &'x T: Into<u8>, T: A + B +"}) {
    expect_round_trip<WhereClause>(src, parse_where_clause);
  }
  for (const char* src : {"'a", "'a + 'b + 'static"}) {
    expect_round_trip<BorrowedLifetimes>(src, parse_borrowed_lifetimes);
  }
  // Generics are optional, so empty input parses successfully. The tree still has to keep `""` and
  // `<>` apart: the first prints no tokens, the second its two brackets.
  for (const char* src : {"", "<>", "<'a, T: 'a>"}) {
    expect_round_trip<Generics>(src, parse_generics);
  }
  // Generics print without their where clause.
  TokenStream ts = lexed("<T> where T: Copy");
  // The parser does read the clause here, but in a tuple struct it stands after the fields, as in
  // `struct S<T>(T) where T: Copy;`, so whoever prints an item has to place it. That is why the
  // plain round-trip helper does not fit, and the clause's tokens are appended by hand before
  // comparing.
  Result<Generics> g = parse_generics(ts);
  ASSERT_TRUE(g.ok() && g->where_clause);
  TokenStream printed = tokens_of(*g);
  printed.extend(tokens_of(*g->where_clause));
  EXPECT_EQ(describe(printed), describe(ts));
}

// ---- Shapes ---------------------------------------------------------------------------------

DeriveInput input(std::string_view src) { return parsed(src, parse_derive_input); }
// Returns the tree by value. A pointer obtained through `as` is therefore either used within the
// same statement, while the temporary still lives, or taken from a tree first stored in a local
// variable.
Type type(std::string_view src) { return parsed(src, parse_type); }

TEST(ParseType, TellsApartTheTypeForms) {
  // The comma decides between these forms: `(u8,)` is a tuple of one element, `(u8)` is a type in
  // parentheses, and `()` is a tuple with no elements.
  EXPECT_NE(type("(u8,)").as<TypeTuple>(), nullptr);
  EXPECT_TRUE(type("(u8,)").as<TypeTuple>()->elems.trailing());
  EXPECT_NE(type("(u8)").as<TypeParen>(), nullptr);
  EXPECT_TRUE(type("()").as<TypeTuple>()->elems.empty());
  EXPECT_NE(type("[u8]").as<TypeSlice>(), nullptr);
  // An array length is kept as tokens and is not evaluated, which is why it can be compared as
  // text and may name a constant such as `N`.
  EXPECT_EQ(to_string(type("[u8; 3 + N]").as<TypeArray>()->len.tokens), "3 + N");
  EXPECT_NE(type("!").as<TypeNever>(), nullptr);
  EXPECT_NE(type("_").as<TypeInfer>(), nullptr);
  EXPECT_NE(type("m!()").as<TypeMacro>(), nullptr);
  EXPECT_NE(type("impl A").as<TypeImplTrait>(), nullptr);
  // Traits, lifetimes and `?Sized` all count as bounds of one list, so this type has three of
  // them.
  EXPECT_EQ(type("dyn A + 'a + ?Sized").as<TypeTraitObject>()->bounds.size(), 3u);
  EXPECT_EQ(type("*mut u8").as<TypePtr>()->const_or_mut.text, "mut");
  // `&dyn A + B` is not a reference to `dyn A + B`: the `+` is left over.
  EXPECT_FALSE(parse_type(lexed("&dyn A + B")).ok());

  Type bare = type("for<'a> unsafe extern \"C\" fn(x: &'a u8, ...) -> u8");
  const TypeBareFn* f = bare.as<TypeBareFn>();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->lifetimes && f->unsafe_kw && f->abi && f->abi->name && f->variadic);
  // The `...` is stored apart from the parameters: `(x: &'a u8, ...)` has one input and a variadic
  // part, not two inputs.
  ASSERT_EQ(f->inputs.size(), 1u);
  EXPECT_EQ(f->inputs.items[0].name->first.text, "x");
  EXPECT_TRUE(f->output.ty);
}

TEST(ParseWhereClause, EmptyAndTildeConst) {
  Result<WhereClause> empty = parse_where_clause(lexed("where"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->predicates.empty());
  // A lone `where` is a valid clause with no predicates. The keyword token is still kept, with the
  // span 0 to 5 of its five letters.
  EXPECT_EQ(empty->where_kw.span, Span::range(0, 5));

  Result<WhereClause> w = parse_where_clause(lexed("where T: ~const Drop + ?Sized"));
  ASSERT_TRUE(w.ok()) << w.error().to_string();
  const auto& bounds = std::get<PredicateType>(w->predicates.items[0].v).bounds;
  ASSERT_EQ(bounds.size(), 2u);
  const TraitBound& tilde = std::get<TraitBound>(bounds.items[0].v);
  ASSERT_TRUE(tilde.tilde_const && tilde.const_kw);
  // The `~` and the `const` are separate tokens with separate spans. In `where T: ~const Drop` the
  // `~` is at offset 9, so the keyword runs from 10 up to, but not including, 15.
  EXPECT_EQ(tilde.const_kw->span, Span::range(10, 15));
  EXPECT_TRUE(std::get<TraitBound>(bounds.items[1].v).question);
}

TEST(ParseType, InvisibleGroupIsTypeGroup) {
  TokenStream inner = lexed("Vec<u8>");
  TokenStream ts;
  // Plain source text cannot spell a group without delimiters, so the test builds one by hand. Its
  // span, 0 to 7, is the extent of the seven characters of `Vec<u8>`.
  ts.push(TokenTree(Group(Delimiter::None, inner, Span::range(0, 7))));
  Result<Type> r = parse_type(ts);
  ASSERT_TRUE(r.ok()) << r.error().to_string();
  const TypeGroup* g = r->as<TypeGroup>();
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g->elem->as<TypePath>(), nullptr);
  EXPECT_EQ(describe(tokens_of(*r)), describe(ts));
}

TEST(ParseType, QualifiedSelfIsKeptApartFromTheSegments) {
  Type t = type("<Vec<T> as IntoIterator>::Item");
  const TypePath* p = t.as<TypePath>();
  ASSERT_TRUE(p != nullptr && p->qself);
  EXPECT_EQ(to_string(tokens_of(*p->qself->ty)), "Vec < T >");
  ASSERT_TRUE(p->qself->trait_path);
  EXPECT_TRUE((*p->qself->trait_path)->is_ident("IntoIterator"));
  // The `::` that follows the closing `>` is stored as the path's leading colon. A leading colon
  // therefore means a global path, as in `::a::b`, only when there is no `qself`; code that looks
  // at the colon alone would confuse the two.
  EXPECT_TRUE(p->path.leading_colon);
  ASSERT_EQ(p->path.segments.size(), 1u);
  EXPECT_EQ(p->path.segments.items[0].ident.text, "Item");

  Type bare = type("<T>::A::B");
  EXPECT_FALSE(bare.as<TypePath>()->qself->trait_path);
  EXPECT_EQ(bare.as<TypePath>()->path.segments.size(), 2u);
}

TEST(ParseType, GenericArguments) {
  Type t = type("A<'a, T, 3, Item = u8, K: Clone>");
  const auto& seg = t.as<TypePath>()->path.segments.items[0];
  const auto& args = std::get<AngleBracketedArgs>(seg.arguments.v).args.items;
  // Each argument shows a different way of telling the kinds apart: a leading `'`, a bare name, a
  // literal, a name followed by `=`, and a name followed by `:`. A bare `T` is read as a type,
  // because the syntax alone cannot show whether it names a constant.
  ASSERT_EQ(args.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<Lifetime>(args[0].v));
  EXPECT_TRUE(std::holds_alternative<Box<Type>>(args[1].v));
  EXPECT_TRUE(std::holds_alternative<Expr>(args[2].v));
  EXPECT_TRUE(std::holds_alternative<Box<AssocType>>(args[3].v));
  EXPECT_TRUE(std::holds_alternative<Box<Constraint>>(args[4].v));

  // An empty `<>` is not the same as no arguments.
  Type empty_args = type("A<>");
  const PathArguments& empty = empty_args.as<TypePath>()->path.segments.items[0].arguments;
  // The two questions differ: `is_none` asks whether the segment has an argument list at all,
  // `is_empty` whether there is nothing in it. For `A<>` the answers are no and yes, and printing
  // depends on keeping the brackets.
  EXPECT_FALSE(empty.is_none());
  EXPECT_TRUE(empty.is_empty());
  EXPECT_TRUE(type("A").as<TypePath>()->path.segments.items[0].arguments.is_none());

  Type fn_type = type("Fn(u8) -> u16");
  const PathArguments& fn = fn_type.as<TypePath>()->path.segments.items[0].arguments;
  ASSERT_TRUE(std::holds_alternative<ParenthesizedArgs>(fn.v));
  EXPECT_TRUE(std::get<ParenthesizedArgs>(fn.v).output.ty);
}

TEST(ParseDeriveInput, ItemShapes) {
  DeriveInput tuple = input("struct S<T>(T) where T: Copy;");
  EXPECT_EQ(tuple.keyword().text, "struct");
  const DataStruct& ds = std::get<DataStruct>(tuple.data);
  EXPECT_EQ(ds.fields.kind, Fields::Kind::Unnamed);
  EXPECT_TRUE(ds.semi);
  // The clause stands after the fields in the source but is stored with the generics, the same
  // place as when it comes before a body. Users of the tree can look in one place for both
  // layouts.
  EXPECT_EQ(tuple.generics.where_clause->predicates.size(), 1u);

  DeriveInput unit = input("struct S<T> where T: X;");
  EXPECT_EQ(std::get<DataStruct>(unit.data).fields.kind, Fields::Kind::Unit);
  EXPECT_TRUE(unit.generics.where_clause);

  // A discriminant runs to the next top-level comma; the commas inside `f(x, y)` do not end it.
  DeriveInput e = input("enum E { A = 1 << 2, B(u8) = f(x, y), C { x: u8 }, D }");
  const DataEnum& de = std::get<DataEnum>(e.data);
  ASSERT_EQ(de.variants.size(), 4u);
  EXPECT_EQ(to_string(de.variants.items[0].discriminant->second.tokens), "1 << 2");
  EXPECT_EQ(de.variants.items[1].fields.kind, Fields::Kind::Unnamed);
  // The expected text follows the spacing of `to_string`, not that of the source: `f(x, y)` comes
  // out as `f (x , y)`. New expectations have to be written in that printed form.
  EXPECT_EQ(to_string(de.variants.items[1].discriminant->second.tokens), "f (x , y)");
  EXPECT_EQ(de.variants.items[2].fields.kind, Fields::Kind::Named);
  EXPECT_EQ(de.variants.items[3].fields.kind, Fields::Kind::Unit);
  EXPECT_FALSE(de.variants.items[3].discriminant);

  // Commas inside angle brackets that can only be generic arguments do not end it either; a `<`
  // after an operand is a comparison, and `<<` a shift.
  struct Case {
    const char* src;
    // One entry for each variant in order, with an empty string where the variant has no
    // discriminant. A discriminant cut short at an inner comma thus fails twice: its text is
    // wrong, and the remains are not a valid variant.
    std::vector<std::string> discriminants;
  };
  // What stands before a `<` settles its meaning. At the start of an expression or after an
  // operator such as `+` it opens a qualified path, and after `::` it opens generic arguments.
  // After an operand, including `e?` and the call `g::<X>()`, it compares. In `f::<fn(u8) -> u8,
  // u16>()` the `>` of the arrow must not close the list, or the comma before `u16` would end the
  // discriminant.
  const Case cases[] = {
      {"enum E { A = f::<u8, u16>(), B }", {"f ::< u8 , u16 > ()", ""}},
      {"enum E { A = <T as Tr<X, Y>>::C, B = 1 + <T>::D, C }",
       {"< T as Tr < X , Y >>:: C", "1 + < T >:: D", ""}},
      {"enum E { A = f::<fn(u8) -> u8, u16>(), B }", {"f ::< fn (u8) -> u8 , u16 > ()", ""}},
      {"enum E { A = a < b, B = c > d, C = 1 << 2, D = e? < f, G }",
       {"a < b", "c > d", "1 << 2", "e ? < f", ""}},
      {"enum E { A = g::<X>() < h, B }", {"g ::< X > () < h", ""}},
  };
  for (const Case& c : cases) {
    DeriveInput in = input(c.src);
    std::vector<std::string> got;
    for (const Variant& v : std::get<DataEnum>(in.data).variants) {
      got.push_back(v.discriminant ? to_string(v.discriminant->second.tokens) : "");
    }
    EXPECT_EQ(got, c.discriminants) << c.src;
  }
}

TEST(ParseDeriveInput, Visibility) {
  struct Case {
    const char* src;
    // Position of the expected alternative in the visibility variant: 0 for none, 1 for `pub`, 2
    // for a bare `crate`, and 3 for the forms with a restriction in parentheses. Reordering the
    // alternatives changes these numbers.
    size_t index;
  };
  const Case cases[] = {{"struct S;", 0},
                        {"pub struct S;", 1},
                        {"crate struct S;", 2},
                        {"pub(crate) struct S;", 3},
                        {"pub(self) struct S;", 3},
                        {"pub(super) struct S;", 3},
                        {"pub(in a::b) struct S;", 3}};
  for (const Case& c : cases) EXPECT_EQ(input(c.src).vis.v.index(), c.index) << c.src;
  // The parsed item is a temporary that is gone after this statement, so the restriction is taken
  // out by value; a reference into it would dangle in the checks below.
  auto r = std::get<Visibility::Restricted>(input("pub(in crate::a) struct S;").vis.v);
  EXPECT_TRUE(r.in_kw);
  EXPECT_EQ(r.path.segments.size(), 2u);
  // A parenthesized tuple type after `pub` is no restriction.
  DeriveInput tuple = input("struct S(pub (crate::A, B));");
  const DataStruct& d = std::get<DataStruct>(tuple.data);
  // The parentheses begin with `crate`, just as in `pub(crate)`, so the first token inside them
  // cannot decide alone. Here a path and a comma follow, so the visibility stays a plain `pub`,
  // index 1, and the whole group is left for the field's type.
  EXPECT_EQ(d.fields.fields.items[0].vis.v.index(), 1u);
  EXPECT_NE(d.fields.fields.items[0].ty.as<TypeTuple>(), nullptr);
}

TEST(ParseDeriveInput, RawIdentifiersStayRaw) {
  DeriveInput in = input("struct r#type { r#fn: u8 }");
  // The `r#` is held in the flag and not in the text. Code that compares only the text cannot tell
  // `r#type` from the keyword `type`, and a printer that ignores the flag would write a keyword
  // where a name belongs.
  EXPECT_TRUE(in.ident.raw);
  EXPECT_EQ(in.ident.text, "type");
  EXPECT_TRUE(std::get<DataStruct>(in.data).fields.fields.items[0].ident->raw);
}

// ---- Fragments written in a string literal --------------------------------------------------

// Lexes `good` and `bad` as the value of a literal at `lit` and parses them with `parse`: every
// token of the result is at the literal, and the tokens `bad` has after a whole fragment are
// refused there.
template <class T>
void expect_parsed_at_literal(const char* good, const char* bad,
                              Result<T> (*parse)(const TokenStream&)) {
  // This span lies beyond the offsets the short test strings have themselves, which start at 0. A
  // token that kept its own position, or got one from elsewhere, would therefore differ from it.
  const Span lit = Span::range(40, 52);
  Result<TokenStream> ts = lex_respanned(good, lit);
  ASSERT_TRUE(ts.ok()) << good;
  Result<T> r = parse(*ts);
  ASSERT_TRUE(r.ok()) << good << ": " << r.error().to_string();
  TokenStream printed = tokens_of(*r);
  // The spans are all the same here, so they cannot show whether the right tokens came back in the
  // right order. The text is compared for that, and the spans are checked on their own.
  EXPECT_EQ(to_string(printed), to_string(*ts)) << good;
  for (Span s : testing::spans(printed)) EXPECT_EQ(s, lit) << good;

  Result<TokenStream> trailing = lex_respanned(bad, lit);
  ASSERT_TRUE(trailing.ok()) << bad;
  Result<T> refused = parse(*trailing);
  ASSERT_FALSE(refused.ok()) << bad;
  EXPECT_EQ(refused.error().to_string(), "unexpected token") << bad;
  EXPECT_EQ(refused.error().messages()[0].start, lit) << bad;
}

TEST(ParseFromLiteral, TokensTakeTheLiteralSpanAndTrailingTokensAreRefused) {
  expect_parsed_at_literal<Path>("a::b::C<T>", "a::b c", parse_path);
  // An expression path ends before a call, so in `a::f()` the parentheses are left over and the
  // whole input is refused rather than cut down to `a::f`.
  expect_parsed_at_literal<ExprPath>("<T as a::Tr>::f::<U>", "a::f()", parse_expr_path);
  expect_parsed_at_literal<Type>("&'a [(u8, Vec<T>); 2]", "Vec<T> u8", parse_type);
  expect_parsed_at_literal<WhereClause>("where T: Clone, U: 'a", "where T: Clone; x",
                                        parse_where_clause);
  expect_parsed_at_literal<BorrowedLifetimes>("'a + 'b", "'a + 'b 'c", parse_borrowed_lifetimes);
}

// ---- Meta items, arguments, literals --------------------------------------------------------

Attribute first_attr(std::string_view src) {
  // An attribute is only parsed as part of an item, so a minimal struct is put after it. A doc
  // comment has to bring its own newline, as in `/// Text\n`, or it would swallow the struct as
  // well.
  std::vector<Attribute> attrs = input(std::string(src) + " struct S;").attrs;
  if (attrs.empty()) {
    // The fatal assertion macros need a function returning void, so the failure is recorded here
    // and an empty attribute is returned for the test to go on with.
    ADD_FAILURE() << "no attribute in " << src;
    return {};
  }
  return attrs[0];
}

TEST(ParseMeta, Forms) {
  Result<Meta> word = parse_meta(first_attr("#[korvu]"));
  ASSERT_TRUE(word.ok());
  EXPECT_TRUE(word->is_word());
  EXPECT_TRUE(word->path.is_ident("korvu"));

  Result<Meta> nv = parse_meta(first_attr("/// Text\n"));
  ASSERT_TRUE(nv.ok()) << nv.error().to_string();
  ASSERT_NE(nv->name_value(), nullptr);
  EXPECT_EQ(nv->name_value()->lit.kind, Lit::Kind::Str);
  EXPECT_EQ(parse_meta(first_attr("#[a = false]"))->name_value()->lit.kind, Lit::Kind::Bool);

  Result<Meta> list =
      parse_meta(first_attr("#[korvu(rename = \"a\", crate = \"x\", skip, with(a), 1, true,)]"));
  ASSERT_TRUE(list.ok()) << list.error().to_string();
  const auto& nested = list->list()->nested;
  // The six items are two name-value pairs, a word, a list and two literals. The comma before the
  // closing parenthesis adds no seventh item but is remembered as trailing, so that it can be
  // printed.
  ASSERT_EQ(nested.size(), 6u);
  EXPECT_TRUE(nested.trailing());
  EXPECT_TRUE(nested.items[1].meta()->path.is_ident("crate"));  // keywords are meta names
  EXPECT_TRUE(nested.items[2].meta()->is_word());
  EXPECT_NE(nested.items[3].meta()->list(), nullptr);
  EXPECT_EQ(nested.items[4].lit()->kind, Lit::Kind::Int);
  // A bare `true` among the items is a literal, not a word with the name `true`.
  EXPECT_EQ(nested.items[5].lit()->kind, Lit::Kind::Bool);
  // `#[korvu()]` is a list without items, which is not the same as the word `#[korvu]`.
  EXPECT_TRUE(parse_meta(first_attr("#[korvu()]"))->list()->nested.empty());
}

TEST(ParseArgs, TokensInsideTheParentheses) {
  Result<TokenStream> args = parse_args(first_attr("#[repr(C, packed)]"));
  ASSERT_TRUE(args.ok());
  EXPECT_EQ(to_string(*args), "C , packed");
  // Arguments exist only as a group in round parentheses after the path. Nothing at all, a value
  // after `=`, and square brackets are each refused instead of being taken as empty arguments.
  EXPECT_FALSE(parse_args(first_attr("#[repr]")).ok());
  EXPECT_FALSE(parse_args(first_attr("#[repr = \"C\"]")).ok());
  EXPECT_FALSE(parse_args(first_attr("#[repr[C]]")).ok());
}

TEST(ParseLit, KindsAndValidity) {
  struct Case {
    const char* src;
    Lit::Kind kind;
  };
  // The kind depends on prefix and suffix as well as on the digits. `1e3` is a float because of
  // its exponent, but in `0x1e3` the `e` is a hexadecimal digit and the literal is an integer.
  // `2f32` has neither point nor exponent and is a float by its suffix alone, while `1usize` stays
  // an integer.
  const Case cases[] = {
      {"\"a\\n\"", Lit::Kind::Str},    {"r#\"x\"#", Lit::Kind::Str}, {"b\"x\"", Lit::Kind::ByteStr},
      {"br\"x\"", Lit::Kind::ByteStr}, {"b'x'", Lit::Kind::Byte},    {"'x'", Lit::Kind::Char},
      {"1", Lit::Kind::Int},           {"0x1e3", Lit::Kind::Int},    {"1usize", Lit::Kind::Int},
      {"1_000u8", Lit::Kind::Int},     {"1.5", Lit::Kind::Float},    {"1e3", Lit::Kind::Float},
      {"2f32", Lit::Kind::Float},      {"true", Lit::Kind::Bool},    {"false", Lit::Kind::Bool},
  };
  for (const Case& c : cases) {
    TokenStream ts = lexed(c.src);
    ASSERT_EQ(ts.size(), 1u) << c.src;
    Result<Lit> lit = parse_lit(ts[0]);
    ASSERT_TRUE(lit.ok()) << c.src << ": " << lit.error().to_string();
    EXPECT_EQ(lit->kind, c.kind) << c.src;
    EXPECT_EQ(lit->span(), ts[0].span());
  }
  EXPECT_FALSE(parse_lit(lexed("x")[0]).ok());
  // A suffix is fine on a number but not on a string, although the lexer hands over a token for
  // it; the refusal comes from `parse_lit`.
  EXPECT_FALSE(parse_lit(lexed("\"a\"suffix")[0]).ok());
}

// ---- Errors ---------------------------------------------------------------------------------

struct ErrorCase {
  // Left empty in the table for meta items, where the attributes all come from one shared source.
  const char* src;
  const char* message;
  const char* covered;  // source text from the error's start span to its end span
};

// Checks only the first message of each error, and compares its text exactly. `T` is always
// written out by the callers: with nothing left to deduce, a lambda without captures can be passed
// where a function pointer is expected. A source that parses by mistake ends the helper, so the
// cases after it in the same table are not tried.
template <class T>
void expect_errors(const std::vector<ErrorCase>& cases, Result<T> (*parse)(const TokenStream&)) {
  for (const ErrorCase& c : cases) {
    std::string_view src = c.src;
    Result<T> r = parse(lexed(src));
    ASSERT_FALSE(r.ok()) << src;
    const ErrorMessage& m = r.error().messages().front();
    EXPECT_EQ(m.text, c.message) << src;
    EXPECT_EQ(covered(src, m), c.covered) << src;
  }
}

TEST(ParseErrors, DeriveInput) {
  // Where an error points when tokens run out depends on where that happens. At the top level it
  // is the last token, so `struct S<T` points at `T` and `struct S(u8)` at the whole `(u8)`.
  // Inside a group it is the closing delimiter, as the `}` of `struct S { a: }`. With no tokens at
  // all there is only the call site. An unexpected group is covered from its opening to its
  // closing delimiter.
  expect_errors<DeriveInput>(
      {
          {"fn f() {}", "expected one of: `struct`, `enum`, `union`", "fn"},
          {"pub", "unexpected end of input, expected one of: `struct`, `enum`, `union`", "pub"},
          {"", "unexpected end of input, expected one of: `struct`, `enum`, `union`",
           "<call site>"},
          {"struct , {}", "expected identifier, found `,`", ","},
          {"struct fn {}", "expected identifier, found keyword `fn`", "fn"},
          {"struct S<T {}", "expected `>`, found `{`", "{}"},
          {"struct S<T", "unexpected end of input, expected `>`", "T"},
          {"struct S { a: Vec<u8 }", "unexpected end of input, expected `>`", "}"},
          {"struct S { a u8 }", "expected `:`, found `u8`", "u8"},
          {"struct S { a: u8 b: u8 }", "expected `,`, found `b`", "b"},
          {"struct S { a: }", "unexpected end of input, expected type", "}"},
          {"struct S(u8)", "unexpected end of input, expected `;`", "(u8)"},
          {"struct S {} x", "unexpected token", "x"},
          {"struct S;;", "unexpected token", ";"},
          {"struct S = 1;", "expected one of: `where`, `{`, `(`, `;`", "="},
          {"struct S<T> where T: X = 1;", "expected one of: `{`, `;`", "="},
          {"union U(u8);", "expected `{`, found `(`", "(u8)"},
          {"enum E { A = , }", "expected expression, found `,`", ","},
          {"enum E { A B }", "expected `,`, found `B`", "B"},
          {"#x struct S;", "expected `[`, found `x`", "x"},
          {"#[] struct S;", "unexpected end of input, expected identifier", "]"},
          {"struct S { a: [u8; ] }", "unexpected end of input, expected expression", "]"},
          {"struct S { a: *u8 }", "expected one of: `const`, `mut`", "u8"},
          {"struct S { a: Foo:: }", "unexpected end of input, expected identifier", "}"},
          {"struct S { a: <T as Tr> }", "unexpected end of input, expected `::`", "}"},
          {"struct S<const N: usize = > {}", "expected expression, found `>`", ">"},
          {"struct S { a: A::<u8>->u8 }", "expected `,`, found `->`", "->"},
      },
      parse_derive_input);
}

TEST(ParseErrors, Fragments) {
  // In `Vec<u8>>` the first `>` closes the argument list, and only the second is reported. The
  // parser must be able to take half of a `>>`, and the error must point at the half that is left.
  expect_errors<Type>({{"", "unexpected end of input, expected type", "<call site>"},
                       {"u8 u16", "unexpected token", "u16"},
                       {"Vec<u8", "unexpected end of input, expected `>`", "u8"},
                       {"Vec<u8>>", "unexpected token", ">"},
                       {"'a", "expected type, found lifetime `'a`", "'a"},
                       {"(u8 u16)", "expected `,`, found `u16`", "u16"},
                       {"for<'a> u8", "expected `fn`, found `u8`", "u8"},
                       {"fn(..., u8)", "unexpected token", ","}},
                      parse_type);
  expect_errors<Path>({{"a::", "unexpected end of input, expected identifier", ":"},
                       {"a b", "unexpected token", "b"},
                       {"<T>::a", "expected identifier, found `<`", "<"}},
                      parse_path);
  // In an expression path, arguments need a `::` before them. In `a<T>` the path is therefore just
  // `a`, and the `<` is left over, whereas a type path would take it as the start of its
  // arguments.
  expect_errors<ExprPath>({{"a<T>", "unexpected token", "<"},
                           {"a::f::<T", "unexpected end of input, expected `>`", "T"}},
                          parse_expr_path);
  expect_errors<WhereClause>({{"T: Clone", "expected `where`, found `T`", "T"},
                              {"where T: Clone u8", "unexpected token", "u8"},
                              {"where T Clone", "expected `:`, found `Clone`", "Clone"},
                              {"where T: Clone;", "unexpected token", ";"}},
                             parse_where_clause);
  // A lifetime is two tokens, the `'` and the name. A leftover `'b` is reported at the first
  // unused token, so the error covers the `'` alone; an error that names a lifetime it found, as
  // the type parser gives for `'a`, covers both.
  expect_errors<BorrowedLifetimes>(
      {{"", "unexpected end of input, expected lifetime", "<call site>"},
       {"'a +", "unexpected end of input, expected lifetime", "+"},
       {"'a 'b", "unexpected token", "'"},
       {"'a, 'b", "unexpected token", ","},
       {"a", "expected lifetime, found `a`", "a"}},
      parse_borrowed_lifetimes);
  expect_errors<Generics>(
      {{"<T> u8", "unexpected token", "u8"}, {"<,>", "expected identifier, found `,`", ","}},
      parse_generics);
}

TEST(ParseErrors, Meta) {
  // All six attributes are malformed inside, and yet the item parses: it reads each path and keeps
  // the rest as tokens. The mistakes come to light only when `parse_meta` is called on an
  // attribute.
  const char* src = "#[a(b = )] #[c d] #[e = f] #[g(h i)] #[j = \"k\" l] #[m = ] struct S;";
  std::vector<Attribute> attrs = input(src).attrs;
  ASSERT_EQ(attrs.size(), 6u);
  const ErrorCase cases[] = {
      {"", "unexpected end of input, expected literal", ")"},
      {"", "expected parentheses, found `d`", "d"},
      {"", "expected literal, found `f`", "f"},
      {"", "expected `,`, found `i`", "i"},
      {"", "unexpected token", "l"},
      {"", "unexpected end of input, expected literal", "]"},
  };
  // Attributes and cases are matched by position, and the assertion of six attributes above keeps
  // the index within the table.
  for (size_t i = 0; i < attrs.size(); ++i) {
    Result<Meta> m = parse_meta(attrs[i]);
    ASSERT_FALSE(m.ok()) << i;
    const ErrorMessage& e = m.error().messages().front();
    EXPECT_EQ(e.text, cases[i].message) << i;
    EXPECT_EQ(covered(src, e), cases[i].covered) << i;
  }
}

// ---- Fragments of a `macro_rules!` expansion ------------------------------------------------

// `$( ... )` is a fragment in an invisible group (testing::expanded).
DeriveInput expanded_input(std::string_view src) {
  Result<DeriveInput> r = parse_derive_input(testing::expanded(src));
  if (!r) {
    // Recorded without ending the test, since this function has to return an item; the caller goes
    // on with an empty one.
    ADD_FAILURE() << "parse error in `" << src << "`: " << r.error().to_string();
    return {};
  }
  return std::move(r).value();
}

TEST(ParseMacroFragments, PrintBackWithTheirGroups) {
  // The groups stand for macro fragments in the places where an item may have them, some of them
  // nested. `$()` is a fragment that matched nothing, as an absent visibility does, and it must be
  // kept too: dropping it would change the printed tokens.
  const char* corpus[] = {
      "#[$(doc = \"An id.\")] #[$(korvu(transparent))] $(pub) struct Id(pub String);",
      "#[korvu(rename = $(\"r\"), tag = $($(\"t\")))] $() "
      "struct S<$('a): $('b), $('b), T: $(Clone) + $('a) + ?$(Sized), const N: $(usize) = $(3)> "
      "where T: $(std::fmt::Debug), $('a): $('b), $(Vec<T>): Send, for<$('c)> &$('c) T: Copy, "
      "fn(): $(Copy) { "
      "#[$(korvu(rename = \"x\"))] $(pub(crate)) x: &$('a) str, "
      "$() y: Vec<$('a), $(T), $(3), $({ N + 1 }), $(-1)>, z: [u8; $(N)], "
      "w: <$(T) as $(Tr)>::A, v: Box<dyn $(Tr) + $('a)>, u: extern $(\"C\") fn($(u8)) -> $(u8) }",
      "$(pub(crate)) struct T($(pub) $(u8), $() $(u8), $($(pub)) u8);",
      "enum E { #[$(korvu(rename = \"x\"))] A = $(1 + 2), #[korvu($(skip), $(alias) = \"b\")] B }",
      "#[$($(korvu(rename = $(\"n\"))))] #[repr($(packed))] struct S;",
  };
  // Written out instead of using the round-trip helper, because that one lexes plain source, and
  // here the stream must have its `$( ... )` turned into groups first.
  for (const char* src : corpus) {
    TokenStream ts = testing::expanded(src);
    Result<DeriveInput> r = parse_derive_input(ts);
    ASSERT_TRUE(r.ok()) << src << "\n  error: " << r.error().to_string();
    EXPECT_EQ(describe(tokens_of(*r)), describe(ts)) << src;
  }
}

TEST(ParseMacroFragments, AreReadAsWhatTheyHold) {
  DeriveInput s = expanded_input(
      "#[$(korvu(rename = $(\"n\"), $(skip), $(alias) = \"a\", $($(\"lit\"))))] $(pub(crate)) "
      "struct S<$('a): $('b), T: $(Clone) + $('a)> where T: $(Clone), $('a): $('b) "
      "{ $() x: &$('a) str, $(pub) y: Vec<$('a), $(T), $(3), $({ N })> }");
  ASSERT_EQ(s.attrs.size(), 1u);
  EXPECT_TRUE(s.attrs[0].path.is_ident("korvu"));
  Result<Meta> meta = parse_meta(s.attrs[0]);
  ASSERT_TRUE(meta.ok()) << meta.error().to_string();
  const auto& nested = meta->list()->nested.items;
  ASSERT_EQ(nested.size(), 4u);
  EXPECT_EQ(nested[0].meta()->name_value()->lit.kind, Lit::Kind::Str);
  EXPECT_EQ(to_string(nested[0].meta()->name_value()->lit.token), "\"n\"");
  EXPECT_TRUE(nested[1].meta()->is_word() && nested[1].meta()->path.is_ident("skip"));
  EXPECT_TRUE(nested[2].meta()->path.is_ident("alias") && nested[2].meta()->name_value());
  ASSERT_NE(nested[3].lit(), nullptr);
  // The literal in `$($("lit"))` remembers both groups that were opened to reach it. They do not
  // affect its kind, but without them the printed tokens would lose two layers.
  EXPECT_EQ(nested[3].lit()->groups.size(), 2u);

  EXPECT_TRUE(std::get<Visibility::Restricted>(s.vis.v).path.is_ident("crate"));
  const auto& params = s.generics.params.items;
  ASSERT_EQ(params.size(), 2u);
  // The parameter begins with a group, so the parser has to look inside before it can tell a
  // lifetime from a type. The same holds for the bounds and where predicates below, where `$('a)`
  // and `$(Clone)` lead to different alternatives.
  const LifetimeParam& a = std::get<LifetimeParam>(params[0].v);
  EXPECT_EQ(a.lifetime.to_string(), "'a");
  EXPECT_EQ(a.bounds.items.at(0).to_string(), "'b");
  const TypeParam& t = std::get<TypeParam>(params[1].v);
  ASSERT_EQ(t.bounds.size(), 2u);
  EXPECT_TRUE(std::get<TraitBound>(t.bounds.items[0].v).path.is_ident("Clone"));
  EXPECT_TRUE(std::holds_alternative<Lifetime>(t.bounds.items[1].v));
  const auto& preds = s.generics.where_clause->predicates.items;
  ASSERT_EQ(preds.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<PredicateType>(preds[0].v));
  EXPECT_EQ(std::get<PredicateLifetime>(preds[1].v).lifetime.to_string(), "'a");

  const auto& fields = std::get<DataStruct>(s.data).fields.fields.items;
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Visibility::Inherited>(fields[0].vis.v));
  // The empty group before `x` counts as a visibility that was not given. It changes nothing in
  // the meaning, but is recorded here so that it can be printed back.
  EXPECT_EQ(fields[0].vis.groups.size(), 1u);
  EXPECT_EQ(fields[0].ty.as<TypeReference>()->lifetime->to_string(), "'a");
  EXPECT_TRUE(std::holds_alternative<Visibility::Public>(fields[1].vis.v));
  const auto& args =
      std::get<AngleBracketedArgs>(fields[1].ty.as<TypePath>()->path.segments.items[0].arguments.v)
          .args.items;
  ASSERT_EQ(args.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<Lifetime>(args[0].v));
  // A type fragment stays wrapped in a `TypeGroup`, while the lifetime and the expressions beside
  // it are sorted by what their groups hold. Code that looks for a path type has to look through
  // the wrapper.
  EXPECT_NE(std::get<Box<Type>>(args[1].v)->as<TypeGroup>(), nullptr);
  EXPECT_TRUE(std::holds_alternative<Expr>(args[2].v));
  EXPECT_TRUE(std::holds_alternative<Expr>(args[3].v));

  // A tuple field's first group is its visibility only when it holds one.
  DeriveInput tuple = expanded_input("struct T($(pub) $(u8), $($()) $(crate::A), $(u8));");
  const auto& tf = std::get<DataStruct>(tuple.data).fields.fields.items;
  ASSERT_EQ(tf.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<Visibility::Public>(tf[0].vis.v));
  // `$($())` holds nothing at either level, so it is an absent visibility with two groups. The
  // `$(crate::A)` after it starts like the visibility `crate` but goes on as a path, and is the
  // type. In the last field the only group holds `u8`, so no group belongs to the visibility.
  EXPECT_EQ(tf[1].vis.groups.size(), 2u);
  EXPECT_TRUE(tf[2].vis.groups.empty());
  for (const Field& f : tf) EXPECT_NE(f.ty.as<TypeGroup>(), nullptr);
}

TEST(ParseMacroFragments, ErrorsPointAtWhatTheyHold) {
  // The errors point at tokens inside the groups, which have places in the source. Two lifetimes
  // in one fragment are not a lifetime, so `$('a 'b)` is reported as a whole. A second `$(pub)` is
  // not taken as more visibility, but stands where the item keyword should be. The lambda turns
  // the marked tokens into groups after the helper has lexed the source.
  expect_errors<DeriveInput>(
      {
          {"struct S<$('a 'b)> {}", "expected identifier, found `'a 'b`", "'a 'b"},
          {"$(pub) $(pub) struct S;", "expected one of: `struct`, `enum`, `union`", "pub"},
          {"struct S { x: $(u8 u16) }", "unexpected token", "u16"},
          {"struct S { x: $(Vec<u8) }", "unexpected end of input, expected `>`", "u8"},
          {"struct S<T: $(u8 +)> {}", "unexpected token", "+"},
      },
      [](const TokenStream& ts) { return parse_derive_input(testing::with_fragments(ts)); });

  const char* src = "#[korvu(rename = $(concat!(\"a\")))] struct S;";
  // The item itself parses, and the macro call in the value is refused only when the attribute is
  // read. The message names `concat`, the first token inside the group.
  Result<Meta> m = parse_meta(expanded_input(src).attrs.at(0));
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().to_string(), "expected literal, found `concat`");
  EXPECT_EQ(covered(src, m.error().messages()[0]), "concat");

  // An error over a node starts and ends at the user's tokens, not at the groups around them.
  for (const char* field : {"$(pub) x: $(u8)", "$() x: $($(u8))"}) {
    std::string item = std::string("struct S { ") + field + " }";
    DeriveInput in = expanded_input(item);
    Error e = Error::new_spanned(std::get<DataStruct>(in.data).fields.fields.items.at(0), "e");
    const ErrorMessage& msg = e.messages()[0];
    // The third character tells the two inputs apart: it is the `p` of `$(pub)` in the first and
    // the `)` of `$()` in the second. An empty group has no token to point at, so the second
    // field's error starts at its name.
    EXPECT_EQ(covered(item, msg.start), field[2] == 'p' ? "pub" : "x") << field;
    EXPECT_EQ(covered(item, msg.end), "u8") << field;
  }
}

// ---- Nesting limit --------------------------------------------------------------------------

// Far deeper than the lexer would hand over, as the compiler could; the token trees' own
// destructors still have to cope with it.
constexpr int kDeep = kMaxDepth * 8;

// `depth` groups of `d`, one inside the other, around `core`.
TokenStream nested_groups(Delimiter d, int depth, TokenStream core) {
  // Builds from the inside out with a loop, so making the nesting uses no deep recursion itself.
  // The stream so far is moved into a new group on each turn, which avoids copying an ever deeper
  // tree. With a depth of 0 the core comes back unchanged.
  for (int i = 0; i < depth; ++i) {
    TokenStream outer;
    outer.push(TokenTree(Group(d, std::move(core), Span::range(0, 1))));
    core = std::move(outer);
  }
  return core;
}

TEST(ParseDepth, DeepNestingIsRefusedNotOverflowed) {
  // Each `&` makes the parser descend one level, while the token stream stays flat. The exact
  // limit is not fixed by this test: ten levels beyond it must fail, and half of it must still
  // parse, so that ordinary nesting is not refused.
  std::string refs(kMaxDepth + 10, '&');
  Result<Type> deep_refs = parse_type(lexed(refs + "u8"));
  ASSERT_FALSE(deep_refs.ok());
  EXPECT_EQ(deep_refs.error().to_string(), "recursion limit reached");
  EXPECT_TRUE(parse_type(lexed(std::string(kMaxDepth / 2, '&') + "u8")).ok());

  std::string generics;
  // The brackets are never closed, so the input is also incomplete. Getting the depth error shows
  // that the parser stopped on its way down, before it reached the end of the tokens.
  for (int i = 0; i < kMaxDepth + 10; ++i) generics += "A<";
  EXPECT_EQ(parse_type(lexed(generics)).error().to_string(), "recursion limit reached");

  // Each delimiter leads to a different type form: parentheses, a slice or an invisible group.
  // Each of these ways down has to count towards the limit.
  for (Delimiter d : {Delimiter::Parenthesis, Delimiter::Bracket, Delimiter::None}) {
    Result<Type> r = parse_type(nested_groups(d, kDeep, lexed("u8")));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "recursion limit reached");
  }
  // Invisible groups nested wherever a fragment may stand: `around(src, core)` is `src` with its
  // identifier `HOLE` replaced by `core` inside kDeep invisible groups.
  std::function<TokenStream(const TokenStream&, const TokenStream&)> fill =
      [&fill](const TokenStream& ts, const TokenStream& core) {
        // Rebuilds the stream with the hole filled. The function calls itself only for the groups
        // of the short template; the deep groups are appended whole and not walked. It is a
        // `std::function` because its body has to refer to it by name, and it is captured by
        // reference, so it must outlive the calls.
        TokenStream out;
        for (const TokenTree& t : ts) {
          if (const Ident* i = t.ident(); i && *i == "HOLE") {
            out.extend(nested_groups(Delimiter::None, kDeep, core));
          } else if (const Group* g = t.group()) {
            out.push(TokenTree(Group(g->delimiter, fill(g->stream, core), g->span)));
          } else {
            out.push(t);
          }
        }
        return out;
      };
  auto around = [&fill](const char* src, const char* core) {
    return fill(lexed(src), lexed(core));
  };
  // Each template puts the hole where the parser looks into groups for a different thing: a
  // lifetime parameter, a bound, the lifetime of a reference, a visibility, a meta item and a
  // literal.
  const TokenStream deep_fragments[] = {
      around("struct S<HOLE> {}", "'a"),          around("struct S<T: HOLE> {}", "Clone"),
      around("struct S { a: &HOLE u8 }", "'a"),   around("struct S(HOLE u8);", "pub"),
      around("#[korvu(HOLE)] struct S;", "skip"), around("#[korvu(a = HOLE)] struct S;", "\"x\""),
  };
  for (const TokenStream& ts : deep_fragments) {
    // The two templates with an attribute get through this call and fail in `parse_meta`. The
    // other four must fail right here, for they have no attribute and `at(0)` would throw.
    Result<DeriveInput> r = parse_derive_input(ts);
    // Attribute arguments are read when asked for.
    std::string error =
        r.ok() ? parse_meta(r->attrs.at(0)).error().to_string() : r.error().to_string();
    EXPECT_EQ(error, "recursion limit reached") << to_string(ts).substr(0, 20);
  }
  // The whole contents of an attribute are looked into without recursing, as are errors' spans.
  Result<DeriveInput> attr_in_groups = parse_derive_input(around("#[HOLE] struct S;", "korvu"));
  ASSERT_TRUE(attr_in_groups.ok()) << attr_in_groups.error().to_string();
  EXPECT_TRUE(attr_in_groups->attrs[0].path.is_ident("korvu"));
  EXPECT_EQ(first_span(around("HOLE", "a")), Span::range(0, 1));

  // `a(a(a(...)))`
  TokenStream meta;
  // Starts with an empty stream, so the first turn gives `a()`, the second `a(a())`, and so on,
  // one list deeper each time.
  for (int i = 0; i < kDeep; ++i) {
    TokenStream outer = lexed("a");
    outer.push(TokenTree(Group(Delimiter::Parenthesis, std::move(meta), Span::range(0, 1))));
    meta = std::move(outer);
  }
  // A small attribute is parsed for its path, then the tokens after the path are replaced by the
  // outermost parentheses built above. This yields the deep attribute without passing it through
  // the lexer.
  Attribute attr = first_attr("#[a]");
  attr.rest = TokenStream();
  attr.rest.push(std::move(meta.trees().back()));
  EXPECT_EQ(parse_meta(attr).error().to_string(), "recursion limit reached");
}

// The keyword table is searched by halves: a word out of order in it would go unrecognized.
TEST(ParseKeywords, EveryKeywordAndNothingElse) {
  for (std::string_view kw :
       {"as",    "break",    "const",  "continue", "crate",   "else",    "enum",   "extern",
        "false", "fn",       "for",    "if",       "impl",    "in",      "let",    "loop",
        "match", "mod",      "move",   "mut",      "pub",     "ref",     "return", "self",
        "Self",  "static",   "struct", "super",    "trait",   "true",    "type",   "unsafe",
        "use",   "where",    "while",  "abstract", "become",  "box",     "do",     "final",
        "macro", "override", "priv",   "typeof",   "unsized", "virtual", "yield",  "_"}) {
    EXPECT_TRUE(parsing::is_keyword(kw)) << kw;
  }
  // Near misses for the search. The empty string sorts before the whole table and `zz` after it,
  // the others differ from a keyword by case or by one more letter. `union` starts an item but
  // remains usable as a name, so it must not be in the table.
  for (std::string_view word : {"", "union", "SELF", "selff", "Struct", "a", "zz", "__"}) {
    EXPECT_FALSE(parsing::is_keyword(word)) << word;
  }
}

}  // namespace
}  // namespace syntax

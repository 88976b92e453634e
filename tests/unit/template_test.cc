/*
 * Expands token templates and compares the results as dumps, printed text or span lists. A
 * template is built from text once, then expanded with bindings from hole names to tokens, single
 * tokens, optionals or lists. Malformed text panics at construction, while missing or mismatched
 * bindings panic at expansion. Most templates are function-local statics, so one object serves
 * every expansion in its test.
 */
#include "syntax/template.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

using testing::dump;
using testing::lexed;
using testing::panic_of;
using testing::spans;

TEST(Template, PlainTokensKeepTheirLexedSpacingAndTakeTheCallSite) {
  static const Template t("impl<'de> _korvu::de::Visitor<'de> for __V { fn f(&self) => a; } #[x]");
  TokenStream out = t.expand();
  // `dump` leaves spans out, so this compares tokens and spacing only; the loop below checks the
  // spans.
  EXPECT_EQ(dump(out), dump(lexed("impl<'de> _korvu::de::Visitor<'de> for __V "
                                  "{ fn f(&self) => a; } #[x]")));
  for (Span s : spans(out)) EXPECT_TRUE(s.is_call_site());
  EXPECT_EQ(to_string(out),
            "impl < 'de > _korvu :: de :: Visitor < 'de > for __V { fn f (& self) => a ; } # [x]");
}

TEST(Template, ExpandSpannedPutsOneSpanOnEveryTemplateTokenButNotOnHoles) {
  static const Template t("let #x = (a::b, [#x]);");
  // The base of 100 puts `value` at 100..105, which cannot be confused with the template's 7..9.
  TokenStream x = lexed("value", 100);
  Span s = Span::range(7, 9);
  TokenStream out = t.expand_spanned(s, {{"x", x}});
  EXPECT_EQ(to_string(out), "let value = (a :: b , [value]) ;");
  std::vector<Span> got = spans(out);
  // Groups are listed before their contents: the seven `s` after the first `value` are `=`, the
  // outer group, `a`, two colons, `b` and the comma, and the eighth is the bracket group.
  std::vector<Span> want = {s, Span::range(100, 105), s, s, s, s, s, s, s,
                            s, Span::range(100, 105), s};
  EXPECT_EQ(got, want);
}

TEST(Template, HolesTakeTokensNodesAndOptionals) {
  static const Template t("f(#a, #b, #c, #d, #e)");
  std::optional<Ident> absent;
  std::optional<Ident> present = Ident("p", Span::range(1, 2));
  TokenStream out = t.expand({{"a", lexed("x :: y")},
                              {"b", Literal("1u8", Span::call_site())},
                              {"c", absent},
                              {"d", present},
                              {"e", ident("r#type")}});
  // The empty optional adds no token but its commas stay, hence two `P:,a` in a row.
  EXPECT_EQ(dump(out), "I:f (I:x P::j P::a I:y P:,a L:1u8 P:,a P:,a I:p P:,a R:type )");
}

TEST(Template, PunctBeforeHolePartsFromWhatTheHoleHolds) {
  // `&` and `>` are lexed joint before `#`; `=>` stays one operator. Before an identifier the last
  // punct is alone, as lexing the printed text gives it; before a punct or an empty hole it keeps
  // what the template says.
  static const Template t("&#ty =>#body");
  // The `=` is joint in every row because the template's own `>` follows it. Only `&` and `>`
  // stand before holes, so only their spacing changes with the bindings.
  struct Case {
    const char* ty;
    const char* body;
    std::string want;
  } cases[] = {
      {"T", "x", "P:&a I:T P:=j P:>a I:x"},
      {"&T", "-1", "P:&j P:&a I:T P:=j P:>j P:-a L:1"},
      {"", "", "P:&j P:=j P:>j"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dump(t.expand({{"ty", lexed(c.ty)}, {"body", lexed(c.body)}})), c.want) << c.ty;
  }
}

TEST(Template, RepetitionsWithAndWithoutSeparator) {
  static const Template sep("[#(#x),*]");
  // This `;` is inside the repeated body and ends every round, whereas the comma in `sep` goes
  // between rounds: three items give three semicolons but two commas.
  static const Template bare("{ #(let #x = #y;)* }");
  std::vector<TokenStream> none;
  std::vector<TokenStream> one = {lexed("a")};
  std::vector<TokenStream> three = {lexed("a"), lexed("b"), lexed("c")};
  struct Case {
    const std::vector<TokenStream>* xs;
    std::string with_sep;
  } cases[] = {{&none, "[ ]"}, {&one, "[I:a ]"}, {&three, "[I:a P:,a I:b P:,a I:c ]"}};
  for (const Case& c : cases) {
    EXPECT_EQ(dump(sep.expand({{"x", *c.xs}})), c.with_sep);
  }
  // The single-valued `#y` is repeated in every round; the separator is alone even though the
  // `*` after it made the lexer call it joint.
  EXPECT_EQ(to_string(bare.expand({{"x", three}, {"y", lexed("0")}})),
            "{ let a = 0 ; let b = 0 ; let c = 0 ; }");
  EXPECT_EQ(dump(sep.expand({{"x", three}})).find("P:,j"), std::string::npos);
}

TEST(Template, ListsInOneRepetitionAdvanceTogether) {
  // The comma belongs to the first body, so one also follows `2`; `|` is a separator and does not
  // trail. Both repetitions read `k`, so the first must leave the list usable for the second.
  static const Template t("#(#k => #v,)* #(#k)|*");
  std::vector<Ident> ks = {ident("a"), ident("b")};
  std::vector<TokenStream> vs = {lexed("1"), lexed("2")};
  EXPECT_EQ(to_string(t.expand({{"k", ks}, {"v", vs}})), "a => 1 , b => 2 , a | b");
}

TEST(Template, NestedRepetitionRepeatsTheInnerListInEveryOuterRound) {
  // The outer rounds follow `a`. Round `y` starts `b` again at `1` instead of going on from where
  // round `x` stopped.
  static const Template t("#(#a { #(#b)* })*");
  std::vector<TokenStream> as = {lexed("x"), lexed("y")};
  std::vector<TokenStream> bs = {lexed("1"), lexed("2")};
  EXPECT_EQ(to_string(t.expand({{"a", as}, {"b", bs}})), "x { 1 2 } y { 1 2 }");
}

TEST(Template, HashIsPlainUnlessANameOrARepetitionFollows) {
  // No bindings are passed, so taking `#{c}` or another of these for a hole would not reproduce
  // the lexed tokens.
  static const Template t("#[a] #![b] # 1 #{c} #");
  TokenStream out = t.expand();
  EXPECT_EQ(dump(out), dump(lexed("#[a] #![b] # 1 #{c} #")));
}

TEST(Template, ExpansionIsRepeatable) {
  static const Template t("#x + #x");
  // Both uses of `#x` take the same value, and the next expansion must show nothing left over from
  // this one.
  EXPECT_EQ(to_string(t.expand({{"x", lexed("a")}})), "a + a");
  EXPECT_EQ(to_string(t.expand({{"x", lexed("b")}})), "b + b");
}

// A temporary belongs to its binding and may be moved into the expansion, but only where that
// is its one use; a borrowed value is left as it was.
TEST(Template, TemporariesStayWholeWhereverTheyRepeatAndBorrowedValuesAreUntouched) {
  static const Template in_rep("#(#xs #y)*");
  static const Template nested("#(#a { #(#b)* })*");
  static const Template once("[#x] #(#xs),*");
  auto list = [] { return std::vector<TokenStream>{lexed("1"), lexed("2")}; };
  // `y` is a temporary with one place in the template but two rounds that need it. Moving it out
  // in the first round would leave nothing after `2`.
  EXPECT_EQ(to_string(in_rep.expand({{"xs", list()}, {"y", lexed("y z")}})), "1 y z 2 y z");
  EXPECT_EQ(to_string(nested.expand({{"a", list()}, {"b", list()}})), "1 { 1 2 } 2 { 1 2 }");
  EXPECT_EQ(to_string(once.expand({{"x", lexed("a")}, {"xs", list()}})), "[a] 1 , 2");

  TokenStream x = lexed("k");
  std::vector<TokenStream> xs = list();
  // Each hole has a single use here, where a temporary could be moved; these are named variables,
  // so they have to be copied.
  EXPECT_EQ(to_string(once.expand({{"x", x}, {"xs", xs}})), "[k] 1 , 2");
  EXPECT_EQ(to_string(x), "k");
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_EQ(to_string(xs[1]), "2");
}

// A single identifier, literal or punct is held as a tree of its own, not as a stream: it goes
// wherever a stream of that one token would, keeps its span, and is copied where the template
// uses it more than once (inside a repetition too) and moved where it has one use.
TEST(Template, SingleTokenValuesGoWhereAStreamOfThemWould) {
  // `i` is written twice, and `l` once but inside a repetition, so both need copies; `p` has one
  // use.
  static const Template t("&#i {#i} #(#xs #l)* #p");
  static const Template once("&#i {#l}");
  std::vector<TokenStream> xs = {lexed("1"), lexed("2")};
  Ident v("v", Span::range(3, 4));
  TokenStream out = t.expand({{"i", v},
                              {"xs", xs},
                              {"l", Literal("\"s\"", Span::range(5, 8))},
                              {"p", Punct(';', Spacing::Alone, Span::range(9, 10))}});
  EXPECT_EQ(dump(out), "P:&a I:v {I:v } L:1 L:\"s\" L:2 L:\"s\" P:;a");
  // `1` and `2` are both at 0..1 because each was lexed separately from offset 0. The brace group
  // has the call site, while the `v` inside it keeps 3..4.
  std::vector<Span> want = {Span::call_site(), Span::range(3, 4), Span::call_site(),
                            Span::range(3, 4), Span::range(0, 1), Span::range(5, 8),
                            Span::range(0, 1), Span::range(5, 8), Span::range(9, 10)};
  EXPECT_EQ(spans(out), want);
  EXPECT_EQ(v.text, "v");
  // With one use for each value this takes the other route, where the temporaries may be moved,
  // and the tokens must come out the same way.
  EXPECT_EQ(dump(once.expand({{"i", ident("w")}, {"l", Literal("2", Span::call_site())}})),
            "P:&a I:w {L:2 }");
}

TEST(Template, ExpandIntoAppends) {
  static const Template t("#x;");
  TokenStream out = lexed("start");
  // The stream already holds `start`; each call adds its tokens at the end and keeps what is
  // there.
  t.expand_into(out, Span::call_site(), {{"x", lexed("a")}});
  t.expand_into(out, Span::call_site(), {{"x", lexed("b")}});
  EXPECT_EQ(to_string(out), "start a ; b ;");
}

TEST(Template, ProgrammingErrorsPanic) {
  std::vector<TokenStream> two = {lexed("a"), lexed("b")};
  std::vector<TokenStream> three = {lexed("a"), lexed("b"), lexed("c")};
  static const Template holes("#x #y");
  static const Template zip("#(#x #y)*");
  static const Template single("#(#x)*");
  // Each check looks for part of the message, so a panic for a different reason fails the test, as
  // does the `<no panic>` text returned when nothing is thrown.
  EXPECT_NE(panic_of([&] {
              holes.expand({{"x", lexed("a")}});
            }).find("`#y` has no binding"),
            std::string::npos);
  EXPECT_NE(panic_of([&] {
              holes.expand({{"x", two}, {"y", lexed("a")}});
            }).find("list outside a repetition"),
            std::string::npos);
  EXPECT_NE(panic_of([&] {
              zip.expand({{"x", two}, {"y", three}});
            }).find("different lengths"),
            std::string::npos);
  // The template itself is valid, since its body has a hole. The panic comes from the binding: a
  // single value gives no length to repeat by.
  EXPECT_NE(panic_of([&] {
              single.expand({{"x", lexed("a")}});
            }).find("without a list hole"),
            std::string::npos);
  // `#(a)*` has no hole in its body, `#(#x)` has no `*`, `#(#x),` has a separator without `*`, and
  // the last two are left unclosed. Constructing the template is enough to panic.
  for (const char* bad : {"#(a)*", "#(#x)", "#(#x),", "f(", "\"open"}) {
    EXPECT_NE(panic_of([&] { Template t(bad); }).find("malformed template"), std::string::npos)
        << bad;
  }
}

TEST(Template, IdentFromText) {
  // The `r#` prefix turns into the `raw` flag and is dropped from `text`. Without a span argument,
  // as for `__field0` below, the identifier gets the call site.
  Ident raw = ident("r#match", Span::range(3, 4));
  EXPECT_TRUE(raw.raw);
  EXPECT_EQ(raw.text, "match");
  EXPECT_EQ(raw.span, Span::range(3, 4));
  Ident plain = ident("__field0");
  EXPECT_FALSE(plain.raw);
  EXPECT_EQ(plain.text, "__field0");
  EXPECT_TRUE(plain.span.is_call_site());
}

}  // namespace
}  // namespace syntax

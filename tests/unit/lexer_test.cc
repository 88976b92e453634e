/*
 * Turns small Rust sources into token streams and compares the tokens, spans and errors with
 * written-out expectations. The table tests go through the local `dump`, which renders either the
 * stream or the lexer's error as one string. The span tests compare half-open offsets, or the
 * source text a span covers, with a group listed before its contents. The later tests take lexed
 * streams further, through printing, first and last spans, error building and respanning.
 */
#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/literal.h"
#include "syntax/parse.h"
#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

using testing::covered;
using testing::covered_texts;
using testing::dump;

// The tokens of `src` in the words of `dump`, or the lexer's error.
std::string dump(std::string_view src) {
  Result<TokenStream> r = lex(src);
  // A failed lex becomes text too, so a table row that should have lexed shows its error in the
  // mismatch instead of dereferencing a result without a value.
  if (!r) return "error: " + r.error().to_string();
  std::string out;
  dump(*r, out);
  return out;
}

// The second string is whatever text the test compares with: `dump` notation in the lexer tables,
// `to_string` output in the `ToString` table.
struct Case {
  const char* src;
  const char* tokens;
};

// In the expected text `I:` is an identifier, `R:` a raw one, `L:` a literal and `P:` a
// punctuation mark followed by `j` for joint or `a` for alone. A mark is joint when another one
// follows directly, so `::` gives `P::j P::a`, while a space, a comment or a delimiter between
// them gives alone. A lifetime is a joint `'` plus an identifier, and that quote does not make the
// mark before it joint: `&'a` starts with `P:&a`.
TEST(Lexer, TokenKindsAndSpacing) {
  const Case cases[] = {
      {"", ""},
      {"a _ _b r#type", "I:a I:_ I:_b R:type"},
      {"true false", "I:true I:false"},
      {"a::b", "I:a P::j P::a I:b"},
      {"x => y", "I:x P:=j P:>a I:y"},
      {"a += - b", "I:a P:+j P:=a P:-a I:b"},
      {"#![x]", "P:#j P:!a [I:x ]"},
      {"<'a, 'static>", "P:<a P:'j I:a P:,a P:'j I:static P:>a"},
      {"&'a T", "P:&a P:'j I:a I:T"},
      {"'a: loop", "P:'j I:a P::a I:loop"},
      {"+/* c */-", "P:+a P:-a"},
      {"+//c\n-", "P:+a P:-a"},
      {"'a' '\\n' '\\'' '\\u{1F600}' 'é' b'a' b'\\xFF'",
       "L:'a' L:'\\n' L:'\\'' L:'\\u{1F600}' L:'é' L:b'a' L:b'\\xFF'"},
      {"\"a\\\"b\" \"x\"suf b\"x\" c\"x\"", "L:\"a\\\"b\" L:\"x\"suf L:b\"x\" L:c\"x\""},
      {"r\"a\\\" r#\"a\"b\"# r##\"a\"#b\"## br#\"x\"# cr\"x\"",
       "L:r\"a\\\" L:r#\"a\"b\"# L:r##\"a\"#b\"## L:br#\"x\"# L:cr\"x\""},
      {"r #x r##x", "I:r P:#a I:x I:r P:#j P:#a I:x"},
      {"b c br cr", "I:b I:c I:br I:cr"},
      {"1 1u8 1_000i64 0x1F_u8 0o17 0b1010u8", "L:1 L:1u8 L:1_000i64 L:0x1F_u8 L:0o17 L:0b1010u8"},
      {"1.0e5f32 1e-3 2.5E+10 1f64 2.", "L:1.0e5f32 L:1e-3 L:2.5E+10 L:1f64 L:2."},
      {"1..2 1.max() x.0.1", "L:1 P:.j P:.a L:2 L:1 P:.a I:max ( ) I:x P:.a L:0.1"},
      {"f(a, [b], {c})", "I:f (I:a P:,a [I:b ] P:,a {I:c } )"},
      {"() [] {}", "( ) [ ] { }"},
      {"/* a /* nested */ b */ x", "I:x"},
      {"naïve 変数", "I:naïve I:変数"},
      {"a\u2028b", "I:a I:b"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(c.src), c.tokens) << c.src;
}

TEST(Lexer, DocComments) {
  const Case cases[] = {
      {"/// x\na", "P:#a [I:doc P:=a L:\" x\" ] I:a"},
      {"//! x", "P:#a P:!a [I:doc P:=a L:\" x\" ]"},
      {"/** x */", "P:#a [I:doc P:=a L:\" x \" ]"},
      {"/*! x */", "P:#a P:!a [I:doc P:=a L:\" x \" ]"},
      {"///\n", "P:#a [I:doc P:=a L:\"\" ]"},
      {"/// say \"hi\" \\ \t\n", "P:#a [I:doc P:=a L:\" say \\\"hi\\\" \\\\ \\t\" ]"},
      {"/// crlf\r\n", "P:#a [I:doc P:=a L:\" crlf\" ]"},
      {"/**a\r\nb*/", "P:#a [I:doc P:=a L:\"a\\nb\" ]"},
      // Four slashes, `/***/` and `/**/` are ordinary comments.
      {"//// x\n/***/ /**/ /*** x */ // x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(c.src), c.tokens) << c.src;

  // Every token of a doc comment carries the comment's span.
  std::string src = "a /// x\nb";
  Result<TokenStream> r = lex(src);
  ASSERT_TRUE(r);
  // Five copies are expected because the comment yields five tokens: `#`, the bracket group, and
  // `doc`, `=` and the literal inside it.
  EXPECT_EQ(covered_texts(src, *r),
            (std::vector<std::string>{"a", "/// x", "/// x", "/// x", "/// x", "/// x", "b"}));
  // The literal's value is the comment text.
  const Group* g = (*r)[2].group();
  // Index 2 is the bracket group, after `a` and `#`; its stream holds `doc`, `=` and then the
  // literal at index 2.
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(decode_str(g->stream[2].literal()->text), " x");
}

// Spans are offsets into the source, end excluded, and a group's span runs from its opening to its
// closing delimiter.
TEST(Lexer, Spans) {
  std::string src = "struct S<'a> { x: (u8, r#in), y: \"s\" }";
  Result<TokenStream> r = lex(src);
  ASSERT_TRUE(r);
  EXPECT_EQ(covered_texts(src, *r),
            (std::vector<std::string>{"struct", "S", "<", "'", "a", ">",
                                      "{ x: (u8, r#in), y: \"s\" }", "x", ":", "(u8, r#in)", "u8",
                                      ",", "r#in", ",", "y", ":", "\"s\""}));

  // `base` shifts every span.
  Result<TokenStream> shifted = lex("(a)", 100);
  ASSERT_TRUE(shifted);
  // With base 100 the three characters of `(a)` take 100 to 103, the `a` inside 101 to 102 and the
  // closing parenthesis 102 to 103.
  EXPECT_EQ((*shifted)[0].span(), Span::range(100, 103));
  EXPECT_EQ((*shifted)[0].group()->stream[0].span(), Span::range(101, 102));
  EXPECT_EQ((*shifted)[0].group()->close, Span::range(102, 103));

  // A group's closing delimiter has a span of its own, at every depth; a doc comment's group has
  // only the comment's.
  const std::string nested = "[{ x: (u8) }] /// d";
  Result<TokenStream> groups = lex(nested);
  ASSERT_TRUE(groups);
  // The indices follow the token order: `x` and `:` come before the parenthesis group, and the doc
  // comment's `#` before its group. In the source `)` stands at offset 9, `}` at 11 and `]` at 12.
  const Group& bracket = *(*groups)[0].group();
  const Group& brace = *bracket.stream[0].group();
  const Group& paren = *brace.stream[2].group();
  const Group& doc = *(*groups)[2].group();
  EXPECT_EQ(bracket.close, Span::range(12, 13));
  EXPECT_EQ(brace.close, Span::range(11, 12));
  EXPECT_EQ(paren.close, Span::range(9, 10));
  EXPECT_EQ(doc.close, doc.span);
}

// `lex_respanned` gives tokens the one span passed in, whatever their position in the text,
// including nested tokens and closing delimiters. Index 2 is the group `(b)`, after `a` and `<`.
TEST(Lexer, RespannedLexing) {
  Span at = Span::range(7, 9);
  Result<TokenStream> r = lex_respanned("a<(b)>", at);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].span(), at);
  EXPECT_EQ((*r)[2].span(), at);
  EXPECT_EQ((*r)[2].group()->stream[0].span(), at);
  EXPECT_EQ((*r)[2].group()->close, at);

  Result<TokenStream> bad = lex_respanned("a)", at);
  ASSERT_FALSE(bad);
  // Errors take the given span as well, since offsets into the lexed text would mean nothing at
  // the place the tokens are used.
  EXPECT_EQ(bad.error().messages()[0].start, at);
  EXPECT_EQ(bad.error().to_string(), "unexpected closing delimiter: `)`");
}

// `covers` is the piece of `src` under the error's first message, so a row fixes both the wording
// and the place.
struct ErrorCase {
  const char* src;
  const char* message;
  const char* covers;
};

TEST(Lexer, Errors) {
  const ErrorCase cases[] = {
      {"a \"abc", "unterminated double quote string", "\"abc"},
      {"b\"abc\\\"", "unterminated double quote byte string", "b\"abc\\\""},
      {"r#\"abc\"", "unterminated raw string", "r#\"abc\""},
      {"br\"abc", "unterminated raw byte string", "br\"abc"},
      {"'\\n", "unterminated character literal", "'\\n"},
      {"'\\'", "unterminated character literal", "'\\'"},
      {"b'a", "unterminated byte constant", "b'a"},
      {"''", "empty character literal", "''"},
      {"'ab'", "character literal may only contain one codepoint", "'ab'"},
      {"x /* a /* b */", "unterminated block comment", "/*"},
      {"a )", "unexpected closing delimiter: `)`", ")"},
      {"(a]", "mismatched closing delimiter: `]`", "]"},
      {"{ (a }", "mismatched closing delimiter: `}`", "}"},
      {"x { (a) ", "this file contains an unclosed delimiter", "{"},
      {"a \\ b", "unknown start of token: \\", "\\"},
      {"`", "unknown start of token: `", "`"},
      {"a\x01", "unknown start of token: \\u{1}", "\x01"},
      {"r#self", "`self` cannot be a raw identifier", "r#self"},
  };
  for (const ErrorCase& c : cases) {
    Result<TokenStream> r = lex(c.src);
    // This has to stop the test, because the next line reads the error, which a successful result
    // does not have.
    ASSERT_FALSE(r) << c.src;
    const ErrorMessage& m = r.error().messages()[0];
    EXPECT_EQ(m.text, c.message) << c.src;
    EXPECT_EQ(covered(c.src, m), c.covers) << c.src;
  }
}

// Exactly `kMaxDepth` nested groups are accepted and one more is refused.
TEST(Lexer, NestingLimit) {
  auto nested = [](int depth) { return std::string(depth, '(') + "x" + std::string(depth, ')'); };
  EXPECT_TRUE(lex(nested(kMaxDepth)));
  Result<TokenStream> r = lex(nested(kMaxDepth + 1));
  ASSERT_FALSE(r);
  // The error points at the first opener over the limit. Openers start at offset 0, so the one
  // numbered `kMaxDepth + 1` sits at offset `kMaxDepth`.
  EXPECT_EQ(r.error().messages()[0].start, Span::range(kMaxDepth, kMaxDepth + 1));
  // Far deeper input is refused the same way, not by overflowing the stack.
  EXPECT_FALSE(lex(std::string(1000000, '[')));
}

// Printing puts a space between tokens except after a joint mark, so `::` and `'a` stay whole.
// Parentheses and brackets hug their contents, braces get inner spaces, and empty braces print as
// `{}`.
TEST(TokenStream, ToString) {
  const Case cases[] = {
      {"a::b<T>", "a :: b < T >"},
      {"&'a mut T", "& 'a mut T"},
      {"x => { f(a, [1]) }", "x => { f (a , [1]) }"},
      {"r#type {}", "r#type {}"},
      {"'a' \"s\" 1u8", "'a' \"s\" 1u8"},
  };
  for (const Case& c : cases) {
    Result<TokenStream> r = lex(c.src);
    ASSERT_TRUE(r) << c.src;
    EXPECT_EQ(to_string(*r), c.tokens) << c.src;
  }
  // An invisible group prints only its contents.
  TokenStream inner = *lex("u8");
  TokenStream ts;
  ts.push(TokenTree(Group(Delimiter::None, inner, Span::call_site())));
  ts.push(Punct(',', Spacing::Alone, Span::call_site()));
  EXPECT_EQ(to_string(ts), "u8 ,");
}

TEST(TokenStream, FirstAndLastSpan) {
  // An empty stream has no token to take a span from, so both functions fall back to the call
  // site.
  EXPECT_TRUE(first_span(TokenStream()).is_call_site());
  EXPECT_TRUE(last_span(TokenStream()).is_call_site());
  Result<TokenStream> r = lex("a b (c d)");
  ASSERT_TRUE(r);
  EXPECT_EQ(first_span(*r), Span::range(0, 1));
  // A trailing group ends the stream at its closing delimiter.
  EXPECT_EQ(last_span(*r), Span::range(4, 9));

  // An error built from a stream stores the first and last spans separately, here `a` at 0 to 1
  // and the group at 4 to 9.
  Error e = Error::new_spanned(*r, "msg");
  EXPECT_EQ(e.messages()[0].start, Span::range(0, 1));
  EXPECT_EQ(e.messages()[0].end, Span::range(4, 9));
  // Combining appends a message to the same error; `to_string` still gives only the first one.
  e.combine(Error(Span::range(2, 3), "second"));
  ASSERT_EQ(e.messages().size(), 2u);
  EXPECT_EQ(e.to_string(), "msg");
  EXPECT_EQ(e.messages()[1].text, "second");
}

// The nested indices walk down to `c`: `out[1]` is the parenthesis group, its second token the
// bracket group, and `c` the only token in there.
TEST(TokenStream, RespanReachesEveryDepth) {
  Result<TokenStream> r = lex("a (b [c])");
  ASSERT_TRUE(r);
  Span s = Span::index(3);
  TokenStream out = respan(*r, s);
  EXPECT_EQ(out[0].span(), s);
  EXPECT_EQ(out[1].span(), s);
  EXPECT_EQ(out[1].group()->stream[1].span(), s);
  EXPECT_EQ(out[1].group()->stream[1].group()->stream[0].span(), s);
  // The original is untouched.
  EXPECT_EQ((*r)[0].span(), Span::range(0, 1));
}

}  // namespace
}  // namespace syntax

#include "syntax/wire.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

using namespace std::string_literals;

using testing::describe;

// Every kind of token, delimiter and spacing, raw identifiers, non-ASCII text and groups.
TokenStream sample() {
  TokenStream inner;
  inner.push(Ident("type", Span::call_site(), true));
  inner.push(Ident("naïve", Span::call_site()));
  inner.push(Punct(':', Spacing::Joint, Span::call_site()));
  inner.push(Punct(':', Spacing::Alone, Span::call_site()));
  inner.push(Literal("\"a\\n\u00e9\"", Span::call_site()));
  inner.push(Literal("", Span::call_site()));
  TokenStream ts;
  ts.push(Ident("x", Span::call_site()));
  ts.push(TokenTree(Group(Delimiter::Parenthesis, inner, Span::call_site())));
  ts.push(TokenTree(Group(Delimiter::Brace, TokenStream(), Span::call_site())));
  ts.push(TokenTree(Group(Delimiter::Bracket, inner, Span::call_site())));
  TokenStream none;
  none.push(TokenTree(Group(Delimiter::None, inner, Span::call_site())));
  ts.push(TokenTree(Group(Delimiter::None, none, Span::call_site())));
  return ts;
}

// The closing delimiter's span of every group at every depth, which `describe` leaves out.
void closes(const TokenStream& ts, std::vector<Span>& out) {
  for (const TokenTree& t : ts) {
    if (const Group* g = t.group()) {
      out.push_back(g->close);
      closes(g->stream, out);
    }
  }
}

std::vector<Span> closes(const TokenStream& ts) {
  std::vector<Span> out;
  closes(ts, out);
  return out;
}

// The input format gives spans by position: the n-th token has index n, a group two (its own,
// then its closing delimiter's) before its contents.
TEST(WireInput, RoundTripGivesSpansInOrder) {
  Result<TokenStream> back = wire::decode(wire::encode(sample()));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(testing::dump(*back), testing::dump(sample()));
  std::vector<Span> want;
  std::vector<Span> want_closes;
  uint32_t next = 0;
  auto walk = [&](auto& self, const TokenStream& ts) -> void {
    for (const TokenTree& t : ts) {
      want.push_back(Span::index(next++));
      if (const Group* g = t.group()) {
        want_closes.push_back(Span::index(next++));
        self(self, g->stream);
      }
    }
  };
  walk(walk, sample());
  EXPECT_EQ(testing::spans(*back), want);
  EXPECT_EQ(closes(*back), want_closes);

  Result<TokenStream> empty = wire::decode(wire::encode(TokenStream()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(WireInput, ExactBytes) {
  TokenStream ts;
  ts.push(Punct('#', Spacing::Joint, Span::call_site()));
  TokenStream inner;
  inner.push(Ident("ab", Span::call_site(), true));
  inner.push(Literal("1", Span::call_site()));
  ts.push(TokenTree(Group(Delimiter::Bracket, inner, Span::call_site())));
  std::string want =
      "\x10\0\0\0"s  // the records' length
      "P#\x01"
      "G\x02"
      "I\x04\0\0\0"s
      "L\x01\0\0\0"s
      "E"
      "r#ab1";
  EXPECT_EQ(wire::encode(ts), want);
}

TEST(WireInput, MalformedInputIsAnError) {
  std::string good = wire::encode(sample());
  // Every truncation of a valid encoding is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(wire::decode(std::string_view(good).substr(0, n))) << n;
  }
  const std::string bad[] = {
      good + "x",                      // text nothing refers to
      "\x01\0\0\0Z"s,                  // unknown tag
      "\x02\0\0\0G\x04"s,              // bad delimiter
      "\x03\0\0\0P:\x02"s,             // bad spacing
      "\x01\0\0\0E"s,                  // group end outside a group
      "\x02\0\0\0G\0"s,                // unclosed group
      "\x05\0\0\0I\x02\0\0\0a"s,       // text longer than the texts
      "\x05\0\0\0L\xff\xff\xff\xff"s,  // text longer than the input
      "\xff\xff\xff\xff"s,             // records longer than the input
  };
  for (const std::string& b : bad) EXPECT_FALSE(wire::decode(b)) << b.size();
}

TEST(WireInput, NestingLimit) {
  auto nested = [](int depth) {
    std::string records;
    for (int i = 0; i < depth; ++i) records += "G\0"s;
    for (int i = 0; i < depth; ++i) records += "E";
    uint32_t n = static_cast<uint32_t>(records.size());
    std::string out = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                       static_cast<char>((n >> 16) & 0xFF), static_cast<char>(n >> 24)};
    return out + records;
  };
  EXPECT_TRUE(wire::decode(nested(kMaxDepth)));
  EXPECT_FALSE(wire::decode(nested(kMaxDepth + 1)));
  EXPECT_FALSE(wire::decode(nested(100000)));
}

// Call-site tokens lexed from `src`, the ones at the given places (every token counted in order,
// groups before their contents) given input spans: index 100 + their place.
TokenStream spanned(std::string_view src, std::initializer_list<size_t> places) {
  Result<TokenStream> r = lex_respanned(src, Span::call_site());
  if (!r) {
    ADD_FAILURE() << "lex error in `" << src << "`: " << r.error().to_string();
    return {};
  }
  size_t n = 0;
  auto walk = [&](auto& self, TokenStream& ts) -> void {
    for (TokenTree& t : ts) {
      for (size_t p : places) {
        if (p == n) t.set_span(Span::index(static_cast<uint32_t>(100 + n)));
      }
      ++n;
      if (Group* g = t.group()) self(self, g->stream);
    }
  };
  walk(walk, *r);
  return std::move(*r);
}

Punct punct(char c, Spacing s = Spacing::Alone) { return Punct(c, s, Span::call_site()); }
Ident ident(const char* text, bool raw = false) { return Ident(text, Span::call_site(), raw); }

TokenStream of_last(TokenStream ts, TokenTree last) {
  ts.push(std::move(last));
  return ts;
}

// The trees, then enough call-site identifiers that a run holding them goes as text.
TokenStream padded(std::initializer_list<TokenTree> trees) {
  TokenStream ts{std::vector<TokenTree>(trees)};
  for (int k = 0; k < 16; ++k) ts.push(Ident("p" + std::to_string(k), Span::call_site()));
  return ts;
}

// What the bridge builds from the output is the core's stream itself: the same tokens, spacing,
// delimiters and spans, whether they travel as text or as records. Decoding lexes the text runs
// as the compiler does; the cases are the places where text could say something else.
TEST(WireOutput, RoundTrip) {
  const TokenStream long_run = spanned(
      "impl<'a, T: ?Sized> _korvu::Serialize for X<'a, T> where T: 'a { fn f(&self) -> u8 { 0 } "
      "}",
      {});
  const TokenStream cases[] = {
      TokenStream(),
      long_run,
      sample(),
      // Input spans inside and around a long run, on a group and inside a call-site group.
      spanned("a :: b < c > ( d , 1 , \"s\" , b'x' , r#\"y\"# , c\"z\" ) [ e ] { f ; g ; h }",
              {0, 7, 20}),
      spanned("let x = y ( & mut state , \"field\" , & self . field ) ;", {13}),
      // A lifetime is text only when its quote and name both are.
      spanned("& 'a str , & 'static str , & 'b mut u8 , 'c : loop { } , x y z w", {2, 10}),
      // Joint puncts: glued to a following punct in text, a record before anything else (a
      // quote included).
      padded({punct('#', Spacing::Joint), ident("x"), punct('=', Spacing::Joint),
              punct('>', Spacing::Joint), ident("y")}),
      padded({punct('&', Spacing::Joint), punct('\'', Spacing::Joint), ident("a")}),
      // Glued, these would open comments.
      padded({punct('/', Spacing::Joint), punct('/'), ident("a"), punct('/', Spacing::Joint),
              punct('*'), ident("b"), punct('*', Spacing::Joint), punct('/'), ident("c")}),
      // A lone quote, a joint punct ending a stream, a negative literal, names text cannot
      // express and a character the compiler refuses as a punct.
      padded({punct('\''), ident("a")}),
      of_last(padded({ident("a")}), punct('.', Spacing::Joint)),
      padded({TokenTree(Literal("-1", Span::call_site())), ident("naïve"), ident("self", true),
              ident("type", true), punct('\\')}),
      // Invisible groups go as records, their contents as text.
      padded({TokenTree(Group(Delimiter::None, padded({}), Span::call_site())),
              TokenTree(Group(Delimiter::None, TokenStream(), Span::index(7)))}),
      // The same name at several input spans, and at the call site.
      spanned("x :: y ( a , b ) ; x :: y ( a , b ) ; x", {0, 3, 9, 12, 18}),
  };
  for (const TokenStream& ts : cases) {
    Result<TokenStream> back = wire::decode_output(wire::encode_output(ts));
    ASSERT_TRUE(back) << back.error().to_string() << "\n  in: " << describe(ts);
    EXPECT_EQ(describe(*back), describe(ts));
  }
}

// The compiler's lexer takes a leading `#!` line for a shebang and drops it.
TEST(WireOutput, RunNeverStartsWithShebang) {
  std::string bytes = wire::encode_output(padded({punct('#', Spacing::Joint), punct('!')}));
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes[0], 'T');
  EXPECT_EQ(bytes.substr(5, 4), " #! ");
}

// The format the bridge reads, byte for byte: a long call-site run as one text, a spanned
// identifier as a record, the same name again as a reference to it, a short run as records.
TEST(WireOutput, ExactBytes) {
  TokenStream ts = spanned("a :: b ( c , d ) e f g x x ; y", {11, 12});
  std::string want =
      "T\x17\0\0\0"s
      "a :: b ( c , d ) e f g "
      "I\0\x6f\0\0\0\x01\0\0\0x"s
      "J\x70\0\0\0\0\0\0\0"s
      "P;\0\xff\xff\xff\xff"s
      "I\0\xff\xff\xff\xff\x01\0\0\0y"s;
  EXPECT_EQ(wire::encode_output(ts), want);
}

TEST(WireOutput, MalformedOutputIsAnError) {
  // Inside a group, every truncation but the empty one is refused (a cut between records would
  // otherwise be a shorter stream), and none may crash.
  TokenStream wrapped;
  wrapped.push(TokenTree(
      Group(Delimiter::Brace, spanned("a b ( c ) d e f g h i j k l", {2}), Span::index(1))));
  std::string good = wire::encode_output(wrapped);
  for (size_t n = 1; n < good.size(); ++n) {
    EXPECT_FALSE(wire::decode_output(std::string_view(good).substr(0, n))) << n;
  }
  const std::string bad[] = {
      "Z"s,                          // unknown tag
      "G\x04\0\0\0\0E"s,             // bad delimiter
      "P:\x02\0\0\0\0"s,             // bad spacing
      "I\x02\0\0\0\0\x01\0\0\0a"s,   // bad raw flag
      "J\0\0\0\0\0\0\0\0"s,          // a name not given before
      "E"s,                          // group end outside a group
      "T\x03\0\0\0\"ab"s,            // text that does not lex
      "L\0\0\0\0\xff\xff\xff\xff"s,  // text longer than the input
  };
  for (const std::string& b : bad) EXPECT_FALSE(wire::decode_output(b)) << b.size();
}

}  // namespace
}  // namespace syntax

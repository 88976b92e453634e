#include "syntax/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/parse.h"
#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

using namespace std::string_literals;

using testing::describe;

// Every kind of token, delimiter and spacing, raw identifiers, non-ASCII text, both kinds of
// span (a table index and the call site) and groups whose closing delimiter has its own span.
TokenStream sample() {
  TokenStream inner;
  inner.push(Ident("type", Span::index(2), true));
  inner.push(Ident("naïve", Span::index(3)));
  inner.push(Punct(':', Spacing::Joint, Span::index(4)));
  inner.push(Punct(':', Spacing::Alone, Span::call_site()));
  inner.push(Literal("\"a\\n\u00e9\"", Span::index(5)));
  inner.push(Literal("", Span::index(6)));
  TokenStream ts;
  ts.push(Ident("x", Span::index(0)));
  ts.push(TokenTree(Group(Delimiter::Parenthesis, inner, Span::index(1), Span::index(10))));
  ts.push(TokenTree(Group(Delimiter::Brace, TokenStream(), Span::index(7))));
  ts.push(TokenTree(Group(Delimiter::Bracket, inner, Span::index(8), Span::call_site())));
  TokenStream none;
  none.push(TokenTree(Group(Delimiter::None, inner, Span::call_site())));
  ts.push(TokenTree(Group(Delimiter::None, none, Span::index(9))));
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

TEST(Wire, RoundTrip) {
  TokenStream ts = sample();
  Result<TokenStream> back = wire::decode(wire::encode(ts));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(describe(*back), describe(ts));
  EXPECT_EQ(closes(*back), closes(ts));

  Result<TokenStream> empty = wire::decode(wire::encode(TokenStream()));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(Wire, ExactBytes) {
  TokenStream ts;
  ts.push(Punct('#', Spacing::Joint, Span::index(0x01020304)));
  TokenStream inner;
  inner.push(Ident("ab", Span::call_site(), true));
  inner.push(Literal("1", Span::index(5)));
  ts.push(TokenTree(Group(Delimiter::Bracket, inner, Span::index(2), Span::index(3))));
  std::string want =
      "\x02\0\0\0"s
      "P#\x01\x04\x03\x02\x01"s
      "G\x02\x02\0\0\0\x03\0\0\0\x02\0\0\0"s
      "I\x01\xff\xff\xff\xff\x02\0\0\0ab"s
      "L\x05\0\0\0\x01\0\0\0"
      "1"s;
  EXPECT_EQ(wire::encode(ts), want);
}

// A lexed group's closing delimiter keeps its own span across the wire (as an index: the wire
// carries a span's start only).
TEST(Wire, CloseSpanOfLexedGroups) {
  TokenStream ts = testing::lexed("{ a: (b) }");
  EXPECT_EQ(closes(ts), (std::vector<Span>{Span::range(9, 10), Span::range(7, 8)}));
  Result<TokenStream> back = wire::decode(wire::encode(ts));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(closes(*back), (std::vector<Span>{Span::index(9), Span::index(7)}));
  EXPECT_EQ((*back)[0].span(), Span::index(0));
}

TEST(Wire, MalformedInputIsAnError) {
  std::string good = wire::encode(sample());
  // Every truncation of a valid encoding is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(wire::decode(std::string_view(good).substr(0, n))) << n;
  }
  const std::string bad[] = {
      good + "x",                                        // trailing bytes
      "\x01\0\0\0Z"s,                                    // unknown tag
      "\x01\0\0\0G\x04\0\0\0\0\0\0\0\0\0\0\0\0"s,        // bad delimiter
      "\x01\0\0\0P:\x02\0\0\0\0"s,                       // bad spacing
      "\x01\0\0\0I\x02\0\0\0\0\x01\0\0\0a"s,             // bad raw flag
      "\x01\0\0\0L\0\0\0\0\xff\xff\xff\xff"s,            // text longer than the input
      "\xff\xff\xff\xff"s,                               // count larger than the input
      "\x01\0\0\0G\0\0\0\0\0\0\0\0\0\xff\xff\xff\x7f"s,  // group count larger than the input
  };
  for (const std::string& b : bad) EXPECT_FALSE(wire::decode(b)) << b.size();
}

TEST(Wire, NestingLimit) {
  auto nested = [](int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "\x01\0\0\0G\0\0\0\0\0\0\0\0\0"s;
    out += "\0\0\0\0"s;
    return out;
  };
  EXPECT_TRUE(wire::decode(nested(kMaxDepth)));
  EXPECT_FALSE(wire::decode(nested(kMaxDepth + 1)));
  EXPECT_FALSE(wire::decode(nested(100000)));
}

}  // namespace
}  // namespace syntax

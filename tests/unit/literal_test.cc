/*
 * Checks both directions between literal text and values: decoding string and byte string
 * literals, and building literal tokens from C++ values. The round-trip test joins the two and
 * also passes the built string literals through the lexer. `debug_str` is tested apart, since it
 * escapes by slightly different rules.
 */
#include "syntax/literal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "syntax/lexer.h"

namespace syntax {
namespace {

using namespace std::string_literals;

// `std::nullopt` means the decoder must refuse the text. An empty string is a successful result
// and has to stay distinct from that.
struct DecodeCase {
  const char* text;
  std::optional<std::string> value;
};

TEST(Literal, DecodeStr) {
  const DecodeCase cases[] = {
      {R"("")", ""},
      {R"("abc")", "abc"},
      {R"("a\nb\r\t\\\0\'\"")", "a\nb\r\t\\\0'\""s},
      {R"("\x41\x7F")", "A\x7F"},
      {R"("\u{41}\u{e9}\u{1F600}\u{1_F600}")", "A\u00e9\U0001F600\U0001F600"},
      {"\"a\\\n   \t b\"", "ab"},
      {"\"a\\\r\n  b\"", "ab"},
      {"\"line\r\nend\"", "line\nend"},
      {"\"naïve\"", "naïve"},
      {R"(r"a\n")", R"(a\n)"},
      {R"(r#"a"b"#)", R"(a"b)"},
      {R"(r##"a"#b"##)", R"(a"#b)"},
      // Refused: suffixes, bad escapes, out-of-range values, malformed delimiters.
      {R"("a"suffix)", std::nullopt},
      {R"(r"a"s)", std::nullopt},
      {R"("\x80")", std::nullopt},
      {R"("\x4")", std::nullopt},
      {R"("\q")", std::nullopt},
      {R"("\u{}")", std::nullopt},
      {R"("\u{110000}")", std::nullopt},
      {R"("\u{D800}")", std::nullopt},
      {R"("\u{1234567}")", std::nullopt},
      {R"("\u{41")", std::nullopt},
      {R"("\u41")", std::nullopt},
      {R"("a\")", std::nullopt},
      {"\"bare\rcr\"", std::nullopt},
      {R"("a"b")", std::nullopt},
      {R"(r#"a"#"#)", std::nullopt},
      {R"(r#"a")", std::nullopt},
      {R"(b"a")", std::nullopt},
      {"'a'", std::nullopt},
      {"1", std::nullopt},
      {"\"", std::nullopt},
      {"r", std::nullopt},
      {"", std::nullopt},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decode_str(c.text), c.value) << c.text;
}

TEST(Literal, DecodeByteStr) {
  const DecodeCase cases[] = {
      {R"(b"abc")", "abc"},           {R"(b"\xFF\x00\n\\\"")", "\xFF\0\n\\\""s},
      {R"(br"\x")", R"(\x)"},         {R"(br#"a"b"#)", R"(a"b)"},
      {R"(b"\u{41}")", std::nullopt}, {"b\"é\"", std::nullopt},
      {R"("abc")", std::nullopt},     {R"(b"a"x)", std::nullopt},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decode_byte_str(c.text), c.value) << c.text;
}

TEST(Literal, Builders) {
  EXPECT_EQ(lit_str("a\"b\\c\n\r\t"s + '\0' + "\x01\x7f é").text,
            R"("a\"b\\c\n\r\t\0\u{1}\u{7f} é")");
  EXPECT_EQ(lit_str("it's").text, R"("it's")");
  // Bytes outside ASCII are escaped one by one, so the two UTF-8 bytes of `é` come out as
  // `\xc3\xa9`, where `lit_str` keeps the character.
  EXPECT_EQ(lit_byte_str("a\"\\\n\0\x7f\xff é"s).text, R"(b"a\"\\\n\0\x7f\xff \xc3\xa9")");
  EXPECT_EQ(lit_u32(0).text, "0u32");
  EXPECT_EQ(lit_u64(18446744073709551615ull).text, "18446744073709551615u64");
  EXPECT_EQ(lit_usize(3).text, "3usize");
  EXPECT_EQ(lit_unsuffixed(12).text, "12");
  Span s = Span::index(4);
  EXPECT_EQ(lit_str("x", s).span, s);
  EXPECT_TRUE(lit_u32(1).span.is_call_site());
  // `true` and `false` are identifiers at token level, so this builder returns an `Ident` instead
  // of a `Literal`.
  Ident t = lit_bool(true, s);
  EXPECT_EQ(t, "true");
  EXPECT_EQ(t.span, s);
  EXPECT_EQ(lit_bool(false), "false");
}

// What the builders produce decodes back to the value and lexes as one literal token.
TEST(Literal, BuildersRoundTrip) {
  std::string all;
  // Stops below 0x80, because a lone higher byte would not be valid UTF-8; the byte string loop
  // further down covers all 256 values.
  for (int c = 0; c < 0x80; ++c) all += static_cast<char>(c);
  // The value with `\r\n` only survives if the `\r` is written as an escape, since decoding folds
  // a raw `\r\n` into `\n`.
  const std::string values[] = {"", all, "naïve \u0085 \u2028 \U0001F600", "\\\\\"\"", "a\r\nb"};
  for (const std::string& v : values) {
    Literal lit = lit_str(v);
    EXPECT_EQ(decode_str(lit.text), v) << lit.text;
    Result<TokenStream> ts = lex(lit.text);
    ASSERT_TRUE(ts) << lit.text;
    ASSERT_EQ(ts->size(), 1u);
    EXPECT_EQ((*ts)[0].literal()->text, lit.text);
  }
  std::string bytes;
  for (int c = 0; c < 0x100; ++c) bytes += static_cast<char>(c);
  EXPECT_EQ(decode_byte_str(lit_byte_str(bytes).text), bytes);
}

TEST(Literal, DebugStr) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"q\"b\\'", R"("q\"b\\'")"},
      {"\n\r\t"s + '\0', R"("\n\r\t\0")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\u0080\u009f\u00a0", "\"\\u{80}\\u{9f}\u00a0\""},
      {"é✓\U0001F600", "\"é✓\U0001F600\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(debug_str(in), out) << in;
}

}  // namespace
}  // namespace syntax

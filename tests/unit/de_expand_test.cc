// The whole Deserialize derive: definition text in, the wrapped impl (or every error) out.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/de/de.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using syntax::TokenStream;
using testing::de_errors_of;
using testing::de_generated;
using testing::ErrorText;
using testing::panic_of;
using testing::rust;
using testing::wrapped;

// Body expected for a unit struct named `S` without attributes. The name is written out as the
// value type, in the `expecting` text, as the `Ok` value and in the final call, so it fits no
// other definition. Adjacent literals are joined with nothing between them, hence the leading
// blanks wherever two words could run together.
constexpr std::string_view kUnitBody =
    "struct __Visitor;"
    "impl<'de> _korvu::de::Visitor<'de> for __Visitor {"
    "  type Value = S;"
    "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
    "      -> _korvu::export::fmt::Result {"
    "    _korvu::export::Formatter::write_str(__formatter, \"unit struct S\")"
    "  }"
    "  #[inline]"
    "  fn visit_unit<__E>(self) -> _korvu::export::Result<Self::Value, __E>"
    "  where __E: _korvu::de::Error,"
    "  { _korvu::export::Ok(S) }"
    "}"
    "_korvu::Deserializer::deserialize_unit_struct(__deserializer, \"S\", __Visitor)";

// Body expected with `from = "R"`: deserialize an `R`, then convert it. It mentions no field and
// no parameter of the deriving type, so the tests below can vary generics, lifetimes and remote
// paths while only the header and signature change.
constexpr std::string_view kFromBody =
    "_korvu::export::Result::map(<R as _korvu::Deserialize>::deserialize(__deserializer),"
    "    _korvu::export::From::from)";

// The second case shows how parameters split up: `T: Clone = u8` loses its default in the impl
// generics and its bound in `S<'a, T>`, the borrowed field gives `'de: 'a`, and the user's `T:
// Copy` stands before the added `T: Deserialize` bound.
TEST(DeExpand, ImplHeaderAndSignature) {
  // `impl` is the code before `wrapped` surrounds it. It is a `std::string` because the shared
  // bodies are spliced into it at run time.
  struct Case {
    const char* src;
    std::string impl;
  } cases[] = {
      {"struct S;",
       "#[automatically_derived] impl<'de> _korvu::Deserialize<'de> for S {"
       "  fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>"
       "  where __D: _korvu::Deserializer<'de>,"
       "  {" +
           std::string(kUnitBody) + "} }"},
      {"#[korvu(from = \"R\")] struct S<'a, T: Clone = u8> where T: Copy { s: &'a str, t: T }",
       "#[automatically_derived]"
       "impl<'de: 'a, 'a, T: Clone> _korvu::Deserialize<'de> for S<'a, T>"
       "    where T: Copy, T: _korvu::Deserialize<'de> {"
       "  fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>"
       "  where __D: _korvu::Deserializer<'de>,"
       "  {" +
           std::string(kFromBody) + "} }"},
      // A borrowed `'static` stands for `'de`, and the user's own `'de` is then accepted.
      {"#[korvu(from = \"R\")] struct S<'de> { s: &'static str, t: &'de str }",
       "#[automatically_derived] impl<'de> _korvu::Deserialize<'static> for S<'de> {"
       "  fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>"
       "  where __D: _korvu::Deserializer<'static>,"
       "  {" +
           std::string(kFromBody) + "} }"},
  };
  // The source is streamed so that a failure says which definition it belongs to; the remaining
  // cases still run.
  for (const Case& c : cases) EXPECT_EQ(de_generated(c.src), wrapped(c.impl)) << c.src;
}

// The custom path replaces `_korvu` in the trait name, the `Result` and the `__D` bound, while the
// bound on `T` and the body keep `_korvu`. `wrapped` is given the same path as its second
// argument.
TEST(DeExpand, CustomCratePathInHeaderAndSignatureOnly) {
  EXPECT_EQ(de_generated("#[korvu(crate = \"x::y\", from = \"R\")] struct S<T>(T);"),
            wrapped("#[automatically_derived]"
                    "impl<'de, T> x::y::Deserialize<'de> for S<T>"
                    "    where T: _korvu::Deserialize<'de> {"
                    "  fn deserialize<__D>(__deserializer: __D)"
                    "      -> x::y::export::Result<Self, __D::Error>"
                    "  where __D: x::y::Deserializer<'de>,"
                    "  {" +
                        std::string(kFromBody) + "} }",
                    "x::y"));
}

// There is no trait impl and no `automatically_derived` here: the function sits on `Local<T>`,
// takes over its `pub(crate)` and returns `other::D<T>`. The `match` is on `None`, so its `Some`
// arm never runs; it only makes the code mention the field `a`.
TEST(DeExpand, RemoteDeriveIsAnInherentFunctionWithThePretendStatementsFirst) {
  EXPECT_EQ(de_generated("#[korvu(remote = \"other::D\", from = \"R\")] pub(crate) struct Local<T> "
                         "{ a: T }"),
            wrapped("impl<'de, T> Local<T> where T: _korvu::Deserialize<'de> {"
                    "  pub(crate) fn deserialize<__D>(__deserializer: __D)"
                    "      -> _korvu::export::Result<other::D<T>, __D::Error>"
                    "  where __D: _korvu::Deserializer<'de>,"
                    "  {"
                    "    match _korvu::export::None::<Local<T>> {"
                    "      _korvu::export::Some(Local { a: ref __v0 }) => {}"
                    "      _ => {}"
                    "    }" +
                    std::string(kFromBody) + "} }"));
}

TEST(DeExpand, PreconditionsJoinTheFrontEndsErrors) {
  using V = std::vector<ErrorText>;
  // The size error covers the whole definition, so the source itself is the expected error text.
  const char* sized = "struct S { len: u8, data: [u8] }";
  EXPECT_EQ(de_errors_of(sized), V({{"cannot deserialize a dynamically sized struct", sized}}));
  // The lifetime error covers just the parameter. Compare the `'static` case above, where the same
  // name is accepted.
  EXPECT_EQ(de_errors_of("struct S<'de> { x: &'de str }"),
            V({{"cannot deserialize when there is a lifetime parameter called 'de", "'de"}}));
  // One definition with three mistakes: the attribute error comes first and does not keep the
  // later checks from adding theirs, size before lifetime.
  const char* both = "#[korvu(nope)] struct S<'de> { #[korvu(flatten)] a: u8, b: [u8] }";
  EXPECT_EQ(de_errors_of(both),
            V({{"unknown korvu container attribute `nope`", "nope"},
               {"cannot deserialize a dynamically sized struct", both},
               {"cannot deserialize when there is a lifetime parameter called 'de", "'de"}}));
  // A union gives this single error, again over the whole definition.
  const char* un = "union U { a: u8 }";
  EXPECT_EQ(de_errors_of(un), V({{"Korvu does not support derive for unions", un}}));
}

// The container default makes the derive panic instead of returning an error list, so the message
// is read through `panic_of`.
TEST(DeExpand, ConstParameterWithTheContainerDefaultStopsTheDerive) {
  EXPECT_EQ(panic_of([] { de_generated("#[korvu(default)] struct S<const N: usize> { a: u8 }"); }),
            "Korvu does not support const generics yet");
  // With `from` the same parameter is accepted: declared as `const N: usize` on the impl, passed
  // as plain `N` to `S`.
  EXPECT_EQ(de_generated("#[korvu(from = \"R\")] struct S<const N: usize> { a: [u8; N] }"),
            wrapped("#[automatically_derived]"
                    "impl<'de, const N: usize> _korvu::Deserialize<'de> for S<N> {"
                    "  fn deserialize<__D>(__deserializer: __D)"
                    "      -> _korvu::export::Result<Self, __D::Error>"
                    "  where __D: _korvu::Deserializer<'de>,"
                    "  {" +
                    std::string(kFromBody) + "} }"));
}

TEST(DeExpand, TemplateTokensAtTheCallSiteInputTokensKeepTheirSpans) {
  const std::string_view src = "#[korvu(remote = \"Other\")] pub struct Local(u8);";
  // An expansion may hold something other than tokens, so the assertion has to come before
  // `std::get`, which would throw.
  Expansion out = testing::expand_with(expand_derive_deserialize, src);
  ASSERT_TRUE(std::holds_alternative<TokenStream>(out));
  const TokenStream& ts = std::get<TokenStream>(out);
  testing::DeModel m(src);
  using V = std::vector<std::string>;
  // The whole list is compared, so `pub` must occur once in the output and come from the input.
  EXPECT_EQ(testing::covered_by(m, ts, "pub"), V({"pub"}));
  EXPECT_EQ(testing::covered_by(m, ts, "Local").front(), "Local");
  // The remote path was written as a string, so its token covers the literal with its quotes.
  EXPECT_EQ(testing::covered_by(m, ts, "Other").front(), "\"Other\"");
  // This name occurs nowhere in the input, so it has no source text to cover.
  EXPECT_EQ(testing::covered_by(m, ts, "deserialize_newtype_struct"), V({"<call site>"}));
}

}  // namespace
}  // namespace korvu::de

// Identifier enums: the user's own `field_identifier` / `variant_identifier` enum read from one
// name, byte name or index, with its fall-through variant.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "src/de/custom_identifier.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using testing::DeModel;
using testing::panic_of;
using testing::rust;
using testing::text;

// Checks the body generated for an enum that is itself an identifier, where a name, a byte name or
// an index picks the variant. `body_of` parses the source into a `DeModel`, calls
// `deserialize_custom_identifier` with its parameters, variants and attributes, and returns the
// code as text. The first test fixes one whole body; the later ones use `contains` to look at the
// parts that change with the fall-through variant, the attribute or the lifetimes.
std::string body_of(std::string_view src) {
  DeModel m(src);
  return text(deserialize_custom_identifier(*m.params, m.variants(), m.cattrs()));
}

// `code` is brought to the generator's spacing by `rust` before the search, so line breaks and
// indentation in the expected strings don't matter.
bool contains(const std::string& haystack, std::string_view code) {
  return haystack.find(rust(code)) != std::string::npos;
}

// A name that matches nothing is wrapped in an `IdentifierDeserializer` and read as the last
// variant's own field. `visit_u64` has no such way out: the enum has three variants, but index 2
// is an `invalid_value` error.
TEST(DeCustomIdentifier, NewtypeFallThroughReadsTheName) {
  // No list constant: no name is unknown. Numbers count the ordinary variants only.
  EXPECT_EQ(
      body_of(
          "#[korvu(field_identifier)] enum F { A, #[korvu(rename = \"bee\")] B, Other(String) }"),
      rust("struct __FieldVisitor<'de> {"
           "  marker: _korvu::export::PhantomData<F>,"
           "  lifetime: _korvu::export::PhantomData<&'de ()>,"
           "}"
           "impl<'de> _korvu::de::Visitor<'de> for __FieldVisitor<'de> {"
           "  type Value = F;"
           "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
           "    -> _korvu::export::fmt::Result"
           "  { _korvu::export::Formatter::write_str(__formatter, \"field identifier\") }"
           "  fn visit_u64<__E>(self, __value: u64) -> _korvu::export::Result<Self::Value, __E>"
           "  where __E: _korvu::de::Error,"
           "  {"
           "    match __value {"
           "      0u64 => _korvu::export::Ok(F::A),"
           "      1u64 => _korvu::export::Ok(F::B),"
           "      _ => _korvu::export::Err(_korvu::de::Error::invalid_value("
           "          _korvu::de::Unexpected::Unsigned(__value), &\"field index 0 <= i < 2\",)),"
           "    }"
           "  }"
           "  fn visit_str<__E>(self, __value: &str) -> _korvu::export::Result<Self::Value, __E>"
           "  where __E: _korvu::de::Error,"
           "  {"
           "    match __value {"
           "      \"A\" => _korvu::export::Ok(F::A),"
           "      \"bee\" => _korvu::export::Ok(F::B),"
           "      _ => { _korvu::export::Result::map(_korvu::Deserialize::deserialize("
           "          _korvu::private::de::IdentifierDeserializer::from(__value)), F::Other) }"
           "    }"
           "  }"
           "  fn visit_bytes<__E>(self, __value: &[u8]) -> _korvu::export::Result<Self::Value, __E>"
           "  where __E: _korvu::de::Error,"
           "  {"
           "    match __value {"
           "      b\"A\" => _korvu::export::Ok(F::A),"
           "      b\"bee\" => _korvu::export::Ok(F::B),"
           "      _ => { _korvu::export::Result::map(_korvu::Deserialize::deserialize("
           "          _korvu::private::de::IdentifierDeserializer::from(__value)), F::Other) }"
           "    }"
           "  }"
           "}"
           "let __visitor = __FieldVisitor {"
           "  marker: _korvu::export::PhantomData::<F>,"
           "  lifetime: _korvu::export::PhantomData,"
           "};"
           "_korvu::Deserializer::deserialize_identifier(__deserializer, __visitor)"));
}

TEST(DeCustomIdentifier, OtherFallThroughHasNoNamesOrNumberOfItsOwn) {
  const std::string t = body_of(
      "#[korvu(field_identifier, rename_all = \"lowercase\")]"
      "enum F { A, #[korvu(skip_deserializing)] B, #[korvu(other)] Rest }");
  EXPECT_FALSE(contains(t, "const FIELDS"));
  // A skipped variant is still a name of the identifier, with its number.
  EXPECT_TRUE(contains(t,
                       "match __value { 0u64 => _korvu::export::Ok(F::A), "
                       "1u64 => _korvu::export::Ok(F::B), _ => _korvu::export::Err("
                       "_korvu::de::Error::invalid_value(_korvu::de::Unexpected::Unsigned(__value),"
                       " &\"field index 0 <= i < 2\",)), }"))
      << t;
  // `rename_all` changes the strings that are matched but not the variant paths, so `"a"` selects
  // `F::A`.
  EXPECT_TRUE(contains(t,
                       "match __value { \"a\" => _korvu::export::Ok(F::A),"
                       "\"b\" => _korvu::export::Ok(F::B),"
                       "_ => { _korvu::export::Ok(F::Rest) } }"))
      << t;
  // Input `rest` still gives `F::Rest`, but through the `_` arm like any other unmatched name, so
  // no arm of its own is made.
  EXPECT_FALSE(contains(t, "\"rest\""));
}

// With no fall-through variant, the `_` arms report an error that carries the list of names. The
// attribute decides the wording: `VARIANTS`, `unknown_variant` and `variant index` here, `FIELDS`
// and `unknown_field` for a field identifier.
TEST(DeCustomIdentifier, WithoutFallThroughUnknownNamesAreErrors) {
  const std::string v =
      body_of("#[korvu(variant_identifier)] enum V { A, #[korvu(alias = \"b2\")] B, C }");
  // The list holds primary names only: the alias `b2` is accepted by the match but isn't offered
  // in the error.
  EXPECT_TRUE(contains(v, "const VARIANTS: &'static [&'static str] = &[\"A\", \"B\", \"C\"];"))
      << v;
  EXPECT_TRUE(contains(v, "write_str(__formatter, \"variant identifier\")"));
  // Alias and primary name each get an arm leading to the same variant. The check also fixes their
  // order, alias first, although neither arm can shadow the other.
  EXPECT_TRUE(contains(v, "\"b2\" => _korvu::export::Ok(V::B), \"B\" => _korvu::export::Ok(V::B),"))
      << v;
  EXPECT_TRUE(contains(v, "&\"variant index 0 <= i < 3\""));
  // Byte input need not be UTF-8, while the error takes a string, so the bytes are converted
  // lossily before the error is built.
  EXPECT_TRUE(contains(v,
                       "_ => { let __value = &_korvu::export::from_utf8_lossy(__value);"
                       "  _korvu::export::Err(_korvu::de::Error::unknown_variant(__value, "
                       "VARIANTS)) }"))
      << v;

  // A field identifier whose last variant is a plain unit variant has no fall-through.
  const std::string f = body_of("#[korvu(field_identifier)] enum F { A, B }");
  EXPECT_TRUE(contains(f, "const FIELDS: &'static [&'static str] = &[\"A\", \"B\"];")) << f;
  EXPECT_TRUE(
      contains(f, "_korvu::export::Err(_korvu::de::Error::unknown_field(__value, FIELDS))"));
}

// With no ordinary variant, only the `_` arm is left, and the range `0 <= i < 0` is empty: no
// index is accepted.
TEST(DeCustomIdentifier, OnlyAFallThroughVariant) {
  const std::string t = body_of("#[korvu(field_identifier)] enum F { Any(String) }");
  EXPECT_FALSE(contains(t, "const FIELDS"));
  EXPECT_TRUE(contains(t,
                       "match __value { _ => _korvu::export::Err(_korvu::de::Error::invalid_value("
                       "_korvu::de::Unexpected::Unsigned(__value), &\"field index 0 <= i < 0\",)),"
                       " }"))
      << t;
}

TEST(DeCustomIdentifier, GenericsAndTheDeLifetime) {
  // A fall-through field that borrows `'static` makes every lifetime position `'static`, with
  // no `'de` declared; otherwise `'de` comes first, bounded by what is borrowed.
  const std::string s = body_of("#[korvu(field_identifier)] enum F { A, Other(&'static str) }");
  EXPECT_TRUE(contains(s,
                       "struct __FieldVisitor {"
                       "  marker: _korvu::export::PhantomData<F>,"
                       "  lifetime: _korvu::export::PhantomData<&'static ()>,"
                       "}"
                       "impl _korvu::de::Visitor<'static> for __FieldVisitor"))
      << s;

  const std::string b = body_of("#[korvu(field_identifier)] enum F<'a> { A, Other(&'a str) }");
  // `'de: 'a` says that the input outlives `'a`, so a string borrowed from the input can be stored
  // in the `&'a str` field. The bound stands where the lifetimes are declared and not in the use
  // `__FieldVisitor<'de, 'a>`.
  EXPECT_TRUE(contains(b,
                       "struct __FieldVisitor<'de: 'a, 'a> {"
                       "  marker: _korvu::export::PhantomData<F<'a>>,"
                       "  lifetime: _korvu::export::PhantomData<&'de ()>,"
                       "}"
                       "impl<'de: 'a, 'a> _korvu::de::Visitor<'de> for __FieldVisitor<'de, 'a>"))
      << b;
  // The enum's type takes `'a` alone; `'de` belongs to the visitor and must not appear among the
  // enum's arguments.
  EXPECT_TRUE(contains(b, "type Value = F<'a>;")) << b;
  EXPECT_TRUE(contains(b, "marker: _korvu::export::PhantomData::<F<'a>>,")) << b;
}

// The generator needs a container with one of the two identifier attributes. Without one it panics
// instead of returning a body.
TEST(DeCustomIdentifier, PlainEnumIsUnreachable) {
  DeModel m("enum E { A }");
  EXPECT_EQ(panic_of([&] { deserialize_custom_identifier(*m.params, m.variants(), m.cattrs()); }),
            "internal error: entered unreachable code");
}

}  // namespace
}  // namespace korvu::de

// The choice of deserialize body, and the simplest bodies: transparent, `from`, `try_from` and
// the unit struct.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/de/body.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using testing::DeModel;
using testing::holds;
using testing::rust;
using testing::text;

// Checks the function body that `deserialize_body` generates from a container's attributes and
// shape. A test parses a Rust item, given as a string, into a `DeModel`; `body_of` passes the
// model's container and parameters to the generator and returns the code as text. The expected
// Rust goes through `rust`, which brings it to the same spacing, so the layout of the string
// literals has no effect. Small bodies are compared whole, while the dispatch test compares only
// how a body begins.
std::string body_of(const DeModel& m) { return text(deserialize_body(*m.cont, *m.params)); }

// A transparent container reads its one real field straight from the deserializer and maps the
// result into the container, so a failed read passes through untouched. The cases differ in how
// the other fields are filled and in which path names the value.
TEST(DeBody, Transparent) {
  struct Case {
    const char* src;
    const char* body;
  } cases[] = {
      // The skipped field takes the type default the attribute parser gives it.
      {"#[korvu(transparent)] struct W { inner: u32, #[korvu(skip)] cache: u8 }",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize(__deserializer),"
       "    |__transparent| W { inner: __transparent, cache: _korvu::export::Default::default() "
       "})"},
      {"#[korvu(transparent)] struct W(u32);",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize(__deserializer),"
       "    |__transparent| W { 0: __transparent })"},
      // A marker beside the field is never a candidate and has no default.
      {"#[korvu(transparent)] struct W<T> { m: PhantomData<T>, #[korvu(deserialize_with = \"f\")] "
       "v: u8, #[korvu(skip, default = \"z\")] z: u8 }",
       "_korvu::export::Result::map(f(__deserializer),"
       "    |__transparent| W { m: _korvu::export::PhantomData, v: __transparent, z: z() })"},
      {"#[korvu(transparent, remote = \"other::W\")] struct Def(u32);",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize(__deserializer),"
       "    |__transparent| other::W { 0: __transparent })"},
      // With a getter the fields may be private: the local type is built and converted.
      {"#[korvu(transparent, remote = \"other::W\")] struct Def { "
       "#[korvu(getter = \"other::W::get\")] v: u32 }",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize(__deserializer),"
       "    |__transparent| _korvu::export::Into::<other::W>::into(Def { v: __transparent }))"},
      // The conversion names a type: the value path with the container's type generics.
      {"#[korvu(transparent, remote = \"Self\")] struct Def<'a, T, const N: usize> { "
       "#[korvu(getter = \"get\")] v: &'a [T; N] }",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize(__deserializer),"
       "    |__transparent| _korvu::export::Into::<Def<'a, T, N>>::into("
       "        Def { v: __transparent }))"},
      // With a container default a skipped field has no default of its own: it takes the
      // container default's member, declared once. A marker still takes `PhantomData`.
      {"#[korvu(transparent, default)] struct W { inner: u32, #[korvu(skip)] cache: u8, "
       "m: PhantomData<u8> }",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize(__deserializer),"
       "    |__transparent| {"
       "      let __default: W = _korvu::export::Default::default();"
       "      W { inner: __transparent, cache: __default.cache, m: _korvu::export::PhantomData }"
       "    })"},
      {"#[korvu(transparent, default = \"mk\", remote = \"other::W\")] struct Def<T> { "
       "#[korvu(getter = \"get\")] v: T, #[korvu(skip)] c: u8, "
       "#[korvu(skip, default = \"z\")] z: u8 }",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize(__deserializer),"
       "    |__transparent| {"
       "      let __default: other::W<T> = mk();"
       "      _korvu::export::Into::<other::W<T>>::into("
       "          Def { v: __transparent, c: __default.c, z: z() })"
       "    })"},
      // Nothing taken from it, nothing declared.
      {"#[korvu(transparent, default)] struct W { inner: u32, #[korvu(skip, default = \"z\")] "
       "z: u8 }",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize(__deserializer),"
       "    |__transparent| W { inner: __transparent, z: z() })"},
  };
  for (const Case& c : cases) {
    DeModel m(c.src);
    EXPECT_EQ(body_of(m), rust(c.body)) << c.src;
  }
  // The runtime call points at the field, so that a missing impl is reported there.
  DeModel m("#[korvu(transparent)] struct W { pub inner: u32 }");
  // `pub` is the field's first token, so finding it under `deserialize` proves that the call
  // carries the field's position, which the printed text can't show.
  EXPECT_EQ(testing::covered_by(m, deserialize_body(*m.cont, *m.params).tokens, "deserialize"),
            std::vector<std::string>({"pub"}));
}

// Either attribute replaces the whole body: the named type is deserialized and then converted, and
// no field or variant appears in the output.
TEST(DeBody, FromAndTryFromConvertWhateverTheFields) {
  // `Raw<u8>::deserialize` doesn't parse in a Rust expression, so the type has to be written in
  // the qualified form `<Raw<u8> as ...>`.
  DeModel from("#[korvu(from = \"Raw<u8>\")] enum E { A(u8), B { x: u8 } }");
  EXPECT_EQ(body_of(from), rust("_korvu::export::Result::map("
                                "    <Raw<u8> as _korvu::Deserialize>::deserialize(__deserializer),"
                                "    _korvu::export::From::from)"));
  // `From` can't fail, so `map` is enough for it. `try_from` returns a `Result` of its own, so
  // `and_then` joins the two and `map_err` turns the conversion's error into the deserializer's
  // error type.
  DeModel try_from("#[korvu(try_from = \"Raw\")] struct S { a: u8 }");
  EXPECT_EQ(
      body_of(try_from),
      rust("_korvu::export::Result::and_then("
           "    <Raw as _korvu::Deserialize>::deserialize(__deserializer),"
           "    |v| _korvu::export::TryFrom::try_from(v).map_err(_korvu::de::Error::custom))"));
}

TEST(DeBody, UnitStructDeclaresItsOwnDeLifetime) {
  // The rename shows which name goes where: the deserializer is given `"u"`, while the `expecting`
  // message keeps the Rust name `Unit`.
  DeModel m("#[korvu(rename = \"u\")] struct Unit;");
  EXPECT_EQ(
      body_of(m),
      rust("struct __Visitor;"
           "impl<'de> _korvu::de::Visitor<'de> for __Visitor {"
           "  type Value = Unit;"
           "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
           "      -> _korvu::export::fmt::Result {"
           "    _korvu::export::Formatter::write_str(__formatter, \"unit struct Unit\")"
           "  }"
           "  #[inline]"
           "  fn visit_unit<__E>(self) -> _korvu::export::Result<Self::Value, __E>"
           "  where __E: _korvu::de::Error,"
           "  {"
           "    _korvu::export::Ok(Unit)"
           "  }"
           "}"
           "_korvu::Deserializer::deserialize_unit_struct(__deserializer, \"u\", __Visitor)"));
  // With `remote`, the value type and the built value use the full path `other::Marker`, the
  // message uses its last segment, and the name given to the deserializer is still the local one,
  // `Local`.
  DeModel remote("#[korvu(remote = \"other::Marker\")] struct Local;");
  const std::string out = body_of(remote);
  EXPECT_TRUE(holds(out, "type Value = other::Marker;")) << out;
  EXPECT_TRUE(holds(out, "\"unit struct Marker\"")) << out;
  EXPECT_TRUE(holds(out, "_korvu::export::Ok(other::Marker)")) << out;
  EXPECT_TRUE(holds(out, "deserialize_unit_struct(__deserializer, \"Local\",")) << out;
}

// An item inside a function can't use that function's generics, so `N` is declared again on the
// visitor and its impl. Rust rejects a struct lifetime that no field mentions, which is why `'de`
// comes with the `lifetime` marker.
TEST(DeBody, UnitStructWithConstParametersCarriesThem) {
  // A visitor without the parameters could not name the type.
  DeModel m("struct Tag<const N: usize>;");
  EXPECT_EQ(body_of(m),
            rust("struct __Visitor<'de, const N: usize> {"
                 "  marker: _korvu::export::PhantomData<Tag<N>>,"
                 "  lifetime: _korvu::export::PhantomData<&'de ()>,"
                 "}"
                 "impl<'de, const N: usize> _korvu::de::Visitor<'de> for __Visitor<'de, N> {"
                 "  type Value = Tag<N>;"
                 "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
                 "      -> _korvu::export::fmt::Result {"
                 "    _korvu::export::Formatter::write_str(__formatter, \"unit struct Tag\")"
                 "  }"
                 "  #[inline]"
                 "  fn visit_unit<__E>(self) -> _korvu::export::Result<Self::Value, __E>"
                 "  where __E: _korvu::de::Error,"
                 "  {"
                 "    _korvu::export::Ok(Tag)"
                 "  }"
                 "}"
                 "_korvu::Deserializer::deserialize_unit_struct(__deserializer, \"Tag\","
                 "    __Visitor { marker: _korvu::export::PhantomData::<Tag<N>>,"
                 "                lifetime: _korvu::export::PhantomData, })"));
}

// Attributes win over shape: the `from` case is a unit struct and the `try_from` case a tuple
// struct, yet both begin with the conversion.
TEST(DeBody, DispatchByAttributesThenShape) {
  struct Case {
    const char* src;
    const char* start;
  } cases[] = {
      {"#[korvu(transparent)] struct S { a: u8 }",
       "_korvu::export::Result::map(_korvu::Deserialize::deserialize"},
      {"#[korvu(from = \"R\")] struct S;", "_korvu::export::Result::map(<R as"},
      {"#[korvu(try_from = \"R\")] struct S(u8, u8);", "_korvu::export::Result::and_then"},
      {"#[korvu(field_identifier)] enum F { A, B }", "const FIELDS"},
      {"struct S { a: u8 }", "#[allow(non_camel_case_types)] enum __Field"},
      {"struct S(u8, u8);", "struct __Visitor<'de>"},
      {"struct S(u8);", "struct __Visitor<'de>"},
      {"struct S;", "struct __Visitor;"},
  };
  for (const Case& c : cases) {
    DeModel m(c.src);
    const std::string out = body_of(m);
    // The match must be at position 0. A later position would mean that something is emitted ahead
    // of the expected opening, and `npos` that the opening is missing.
    EXPECT_EQ(out.find(testing::rust_fragment(c.start)), 0u) << c.src << "\n" << out;
  }
  // Tuple structs with one and with two fields begin alike, so the loop can't tell them apart; the
  // extra `visit_newtype_struct` method does.
  DeModel n("struct S(u8);");
  EXPECT_TRUE(holds(body_of(n), "fn visit_newtype_struct")) << body_of(n);
  // The in-place body is optional, and a newtype struct gets none.
  EXPECT_FALSE(deserialize_in_place_body(*n.cont, *n.params));
}

}  // namespace
}  // namespace korvu::de

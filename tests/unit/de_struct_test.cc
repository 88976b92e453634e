// Braced structs and struct variants: the visitor with its `visit_seq` and `visit_map`, the
// `FIELDS` constant, the seed of a flattened struct variant, and the call that starts reading.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/de/shared.h"
#include "src/de/struct.h"
#include "syntax/template.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using syntax::TokenStream;
using testing::DeModel;
using testing::holds;
using testing::panic_of;
using testing::rust;
using testing::text;

// The null identifier selects the struct itself rather than one of its variants, and
// `std::nullopt` means no deserializer expression is given, so the call goes through
// `__deserializer`.
std::string struct_of(const DeModel& m) {
  return text(deserialize_struct(nullptr, *m.params, m.fields(), m.cattrs(), std::nullopt, false));
}

// Only the identifier and the fields come from variant `i`; the attributes are those of the whole
// enum. That is how a flattened field in one variant can change the code made for another. Without
// `deserializer` the code reads from `__variant`; with one, it reads from that expression.
std::string variant_of(const DeModel& m, size_t i,
                       const std::optional<TokenStream>& deserializer = std::nullopt,
                       bool from_untagged = false) {
  const ast::Variant& v = m.variant(i);
  return text(
      deserialize_struct(&v.ident, *m.params, v.fields, m.cattrs(), deserializer, from_untagged));
}

TEST(DeStruct, BracedStructReadsAMapOrASequence) {
  DeModel m(
      "#[korvu(rename = \"Point\")] struct P<T> { #[korvu(alias = \"ex\")] x: T, "
      "#[korvu(skip_deserializing)] y: u8, #[korvu(rename = \"zed\")] z: u8 }");
  // The three fields differ on purpose: `x` has an alias, `y` is never read from input, and `z` is
  // renamed. Each of these shows up in a different part of the output.
  const std::string out = struct_of(m);
  // The key type, then the visitor, then `FIELDS` (deserialize names only) and the call.
  EXPECT_TRUE(
      holds(out, "#[allow(non_camel_case_types)] enum __Field { __field0, __field2, __ignore, }"))
      << out;
  // The fragment runs up to the opening brace of `visit_seq`, so it also fixes that the sequence
  // method follows `expecting` directly. The bound on `T` is not in the source struct; it is added
  // to both the visitor and its impl.
  EXPECT_TRUE(holds(out,
                    "struct __Visitor<'de, T> where T: _korvu::Deserialize<'de> {"
                    "  marker: _korvu::export::PhantomData<P<T>>,"
                    "  lifetime: _korvu::export::PhantomData<&'de ()>,"
                    "}"
                    "impl<'de, T> _korvu::de::Visitor<'de> for __Visitor<'de, T>"
                    "    where T: _korvu::Deserialize<'de> {"
                    "  type Value = P<T>;"
                    "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
                    "      -> _korvu::export::fmt::Result {"
                    "    _korvu::export::Formatter::write_str(__formatter, \"struct P\")"
                    "  }"
                    "  #[inline]"
                    "  fn visit_seq<__A>(self, mut __seq: __A)"
                    "      -> _korvu::export::Result<Self::Value, __A::Error>"
                    "  where __A: _korvu::de::SeqAccess<'de>,"
                    "  {"))
      << out;
  // Three fields less the skipped `y` leaves two elements. The text uses the Rust name `P`, since
  // the rename to "Point" reaches only the starting call.
  EXPECT_TRUE(holds(out, "&\"struct P with 2 elements\"")) << out;
  // A skipped field still needs a value, so `y` appears here as `__field1` although the key type
  // above has no such variant. Field numbers are positions in the declaration, which is why `z`
  // stays `__field2`.
  EXPECT_TRUE(holds(out, "_korvu::export::Ok(P { x: __field0, y: __field1, z: __field2 })")) << out;
  EXPECT_TRUE(holds(out,
                    "#[inline]"
                    "fn visit_map<__A>(self, mut __map: __A)"
                    "    -> _korvu::export::Result<Self::Value, __A::Error>"
                    "where __A: _korvu::de::MapAccess<'de>,"
                    "{ let mut __field0: _korvu::export::Option<T> = _korvu::export::None;"))
      << out;
  EXPECT_TRUE(holds(out,
                    "const FIELDS: &'static [&'static str] = &[\"x\", \"zed\"];"
                    "_korvu::Deserializer::deserialize_struct(__deserializer, \"Point\", FIELDS,"
                    "    __Visitor { marker: _korvu::export::PhantomData::<P<T>>,"
                    "                lifetime: _korvu::export::PhantomData, })"))
      << out;
  // The alias is accepted as a key for `x` but is not listed in `FIELDS`, which holds one name for
  // each field that is read.
  EXPECT_TRUE(holds(out, "\"ex\" => _korvu::export::Ok(__Field::__field0),")) << out;
}

TEST(DeStruct, ShapesOfTheVisitor) {
  struct Case {
    const char* src;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  // The first two rows give the same shape: with no field to read, `FIELDS` is empty and the
  // sequence parameter is `_`, because nothing would use `__seq`. In the last row the key type
  // carries a lifetime, since `__other` holds the content of an unmatched key. A struct starts
  // with `deserialize_map` directly and so needs no seed.
  const Case structs[] = {
      {"struct S {}",
       {"const FIELDS: &'static [&'static str] = &[];", "fn visit_seq<__A>(self, _: __A)",
        "_korvu::Deserializer::deserialize_struct(__deserializer, \"S\", FIELDS,"},
       {}},
      {"struct S { #[korvu(skip_deserializing)] a: u8 }",
       {"const FIELDS: &'static [&'static str] = &[];", "fn visit_seq<__A>(self, _: __A)"},
       {}},
      // With a flattened field the keys have no fixed set or order: no `FIELDS`, no sequence.
      {"struct S { a: u8, #[korvu(flatten)] f: F }",
       {"enum __Field<'de> { __field0, __other(_korvu::private::de::Content<'de>), }",
        "_korvu::Deserializer::deserialize_map(__deserializer,"},
       {"FIELDS", "visit_seq", "DeserializeSeed"}},
  };
  for (const Case& c : structs) {
    DeModel m(c.src);
    const std::string out = struct_of(m);
    // The source and the fragment are both printed, because a failure inside the loop would not
    // otherwise show which row it came from.
    for (const char* p : c.present) EXPECT_TRUE(holds(out, p)) << c.src << "\nwants: " << p;
    for (const char* a : c.absent) EXPECT_FALSE(holds(out, a)) << c.src << "\nlacks: " << a;
  }
}

TEST(DeStruct, StructVariants) {
  // This single token stands for whatever expression the caller reads from; the tests below look
  // for it as the first argument of `deserialize_any`.
  static const syntax::Template given("__content_de");
  DeModel plain("enum E { #[korvu(rename = \"v\")] V { a: u8 } }");
  // The variant is renamed to "v", yet the expecting text and the constructed path must both still
  // say `E::V`.
  const std::string external = variant_of(plain, 0);
  EXPECT_TRUE(holds(external, "\"struct variant E::V\"")) << external;
  EXPECT_TRUE(holds(external, "_korvu::export::Ok(E::V { a: __field0 })")) << external;
  EXPECT_TRUE(holds(external,
                    "const FIELDS: &'static [&'static str] = &[\"a\"];"
                    "_korvu::de::VariantAccess::struct_variant(__variant, FIELDS,"))
      << external;
  EXPECT_TRUE(holds(external, "fn visit_seq")) << external;

  // Read from a given deserializer: the internally tagged reader keeps the sequence form, the
  // untagged one does not.
  const std::string tagged = variant_of(plain, 0, given.expand(), false);
  EXPECT_TRUE(holds(tagged, "_korvu::Deserializer::deserialize_any(__content_de,")) << tagged;
  EXPECT_TRUE(holds(tagged, "fn visit_seq")) << tagged;
  // Only the last argument differs from the tagged call above, so the missing `visit_seq` can come
  // from nothing else.
  const std::string untagged = variant_of(plain, 0, given.expand(), true);
  EXPECT_TRUE(holds(untagged, "_korvu::Deserializer::deserialize_any(__content_de,")) << untagged;
  EXPECT_FALSE(holds(untagged, "fn visit_seq")) << untagged;
  EXPECT_TRUE(holds(untagged, "fn visit_map")) << untagged;

  // One flattened field anywhere makes every struct variant a map visitor with a seed.
  DeModel flat("enum E<T> { V { a: T }, W { #[korvu(flatten)] f: F } }");
  // `V` has no flattened field of its own; it takes this form only because `W` has one.
  const std::string v = variant_of(flat, 0);
  // The visitor serves as its own seed: `newtype_variant_seed` hands the variant's deserializer to
  // `deserialize`, which passes `self` on to `deserialize_map`. A map has to be asked for this way
  // because `struct_variant` takes a fixed list of field names, and there is none here.
  EXPECT_TRUE(holds(v,
                    "impl<'de, T> _korvu::de::DeserializeSeed<'de> for __Visitor<'de, T>"
                    "    where T: _korvu::Deserialize<'de> {"
                    "  type Value = E<T>;"
                    "  fn deserialize<__D>(self, __deserializer: __D)"
                    "      -> _korvu::export::Result<Self::Value, __D::Error>"
                    "  where __D: _korvu::Deserializer<'de>,"
                    "  { _korvu::Deserializer::deserialize_map(__deserializer, self) }"
                    "}"
                    "_korvu::de::VariantAccess::newtype_variant_seed(__variant,"))
      << v;
  EXPECT_TRUE(holds(v, "__Field::__other(__name) =>")) << v;
  EXPECT_FALSE(holds(v, "FIELDS")) << v;
  EXPECT_FALSE(holds(v, "fn visit_seq")) << v;
  // A given deserializer changes the starting call to `deserialize_any`, but the seed impl is
  // still written.
  const std::string w = variant_of(flat, 1, given.expand(), false);
  EXPECT_TRUE(holds(w, "DeserializeSeed")) << w;
  EXPECT_TRUE(holds(w, "_korvu::Deserializer::deserialize_any(__content_de,")) << w;
}

TEST(DeStruct, StaticDeLifetimeEverywhere) {
  // The `&'static str` field can only borrow from input that lives for `'static`, so that lifetime
  // replaces `'de` and the visitor declares no lifetime parameter. The flattened field in `W` is
  // there to bring in the seed impl, so that its header and bound are covered too.
  DeModel m("enum E { V { s: &'static str }, W { #[korvu(flatten)] f: F } }");
  const std::string out = variant_of(m, 0);
  EXPECT_TRUE(holds(out,
                    "struct __Visitor {"
                    "  marker: _korvu::export::PhantomData<E>,"
                    "  lifetime: _korvu::export::PhantomData<&'static ()>,"
                    "}"
                    "impl _korvu::de::Visitor<'static> for __Visitor {"))
      << out;
  EXPECT_TRUE(holds(out, "where __A: _korvu::de::MapAccess<'static>,")) << out;
  EXPECT_TRUE(holds(out, "impl _korvu::de::DeserializeSeed<'static> for __Visitor {")) << out;
  EXPECT_TRUE(holds(out, "where __D: _korvu::Deserializer<'static>,")) << out;
}

TEST(DeStruct, RemoteWithGetters) {
  DeModel m(
      "#[korvu(remote = \"other::D\")] struct Def { #[korvu(getter = \"other::D::s\")] s: u64 }");
  // A getter means the remote fields cannot be filled in directly. The generated code builds the
  // local `Def` and converts it with `Into`, while `Value` stays the remote type. The expecting
  // text takes the last segment of the remote path, `D`.
  const std::string out = struct_of(m);
  EXPECT_TRUE(holds(out, "type Value = other::D;")) << out;
  EXPECT_TRUE(holds(out, "\"struct D\"")) << out;
  EXPECT_TRUE(holds(out,
                    "_korvu::export::Ok(_korvu::export::Into::<other::D>::into("
                    "Def { s: __field0 }))"))
      << out;
}

TEST(DeStruct, StructVisitorRefusesAFlattenedContainer) {
  DeModel m("struct S { #[korvu(flatten)] f: F }");
  // The struct visitor relies on a fixed set of field names, so it asserts that the container has
  // no flattened field. The whole message is compared, so rewording the condition in the assertion
  // breaks this test.
  EXPECT_EQ(panic_of([&] {
              deserialize_struct_as_struct_visitor(build_path(*m.params, nullptr), *m.params,
                                                   m.fields(), m.cattrs());
            }),
            "assertion failed: !cattrs.has_flatten()");
}

}  // namespace
}  // namespace korvu::de

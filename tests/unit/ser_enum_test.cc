// The serialize pieces for enums: the match over the value, each arm in every tag
// representation, and the tuple and struct variant bodies, compared as token sequences with the
// Rust they should be.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/internals/ast.h"
#include "src/ser/enums.h"
#include "src/ser/params.h"
#include "src/ser/variants.h"
#include "syntax/lexer.h"
#include "syntax/panic.h"
#include "syntax/parse.h"
#include "tests/unit/ser_model.h"

namespace korvu::ser {
namespace {

using syntax::TokenStream;
using testing::covered_by;
using testing::Model;
using testing::panic_of;
using testing::rust;
using testing::text;

// The arm of variant `i`, with its index.
TokenStream arm_of(const Model& m, size_t i = 0) {
  // The index handed over is the position among the declared variants. It ends up in the generated
  // code as a literal such as `0u32`.
  return serialize_variant(*m.params, m.variant(i), static_cast<uint32_t>(i), m.cattrs());
}

// ---- the match ------------------------------------------------------------------------------

TEST(SerEnumMatch, IndexesCountSkippedVariants) {
  // The skipped variant in the middle shows whether indexes come from the declaration: `D` must
  // get 2, not 1, or its number would shift whenever a variant before it is skipped.
  Model m("enum E { A, #[korvu(skip_serializing)] B(X, Y), D }");
  // The skipped variant keeps an arm, so the match stays exhaustive. That arm returns an error at
  // run time, and its `(..)` pattern binds nothing because no field is read.
  EXPECT_EQ(text(serialize_enum(*m.params, m.variants(), m.cattrs())),
            rust("match *self {"
                 "  E::A => _korvu::Serializer::serialize_unit_variant(__serializer, \"E\", 0u32, "
                 "      \"A\",),"
                 "  E::B(..) => _korvu::export::Err(_korvu::ser::Error::custom("
                 "      \"the enum variant E::B cannot be serialized\")),"
                 "  E::D => _korvu::Serializer::serialize_unit_variant(__serializer, \"E\", 2u32, "
                 "      \"D\",),"
                 "}"));
  // The match is a single expression, and it is the fragment's kind that tells whoever places it
  // so.
  EXPECT_EQ(serialize_enum(*m.params, m.variants(), m.cattrs()).kind, CodeFragment::Kind::Expr);
}

TEST(SerEnumMatch, RenameAllRenamesVariantsButNotTheContainerOrTheMessage) {
  Model m(
      "#[korvu(rename_all = \"snake_case\")]"
      "enum MyEnum { FirstOne, #[korvu(skip_serializing)] SecondOne { a: A }, r#Third }");
  // Three names are at play. The serialized variant name follows the rule, `FirstOne` giving
  // `first_one`; the container stays `MyEnum`; the error message quotes the Rust names. For
  // `r#Third` the path keeps the raw prefix, which the identifier may need, while the string drops
  // it.
  EXPECT_EQ(text(serialize_enum(*m.params, m.variants(), m.cattrs())),
            rust("match *self {"
                 "  MyEnum::FirstOne => _korvu::Serializer::serialize_unit_variant(__serializer, "
                 "      \"MyEnum\", 0u32, \"first_one\",),"
                 "  MyEnum::SecondOne { .. } => _korvu::export::Err(_korvu::ser::Error::custom("
                 "      \"the enum variant MyEnum::SecondOne cannot be serialized\")),"
                 "  MyEnum::r#Third => _korvu::Serializer::serialize_unit_variant(__serializer, "
                 "      \"MyEnum\", 2u32, \"third\",),"
                 "}"));
}

TEST(SerEnumMatch, EmptyEnum) {
  Model m("enum E {}");
  // With no variants there are no arms, and no wildcard is added: Rust accepts an empty match on
  // an uninhabited type.
  EXPECT_EQ(text(serialize_enum(*m.params, m.variants(), m.cattrs())), rust("match *self {}"));
}

TEST(SerEnumMatch, RemoteEnumMatchesTheRemotePath) {
  Model m(
      "#[korvu(remote = \"other::Theirs\")]"
      "enum Mine { A, #[korvu(skip_serializing)] B(u8) }");
  // With a remote type the value is reached through `__self` instead of `self`, and the patterns
  // use the full remote path. The serialized name is still the local `Mine`, whereas the error
  // message takes the last segment of the path, `Theirs`.
  EXPECT_EQ(text(serialize_enum(*m.params, m.variants(), m.cattrs())),
            rust("match *__self {"
                 "  other::Theirs::A => _korvu::Serializer::serialize_unit_variant(__serializer, "
                 "      \"Mine\", 0u32, \"A\",),"
                 "  other::Theirs::B(..) => _korvu::export::Err(_korvu::ser::Error::custom("
                 "      \"the enum variant Theirs::B cannot be serialized\")),"
                 "}"));

  Model internal(
      "#[korvu(remote = \"other::Theirs\", tag = \"t\")]"
      "enum Mine { A(u8) }");
  // The first two strings are Rust names, the type as the remote path ends and the variant as
  // declared. The next two are the tag's key and the variant's serialized name. Swapping them
  // would go unnoticed by the Rust compiler, as they are all strings.
  EXPECT_EQ(text(arm_of(internal)),
            rust("other::Theirs::A(ref __field0) => _korvu::private::ser::serialize_tagged_newtype("
                 "    __serializer, \"Theirs\", \"A\", \"t\", \"A\", __field0,),"));
}

TEST(SerEnumMatch, PatternsBindEveryDeclaredField) {
  // Some of the fields are skipped on purpose: their bindings must still appear, so that the
  // pattern has the shape of the declaration and `__field2` stays the third field.
  Model m(
      "enum E { N(#[korvu(skip_serializing)] u8), "
      "T(A, #[korvu(skip_serializing)] B, C), "
      "S { a: A, #[korvu(skip_serializing)] b: B }, Z() }");
  // Gives the part of an arm before its `=>`, by copying tokens up to the first `=`. This works
  // because none of these patterns contains an `=` of its own.
  auto pattern = [&](size_t i) {
    TokenStream arm = arm_of(m, i);
    TokenStream pat;
    for (const syntax::TokenTree& t : arm) {
      if (const syntax::Punct* p = t.punct(); p && p->ch == '=') break;
      pat.push(t);
    }
    return text(pat);
  };
  EXPECT_EQ(pattern(0), rust("E::N(ref __field0)"));
  EXPECT_EQ(pattern(1), rust("E::T(ref __field0, ref __field1, ref __field2)"));
  EXPECT_EQ(pattern(2), rust("E::S { ref a, ref b }"));
  // A tuple variant without fields keeps its parentheses in the pattern, unlike a unit variant.
  EXPECT_EQ(pattern(3), rust("E::Z()"));
}

// ---- one arm in each representation -------------------------------------------------------

struct ArmCase {
  const char* source;  // the arm of the first variant is checked
  // The whole expected arm: pattern, body and the comma, if the arm has one. Layout does not
  // matter, since both sides are compared as tokens.
  const char* arm;
};

class SerEnumArm : public ::testing::TestWithParam<ArmCase> {};

TEST_P(SerEnumArm, Generates) {
  Model m(GetParam().source);
  // Only the first variant is generated, so the index in each expected arm is 0. The source is
  // printed on failure because the parameterized test names do not show it.
  EXPECT_EQ(text(arm_of(m)), rust(GetParam().arm)) << GetParam().source;
}

// The `serialize_with` wrapper of a variant `V(u8)` under the container `E`, with `w`.
#define WRAP_V_U8                                                                         \
  "{ struct __SerializeWith<'__a> { values: (&'__a u8,), "                                \
  "    phantom: _korvu::export::PhantomData<E>, }"                                        \
  "  impl<'__a> _korvu::Serialize for __SerializeWith<'__a> {"                            \
  "    fn serialize<__S>(&self, __s: __S) -> _korvu::export::Result<__S::Ok, __S::Error>" \
  "    where __S: _korvu::Serializer, { w(self.values.0, __s) } }"                        \
  "  &__SerializeWith { values: (__field0,), phantom: _korvu::export::PhantomData::<E>, } }"

// The groups follow the four representations and reuse a few shapes. `serialize_with` on the
// single field and on the variant give the same wrapper. A newtype whose field is skipped is
// written like a unit variant, yet its pattern still binds the field. Lengths are left as sums: `0
// + 1 + 1` is two elements in the untagged tuple, but one field plus the tag in the internally
// tagged struct. In the adjacent form the length is 1 for the tag alone and 2 with content.
INSTANTIATE_TEST_SUITE_P(
    Representations, SerEnumArm,
    ::testing::Values(
        // externally tagged
        ArmCase{"enum E { #[korvu(rename = \"v\")] V(u8) }",
                "E::V(ref __field0) => _korvu::Serializer::serialize_newtype_variant("
                "    __serializer, \"E\", 0u32, \"v\", __field0,),"},
        ArmCase{"enum E { V(#[korvu(serialize_with = \"w\")] u8) }",
                "E::V(ref __field0) => _korvu::Serializer::serialize_newtype_variant("
                "    __serializer, \"E\", 0u32, \"V\", " WRAP_V_U8 ",),"},
        ArmCase{"enum E { #[korvu(serialize_with = \"w\")] V(u8) }",
                "E::V(ref __field0) => _korvu::Serializer::serialize_newtype_variant("
                "    __serializer, \"E\", 0u32, \"V\", " WRAP_V_U8 ",),"},
        ArmCase{"enum E { V(#[korvu(skip_serializing)] u8) }",
                "E::V(ref __field0) => _korvu::Serializer::serialize_unit_variant("
                "    __serializer, \"E\", 0u32, \"V\",),"},
        // internally tagged
        ArmCase{"#[korvu(tag = \"type\")] enum E { A(Inner) }",
                "E::A(ref __field0) => _korvu::private::ser::serialize_tagged_newtype("
                "    __serializer, \"E\", \"A\", \"type\", \"A\", __field0,),"},
        ArmCase{"#[korvu(tag = \"type\")] enum E { #[korvu(rename = \"a\")] A(Inner) }",
                "E::A(ref __field0) => _korvu::private::ser::serialize_tagged_newtype("
                "    __serializer, \"E\", \"A\", \"type\", \"a\", __field0,),"},
        ArmCase{"#[korvu(tag = \"type\")] enum E { #[korvu(serialize_with = \"w\")] V(u8) }",
                "E::V(ref __field0) => _korvu::private::ser::serialize_tagged_newtype("
                "    __serializer, \"E\", \"V\", \"type\", \"V\", " WRAP_V_U8 ",),"},
        ArmCase{"#[korvu(tag = \"type\", rename = \"e\")] enum E { #[korvu(rename = \"u\")] U }",
                "E::U => {"
                "  let mut __struct = try!(_korvu::Serializer::serialize_struct(__serializer, "
                "      \"e\", 1));"
                "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"type\", "
                "      \"u\"));"
                "  _korvu::ser::SerializeStruct::end(__struct)"
                "}"},
        ArmCase{"#[korvu(tag = \"t\")] enum E { #[korvu(rename = \"s\")] S { a: A } }",
                "E::S { ref a } => {"
                "  let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
                "      __serializer, \"E\", 0 + 1 + 1,));"
                "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"t\", "
                "      \"s\",));"
                "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", "
                "      a));"
                "  _korvu::ser::SerializeStruct::end(__korvu_state)"
                "}"},
        // adjacently tagged
        ArmCase{"#[korvu(tag = \"t\", content = \"c\")] enum E { U }",
                "E::U => {"
                "  let mut __struct = try!(_korvu::Serializer::serialize_struct(__serializer, "
                "      \"E\", 1));"
                "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", "
                "      \"U\"));"
                "  _korvu::ser::SerializeStruct::end(__struct)"
                "}"},
        ArmCase{"#[korvu(tag = \"t\", content = \"c\")] enum E { V(u8) }",
                "E::V(ref __field0) => {"
                "  let mut __struct = try!(_korvu::Serializer::serialize_struct(__serializer, "
                "      \"E\", 2));"
                "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", "
                "      \"V\"));"
                "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"c\", "
                "      __field0));"
                "  _korvu::ser::SerializeStruct::end(__struct)"
                "}"},
        ArmCase{
            "#[korvu(tag = \"t\", content = \"c\")] enum E { V(#[korvu(skip_serializing)] u8) }",
            "E::V(ref __field0) => {"
            "  let mut __struct = try!(_korvu::Serializer::serialize_struct(__serializer, "
            "      \"E\", 1));"
            "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", "
            "      \"V\"));"
            "  _korvu::ser::SerializeStruct::end(__struct)"
            "}"},
        // untagged
        ArmCase{"#[korvu(untagged)] enum E { U }",
                "E::U => _korvu::Serializer::serialize_unit(__serializer),"},
        ArmCase{"#[korvu(untagged)] enum E { V(#[korvu(skip_serializing)] u8) }",
                "E::V(ref __field0) => _korvu::Serializer::serialize_unit(__serializer),"},
        ArmCase{"#[korvu(untagged)] enum E { V(u8) }",
                "E::V(ref __field0) => _korvu::Serialize::serialize(__field0, __serializer),"},
        ArmCase{"#[korvu(untagged)] enum E { #[korvu(serialize_with = \"w\")] V(u8) }",
                "E::V(ref __field0) => _korvu::Serialize::serialize(" WRAP_V_U8 ", __serializer),"},
        ArmCase{"#[korvu(untagged)] enum E { V(A, B) }",
                "E::V(ref __field0, ref __field1) => {"
                "  let mut __korvu_state = try!(_korvu::Serializer::serialize_tuple(__serializer, "
                "      0 + 1 + 1));"
                "  try!(_korvu::ser::SerializeTuple::serialize_element(&mut __korvu_state, "
                "      __field0));"
                "  try!(_korvu::ser::SerializeTuple::serialize_element(&mut __korvu_state, "
                "      __field1));"
                "  _korvu::ser::SerializeTuple::end(__korvu_state)"
                "}"},
        ArmCase{"#[korvu(untagged, rename = \"e\")] enum E { #[korvu(rename = \"v\")] V { a: A } }",
                "E::V { ref a } => {"
                "  let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
                "      __serializer, \"e\", 0 + 1,));"
                "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", "
                "      a));"
                "  _korvu::ser::SerializeStruct::end(__korvu_state)"
                "}"}));

#undef WRAP_V_U8

TEST(SerEnumAdjacent, TupleVariantGoesThroughTheWrapper) {
  // One generic field and one skipped field: the first shows how `T` and its bound reach the
  // wrapper, the second that a field can be carried without being written.
  Model m(
      "#[korvu(tag = \"t\", content = \"c\")] enum E<T> { V(T, #[korvu(skip_serializing)] u8) }");
  // The content must be one value that implements Serialize, so the bindings are packed into a
  // local struct of references. Its `serialize` unpacks them under the same names, which lets the
  // body be the ordinary tuple code. `__field1` is carried but not read, hence the allowed unused
  // variable, and the tuple's length `0 + 1` leaves it out. The outer length 2 counts the tag and
  // the content.
  EXPECT_EQ(
      text(arm_of(m)),
      rust(
          "E::V(ref __field0, ref __field1) => {"
          "  struct __AdjacentlyTagged<'__a, T: '__a> where T: _korvu::Serialize {"
          "    data: (&'__a T, &'__a u8,),"
          "    phantom: _korvu::export::PhantomData<E<T>>,"
          "  }"
          "  impl<'__a, T: '__a> _korvu::Serialize for __AdjacentlyTagged<'__a, T>"
          "  where T: _korvu::Serialize {"
          "    fn serialize<__S>(&self, __serializer: __S)"
          "        -> _korvu::export::Result<__S::Ok, __S::Error>"
          "    where __S: _korvu::Serializer, {"
          "      #[allow(non_snake_case, unused_variables)]"
          "      let (__field0, __field1,) = self.data;"
          "      let mut __korvu_state = try!(_korvu::Serializer::serialize_tuple("
          "          __serializer, 0 + 1));"
          "      try!(_korvu::ser::SerializeTuple::serialize_element(&mut __korvu_state, "
          "          __field0));"
          "      _korvu::ser::SerializeTuple::end(__korvu_state)"
          "    }"
          "  }"
          "  let mut __struct = try!(_korvu::Serializer::serialize_struct(__serializer, \"E\", 2));"
          "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", \"V\"));"
          "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"c\","
          "      &__AdjacentlyTagged {"
          "        data: (__field0, __field1,),"
          "        phantom: _korvu::export::PhantomData::<E<T>>,"
          "      }));"
          "  _korvu::ser::SerializeStruct::end(__struct)"
          "}"));
}

// The wrapper around a content `inner` of the variant `V` of `E`, carrying `names` typed `tys`.
std::string adjacent(std::string_view generics, std::string_view tys, std::string_view names,
                     std::string_view inner) {
  // `generics` goes on the struct, the impl and the implementing type, so an empty string gives a
  // wrapper without a lifetime. `tys` and `names` must list the same fields in the same order, and
  // a single entry needs its comma, as in `a,`, or the parentheses would not form a tuple.
  std::string s;
  s += "{ struct __AdjacentlyTagged";
  s += generics;
  s += " { data: (";
  s += tys;
  s += "), phantom: _korvu::export::PhantomData<E>, }";
  s += " impl";
  s += generics;
  s += " _korvu::Serialize for __AdjacentlyTagged";
  s += generics;
  s += " { fn serialize<__S>(&self, __serializer: __S) -> _korvu::export::Result<__S::Ok, "
       "__S::Error> where __S: _korvu::Serializer, {"
       "#[allow(non_snake_case, unused_variables)] let (";
  // Inside `serialize` the names unpack `self.data`; the second use below packs the same bindings
  // into it.
  s += names;
  s += ") = self.data;";
  s += inner;
  // The first two braces close `serialize` and the impl. What follows runs in the arm's own block,
  // which the last brace of the string closes.
  s += "} } let mut __struct = try!(_korvu::Serializer::serialize_struct(__serializer, \"E\", 2));"
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"t\", \"V\"));"
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __struct, \"c\","
       "  &__AdjacentlyTagged { data: (";
  s += names;
  s += "), phantom: _korvu::export::PhantomData::<E>, }));"
       "_korvu::ser::SerializeStruct::end(__struct) }";
  return s;
}

TEST(SerEnumAdjacent, StructContentIsNamedAfterTheVariant) {
  Model m("#[korvu(tag = \"t\", content = \"c\")] enum E { V { a: A } }");
  // The outer struct is called `E`, but the one inside the content is called `V`. Its length `0 +
  // 1` counts field `a` alone, because the tag belongs to the outer struct.
  EXPECT_EQ(text(arm_of(m)),
            rust("E::V { ref a } => " +
                 adjacent("<'__a>", "&'__a A,", "a,",
                          "let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
                          "    __serializer, \"V\", 0 + 1,));"
                          "try!(_korvu::ser::SerializeStruct::serialize_field("
                          "    &mut __korvu_state, \"a\", a));"
                          "_korvu::ser::SerializeStruct::end(__korvu_state)")));
}

TEST(SerEnumAdjacent, SerializeWithOnAUnitVariantCarriesNothing) {
  Model m("#[korvu(tag = \"t\", content = \"c\")] enum E { #[korvu(serialize_with = \"w\")] V }");
  // With no field to borrow, neither wrapper has a lifetime, the values are `()`, and `w` is
  // called with the serializer alone. The content entry is written all the same, so the outer
  // length stays 2, where a plain unit variant has 1.
  EXPECT_EQ(text(arm_of(m)),
            rust("E::V => " + adjacent("", "", "",
                                       "_korvu::Serialize::serialize({"
                                       "  struct __SerializeWith { values: (), "
                                       "    phantom: _korvu::export::PhantomData<E>, }"
                                       "  impl _korvu::Serialize for __SerializeWith {"
                                       "    fn serialize<__S>(&self, __s: __S) -> "
                                       "        _korvu::export::Result<__S::Ok, __S::Error>"
                                       "    where __S: _korvu::Serializer, { w(__s) } }"
                                       "  &__SerializeWith { values: (), "
                                       "    phantom: _korvu::export::PhantomData::<E>, } },"
                                       "  __serializer)")));
}

TEST(SerEnumSpans, NewtypeCallsCarryTheFieldsSpan) {
  // Each representation's call for a newtype variant points at the field's definition.
  const struct {
    // Each field carries a rename attribute, so its first token is `#`. That is the text the
    // checks below look for when a token points at the field.
    const char* source;
    // The identifier in the generated arm whose span is examined.
    const char* call;
  } cases[] = {
      {"enum E { V(#[korvu(rename = \"x\")] u8) }", "serialize_newtype_variant"},
      {"#[korvu(tag = \"t\")] enum E { V(#[korvu(rename = \"x\")] u8) }",
       "serialize_tagged_newtype"},
      {"#[korvu(tag = \"t\", content = \"c\")] enum E { V(#[korvu(rename = \"x\")] u8) }",
       "serialize_field"},
      {"#[korvu(untagged)] enum E { V(#[korvu(rename = \"x\")] u8) }", "Serialize"},
  };
  for (const auto& c : cases) {
    Model m(c.source);
    TokenStream arm = arm_of(m);
    std::vector<std::string> covered;
    // Gathers the source text covered by each token of the arm that is spelled like the call.
    covered_by(m, arm, c.call, covered);
    // `back()` on an empty vector is undefined, so the test stops here if the call was not found.
    ASSERT_FALSE(covered.empty()) << c.source;
    // The adjacent form writes its tag entry at the call site and the content at the field.
    EXPECT_EQ(covered.back(), "#") << c.source;
    // Exactly the one path of the call is at the field: `_korvu` starts it.
    std::vector<std::string> korvu;
    // An arm may hold several `_korvu` tokens, for instance the adjacent one with its calls to
    // open and close the struct. Counting those at the field shows that its span has not spread to
    // the surrounding code, where it would make errors point at the wrong place.
    covered_by(m, arm, "_korvu", korvu);
    EXPECT_EQ(std::count(korvu.begin(), korvu.end(), "#"), 1) << c.source;
  }
}

TEST(SerEnumInternal, TupleVariantIsUnreachable) {
  // The attribute rules refuse this enum; the generator must still not write anything for it.
  Model m("#[korvu(tag = \"t\")] enum E { V(A, B) }", /*expect_clean=*/false);
  // The model was told to expect errors, but it must still hand over a container, which the next
  // call dereferences.
  ASSERT_TRUE(m.cont);
  // The generator is called directly with the tag. The message is that of Rust's `unreachable!`
  // with the reason appended.
  EXPECT_EQ(panic_of([&] {
              serialize_internally_tagged_variant(*m.params, m.variant(), m.cattrs(), "t");
            }),
            "internal error: entered unreachable code: checked in korvu_derive_internals");
}

// ---- tuple and struct variant bodies ---------------------------------------------------------

TEST(SerVariantBody, TupleLengthsAndMutability) {
  // `V` mixes a skipped field with a conditional one, while `W` has nothing left to write.
  // Together they cover a length known only at run time and a length of plain 0.
  Model m(
      "enum E { V(#[korvu(skip_serializing)] A, #[korvu(skip_serializing_if = \"p\")] B),"
      "  W(#[korvu(skip_serializing)] A, #[korvu(skip_serializing)] B) }");
  // Index 3 and name `v` match neither variant of the model, so the output shows that both are
  // taken from the context and not from the variant.
  const TupleVariantContext external{TupleVariantContext::External{"E", 3, "v"}};
  // The skipped field adds nothing to the length, and the other adds 0 or 1 depending on `p`. The
  // same test guards the write, so the announced length agrees with what is written: 0 elements
  // when `p` holds, 1 otherwise. The second field is still `__field1`, as names follow the
  // declared position.
  EXPECT_EQ(text(serialize_tuple_variant(external, *m.params, m.variant(0).fields)),
            rust("let mut __korvu_state = try!(_korvu::Serializer::serialize_tuple_variant("
                 "    __serializer, \"E\", 3u32, \"v\", 0 + if p(__field1) { 0 } else { 1 }));"
                 "if !p(__field1) {"
                 "  try!(_korvu::ser::SerializeTupleVariant::serialize_field(&mut __korvu_state, "
                 "      __field1));"
                 "}"
                 "_korvu::ser::SerializeTupleVariant::end(__korvu_state)"));
  // Nothing is written between opening and ending, so the state is declared without `mut`; with
  // it, Rust would warn about an unneeded `mut` in the user's crate.
  EXPECT_EQ(text(serialize_tuple_variant(external, *m.params, m.variant(1).fields)),
            rust("let __korvu_state = try!(_korvu::Serializer::serialize_tuple_variant("
                 "    __serializer, \"E\", 3u32, \"v\", 0));"
                 "_korvu::ser::SerializeTupleVariant::end(__korvu_state)"));
  // Without a tag this is an ordinary tuple, so neither the type, the index nor the variant's name
  // appears, and the trait changes to SerializeTuple along with the opening call.
  EXPECT_EQ(text(serialize_tuple_variant(TupleVariantContext{TupleVariantContext::Untagged{}},
                                         *m.params, m.variant(1).fields)),
            rust("let __korvu_state = try!(_korvu::Serializer::serialize_tuple(__serializer, 0));"
                 "_korvu::ser::SerializeTuple::end(__korvu_state)"));
}

TEST(SerVariantBody, StructForms) {
  Model m(
      "enum E { V { a: A, #[korvu(skip_serializing_if = \"p\", rename = \"bee\")] b: B, c: C },"
      "  W {} }");
  // The statements are the same in the three forms apart from the trait, for which `#T` stands. A
  // conditional struct field has an `else` that reports the skip by its serialized name, `bee`;
  // the tuple form has no such branch.
  const std::string stmts =
      "try!(#T::serialize_field(&mut __korvu_state, \"a\", a));"
      "if !p(b) { try!(#T::serialize_field(&mut __korvu_state, \"bee\", b)); }"
      "else { try!(#T::skip_field(&mut __korvu_state, \"bee\")); }"
      "try!(#T::serialize_field(&mut __korvu_state, \"c\", c));";
  auto with_trait = [](std::string s, std::string_view t) {
    // Searches from the start after each replacement and ends when no `#T` is left. The text put
    // in must not contain `#T` itself, or the loop would not end.
    for (size_t at; (at = s.find("#T")) != std::string::npos;) s.replace(at, 2, t);
    return s;
  };
  // `a` and `c` count 1 each, and `b` counts 1 unless `p` holds, so the sum is 3 or 2. The leading
  // 0 gives the sum a valid start even when there are no fields.
  const std::string len = "0 + 1 + if p(b) { 0 } else { 1 } + 1";
  // The external form passes the type name, the index and the variant name to the opening call, so
  // no entry has to be written for the tag.
  EXPECT_EQ(
      text(serialize_struct_variant(StructVariantContext{StructVariantContext::External{1, "v"}},
                                    *m.params, m.variant(0).fields, "E")),
      rust("let mut __korvu_state = try!(_korvu::Serializer::serialize_struct_variant("
           "    __serializer, \"E\", 1u32, \"v\", " +
           len + ",));" + with_trait(stmts, "_korvu::ser::SerializeStructVariant") +
           "_korvu::ser::SerializeStructVariant::end(__korvu_state)"));
  // Here the tag is an entry of the struct itself: it adds 1 at the end of the length, giving 4 or
  // 3, and is written before the fields.
  EXPECT_EQ(
      text(serialize_struct_variant(StructVariantContext{StructVariantContext::Internal{"t", "v"}},
                                    *m.params, m.variant(0).fields, "E")),
      rust("let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
           "    __serializer, \"E\", " +
           len +
           " + 1,));"
           "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"t\", "
           "    \"v\",));" +
           with_trait(stmts, "_korvu::ser::SerializeStruct") +
           "_korvu::ser::SerializeStruct::end(__korvu_state)"));
  // The name `N` occurs nowhere in the model, which shows that the struct's name is the argument
  // passed in.
  EXPECT_EQ(text(serialize_struct_variant(StructVariantContext{StructVariantContext::Untagged{}},
                                          *m.params, m.variant(0).fields, "N")),
            rust("let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
                 "    __serializer, \"N\", " +
                 len + ",));" + with_trait(stmts, "_korvu::ser::SerializeStruct") +
                 "_korvu::ser::SerializeStruct::end(__korvu_state)"));

  // No field: the tag entry still makes the state mutable and counts in the length.
  EXPECT_EQ(
      text(serialize_struct_variant(StructVariantContext{StructVariantContext::Internal{"t", "W"}},
                                    *m.params, m.variant(1).fields, "E")),
      rust("let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
           "    __serializer, \"E\", 0 + 1,));"
           "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"t\", "
           "    \"W\",));"
           "_korvu::ser::SerializeStruct::end(__korvu_state)"));
  // The external form has no tag entry, so without fields the length is a bare 0 and the state
  // needs no `mut`.
  EXPECT_EQ(
      text(serialize_struct_variant(StructVariantContext{StructVariantContext::External{0, "W"}},
                                    *m.params, m.variant(1).fields, "E")),
      rust("let __korvu_state = try!(_korvu::Serializer::serialize_struct_variant("
           "    __serializer, \"E\", 0u32, \"W\", 0,));"
           "_korvu::ser::SerializeStructVariant::end(__korvu_state)"));
}

TEST(SerVariantBody, FlattenExternalWritesAMapInsideANewtypeVariant) {
  // The skipped field is carried but never read, and the bindings keep the fields' own names.
  Model m("enum E<T> { A, V { a: A, #[korvu(skip)] HTTP: H, #[korvu(flatten)] f: T } }");
  // A flattened field adds a number of entries that is not known beforehand, so the body is a map
  // opened with `None` as its length. A map has no place for the variant, hence the wrapper: it is
  // the value of a newtype variant that carries the index 1 and the name `V`. `f` writes its
  // entries into the open map through FlatMapSerializer. The allowed `non_snake_case` is needed
  // for the binding `HTTP`.
  EXPECT_EQ(
      text(arm_of(m, 1)),
      rust("E::V { ref a, ref HTTP, ref f } => {"
           "  struct __EnumFlatten<'__a, T: '__a> where T: _korvu::Serialize {"
           "    data: (&'__a A, &'__a H, &'__a T,),"
           "    phantom: _korvu::export::PhantomData<E<T>>,"
           "  }"
           "  impl<'__a, T: '__a> _korvu::Serialize for __EnumFlatten<'__a, T>"
           "  where T: _korvu::Serialize {"
           "    fn serialize<__S>(&self, __serializer: __S)"
           "        -> _korvu::export::Result<__S::Ok, __S::Error>"
           "    where __S: _korvu::Serializer, {"
           "      #[allow(non_snake_case, unused_variables)]"
           "      let (a, HTTP, f,) = self.data;"
           "      let mut __korvu_state = try!(_korvu::Serializer::serialize_map("
           "          __serializer, _korvu::export::None));"
           "      try!(_korvu::ser::SerializeMap::serialize_entry(&mut __korvu_state, \"a\", a));"
           "      try!(_korvu::Serialize::serialize(&f, "
           "          _korvu::private::ser::FlatMapSerializer(&mut __korvu_state)));"
           "      _korvu::ser::SerializeMap::end(__korvu_state)"
           "    }"
           "  }"
           "  _korvu::Serializer::serialize_newtype_variant(__serializer, \"E\", 1u32, \"V\","
           "    &__EnumFlatten {"
           "      data: (a, HTTP, f,),"
           "      phantom: _korvu::export::PhantomData::<E<T>>,"
           "    })"
           "}"));
}

TEST(SerVariantBody, FlattenInternalAndUntagged) {
  // `f` is both flattened and skipped, to show that the attribute decides the form even when the
  // field is not written.
  Model internal("#[korvu(tag = \"t\")] enum E { V { #[korvu(flatten, skip_serializing)] f: F } }");
  // The tag becomes the first and here the sole entry of the map, and no wrapper is needed because
  // the map is written straight to the serializer. `f` is bound in the pattern but gets no
  // statement.
  EXPECT_EQ(text(arm_of(internal)),
            rust("E::V { ref f } => {"
                 "  let mut __korvu_state = try!(_korvu::Serializer::serialize_map("
                 "      __serializer, _korvu::export::None));"
                 "  try!(_korvu::ser::SerializeMap::serialize_entry(&mut __korvu_state, \"t\", "
                 "      \"V\",));"
                 "  _korvu::ser::SerializeMap::end(__korvu_state)"
                 "}"));

  Model untagged("#[korvu(untagged)] enum E { V { #[korvu(flatten)] f: F } }");
  // Neither a tag nor a name is written. The state has to be `mut` although the map gets no entry
  // of its own, because FlatMapSerializer borrows it mutably.
  EXPECT_EQ(text(arm_of(untagged)),
            rust("E::V { ref f } => {"
                 "  let mut __korvu_state = try!(_korvu::Serializer::serialize_map("
                 "      __serializer, _korvu::export::None));"
                 "  try!(_korvu::Serialize::serialize(&f, "
                 "      _korvu::private::ser::FlatMapSerializer(&mut __korvu_state)));"
                 "  _korvu::ser::SerializeMap::end(__korvu_state)"
                 "}"));

  // The adjacent content is untagged, so it is the map body inside the wrapper.
  Model adjacent_map(
      "#[korvu(tag = \"t\", content = \"c\")] enum E { V { #[korvu(flatten)] f: F } }");
  const std::string arm = text(arm_of(adjacent_map));
  // Only the start of the wrapper's body is looked for, since other tests compare the wrapper as a
  // whole. Both strings hold tokens in the same spacing, so a plain substring search is enough,
  // and the full arm is printed if it fails.
  EXPECT_NE(arm.find(rust("let (f,) = self.data; let mut __korvu_state = "
                          "try!(_korvu::Serializer::serialize_map(__serializer, "
                          "_korvu::export::None));")),
            std::string::npos)
      << arm;
}

}  // namespace
}  // namespace korvu::ser

// The enum deserialize bodies in each representation, and the per-variant bodies they use,
// compared as token sequences with the Rust they should be. The key type `__Field` is checked by
// the identifier tests; here it is taken off the front of a body.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "src/de/adjacent.h"
#include "src/de/enums.h"
#include "src/de/shared.h"
#include "src/de/untagged.h"
#include "tests/unit/de_enum_testing.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using syntax::TokenStream;
using testing::covered_by;
using testing::DeModel;
using testing::panic_of;
using testing::piece;
using testing::rust;
using testing::text;

// Checks the code generated to deserialize an enum in four representations: externally, internally
// and adjacently tagged, and untagged. `body_of` gives the whole enum body, while the per-variant
// generators are called directly where one variant's code is enough. Tagged bodies are compared
// whole after `without_key_type` takes off the leading `__Field` items; narrower checks use
// `contains`, `piece` or `method_of`. The `covered_by` checks look at source positions instead of
// text, because those decide where a compile error is shown to the user.
CodeFragment body_of(const DeModel& m) {
  return deserialize_enum(*m.params, m.variants(), m.cattrs());
}

// The body after the variant key type it starts with.
std::string without_key_type(const DeModel& m, const CodeFragment& body) {
  // The key type is generated a second time from the same variants and attributes, so its text is
  // computed here and never written out. This relies on both calls giving the same text.
  const std::string key_type = testing::text_of(
      fragment::Stmts{prepare_enum_variant_enum(m.variants(), m.cattrs()).key_type});
  const std::string all = text(body);
  // `ASSERT_` macros can't be used in a function that returns a value, so after a mismatch the
  // code goes on and strips by length alone.
  EXPECT_EQ(all.substr(0, key_type.size()), key_type);
  // The extra 1 drops the space between the key type and what follows. If the body were the key
  // type alone, that offset would lie past the end and `substr` would throw, so `min` caps it at
  // the size.
  return all.substr(std::min(all.size(), key_type.size() + 1));
}

bool contains(const std::string& haystack, std::string_view code) {
  return haystack.find(rust(code)) != std::string::npos;
}

// The wrapper items a `deserialize_with` path of the first variant (or of its first field) gives.
std::string variant_wrapper(const DeModel& m) {
  // The wrapper's text comes from its own generator, so tests that use it check where the items
  // stand and how they are used, not what they contain. The first variant must have
  // `deserialize_with`, since the result is dereferenced.
  return text(
      wrap_deserialize_variant_with(*m.params, m.variant(), *m.variant().attrs.deserialize_with())
          .items);
}
std::string field_wrapper(const DeModel& m) {
  // The first variant must have at least one field, as `front()` on an empty container is
  // undefined, and that field must have `deserialize_with`.
  const ast::Field& f = m.variant().fields.front();
  return text(wrap_deserialize_field_with(*m.params, f, *f.attrs.deserialize_with()).items);
}

// Opening of the visitor shared by the expected bodies. The impl's brace is left open, so the text
// joined after it has to close it. It names `E`, so it fits only enums of that name without
// generics.
constexpr std::string_view kVisitorItems =
    "struct __Visitor<'de> {"
    "  marker: _korvu::export::PhantomData<E>,"
    "  lifetime: _korvu::export::PhantomData<&'de ()>,"
    "}"
    "impl<'de> _korvu::de::Visitor<'de> for __Visitor<'de> { type Value = E;";

// The expression that builds this visitor. It is a `std::string` because it is joined to literals
// with `+`, which `string_view` doesn't offer.
const std::string kVisitorValue =
    "__Visitor { marker: _korvu::export::PhantomData::<E>, lifetime: _korvu::export::PhantomData, "
    "}";

// ---- externally tagged --------------------------------------------------------------------

TEST(DeExternallyTagged, Body) {
  // Skipped variants have no key and no arm, and the others keep their declared numbers.
  DeModel m("#[korvu(rename = \"Named\")] enum E { A, #[korvu(skip_deserializing)] B(u8), C(u8) }");
  // `B` has index 1, so the arms use `__field0` and `__field2`. The rename reaches only
  // `deserialize_enum`; the message still says `enum E`. `A` has no data, but its content must be
  // read with `unit_variant` before the value is returned.
  EXPECT_EQ(without_key_type(m, body_of(m)),
            rust(std::string(kVisitorItems) +
                 "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
                 "    -> _korvu::export::fmt::Result"
                 "  { _korvu::export::Formatter::write_str(__formatter, \"enum E\") }"
                 "  fn visit_enum<__A>(self, __data: __A)"
                 "    -> _korvu::export::Result<Self::Value, __A::Error>"
                 "  where __A: _korvu::de::EnumAccess<'de>,"
                 "  {"
                 "    match try!(_korvu::de::EnumAccess::variant(__data)) {"
                 "      (__Field::__field0, __variant) => {"
                 "        try!(_korvu::de::VariantAccess::unit_variant(__variant));"
                 "        _korvu::export::Ok(E::A)"
                 "      }"
                 "      (__Field::__field2, __variant) => _korvu::export::Result::map("
                 "          _korvu::de::VariantAccess::newtype_variant::<u8>(__variant), E::C),"
                 "    }"
                 "  }"
                 "}"
                 "const VARIANTS: &'static [&'static str] = &[\"A\", \"C\"];"
                 "_korvu::Deserializer::deserialize_enum(__deserializer, \"Named\", VARIANTS,"
                 "  __Visitor {"
                 "    marker: _korvu::export::PhantomData::<E>,"
                 "    lifetime: _korvu::export::PhantomData,"
                 "  },"
                 ")"));
}

// With no variant to read, the key type has no values, so `match __impossible {}` needs no arms
// and still type-checks as the enum. Only an error from reading the key can come out.
TEST(DeExternallyTagged, NoVariantToRead) {
  for (const char* src : {"enum E {}", "enum E { #[korvu(skip_deserializing)] A(u8) }"}) {
    DeModel m(src);
    const CodeFragment body = body_of(m);
    // No arm names a `__Field` from which the type could be inferred, so the call has to spell out
    // `variant::<__Field>`.
    EXPECT_EQ(
        piece(body, {"fn", "visit_enum"}),
        rust("fn visit_enum<__A>(self, __data: __A)"
             "  -> _korvu::export::Result<Self::Value, __A::Error>"
             "where __A: _korvu::de::EnumAccess<'de>,"
             "{"
             "  _korvu::export::Result::map(_korvu::de::EnumAccess::variant::<__Field>(__data),"
             "    |(__impossible, _)| match __impossible {})"
             "}"))
        << src;
    EXPECT_TRUE(contains(text(body), "const VARIANTS: &'static [&'static str] = &[];")) << src;
  }
}

// `Z` keeps its declared index 2 although `X` is skipped. Counting only the variants read would
// make it 1, which is the key of `Y`.
TEST(DeExternallyTagged, OtherCountsOnlyVariantsRead) {
  DeModel m("enum E { #[korvu(skip_deserializing)] X, Y, #[korvu(other)] Z }");
  EXPECT_TRUE(contains(piece(body_of(m), {"fn", "visit_str"}),
                       "_ => { _korvu::export::Ok(__Field::__field2) }"));
}

struct VariantCase {
  const char* source;  // the body of the first variant is checked, as a match arm
  const char* body;
};

class DeExternallyTaggedVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(DeExternallyTaggedVariant, Body) {
  DeModel m(GetParam().source);
  // `fragment::Match` prints the code as the right side of a match arm: an expression ends in a
  // comma, while statements get braces and no comma. The expected texts differ in form for this
  // reason.
  EXPECT_EQ(testing::text_of(fragment::Match{
                deserialize_externally_tagged_variant(*m.params, m.variant(), m.cattrs())}),
            rust(GetParam().body));
}

// The skipped field is filled by its named default, `d()`, and the remote enum is built by its
// full path, `other::E::A`. In both cases `unit_variant` has to succeed before the value is made.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DeExternallyTaggedVariant,
    ::testing::Values(
        // A recursive field names the enum, not `Self`.
        VariantCase{"enum E { A(Box<Self>) }",
                    "_korvu::export::Result::map("
                    "  _korvu::de::VariantAccess::newtype_variant::<Box<E>>(__variant), E::A),"},
        // A newtype variant whose field is not read expects no content.
        VariantCase{"enum E { A(#[korvu(skip_deserializing, default = \"d\")] u8) }",
                    "{ try!(_korvu::de::VariantAccess::unit_variant(__variant));"
                    "  _korvu::export::Ok(E::A(d())) }"},
        VariantCase{"#[korvu(remote = \"other::E\")] enum Mine { A }",
                    "{ try!(_korvu::de::VariantAccess::unit_variant(__variant));"
                    "  _korvu::export::Ok(other::E::A) }"}));

// A variant or field with its own function is read through a generated `__DeserializeWith` type,
// whose items stand ahead of the call that names it.
TEST(DeExternallyTagged, DeserializeWithReadsTheContentAsOneValue) {
  // Even a unit variant's content is read as a newtype variant's value.
  DeModel v("enum E { #[korvu(deserialize_with = \"f\")] A }");
  // `A` has no field to take the value, so the closure ignores `__wrap`. The content is still
  // read, and an error from that read still fails the variant.
  EXPECT_EQ(text(deserialize_externally_tagged_variant(*v.params, v.variant(), v.cattrs())),
            variant_wrapper(v) + " " +
                rust("_korvu::export::Result::map("
                     "  _korvu::de::VariantAccess::newtype_variant::<__DeserializeWith<'de>>("
                     "    __variant), |__wrap| E::A)"));

  DeModel f("enum E { A(#[korvu(deserialize_with = \"f\")] u8) }");
  // `E::A` can't be handed to `map` directly here, because it would receive the wrapper; the
  // closure takes out `__wrapper.value` first.
  EXPECT_EQ(text(deserialize_externally_tagged_variant(*f.params, f.variant(), f.cattrs())),
            field_wrapper(f) + " " +
                rust("_korvu::export::Result::map("
                     "  _korvu::de::VariantAccess::newtype_variant::<__DeserializeWith<'de>>("
                     "    __variant), |__wrapper| E::A(__wrapper.value))"));
}

// Both shapes hand a visitor to the variant access. A tuple variant also passes its length, 2
// here, and a struct variant its `FIELDS` list.
TEST(DeExternallyTagged, TupleAndStructVariantsReadThroughTheVariantAccess) {
  DeModel m("enum E { T(u8, u8), S { x: u8 } }");
  const std::string tuple =
      text(deserialize_externally_tagged_variant(*m.params, m.variant(0), m.cattrs()));
  EXPECT_TRUE(contains(
      tuple, "_korvu::de::VariantAccess::tuple_variant(__variant, 2usize, " + kVisitorValue + ")"));
  const std::string strukt =
      text(deserialize_externally_tagged_variant(*m.params, m.variant(1), m.cattrs()));
  EXPECT_TRUE(contains(strukt, "_korvu::de::VariantAccess::struct_variant(__variant, FIELDS, " +
                                   kVisitorValue + ")"));

  // A flattened field anywhere in the enum makes every struct variant a map.
  DeModel f("enum E { S { x: u8 }, F { #[korvu(flatten)] m: M } }");
  // The flattened field is in `F`, but the variant generated is `S`, so the choice comes from the
  // container and not from the variant. No `FIELDS` list is passed, and the visitor itself serves
  // as the seed.
  EXPECT_TRUE(contains(
      text(deserialize_externally_tagged_variant(*f.params, f.variant(), f.cattrs())),
      "_korvu::de::VariantAccess::newtype_variant_seed(__variant, " + kVisitorValue + ")"));
}

TEST(DeExternallyTagged, NewtypeReadIsAtTheField) {
  // The field begins with its attribute, so a call placed at the field covers `#`, while the type
  // `Vec` keeps its own place. `map` stands for nothing the user wrote and stays at the call site.
  DeModel m("enum E { A(#[korvu(rename = \"a\")] Vec<u8>) }");
  const TokenStream body =
      deserialize_externally_tagged_variant(*m.params, m.variant(), m.cattrs()).tokens;
  EXPECT_EQ(covered_by(m, body, "newtype_variant"), std::vector<std::string>{"#"});
  EXPECT_EQ(covered_by(m, body, "Vec"), std::vector<std::string>{"Vec"});
  EXPECT_EQ(covered_by(m, body, "map"), std::vector<std::string>{"<call site>"});
}

// ---- internally tagged ----------------------------------------------------------------------

TEST(DeInternallyTagged, Body) {
  DeModel m("#[korvu(tag = \"type\")] enum E { A, B(u8) }");
  // `TaggedContentVisitor` gives back the tag together with the buffered content, and the chosen
  // arm reads that content through a `ContentDeserializer`. A unit variant reads it too, so
  // content that its visitor refuses is an error. The code runs outside any visitor, so the error
  // type is that of `__D`.
  EXPECT_EQ(without_key_type(m, body_of(m)),
            rust("const VARIANTS: &'static [&'static str] = &[\"A\", \"B\"];"
                 "let __tagged = try!(_korvu::Deserializer::deserialize_any(__deserializer,"
                 "  _korvu::private::de::TaggedContentVisitor::<__Field>::new(\"type\")));"
                 "match __tagged.tag {"
                 "  __Field::__field0 => {"
                 "    try!(_korvu::Deserializer::deserialize_any("
                 "      _korvu::private::de::ContentDeserializer::<__D::Error>::new("
                 "        __tagged.content),"
                 "      _korvu::private::de::InternallyTaggedUnitVisitor::new(\"E\", \"A\")));"
                 "    _korvu::export::Ok(E::A)"
                 "  }"
                 "  __Field::__field1 => _korvu::export::Result::map("
                 "    <u8 as _korvu::Deserialize>::deserialize("
                 "      _korvu::private::de::ContentDeserializer::<__D::Error>::new("
                 "        __tagged.content)),"
                 "    E::B),"
                 "}"));

  // `B` keeps index 1, and no arm may name `__field0`: a skipped variant has no such key, so the
  // arm wouldn't compile.
  DeModel skipped("#[korvu(tag = \"t\")] enum E { #[korvu(skip_deserializing)] A, B(u8) }");
  const std::string tagged = without_key_type(skipped, body_of(skipped));
  EXPECT_FALSE(contains(tagged, "__Field::__field0"));
  EXPECT_TRUE(contains(tagged, "__Field::__field1 =>"));

  DeModel none("#[korvu(tag = \"t\")] enum E {}");
  EXPECT_TRUE(contains(text(body_of(none)), "match __tagged.tag {}"));
}

// The deserializer expression that the whole body hands to each arm. The variant generator takes
// it as tokens, so a test can pass the same expression and look for it in the result.
constexpr std::string_view kContent =
    "_korvu::private::de::ContentDeserializer::<__D::Error>::new(__tagged.content)";

TEST(DeInternallyTagged, VariantBodies) {
  const TokenStream de = syntax::testing::lexed(kContent);
  // A newtype variant whose field is skipped is a unit variant built with the field's default.
  DeModel unit("#[korvu(tag = \"t\")] enum E { V(#[korvu(skip_deserializing)] u8) }");
  // The field is skipped and names no default, so `Default::default()` fills it. This happens only
  // after the unit visitor has accepted the content, since `try!` returns early on an error.
  EXPECT_EQ(
      text(deserialize_internally_tagged_variant(*unit.params, unit.variant(), unit.cattrs(), de)),
      rust("try!(_korvu::Deserializer::deserialize_any(" + std::string(kContent) +
           ",  _korvu::private::de::InternallyTaggedUnitVisitor::new(\"E\", \"V\")));"
           "_korvu::export::Ok(E::V(_korvu::export::Default::default()))"));

  // The variant's own function reads the buffered rest.
  DeModel with("#[korvu(tag = \"t\")] enum E { #[korvu(deserialize_with = \"f\")] V { a: u8 } }");
  // `V` has one field, so the wrapper holds that field's value, and `__wrap.value` is put back
  // under the name `a`.
  EXPECT_EQ(
      text(deserialize_internally_tagged_variant(*with.params, with.variant(), with.cattrs(), de)),
      variant_wrapper(with) + " " +
          rust("_korvu::export::Result::map("
               "  <__DeserializeWith<'de> as _korvu::Deserialize>::deserialize(" +
               std::string(kContent) + "), |__wrap| E::V { a: __wrap.value })"));

  // A struct variant keeps its sequence form.
  DeModel strukt("#[korvu(tag = \"t\")] enum E { V { a: u8 } }");
  const CodeFragment s =
      deserialize_internally_tagged_variant(*strukt.params, strukt.variant(), strukt.cattrs(), de);
  // `method_of` gives an empty string for a method that isn't there, so this proves that
  // `visit_seq` was generated. The untagged form of the same shape expects the empty string.
  EXPECT_NE(testing::method_of(s, "visit_seq"), "");
  EXPECT_TRUE(contains(text(s), "_korvu::Deserializer::deserialize_any(" + std::string(kContent) +
                                    ", " + kVisitorValue + ")"));
}

TEST(DeInternallyTagged, TupleVariantIsUnreachable) {
  // The front end refuses an internal tag with tuple variants before any body is made.
  DeModel m("enum E { V(u8, u8) }");
  // The enum is declared without a tag so that the front end accepts it. The variant generator is
  // then called directly and panics on the tuple shape instead of returning a body.
  EXPECT_EQ(panic_of([&] {
              deserialize_internally_tagged_variant(*m.params, m.variant(), m.cattrs(),
                                                    syntax::testing::lexed(kContent));
            }),
            "internal error: entered unreachable code: checked in korvu_derive_internals");
}

// ---- untagged -------------------------------------------------------------------------------

constexpr std::string_view kContentRef =
    "_korvu::private::de::ContentRefDeserializer::<__D::Error>::new(&__content)";

// The input is read once into `__content`, and each attempt only borrows it, so a failed attempt
// leaves it whole for the next. Declaration order therefore matters: `A` is tried before `B`, and
// the first success returns.
TEST(DeUntagged, Body) {
  // Skipped variants are not tried; the message names the Rust type, not its rename.
  DeModel m(
      "#[korvu(untagged, rename = \"X\")]"
      "enum U { A(u8), #[korvu(skip_deserializing)] S, B }");
  const std::string r(kContentRef);
  // `if let` drops the error of a failed attempt, so when no variant fits, the caller gets only
  // the general message at the end.
  EXPECT_EQ(
      text(body_of(m)),
      rust(
          "let __content = try!(<_korvu::private::de::Content as _korvu::Deserialize>::deserialize("
          "  __deserializer));"
          "if let _korvu::export::Ok(__ok) = _korvu::export::Result::map("
          "    <u8 as _korvu::Deserialize>::deserialize(" +
          r +
          "), U::A) { return _korvu::export::Ok(__ok); }"
          "if let _korvu::export::Ok(__ok) = match _korvu::Deserializer::deserialize_any(" +
          r +
          ", _korvu::private::de::UntaggedUnitVisitor::new(\"U\", \"B\")) {"
          "    _korvu::export::Ok(()) => _korvu::export::Ok(U::B),"
          "    _korvu::export::Err(__err) => _korvu::export::Err(__err),"
          "  } { return _korvu::export::Ok(__ok); }"
          "_korvu::export::Err(_korvu::de::Error::custom("
          "  \"data did not match any variant of untagged enum U\"))"));

  // Even with nothing to try, the content is read first: input that can't be read gives its own
  // error through `try!`, and other input the general one.
  DeModel none("#[korvu(untagged)] enum U {}");
  EXPECT_EQ(
      text(body_of(none)),
      rust(
          "let __content = try!(<_korvu::private::de::Content as _korvu::Deserialize>::deserialize("
          "  __deserializer));"
          "_korvu::export::Err(_korvu::de::Error::custom("
          "  \"data did not match any variant of untagged enum U\"))"));
}

TEST(DeUntagged, VariantBodies) {
  const TokenStream de = syntax::testing::lexed(kContentRef);
  const std::string r(kContentRef);
  // A field's own function gives the field's value, recursive types named by the enum.
  DeModel with("#[korvu(untagged)] enum U { A(#[korvu(deserialize_with = \"f\")] Box<Self>) }");
  // `f` is called directly, without a wrapper type. The annotation `Result<Box<U>, _>` fixes the
  // value type and leaves the error type to inference.
  EXPECT_EQ(text(deserialize_untagged_variant(*with.params, with.variant(), with.cattrs(), de)),
            rust("let __value: _korvu::export::Result<Box<U>, _> = f(" + r +
                 ");"
                 "_korvu::export::Result::map(__value, U::A)"));

  DeModel unit("#[korvu(untagged)] enum U { A(#[korvu(skip_deserializing)] u8) }");
  EXPECT_EQ(testing::text_of(fragment::Match{
                deserialize_untagged_variant(*unit.params, unit.variant(), unit.cattrs(), de)}),
            rust("match _korvu::Deserializer::deserialize_any(" + r +
                 ", _korvu::private::de::UntaggedUnitVisitor::new(\"U\", \"A\")) {"
                 "  _korvu::export::Ok(()) =>"
                 "    _korvu::export::Ok(U::A(_korvu::export::Default::default())),"
                 "  _korvu::export::Err(__err) => _korvu::export::Err(__err),"
                 "},"));

  // A struct variant is read from a map only; a tuple variant from a sequence.
  DeModel shapes("#[korvu(untagged)] enum E { S { a: u8 }, T(u8, u8) }");
  const CodeFragment s =
      deserialize_untagged_variant(*shapes.params, shapes.variant(0), shapes.cattrs(), de);
  EXPECT_EQ(testing::method_of(s, "visit_seq"), "");
  EXPECT_NE(testing::method_of(s, "visit_map"), "");
  EXPECT_TRUE(contains(
      text(deserialize_untagged_variant(*shapes.params, shapes.variant(1), shapes.cattrs(), de)),
      "_korvu::Deserializer::deserialize_tuple(" + r + ", 2usize, " + kVisitorValue + ")"));
}

TEST(DeUntagged, NewtypeReadIsAtTheField) {
  DeModel m("#[korvu(untagged)] enum U { A(Vec<u8>) }");
  const TokenStream body = deserialize_untagged_variant(*m.params, m.variant(), m.cattrs(),
                                                        syntax::testing::lexed(kContentRef))
                               .tokens;
  // The field has no attribute, so its first token is `Vec`, and both the trait name and the
  // method name of the read point there.
  EXPECT_EQ(covered_by(m, body, "Deserialize"), std::vector<std::string>{"Vec"});
  EXPECT_EQ(covered_by(m, body, "deserialize"), std::vector<std::string>{"Vec"});
  EXPECT_EQ(covered_by(m, body, "map"), std::vector<std::string>{"<call site>"});
}

// ---- adjacently tagged ----------------------------------------------------------------------

TEST(DeAdjacentlyTagged, Body) {
  // With `deny_unknown_fields` the key read is the bare seed, which keeps the state machine
  // readable here; the skipping loop is checked below.
  DeModel m(
      "#[korvu(tag = \"t\", content = \"c\", deny_unknown_fields, rename = \"X\")]"
      "enum E { A, B(u8) }");
  // `next_key_seed` tells which key came next: tag, content, or `None` at the end of the map. The
  // read recurs in each state of `visit_map`, so the expected text is put together from pieces.
  const std::string key =
      "try!(_korvu::de::MapAccess::next_key_seed(&mut __map,"
      "  _korvu::private::de::TagOrContentFieldVisitor { tag: \"t\", content: \"c\", }))";
  const std::string tag = "_korvu::export::Some(_korvu::private::de::TagOrContentField::Tag)";
  const std::string content =
      "_korvu::export::Some(_korvu::private::de::TagOrContentField::Content)";
  const std::string error = "_korvu::export::Err(<__A::Error as _korvu::de::Error>::";
  // The state after the value is built, reached from both key orders: only the end of the map is
  // accepted, and a second tag or content is a duplicate error.
  const std::string rest = "match " + key + " { " + tag + " => { " + error +
                           "duplicate_field(\"t\")) } " + content + " => { " + error +
                           "duplicate_field(\"c\")) } _korvu::export::None => "
                           "_korvu::export::Ok(__ret), }";
  // The variant arms occur twice: in `__Seed`, which reads the content as it comes, and in
  // `visit_map` for content that was buffered before its tag. Both pass `__deserializer`, since
  // the second place declares a local of that name.
  auto arms = [](std::string_view de) {
    const std::string d(de);
    return "__Field::__field0 => match _korvu::Deserializer::deserialize_any(" + d +
           ", _korvu::private::de::UntaggedUnitVisitor::new(\"E\", \"A\")) {"
           "  _korvu::export::Ok(()) => _korvu::export::Ok(E::A),"
           "  _korvu::export::Err(__err) => _korvu::export::Err(__err),"
           "},"
           "__Field::__field1 => _korvu::export::Result::map("
           "  <u8 as _korvu::Deserialize>::deserialize(" +
           d + "), E::B),";
  };
  // The seed carries the key already read into the reading of the content, so the tag can choose
  // the content's type without any buffering. `visit_seq` uses the same expression.
  const std::string seed_value =
      "__Seed { field: __field, marker: _korvu::export::PhantomData,"
      "  lifetime: _korvu::export::PhantomData, }";
  // A map can take three ways. Tag then content is read directly through `__Seed`. Content then
  // tag is kept as `Content` and replayed once the tag is known. With a tag alone, `A` is returned
  // at once, while `B` goes through `missing_field("c")`. In a sequence the tag is element 0 and
  // the content element 1, so the lengths reported when one is absent are 0 and 1.
  EXPECT_EQ(
      without_key_type(m, body_of(m)),
      rust("const VARIANTS: &'static [&'static str] = &[\"A\", \"B\"];"
           "struct __Seed<'de> {"
           "  field: __Field,"
           "  marker: _korvu::export::PhantomData<E>,"
           "  lifetime: _korvu::export::PhantomData<&'de ()>,"
           "}"
           "impl<'de> _korvu::de::DeserializeSeed<'de> for __Seed<'de> {"
           "  type Value = E;"
           "  fn deserialize<__D>(self, __deserializer: __D)"
           "    -> _korvu::export::Result<Self::Value, __D::Error>"
           "  where __D: _korvu::Deserializer<'de>,"
           "  { match self.field { " +
           arms("__deserializer") + " } }" + "}" + std::string(kVisitorItems) +
           "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
           "    -> _korvu::export::fmt::Result"
           "  { _korvu::export::Formatter::write_str(__formatter, \"adjacently tagged enum E\") }"
           "  fn visit_map<__A>(self, mut __map: __A)"
           "    -> _korvu::export::Result<Self::Value, __A::Error>"
           "  where __A: _korvu::de::MapAccess<'de>,"
           "  {"
           "    match " +
           key + " {" + tag +
           " => {"
           "        let __field = try!(_korvu::de::MapAccess::next_value(&mut __map));"
           "        match " +
           key + " { " + tag + " => { " + error + "duplicate_field(\"t\")) } " + content +
           " => {"
           "            let __ret = try!(_korvu::de::MapAccess::next_value_seed(&mut __map, " +
           seed_value + "));" + rest +
           "          }"
           "          _korvu::export::None => match __field {"
           "            __Field::__field0 => _korvu::export::Ok(E::A),"
           "            __Field::__field1 =>"
           "              _korvu::private::de::missing_field(\"c\").map(E::B),"
           "          }"
           "        }"
           "      } " +
           content +
           " => {"
           "        let __content = try!(_korvu::de::MapAccess::next_value::<"
           "          _korvu::private::de::Content>(&mut __map));"
           "        match " +
           key + " { " + tag +
           " => {"
           "            let __deserializer ="
           "              _korvu::private::de::ContentDeserializer::<__A::Error>::new(__content);"
           "            let __ret = try!(match try!(_korvu::de::MapAccess::next_value("
           "              &mut __map)) { " +
           arms("__deserializer") + " });" + rest + "          } " + content + " => { " + error +
           "duplicate_field(\"c\")) }"
           "          _korvu::export::None => { " +
           error +
           "missing_field(\"t\")) }"
           "        }"
           "      }"
           "      _korvu::export::None => { " +
           error +
           "missing_field(\"t\")) }"
           "    }"
           "  }"
           "  fn visit_seq<__A>(self, mut __seq: __A)"
           "    -> _korvu::export::Result<Self::Value, __A::Error>"
           "  where __A: _korvu::de::SeqAccess<'de>,"
           "  {"
           "    match try!(_korvu::de::SeqAccess::next_element(&mut __seq)) {"
           "      _korvu::export::Some(__field) => {"
           "        match try!(_korvu::de::SeqAccess::next_element_seed(&mut __seq, " +
           seed_value +
           ",)) {"
           "          _korvu::export::Some(__ret) => _korvu::export::Ok(__ret),"
           "          _korvu::export::None => {"
           "            _korvu::export::Err(_korvu::de::Error::invalid_length(1, &self))"
           "          }"
           "        }"
           "      }"
           "      _korvu::export::None => {"
           "        _korvu::export::Err(_korvu::de::Error::invalid_length(0, &self))"
           "      }"
           "    }"
           "  }"
           "}"
           "const FIELDS: &'static [&'static str] = &[\"t\", \"c\"];"
           "_korvu::Deserializer::deserialize_struct(__deserializer, \"X\", FIELDS,"
           "  __Visitor {"
           "    marker: _korvu::export::PhantomData::<E>,"
           "    lifetime: _korvu::export::PhantomData,"
           "  },"
           ")"));
}

TEST(DeAdjacentlyTagged, OtherKeysAreReadPast) {
  // Without `deny_unknown_fields` every read of a key (the first, after the tag, after the
  // content, and after each built value) skips other keys with their values.
  DeModel m("#[korvu(tag = \"t\", content = \"c\")] enum E { A }");
  const std::string body = text(body_of(m));
  const std::string seed =
      rust("_korvu::private::de::TagContentOtherFieldVisitor { tag: \"t\", content: \"c\", }");
  size_t reads = 0;
  // Starting again at `at + 1` moves past each hit, so every seed is counted once. If the text is
  // absent, `reads` stays 0 and the check below fails.
  for (size_t at = body.find(seed); at != std::string::npos; at = body.find(seed, at + 1)) ++reads;
  EXPECT_EQ(reads, 5u);
  // The value of an unknown key has to be consumed as `IgnoredAny` before `continue` goes back for
  // the next key, since a map access expects a value read after each key.
  EXPECT_TRUE(contains(body,
                       "_korvu::private::de::TagContentOtherField::Other => {"
                       "  try!(_korvu::de::MapAccess::next_value::<_korvu::de::IgnoredAny>("
                       "    &mut __map));"
                       "  continue;"
                       "},"));
  EXPECT_FALSE(contains(body, "TagOrContentFieldVisitor"));
}

struct MissingContentCase {
  const char* variants;  // of `#[korvu(tag = "t", content = "c")] enum E`
  const char* value;     // when the map ends after the tag
};

class DeAdjacentlyTaggedMissingContent : public ::testing::TestWithParam<MissingContentCase> {};

TEST_P(DeAdjacentlyTaggedMissingContent, Value) {
  DeModel m("#[korvu(tag = \"t\", content = \"c\")] enum E " + std::string(GetParam().variants));
  // `None =>` is joined on so that the value is found only as the result of a read that met the
  // end of the map, not elsewhere in the body.
  const std::string expected = "_korvu::export::None => " + std::string(GetParam().value);
  const std::string body = text(body_of(m));
  EXPECT_TRUE(contains(body, expected)) << body;
}

// The plain error for absent content. It stands alone when no variant can do without content; when
// some can, the others share it in a `_` arm.
constexpr const char* kMissing =
    "_korvu::export::Err(<__A::Error as _korvu::de::Error>::missing_field(\"c\"))";

// In the first case `A` and `B` have arms of their own, and `C` falls to `_` because its struct
// content can't be left out. In the third case `A` is the only variant read and its arm covers it,
// so there is no `_` arm.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DeAdjacentlyTaggedMissingContent,
    ::testing::Values(
        MissingContentCase{"{ A, B(u8), C { x: u8 } }",
                           "match __field {"
                           "  __Field::__field0 => _korvu::export::Ok(E::A),"
                           "  __Field::__field1 => _korvu::private::de::missing_field(\"c\")"
                           "    .map(E::B),"
                           "  _ => _korvu::export::Err(<__A::Error as _korvu::de::Error>::"
                           "    missing_field(\"c\"))"
                           "}"},
        MissingContentCase{"{ T(u8, u8), S { x: u8 } }", kMissing},
        // A unit variant with its own function needs no content; a skipped variant has no arm.
        MissingContentCase{"{ #[korvu(deserialize_with = \"f\")] A, "
                           "#[korvu(skip_deserializing)] B }",
                           "match __field { __Field::__field0 => _korvu::export::Ok(E::A), }"},
        // Only a field the derived code reads itself can be made from nothing: a function may
        // read a type that has no `Deserialize`, and a skipped field has no bound for it.
        MissingContentCase{"{ #[korvu(deserialize_with = \"f\")] A(u8) }", kMissing},
        MissingContentCase{"{ A(#[korvu(deserialize_with = \"f\")] u8) }", kMissing},
        MissingContentCase{"{ A(#[korvu(skip_deserializing)] u8) }", kMissing},
        MissingContentCase{"{ #[korvu(skip_deserializing)] A(u8) }", kMissing}));

TEST(DeAdjacentlyTagged, MissingFieldIsAtTheVariant) {
  // `B` has an attribute and `A` doesn't, so the first tokens `A` and `#` show that each variant's
  // call is placed at its own start. The two at the call site are the missing-tag errors: one for
  // an empty map, one for a map with content alone.
  DeModel m(
      "#[korvu(tag = \"t\", content = \"c\")] enum E { A(u8), #[korvu(rename = \"b\")] B(u8) }");
  const TokenStream body = body_of(m).tokens;
  // `__A::Error`'s own `missing_field` stands at the call site.
  EXPECT_EQ(covered_by(m, body, "missing_field"),
            (std::vector<std::string>{"A", "#", "<call site>", "<call site>"}));
}

// The code must compile with no variant left: a match on `__Field` may have no arms because the
// type then has no values.
TEST(DeAdjacentlyTagged, EveryVariantSkipped) {
  DeModel m("#[korvu(tag = \"t\", content = \"c\")] enum E { #[korvu(skip_deserializing)] A }");
  const CodeFragment body = body_of(m);
  const std::string t = text(body);
  EXPECT_TRUE(contains(t, "{ match self.field { } }"));
  // No arm is left to infer the tag's type from, so it is written out as `next_value::<__Field>`.
  // In the full body above, the arms settle it.
  EXPECT_TRUE(contains(t,
                       "let __deserializer ="
                       "  _korvu::private::de::ContentDeserializer::<__A::Error>::new(__content);"
                       "match try!(_korvu::de::MapAccess::next_value::<__Field>(&mut __map)) {}"));
  EXPECT_TRUE(contains(t, std::string("_korvu::export::None => ") + kMissing));
}

TEST(DeAdjacentlyTagged, StaticDeLifetime) {
  // The field borrows `'static` data, so the input lifetime is `'static` throughout: `'de` isn't
  // declared, and `__Seed` and `__Visitor` have no parameter.
  DeModel m("#[korvu(tag = \"t\", content = \"c\")] enum E { A(&'static str) }");
  const std::string t = text(body_of(m));
  EXPECT_TRUE(contains(t,
                       "struct __Seed {"
                       "  field: __Field,"
                       "  marker: _korvu::export::PhantomData<E>,"
                       "  lifetime: _korvu::export::PhantomData<&'static ()>,"
                       "}"
                       "impl _korvu::de::DeserializeSeed<'static> for __Seed"))
      << t;
  EXPECT_TRUE(contains(t, "impl _korvu::de::Visitor<'static> for __Visitor")) << t;
  // The bound has to agree with the seed, because `visit_map` hands `__Seed` to `next_value_seed`,
  // which takes a seed for the lifetime of the map access.
  EXPECT_TRUE(contains(t, "where __A: _korvu::de::MapAccess<'static>,"));
}

}  // namespace
}  // namespace korvu::de

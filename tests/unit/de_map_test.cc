// The body of `visit_map`: keys into optional locals with duplicate checks, unknown keys
// ignored, refused or captured, missing fields, the container default and flattened fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/de/map.h"
#include "src/de/shared.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using testing::DeModel;
using testing::holds;
using testing::rust;
using testing::text;

// Runs the generator over one parsed definition and prints the body. The path, the parameters, the
// fields and the container attributes all come from the same model, so the result reflects one
// source string. Spans are lost in the printed text; tests about spans call deserialize_map
// themselves.
std::string map_of(const DeModel& m) {
  return text(deserialize_map(build_path(*m.params, nullptr), *m.params, m.fields(), m.cattrs()));
}

// Opens the key loop and leaves its brace unclosed, so it works as a prefix to search for. A test
// that compares the whole body has to append the arms and the closing braces itself.
constexpr const char* kLoop =
    "while let _korvu::export::Some(__key) ="
    "    try!(_korvu::de::MapAccess::next_key::<__Field>(&mut __map)) {";
// The value of an unknown key still has to be read, here into IgnoredAny, because the next
// next_key call expects to stand at a key again.
constexpr const char* kIgnore =
    "_ => {"
    "  let _ = try!(_korvu::de::MapAccess::next_value::<_korvu::de::IgnoredAny>(&mut __map));"
    "}";
// Used when __Field has no variants: the closure's match has no arms, which Rust accepts only for
// an empty type. A key that is present must therefore fail inside next_key, and the closure exists
// just to satisfy the types.
constexpr const char* kOneKey =
    "_korvu::export::Option::map("
    "    try!(_korvu::de::MapAccess::next_key::<__Field>(&mut __map)),"
    "    |__impossible| match __impossible {});";
// Each captured entry is stored as Some, so that a consumed one can be left as None in place.
// kLeftover relies on this when it looks for entries that are still Some.
constexpr const char* kCapture =
    "__Field::__other(__name) => {"
    "  __collect.push(_korvu::export::Some(("
    "      __name, try!(_korvu::de::MapAccess::next_value(&mut __map)))));"
    "}";
// The double Some in the pattern has two sources: the outer one is the result of next(), the inner
// one is the stored entry. The first leftover ends the function with an error, which names the key
// when it is readable as a string and is a general message otherwise.
constexpr const char* kLeftover =
    "if let _korvu::export::Some(_korvu::export::Some((__key, _))) ="
    "    __collect.into_iter().filter(_korvu::export::Option::is_some).next() {"
    "  if let _korvu::export::Some(__key) = __key.as_str() {"
    "    return _korvu::export::Err("
    "        _korvu::de::Error::custom(format_args!(\"unknown field `{}`\", &__key)));"
    "  } else {"
    "    return _korvu::export::Err("
    "        _korvu::de::Error::custom(format_args!(\"unexpected map key\")));"
    "  }"
    "}";

// Compares the complete body, so it also fixes the order of the parts: optional locals, key loop,
// final locals, constructor. In each arm the duplicate check precedes next_value, so a repeated
// key fails before its second value is read.
TEST(DeMap, LiveFieldsKeepTheirNumbersAcrossSkippedOnes) {
  // Three fields with the middle one skipped: x is 0 and z is 2, and no __field1 appears anywhere.
  // Errors about z use its renamed key "Z", while the constructor keeps the Rust name z. The type
  // Self is printed as S, since the body is written where Self may be another type.
  DeModel m(
      "struct S { x: u8, #[korvu(skip_deserializing)] y: u8, #[korvu(rename = \"Z\")] z: Self }");
  EXPECT_EQ(
      map_of(m),
      rust(std::string("let mut __field0: _korvu::export::Option<u8> = _korvu::export::None;"
                       "let mut __field2: _korvu::export::Option<S> = _korvu::export::None;") +
           kLoop +
           "  match __key {"
           "    __Field::__field0 => {"
           "      if _korvu::export::Option::is_some(&__field0) {"
           "        return _korvu::export::Err("
           "            <__A::Error as _korvu::de::Error>::duplicate_field(\"x\"));"
           "      }"
           "      __field0 = _korvu::export::Some("
           "          try!(_korvu::de::MapAccess::next_value::<u8>(&mut __map)));"
           "    }"
           "    __Field::__field2 => {"
           "      if _korvu::export::Option::is_some(&__field2) {"
           "        return _korvu::export::Err("
           "            <__A::Error as _korvu::de::Error>::duplicate_field(\"Z\"));"
           "      }"
           "      __field2 = _korvu::export::Some("
           "          try!(_korvu::de::MapAccess::next_value::<S>(&mut __map)));"
           "    }" +
           kIgnore +
           "  }"
           "}"
           "let __field0 = match __field0 {"
           "  _korvu::export::Some(__field0) => __field0,"
           "  _korvu::export::None => try!(_korvu::private::de::missing_field(\"x\")),"
           "};"
           "let __field2 = match __field2 {"
           "  _korvu::export::Some(__field2) => __field2,"
           "  _korvu::export::None => try!(_korvu::private::de::missing_field(\"Z\")),"
           "};"
           "_korvu::export::Ok(S { x: __field0, y: _korvu::export::Default::default(), "
           "    z: __field2 })"));
}

// Two choices are crossed here: whether the body loops over keys or asks for a single one, and
// what happens to an unknown key. The single request needs deny_unknown_fields, no live field and
// no flattening in the container; if one of these is missing, the loop is generated.
TEST(DeMap, KeyReadingByUnknownFieldPolicy) {
  struct Case {
    const char* src;
    // Fragments that must each occur somewhere in the body; their order relative to one another is
    // not checked.
    std::vector<const char*> present;
    // Fragments that must not occur. The shared constants used here are also wanted by another
    // row, so a changed spelling in the generator fails there instead of passing unnoticed as
    // absent.
    std::vector<const char*> absent;
  } cases[] = {
      // No field: with `deny_unknown_fields` one key is asked for and must not be there.
      {"#[korvu(deny_unknown_fields)] struct S {}", {kOneKey, "_korvu::export::Ok(S {})"}, {kLoop}},
      {"struct S {}", {kLoop, kIgnore}, {kOneKey}},
      {"#[korvu(deny_unknown_fields)] struct S { #[korvu(skip_deserializing)] a: u8 }",
       {kOneKey, "_korvu::export::Ok(S { a: _korvu::export::Default::default() })"},
       {kLoop}},
      {"struct S { #[korvu(skip_deserializing)] a: u8 }",
       {kLoop, kIgnore},
       {kOneKey, "let mut __field0"}},
      // Refused unknown keys fail in the key type: no catch-all arm.
      {"#[korvu(deny_unknown_fields)] struct S { a: u8 }", {kLoop}, {kIgnore, "__collect"}},
      // Captured with flatten; refused afterwards only with `deny_unknown_fields`.
      {"struct S { a: u8, #[korvu(flatten)] f: F }", {kCapture}, {kIgnore, kLeftover}},
      {"#[korvu(deny_unknown_fields)] struct S { a: u8, #[korvu(flatten)] f: F }",
       {kCapture, kLeftover},
       {kIgnore}},
      // Every field skipped, but the container flattens: the key type captures, so the keys are
      // taken by the capture arm (an empty match would not cover `__other`) and refused after.
      {"#[korvu(deny_unknown_fields)] struct S { #[korvu(skip_deserializing)] a: u8, "
       "#[korvu(flatten, skip_deserializing)] f: F }",
       {kLoop, kCapture, kLeftover,
        "_korvu::export::Ok(S { a: _korvu::export::Default::default(), "
        "f: _korvu::export::Default::default() })"},
       {kOneKey, "FlatMapDeserializer"}},
  };
  for (const Case& c : cases) {
    DeModel m(c.src);
    const std::string out = map_of(m);
    for (const char* p : c.present) EXPECT_TRUE(holds(out, p)) << c.src << "\nwants: " << p;
    for (const char* a : c.absent) EXPECT_FALSE(holds(out, a)) << c.src << "\nlacks: " << a;
  }
}

// Field f has number 0, a has 1 and h has 2. Only a is matched by key; f and h are both built
// after the loop from the same __collect, in declaration order, each borrowing it mutably in turn.
TEST(DeMap, FlattenedFieldsReadInOrderFromTheCapturedEntries) {
  DeModel m(
      "struct S { #[korvu(flatten)] f: F, a: u8, "
      "#[korvu(flatten, deserialize_with = \"g\")] h: Self }");
  const std::string out = map_of(m);
  // The two statements are searched as one piece, so __collect must be declared directly after the
  // optional local of a, with nothing for f in between.
  EXPECT_TRUE(holds(out,
                    "let mut __field1: _korvu::export::Option<u8> = _korvu::export::None;"
                    "let mut __collect = _korvu::export::Vec::<_korvu::export::Option<("
                    "    _korvu::private::de::Content, _korvu::private::de::Content)>>::new();"))
      << out;
  // Field h is read by calling g directly on the FlatMapDeserializer, with no __DeserializeWith
  // wrapper, because a deserializer is already at hand. The constructor follows at once: without
  // deny_unknown_fields no leftover check stands between.
  EXPECT_TRUE(holds(out,
                    "let __field0: F = try!(_korvu::de::Deserialize::deserialize("
                    "    _korvu::private::de::FlatMapDeserializer(&mut __collect, "
                    "        _korvu::export::PhantomData)));"
                    "let __field2: S = try!(g("
                    "    _korvu::private::de::FlatMapDeserializer(&mut __collect, "
                    "        _korvu::export::PhantomData)));"
                    "_korvu::export::Ok(S { f: __field0, a: __field1, h: __field2 })"))
      << out;
  // No optional local, key arm or final local for a flattened field.
  EXPECT_FALSE(holds(out, "__Field::__field0")) << out;
  // The binding of a flattened field carries its type, as in `let __field0: F`, so this text would
  // match only the form that unwraps an optional local.
  EXPECT_FALSE(holds(out, "let __field0 = match")) << out;
}

// A field's own default wins over the container's. In the first row a missing `a` becomes
// __default.a; in the second it becomes Default::default(), yet make() is still called because the
// statement is written regardless.
TEST(DeMap, ContainerDefaultStandsOnceAfterTheKeys) {
  struct Case {
    const char* src;
    // One contiguous piece, so __default must be declared immediately before the first final
    // local, which may move a field out of it.
    const char* stmt;
  } cases[] = {
      {"#[korvu(default)] struct S { a: u8 }",
       "let __default: Self::Value = _korvu::export::Default::default();"
       "let __field0 = match __field0 {"
       "  _korvu::export::Some(__field0) => __field0,"
       "  _korvu::export::None => __default.a,"
       "};"},
      // Also when no field reads it.
      {"#[korvu(default = \"make\")] struct S { #[korvu(default)] a: u8 }",
       "let __default: Self::Value = make();"
       "let __field0 = match __field0 {"
       "  _korvu::export::Some(__field0) => __field0,"
       "  _korvu::export::None => _korvu::export::Default::default(),"
       "};"},
  };
  for (const Case& c : cases) {
    DeModel m(c.src);
    const std::string out = map_of(m);
    EXPECT_TRUE(holds(out, c.stmt)) << out;
    // The printer puts a space before the colon, hence the odd spelling. Equal first and last
    // positions mean a single declaration; both searches failing would also compare equal, but the
    // check above has already required one.
    EXPECT_EQ(out.find("__default :"), out.rfind("__default :")) << out;
  }
}

// Both wrappers are named __DeserializeWith. That compiles because each is declared inside the
// block expression of its own arm, where the two names cannot clash.
TEST(DeMap, DeserializeWithArmsHoldTheirOwnWrapper) {
  DeModel m(
      "struct S { #[korvu(deserialize_with = \"f\")] a: u8, "
      "#[korvu(deserialize_with = \"g\")] b: u8 }");
  const std::string out = map_of(m);
  // Checks the arm of the second field, so g and not f must be called. The block evaluates to the
  // bare u8: the match takes `value` out of the wrapper on success and returns the error
  // otherwise.
  EXPECT_TRUE(
      holds(out,
            "__field1 = _korvu::export::Some({"
            "  struct __DeserializeWith<'de> {"
            "    value: u8,"
            "    phantom: _korvu::export::PhantomData<S>,"
            "    lifetime: _korvu::export::PhantomData<&'de ()>,"
            "  }"
            "  impl<'de> _korvu::Deserialize<'de> for __DeserializeWith<'de> {"
            "    fn deserialize<__D>(__deserializer: __D)"
            "        -> _korvu::export::Result<Self, __D::Error>"
            "    where __D: _korvu::Deserializer<'de>,"
            "    {"
            "      _korvu::export::Ok(__DeserializeWith {"
            "        value: try!(g(__deserializer)),"
            "        phantom: _korvu::export::PhantomData,"
            "        lifetime: _korvu::export::PhantomData,"
            "      })"
            "    }"
            "  }"
            "  match _korvu::de::MapAccess::next_value::<__DeserializeWith<'de>>(&mut __map) {"
            "    _korvu::export::Ok(__wrapper) => __wrapper.value,"
            "    _korvu::export::Err(__err) => { return _korvu::export::Err(__err); }"
            "  }"
            "});"))
      << out;
  // A missing field read by a function is the runtime's error, not `missing_field`'s value.
  EXPECT_TRUE(holds(out,
                    "_korvu::export::None => return _korvu::export::Err("
                    "    <__A::Error as _korvu::de::Error>::missing_field(\"b\")),"))
      << out;
}

// With a getter the literal is built from the local Def, although the result is the remote type.
// Into then turns Def into other::D, so the generated code needs that conversion to exist in order
// to compile.
TEST(DeMap, GettersBuildTheLocalTypeAndConvert) {
  DeModel m(
      "#[korvu(remote = \"other::D\")] struct Def { #[korvu(getter = \"other::D::s\")] s: u64 }");
  EXPECT_TRUE(
      holds(map_of(m),
            "_korvu::export::Ok(_korvu::export::Into::<other::D>::into(Def { s: __field0 }))"));
}

// Spans decide where the Rust compiler reports an error. Reading a value depends on the field's
// type, so a type that cannot be deserialized should be reported at its field.
TEST(DeMap, ValueReadsPointAtTheirField) {
  DeModel m("struct S { #[doc = \"a\"] a: A, b: B }");
  // Same call as map_of, but the fragment is kept because the check needs its tokens with their
  // spans.
  const CodeFragment f =
      deserialize_map(build_path(*m.params, nullptr), *m.params, m.fields(), m.cattrs());
  using V = std::vector<std::string>;
  // One entry for each next_value in the body. Field a starts with its attribute, hence "#"; b
  // starts with its name; the third read belongs to the arm that ignores unknown keys and has no
  // field to point at.
  EXPECT_EQ(testing::covered_by(m, f.tokens, "next_value"), V({"#", "b", "<call site>"}));
  EXPECT_EQ(testing::covered_by(m, f.tokens, "duplicate_field"), V({"<call site>", "<call site>"}));
}

}  // namespace
}  // namespace korvu::de

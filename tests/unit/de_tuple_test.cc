// Tuple structs, newtype structs and tuple variants: the visitor, its sequence body and its
// newtype method, and the call that starts reading.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/de/tuple.h"
#include "syntax/template.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using syntax::TokenStream;
using testing::DeModel;
using testing::holds;
using testing::rust;
using testing::text;

// The null identifier stands for the struct itself and `std::nullopt` for no given deserializer.
// The variant test calls `deserialize_tuple` directly because it needs to set both.
std::string tuple_of(const DeModel& m) {
  return text(deserialize_tuple(nullptr, *m.params, m.fields(), m.cattrs(), std::nullopt));
}

TEST(DeTuple, NewtypeStructReadsANewtypeOrASequence) {
  // One field is the case that yields both visitor methods: a format may hand over the inner value
  // through `visit_newtype_struct` or a sequence of one through `visit_seq`.
  DeModel m("struct N<T>(T);");
  // The whole output is compared here, so this test also fixes the order of the parts: the visitor
  // struct, its impl with the newtype method ahead of the sequence method, then the starting call.
  // The length error reports `0usize`, the number of elements already read when the sequence
  // ended, and the text uses the singular "1 element".
  EXPECT_EQ(
      tuple_of(m),
      rust("struct __Visitor<'de, T> where T: _korvu::Deserialize<'de> {"
           "  marker: _korvu::export::PhantomData<N<T>>,"
           "  lifetime: _korvu::export::PhantomData<&'de ()>,"
           "}"
           "impl<'de, T> _korvu::de::Visitor<'de> for __Visitor<'de, T>"
           "    where T: _korvu::Deserialize<'de> {"
           "  type Value = N<T>;"
           "  fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
           "      -> _korvu::export::fmt::Result {"
           "    _korvu::export::Formatter::write_str(__formatter, \"tuple struct N\")"
           "  }"
           "  #[inline]"
           "  fn visit_newtype_struct<__E>(self, __e: __E)"
           "      -> _korvu::export::Result<Self::Value, __E::Error>"
           "  where __E: _korvu::Deserializer<'de>,"
           "  {"
           "    let __field0: T = try!(<T as _korvu::Deserialize>::deserialize(__e));"
           "    _korvu::export::Ok(N(__field0))"
           "  }"
           "  #[inline]"
           "  fn visit_seq<__A>(self, mut __seq: __A)"
           "      -> _korvu::export::Result<Self::Value, __A::Error>"
           "  where __A: _korvu::de::SeqAccess<'de>,"
           "  {"
           "    let __field0 = match try!(_korvu::de::SeqAccess::next_element::<T>(&mut __seq)) {"
           "      _korvu::export::Some(__value) => __value,"
           "      _korvu::export::None => {"
           "        return _korvu::export::Err(_korvu::de::Error::invalid_length("
           "            0usize, &\"tuple struct N with 1 element\"));"
           "      }"
           "    };"
           "    _korvu::export::Ok(N(__field0))"
           "  }"
           "}"
           "_korvu::Deserializer::deserialize_newtype_struct(__deserializer, \"N\","
           "    __Visitor { marker: _korvu::export::PhantomData::<N<T>>,"
           "                lifetime: _korvu::export::PhantomData, })"));
}

TEST(DeTuple, SequenceCountsOnlyTheElementsRead) {
  // The four elements cover a plain read, one never read, one that may be missing and one that is
  // required after both. The declared length is 4, and 4 - 1 skipped gives the 3 elements in the
  // expecting text.
  DeModel m("struct P(u8, #[korvu(skip)] u8, #[korvu(default)] u8, u8);");
  const std::string out = tuple_of(m);
  // The declared length goes to the format, the count read into the expecting text.
  EXPECT_TRUE(holds(out, "deserialize_tuple_struct(__deserializer, \"P\", 4usize,")) << out;
  // The skipped element takes no `next_element` call, so it does not use up a position in the
  // input.
  EXPECT_TRUE(holds(out, "let __field1 = _korvu::export::Default::default();")) << out;
  // A defaulted element may be absent; the next one is still read, at index 2 of the three.
  EXPECT_TRUE(holds(out,
                    "let __field2 = match try!(_korvu::de::SeqAccess::next_element::<u8>("
                    "    &mut __seq)) {"
                    "  _korvu::export::Some(__value) => __value,"
                    "  _korvu::export::None => { _korvu::export::Default::default() }"
                    "};"))
      << out;
  // The last element has declared index 3 but is the third one read, so a sequence that ends
  // before it is reported with length 2. Using the declared index would disagree with the count of
  // 3 in the same message.
  EXPECT_TRUE(holds(out,
                    "return _korvu::export::Err(_korvu::de::Error::invalid_length("
                    "    2usize, &\"tuple struct P with 3 elements\"));"))
      << out;
  // The constructor takes all four values in declaration order, including the one that was not
  // read.
  EXPECT_TRUE(holds(out, "_korvu::export::Ok(P(__field0, __field1, __field2, __field3))")) << out;
  // The newtype method is tied to a single declared field, so a struct of four has none.
  EXPECT_FALSE(holds(out, "visit_newtype_struct")) << out;
}

TEST(DeTuple, ExpectingTextsAndStartingCalls) {
  struct Case {
    const char* src;
    const char* expecting;
    const char* seq_param;
    const char* dispatch;
  } cases[] = {
      // Nothing is read, so no length error (and no sequence text) at all.
      {"struct E();", "tuple struct E", "_",
       "_korvu::Deserializer::deserialize_tuple_struct(__deserializer, \"E\", 0usize,"},
      // The newtype form reads its field whatever its attributes; the sequence form does not.
      {"#[korvu(rename = \"n\")] struct N(#[korvu(skip)] u32);", "tuple struct N", "_",
       "_korvu::Deserializer::deserialize_newtype_struct(__deserializer, \"n\","},
      {"struct T(u8, u16);", "tuple struct T with 2 elements", "mut __seq",
       "_korvu::Deserializer::deserialize_tuple_struct(__deserializer, \"T\", 2usize,"},
  };
  // Each row is checked against three separate places in the output: a string literal, the
  // parameter of `visit_seq` and the starting call.
  for (const Case& c : cases) {
    DeModel m(c.src);
    const std::string out = tuple_of(m);
    // The quotes are part of the fragment, so the whole literal has to match. For `E` this means
    // the plain text of `expecting`; for `T` it is the longer text of the length error, which
    // carries the count.
    EXPECT_TRUE(holds(out, std::string("\"") + c.expecting + "\"")) << out;
    // The parameter is `_` when no element is read and `mut __seq` otherwise, since `next_element`
    // borrows the sequence mutably.
    EXPECT_TRUE(holds(out, std::string("fn visit_seq<__A>(self, ") + c.seq_param + ": __A)"))
        << out;
    EXPECT_TRUE(holds(out, c.dispatch)) << out;
  }
  // The field is marked as skipped, yet the newtype method still deserializes a `u32` from `__e`.
  // The row for `N` in the table shows the other half: its sequence method takes `_` and reads
  // nothing.
  DeModel skipped("struct N(#[korvu(skip)] u32);");
  EXPECT_TRUE(holds(tuple_of(skipped),
                    "let __field0: u32 = try!(<u32 as _korvu::Deserialize>::deserialize(__e));"));
}

TEST(DeTuple, TupleVariantFromTheVariantOrAGivenDeserializer) {
  DeModel m("enum T { V(A, B) }");
  // The reference points into `m`, and both calls below pass its address, so `m` has to stay alive
  // for the whole test.
  const syntax::Ident& v = m.variant().ident;
  const std::string from_variant =
      text(deserialize_tuple(&v, *m.params, m.variant().fields, m.cattrs(), std::nullopt));
  // The two texts have different uses: the plain one is what `expecting` writes, and the one with
  // the count goes into the length error.
  EXPECT_TRUE(holds(from_variant, "\"tuple variant T::V\"")) << from_variant;
  EXPECT_TRUE(holds(from_variant, "\"tuple variant T::V with 2 elements\"")) << from_variant;
  EXPECT_TRUE(holds(from_variant, "_korvu::export::Ok(T::V(__field0, __field1))")) << from_variant;
  // With no deserializer given, the elements are read through the variant access, which needs
  // their number but no name.
  EXPECT_TRUE(holds(from_variant, "_korvu::de::VariantAccess::tuple_variant(__variant, 2usize,"))
      << from_variant;
  EXPECT_FALSE(holds(from_variant, "visit_newtype_struct")) << from_variant;

  static const syntax::Template de("__deserializer_expr");
  const std::string given =
      text(deserialize_tuple(&v, *m.params, m.variant().fields, m.cattrs(), de.expand()));
  // With a given deserializer the call is `deserialize_tuple`, not `deserialize_tuple_struct`, so
  // no type name is passed along with the length.
  EXPECT_TRUE(holds(given, "_korvu::Deserializer::deserialize_tuple(__deserializer_expr, 2usize,"))
      << given;
}

TEST(DeTuple, DeserializeWithReadsThroughTheWrapper) {
  DeModel m(
      "struct W(#[korvu(deserialize_with = \"f\")] u8, #[korvu(deserialize_with = \"g\")] u8);");
  const std::string out = tuple_of(m);
  // Each element's wrapper stands in a block of its own.
  EXPECT_TRUE(holds(out,
                    "let __field1 = match {"
                    "  struct __DeserializeWith<'de> {"
                    "    value: u8,"
                    "    phantom: _korvu::export::PhantomData<W>,"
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
                    "  _korvu::export::Option::map("
                    "      try!(_korvu::de::SeqAccess::next_element::<__DeserializeWith<'de>>("
                    "          &mut __seq)),"
                    "      |__wrap| __wrap.value)"
                    "} {"))
      << out;
  // The newtype method calls the function itself.
  DeModel n("struct N(#[korvu(deserialize_with = \"f\")] u8);");
  // The newtype method already holds the deserializer `__e`, so it can pass it straight to `f` and
  // needs no wrapper type.
  EXPECT_TRUE(holds(tuple_of(n), "let __field0: u8 = try!(f(__e));"));
}

TEST(DeTuple, RemoteWithGettersBuildsTheLocalTypeAndConverts) {
  DeModel m(
      "#[korvu(remote = \"other::P\")] struct Def(#[korvu(getter = \"other::P::a\")] u8, u8);");
  const std::string out = tuple_of(m);
  // Only the first element has a getter, but one is enough to make the whole struct go through the
  // local type and `Into`.
  EXPECT_TRUE(holds(out, "type Value = other::P;")) << out;
  EXPECT_TRUE(holds(out,
                    "_korvu::export::Ok(_korvu::export::Into::<other::P>::into("
                    "Def(__field0, __field1)))"))
      << out;
  // With a single field the conversion must also appear in the newtype form.
  DeModel n("#[korvu(remote = \"other::N\")] struct Def(#[korvu(getter = \"other::N::a\")] u8);");
  EXPECT_TRUE(holds(tuple_of(n),
                    "_korvu::export::Ok(_korvu::export::Into::<other::N>::into(Def(__field0)))"));
  // Where a type is required the remote type has the container's type generics; the value is
  // built with the path alone.
  DeModel g(
      "#[korvu(remote = \"other::N\")] struct Def<T, const N: usize>("
      "#[korvu(getter = \"other::N::a\")] [T; N]);");
  const std::string generic = tuple_of(g);
  EXPECT_TRUE(holds(generic, "type Value = other::N<T, N>;")) << generic;
  for (const char* result : {"fn visit_newtype_struct", "fn visit_seq"}) {
    // The search text goes through `rust` so that it is spelled like the generated text. The rest
    // of the output is taken from the method header on; if the header were missing, `find` would
    // return `npos` and `substr` would throw, which ends the test as a failure.
    const std::string method = generic.substr(generic.find(rust(result)));
    EXPECT_TRUE(holds(method,
                      "_korvu::export::Ok(_korvu::export::Into::<other::N<T, N>>::into("
                      "Def(__field0)))"))
        << result << ": " << generic;
  }
}

TEST(DeTuple, SelfInFieldTypesNamesTheContainer) {
  // The field type is copied into methods of `impl Visitor for __Visitor`, where `Self` would mean
  // the visitor. It has to be replaced by `L`, at any depth: here it sits inside two other types.
  DeModel m("struct L(Option<Box<Self>>);");
  const std::string out = tuple_of(m);
  EXPECT_TRUE(holds(out,
                    "let __field0: Option<Box<L>> ="
                    "    try!(<Option<Box<L>> as _korvu::Deserialize>::deserialize(__e));"))
      << out;
  // The sequence method names the type on its own, so the replacement is checked there as well.
  EXPECT_TRUE(holds(out, "_korvu::de::SeqAccess::next_element::<Option<Box<L>>>")) << out;
}

TEST(DeTuple, RuntimePathsPointAtTheField) {
  DeModel m("struct P(pub A, #[doc = \"b\"] B);");
  // The fragment is kept as tokens instead of text, because the spans checked below are lost once
  // it is printed.
  const CodeFragment f =
      deserialize_tuple(nullptr, *m.params, m.fields(), m.cattrs(), std::nullopt);
  using V = std::vector<std::string>;
  // Each read carries the position of the first token of its field: `pub` for the first and the
  // `#` of the attribute for the second. A compiler error about a type without `Deserialize` then
  // points at the field and not at the derive.
  EXPECT_EQ(testing::covered_by(m, f.tokens, "next_element"), V({"pub", "#"}));
  EXPECT_EQ(testing::covered_by(m, f.tokens, "A"), V({"A"}));
  // There is one length error for each of the two elements. These calls do not depend on the
  // field's type, so they keep the call site as their position.
  EXPECT_EQ(testing::covered_by(m, f.tokens, "invalid_length"), V({"<call site>", "<call site>"}));
}

}  // namespace
}  // namespace korvu::de

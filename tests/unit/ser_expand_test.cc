// The whole Serialize derive: definition text in, the wrapped impl (or every error) out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "src/dummy.h"
#include "src/ser/ser.h"
#include "syntax/parse.h"
#include "tests/unit/expect_errors.h"
#include "tests/unit/ser_model.h"
#include "tests/unit/token_testing.h"

namespace korvu::ser {
namespace {

using syntax::TokenStream;
using testing::rust;
using testing::text;

// Runs the Serialize generator on one definition and hands back its raw result, either a token
// stream or the errors, for the test that examines spans. The other tests reach the same entry
// point, `expand_derive_serialize`, through `generated` when they want the output as text, or
// through `errors_of` when they want each message with the source text it points at. Parsing,
// attribute checks and generation are therefore exercised together, and a case needs only the
// definition as its input.
Expansion expand(std::string_view src) {
  return testing::expand_with(expand_derive_serialize, src);
}
// The result is compared with `wrapped(...)`, so a case spells out the impl alone and leaves what
// surrounds it to that helper. The text has a space around every token, so line breaks and
// indentation in the expected Rust carry no meaning.
std::string generated(std::string_view src) {
  return testing::generated_by(expand_derive_serialize, src);
}
// Errors keep the order in which they were recorded. Except for the union, the tests compare the
// complete vector, so a missing, repeated or reordered error fails as surely as a wrong message.
std::vector<testing::ErrorText> errors_of(std::string_view src) {
  return testing::errors_by(expand_derive_serialize, src);
}
using testing::wrapped;

// Fits only a non-remote derive with the default crate path: the receiver is `&self` and the
// runtime is named `_korvu`. Tests with a remote type or a custom path write their own signature.
// It stops after the where clause, so each case supplies the braces and body. The pieces join
// without spaces, as in `__S::Error>where`, which still splits into the right tokens.
constexpr std::string_view kSignature =
    "fn serialize<__S>(&self, __serializer: __S)"
    "    -> _korvu::export::Result<__S::Ok, __S::Error>"
    "where __S: _korvu::Serializer,";

// Pins complete impls, so header, where clause and body have to agree. In the first case the
// length is `false as usize + 1 + 1`, which is 2: nothing for a tag, then one for each written
// field. In the enum case the variant indexes 0u32 and 1u32 follow declaration order, and only `A`
// binds a field, since `B` has none.
TEST(SerExpand, NormalDerives) {
  struct Case {
    const char* src;
    // An owned string, because each expected impl is joined at run time from literals and
    // `kSignature`; the tables that need no joining hold plain `const char*`.
    std::string impl;
  } cases[] = {
      {"struct S { a: u8, #[korvu(rename = \"B\")] b: String }",
       "#[automatically_derived] impl _korvu::Serialize for S {" + std::string(kSignature) +
           "{"
           "  let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
           "      __serializer, \"S\", false as usize + 1 + 1));"
           "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", "
           "      &self.a));"
           "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"B\", "
           "      &self.b));"
           "  _korvu::ser::SerializeStruct::end(__korvu_state)"
           "} }"},
      // The item's own predicates come before the inferred one.
      {"enum E<'a, T: Clone> where T: Copy { A(&'a T), B }",
       "#[automatically_derived]"
       "impl<'a, T: Clone> _korvu::Serialize for E<'a, T> where T: Copy, T: _korvu::Serialize {" +
           std::string(kSignature) +
           "{ match *self {"
           "  E::A(ref __field0) => _korvu::Serializer::serialize_newtype_variant("
           "      __serializer, \"E\", 0u32, \"A\", __field0,),"
           "  E::B => _korvu::Serializer::serialize_unit_variant(__serializer, \"E\", 1u32, "
           "      \"B\",),"
           "} } }"},
      // The default is dropped and the bound inferred.
      {"struct S<T = u8>(T);",
       "#[automatically_derived]"
       "impl<T> _korvu::Serialize for S<T> where T: _korvu::Serialize {" +
           std::string(kSignature) +
           "{ _korvu::Serializer::serialize_newtype_struct(__serializer, \"S\", &self.0) } }"},
      // An empty container bound: nothing inferred, the field's own bound kept.
      {"#[korvu(bound = \"\")] struct S<T> { #[korvu(bound = \"T: F\")] a: T }",
       "#[automatically_derived] impl<T> _korvu::Serialize for S<T> where T: F {" +
           std::string(kSignature) +
           "{"
           "  let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
           "      __serializer, \"S\", false as usize + 1));"
           "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", "
           "      &self.a));"
           "  _korvu::ser::SerializeStruct::end(__korvu_state)"
           "} }"},
      {"#[korvu(bound = \"\")] struct S<T>(T);",
       "#[automatically_derived] impl<T> _korvu::Serialize for S<T> {" + std::string(kSignature) +
           "{ _korvu::Serializer::serialize_newtype_struct(__serializer, \"S\", &self.0) } }"},
  };
  // The source is printed on failure because the cases share this one assertion and the generated
  // text alone would not show which definition produced it.
  for (const Case& c : cases) EXPECT_EQ(generated(c.src), wrapped(c.impl)) << c.src;
}

// The custom path replaces `_korvu` in the trait named by the header and in the result type and
// bound of the signature. Calls in the body go on using `_korvu`, and the path is also handed to
// `wrapped` as its second argument. A generator that put `my::path` into the body, or left
// `_korvu` in the signature, would fail here.
TEST(SerExpand, CustomCratePathInHeaderAndSignatureOnly) {
  EXPECT_EQ(generated("#[korvu(crate = \"my::path\")] struct S;"),
            wrapped("#[automatically_derived] impl my::path::Serialize for S {"
                    "  fn serialize<__S>(&self, __serializer: __S)"
                    "      -> my::path::export::Result<__S::Ok, __S::Error>"
                    "  where __S: my::path::Serializer,"
                    "  { _korvu::Serializer::serialize_unit_struct(__serializer, \"S\") }"
                    "}",
                    "my::path"));
  // In a remote derive too; the inferred bound still names the runtime as `_korvu`.
  EXPECT_EQ(generated("#[korvu(crate = \"my::path\", remote = \"Other\")] struct L<T>(T);"),
            wrapped("impl<T> L<T> where T: _korvu::Serialize {"
                    "  fn serialize<__S>(__self: &Other<T>, __serializer: __S)"
                    "      -> my::path::export::Result<__S::Ok, __S::Error>"
                    "  where __S: my::path::Serializer,"
                    "  { match _korvu::export::None::<L<T>> {"
                    "      _korvu::export::Some(L { 0: ref __v0 }) => {}"
                    "      _ => {}"
                    "    }"
                    "    _korvu::Serializer::serialize_newtype_struct(__serializer, \"L\", "
                    "      _korvu::private::ser::constrain::<T>(&__self.0)) }"
                    "}",
                    "my::path"));
}

// A remote derive writes an inherent impl on the local type, with no trait and no
// `#[automatically_derived]`, and takes the value as `__self: &Other`. The match on `None` can
// never enter its `Some` arm, yet it mentions the local fields, so the compiler counts them as
// used. An enum gets a further match per variant that builds it, since a pattern alone does not
// construct `E::A` or `E::B`.
TEST(SerExpand, RemoteDerivesPretendFirstWithTheLocalVisibility) {
  struct Case {
    const char* src;
    // The signature is written out in each case because the receiver type and the visibility
    // before `fn` change with the definition: `pub`, `pub(crate)` or nothing. Struct fields are
    // read through `constrain` with the locally declared type, while the enum arm passes its
    // binding `x` as it is.
    const char* impl;
  } cases[] = {
      {"#[korvu(remote = \"Other\")] pub struct Local { a: u8, b: String }",
       "impl Local {"
       "  pub fn serialize<__S>(__self: &Other, __serializer: __S)"
       "      -> _korvu::export::Result<__S::Ok, __S::Error>"
       "  where __S: _korvu::Serializer,"
       "  {"
       "    match _korvu::export::None::<Local> {"
       "      _korvu::export::Some(Local { a: ref __v0, b: ref __v1 }) => {}"
       "      _ => {}"
       "    }"
       "    let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
       "        __serializer, \"Local\", false as usize + 1 + 1));"
       "    try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", "
       "        _korvu::private::ser::constrain::<u8>(&__self.a)));"
       "    try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"b\", "
       "        _korvu::private::ser::constrain::<String>(&__self.b)));"
       "    _korvu::ser::SerializeStruct::end(__korvu_state)"
       "  }"
       "}"},
      // Packed: the pretend pattern binds by value and the body copies the field out, so no
      // reference into the packed value is ever taken.
      {"#[korvu(remote = \"other::Other\")] #[repr(packed)] pub(crate) struct Local<T> { a: T }",
       "impl<T> Local<T> where T: _korvu::Serialize {"
       "  pub(crate) fn serialize<__S>(__self: &other::Other<T>, __serializer: __S)"
       "      -> _korvu::export::Result<__S::Ok, __S::Error>"
       "  where __S: _korvu::Serializer,"
       "  {"
       "    match _korvu::export::None::<Local<T>> {"
       "      _korvu::export::Some(Local { a: __v0 }) => {}"
       "      _ => {}"
       "    }"
       "    let mut __korvu_state = try!(_korvu::Serializer::serialize_struct("
       "        __serializer, \"Local\", false as usize + 1));"
       "    try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", "
       "        _korvu::private::ser::constrain::<T>(&{ __self.a })));"
       "    _korvu::ser::SerializeStruct::end(__korvu_state)"
       "  }"
       "}"},
      // The local type names the pretend statements, the remote path the match.
      {"#[korvu(remote = \"Other\")] enum E { A, B { x: u8 } }",
       "impl E {"
       "  fn serialize<__S>(__self: &Other, __serializer: __S)"
       "      -> _korvu::export::Result<__S::Ok, __S::Error>"
       "  where __S: _korvu::Serializer,"
       "  {"
       "    match _korvu::export::None::<E> {"
       "      _korvu::export::Some(E::B { x: ref __v0 }) => {}"
       "      _ => {}"
       "    }"
       "    match _korvu::export::None {"
       "      _korvu::export::Some(()) => { let _ = E::A; }"
       "      _ => {}"
       "    }"
       "    match _korvu::export::None {"
       "      _korvu::export::Some((__v0,)) => { let _ = E::B { x: __v0 }; }"
       "      _ => {}"
       "    }"
       "    match *__self {"
       "      Other::A => _korvu::Serializer::serialize_unit_variant("
       "          __serializer, \"E\", 0u32, \"A\",),"
       "      Other::B { ref x } => {"
       "        let mut __korvu_state = try!(_korvu::Serializer::serialize_struct_variant("
       "            __serializer, \"E\", 1u32, \"B\", 0 + 1,));"
       "        try!(_korvu::ser::SerializeStructVariant::serialize_field("
       "            &mut __korvu_state, \"x\", x));"
       "        _korvu::ser::SerializeStructVariant::end(__korvu_state)"
       "      }"
       "    }"
       "  }"
       "}"},
  };
  // Comparing the complete text also fixes the order, so pretend statements placed after the real
  // body would fail even though both parts were present.
  for (const Case& c : cases) EXPECT_EQ(generated(c.src), wrapped(c.impl)) << c.src;
}

TEST(SerExpand, TemplateTokensAtTheCallSiteInputTokensKeepTheirSpans) {
  // A tuple struct with one field keeps the output small enough to count every occurrence of a
  // name. `Local` is expected three times as an identifier: in the impl header, in `None::<Local>`
  // and in the pattern. The name passed to the serializer is a string literal and is not counted.
  const std::string_view src = "#[korvu(remote = \"Other\")] pub struct Local(u8);";
  Expansion out = expand(src);
  // Has to be an assertion that ends the test: if the derive returned errors, the `std::get` below
  // would throw.
  ASSERT_TRUE(std::holds_alternative<TokenStream>(out));
  const TokenStream& ts = std::get<TokenStream>(out);
  // Built from the same `src` as the expansion, because spans are turned back into text by looking
  // them up in this model's source. A model of any other text would give unrelated words.
  testing::Model m(src);
  using V = std::vector<std::string>;
  // The local type's name (in the header and the pretend-used match) and visibility are the
  // user's tokens; the remote path's are the attribute literal's.
  EXPECT_EQ(testing::covered_by(m, ts, "Local"), V({"Local", "Local", "Local"}));
  EXPECT_EQ(testing::covered_by(m, ts, "pub"), V({"pub"}));
  // The remote path is parsed out of the attribute's string, so its token covers the entire
  // literal, quotes included.
  EXPECT_EQ(testing::covered_by(m, ts, "Other"), V({"\"Other\""}));
  EXPECT_EQ(testing::covered_by(m, ts, "serialize"), V({"<call site>"}));
  // One occurrence is the parameter and the other is the field read in the body. Both are the
  // template's own tokens and must agree for the name to resolve.
  EXPECT_EQ(testing::covered_by(m, ts, "__self"), V({"<call site>", "<call site>"}));
}

// Replacing `Self` by plain text is not enough when a path follows it: `Self::Assoc` becomes
// `<Tree<T>>::Assoc`, with the type in angle brackets, while `<Self as Has>::Assoc` already has
// them and becomes `<Tree<T> as Has>::Assoc`. Generic arguments are carried over without bounds,
// so `const N: usize` is written as `N`.
TEST(SerExpand, SelfInFieldTypesCopiedIntoHelpersIsTheContainer) {
  // Inside `__SerializeWith`, `__AdjacentlyTagged` and `__EnumFlatten`, `Self` would name the
  // helper: every copied field type names the container as its impl header does. The container's
  // own impl keeps `Self`, which means the container there.
  struct Case {
    const char* src;
    std::vector<const char*> copied;  // each found in the output
    bool self_left;                   // `Self` still written in the container's impl
  } cases[] = {
      {"struct Node { #[korvu(serialize_with = \"w\")] next: Option<Box<Self>> }",
       {"values: (&'__a Option<Box<Node>>,)"},
       false},
      {"struct Tree<T> { v: T, #[korvu(serialize_with = \"w\")] kids: Vec<Self>,"
       "  #[korvu(serialize_with = \"w\")] up: Self::Assoc }",
       {"values: (&'__a Vec<Tree<T>>,)", "values: (&'__a <Tree<T>>::Assoc,)"},
       false},
      {"#[korvu(tag = \"t\", content = \"c\")] enum Expr { Lit(u8), Add(Box<Self>, Box<Self>) }",
       {"data: (&'__a Box<Expr>, &'__a Box<Expr>,)"},
       false},
      {"#[korvu(tag = \"t\", content = \"c\")]"
       "enum Tree<'a, T> { Leaf(T), Node { kids: Vec<Self>, up: &'a Self::Assoc } }",
       {"data: (&'__a Vec<Tree<'a, T>>, &'__a &'a <Tree<'a, T>>::Assoc,)"},
       false},
      // The variant's own wrapper sits inside the adjacent one: both copy the type.
      {"#[korvu(tag = \"t\", content = \"c\")] enum E { #[korvu(serialize_with = \"w\")] "
       "V(Box<Self>) }",
       {"data: (&'__a Box<E>,)", "values: (&'__a Box<E>,)"},
       false},
      {"enum Tree<T, const N: usize> { Node {"
       "  #[korvu(serialize_with = \"w\")] kids: [Box<Self>; N],"
       "  up: <Self as Has>::Assoc,"
       "  #[korvu(flatten)] extra: M<T> } }",
       {"data: (&'__a [Box<Tree<T, N>>; N], &'__a <Tree<T, N> as Has>::Assoc, &'__a M<T>,)",
        "values: (&'__a [Box<Tree<T, N>>; N],)"},
       false},
      // A remote derive's impl is on the local type, which is what `Self` names in its fields.
      {"#[korvu(remote = \"theirs::Node\")]"
       "struct NodeDef { #[korvu(serialize_with = \"w\")] next: Box<Self> }",
       {"values: (&'__a Box<NodeDef>,)",
        "_korvu::private::ser::constrain::<Box<Self>>(&__self.next)"},
       true},
  };
  for (const Case& c : cases) {
    const std::string out = generated(c.src);
    for (const char* copied : c.copied) {
      // Only fragments are searched for, since the rest of these impls is beside the point. `rust`
      // gives the fragment the same token spacing as the output, without which a plain substring
      // search would miss it.
      EXPECT_NE(out.find(rust(copied)), std::string::npos) << c.src << "\n"
                                                           << copied << "\n"
                                                           << out;
    }
    // Every token is spaced in the text, so a `Self` token reads ` Self `.
    EXPECT_EQ(out.find(" Self ") != std::string::npos, c.self_left) << c.src << "\n" << out;
  }
}

// Being an identifier enum is refused as a precondition of this derive, after the definition has
// been read. The error covers the whole item, starting with its doc comment or first attribute and
// ending at the closing brace.
TEST(SerExpand, IdentifierEnumsCannotBeSerialized) {
  using E = korvu::testing::ErrorText;
  const char* field = "/// Keys.\n#[korvu(field_identifier)]\nenum F { A, B }";
  EXPECT_EQ(errors_of(field), std::vector<E>({{"field identifiers cannot be serialized", field}}));
  const char* variant = "#[korvu(variant_identifier)] pub enum V { A }";
  EXPECT_EQ(errors_of(variant),
            std::vector<E>({{"variant identifiers cannot be serialized", variant}}));
  // Attribute and validity errors are recorded first, and all are returned together.
  const char* both = "#[korvu(variant_identifier, nope)] enum V { A(u8) }";
  // The order shows the stages: the unknown attribute points at `nope`, the shape check at the
  // variant `A(u8)`, and the refusal at the whole item. Stopping at the first error would leave
  // the user to discover them one compile at a time.
  EXPECT_EQ(
      errors_of(both),
      std::vector<E>({{"unknown korvu container attribute `nope`", "nope"},
                      {"#[korvu(variant_identifier)] may only contain unit variants", "A(u8)"},
                      {"variant identifiers cannot be serialized", both}}));
  // A union has no model, so no precondition is looked at.
  const char* un = "#[korvu(field_identifier)] union U { a: u8 }";
  std::vector<E> union_errors = errors_of(un);
  // Must stop the test when the vector is empty, because `back()` on an empty vector is undefined.
  ASSERT_FALSE(union_errors.empty());
  // Only the last error is pinned, so others may come before it. Seeing the union message here,
  // and not the one about field identifiers, shows that the precondition was not reached.
  EXPECT_EQ(union_errors.back(), (E{"Korvu does not support derive for unions", un}));
}

}  // namespace
}  // namespace korvu::ser

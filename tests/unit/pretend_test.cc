// The statements of a remote derive that mention every field and variant of the local
// definition.
#include <gtest/gtest.h>

#include <string>

#include "src/pretend.h"
#include "tests/unit/ser_model.h"

namespace korvu::pretend {
namespace {

using testing::Model;
using testing::rust;
using testing::text;

// For a struct the statement is a match on a `None` that carries the type. The `Some` arm names
// and binds the fields, so they count as used, yet it cannot run because the value matched is
// `None`; the `_` arm keeps the match exhaustive.
TEST(Pretend, StructFieldsAreBoundByReference) {
  Model m("struct Local { a: u8, b: String }");
  const char* want =
      "match _korvu::export::None::<Local> {"
      "  _korvu::export::Some(Local { a: ref __v0, b: ref __v1 }) => {}"
      "  _ => {}"
      "}";
  EXPECT_EQ(text(pretend_fields_used(*m.cont)), rust(want));
  // There are no variants to construct, so this half is empty and the combined result on the next
  // line must equal the fields half alone.
  EXPECT_TRUE(pretend_variants_used(*m.cont).empty());
  EXPECT_EQ(text(pretend_used(*m.cont)), rust(want));
}

TEST(Pretend, PackedStructFieldsAreBoundByValue) {
  // A reference to a field of a packed struct is refused by the compiler, so the pattern moves
  // the fields out of the (never present) value instead.
  for (const char* src : {"#[repr(packed)] struct Local { a: u8, b: String }",
                          "#[repr(C, packed(2))] struct Local { a: u8, b: String }"}) {
    // A bare `packed` and a `packed(2)` listed beside `C` must both be recognised. Either way the
    // bindings lose `ref`, while the field names and placeholder numbers stay the same.
    Model m(src);
    EXPECT_EQ(text(pretend_used(*m.cont)),
              rust("match _korvu::export::None::<Local> {"
                   "  _korvu::export::Some(Local { a: __v0, b: __v1 }) => {}"
                   "  _ => {}"
                   "}"))
        << src;
  }
  // Other representations keep the references.
  Model c("#[repr(C)] struct Local { a: u8 }");
  EXPECT_EQ(text(pretend_used(*c.cont)), rust("match _korvu::export::None::<Local> {"
                                              "  _korvu::export::Some(Local { a: ref __v0 }) => {}"
                                              "  _ => {}"
                                              "}"));
}

TEST(Pretend, StructShapesAndGenerics) {
  struct Case {
    const char* src;
    // An empty string expects no tokens at all, which is the unit struct's case. `Local()` and
    // `Local {}` do have field lists, though empty ones, and still get a match with the pattern
    // `Local {}`.
    const char* want;
  } cases[] = {
      // Unnamed fields are named by position in the same braced pattern; a unit struct has none.
      {"struct Local(u8);",
       "match _korvu::export::None::<Local> {"
       "  _korvu::export::Some(Local { 0: ref __v0 }) => {}"
       "  _ => {}"
       "}"},
      {"struct Local(u8, u16);",
       "match _korvu::export::None::<Local> {"
       "  _korvu::export::Some(Local { 0: ref __v0, 1: ref __v1 }) => {}"
       "  _ => {}"
       "}"},
      {"#[repr(packed)] struct Local(u8, u16);",
       "match _korvu::export::None::<Local> {"
       "  _korvu::export::Some(Local { 0: __v0, 1: __v1 }) => {}"
       "  _ => {}"
       "}"},
      {"struct Local();",
       "match _korvu::export::None::<Local> { _korvu::export::Some(Local {}) => {} _ => {} }"},
      {"struct Local;", ""},
      {"struct Local {}",
       "match _korvu::export::None::<Local> { _korvu::export::Some(Local {}) => {} _ => {} }"},
      {"struct Local<'a, T: Clone = u8, const N: usize> where T: Copy { a: &'a [T; N] }",
       "match _korvu::export::None::<Local<'a, T, N>> {"
       "  _korvu::export::Some(Local { a: ref __v0 }) => {}"
       "  _ => {}"
       "}"},
  };
  // In the generic row the bound, the default, the `const` keyword and the where clause disappear,
  // because a list of type arguments takes just the names: `Local<'a, T, N>`. The pattern itself
  // is plain `Local`, its arguments being inferred from the typed `None`.
  for (const Case& c : cases) {
    Model m(c.src);
    EXPECT_EQ(text(pretend_used(*m.cont)), rust(c.want)) << c.src;
  }
}

TEST(Pretend, EnumVariantsWithFieldsMatchedAndEveryVariantBuilt) {
  Model m("enum E<T> { A, B(T), C { x: T } }");
  // `A` has no fields to mention, so it gets no arm here.
  EXPECT_EQ(text(pretend_fields_used(*m.cont)),
            rust("match _korvu::export::None::<E<T>> {"
                 "  _korvu::export::Some(E::B { 0: ref __v0 }) => {}"
                 "  _korvu::export::Some(E::C { x: ref __v0 }) => {}"
                 "  _ => {}"
                 "}"));
  // One match per variant, in declaration order. The constructor's arguments come out of the
  // `Some` tuple, so it type-checks without ever running; the comma in `(__v0,)` makes that a
  // tuple of one. The generics follow the variant as a turbofish, `E::B::<T>`.
  const char* variants =
      "match _korvu::export::None {"
      "  _korvu::export::Some(()) => { let _ = E::A::<T>; }"
      "  _ => {}"
      "}"
      "match _korvu::export::None {"
      "  _korvu::export::Some((__v0,)) => { let _ = E::B::<T>(__v0); }"
      "  _ => {}"
      "}"
      "match _korvu::export::None {"
      "  _korvu::export::Some((__v0,)) => { let _ = E::C::<T> { x: __v0 }; }"
      "  _ => {}"
      "}";
  EXPECT_EQ(text(pretend_variants_used(*m.cont)), rust(variants));
  // The space stands for the one that text() puts between neighbouring tokens, so joining the two
  // halves by hand gives the same string as the combined call.
  EXPECT_EQ(text(pretend_used(*m.cont)), text(pretend_fields_used(*m.cont)) + " " + rust(variants));
}

TEST(Pretend, EnumWithUnitVariantsOnlyAndSkippedVariants) {
  // Skipped variants are built too; every field has its own placeholder.
  Model m(
      "enum E { #[korvu(skip_serializing)] A(u8, u16), B { p: u8, q: u8 }, "
      "#[korvu(skip_serializing)] C { r: u8 } }");
  // Numbering restarts at `__v0` in each arm and follows field order: in `B`, `p` is `__v0` and
  // `q` is `__v1`, and the constructor puts them back into those fields.
  EXPECT_EQ(text(pretend_used(*m.cont)),
            rust("match _korvu::export::None::<E> {"
                 "  _korvu::export::Some(E::A { 0: ref __v0, 1: ref __v1 }) => {}"
                 "  _korvu::export::Some(E::B { p: ref __v0, q: ref __v1 }) => {}"
                 "  _korvu::export::Some(E::C { r: ref __v0 }) => {}"
                 "  _ => {}"
                 "}"
                 "match _korvu::export::None {"
                 "  _korvu::export::Some((__v0, __v1,)) => { let _ = E::A(__v0, __v1); }"
                 "  _ => {}"
                 "}"
                 "match _korvu::export::None {"
                 "  _korvu::export::Some((__v0, __v1,)) => { let _ = E::B { p: __v0, q: __v1 }; }"
                 "  _ => {}"
                 "}"
                 "match _korvu::export::None {"
                 "  _korvu::export::Some((__v0,)) => { let _ = E::C { r: __v0 }; }"
                 "  _ => {}"
                 "}"));

  Model t("enum E { A, B }");
  // Without any field the match remains, with just its wildcard arm, and still names the type in
  // `None::<E>`. A unit struct, by contrast, yields nothing.
  EXPECT_EQ(text(pretend_fields_used(*t.cont)),
            rust("match _korvu::export::None::<E> { _ => {} }"));
}

}  // namespace
}  // namespace korvu::pretend

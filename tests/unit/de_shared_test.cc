// The pieces every deserialize body shares: local names, the `deserialize_with` wrappers, the
// value of a missing field and the shape a variant is read as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/de/shared.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using testing::DeModel;
using testing::rust;
using testing::text;
using testing::text_of;

// The index is written in plain decimal with no padding, as the expected bodies spell it.
TEST(DeShared, FieldNames) {
  EXPECT_EQ(field_i(0).to_string(), "__field0");
  EXPECT_EQ(field_i(12).to_string(), "__field12");
}

// The wrapper is an item of its own and cannot see the generics of the surrounding impl, so it has
// to declare them again together with the where clause. The bound on T is carried along even
// though the wrapped field does not mention T.
TEST(DeShared, WrapperCarriesTheGenericsAndTheDeLifetime) {
  DeModel m(
      "struct S<'a, T: Clone> where T: Copy { #[korvu(deserialize_with = \"f\")] a: &'a str, t: T "
      "}");
  const Wrapper w = wrap_deserialize_field_with(*m.params, m.fields()[0],
                                                *m.fields()[0].attrs.deserialize_with());
  // Rust rejects a struct with unused parameters. PhantomData of S<'a, T> uses the container's
  // generics and PhantomData of &'de () uses the added lifetime, whatever the type of `value`
  // mentions.
  EXPECT_EQ(
      text(w.items),
      rust("struct __DeserializeWith<'de: 'a, 'a, T: Clone> "
           "    where T: Copy, T: _korvu::Deserialize<'de> {"
           "  value: &'a str,"
           "  phantom: _korvu::export::PhantomData<S<'a, T>>,"
           "  lifetime: _korvu::export::PhantomData<&'de ()>,"
           "}"
           "impl<'de: 'a, 'a, T: Clone> _korvu::Deserialize<'de> "
           "    for __DeserializeWith<'de, 'a, T> where T: Copy, T: _korvu::Deserialize<'de> {"
           "  fn deserialize<__D>(__deserializer: __D) "
           "      -> _korvu::export::Result<Self, __D::Error>"
           "  where __D: _korvu::Deserializer<'de>,"
           "  {"
           "    _korvu::export::Ok(__DeserializeWith {"
           "      value: try!(f(__deserializer)),"
           "      phantom: _korvu::export::PhantomData,"
           "      lifetime: _korvu::export::PhantomData,"
           "    })"
           "  }"
           "}"));
  // The form for naming the wrapper as a type argument: parameters without their bounds.
  EXPECT_EQ(text(w.type), rust("__DeserializeWith<'de, 'a, T>"));

  // Inside the wrapper `Self` would be the wrapper: the container's type is written instead.
  DeModel r("struct List<T> { #[korvu(deserialize_with = \"f\")] next: Option<Box<Self>>, t: T }");
  const Wrapper rw = wrap_deserialize_field_with(*r.params, r.fields()[0],
                                                 *r.fields()[0].attrs.deserialize_with());
  EXPECT_NE(text(rw.items).find(rust("value: Option<Box<List<T>>>,")), std::string::npos);

  // Borrowing 'static puts that lifetime in place of 'de, so nothing is left to declare: the
  // wrapper has no generics and implements Deserialize<'static>.
  DeModel s("struct S { #[korvu(deserialize_with = \"f\")] a: &'static str }");
  const Wrapper sw = wrap_deserialize_field_with(*s.params, s.fields()[0],
                                                 *s.fields()[0].attrs.deserialize_with());
  EXPECT_EQ(text(sw.type), rust("__DeserializeWith"));
  EXPECT_NE(text(sw.items).find(rust("impl _korvu::Deserialize<'static> for __DeserializeWith")),
            std::string::npos);
}

// One function reads all the fields of a variant at once, so the wrapper holds them together as a
// tuple, and `unwrap` is the closure that spreads that tuple into the variant.
TEST(DeShared, VariantWrapperValueTypeAndUnwrap) {
  struct Case {
    const char* variant;
    // In Rust `(A)` is just A in parentheses, not a tuple of one. With a single field the closure
    // therefore uses __wrap.value itself; with two it uses __wrap.value.0 and .1; with none the
    // value is the unit type and is not read.
    const char* value_ty;
    const char* unwrap;
  } cases[] = {
      {"V { a: A }", "value: (A),", "|__wrap| E::V { a: __wrap.value }"},
      {"V { a: A, b: Self }", "value: (A, E),",
       "|__wrap| E::V { a: __wrap.value.0, b: __wrap.value.1 }"},
      {"V {}", "value: (),", "|__wrap| E::V { }"},
      {"V(A, B)", "value: (A, B),", "|__wrap| E::V(__wrap.value.0, __wrap.value.1)"},
      {"V()", "value: (),", "|__wrap| E::V()"},
      {"V(A)", "value: (A),", "|__wrap| E::V(__wrap.value)"},
      {"V", "value: (),", "|__wrap| E::V"},
  };
  for (const Case& c : cases) {
    const std::string src =
        std::string("enum E { #[korvu(deserialize_with = \"f\")] ") + c.variant + " }";
    DeModel m(src);
    const VariantWrapper w = wrap_deserialize_variant_with(*m.params, m.variant(),
                                                           *m.variant().attrs.deserialize_with());
    EXPECT_NE(text(w.items).find(rust(c.value_ty)), std::string::npos) << src;
    // The same in every row: E has no generics of its own and borrows nothing, which leaves 'de as
    // the sole parameter.
    EXPECT_EQ(text(w.type), rust("__DeserializeWith<'de>")) << src;
    EXPECT_EQ(text(w.unwrap), rust(c.unwrap)) << src;
  }
}

// The rows show which source wins. A field default comes before the error forms, and a container
// default comes before the type default of a skipped field. Without a default, a live field ends
// in an error path that uses its renamed key.
TEST(DeShared, MissingFieldExpression) {
  struct Case {
    const char* src;
    const char* missing;
  } cases[] = {
      {"struct S { #[korvu(default)] a: u8 }", "_korvu::export::Default::default()"},
      // A field default wins over the `return` form of `deserialize_with`.
      {"struct S { #[korvu(default, deserialize_with = \"f\")] a: u8 }",
       "_korvu::export::Default::default()"},
      {"struct S { #[korvu(default = \"zero\")] a: u8 }", "zero()"},
      {"#[korvu(default)] struct S { a: u8 }", "__default.a"},
      {"#[korvu(default = \"make\")] struct S { a: u8, #[korvu(skip_deserializing)] b: u8 }",
       "__default.b"},
      // A skipped field gets the type default unless the container has one.
      {"struct S { #[korvu(skip_deserializing)] a: u8 }", "_korvu::export::Default::default()"},
      {"struct S { #[korvu(rename = \"n\")] x: u8 }",
       "try!(_korvu::private::de::missing_field(\"n\"))"},
      {"#[korvu(rename_all = \"UPPERCASE\")] struct S { x: u8 }",
       "try!(_korvu::private::de::missing_field(\"X\"))"},
      {"struct S { #[korvu(deserialize_with = \"f\")] x: u8 }",
       "return _korvu::export::Err("
       "  <__A::Error as _korvu::de::Error>::missing_field(\"x\"))"},
  };
  for (const Case& c : cases) {
    DeModel m(c.src);
    // The last field is the one examined, so in the row with two fields the result is for the
    // skipped b and not for a.
    const ast::Field& field = m.fields().back();
    const CodeFragment f = expr_is_missing(field, m.cattrs());
    // The result is placed on the right of a match arm, so it must be an expression. The `return`
    // form qualifies too, because `return` is an expression in Rust.
    EXPECT_EQ(f.kind, CodeFragment::Kind::Expr) << c.src;
    EXPECT_EQ(text(f), rust(c.missing)) << c.src;
  }

  // The runtime paths point at the field, so that a missing `Default` impl is reported there.
  DeModel m("struct S { #[korvu(default)] a: A, b: B }");
  using V = std::vector<std::string>;
  EXPECT_EQ(testing::covered_by(m, expr_is_missing(m.fields()[0], m.cattrs()).tokens, "default"),
            V({"#"}));
  EXPECT_EQ(
      testing::covered_by(m, expr_is_missing(m.fields()[1], m.cattrs()).tokens, "missing_field"),
      V({"b"}));
  // Only the runtime path inside carries the field's span; the surrounding try! stays at the call
  // site.
  EXPECT_EQ(testing::covered_by(m, expr_is_missing(m.fields()[1], m.cattrs()).tokens, "try"),
            V({"<call site>"}));
}

// Skipping changes the shape in one case here: a newtype variant whose single field is skipped has
// nothing left to read and is treated as a unit variant.
TEST(DeShared, EffectiveStyle) {
  DeModel m(
      "enum E { A(#[korvu(skip_deserializing)] u8), B(#[korvu(skip_deserializing)] u8, "
      "#[korvu(skip_deserializing)] u8), C(u8), D { #[korvu(skip_deserializing)] a: u8 } }");
  EXPECT_EQ(effective_style(m.variant(0)), FieldsShape::Unit);
  // No live field remains here either, yet the shape stays a tuple, unlike A. The same holds for
  // D, which stays a struct.
  EXPECT_EQ(effective_style(m.variant(1)), FieldsShape::Tuple);
  EXPECT_EQ(effective_style(m.variant(2)), FieldsShape::Newtype);
  EXPECT_EQ(effective_style(m.variant(3)), FieldsShape::Struct);
}

// Field types are copied into generated items where Self would mean something else, so it is
// replaced at any depth shown here: as a type argument, behind a reference and as the subject of a
// qualified path.
TEST(DeShared, FieldTypeReplacesSelf) {
  DeModel m("struct Tree<'a, T> { kids: Vec<Self>, up: Option<&'a Self>, x: <Self as X>::Y }");
  EXPECT_EQ(text_of(field_type(*m.params, m.fields()[0])), rust("Vec<Tree<'a, T>>"));
  EXPECT_EQ(text_of(field_type(*m.params, m.fields()[1])), rust("Option<&'a Tree<'a, T>>"));
  // Only the subject of the path changes; the trait X and its associated type Y stay as written.
  EXPECT_EQ(text_of(field_type(*m.params, m.fields()[2])), rust("<Tree<'a, T> as X>::Y"));
}

}  // namespace
}  // namespace korvu::de

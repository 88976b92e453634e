// The generics builders: inferred bounds from the field types, the bounds given by attributes,
// the borrowing lifetime of the helper structs and the item's own type.
#include <gtest/gtest.h>

#include <string>

#include "src/bound.h"
#include "src/ser/params.h"
#include "syntax/print.h"
#include "syntax/tree.h"
#include "tests/unit/ser_model.h"

namespace korvu::bound {
namespace {

using testing::Model;
using testing::panic_of;
using testing::rust;
using testing::text_of;

const syntax::Path& bound_path() {
  static const syntax::Path p = syntax::Path::from_idents({"B"}, syntax::Span::call_site());
  return p;
}

// Generics printed as a declaration, then their where clause: `<T> where T: B`.
std::string generics_text(const syntax::Generics& g) {
  std::string out = text_of(g);
  if (g.where_clause) {
    const std::string where = text_of(*g.where_clause);
    if (!where.empty()) out += (out.empty() ? "" : " ") + where;
  }
  return out;
}

std::string inferred(const Model& m) {
  return generics_text(
      with_bound(*m.cont, *m.cont->generics, ser::needs_serialize_bound, bound_path()));
}

TEST(BoundWithBound, WhichFieldTypesUseAParameter) {
  struct Case {
    const char* ty;
    const char* where;
  } cases[] = {
      {"T", "where T: B"},
      {"Vec<T>", "where T: B"},
      {"&'a T", "where T: B"},
      {"&'a mut [T]", "where T: B"},
      {"[T; 4]", "where T: B"},
      {"(T, U)", "where T: B, U: B"},
      {"(U, T)", "where T: B, U: B"},  // declaration order, not the order met
      {"fn(T)", "where T: B"},
      {"fn() -> T", "where T: B"},
      {"<T as Trait>::Assoc", "where T: B"},
      {"dyn Trait<T>", "where T: B"},
      {"Box<dyn Fn(T) -> U>", "where T: B, U: B"},
      {"T::Assoc", "where T::Assoc: B"},
      {"T::Assoc::Deeper", "where T::Assoc::Deeper: B"},
      {"Vec<T::Assoc>", ""},
      {"PhantomData<T>", ""},
      {"marker::PhantomData<T>", ""},
      {"std::marker::PhantomData<(T, U)>", ""},
      {"mac!(T)", ""},
      {"Vec<mac!(T)>", ""},
      {"::T", ""},
      {"other::T", ""},
      {"X", ""},
      {"[u8; N]", ""},
      {"&'a u8", ""},
  };
  for (const Case& c : cases) {
    const std::string src = std::string("struct S<'a, T, U, const N: usize> { f: ") + c.ty + " }";
    Model m(src);
    EXPECT_EQ(inferred(m), rust(std::string("<'a, T, U, const N: usize> ") + c.where)) << c.ty;
  }
}

TEST(BoundWithBound, EachParameterOnceThenEveryAssociatedPathInFieldOrder) {
  Model m(
      "struct S<T: Trait, U> where T: Copy { a: T::Assoc, b: U, c: T, d: Vec<T>, e: T::Assoc }");
  EXPECT_EQ(inferred(m), rust("<T: Trait, U> where T: Copy, T: B, U: B, T::Assoc: B, T::Assoc: B"));
  // The input is copied, never changed.
  EXPECT_EQ(generics_text(*m.cont->generics), rust("<T: Trait, U> where T: Copy"));

  Model e("enum E<T, U> { A(U), B { x: T::Assoc }, C(T) }");
  EXPECT_EQ(inferred(e), rust("<T, U> where T: B, U: B, T::Assoc: B"));
}

TEST(BoundWithBound, FieldsTheFilterDropsContributeNothing) {
  // Each of these parameters is used only by a field that is not serialized, or serialized
  // through its own function, or bounded by hand; only `X` is used by a plain field.
  Model s(
      "struct S<T, U, V, X> {"
      "  #[korvu(skip_serializing)] a: T,"
      "  #[korvu(serialize_with = \"w\")] b: U,"
      "  #[korvu(bound = \"V: Z\")] c: V,"
      "  #[korvu(skip_serializing)] d: X::Assoc,"
      "  e: X,"
      "}");
  EXPECT_EQ(inferred(s), rust("<T, U, V, X> where X: B"));

  Model e(
      "enum E<T, U, V, W, X> {"
      "  #[korvu(skip_serializing)] A(T),"
      "  #[korvu(serialize_with = \"w\")] B(U),"
      "  #[korvu(bound = \"V: Z\")] C { v: V },"
      "  D(#[korvu(skip_serializing)] W, X),"
      "}");
  EXPECT_EQ(inferred(e), rust("<T, U, V, W, X> where X: B"));
}

TEST(BoundBuildGenerics, OwnPredicatesThenFieldsThenVariantsThenContainerOrInferred) {
  struct Case {
    const char* src;
    const char* generics;
  } cases[] = {
      {"struct S<T = u8>(T);", "<T> where T: _korvu::Serialize"},
      // A trailing comma of the item's where clause separates the appended predicate.
      {"struct S<T>(T) where T: Copy,;", "<T> where T: Copy, T: _korvu::Serialize"},
      {"struct S<T, U> where T: Copy { #[korvu(bound = \"U: Y\")] a: U, b: T }",
       "<T, U> where T: Copy, U: Y, T: _korvu::Serialize"},
      // Field bounds, in field order over every variant, come before the variants' bounds.
      {"enum E<T> where T: Copy {"
       "  #[korvu(bound = \"T: V\")] A(T),"
       "  B { #[korvu(bound = \"T: F\")] x: T },"
       "}",
       "<T> where T: Copy, T: F, T: V"},
      // An empty container bound infers nothing, and field bounds still appear.
      {"#[korvu(bound = \"\")] struct S<T> { #[korvu(bound = \"T: F\")] a: T, b: T }",
       "<T> where T: F"},
      {"#[korvu(bound = \"T: C\")] struct S<T> { #[korvu(bound = \"T: F\")] a: T, b: T }",
       "<T> where T: F, T: C"},
      {"#[korvu(bound(deserialize = \"T: D\"))] struct S<T> { a: T }",
       "<T> where T: _korvu::Serialize"},
      // A newtype struct's body writes its field whatever the skip flags, so the field counts;
      // its own function or bound still keep the inferred one out. A variant's field, another
      // shape's, or the field of a body that writes another type does not count when skipped.
      {"struct S<T>(#[korvu(skip)] T);", "<T> where T: _korvu::Serialize"},
      {"struct S<T>(#[korvu(skip_serializing)] Vec<T>);", "<T> where T: _korvu::Serialize"},
      {"struct S<T>(#[korvu(skip, serialize_with = \"w\")] T);", "<T>"},
      {"struct S<T>(#[korvu(skip, bound = \"T: F\")] T);", "<T> where T: F"},
      {"enum E<T> { A(#[korvu(skip_serializing)] T) }", "<T>"},
      {"struct S<T, U>(#[korvu(skip)] T, U);", "<T, U> where U: _korvu::Serialize"},
      {"#[korvu(into = \"u8\")] struct S<T>(#[korvu(skip)] T);", "<T>"},
  };
  for (const Case& c : cases) {
    Model m(c.src);
    EXPECT_EQ(generics_text(ser::build_generics(*m.cont)), rust(c.generics)) << c.src;
  }
}

TEST(BoundWithLifetimeBound, NewLifetimeFirstBoundingEveryOtherParameter) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"struct S<'a, T: Clone, const N: usize>;",
       "<'__a, 'a: '__a, T: Clone + '__a, const N: usize>"},
      {"struct S;", "<'__a>"},
      {"struct S<T>;", "<'__a, T: '__a>"},
      {"struct S<'a: 'b, 'b, T: 'a + Clone = u8>;",
       "<'__a, 'a: 'b + '__a, 'b: '__a, T: 'a + Clone + '__a = u8>"},
      // The where clause is copied as it is.
      {"struct S<T> where T: Copy;", "<'__a, T: '__a> where T: Copy"},
  };
  for (const Case& c : cases) {
    Model m(c.src);
    const syntax::Generics out = with_lifetime_bound(*m.cont->generics, "'__a");
    EXPECT_EQ(generics_text(out), rust(c.want)) << c.src;
  }

  // Every token of the new lifetime is at the call site; the old parameters keep their spans.
  Model m("struct S<'a>;");
  const syntax::Generics out = with_lifetime_bound(*m.cont->generics, "'__a");
  std::vector<std::string> covered;
  testing::covered_by(m, syntax::tokens_of(out), "__a", covered);
  EXPECT_EQ(covered, (std::vector<std::string>{"<call site>", "<call site>"}));
  testing::covered_by(m, syntax::tokens_of(out), "a", covered);
  EXPECT_EQ(covered.back(), "a");
  EXPECT_EQ(generics_text(*m.cont->generics), rust("<'a>"));
}

TEST(BoundWithoutDefaults, OnlyTypeParametersLoseTheirDefault) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"struct S<'a, T = u8>;", "<'a, T>"},
      {"struct S<T: Clone = Vec<u8>, U = T> where T: Copy;", "<T: Clone, U> where T: Copy"},
      {"struct S<'a: 'static, const N: usize = 3>;", "<'a: 'static, const N: usize = 3>"},
  };
  for (const Case& c : cases) {
    Model m(c.src);
    EXPECT_EQ(generics_text(without_defaults(*m.cont->generics)), rust(c.want)) << c.src;
  }
}

TEST(BoundTypeOfItem, NamesEveryParameterAndConstIsRefused) {
  struct Case {
    const char* src;
    const char* want;
  } cases[] = {
      {"struct S;", "S<>"},
      {"struct S<'a, T>;", "S<'a, T>"},
      {"struct S<'a: 'b, 'b, T: Clone = u8> where T: Copy;", "S<'a, 'b, T>"},
      {"enum E<T> { A(T) }", "E<T>"},
  };
  for (const Case& c : cases) {
    Model m(c.src);
    EXPECT_EQ(text_of(type_of_item(*m.cont)), rust(c.want)) << c.src;
  }

  Model m("struct S<T> where T: Copy;");
  EXPECT_EQ(generics_text(with_self_bound(*m.cont, *m.cont->generics, bound_path())),
            rust("<T> where T: Copy, S<T>: B"));

  // Only the type's default needs the item's type written out; a const parameter cannot be.
  Model c("struct S<T, const N: usize>;");
  EXPECT_EQ(panic_of([&] { (void)type_of_item(*c.cont); }),
            "Korvu does not support const generics yet");
  // Bound inference simply ignores const parameters.
  EXPECT_EQ(inferred(c), rust("<T, const N: usize>"));
}

}  // namespace
}  // namespace korvu::bound

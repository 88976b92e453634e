// What every deserialize body reads: the generics of the generated impl with `'de` first and its
// bounds, the borrowed lifetimes, the type name, and the two preconditions.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/de/params.h"
#include "syntax/print.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using testing::DeModel;
using testing::ErrorText;
using testing::rust;
using testing::text;
using testing::text_of;

// `impl<DE_IMPL> X for Y<DE_TYPE> | <TYPE> | where`, as the generated items print them.
std::string header(const DeModel& m) {
  const SplitWithDe split = split_with_de_lifetime(*m.params);
  return text(syntax::tokens_of(split.de_impl_generics)) + " | " +
         text(syntax::tokens_of(split.de_type_generics)) + " | " +
         text(syntax::tokens_of(split.type_generics)) + " | " +
         text(syntax::tokens_of(split.where_clause));
}

TEST(DeParams, GenericsWithDeFirstAndInferredBounds) {
  struct Case {
    const char* src;
    const char* impl;
    const char* de_type;
    const char* type;
    const char* where;
  } cases[] = {
      {"struct S { a: u8 }", "<'de>", "<'de>", "", ""},
      // `'de` outlives every borrowed lifetime, in name order, and comes first.
      {"struct S<'b, 'a> { s: &'a str, t: &'b str }", "<'de: 'a + 'b, 'b, 'a>", "<'de, 'b, 'a>",
       "<'b, 'a>", ""},
      // A borrowed `'static` is written in place of `'de`, which is then not declared.
      {"struct S<'a> { s: &'static str, t: &'a str }", "<'a>", "<'a>", "<'a>", ""},
      // Skipped fields borrow nothing.
      {"struct S<'a> { #[korvu(skip_deserializing)] s: &'a str }", "<'de, 'a>", "<'de, 'a>", "<'a>",
       ""},
      {"struct S<'a> { #[korvu(borrow)] s: std::borrow::Cow<'a, str> }", "<'de: 'a, 'a>",
       "<'de, 'a>", "<'a>", ""},
      // Defaults dropped; the item's own predicates first, then field, variant and inferred ones.
      {"struct S<T: Clone = u8, U> where T: Copy { #[korvu(bound = \"U: X\")] u: U, t: T }",
       "<'de, T: Clone, U>", "<'de, T, U>", "<T, U>",
       "where T: Copy, U: X, T: _korvu::Deserialize<'de>"},
      {"enum E<T, U> { #[korvu(bound = \"T: X\")] A(T), B(U) }", "<'de, T, U>", "<'de, T, U>",
       "<T, U>", "where T: X, U: _korvu::Deserialize<'de>"},
      {"struct S<'a, T> { s: &'static str, t: T }", "<'a, T>", "<'a, T>", "<'a, T>",
       "where T: _korvu::Deserialize<'static>"},
      // No bound for what is not deserialized or is deserialized by a function.
      {"struct S<T, U, V> { #[korvu(skip_deserializing)] t: T, "
       "#[korvu(deserialize_with = \"f\")] u: U, v: PhantomData<V> }",
       "<'de, T, U, V>", "<'de, T, U, V>", "<T, U, V>", "where T: _korvu::export::Default"},
      {"enum E<T> { #[korvu(deserialize_with = \"f\")] A(T) }", "<'de, T>", "<'de, T>", "<T>", ""},
      // A container bound replaces every inferred one, also when empty.
      {"#[korvu(bound = \"T: X\")] struct S<T> { #[korvu(default)] t: T }", "<'de, T>", "<'de, T>",
       "<T>", "where T: X"},
      {"#[korvu(bound(deserialize = \"\"))] struct S<T> { t: T }", "<'de, T>", "<'de, T>", "<T>",
       ""},
      {"#[korvu(default)] struct S<T> { t: T }", "<'de, T>", "<'de, T>", "<T>",
       "where S<T>: _korvu::export::Default, T: _korvu::Deserialize<'de>"},
      {"#[korvu(default = \"f\")] struct S<T> { t: T }", "<'de, T>", "<'de, T>", "<T>",
       "where T: _korvu::Deserialize<'de>"},
      {"struct S<T> { #[korvu(default)] t: T }", "<'de, T>", "<'de, T>", "<T>",
       "where T: _korvu::Deserialize<'de>, T: _korvu::export::Default"},
      {"struct S<const N: usize> { a: [u8; N] }", "<'de, const N: usize>", "<'de, N>", "<N>", ""},
      // A newtype struct's body reads its field whatever the skip flags: the field's bound and
      // its borrowed lifetimes count. Its own function or bound still keep the inferred one out,
      // and a variant's field, or a body that reads another type, does not count when skipped.
      {"struct S<T>(#[korvu(skip_deserializing)] T);", "<'de, T>", "<'de, T>", "<T>",
       "where T: _korvu::Deserialize<'de>, T: _korvu::export::Default"},
      {"struct S<'a>(#[korvu(skip)] &'a str);", "<'de: 'a, 'a>", "<'de, 'a>", "<'a>", ""},
      {"struct S(#[korvu(skip_deserializing)] &'static str);", "", "", "", ""},
      {"struct S<T>(#[korvu(skip, deserialize_with = \"f\", default = \"d\")] T);", "<'de, T>",
       "<'de, T>", "<T>", ""},
      {"struct S<T>(#[korvu(skip, bound = \"T: X\", default = \"d\")] T);", "<'de, T>", "<'de, T>",
       "<T>", "where T: X"},
      {"enum E<'a, T> { A(#[korvu(skip_deserializing)] &'a T) }", "<'de, 'a, T>", "<'de, 'a, T>",
       "<'a, T>", "where T: _korvu::export::Default"},
      {"#[korvu(from = \"R\")] struct S<'a, T>(#[korvu(skip, default = \"d\")] &'a T);",
       "<'de, 'a, T>", "<'de, 'a, T>", "<'a, T>", ""},
      {"struct S<T, U>(#[korvu(skip_deserializing, default = \"d\")] T, U);", "<'de, T, U>",
       "<'de, T, U>", "<T, U>", "where U: _korvu::Deserialize<'de>"},
      // The runtime is spelt `_korvu` in the bounds whatever `crate` says.
      {"#[korvu(crate = \"k\")] struct S<T>(T);", "<'de, T>", "<'de, T>", "<T>",
       "where T: _korvu::Deserialize<'de>"},
  };
  for (const Case& c : cases) {
    DeModel m(c.src);
    EXPECT_EQ(header(m),
              rust(c.impl) + " | " + rust(c.de_type) + " | " + rust(c.type) + " | " + rust(c.where))
        << c.src;
  }
}

TEST(DeParams, ValuePathTypeNameAndSelfType) {
  DeModel local("struct Local<'a, T> { a: &'a T }");
  EXPECT_EQ(text_of(local.params->value_path), rust("Local"));
  EXPECT_EQ(local.params->type_name(), "Local");
  EXPECT_EQ(text_of(local.params->self_type), rust("Local<'a, T>"));
  EXPECT_FALSE(local.params->has_getter);

  DeModel remote(
      "#[korvu(remote = \"other::Duration\")] struct Def { "
      "#[korvu(getter = \"other::Duration::secs\")] secs: u64 }");
  EXPECT_EQ(text_of(remote.params->value_path), rust("other::Duration"));
  EXPECT_EQ(remote.params->type_name(), "Duration");
  EXPECT_EQ(text_of(remote.params->type_ident), rust("Def"));
  EXPECT_TRUE(remote.params->has_getter);
}

TEST(DeParams, BorrowedLifetimesCountEveryVariantsFields) {
  DeModel m(
      "enum E<'a, 'b, 'c> { #[korvu(skip_deserializing)] A(&'a str), B { b: &'b str }, "
      "C(#[korvu(skip_deserializing)] &'c str) }");
  const BorrowedLifetimes& b = m.params->borrowing;
  ASSERT_FALSE(b.is_static());
  // A variant's own skip does not remove its fields; a field's does.
  std::vector<std::string> names;
  for (const syntax::Lifetime& lt : std::get<BorrowedLifetimes::Borrowed>(b.v).lifetimes) {
    names.push_back(lt.to_string());
  }
  EXPECT_EQ(names, std::vector<std::string>({"'a", "'b"}));
  EXPECT_EQ(text_of(b.de_lifetime()), rust("'de"));
  EXPECT_EQ(text_of(b.de_lifetime_def()), rust("'de: 'a + 'b"));

  DeModel s("struct S { a: &'static str }");
  EXPECT_EQ(text_of(s.params->borrowing.de_lifetime()), rust("'static"));
  EXPECT_FALSE(s.params->borrowing.de_lifetime_def());
}

std::vector<ErrorText> preconditions(const char* src) {
  return testing::expect_errors(src, [](const Ctxt& cx, const syntax::DeriveInput& input) {
    std::optional<ast::Container> cont =
        ast::Container::from_ast(cx, input, internals::DeriveKind::Deserialize);
    if (cont) precondition(cx, *cont);
  });
}

TEST(DeParams, Preconditions) {
  using V = std::vector<ErrorText>;
  const char* sized = "struct S { len: u8, data: [u8] }";
  EXPECT_EQ(preconditions(sized), V({{"cannot deserialize a dynamically sized struct", sized}}));
  const char* tuple = "#[doc = \"x\"] struct S(u8, [u8]);";
  EXPECT_EQ(preconditions(tuple), V({{"cannot deserialize a dynamically sized struct", tuple}}));
  // Only the last field, and only a slice, is looked at.
  EXPECT_EQ(preconditions("struct S { data: [u8], len: u8 }"), V());
  EXPECT_EQ(preconditions("struct S { s: str }"), V());
  EXPECT_EQ(preconditions("enum E { A([u8]) }"), V());

  const V de = {{"cannot deserialize when there is a lifetime parameter called 'de", "'de"}};
  EXPECT_EQ(preconditions("struct S<'a, 'de> { x: &'a u8 }"), de);
  EXPECT_EQ(preconditions("struct S<'de> { x: u8 }"), de);
  EXPECT_EQ(preconditions("struct S<'de> { #[korvu(skip_deserializing)] x: &'static str }"), de);
  // With `'static` in its place, the user's `'de` does not clash.
  EXPECT_EQ(preconditions("struct S<'de> { x: &'static str, y: &'de str }"), V());
  // A newtype struct borrows through its field also when it is skipped.
  EXPECT_EQ(preconditions("struct S<'de>(#[korvu(skip_deserializing)] &'static str);"), V());
  EXPECT_EQ(preconditions("struct S<'de>(#[korvu(skip_deserializing)] u8);"), de);

  // Both, in order, after the front end's own errors.
  const char* both = "#[korvu(nope)] struct S<'de>(&'de u8, [u8]);";
  EXPECT_EQ(preconditions(both),
            V({{"unknown korvu container attribute `nope`", "nope"},
               {"cannot deserialize a dynamically sized struct", both},
               {"cannot deserialize when there is a lifetime parameter called 'de", "'de"}}));
}

}  // namespace
}  // namespace korvu::de

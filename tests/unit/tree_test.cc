// Value semantics of the syntax tree: copies are deep, and an assignment may take its value from
// a part of the node it overwrites (the sanitizer run catches a node freed before it was read).
#include "syntax/tree.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

Type parsed_type(std::string_view src) { return testing::parsed(src, parse_type); }

std::string text(const Type& t) { return to_string(tokens_of(t)); }

// The type inside `&...`, `*const ...`, `[...]`, `(...)`.
Type& elem(Type& t) {
  if (auto* r = t.as<TypeReference>()) return *r->elem;
  if (auto* p = t.as<TypePtr>()) return *p->elem;
  if (auto* s = t.as<TypeSlice>()) return *s->elem;
  return *t.as<TypeParen>()->elem;
}

TEST(TreeValueTest, CopiesAreDeep) {
  const Type original = parsed_type("&'a [Vec<(u8, T)>]");
  Type copy = original;
  elem(elem(copy)) = parsed_type("String");
  EXPECT_EQ(text(original), "& 'a [Vec < (u8 , T) >]");
  EXPECT_EQ(text(copy), "& 'a [String]");

  Type assigned = parsed_type("u8");
  assigned = original;
  elem(assigned) = parsed_type("str");
  EXPECT_EQ(text(original), "& 'a [Vec < (u8 , T) >]");
  EXPECT_EQ(text(assigned), "& 'a str");
}

TEST(TreeValueTest, AssignmentFromAPartOfTheNodeItself) {
  // Unwrapping moves a child over its parent: the variant, and the box, that hold the child.
  Type unwrapped = parsed_type("&*const [(Vec<T>)]");
  unwrapped = std::move(elem(unwrapped));
  EXPECT_EQ(text(unwrapped), "* const [(Vec < T >)]");
  unwrapped.v = std::move(elem(unwrapped).v);
  EXPECT_EQ(text(unwrapped), "[(Vec < T >)]");
  Box<Type>& boxed = unwrapped.as<TypeSlice>()->elem;
  boxed = std::move(boxed->as<TypeParen>()->elem);
  EXPECT_EQ(text(unwrapped), "[Vec < T >]");

  Type copied = parsed_type("&(u8, &str)");
  copied = elem(copied);
  EXPECT_EQ(text(copied), "(u8 , & str)");
  const Type& same = copied;
  copied = same;
  EXPECT_EQ(text(copied), "(u8 , & str)");
}

TEST(TreeValueTest, ListsInitializeFromItemsAndSeparators) {
  Punct plus('+', Spacing::Alone, Span::call_site());
  BorrowedLifetimes lts{
      {{Lifetime("'a", Span::call_site()), Lifetime("'b", Span::call_site())}, {plus}}};
  EXPECT_FALSE(lts.lifetimes.trailing());
  BorrowedLifetimes copy;
  copy = lts;
  copy.lifetimes.push(Lifetime("'c", Span::call_site()), plus);
  EXPECT_EQ(to_string(tokens_of(lts)), "'a + 'b");
  EXPECT_EQ(to_string(tokens_of(copy)), "'a + 'b + 'c");
}

}  // namespace
}  // namespace syntax

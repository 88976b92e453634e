#include "syntax/edit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

Type parsed_type(std::string_view src) { return testing::parsed(src, parse_type); }

// The text of a type without spacing: a replaced `>` is not joint to the next one as a lexed
// `>>` is, which the compiler reads alike.
std::string compact(const Type& t) {
  std::string out;
  for (char c : to_string(tokens_of(t))) {
    if (c != ' ') out += c;
  }
  return out;
}

struct SelfCase {
  const char* written;
  const char* replaced;
};

class ReplaceSelfTest : public ::testing::TestWithParam<SelfCase> {};

TEST_P(ReplaceSelfTest, EverySelfTypeBecomesTheContainer) {
  const Type self_ty = parsed_type("Tree<'a, T>");
  const Type out = replace_self(parsed_type(GetParam().written), self_ty);
  EXPECT_EQ(compact(out), compact(parsed_type(GetParam().replaced)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceSelfTest,
    ::testing::Values(SelfCase{"Self", "Tree<'a, T>"}, SelfCase{"Box<Self>", "Box<Tree<'a, T>>"},
                      SelfCase{"Vec<Option<Self>>", "Vec<Option<Tree<'a, T>>>"},
                      SelfCase{"Self::Assoc", "<Tree<'a, T>>::Assoc"},
                      SelfCase{"Self::Assoc<Self>", "<Tree<'a, T>>::Assoc<Tree<'a, T>>"},
                      SelfCase{"<Self as Tr<Self>>::X", "<Tree<'a, T> as Tr<Tree<'a, T>>>::X"},
                      SelfCase{"&'b mut [Self; 3]", "&'b mut [Tree<'a, T>; 3]"},
                      SelfCase{"*const (Self, u8,)", "*const (Tree<'a, T>, u8,)"},
                      SelfCase{"fn(Self) -> Box<Self>", "fn(Tree<'a, T>) -> Box<Tree<'a, T>>"},
                      SelfCase{"Box<dyn Fn(&Self) -> Self + 'b>",
                               "Box<dyn Fn(&Tree<'a, T>) -> Tree<'a, T> + 'b>"},
                      SelfCase{"Map<Item = Self>", "Map<Item = Tree<'a, T>>"},
                      SelfCase{"I<Item: Into<Self>>", "I<Item: Into<Tree<'a, T>>>"},
                      // Only a path that starts with `Self` means the type: these do not.
                      SelfCase{"my::Self", "my::Self"}, SelfCase{"::Self", "::Self"},
                      SelfCase{"SelfRef", "SelfRef"},
                      // Expressions and macro tokens are left as written.
                      SelfCase{"[u8; Self::N]", "[u8; Self::N]"},
                      SelfCase{"m!(Self)", "m!(Self)"}));

TEST(ReplaceSelfTest, ReplacementKeepsTheSpanOfTheWrittenSelfForQualifiedPaths) {
  const Type self_ty = parsed_type("S");
  const Type out = replace_self(parsed_type("Self::A"), self_ty);
  const TokenStream ts = tokens_of(out);
  // `<` and `>` stand where `Self` was written, so errors about the path still point there.
  EXPECT_EQ(ts[0].span(), Span::range(0, 4));
}

TEST(TypeWithGenericsTest, NamesEveryParameterWithoutBoundsOrDefaults) {
  const Generics g = testing::parsed("<'a: 'b, T: Clone = u8, const N: usize = 3>", parse_generics);
  EXPECT_EQ(compact(type_with_generics(Ident("S", Span::call_site()), g)), "S<'a,T,N>");
  EXPECT_EQ(compact(type_with_generics(Ident("S", Span::call_site()), Generics{})), "S");
}

}  // namespace
}  // namespace syntax

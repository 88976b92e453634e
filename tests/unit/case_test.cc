#include "src/internals/case.h"

#include <gtest/gtest.h>

#include <string>

namespace korvu::internals {
namespace {

using R = RenameRule;

TEST(RenameRule, ParsesExactTextsOnly) {
  const std::pair<const char*, RenameRule> rules[] = {
      {"lowercase", R::Lowercase},   {"UPPERCASE", R::Uppercase},
      {"PascalCase", R::PascalCase}, {"camelCase", R::CamelCase},
      {"snake_case", R::SnakeCase},  {"SCREAMING_SNAKE_CASE", R::ScreamingSnakeCase},
      {"kebab-case", R::KebabCase},  {"SCREAMING-KEBAB-CASE", R::ScreamingKebabCase},
  };
  for (const auto& [text, rule] : rules) EXPECT_EQ(parse_rename_rule(text), rule) << text;

  const char* refused[] = {
      "",          "none",       "None",       "Lowercase",  "snake-case",
      "CamelCase", " camelCase", "camelCase ", "kebab_case", "SCREAMING_KEBAB_CASE",
      "uppercase"};
  for (const char* text : refused) EXPECT_EQ(parse_rename_rule(text), std::nullopt) << text;
}

struct Case {
  const char* input;
  RenameRule rule;
  const char* expected;
};

TEST(RenameRule, Variants) {
  const Case cases[] = {
      {"VeryTastyBanana", R::None, "VeryTastyBanana"},
      {"VeryTastyBanana", R::Lowercase, "verytastybanana"},
      {"VeryTastyBanana", R::Uppercase, "VERYTASTYBANANA"},
      {"VeryTastyBanana", R::PascalCase, "VeryTastyBanana"},
      {"VeryTastyBanana", R::CamelCase, "veryTastyBanana"},
      {"VeryTastyBanana", R::SnakeCase, "very_tasty_banana"},
      {"VeryTastyBanana", R::ScreamingSnakeCase, "VERY_TASTY_BANANA"},
      {"VeryTastyBanana", R::KebabCase, "very-tasty-banana"},
      {"VeryTastyBanana", R::ScreamingKebabCase, "VERY-TASTY-BANANA"},
      // Runs of capitals split letter by letter; digits and underscores never start a word.
      {"IOError", R::SnakeCase, "i_o_error"},
      {"IOError", R::CamelCase, "iOError"},
      {"IOError", R::ScreamingKebabCase, "I-O-ERROR"},
      {"ABC", R::SnakeCase, "a_b_c"},
      {"ABC", R::CamelCase, "aBC"},
      {"A1B", R::SnakeCase, "a1_b"},
      {"_Foo", R::SnakeCase, "__foo"},
      {"_Foo", R::KebabCase, "--foo"},
      {"_Foo", R::CamelCase, "_Foo"},
      // A non-ASCII capital starts a word but is not case-mapped.
      {"FooÄpfel", R::SnakeCase, "foo_Äpfel"},
      {"FooÄpfel", R::ScreamingSnakeCase, "FOO_ÄPFEL"},
      {"FooÄpfel", R::Lowercase, "fooÄpfel"},
      // Upper case beyond Lu: a Roman numeral and a circled letter.
      {"XⅣ", R::SnakeCase, "x_Ⅳ"},
      {"XⒶ", R::KebabCase, "x-Ⓐ"},
      // Capitals added in recent Unicode versions (a Cyrillic and a Latin one) split too.
      {"XᲉy", R::SnakeCase, "x_Ᲊy"},
      {"XꟋy", R::SnakeCase, "x_Ɤy"},
      // A non-ASCII small letter or a titlecase digraph does not start a word.
      {"FooéBar", R::SnakeCase, "fooé_bar"},
      {"FooǅBar", R::SnakeCase, "fooǅ_bar"},
      // Not PascalCase, left alone by the rules that assume it.
      {"not_pascal", R::PascalCase, "not_pascal"},
      {"lower", R::None, "lower"},
      // A non-ASCII first character stays as it is; an empty name stays empty.
      {"Ärger", R::CamelCase, "Ärger"},
      {"Ärger", R::SnakeCase, "Ärger"},
      {"ÄB", R::SnakeCase, "Ä_b"},
      {"", R::CamelCase, ""},
      {"", R::SnakeCase, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_to_variant(c.rule, c.input), c.expected)
        << c.input << " rule " << static_cast<int>(c.rule);
  }
}

TEST(RenameRule, Fields) {
  const Case cases[] = {
      {"very_tasty_banana", R::None, "very_tasty_banana"},
      {"very_tasty_banana", R::Lowercase, "very_tasty_banana"},
      {"very_tasty_banana", R::Uppercase, "VERY_TASTY_BANANA"},
      {"very_tasty_banana", R::PascalCase, "VeryTastyBanana"},
      {"very_tasty_banana", R::CamelCase, "veryTastyBanana"},
      {"very_tasty_banana", R::SnakeCase, "very_tasty_banana"},
      {"very_tasty_banana", R::ScreamingSnakeCase, "VERY_TASTY_BANANA"},
      {"very_tasty_banana", R::KebabCase, "very-tasty-banana"},
      {"very_tasty_banana", R::ScreamingKebabCase, "VERY-TASTY-BANANA"},
      {"a__b", R::PascalCase, "AB"},
      {"a__b", R::CamelCase, "aB"},
      {"a__b", R::KebabCase, "a--b"},
      {"_private", R::PascalCase, "Private"},
      {"_private", R::CamelCase, "private"},
      {"tail_", R::PascalCase, "Tail"},
      {"tail_", R::KebabCase, "tail-"},
      {"mixedCase_name", R::PascalCase, "MixedCaseName"},
      {"mixedCase_name", R::Uppercase, "MIXEDCASE_NAME"},
      {"mixedCase_name", R::Lowercase, "mixedCase_name"},
      {"mixedCase_name", R::SnakeCase, "mixedCase_name"},
      {"r2d2", R::PascalCase, "R2d2"},
      {"x", R::PascalCase, "X"},
      {"x", R::Uppercase, "X"},
      {"x", R::ScreamingSnakeCase, "X"},
      {"x", R::ScreamingKebabCase, "X"},
      {"x", R::CamelCase, "x"},
      {"x", R::KebabCase, "x"},
      // Non-ASCII letters keep their case; the one after an underscore is not mapped either.
      {"größe_über", R::PascalCase, "Größeüber"},
      {"größe_über", R::ScreamingSnakeCase, "GRößE_üBER"},
      {"a_éa", R::PascalCase, "Aéa"},
      // Names made of underscores only give an empty PascalCase result, and camelCase keeps it
      // empty; a non-ASCII first character stays as it is.
      {"__", R::PascalCase, ""},
      {"__", R::CamelCase, ""},
      {"___", R::KebabCase, "---"},
      {"é_x", R::CamelCase, "éX"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_to_field(c.rule, c.input), c.expected)
        << c.input << " rule " << static_cast<int>(c.rule);
  }
}

TEST(RenameRule, UnnamedFieldPositionUnchangedByEveryRule) {
  for (int r = 0; r <= static_cast<int>(R::ScreamingKebabCase); ++r) {
    EXPECT_EQ(apply_to_field(static_cast<RenameRule>(r), "0"), "0");
    EXPECT_EQ(apply_to_field(static_cast<RenameRule>(r), "12"), "12");
  }
}

}  // namespace
}  // namespace korvu::internals

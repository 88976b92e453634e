/*
 * Compares hand-built paths with keyword symbols, then checks the table of all symbols. The paths
 * come from `path_of` and `id` instead of the lexer, so a case can vary one property, such as
 * rawness, a leading colon or arguments, and leave the rest equal.
 */
#include "src/internals/symbol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvu::internals {
namespace {

syntax::Path path_of(std::vector<syntax::Ident> idents) {
  syntax::Path p;
  for (syntax::Ident& id : idents) {
    // Both colons read `id.span` here, before the push below moves `id` away.
    syntax::Colon2 sep{syntax::Punct(':', syntax::Spacing::Joint, id.span),
                       syntax::Punct(':', syntax::Spacing::Alone, id.span)};
    p.segments.push(syntax::PathSegment{std::move(id), {}}, sep);
  }
  return p;
}

syntax::Ident id(const char* text, bool raw = false) {
  return syntax::Ident(text, syntax::Span::range(0, 1), raw);
}

TEST(Symbol, PathEqualsOnlyTheBareKeyword) {
  const syntax::Path rename = path_of({id("rename")});
  EXPECT_TRUE(rename == RENAME);
  EXPECT_TRUE(&rename == RENAME);
  EXPECT_FALSE(path_of({id("rename")}) != RENAME);
  // `rename_all` starts with the keyword and `renam` is a prefix of it, so a comparison that
  // stopped at the shorter length would accept them.
  EXPECT_FALSE(path_of({id("rename_all")}) == RENAME);
  EXPECT_FALSE(path_of({id("renam")}) == RENAME);
  EXPECT_FALSE(path_of({id("Rename")}) == RENAME);
  // `r#rename` names the same identifier in Rust, but the attribute language refuses it.
  EXPECT_FALSE(path_of({id("rename", true)}) == RENAME);
  EXPECT_TRUE(path_of({id("crate", false)}) == CRATE);

  EXPECT_FALSE(path_of({id("korvu"), id("rename")}) == RENAME);
  EXPECT_TRUE(path_of({id("korvu"), id("rename")}) != RENAME);

  syntax::Path leading = path_of({id("rename")});
  leading.leading_colon = syntax::Colon2{};
  EXPECT_FALSE(leading == RENAME);

  // Generic arguments, even an empty `<>`, and parenthesized arguments.
  syntax::Path angle = path_of({id("rename")});
  angle.segments.items[0].arguments.v = syntax::AngleBracketedArgs{};
  EXPECT_FALSE(angle == RENAME);
  syntax::Path paren = path_of({id("rename")});
  paren.segments.items[0].arguments.v = syntax::ParenthesizedArgs{};
  EXPECT_FALSE(paren == RENAME);

  // An empty path has no first segment to look at and must still compare as unequal.
  EXPECT_FALSE(syntax::Path{} == RENAME);
}

TEST(Symbol, TableHoldsEveryWordOnce) {
  std::set<std::string_view> words;
  // A duplicate word collapses in the set and leaves it smaller than the table.
  for (Symbol s : kAllSymbols) words.insert(s.word);
  EXPECT_EQ(words.size(), kAllSymbols.size());
  EXPECT_EQ(kAllSymbols.size(), 31u);
  EXPECT_EQ(to_string(SKIP_SERIALIZING_IF), "skip_serializing_if");
  EXPECT_EQ(to_string(KORVU), "korvu");
}

}  // namespace
}  // namespace korvu::internals

/*
 * Checks which record the korvu attributes on an enum variant produce and which errors they leave.
 * The sources are small enums; expect_errors parses one and runs parse_variants, which builds a
 * record per variant and reports into a shared Ctxt. Tests of errors use variant_step, which drops
 * the records. Tests of values use variant(), which hands back the first record and fails unless
 * the recorded errors equal the expected list. Rename rules are a later step, applied to a
 * finished record with rename_by_rules.
 */
#include "src/internals/attr/variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/print.h"
#include "tests/unit/expect_errors.h"

namespace korvu::internals::attr {
namespace {

using testing::ErrorText;

// Returns void because ASSERT_NE leaves the function with a plain return, so the records go out
// through `out`. With a null `out` the variants are still parsed and the Ctxt receives the same
// errors.
void parse_variants(const Ctxt& cx, const syntax::DeriveInput& item, std::vector<Variant>* out) {
  const auto* data = std::get_if<syntax::DataEnum>(&item.data);
  ASSERT_NE(data, nullptr);
  for (const syntax::Variant& v : data->variants) {
    Variant parsed = Variant::from_ast(cx, v);
    if (out) out->push_back(std::move(parsed));
  }
}

// Passes a null `out`, so the step leaves nothing behind but the errors in the Ctxt. It captures
// nothing and can be reused for any number of sources.
testing::Step variant_step() {
  return [](const Ctxt& cx, const syntax::DeriveInput& item) { parse_variants(cx, item, nullptr); };
}

std::vector<ErrorText> variant_errors(std::string_view src) {
  return testing::expect_errors(src, variant_step());
}

// The first variant's record of `src`, failing the test when other errors than `expected` were
// recorded.
Variant variant(std::string_view src, const std::vector<ErrorText>& expected = {}) {
  std::vector<Variant> out;
  std::vector<ErrorText> errs = testing::expect_errors(
      src,
      [&](const Ctxt& cx, const syntax::DeriveInput& item) { parse_variants(cx, item, &out); });
  EXPECT_EQ(errs, expected) << src;
  // A function that returns a value cannot use the ASSERT macros. The failure is recorded by hand
  // and a default record returned, since front() on an empty vector is undefined.
  if (out.empty()) {
    ADD_FAILURE() << "no variant in " << src;
    return Variant();
  }
  return std::move(out.front());
}

std::string text(const auto& node) { return syntax::to_string(syntax::tokens_of(node)); }

using Strings = std::vector<std::string>;

using testing::ErrorCase;

TEST(VariantAttrs, KeywordsInTheWrongFormAndStrangers) {
  auto unknown = [](std::string name) { return "unknown korvu variant attribute `" + name + "`"; };
  // A keyword counts only in a form it accepts: `rename` needs a value and `skip` takes none. In
  // another form it is reported just like an unknown name, and the error covers the path alone, so
  // `skip = "x"` is marked at `skip`.
  const std::vector<ErrorCase> cases = {
      {"enum E { #[korvu(rename)] V }", {{unknown("rename"), "rename"}}},
      {"enum E { #[korvu(skip = \"x\")] V }", {{unknown("skip"), "skip"}}},
      {"enum E { #[korvu(other())] V }", {{unknown("other"), "other"}}},
      {"enum E { #[korvu(alias(x))] V }", {{unknown("alias"), "alias"}}},
      {"enum E { #[korvu(with)] V }", {{unknown("with"), "with"}}},
      // Field and container keywords are strangers here.
      {"enum E { #[korvu(flatten)] V }", {{unknown("flatten"), "flatten"}}},
      {"enum E { #[korvu(default)] V }", {{unknown("default"), "default"}}},
      {"enum E { #[korvu(tag = \"t\")] V }", {{unknown("tag"), "tag"}}},
      // The path is shown without spaces, and a qualified or raw path is no keyword.
      {"enum E { #[korvu(korvu :: rename = \"a\")] V }",
       {{unknown("korvu::rename"), "korvu :: rename"}}},
      {"enum E { #[korvu(r#skip)] V }", {{unknown("r#skip"), "r#skip"}}},
      {"enum E { #[korvu(\"x\")] V }",
       {{"unexpected literal in korvu variant attribute", "\"x\""}}},
      // Reading goes on after a bad item, across attributes.
      {"enum E { #[korvu(1, nope)] #[korvu(skip)] #[korvu(bad)] V }",
       {{"unexpected literal in korvu variant attribute", "1"},
        {unknown("nope"), "nope"},
        {unknown("bad"), "bad"}}},
  };
  testing::expect_cases(cases, variant_step());
}

TEST(VariantAttrs, BadValues) {
  // The message shows the `rename_all = ...` form even where the rule was written inside
  // `rename_all(...)`. A bad rule meant for both sides is reported once, not once per side.
  const std::string rule_msg = "unknown rename rule for #[korvu(rename_all = \"Camel\")]";
  const std::vector<ErrorCase> cases = {
      {"enum E { #[korvu(rename_all = \"Camel\")] V }", {{rule_msg, "\"Camel\""}}},
      {"enum E { #[korvu(rename_all(deserialize = \"Camel\"))] V }", {{rule_msg, "\"Camel\""}}},
      {"enum E { #[korvu(rename_all(serialize = \"Camel\", deserialize = \"camelCase\"))] V }",
       {{rule_msg, "\"Camel\""}}},
      {"enum E { #[korvu(rename = 1)] V }",
       {{"expected korvu rename attribute to be a string: `rename = \"...\"`", "1"}}},
      {"enum E { #[korvu(alias = b'x')] V }",
       {{"expected korvu alias attribute to be a string: `alias = \"...\"`", "b'x'"}}},
      {"enum E { #[korvu(with = \"a b\")] V }", {{"failed to parse path: \"a b\"", "\"a b\""}}},
      {"enum E { #[korvu(serialize_with = \"\")] V }", {{"failed to parse path: \"\"", "\"\""}}},
      {"enum E { #[korvu(rename(other = \"a\"))] V }",
       {{"malformed rename attribute, expected `rename(serialize = ..., deserialize = ...)`",
         "other = \"a\""}}},
  };
  testing::expect_cases(cases, variant_step());

  // A refused rule leaves both sides without a rule.
  Variant v = variant("enum E { #[korvu(rename_all = \"Camel\")] V }", {{rule_msg, "\"Camel\""}});
  EXPECT_EQ(v.rename_all_rules().serialize, RenameRule::None);
  EXPECT_EQ(v.rename_all_rules().deserialize, RenameRule::None);
}

TEST(VariantAttrs, BorrowOnlyOnNewtypeVariants) {
  const std::string msg = "#[korvu(borrow)] may only be used on newtype variants";
  // The variant must have exactly one unnamed field, so `U`, `Z()`, the two fields of `T` and the
  // named field of `B` are all refused. The error covers the variant with its attributes, the doc
  // attribute in front included.
  const std::vector<ErrorCase> cases = {
      {"enum E { #[korvu(borrow)] U }", {{msg, "#[korvu(borrow)] U"}}},
      {"enum E { #[doc = \"x\"] #[korvu(borrow)] B { a: &'a str } }",
       {{msg, "#[doc = \"x\"] #[korvu(borrow)] B { a: &'a str }"}}},
      {"enum E { #[korvu(borrow = \"'a\")] T(&'a str, &'a str) }",
       {{msg, "#[korvu(borrow = \"'a\")] T(&'a str, &'a str)"}}},
      {"enum E { #[korvu(borrow)] Z() }", {{msg, "#[korvu(borrow)] Z()"}}},
      {"enum E { #[korvu(borrow)] N(&'a str) }", {}},
      // Any form is kept for the field, which judges it.
      {"enum E { #[korvu(borrow(x))] N(&'a str) }", {}},
  };
  testing::expect_cases(cases, variant_step());

  // The record keeps the attribute item as it was written, with its path and value, instead of a
  // parsed set of lifetimes. Without the attribute the pointer is null.
  Variant v = variant("enum E { #[korvu(borrow = \"'a\")] N(&'a str) }");
  ASSERT_NE(v.borrow(), nullptr);
  EXPECT_EQ(text(*v.borrow()), "borrow = \"'a\"");
  EXPECT_TRUE(v.borrow()->path == BORROW);
  EXPECT_NE(v.borrow()->name_value(), nullptr);
  EXPECT_EQ(variant("enum E { N(&'a str) }").borrow(), nullptr);
}

// Every repetition is reported once per slot it fills, at the later keyword.
TEST(VariantAttrs, Duplicates) {
  struct Case {
    const char* attrs;
    Strings keywords;  // named by the messages, in order
    const char* at;    // the later keyword every message covers
  };
  // The messages name the slot, not the word written: a second `with` yields serialize_with and
  // then deserialize_with, both at that `with`. A second `rename = ...` yields one message,
  // because only its serialize side is limited to one value. Deserialize renames and aliases may
  // pile up, so the third case has no errors.
  const std::vector<Case> cases = {
      {"rename = \"a\", rename = \"b\"", {"rename"}, "rename"},
      {"rename = \"a\", rename(serialize = \"b\")", {"rename"}, "rename"},
      {"rename(deserialize = \"a\"), rename = \"b\", alias = \"b\", alias = \"b\"", {}, ""},
      {"rename_all = \"camelCase\", rename_all = \"snake_case\"",
       {"rename_all", "rename_all"},
       "rename_all"},
      {"rename_all(serialize = \"camelCase\"), rename_all(serialize = \"snake_case\", "
       "deserialize = \"snake_case\")",
       {"rename_all"},
       "rename_all"},
      {"bound = \"\", bound = \"T: A\"", {"bound", "bound"}, "bound"},
      {"bound(serialize = \"\"), bound(serialize = \"\")", {"bound"}, "bound"},
      {"with = \"m\", with = \"n\"", {"serialize_with", "deserialize_with"}, "with"},
      {"with = \"m\", serialize_with = \"f\"", {"serialize_with"}, "serialize_with"},
      {"deserialize_with = \"f\", with = \"m\"", {"deserialize_with"}, "with"},
      {"skip, skip", {"skip_serializing", "skip_deserializing"}, "skip"},
      {"skip, skip_serializing", {"skip_serializing"}, "skip_serializing"},
      {"skip_deserializing, skip", {"skip_deserializing"}, "skip"},
      {"skip_serializing, skip_serializing", {"skip_serializing"}, "skip_serializing"},
      {"other, other", {"other"}, "other"},
      {"serialize_with = \"f\", serialize_with = \"g\"", {"serialize_with"}, "serialize_with"},
      {"borrow, borrow = \"'a\"", {"borrow"}, "borrow"},
  };
  for (const Case& c : cases) {
    std::string src = std::string("enum E { #[korvu(") + c.attrs + ")] N(&'a str) }";
    std::vector<ErrorText> want;
    for (const std::string& k : c.keywords) {
      want.push_back({"duplicate korvu attribute `" + k + "`", c.at});
    }
    EXPECT_EQ(variant_errors(src), want) << src;
    // The covered text is the same for both occurrences, so the offset has to show that the later
    // one is meant. In `skip, skip` the first stands at 17 and the second at 23, which is what
    // rfind finds.
    for (uint32_t offset : testing::error_offsets(src, variant_step())) {
      EXPECT_EQ(offset, src.rfind(c.at)) << src;
    }
  }
}

TEST(VariantAttrs, NoAttributes) {
  // The raw prefix is dropped from both names. They still count as not explicit, which leaves them
  // open to a later rename rule.
  Variant v = variant("enum E { r#type }");
  EXPECT_EQ(v.name().serialize_name(), "type");
  EXPECT_EQ(v.name().deserialize_name(), "type");
  EXPECT_FALSE(v.name().serialize_explicit());
  EXPECT_FALSE(v.name().deserialize_explicit());
  // The deserialize name is part of this list even when no alias was written, so the list is not
  // empty here.
  EXPECT_EQ(v.aliases(), Strings{"type"});
  EXPECT_EQ(v.rename_all_rules().serialize, RenameRule::None);
  EXPECT_EQ(v.rename_all_rules().deserialize, RenameRule::None);
  // A null pointer means that no bound was written, which callers must tell apart from a bound
  // that holds no predicates.
  EXPECT_EQ(v.ser_bound(), nullptr);
  EXPECT_EQ(v.de_bound(), nullptr);
  EXPECT_FALSE(v.skip_serializing());
  EXPECT_FALSE(v.skip_deserializing());
  EXPECT_FALSE(v.other());
  EXPECT_EQ(v.serialize_with(), nullptr);
  EXPECT_EQ(v.deserialize_with(), nullptr);
  EXPECT_EQ(v.borrow(), nullptr);
}

TEST(VariantAttrs, NamesAndAliases) {
  struct Case {
    const char* attrs;
    const char* ser;
    const char* de;
    Strings aliases;  // as `aliases()` gives them, deserialize name last unless among them
  };
  // The first deserialize rename gives the name and the later ones become aliases: b, then a, is
  // named b and lists a, b. An explicit name is sorted among the aliases, as d before x, while the
  // variant's own V goes last although it would sort before a. After a deserialize rename V is no
  // longer accepted.
  const std::vector<Case> cases = {
      {"rename = \"a\"", "a", "a", {"a"}},
      {"rename(serialize = \"s\")", "s", "V", {"V"}},
      {"rename(deserialize = \"b\", deserialize = \"a\")", "V", "b", {"a", "b"}},
      {"rename(serialize = \"s\", deserialize = \"d\"), alias = \"x\"", "s", "d", {"d", "x"}},
      {"alias = \"b\", alias = \"B\", alias = \"a\", alias = \"b\"",
       "V",
       "V",
       {"B", "a", "b", "V"}},
      {"rename = \"\"", "", "", {""}},
      {"rename = \"b\", rename(deserialize = \"a\")", "b", "b", {"a", "b"}},
      // Split across attributes it reads the same.
      {"alias = \"z\")] #[korvu(rename = \"a\"", "a", "a", {"a", "z"}},
  };
  for (const Case& c : cases) {
    // The fragment is placed inside the parentheses, so a case can close the attribute and open
    // another one. The last case becomes `#[korvu(alias = "z")] #[korvu(rename = "a")] V`.
    std::string src = std::string("enum E { #[korvu(") + c.attrs + ")] V }";
    Variant v = variant(src);
    EXPECT_EQ(v.name().serialize_name(), c.ser) << src;
    EXPECT_EQ(v.name().deserialize_name(), c.de) << src;
    EXPECT_EQ(v.aliases(), c.aliases) << src;
  }
}

TEST(VariantAttrs, RepeatedRenameIsStillAnAlias) {
  // The first rename names both sides; the later one is reported yet still accepted.
  Variant v = variant("enum E { #[korvu(rename = \"a\", rename = \"b\")] V }",
                      {{"duplicate korvu attribute `rename`", "rename"}});
  EXPECT_EQ(v.name().serialize_name(), "a");
  EXPECT_EQ(v.name().deserialize_name(), "a");
  EXPECT_EQ(v.aliases(), (Strings{"a", "b"}));
}

TEST(VariantAttrs, RenameByRulesLeavesExplicitNames) {
  RenameAllRules rules{RenameRule::SnakeCase, RenameRule::ScreamingSnakeCase};

  Variant plain = variant("enum E { FooBar }");
  plain.rename_by_rules(rules);
  EXPECT_EQ(plain.name().serialize_name(), "foo_bar");
  EXPECT_EQ(plain.name().deserialize_name(), "FOO_BAR");

  // Explicitness is tracked for each side. The deserialize name x stays, while the serialize side,
  // which was not named, still follows its rule.
  Variant de_only = variant("enum E { #[korvu(rename(deserialize = \"x\"))] FooBar }");
  de_only.rename_by_rules(rules);
  EXPECT_EQ(de_only.name().serialize_name(), "foo_bar");
  EXPECT_EQ(de_only.name().deserialize_name(), "x");

  // An alias does not make the name explicit, so the rule still applies. The list is built on the
  // renamed v: the old V is gone, and v stands last although it would sort before x.
  Variant aliased = variant("enum E { #[korvu(alias = \"x\")] V }");
  aliased.rename_by_rules(RenameAllRules{RenameRule::SnakeCase, RenameRule::SnakeCase});
  EXPECT_EQ(aliased.name().serialize_name(), "v");
  EXPECT_EQ(aliased.aliases(), (Strings{"x", "v"}));

  // Default rules mean no rule for either side, so the name keeps its spelling.
  Variant none = variant("enum E { FooBar }");
  none.rename_by_rules(RenameAllRules{});
  EXPECT_EQ(none.name().serialize_name(), "FooBar");
}

TEST(VariantAttrs, RulesBoundsFlagsAndWith) {
  Variant rules = variant("enum E { #[korvu(rename_all = \"camelCase\")] V }");
  EXPECT_EQ(rules.rename_all_rules().serialize, RenameRule::CamelCase);
  EXPECT_EQ(rules.rename_all_rules().deserialize, RenameRule::CamelCase);
  Variant de_rule = variant("enum E { #[korvu(rename_all(deserialize = \"snake_case\"))] V }");
  EXPECT_EQ(de_rule.rename_all_rules().serialize, RenameRule::None);
  EXPECT_EQ(de_rule.rename_all_rules().deserialize, RenameRule::SnakeCase);

  // An empty bound is a value: no predicates wanted.
  Variant empty = variant("enum E { #[korvu(bound = \"\")] V }");
  ASSERT_NE(empty.ser_bound(), nullptr);
  ASSERT_NE(empty.de_bound(), nullptr);
  EXPECT_TRUE(empty.ser_bound()->empty());
  EXPECT_TRUE(empty.de_bound()->empty());
  // Naming one side leaves the other null, not empty. The comma separates the predicates, so `T:
  // A, U: B` counts as 2.
  Variant ser = variant("enum E { #[korvu(bound(serialize = \"T: A, U: B\"))] V }");
  ASSERT_NE(ser.ser_bound(), nullptr);
  EXPECT_EQ(ser.ser_bound()->size(), 2u);
  EXPECT_EQ(ser.de_bound(), nullptr);
  // The short form fills both sides from one string, so the same predicate has to appear in each.
  Variant both = variant("enum E { #[korvu(bound = \"T: A\")] V }");
  ASSERT_NE(both.ser_bound(), nullptr);
  ASSERT_NE(both.de_bound(), nullptr);
  EXPECT_EQ(text(both.ser_bound()->front()), text(both.de_bound()->front()));

  // `skip` has no flag of its own; it sets the serialize and the deserialize flag together,
  // whereas `skip_serializing` sets one.
  Variant skip = variant("enum E { #[korvu(skip, other)] V }");
  EXPECT_TRUE(skip.skip_serializing());
  EXPECT_TRUE(skip.skip_deserializing());
  EXPECT_TRUE(skip.other());
  Variant ser_only = variant("enum E { #[korvu(skip_serializing)] V }");
  EXPECT_TRUE(ser_only.skip_serializing());
  EXPECT_FALSE(ser_only.skip_deserializing());

  Variant fns = variant("enum E { #[korvu(serialize_with = \"f\", deserialize_with = \"g\")] V }");
  ASSERT_NE(fns.serialize_with(), nullptr);
  ASSERT_NE(fns.deserialize_with(), nullptr);
  EXPECT_EQ(text(*fns.serialize_with()), "f");
  EXPECT_EQ(text(*fns.deserialize_with()), "g");
}

TEST(VariantAttrs, WithModuleGetsOneSegmentPerSide) {
  std::string src = "enum E { #[korvu(with = \"a::m\")] V }";
  Variant v = variant(src);
  // One module path feeds both sides, and each gets its own function name appended: `a::m` becomes
  // `a::m::serialize` and `a::m::deserialize`. The expected texts have spaces because the printer
  // separates the tokens.
  ASSERT_NE(v.serialize_with(), nullptr);
  ASSERT_NE(v.deserialize_with(), nullptr);
  EXPECT_EQ(text(*v.serialize_with()), "a :: m :: serialize");
  EXPECT_EQ(text(*v.deserialize_with()), "a :: m :: deserialize");
  // The module's own tokens point at the literal, the added segment at the call site.
  const syntax::Path& path = v.deserialize_with()->path;
  ASSERT_EQ(path.segments.size(), 3u);
  // This is the offset of the opening quote, 24, not of the `a` behind it at 25. Both segments of
  // the module share it, because tokens from a string carry the span of the whole literal.
  uint32_t lit = static_cast<uint32_t>(src.find("\"a::m\""));
  EXPECT_EQ(path.segments.items[0].ident.span.lo, lit);
  EXPECT_EQ(path.segments.items[1].ident.span.lo, lit);
  // The added segment exists nowhere in the source, so it has no position there to point at.
  EXPECT_TRUE(path.segments.items[2].ident.span.is_call_site());
  EXPECT_TRUE(path.segments.items[2].arguments.is_none());
}

}  // namespace
}  // namespace korvu::internals::attr

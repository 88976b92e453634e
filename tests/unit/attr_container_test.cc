/*
 * Feeds small item definitions to `Container::from_ast` and checks both the errors it records and
 * the record it builds. Error tests list sources with the expected messages, each paired with the
 * source text the message points at, and run them through `check_cases`, which discards the
 * record. Value tests call `container()`, which compares the recorded errors, in order, with an
 * expected list that is empty by default, then returns the record so its accessors can be read.
 * The last test bypasses the record and calls `is_primitive_path` directly on parsed paths.
 */
#include "src/internals/attr/container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/unit/expect_errors.h"

namespace korvu::internals::attr {
namespace {

using testing::ErrorText;
using testing::kCallSite;

// The built record is dropped on purpose: the tests that use this step look at errors and their
// offsets, not at values.
testing::Step container_step() {
  return [](const Ctxt& cx, const syntax::DeriveInput& item) { Container::from_ast(cx, item); };
}

// The record built from `src`, failing the test when other errors than `expected` were recorded.
Container container(std::string_view src, const std::vector<ErrorText>& expected = {}) {
  // Starts as a default-built record and is overwritten inside the callback below. The callback
  // captures it by reference, so it has to run before this function returns.
  Container c;
  std::vector<ErrorText> errs = testing::expect_errors(
      src,
      [&](const Ctxt& cx, const syntax::DeriveInput& item) { c = Container::from_ast(cx, item); });
  // An EXPECT, not an ASSERT: the function returns a value, and gtest's ASSERT macros work in void
  // functions alone. The record therefore comes back even after a mismatch, and the source is
  // printed to identify the case.
  EXPECT_EQ(errs, expected) << src;
  return c;
}

// Prints a node from its tokens, so expected strings carry the printer's spacing: a path written
// `my::f` reads back as `my :: f`.
std::string text(const auto& node) { return syntax::to_string(syntax::tokens_of(node)); }

void check_cases(const std::vector<testing::ErrorCase>& cases) {
  testing::expect_cases(cases, container_step());
}

// The second string of each expected pair shows where the message lands: on the parenthesised
// field list for tuple structs, on the `enum`, `union` or `struct` keyword for a wrong kind of
// item, and at the call site for a unit struct, which has no field list to point at.
TEST(ContainerAttrs, PlacementRules) {
  const std::string dflt = "#[korvu(default)] can only be used on structs with named fields";
  // The path form of `default` has its own wording, so the message tells the user which of the two
  // spellings was refused.
  const std::string dflt_path =
      "#[korvu(default = \"...\")] can only be used on structs with named fields";
  const std::string tag =
      "#[korvu(tag = \"...\")] can only be used on enums and structs with named fields";
  const std::string untagged = "#[korvu(untagged)] can only be used on enums";
  const std::string content = "#[korvu(content = \"...\")] can only be used on enums";
  // Value checks come before placement checks here too: `tag = 1` on a tuple struct yields the
  // "expected ... to be a string" message alone, without the placement message that `tag = "t"`
  // gets on the same item. An empty `struct S {}` still counts as having named fields.
  check_cases({
      {"#[korvu(default)] struct S { a: u8 }", {}},
      {"#[korvu(default)] struct S {}", {}},
      {"#[korvu(default)] struct S(u8);", {{dflt, "(u8)"}}},
      {"#[korvu(default)] struct S;", {{dflt, std::string(kCallSite)}}},
      {"#[korvu(default)] enum E { A }", {{dflt, "enum"}}},
      {"#[korvu(default)] union U { a: u8 }", {{dflt, "union"}}},
      {"#[korvu(default = \"f\")] struct S(u8, u16);", {{dflt_path, "(u8, u16)"}}},
      {"#[korvu(default = \"f\")] enum E { A }", {{dflt_path, "enum"}}},
      {"#[korvu(default = \"f\")] union U { a: u8 }", {{dflt_path, "union"}}},
      // The value is read first: a malformed one is all that is reported.
      {"#[korvu(default = \"a b\")] enum E { A }", {{"failed to parse path: \"a b\"", "\"a b\""}}},
      {"#[korvu(untagged)] struct S { a: u8 }", {{untagged, "struct"}}},
      {"#[korvu(untagged)] union U { a: u8 }", {{untagged, "union"}}},
      {"#[korvu(untagged)] enum E { A }", {}},
      {"#[korvu(tag = \"t\")] struct S { a: u8 }", {}},
      {"#[korvu(tag = \"t\")] struct S(u8);", {{tag, "(u8)"}}},
      {"#[korvu(tag = \"t\")] struct S;", {{tag, std::string(kCallSite)}}},
      {"#[korvu(tag = \"t\")] union U { a: u8 }", {{tag, "union"}}},
      {"#[korvu(content = \"c\")] struct S { a: u8 }", {{content, "struct"}}},
      {"#[korvu(content = \"c\")] union U { a: u8 }", {{content, "union"}}},
      {"#[korvu(tag = 1)] struct S(u8);",
       {{"expected korvu tag attribute to be a string: `tag = \"...\"`", "1"}}},
  });
}

TEST(ContainerAttrs, UnknownKeywordsAndLiterals) {
  // Builds the message from the path as the parser names it. That name has no spaces, while the
  // paired source text keeps the user's spacing: `a :: b` is reported as `a::b` but still located
  // at `a :: b`.
  auto unknown = [](std::string name) {
    return "unknown korvu container attribute `" + name + "`";
  };
  // A known keyword in the wrong form is treated like an unknown one. `tag` needs a value,
  // `transparent` takes none, and `default` accepts a bare word or a value but no parenthesised
  // list, so each of the other forms ends in the same message.
  check_cases({
      {"#[korvu(tag)] enum E { A }", {{unknown("tag"), "tag"}}},
      {"#[korvu(a :: b)] struct S;", {{unknown("a::b"), "a :: b"}}},
      {"#[korvu(transparent = \"x\")] struct S;", {{unknown("transparent"), "transparent"}}},
      {"#[korvu(default(x))] struct S { a: u8 }", {{unknown("default"), "default"}}},
      {"#[korvu(rename)] struct S;", {{unknown("rename"), "rename"}}},
      // Only the single plain identifier is a keyword.
      {"#[korvu(r#rename = \"x\")] struct S;", {{unknown("r#rename"), "r#rename"}}},
      {"#[korvu(::rename = \"x\")] struct S;", {{unknown("::rename"), "::rename"}}},
      {"#[korvu(korvu::rename = \"x\")] struct S;", {{unknown("korvu::rename"), "korvu::rename"}}},
      {"#[korvu(skip)] struct S;", {{unknown("skip"), "skip"}}},
      {"#[korvu(\"x\")] struct S;", {{"unexpected literal in korvu container attribute", "\"x\""}}},
      // A malformed attribute does not stop the next one from being read.
      {"#[korvu] #[korvu = \"x\"] #[korvu(tag)] enum E { A }",
       {{"expected #[korvu(...)]", "korvu"},
        {"expected #[korvu(...)]", "korvu = \"x\""},
        {unknown("tag"), "tag"}}},
      {"#[doc = \"x\"] #[repr(C)] #[korvu()] struct S;", {}},
  });
}

// Repetition is counted per slot, not per keyword. `rename = "..."` fills a serialize and a
// deserialize slot, so writing it twice gives two errors, while `from` has one slot and gives one.
// Splitting the two sides over separate `rename(...)` items fills each slot once and is accepted.
TEST(ContainerAttrs, DuplicatesReportedOncePerSlot) {
  const std::string dup_rename = "duplicate korvu attribute `rename`";
  // An empty `bound` still occupies its slot: after `bound(serialize = "")`, a full `bound = ""`
  // collides on the serialize side alone and gives one error. With three `transparent` words the
  // first fills the slot and the other two are each reported. The refused `tag` values never fill
  // theirs, so both get the placement message.
  check_cases({
      {"#[korvu(rename = \"a\")] #[korvu(rename = \"b\")] struct S;",
       {{dup_rename, "rename"}, {dup_rename, "rename"}}},
      {"#[korvu(rename(serialize = \"a\"))] #[korvu(rename(serialize = \"b\"))] struct S;",
       {{dup_rename, "rename"}}},
      {"#[korvu(rename(serialize = \"a\"), rename(deserialize = \"b\"))] struct S;", {}},
      {"#[korvu(rename_all = \"camelCase\", rename_all = \"snake_case\")] struct S;",
       {{"duplicate korvu attribute `rename_all`", "rename_all"},
        {"duplicate korvu attribute `rename_all`", "rename_all"}}},
      {"#[korvu(bound = \"\", bound = \"T: A\")] struct S;",
       {{"duplicate korvu attribute `bound`", "bound"},
        {"duplicate korvu attribute `bound`", "bound"}}},
      {"#[korvu(bound(serialize = \"\"), bound = \"\")] struct S;",
       {{"duplicate korvu attribute `bound`", "bound"}}},
      {"#[korvu(transparent, transparent, transparent)] struct S;",
       {{"duplicate korvu attribute `transparent`", "transparent"},
        {"duplicate korvu attribute `transparent`", "transparent"}}},
      {"#[korvu(from = \"A\", from = \"B\")] struct S;",
       {{"duplicate korvu attribute `from`", "from"}}},
      {"#[korvu(crate = \"a\")] #[korvu(crate = \"b\")] struct S;",
       {{"duplicate korvu attribute `crate`", "crate"}}},
      // A refused repetition is not a repetition.
      {"#[korvu(tag = \"a\", tag = \"b\")] struct S(u8);",
       {{"#[korvu(tag = \"...\")] can only be used on enums and structs with named fields", "(u8)"},
        {"#[korvu(tag = \"...\")] can only be used on enums and structs with named fields",
         "(u8)"}}},
  });

  // Both messages of a repeated `rename = "..."` sit at the second `rename`.
  std::string src = "#[korvu(rename = \"a\")] #[korvu(rename = \"b\")] struct S;";
  // `rfind` gives the last occurrence, which is the second keyword because `rename` does not
  // appear in the rest of the source.
  uint32_t second = static_cast<uint32_t>(src.rfind("rename"));
  EXPECT_EQ(testing::error_offsets(src, container_step()), (std::vector<uint32_t>{second, second}));
  Container c = container(src, {{dup_rename, "rename"}, {dup_rename, "rename"}});
  // The first value is kept on both sides; the repeated one is reported and then ignored.
  EXPECT_EQ(c.name().serialize_name(), "a");
  EXPECT_EQ(c.name().deserialize_name(), "a");
}

// The message quotes the literal as it was written in the source, escapes included, so `"a\"b"` is
// not unescaped before it is shown. Each side of the list form is checked separately, and two bad
// sides give two messages.
TEST(ContainerAttrs, RenameRuleMessages) {
  auto unknown = [](std::string r) {
    return "unknown rename rule for #[korvu(rename_all = " + r + ")]";
  };
  // A side repeated inside one list is located at the inner `serialize`, though the message still
  // names the outer `rename_all`.
  check_cases({
      {"#[korvu(rename_all = \"Camel\")] struct S;", {{unknown("\"Camel\""), "\"Camel\""}}},
      {"#[korvu(rename_all(serialize = \"camelCase\", deserialize = \"camel\"))] struct S;",
       {{unknown("\"camel\""), "\"camel\""}}},
      {"#[korvu(rename_all(serialize = \"x\", deserialize = \"y\"))] struct S;",
       {{unknown("\"x\""), "\"x\""}, {unknown("\"y\""), "\"y\""}}},
      {R"(#[korvu(rename_all = "a\"b")] struct S;)", {{unknown(R"("a\"b")"), R"("a\"b")"}}},
      {"#[korvu(rename_all(serialize = \"camelCase\", serialize = \"snake_case\"))] struct S;",
       {{"duplicate korvu attribute `rename_all`", "serialize"}}},
      {"#[korvu(rename_all(foo = \"camelCase\"))] struct S;",
       {{"malformed rename_all attribute, expected `rename_all(serialize = ..., deserialize = "
         "...)`",
         "foo = \"camelCase\""}}},
  });
}

// These checks need the whole set of tagging attributes, so they concern combinations rather than
// single items. A conflict is reported once at each keyword that takes part: `untagged` with `tag`
// gives two errors, and adding `content` gives three with a different message.
TEST(ContainerAttrs, TagDecisions) {
  const std::string both = "enum cannot be both untagged and internally tagged";
  const std::string content_alone =
      "#[korvu(tag = \"...\", content = \"...\")] must be used together";
  const std::string untagged_content = "untagged enum cannot have #[korvu(content = \"...\")]";
  const std::string all = "untagged enum cannot have #[korvu(tag = \"...\", content = \"...\")]";
  const std::string tuple = "#[korvu(tag = \"...\")] cannot be used with tuple variants";
  // A variant with one unnamed field may be tagged internally, but one with zero or several may
  // not. In `A(u8), C(), B(u8, u8)` the first variant passes and `C()` is reported, after which
  // the search stops. In the last row the struct refuses `content`, so only the valid `tag` is
  // left and no "must be used together" message follows.
  check_cases({
      {"#[korvu(untagged, tag = \"t\")] enum E { A }", {{both, "untagged"}, {both, "tag"}}},
      {"#[korvu(content = \"c\")] enum E { A }", {{content_alone, "content"}}},
      {"#[korvu(untagged, content = \"c\")] enum E { A }",
       {{untagged_content, "untagged"}, {untagged_content, "content"}}},
      {"#[korvu(untagged, tag = \"t\", content = \"c\")] enum E { A }",
       {{all, "untagged"}, {all, "tag"}, {all, "content"}}},
      // Only the first offending variant, whole definition including its attributes.
      {"#[korvu(tag = \"t\")] enum E { A(u8), #[doc = \"x\"] B(u8, u8), C() }",
       {{tuple, "#[doc = \"x\"] B(u8, u8)"}}},
      {"#[korvu(tag = \"t\")] enum E { A(u8), C(), B(u8, u8) }", {{tuple, "C()"}}},
      {"#[korvu(tag = \"t\")] enum E { A, B { x: u8 }, C(u8) }", {}},
      // Tuple variants are fine when the content is kept apart from the tag.
      {"#[korvu(tag = \"t\", content = \"c\")] enum E { B(u8, u8) }", {}},
      {"#[korvu(tag = \"t\", content = \"c\")] struct S { a: u8 }",
       {{"#[korvu(content = \"...\")] can only be used on enums", "struct"}}},
  });
}

// The enum requirement is tested with one flag at a time, and the error sits on the item's
// keyword, even for a tuple struct.
TEST(ContainerAttrs, IdentifierDecisions) {
  const std::string both =
      "#[korvu(field_identifier)] and #[korvu(variant_identifier)] cannot both be set";
  // When both flags are set the conflict is the whole report. On a struct it replaces the "can
  // only be used on an enum" message, and the two errors come with `field_identifier` first
  // whichever flag was written first.
  check_cases({
      {"#[korvu(field_identifier)] struct S;",
       {{"#[korvu(field_identifier)] can only be used on an enum", "struct"}}},
      {"#[korvu(field_identifier)] union U { a: u8 }",
       {{"#[korvu(field_identifier)] can only be used on an enum", "union"}}},
      {"#[korvu(variant_identifier)] struct S(u8);",
       {{"#[korvu(variant_identifier)] can only be used on an enum", "struct"}}},
      {"#[korvu(variant_identifier)] union U { a: u8 }",
       {{"#[korvu(variant_identifier)] can only be used on an enum", "union"}}},
      {"#[korvu(variant_identifier, field_identifier)] enum E { A }",
       {{both, "field_identifier"}, {both, "variant_identifier"}}},
      {"#[korvu(field_identifier, variant_identifier)] struct S;",
       {{both, "field_identifier"}, {both, "variant_identifier"}}},
  });
}

// Fixes the order across the phases, since a user reads the messages from top to bottom.
TEST(ContainerAttrs, MessageOrder) {
  // Item messages in source order, then the tag decision, then the identifier decision.
  const std::string both_tag = "enum cannot be both untagged and internally tagged";
  const std::string both_id =
      "#[korvu(field_identifier)] and #[korvu(variant_identifier)] cannot both be set";
  // The conflicting flags are written before the bad `rename` and `nope`, yet their errors come
  // after both. The decisions are taken once the attributes have been read, including those in the
  // second `#[korvu(...)]`.
  check_cases({
      {"#[korvu(field_identifier, variant_identifier, untagged, tag = \"t\", rename = 1)]\n"
       "#[korvu(nope)] enum E { A }",
       {{"expected korvu rename attribute to be a string: `rename = \"...\"`", "1"},
        {"unknown korvu container attribute `nope`", "nope"},
        {both_tag, "untagged"},
        {both_tag, "tag"},
        {both_id, "field_identifier"},
        {both_id, "variant_identifier"}}},
  });
}

// Covers the failures of the value readers: a literal that is not a plain string, and a string
// that does not parse as the required type or path.
TEST(ContainerAttrs, ValueReaderMessages) {
  // Inside a list the hint names the inner key, so a bad `rename(serialize = 1)` suggests
  // `serialize = "..."` while the message still speaks of the `rename` attribute. A byte string
  // such as `b"A"` is not accepted as a string. Type errors repeat the keyword in the message,
  // path errors show the literal alone.
  check_cases({
      {"#[korvu(rename = 1)] struct S;",
       {{"expected korvu rename attribute to be a string: `rename = \"...\"`", "1"}}},
      {"#[korvu(rename(serialize = 1, deserialize = \"b\"))] struct S;",
       {{"expected korvu rename attribute to be a string: `serialize = \"...\"`", "1"}}},
      {"#[korvu(from = \"A B\")] struct S;", {{"failed to parse type: from = \"A B\"", "\"A B\""}}},
      {"#[korvu(into = \"\")] struct S;", {{"failed to parse type: into = \"\"", "\"\""}}},
      {"#[korvu(try_from = b\"A\")] struct S;",
       {{"expected korvu try_from attribute to be a string: `try_from = \"...\"`", "b\"A\""}}},
      {"#[korvu(remote = \"a::\")] struct S;", {{"failed to parse path: \"a::\"", "\"a::\""}}},
      {"#[korvu(crate = \"\")] struct S;", {{"failed to parse path: \"\"", "\"\""}}},
  });
}

// Pins the record of an item without attributes. Optional parts come back as null pointers, and
// the modes at their neutral values.
TEST(ContainerAttrs, DefaultsWithoutAttributes) {
  Container c = container("struct S { a: u8 }");
  EXPECT_EQ(c.name().serialize_name(), "S");
  EXPECT_EQ(c.name().deserialize_name(), "S");
  EXPECT_FALSE(c.name().serialize_explicit());
  EXPECT_FALSE(c.name().deserialize_explicit());
  // The item's own name is in the alias list even when no alias was written, so code that matches
  // names can use this list alone.
  EXPECT_EQ(c.name().deserialize_aliases(), std::vector<std::string>{"S"});
  EXPECT_EQ(c.rename_all_rules().serialize, RenameRule::None);
  EXPECT_EQ(c.rename_all_rules().deserialize, RenameRule::None);
  EXPECT_TRUE(c.default_().is_none());
  EXPECT_EQ(c.ser_bound(), nullptr);
  EXPECT_EQ(c.de_bound(), nullptr);
  EXPECT_TRUE(c.tag().is_external());
  EXPECT_EQ(c.identifier(), IdentifierMode::No);
  EXPECT_EQ(c.type_from(), nullptr);
  EXPECT_EQ(c.type_try_from(), nullptr);
  EXPECT_EQ(c.type_into(), nullptr);
  EXPECT_EQ(c.remote(), nullptr);
  EXPECT_EQ(c.custom_korvu_path(), nullptr);
  EXPECT_FALSE(c.transparent() || c.deny_unknown_fields() || c.has_flatten() || c.is_packed());

  // `custom_korvu_path()` stays null without a `crate` attribute, while `korvu_path()` falls back
  // to `_korvu`. Callers that need a usable path should take the latter.
  syntax::Path korvu = c.korvu_path();
  EXPECT_EQ(text(korvu), "_korvu");
  EXPECT_FALSE(korvu.leading_colon.has_value());
  // The fallback name has no place in the user's source, so it carries the call-site span.
  EXPECT_TRUE(korvu.segments.items.at(0).ident.span.is_call_site());

  // The raw prefix `r#` belongs to the source spelling and is not part of the name: `r#Type`
  // becomes `Type`.
  EXPECT_EQ(container("enum r#Type { A }").name().serialize_name(), "Type");
}

// The two sides are independent. A side that was not renamed keeps the item's name and is not
// marked explicit.
TEST(ContainerAttrs, Names) {
  Container c = container("#[korvu(rename(serialize = \"a\"))] struct S;");
  EXPECT_EQ(c.name().serialize_name(), "a");
  EXPECT_TRUE(c.name().serialize_explicit());
  EXPECT_EQ(c.name().deserialize_name(), "S");
  EXPECT_FALSE(c.name().deserialize_explicit());

  // An empty string is a real name here. The explicit flag, not the text, tells whether the user
  // wrote one.
  c = container("#[korvu(rename = \"\")] struct S;");
  EXPECT_EQ(c.name().serialize_name(), "");
  EXPECT_EQ(c.name().deserialize_name(), "");
  EXPECT_TRUE(c.name().deserialize_explicit());

  // Separate `rename` items combine when they fill different sides, in either order.
  c = container("#[korvu(rename(deserialize = \"d\"), rename(serialize = \"s\"))] struct S;");
  EXPECT_EQ(c.name().serialize_name(), "s");
  EXPECT_EQ(c.name().deserialize_name(), "d");
}

TEST(ContainerAttrs, RenameRules) {
  // The short form sets both sides; the list form below sets just the side it names and leaves the
  // other at `None`.
  Container c = container("#[korvu(rename_all = \"camelCase\")] struct S;");
  EXPECT_EQ(c.rename_all_rules().serialize, RenameRule::CamelCase);
  EXPECT_EQ(c.rename_all_rules().deserialize, RenameRule::CamelCase);

  c = container("#[korvu(rename_all(deserialize = \"SCREAMING-KEBAB-CASE\"))] struct S;");
  EXPECT_EQ(c.rename_all_rules().serialize, RenameRule::None);
  EXPECT_EQ(c.rename_all_rules().deserialize, RenameRule::ScreamingKebabCase);

  // A refused side leaves only that side at its default.
  Container partial = container(
      "#[korvu(rename_all(serialize = \"camelCase\", deserialize = \"camel\"))] struct S;",
      {{"unknown rename rule for #[korvu(rename_all = \"camel\")]", "\"camel\""}});
  EXPECT_EQ(partial.rename_all_rules().serialize, RenameRule::CamelCase);
  EXPECT_EQ(partial.rename_all_rules().deserialize, RenameRule::None);
}

TEST(ContainerAttrs, FlagsDefaultsAndBounds) {
  // Attributes from several `#[korvu(...)]` lists are merged into one record. The trailing comma
  // in the bound is accepted and adds no predicate, so two are expected on each side.
  Container c = container(
      "#[korvu(transparent, deny_unknown_fields, default = \"my::f\")]\n"
      "#[korvu(bound = \"T: A, U: B,\")] struct S<T, U> { a: T, b: U }");
  EXPECT_TRUE(c.transparent());
  EXPECT_TRUE(c.deny_unknown_fields());
  // ASSERT stops the test here if the pointer is null; the next line dereferences it.
  ASSERT_NE(c.default_().path(), nullptr);
  EXPECT_EQ(text(*c.default_().path()), "my :: f");
  ASSERT_NE(c.ser_bound(), nullptr);
  ASSERT_NE(c.de_bound(), nullptr);
  EXPECT_EQ(c.ser_bound()->size(), 2u);
  EXPECT_EQ(c.de_bound()->size(), 2u);
  EXPECT_EQ(text(c.de_bound()->at(1)), "U : B");

  EXPECT_TRUE(container("#[korvu(default)] struct S { a: u8 }").default_().is_type_default());

  // An empty bound is a value: the user asked for no predicates.
  c = container("#[korvu(bound(serialize = \"\"))] struct S;");
  ASSERT_NE(c.ser_bound(), nullptr);
  EXPECT_TRUE(c.ser_bound()->empty());
  EXPECT_EQ(c.de_bound(), nullptr);

  c = container("#[korvu(bound = \"\")] struct S;");
  ASSERT_NE(c.ser_bound(), nullptr);
  ASSERT_NE(c.de_bound(), nullptr);
  EXPECT_TRUE(c.de_bound()->empty());
}

// Follows the tag mode through accepted and refused combinations. A refused attribute counts as
// not written, so the mode is decided from what is left.
TEST(ContainerAttrs, TagModes) {
  // The pointer is read while `c` still holds the struct's record, and not used again after `c` is
  // assigned below.
  const TagMode::Internal* internal = nullptr;
  Container c = container("#[korvu(tag = \"t\")] struct S { a: u8 }");
  internal = c.tag().internal();
  ASSERT_NE(internal, nullptr);
  EXPECT_EQ(internal->tag, "t");

  c = container("#[korvu(tag = \"t\", content = \"c\")] enum E { A(u8, u8) }");
  ASSERT_NE(c.tag().adjacent(), nullptr);
  EXPECT_EQ(c.tag().adjacent()->tag, "t");
  EXPECT_EQ(c.tag().adjacent()->content, "c");

  EXPECT_TRUE(container("#[korvu(untagged)] enum E { A }").tag().is_untagged());

  // A refused content leaves the tag alone; tuple variants do not undo the internal tag.
  Container refused =
      container("#[korvu(tag = \"t\", content = \"c\")] struct S { a: u8 }",
                {{"#[korvu(content = \"...\")] can only be used on enums", "struct"}});
  ASSERT_NE(refused.tag().internal(), nullptr);
  refused =
      container("#[korvu(tag = \"t\")] enum E { B(u8, u8) }",
                {{"#[korvu(tag = \"...\")] cannot be used with tuple variants", "B(u8, u8)"}});
  ASSERT_NE(refused.tag().internal(), nullptr);
  const std::string both = "enum cannot be both untagged and internally tagged";
  // The conflict leaves neither mode in force: the record goes back to the external tag, so later
  // steps still have a valid mode to work with.
  refused = container("#[korvu(untagged, tag = \"t\")] enum E { A }",
                      {{both, "untagged"}, {both, "tag"}});
  EXPECT_TRUE(refused.tag().is_external());
}

// Each flag alone on an enum selects its own mode and records no error, which the helper checks
// through its empty default list.
TEST(ContainerAttrs, IdentifierModes) {
  EXPECT_EQ(container("#[korvu(field_identifier)] enum E { A }").identifier(),
            IdentifierMode::Field);
  EXPECT_EQ(container("#[korvu(variant_identifier)] enum E { A }").identifier(),
            IdentifierMode::Variant);
}

// The conversion attributes take types, so a tuple such as `(A, B)` is valid, while `remote` and
// `crate` take paths. Setting `from` and `try_from` together is accepted at this stage.
TEST(ContainerAttrs, ConversionsRemoteAndCrate) {
  Container c = container(
      "#[korvu(from = \"(A, B)\", try_from = \"Vec<u8>\", into = \"a::B\")]\n"
      "#[korvu(remote = \"Self\", crate = \"my::rt\")] struct S;");
  ASSERT_NE(c.type_from(), nullptr);
  EXPECT_EQ(text(*c.type_from()), "(A , B)");
  ASSERT_NE(c.type_try_from(), nullptr);
  EXPECT_EQ(text(*c.type_try_from()), "Vec < u8 >");
  ASSERT_NE(c.type_into(), nullptr);
  EXPECT_EQ(text(*c.type_into()), "a :: B");

  // `Self` stands for the item's own name, at the name's span.
  std::string src = "#[korvu(remote = \"Self\")] struct Sx;";
  c = container(src);
  ASSERT_NE(c.remote(), nullptr);
  EXPECT_EQ(text(*c.remote()), "Sx");
  // `find` returns the start of the name in the item, not of the string literal. An error raised
  // on the path would then point at the name `Sx`.
  EXPECT_EQ(c.remote()->segments.items.at(0).ident.span.lo, src.find("Sx"));

  // With generic arguments the path is no longer the plain word `Self`, so it is kept as written.
  c = container("#[korvu(remote = \"Self<T>\")] struct S;");
  ASSERT_NE(c.remote(), nullptr);
  EXPECT_EQ(text(*c.remote()), "Self < T >");

  c = container("#[korvu(crate = \"my::rt\")] struct S;");
  ASSERT_NE(c.custom_korvu_path(), nullptr);
  EXPECT_EQ(text(*c.custom_korvu_path()), "my :: rt");
  // Once `crate` is set, both accessors give the user's path and `_korvu` is no longer used.
  EXPECT_EQ(text(c.korvu_path()), "my :: rt");
}

// Packing is read from `repr`, not from a `korvu` attribute. The plain word `packed` counts at the
// top level of the list, with or without an alignment argument. Nested in parentheses, written
// raw, given as a value or found under another attribute path, it is passed over without an error.
TEST(ContainerAttrs, Packed) {
  struct Case {
    const char* src;
    bool packed;
  };
  for (const Case& k : std::vector<Case>{
           {"#[repr(packed)] struct S;", true},
           {"#[repr(C, packed)] struct S;", true},
           {"#[repr(packed(4))] struct S;", true},
           {"#[repr(C)] #[repr(packed)] struct S;", true},
           {"#[repr(C)] struct S;", false},
           {"#[repr] struct S;", false},
           {"#[repr = \"packed\"] struct S;", false},
           {"#[repr((packed))] struct S;", false},
           {"#[repr(r#packed)] struct S;", false},
           {"#[other(packed)] struct S;", false},
           {"#[korvu::repr(packed)] struct S;", false},
       }) {
    EXPECT_EQ(container(k.src).is_packed(), k.packed) << k.src;
  }
}

// The test holds for a single segment without a leading `::` and without arguments. Empty angle
// brackets count as no arguments, but empty parentheses do not.
TEST(ContainerAttrs, PrimitivePath) {
  struct Case {
    const char* src;
    bool primitive;
  };
  for (const Case& k : std::vector<Case>{
           {"Self", true},
           {"Self<>", true},
           {"::Self", false},
           {"a::Self", false},
           {"Self<T>", false},
           {"Self()", false},
           {"Selfish", false},
       }) {
    // Paths are parsed without an item around them. The ASSERTs end the whole test at the first
    // source that fails to lex or parse, because the results are dereferenced afterwards.
    syntax::Result<syntax::TokenStream> ts = syntax::lex(k.src);
    ASSERT_TRUE(ts.ok());
    syntax::Result<syntax::Path> path = syntax::parse_path(*ts);
    ASSERT_TRUE(path.ok()) << k.src;
    EXPECT_EQ(is_primitive_path(*path, "Self"), k.primitive) << k.src;
  }
}

}  // namespace
}  // namespace korvu::internals::attr

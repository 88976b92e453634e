// The validity checks, run through the whole front end: definition text in, the recorded errors
// out as (message, source text the error covers).
#include "src/internals/check.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "src/internals/ast.h"
#include "tests/unit/expect_errors.h"

namespace korvu::internals {
namespace {

using Finding = testing::ErrorText;

// Every error that building the model of `src` records, in recording order, each with the
// source text it covers.
std::vector<Finding> findings(std::string_view src, DeriveKind kind) {
  // The kind is captured by value, so one definition text can be run once per derive direction and
  // give different findings, as several Transparent rows do.
  return testing::expect_errors(src, [kind](const Ctxt& cx, const syntax::DeriveInput& input) {
    // The container that from_ast returns is dropped on purpose. The result of interest is what it
    // recorded in cx, so a definition that builds without complaint yields an empty list.
    ast::Container::from_ast(cx, input, kind);
  });
}

constexpr DeriveKind kSer = DeriveKind::Serialize;
constexpr DeriveKind kDe = DeriveKind::Deserialize;

// One definition and the complete list of errors expected from it. An empty list is a real
// expectation: the definition must be accepted with nothing recorded.
struct Case {
  // Not owned. A row built from a std::string needs that string to stay alive until expect_cases
  // returns.
  const char* src;
  // Compared as a whole vector, so an extra error, a lost one or a change of order fails the row.
  // The second text of each pair must match the covered source exactly, attributes included.
  std::vector<Finding> expected;
  // Kept last with a default so that rows can leave it out; only rows about deserializing name
  // kDe.
  DeriveKind kind = kSer;
};

// EXPECT_EQ rather than ASSERT_EQ lets the remaining rows run after a failure, and the streamed
// source tells which row failed.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(findings(c.src, c.kind), c.expected) << c.src;
}

TEST(Check, Getter) {
  // These sources are named because each serves twice: as the input and as the text the error must
  // cover. A misplaced getter is reported on the whole item, not on the field that carries it.
  const char* s1 = R"(struct S { #[korvu(getter = "f")] a: u8 })";
  const char* e1 = R"(enum E { A { #[korvu(getter = "f")] a: u8 } })";
  // A remote attribute makes a getter legal on a struct but not on an enum, so this gets the same
  // message as e1, which has no remote.
  const char* e2 = R"(#[korvu(remote = "R")] enum E { A(#[korvu(getter = "f")] u8) })";
  expect_cases({
      {s1,
       {{"#[korvu(getter = \"...\")] can only be used in structs that have "
         "#[korvu(remote = \"...\")]",
         s1}}},
      {R"(#[korvu(remote = "R")] struct S { #[korvu(getter = "f")] a: u8 })", {}},
      {e1, {{"#[korvu(getter = \"...\")] is not allowed in an enum", e1}}},
      {e2, {{"#[korvu(getter = \"...\")] is not allowed in an enum", e2}}},
  });
}

// The wording follows the number of unnamed fields: two give the tuple message, one gives the
// newtype message. The covered text is the whole field, from its attribute through `pub` to the
// type.
TEST(Check, Flatten) {
  expect_cases({
      {"struct S(#[korvu(flatten)] u8, u8);",
       {{"#[korvu(flatten)] cannot be used on tuple structs", "#[korvu(flatten)] u8"}}},
      {"struct S(#[korvu(flatten)] pub u8);",
       {{"#[korvu(flatten)] cannot be used on newtype structs", "#[korvu(flatten)] pub u8"}}},
      {"struct S { #[korvu(flatten)] m: M }", {}},
      // The fields of tuple and newtype variants too, each with its own list's shape.
      {"enum E { A(u8, #[korvu(flatten)] M), B(#[korvu(flatten)] M), C { #[korvu(flatten)] m: M } "
       "}",
       {{"#[korvu(flatten)] cannot be used on tuple structs", "#[korvu(flatten)] M"},
        {"#[korvu(flatten)] cannot be used on newtype structs", "#[korvu(flatten)] M"}}},
  });
}

TEST(Check, Identifier) {
  // When several rules are broken by one variant, a single message is expected. `other` on a first
  // variant of an untagged enum gets only the untagged message, and `other` on a first struct
  // variant gets only the unit variant message, with nothing about position. Note also that `C()`
  // has no fields and yet does not count as a unit variant.
  expect_cases({
      {"enum E { #[korvu(other)] A, B }",
       {{"#[korvu(other)] must be on the last variant", "#[korvu(other)] A"}}},
      {"enum E { A, #[korvu(other)] B }", {}},
      {"#[korvu(untagged)] enum E { #[korvu(other)] A, B }",
       {{"#[korvu(other)] cannot appear on untagged enum", "#[korvu(other)] A"}}},
      {"#[korvu(untagged)] enum E { A, #[korvu(other)] B }",
       {{"#[korvu(other)] cannot appear on untagged enum", "#[korvu(other)] B"}}},
      {"enum E { A, #[korvu(other)] B(u8) }",
       {{"#[korvu(other)] must be on a unit variant", "#[korvu(other)] B(u8)"}}},
      {"enum E { #[korvu(other)] A { x: u8 }, B }",
       {{"#[korvu(other)] must be on a unit variant", "#[korvu(other)] A { x: u8 }"}}},
      {"enum E { A(u8), B { x: u8 } }", {}},
      // Variant identifiers: unit variants only, and no catch-all.
      {"#[korvu(variant_identifier)] enum E { A, B }", {}},
      {"#[korvu(variant_identifier)] enum E { A, #[korvu(other)] B }",
       {{"#[korvu(other)] may not be used on a variant identifier", "#[korvu(other)] B"}}},
      {"#[korvu(variant_identifier)] enum E { A(u8), B, C() }",
       {{"#[korvu(variant_identifier)] may only contain unit variants", "A(u8)"},
        {"#[korvu(variant_identifier)] may only contain unit variants", "C()"}}},
      // Field identifiers: a newtype or an `other` variant catches the rest, in last place.
      {"#[korvu(field_identifier)] enum E { A, B(String) }", {}},
      {"#[korvu(field_identifier)] enum E { A, #[korvu(other)] B }", {}},
      {"#[korvu(field_identifier)] enum E { B(String), A }",
       {{"`B` must be the last variant", "B(String)"}}},
      {"#[korvu(field_identifier)] enum E { #[korvu(other)] O, A }",
       {{"#[korvu(other)] must be on the last variant", "#[korvu(other)] O"}}},
      {"#[korvu(field_identifier)] enum E { A, #[korvu(other)] O(u8) }",
       {{"#[korvu(other)] must be on a unit variant", "#[korvu(other)] O(u8)"}}},
      {"#[korvu(field_identifier)] enum E { A { x: u8 }, B(u8, u8), C }",
       {{"#[korvu(field_identifier)] may only contain unit variants", "A { x: u8 }"},
        {"#[korvu(field_identifier)] may only contain unit variants", "B(u8, u8)"}}},
  });
}

TEST(Check, VariantSkipAttrs) {
  // Both heads end in "and " so that a tail naming the clashing attribute completes the message.
  // The two differ only in the direction they speak about.
  const char* ser = "variant `A` cannot have both #[korvu(serialize_with)] and ";
  const char* de = "variant `A` cannot have both #[korvu(deserialize_with)] and ";
  auto msg = [](const char* head, const char* tail) { return std::string(head) + tail; };

  const char* v1 = R"(#[korvu(serialize_with = "f", skip_serializing)] A(u8))";
  // Two fields show how the errors multiply: the first field breaks two rules and the second
  // breaks one, giving three errors. Unnamed fields are reported by index, as `#0`, and named ones
  // in backquotes, as in v3.
  const char* v2 =
      R"(#[korvu(serialize_with = "f")] A(#[korvu(skip_serializing, skip_serializing_if = "p")] u8, #[korvu(skip_serializing)] u8))";
  // `with` and `skip` set both sides, on the variant and on its field.
  const char* v3 = R"(#[korvu(with = "m", skip)] A { #[korvu(skip)] x: u8 })";
  // This and v5 pair a custom function for one direction with a skip for the other. The directions
  // are checked separately, so neither is a conflict.
  const char* v4 = R"(#[korvu(deserialize_with = "f")] A { #[korvu(skip_serializing)] x: u8 })";
  const char* v5 = R"(#[korvu(serialize_with = "f")] A { #[korvu(skip_deserializing)] x: u8 })";
  // The variant is embedded unchanged, because the errors cover the whole variant even when the
  // clashing attribute sits on one of its fields. The bare variant text is therefore the expected
  // span.
  auto in_enum = [](const char* v) { return std::string("enum E { ") + v + " }"; };
  // Named strings, since the rows below keep only the pointers from c_str().
  const std::string e1 = in_enum(v1), e2 = in_enum(v2), e3 = in_enum(v3), e4 = in_enum(v4),
                    e5 = in_enum(v5);
  // For e3 the order is part of the test: both serialize errors, variant before field, come ahead
  // of both deserialize errors.
  expect_cases({
      {e1.c_str(), {{msg(ser, "#[korvu(skip_serializing)]"), v1}}},
      {e2.c_str(),
       {{msg(ser, "a field #0 marked with #[korvu(skip_serializing)]"), v2},
        {msg(ser, "a field #0 marked with #[korvu(skip_serializing_if)]"), v2},
        {msg(ser, "a field #1 marked with #[korvu(skip_serializing)]"), v2}}},
      {e3.c_str(),
       {{msg(ser, "#[korvu(skip_serializing)]"), v3},
        {msg(ser, "a field `x` marked with #[korvu(skip_serializing)]"), v3},
        {msg(de, "#[korvu(skip_deserializing)]"), v3},
        {msg(de, "a field `x` marked with #[korvu(skip_deserializing)]"), v3}}},
      {e4.c_str(), {}},
      {e5.c_str(), {}},
  });
}

TEST(Check, InternalTagFieldNameConflict) {
  const char* conflict = "variant field name `kind` conflicts with internal tag";
  // A field clashes through its serialized name, its deserialized name or an alias. In the second
  // row the rename moves the name to `k`, but the alias still brings `kind` back.
  const std::pair<const char*, const char*> conflicting[] = {
      {R"(#[korvu(tag = "kind")] enum E { A { kind: u8 } })", conflict},
      {R"(#[korvu(tag = "kind")] enum E { A { #[korvu(rename = "k", alias = "kind")] x: u8 } })",
       conflict},
      // Skipped on one side only: the other side still clashes.
      {R"(#[korvu(tag = "kind")] enum E { A { #[korvu(skip_serializing)] kind: u8 } })", conflict},
      {R"(#[korvu(tag = "kind")] enum E { A { #[korvu(skip_deserializing)] kind: u8 } })",
       conflict},
      {R"(#[korvu(tag = "kind")] enum E { A { #[korvu(rename(deserialize = "kind"))] x: u8 } })",
       conflict},
      // Names are compared after the variant's own rename_all.
      {R"(#[korvu(tag = "kindName")] enum E { #[korvu(rename_all = "camelCase")] A { kind_name: u8 } })",
       "variant field name `kindName` conflicts with internal tag"},
  };
  for (const auto& [src, msg] : conflicting) {
    // Everything runs as a serialize derive, including rows where only the deserialize name
    // clashes, so the check looks at both directions whatever is being derived. The error covers
    // the whole item.
    EXPECT_EQ(findings(src, kSer), (std::vector<Finding>{{msg, src}})) << src;
  }
  // A field is harmless when each direction is either skipped or renamed away from the tag. The
  // third row mixes the two: serializing is skipped and deserializing uses `k`. The last row shows
  // that the comparison is case-sensitive.
  expect_cases({
      {R"(#[korvu(tag = "kind")] enum E { A { #[korvu(rename = "k")] kind: u8 } })", {}},
      {R"(#[korvu(tag = "kind")] enum E { A { #[korvu(skip)] kind: u8 } })", {}},
      {R"(#[korvu(tag = "kind")] enum E { A { #[korvu(skip_serializing, rename(deserialize = "k"))] kind: u8 } })",
       {}},
      // Only struct variants are examined: the newtype's field is named "0" too.
      {R"(#[korvu(tag = "0")] enum E { A(u8), B })", {}},
      {R"(#[korvu(tag = "0")] enum E { A(u8, u8) })",
       {{"#[korvu(tag = \"...\")] cannot be used with tuple variants", "A(u8, u8)"}}},
      // The container's rename_all reaches variant names only, not their fields.
      {R"(#[korvu(tag = "kindName", rename_all = "camelCase")] enum E { A { kind_name: u8 } })",
       {}},
      {R"(#[korvu(tag = "Kind")] enum E { A { kind: u8 } })", {}},
  });
  // At most one message per derive.
  const char* many = R"(#[korvu(tag = "kind")] enum E { A { kind: u8, x: u8 }, B { kind: u8 } })";
  // Both A and B have a field named `kind`, yet one error is expected.
  EXPECT_EQ(findings(many, kSer), (std::vector<Finding>{{conflict, many}}));
}

TEST(Check, AdjacentTagConflict) {
  // The clash is between the two container attributes themselves, so the error covers the whole
  // item and the variant plays no part.
  const char* same = R"(#[korvu(tag = "t", content = "t")] enum E { A(u8) })";
  expect_cases({
      {same, {{"enum tags `t` for type and content conflict with each other", same}}},
      {R"(#[korvu(tag = "t", content = "c")] enum E { A(u8) })", {}},
  });
}

TEST(Check, Transparent) {
  // The two directions word this differently because a default rules a field out only when
  // deserializing.
  const char* none_ser = "#[korvu(transparent)] requires at least one field that is not skipped";
  const char* none_de =
      "#[korvu(transparent)] requires at least one field that is neither skipped nor has a "
      "default";
  // Neither field can be the transparent one: `a` is skipped and `b` is a PhantomData. The result
  // is the same refusal in both directions, each with its own wording.
  const char* skipped =
      "#[korvu(transparent)] struct S { #[korvu(skip)] a: u8, b: PhantomData<T> }";
  const char* defaulted = "#[korvu(transparent)] struct S { #[korvu(default)] a: u8 }";
  // PhantomData is not counted, which leaves `a`, `c` and `d` as candidates. Two of them are
  // surplus, but the error is recorded once.
  const char* two = "#[korvu(transparent)] struct S { a: u8, b: PhantomData<T>, c: u8, d: u8 }";
  const char* unit = "#[korvu(transparent)] struct S;";
  // Unlike the unit struct above, an empty tuple struct is not refused for its shape. It goes on
  // to the search for a field and fails there.
  const char* empty = "#[korvu(transparent)] struct S();";
  const char* phantom = "#[korvu(transparent)] struct S(std::marker::PhantomData<T>);";
  const char* on_enum = R"(#[korvu(transparent, into = "X")] enum E { A(u8) })";
  const char* three = R"(#[korvu(transparent, from = "X", try_from = "Y")] struct S(u8);)";
  // The attributes are written out of order deliberately. The errors still come as from, try_from,
  // into, then the unit struct, then the from/try_from pair, so the order follows the checks and
  // not the source.
  const char* all = R"(#[korvu(into = "Z", transparent, try_from = "Y", from = "X")] struct S;)";
  expect_cases({
      {"#[korvu(transparent)] struct S { a: u8, b: PhantomData<T> }", {}},
      {"#[korvu(transparent)] struct S { a: u8, b: PhantomData<T> }", {}, kDe},
      {skipped, {{none_ser, skipped}}},
      {skipped, {{none_de, skipped}}, kDe},
      // A default keeps the field from being the one deserialized, but it is still serialized.
      {defaulted, {}},
      {defaulted, {{none_de, defaulted}}, kDe},
      {"#[korvu(transparent)] struct S { #[korvu(skip_serializing)] a: u8 }", {}, kDe},
      {two, {{"#[korvu(transparent)] requires struct to have at most one transparent field", two}}},
      {unit, {{"#[korvu(transparent)] is not allowed on a unit struct", unit}}},
      {empty, {{none_ser, empty}}},
      {phantom, {{none_de, phantom}}, kDe},
      {on_enum,
       {{"#[korvu(transparent)] is not allowed with #[korvu(into = \"...\")]", on_enum},
        {"#[korvu(transparent)] is not allowed on an enum", on_enum}}},
      {three,
       {{"#[korvu(transparent)] is not allowed with #[korvu(from = \"...\")]", three},
        {"#[korvu(transparent)] is not allowed with #[korvu(try_from = \"...\")]", three},
        {"#[korvu(from = \"...\")] and #[korvu(try_from = \"...\")] conflict with each other",
         three}}},
      {all,
       {{"#[korvu(transparent)] is not allowed with #[korvu(from = \"...\")]", all},
        {"#[korvu(transparent)] is not allowed with #[korvu(try_from = \"...\")]", all},
        {"#[korvu(transparent)] is not allowed with #[korvu(into = \"...\")]", all},
        {"#[korvu(transparent)] is not allowed on a unit struct", all},
        {"#[korvu(from = \"...\")] and #[korvu(try_from = \"...\")] conflict with each other",
         all}}},
  });
}

TEST(Check, FromAndTryFrom) {
  const char* both = R"(#[korvu(from = "X", try_from = "Y")] enum E { A })";
  // Only from and try_from exclude each other; from and into serve opposite directions and can be
  // combined.
  expect_cases({
      {both,
       {{"#[korvu(from = \"...\")] and #[korvu(try_from = \"...\")] conflict with each other",
         both}}},
      {R"(#[korvu(from = "X", into = "Y")] struct S(u8);)", {}},
  });
}

// Attribute errors come first (container, then each variant followed by its fields), then the
// checks in their order; a union stops after its message.
TEST(Check, RecordingOrder) {
  // An unknown attribute does not stop the rest of its list from being read: the tags after
  // `bogus_c` and the flatten after `bogus_f` still lead to their own errors. `bogus_f` is
  // expected before `bogus_w` because B's field is read before variant C.
  const char* src =
      R"(#[korvu(bogus_c, tag = "t", content = "t")] enum E { #[korvu(other)] A, #[korvu(bogus_v)] B(#[korvu(bogus_f, flatten)] u8), #[korvu(bogus_w)] C })";
  EXPECT_EQ(
      findings(src, kSer),
      (std::vector<Finding>{
          {"unknown korvu container attribute `bogus_c`", "bogus_c"},
          {"unknown korvu variant attribute `bogus_v`", "bogus_v"},
          {"unknown korvu field attribute `bogus_f`", "bogus_f"},
          {"unknown korvu variant attribute `bogus_w`", "bogus_w"},
          {"#[korvu(flatten)] cannot be used on newtype structs", "#[korvu(bogus_f, flatten)] u8"},
          {"#[korvu(other)] must be on the last variant", "#[korvu(other)] A"},
          {"enum tags `t` for type and content conflict with each other", src},
      }));

  const char* u = "#[korvu(bogus)] union U { #[korvu(bogus_f)] a: u8 }";
  // The container attribute is still reported, but `bogus_f` is not, since the fields of a union
  // are never examined.
  EXPECT_EQ(findings(u, kSer),
            (std::vector<Finding>{{"unknown korvu container attribute `bogus`", "bogus"},
                                  {"Korvu does not support derive for unions", u}}));
}

}  // namespace
}  // namespace korvu::internals

// The generated key type `__Field` and the identifier visitor methods, compared as token
// sequences with the Rust they should be.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/de/identifier.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"
#include "syntax/template.h"
#include "tests/unit/de_enum_testing.h"
#include "tests/unit/de_model.h"

namespace korvu::de {
namespace {

using syntax::TokenStream;
using testing::method_of;
using testing::rust;
using testing::text;

// The container attributes of a definition, as the model marks them (flatten included).
attr::Container cattrs_of(std::string_view src) {
  // Without a container in the model the attributes are default ones. The result is returned by
  // value because the model ends with this call.
  testing::DeModel m(src);
  return m.cont ? m.cattrs() : attr::Container();
}

// `accepted` is passed on as given and `name` is not added to it, so each entry in these tests
// lists its own name there too.
IdentifierEntry entry(std::string name, std::string ident, std::vector<std::string> accepted) {
  return IdentifierEntry{std::move(name), syntax::ident(ident), std::move(accepted)};
}

// The identifiers skip `__field1` on purpose: a generator that took numbers from identifiers
// instead of positions would fail with this list.
const std::vector<IdentifierEntry> kTwoFields = {entry("a", "__field0", {"a"}),
                                                 entry("c", "__field2", {"c"})};

// The common tail of every `__Field` block.
std::string field_items(std::string_view lt, std::string_view variants, std::string_view methods) {
  // `lt` is either empty or `<'de>` and goes in three places that must agree: the enum, the
  // visitor's `Value` and the type of the `Deserialize` impl. `methods` is plain Rust source,
  // since `rust` is applied once here to the assembled whole.
  return rust("#[allow(non_camel_case_types)] enum __Field " + std::string(lt) + " { " +
              std::string(variants) +
              " } struct __FieldVisitor;"
              "impl<'de> _korvu::de::Visitor<'de> for __FieldVisitor {"
              "  type Value = __Field " +
              std::string(lt) + ";" + std::string(methods) +
              "}"
              "impl<'de> _korvu::Deserialize<'de> for __Field " +
              std::string(lt) +
              " {"
              "  #[inline]"
              "  fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, "
              "      __D::Error>"
              "  where __D: _korvu::Deserializer<'de>,"
              "  { _korvu::Deserializer::deserialize_identifier(__deserializer, __FieldVisitor) }"
              "}");
}

// This is the wording for field lists; variant lists say "variant identifier" and are spelled out
// where they are tested.
constexpr std::string_view kExpecting =
    "fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
    "  -> _korvu::export::fmt::Result"
    "{ _korvu::export::Formatter::write_str(__formatter, \"field identifier\") }";

// Ends after the comma of the `where` clause, so the caller appends the body with its braces. The
// argument is called `__value`, the name that the bodies below rely on.
std::string sig(std::string_view method, std::string_view ty) {
  return "fn " + std::string(method) + "<__E>(self, __value: " + std::string(ty) +
         ") -> _korvu::export::Result<Self::Value, __E> where __E: _korvu::de::Error,";
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// `fn method(..) { match __value { <arms> _ => <last> } }`.
std::string matching(std::string_view method, std::string_view ty, const std::string& arms,
                     std::string_view last) {
  // Each arm in `arms` brings its own comma, and `last` must be either a braced block or end in a
  // comma. With empty `arms` only the `_` arm is left.
  return sig(method, ty) + "{ match __value {" + arms + " _ => " + std::string(last) + " } }";
}
// `"name" => Ok(target::ident),` per pair, the names as byte strings with `bytes`.
std::string name_arms(const Pairs& pairs, bool bytes = false, std::string_view target = "__Field") {
  // For example, the pair `a`, `__field0` with `bytes` gives `b"a" =>
  // _korvu::export::Ok(__Field::__field0),`. Names go in unescaped, so they must not contain
  // quotes or backslashes. Repeated names are kept, in order.
  std::string out;
  for (const auto& [name, ident] : pairs) {
    out += (bytes ? "b\"" : "\"") + name + "\" => _korvu::export::Ok(" + std::string(target) +
           "::" + ident + "),";
  }
  return out;
}
// `visit_u64` numbering `idents` in order.
std::string numeric(const std::vector<std::string>& idents, std::string_view msg,
                    std::string_view target = "__Field") {
  std::string arms;
  // The number is the position `k`: `__field0, __field2` become `0u64` and `1u64`, not 0 and 2.
  for (size_t k = 0; k < idents.size(); ++k) {
    arms += std::to_string(k) + "u64 => _korvu::export::Ok(" + std::string(target) +
            "::" + idents[k] + "),";
  }
  // A number outside the list is an `invalid_value` error. The upper bound in `msg` comes from the
  // caller and is not computed from `idents`, so the two have to be kept in step.
  return matching("visit_u64", "u64", arms,
                  "_korvu::export::Err(_korvu::de::Error::invalid_value("
                  "_korvu::de::Unexpected::Unsigned(__value), &\"" +
                      std::string(msg) + "\",)),");
}

// The `enum __Field` item.
std::string field_enum(const CodeFragment& f) { return testing::piece(f, {"enum", "__Field"}); }

// Fallthrough for field lists that tolerate unknown names; being a block, it needs no comma after
// it.
constexpr std::string_view kIgnore = "{ _korvu::export::Ok(__Field::__ignore) }";

TEST(DeGeneratedIdentifier, FieldListIgnoresUnknownNames) {
  // Numbers are positions in the list (a skipped field in between leaves a gap in the names, not
  // in the numbers); unknown names become `__ignore`.
  CodeFragment f =
      deserialize_generated_identifier(kTwoFields, cattrs_of("struct S;"), false, std::nullopt);
  // The result is several items, an enum, a struct and two impls, which could not stand as a
  // single expression.
  EXPECT_EQ(f.kind, CodeFragment::Kind::Block);
  const Pairs names = {{"a", "__field0"}, {"c", "__field2"}};
  // The full text is compared, so this also fixes the order of the methods: `expecting`,
  // `visit_u64`, `visit_str`, `visit_bytes`.
  EXPECT_EQ(text(f),
            field_items("", "__field0, __field2, __ignore,",
                        std::string(kExpecting) +
                            numeric({"__field0", "__field2"}, "field index 0 <= i < 2") +
                            matching("visit_str", "&str", name_arms(names), kIgnore) +
                            matching("visit_bytes", "&[u8]", name_arms(names, true), kIgnore)));

  // An empty list still has the error arm and the `_` arms.
  EXPECT_EQ(
      text(deserialize_generated_identifier({}, cattrs_of("struct S {}"), false, std::nullopt)),
      field_items("", "__ignore,",
                  std::string(kExpecting) + numeric({}, "field index 0 <= i < 0") +
                      matching("visit_str", "&str", "", kIgnore) +
                      matching("visit_bytes", "&[u8]", "", kIgnore)));
}

TEST(DeGeneratedIdentifier, StrictListsReportUnknownNamesAsText) {
  // `deny_unknown_fields` on a field list, and any variant list without `other`: no extra case,
  // the error names the list constant, and a byte name is first made text.
  const Pairs names = {{"a", "__field0"}, {"c", "__field2"}};
  // The third argument picks the wording and error of a field list (`false`) or a variant list
  // (`true`); the last is the position of the `other` entry, if there is one.
  CodeFragment deny = deserialize_generated_identifier(
      kTwoFields, cattrs_of("#[korvu(deny_unknown_fields)] struct S;"), false, std::nullopt);
  EXPECT_EQ(field_enum(deny), rust("enum __Field { __field0, __field2, }"));
  EXPECT_EQ(
      method_of(deny, "visit_str"),
      rust(matching("visit_str", "&str", name_arms(names),
                    "{ _korvu::export::Err(_korvu::de::Error::unknown_field(__value, FIELDS)) }")));
  // The lossy conversion replaces invalid UTF-8 instead of failing, so even a malformed byte name
  // can be reported. It shadows `__value`, which leaves the error expression the same as in
  // `visit_str`.
  EXPECT_EQ(
      method_of(deny, "visit_bytes"),
      rust(matching("visit_bytes", "&[u8]", name_arms(names, true),
                    "{ let __value = &_korvu::export::from_utf8_lossy(__value);"
                    "  _korvu::export::Err(_korvu::de::Error::unknown_field(__value, FIELDS)) }")));

  // No attribute is needed to make a variant list strict, unlike the field list above.
  CodeFragment variants = deserialize_generated_identifier(
      {entry("A", "__field0", {"A"})}, cattrs_of("enum E {}"), true, std::nullopt);
  EXPECT_EQ(field_enum(variants), rust("enum __Field { __field0, }"));
  EXPECT_EQ(method_of(variants, "expecting"),
            rust("fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
                 "  -> _korvu::export::fmt::Result"
                 "{ _korvu::export::Formatter::write_str(__formatter, \"variant identifier\") }"));
  EXPECT_EQ(method_of(variants, "visit_u64"),
            rust(numeric({"__field0"}, "variant index 0 <= i < 1")));
  EXPECT_EQ(method_of(variants, "visit_bytes"),
            rust(matching(
                "visit_bytes", "&[u8]", name_arms({{"A", "__field0"}}, true),
                "{ let __value = &_korvu::export::from_utf8_lossy(__value);"
                "  _korvu::export::Err(_korvu::de::Error::unknown_variant(__value, VARIANTS)) }")));

  // With no variants the enum has no cases at all, whereas an empty field list still has
  // `__ignore`.
  EXPECT_EQ(
      field_enum(deserialize_generated_identifier({}, cattrs_of("enum E {}"), true, std::nullopt)),
      rust("enum __Field { }"));
}

TEST(DeGeneratedIdentifier, OtherTakesEveryUnknownNameButNoUnknownNumber) {
  const std::vector<IdentifierEntry> entries = {
      entry("A", "__field0", {"A"}), entry("B", "__field1", {"B"}), entry("C", "__field3", {"C"}),
      entry("D", "__field4", {"D"})};
  // The 2 is a position in `entries`, so it selects `C` with `__field3`, not an identifier ending
  // in 2.
  CodeFragment f = deserialize_generated_identifier(entries, cattrs_of("enum E {}"), true, 2);
  EXPECT_EQ(field_enum(f), rust("enum __Field { __field0, __field1, __field3, __field4, }"));
  // Number 2 gives `__field3` as the entry's ordinary number, but 4 is an `invalid_value` error
  // and does not fall through to it.
  EXPECT_EQ(
      method_of(f, "visit_u64"),
      rust(numeric({"__field0", "__field1", "__field3", "__field4"}, "variant index 0 <= i < 4")));
  // The name is not reported, so a byte name is not made text.
  EXPECT_EQ(
      method_of(f, "visit_bytes"),
      rust(matching(
          "visit_bytes", "&[u8]",
          name_arms({{"A", "__field0"}, {"B", "__field1"}, {"C", "__field3"}, {"D", "__field4"}},
                    true),
          "{ _korvu::export::Ok(__Field::__field3) }")));
}

// Rust takes the first arm that matches, so the shared name `x` selects `__field0`; the later arm
// for `__field1` is still generated.
TEST(DeGeneratedIdentifier, AliasesAreNamesOfOneEntry) {
  // Accepted names in the entry's order (aliases sorted, then the name), the same name in two
  // entries in list order; one number per entry.
  const std::vector<IdentifierEntry> entries = {entry("z", "__field0", {"x", "y", "z"}),
                                                entry("x", "__field1", {"x"})};
  CodeFragment f =
      deserialize_generated_identifier(entries, cattrs_of("struct S;"), false, std::nullopt);
  EXPECT_EQ(
      method_of(f, "visit_str"),
      rust(matching(
          "visit_str", "&str",
          name_arms({{"x", "__field0"}, {"y", "__field0"}, {"z", "__field0"}, {"x", "__field1"}}),
          kIgnore)));
  // Four accepted names but two entries, so the valid numbers are 0 and 1.
  EXPECT_EQ(method_of(f, "visit_u64"),
            rust(numeric({"__field0", "__field1"}, "field index 0 <= i < 2")));
}

TEST(DeGeneratedIdentifier, FlattenCapturesEveryUnknownKeyEvenWhenDenied) {
  // Field lists of a container with a flattened field keep unknown keys, numbers included, for
  // the flattened fields; its variant list does not.
  const attr::Container cattrs = cattrs_of(
      "#[korvu(deny_unknown_fields)] enum E { A { #[korvu(flatten)] m: M }, B { x: u8 } }");
  const std::vector<IdentifierEntry> entries = {entry("x", "__field0", {"x"})};
  std::string capturing;
  // Columns are the visitor method, its argument type and the `Content` case that stores the
  // value. `visit_u64` is among them, so with capturing on, a number is stored as a key and not
  // looked up as a position.
  const char* kCaptured[][3] = {
      {"visit_bool", "bool", "Bool"}, {"visit_i8", "i8", "I8"},    {"visit_i16", "i16", "I16"},
      {"visit_i32", "i32", "I32"},    {"visit_i64", "i64", "I64"}, {"visit_u8", "u8", "U8"},
      {"visit_u16", "u16", "U16"},    {"visit_u32", "u32", "U32"}, {"visit_u64", "u64", "U64"},
      {"visit_f32", "f32", "F32"},    {"visit_f64", "f64", "F64"}, {"visit_char", "char", "Char"}};
  // The methods are joined in table order, and the full comparison below depends on that order.
  for (const auto& row : kCaptured) {
    capturing += sig(row[0], row[1]) +
                 "{ _korvu::export::Ok(__Field::__other(_korvu::private::de::Content::" + row[2] +
                 "(__value))) }";
  }
  // Builds the fallthrough that first turns the name into `Content`, shadowing `__value`, and then
  // wraps it in `__other`. `let` is just the initializer text.
  auto kept = [](std::string_view let) {
    return "{ let __value = " + std::string(let) +
           "; _korvu::export::Ok(__Field::__other(__value)) }";
  };
  // Known names are still matched first: `x` gives `__field0` in all four string and byte methods,
  // and only the fallthrough differs between them.
  const std::string str = name_arms({{"x", "__field0"}});
  const std::string bytes = name_arms({{"x", "__field0"}}, true);
  // Borrowed input lives for `'de` and is kept by reference as `Str` or `Bytes`, which is why the
  // enum carries the lifetime. `visit_str` and `visit_bytes` get data that may not live that long,
  // so they copy it into `String` or `ByteBuf`. `visit_unit` is written out because it takes no
  // value and `sig` cannot express it.
  EXPECT_EQ(text(deserialize_generated_identifier(entries, cattrs, false, std::nullopt)),
            field_items(
                "<'de>", "__field0, __other(_korvu::private::de::Content<'de>),",
                std::string(kExpecting) + capturing +
                    "fn visit_unit<__E>(self) -> _korvu::export::Result<Self::Value, __E>"
                    "where __E: _korvu::de::Error,"
                    "{ _korvu::export::Ok(__Field::__other(_korvu::private::de::Content::Unit)) }" +
                    matching("visit_borrowed_str", "&'de str", str,
                             kept("_korvu::private::de::Content::Str(__value)")) +
                    matching("visit_borrowed_bytes", "&'de [u8]", bytes,
                             kept("_korvu::private::de::Content::Bytes(__value)")) +
                    matching("visit_str", "&str", str,
                             kept("_korvu::private::de::Content::String("
                                  "_korvu::export::ToString::to_string(__value))")) +
                    matching("visit_bytes", "&[u8]", bytes,
                             kept("_korvu::private::de::Content::ByteBuf(__value.to_vec())"))));

  // The same attributes with a variant list: neither the flattened field nor the denial changes
  // the enum.
  CodeFragment variants =
      deserialize_generated_identifier({entry("A", "__field0", {"A"})}, cattrs, true, std::nullopt);
  EXPECT_EQ(field_enum(variants), rust("enum __Field { __field0, }"));
  // Searching the whole text also catches a capture left in a method body, which the enum alone
  // would not show.
  EXPECT_EQ(text(variants).find("__other"), std::string::npos);
}

// Only the visitor methods come back here, with no enum, struct or impl around them, and the arms
// name the caller's type instead of `__Field`.
TEST(DeIdentifier, TargetAndFallthroughAreTheCallers) {
  static const syntax::Template target("other::Theirs");
  static const syntax::Template fall("_korvu::export::Ok(other::Theirs::Rest)");
  const std::string t = text(deserialize_identifier(target.expand(), {entry("a", "A", {"a", "b"})},
                                                    false, fall.expand(), false));
  // Both names lead to `A`, yet `visit_u64` below has the single number 0.
  const Pairs names = {{"a", "A"}, {"b", "A"}};
  // The fallthrough is passed in without braces and comes out as a block. It applies to names
  // only; an unknown number is still an error.
  const char* rest = "{ _korvu::export::Ok(other::Theirs::Rest) }";
  EXPECT_EQ(
      t, rust(std::string(kExpecting) + numeric({"A"}, "field index 0 <= i < 1", "other::Theirs") +
              matching("visit_str", "&str", name_arms(names, false, "other::Theirs"), rest) +
              matching("visit_bytes", "&[u8]", name_arms(names, true, "other::Theirs"), rest)));
}

}  // namespace
}  // namespace korvu::de

/*
 * Checks how field attributes become `Field` records, and the type predicates and lifetime
 * collection that borrowing rests on. The type tests parse a type, sometimes wrap parts of it in
 * invisible groups, and call the predicates directly. The attribute tests take a whole item:
 * `parse_fields` walks its fields, reading each variant's record first because a variant can pass
 * its `borrow` down to its field. `field()` returns the last record and demands that no error was
 * recorded, while `field_errors` and `check_cases` look at the messages alone. Tests that need
 * both the errors and the records pass their own vector to `field_step`.
 */
#include "src/internals/attr/field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/internals/ungroup.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/unit/expect_errors.h"

namespace korvu::internals::attr {
namespace {

using testing::ErrorText;
using Strings = std::vector<std::string>;

// Parses every field of a struct, or of every variant of an enum (with its variant's record), the
// way the container model does.
void parse_fields(const Ctxt& cx, const syntax::DeriveInput& item, const Default& container_default,
                  std::vector<Field>* out) {
  // `variant` is null for the fields of a struct, which have no enclosing variant to take
  // attributes from.
  auto add = [&](const syntax::Fields& fields, const Variant* variant) {
    // Counts from zero again for each field list, so the position restarts in every variant.
    // Unnamed fields take their name from it: the second field of `S(u8, u16)` is `1`.
    size_t i = 0;
    for (const syntax::Field& f : fields.fields) {
      Field parsed = Field::from_ast(cx, i++, f, variant, container_default);
      // Parsing happens even when there is no output vector, because recording errors in `cx` is
      // all that some callers need.
      if (out) out->push_back(std::move(parsed));
    }
  };
  // A union matches neither branch, so its fields are not parsed and nothing is added to `out`.
  if (const auto* data = std::get_if<syntax::DataStruct>(&item.data)) {
    add(data->fields, nullptr);
  } else if (const auto* en = std::get_if<syntax::DataEnum>(&item.data)) {
    for (const syntax::Variant& v : en->variants) {
      // This record lives for one iteration and `add` receives its address, so the pointer must
      // not be used after the call returns.
      Variant parsed = Variant::from_ast(cx, v);
      add(v.fields, &parsed);
    }
  }
}

testing::Step field_step(std::vector<Field>* out = nullptr, Default container_default = {}) {
  // Captures by copy so that the returned step owns its container default. For `out` just the
  // pointer is copied: the vector has to outlive the step.
  return [=](const Ctxt& cx, const syntax::DeriveInput& item) {
    parse_fields(cx, item, container_default, out);
  };
}

std::vector<ErrorText> field_errors(std::string_view src) {
  return testing::expect_errors(src, field_step());
}

// The last field of `src`, failing the test when anything was recorded.
Field field(std::string_view src, Default container_default = {}) {
  // One record is appended per field, so a test about a certain field must put it last in the
  // source.
  std::vector<Field> out;
  // Goes on after a mismatch so that a record is still returned. The source printed below
  // identifies the failing case.
  EXPECT_EQ(testing::expect_errors(src, field_step(&out, container_default)),
            std::vector<ErrorText>{})
      << src;
  // Taking `back()` of an empty vector is undefined behaviour, so a source without fields is
  // turned into a test failure and a default record.
  if (out.empty()) {
    ADD_FAILURE() << "no field in " << src;
    return Field();
  }
  return std::move(out.back());
}

std::string text(const auto& node) { return syntax::to_string(syntax::tokens_of(node)); }

// Keeps the set's own order, so expected lists are written in sorted order rather than in source
// order: `W<'z, 'a>` gives `'a`, `'z`.
Strings lifetime_names(const LifetimeSet& set) {
  Strings out;
  for (const syntax::Lifetime& lt : set) out.push_back(lt.to_string());
  return out;
}

// Uses EXPECT and an early return because gtest's ASSERT macros cannot be used in a function that
// returns a value. A failed parse yields an empty type, so the caller's own check will usually
// fail as well.
syntax::Type type(std::string_view src) {
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(src);
  EXPECT_TRUE(tokens.ok()) << src;
  if (!tokens) return {};
  syntax::Result<syntax::Type> ty = syntax::parse_type(*tokens);
  EXPECT_TRUE(ty.ok()) << src << ": " << (ty ? "" : ty.error().to_string());
  if (!ty) return {};
  return std::move(ty).value();
}

// Wraps a type in an invisible group built by hand, which no text passed to `type()` spells out.
// The group gets the call-site span because it has no source position.
syntax::Type grouped(syntax::Type inner) {
  return syntax::Type{
      syntax::TypeGroup{syntax::Span::call_site(), syntax::Box<syntax::Type>(inner)}};
}

void check_cases(const std::vector<testing::ErrorCase>& cases) {
  testing::expect_cases(cases, field_step());
}

// ---- Type tests and lifetimes ----------------------------------------------------------------

TEST(FieldTypeTests, ImplicitlyBorrowedShapes) {
  // Each shape is judged by syntax alone: a shared reference to `str` or `[u8]`, or an `Option`
  // whose single argument is such a reference. Aliases and qualified spellings such as
  // `std::primitive::str` are not resolved and so do not count.
  struct Case {
    const char* ty;
    bool borrowed;
  };
  // The lifetime may be left out, as in `&str`, and the type still counts as borrowed. One level
  // of `Option` is the limit: `Option<Option<&'a str>>` does not match, and neither does an
  // `Option` with a second argument, a lifetime argument or a named one.
  const std::vector<Case> cases = {
      {"&'a str", true},
      {"&str", true},
      {"&'a [u8]", true},
      {"Option<&'a str>", true},
      {"Option<&'a [u8]>", true},
      {"a::b::Option<&'a str>", true},  // only the last segment is looked at
      {"&'a str<>", true},              // an empty `<>` is no argument
      {"&'a mut str", false},
      {"&'a [u8; 4]", false},
      {"&'a [i8]", false},
      {"&'a String", false},
      {"&'a ::str", false},
      {"&'a std::primitive::str", false},
      {"&'a <T as Tr>::str", false},
      {"Box<&'a str>", false},
      {"Option<Option<&'a str>>", false},
      {"Option<'a, &'a str>", false},
      {"Option<&'a str, u8>", false},
      {"Option<Item = &'a str>", false},
      {"Option", false},
      {"(&'a str)", false},  // parentheses are not looked through
      {"Cow<'a, str>", false},
      {"*const str", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_implicitly_borrowed(type(c.ty)), c.borrowed) << c.ty;
  }
}

// Groups may appear around a whole type or around any part of it, so each step of a predicate has
// to look through them. The guillemets in the comments below mark where a group has been put.
TEST(FieldTypeTests, InvisibleGroupsAreLookedThroughAtEveryLevel) {
  syntax::Type str = type("str");
  syntax::Type u8 = type("u8");
  EXPECT_TRUE(is_str(grouped(grouped(str))));
  EXPECT_TRUE(is_primitive_type(grouped(u8), "u8"));

  // &«str»
  syntax::Type ref = type("&'a str");
  // Swaps the referenced type for a grouped one in place. `ref` is used again below as the
  // argument of the `Option`.
  ref.as<syntax::TypeReference>()->elem = syntax::Box<syntax::Type>(grouped(str));
  EXPECT_TRUE(is_implicitly_borrowed(ref));
  EXPECT_TRUE(is_implicitly_borrowed(grouped(grouped(ref))));

  // &[«u8»]
  syntax::Type bytes = type("&'a [u8]");
  // A reference into `bytes`, not a copy: changing the slice changes the whole type, which the
  // second check after it relies on.
  syntax::Type& slice = *bytes.as<syntax::TypeReference>()->elem;
  slice.as<syntax::TypeSlice>()->elem = syntax::Box<syntax::Type>(grouped(u8));
  EXPECT_TRUE(is_slice_u8(slice));
  EXPECT_TRUE(is_implicitly_borrowed(bytes));

  // «Option<«&str»>»
  syntax::Type opt = type("Option<&'a str>");
  // The arguments are edited through a reference to the parsed tree, so `opt` itself changes.
  auto& args = std::get<syntax::AngleBracketedArgs>(
      opt.as<syntax::TypePath>()->path.segments.back().arguments.v);
  args.args.items[0].v = syntax::Box<syntax::Type>(grouped(ref));
  EXPECT_TRUE(is_implicitly_borrowed(grouped(opt)));

  // «Cow<'a, «str»>»
  syntax::Type cow = type("Cow<'a, str>");
  auto& cow_args = std::get<syntax::AngleBracketedArgs>(
      cow.as<syntax::TypePath>()->path.segments.back().arguments.v);
  // Index 1 is the type argument; index 0 holds the lifetime `'a`.
  cow_args.args.items[1].v = syntax::Box<syntax::Type>(grouped(str));
  EXPECT_TRUE(is_cow(grouped(cow), is_str));

  // ungroup stops at the first type that is not a group.
  syntax::Type paren = type("(str)");
  // Kept in a named variable because `ungroup` hands back a reference into its argument, as the
  // address comparison below shows for a type without groups.
  const syntax::Type g2 = grouped(grouped(paren));
  EXPECT_NE(ungroup(g2).as<syntax::TypeParen>(), nullptr);
  EXPECT_EQ(&ungroup(paren), &paren);
  // Parentheses are written by the user and are a type node of their own, so they are not removed
  // like groups are.
  EXPECT_FALSE(is_str(paren));
}

// The wrappers are recognised by their last path segment and the number and kinds of their
// arguments, and the inner type is passed to a predicate. `Cow` needs exactly a lifetime followed
// by a type: `Cow<str>`, `Cow<'a, 'b>` and `Cow<'a, str, u8>` all fail.
TEST(FieldTypeTests, CowAndOption) {
  EXPECT_TRUE(is_cow(type("Cow<'a, str>"), is_str));
  EXPECT_TRUE(is_cow(type("std::borrow::Cow<'a, [u8]>"), is_slice_u8));
  EXPECT_FALSE(is_cow(type("Cow<'a, [u8]>"), is_str));
  EXPECT_FALSE(is_cow(type("Cow<str>"), is_str));
  EXPECT_FALSE(is_cow(type("Cow<'a, 'b>"), is_str));
  EXPECT_FALSE(is_cow(type("Cow<'a, str, u8>"), is_str));
  EXPECT_FALSE(is_cow(type("&'a Cow<'a, str>"), is_str));
  EXPECT_TRUE(is_option(type("Option<u8>"),
                        [](const syntax::Type& t) { return is_primitive_type(t, "u8"); }));
  EXPECT_FALSE(is_option(type("Option<'a>"), is_str));
  // A mutable reference is refused even though the type behind it matches the predicate.
  EXPECT_FALSE(is_reference(type("&'a mut str"), is_str));
  EXPECT_TRUE(is_reference(type("&str"), is_str));
}

// Collection goes through references, slices, arrays, pointers, tuples, path arguments and the
// qualified self type. It stops at function signatures, trait objects, `impl` types, bounds, const
// blocks and macros. An elided lifetime, as in `&T`, has no name to collect.
TEST(FieldTypeTests, CollectLifetimes) {
  struct Case {
    const char* ty;
    Strings lifetimes;  // in set order
  };
  const std::vector<Case> cases = {
      {"&'a T", {"'a"}},
      {"&T", {}},
      {"&'b &'a mut T", {"'a", "'b"}},
      {"[&'a T]", {"'a"}},
      {"[&'a T; N]", {"'a"}},
      {"*const &'a T", {"'a"}},
      {"(&'a T)", {"'a"}},
      {"(&'b T, Vec<&'a U>, &'b V)", {"'a", "'b"}},
      {"W<'z, 'a>", {"'a", "'z"}},
      {"a::B<'x>::C<'y, T<'z>>", {"'x", "'y", "'z"}},
      {"I<Item = &'a T>", {"'a"}},
      {"<&'q T as Tr>::X<'a>", {"'a", "'q"}},
      {"<Vec<&'q T>>::X", {"'q"}},
      {"<T as Tr<'t>>::X", {"'t"}},
      {"&'static str", {"'static"}},
      // Not data the value holds.
      {"I<Item: 'a>", {}},
      {"A<{ 'a }>", {}},
      {"Box<dyn Fn(&'a T) -> &'b U>", {}},
      {"F<Fn(&'a T) -> &'b U>", {}},
      {"fn(&'a T) -> &'b U", {}},
      {"dyn Tr<'a> + 'b", {}},
      {"impl Tr<'a>", {}},
      {"!", {}},
      {"_", {}},
      {"m!(&'a T)", {}},
  };
  for (const Case& c : cases) {
    // A fresh set for each case keeps the names of one type from showing up in the next.
    LifetimeSet set;
    collect_lifetimes(type(c.ty), set);
    EXPECT_EQ(lifetime_names(set), c.lifetimes) << c.ty;
  }

  LifetimeSet set;
  collect_lifetimes(grouped(type("&'g T")), set);
  EXPECT_EQ(lifetime_names(set), Strings{"'g"});
}

// ---- Errors ----------------------------------------------------------------------------------

TEST(FieldAttrs, UnknownKeywordsAndLiterals) {
  auto unknown = [](std::string name) { return "unknown korvu field attribute `" + name + "`"; };
  // The last row shows that reading goes on after an error: the literal `1` is reported, the valid
  // `flatten` passes silently, and `x` and then `y` from the next attribute are still reported.
  check_cases({
      {"struct S { #[korvu(alias)] a: u8 }", {{unknown("alias"), "alias"}}},
      {"struct S { #[korvu(rename)] a: u8 }", {{unknown("rename"), "rename"}}},
      {"struct S { #[korvu(flatten = \"x\")] a: u8 }", {{unknown("flatten"), "flatten"}}},
      {"struct S { #[korvu(default(x))] a: u8 }", {{unknown("default"), "default"}}},
      {"struct S { #[korvu(skip_serializing_if)] a: u8 }",
       {{unknown("skip_serializing_if"), "skip_serializing_if"}}},
      {"struct S { #[korvu(borrow(x))] a: &'a str }", {{unknown("borrow"), "borrow"}}},
      {"struct S { #[korvu(other)] a: u8 }", {{unknown("other"), "other"}}},
      {"struct S { #[korvu(transparent)] a: u8 }", {{unknown("transparent"), "transparent"}}},
      {"struct S { #[korvu(rename_all = \"camelCase\")] a: u8 }",
       {{unknown("rename_all"), "rename_all"}}},
      {"struct S { #[korvu(korvu::skip)] a: u8 }", {{unknown("korvu::skip"), "korvu::skip"}}},
      {"struct S { #[korvu(::skip)] a: u8 }", {{unknown("::skip"), "::skip"}}},
      {"struct S { #[korvu(1)] a: u8 }", {{"unexpected literal in korvu field attribute", "1"}}},
      {"struct S { #[korvu(1, flatten, x)] #[korvu(y)] a: u8 }",
       {{"unexpected literal in korvu field attribute", "1"},
        {unknown("x"), "x"},
        {unknown("y"), "y"}}},
  });
}

TEST(FieldAttrs, BadValues) {
  // An empty `borrow` list is told apart from one that does not parse: `""` asks for at least one
  // lifetime, while `"'a +"` is a parse failure. A side repeated within one `rename(...)` is
  // refused for `serialize`; the same for `deserialize` is accepted, as the alias tests show.
  check_cases({
      {"struct S { #[korvu(skip_serializing_if = \"a b\")] a: u8 }",
       {{"failed to parse path: \"a b\"", "\"a b\""}}},
      {"struct S { #[korvu(getter = 1)] a: u8 }",
       {{"expected korvu getter attribute to be a string: `getter = \"...\"`", "1"}}},
      {"struct S { #[korvu(default = \"\")] a: u8 }", {{"failed to parse path: \"\"", "\"\""}}},
      {"struct S { #[korvu(with = \"m n\")] a: u8 }",
       {{"failed to parse path: \"m n\"", "\"m n\""}}},
      {"struct S { #[korvu(borrow = \"\")] a: &'a str }",
       {{"at least one lifetime must be borrowed", "\"\""}}},
      {"struct S { #[korvu(borrow = \"'a +\")] a: &'a str }",
       {{"failed to parse borrowed lifetimes: \"'a +\"", "\"'a +\""}}},
      {"struct S { #[korvu(rename(serialize = \"a\", serialize = \"b\"))] a: u8 }",
       {{"duplicate korvu attribute `rename`", "serialize"}}},
  });
}

TEST(FieldAttrs, BorrowMessagesCoverTheWholeField) {
  // The second string covers the field from its first attribute to its type, visibility included.
  // The message drops the raw prefix and says `a`, though the source text keeps `r#a`. Missing
  // lifetimes are reported in sorted order, one message each: a request for `'c + 'b` gives `'b`
  // first. A malformed variant `borrow` is located at its keyword instead, because it fails before
  // any field is consulted.
  check_cases({
      {"struct S { #[korvu(borrow)] a: u8 }",
       {{"field `a` has no lifetimes to borrow", "#[korvu(borrow)] a: u8"}}},
      {"struct S { #[doc = \"d\"] #[korvu(borrow)] pub r#a: fn(&'a u8) }",
       {{"field `a` has no lifetimes to borrow",
         "#[doc = \"d\"] #[korvu(borrow)] pub r#a: fn(&'a u8)"}}},
      {"struct S(u8, #[korvu(borrow)] u16);",
       {{"field `1` has no lifetimes to borrow", "#[korvu(borrow)] u16"}}},
      // Only the type's emptiness is reported when it has no lifetimes at all.
      {"struct S { #[korvu(borrow = \"'a\")] a: u8 }",
       {{"field `a` has no lifetimes to borrow", "#[korvu(borrow = \"'a\")] a: u8"}}},
      {"struct S { #[korvu(borrow = \"'a + 'c\")] a: &'a str }",
       {{"field `a` does not have lifetime 'c", "#[korvu(borrow = \"'a + 'c\")] a: &'a str"}}},
      {"struct S { #[korvu(borrow = \"'c + 'b\")] a: &'a str }",
       {{"field `a` does not have lifetime 'b", "#[korvu(borrow = \"'c + 'b\")] a: &'a str"},
        {"field `a` does not have lifetime 'c", "#[korvu(borrow = \"'c + 'b\")] a: &'a str"}}},
      // The variant's item is judged by its field, which the messages then cover.
      {"enum E { #[korvu(borrow)] V(u8) }", {{"field `0` has no lifetimes to borrow", "u8"}}},
      {"enum E { #[korvu(borrow(x))] V(&'a str) }",
       {{"unknown korvu field attribute `borrow`", "borrow"}}},
      {"enum E { #[korvu(borrow = \"'b\")] V(#[korvu(skip)] &'a str) }",
       {{"field `0` does not have lifetime 'b", "#[korvu(skip)] &'a str"}}},
  });
}

// Every repetition is reported once per slot it fills, at the later keyword.
TEST(FieldAttrs, Duplicates) {
  // `attrs` goes inside one `#[korvu(...)]`, `keywords` are the names expected in the messages,
  // and `at` is the word the errors point to. The last two differ when one keyword fills the slot
  // of another.
  struct Case {
    const char* attrs;
    Strings keywords;
    const char* at;
  };
  // `skip` fills two slots and `with` fills two, so after `serialize_with` a later `with` collides
  // on one of them and the message names `serialize_with`. `bound` also fills two, but both report
  // under its own name. Repeated `rename` gives a single error here, for the serialize side,
  // because further deserialize names are collected as aliases instead of being refused.
  const std::vector<Case> cases = {
      {"rename = \"a\", rename = \"b\"", {"rename"}, "rename"},
      {"rename(serialize = \"a\"), rename = \"b\"", {"rename"}, "rename"},
      {"rename(deserialize = \"a\"), rename(deserialize = \"b\"), alias = \"a\"", {}, ""},
      {"skip, skip", {"skip_serializing", "skip_deserializing"}, "skip"},
      {"skip_deserializing, skip", {"skip_deserializing"}, "skip"},
      {"with = \"m\", serialize_with = \"g\"", {"serialize_with"}, "serialize_with"},
      {"serialize_with = \"g\", with = \"m\"", {"serialize_with"}, "with"},
      {"with = \"m\", with = \"n\"", {"serialize_with", "deserialize_with"}, "with"},
      {"bound = \"\", bound = \"T: A\"", {"bound", "bound"}, "bound"},
      {"bound(deserialize = \"\"), bound = \"\"", {"bound"}, "bound"},
      {"default, default = \"f\"", {"default"}, "default"},
      {"borrow, borrow = \"'a\"", {"borrow"}, "borrow"},
      {"getter = \"f\", getter = \"g\"", {"getter"}, "getter"},
      {"flatten, flatten", {"flatten"}, "flatten"},
      {"skip_serializing_if = \"f\", skip_serializing_if = \"g\"",
       {"skip_serializing_if"},
       "skip_serializing_if"},
  };
  for (const Case& c : cases) {
    // The field type lends `'a`, so the `borrow` rows meet no missing-lifetime error on top of the
    // duplicate.
    std::string src = std::string("struct S<'a> { #[korvu(") + c.attrs + ")] a: &'a str }";
    std::vector<ErrorText> want;
    for (const std::string& k : c.keywords) {
      want.push_back({"duplicate korvu attribute `" + k + "`", c.at});
    }
    EXPECT_EQ(field_errors(src), want) << src;
    // The loop body does not run for the row that expects no errors, so its empty `at` is never
    // searched for. For the others `rfind` finds the later keyword: in `skip_deserializing, skip`
    // it is the final `skip`.
    for (uint32_t offset : testing::error_offsets(src, field_step())) {
      EXPECT_EQ(offset, src.rfind(c.at)) << src;
    }
  }

  // The variant's `borrow` is read after the field's own, so it is the repetition.
  std::string src = "enum E { #[korvu(borrow)] V(#[korvu(borrow)] &'a str) }";
  EXPECT_EQ(field_errors(src),
            (std::vector<ErrorText>{{"duplicate korvu attribute `borrow`", "borrow"}}));
  // `find` gives the variant's `borrow`, which comes first in the text but second in reading
  // order.
  EXPECT_EQ(testing::error_offsets(src, field_step()),
            std::vector<uint32_t>{static_cast<uint32_t>(src.find("borrow"))});
}

// ---- Record values ---------------------------------------------------------------------------

TEST(FieldAttrs, NamesAndAliases) {
  // The helper returns the second field, whose position 1 becomes its name on both sides. Its type
  // also lends `'a` without any attribute.
  Field unnamed = field("struct S(u8, &'a str);");
  EXPECT_EQ(unnamed.name().serialize_name(), "1");
  EXPECT_EQ(unnamed.name().deserialize_name(), "1");
  EXPECT_EQ(lifetime_names(unnamed.borrowed_lifetimes()), Strings{"'a"});
  Field raw = field("struct S { r#type: u8 }");
  EXPECT_EQ(raw.name().serialize_name(), "type");
  EXPECT_FALSE(raw.name().serialize_explicit());

  struct Case {
    const char* attrs;
    const char* ser;
    const char* de;
    Strings aliases;
  };
  // `rename(deserialize = "a", deserialize = "b")` takes the first as the name and keeps both as
  // aliases. Written aliases come back sorted and without repeats, followed by the deserialize
  // name if it is not among them already: `y`, `x`, `y` on field `f` gives `x`, `y`, `f`. With
  // `alias = "d"` and the name `d` the list holds `d` once.
  const std::vector<Case> named = {
      {"rename = \"a\"", "a", "a", {"a"}},
      {"rename(serialize = \"s\")", "s", "f", {"f"}},
      {"rename(deserialize = \"a\", deserialize = \"b\")", "f", "a", {"a", "b"}},
      {"alias = \"y\", alias = \"x\", alias = \"y\"", "f", "f", {"x", "y", "f"}},
      {"rename(serialize = \"s\", deserialize = \"d\"), alias = \"d\"", "s", "d", {"d"}},
  };
  for (const Case& c : named) {
    std::string src = std::string("struct S { #[korvu(") + c.attrs + ")] f: u8 }";
    Field f = field(src);
    EXPECT_EQ(f.name().serialize_name(), c.ser) << src;
    EXPECT_EQ(f.name().deserialize_name(), c.de) << src;
    EXPECT_EQ(f.aliases(), c.aliases) << src;
  }
}

TEST(FieldAttrs, RenameByRules) {
  // Different rules for the two sides make a mix-up visible: `a_b` becomes `aB` when serialized
  // and `A_B` when deserialized.
  RenameAllRules rules{RenameRule::CamelCase, RenameRule::ScreamingSnakeCase};
  Field plain = field("struct S { #[korvu(alias = \"z\")] a_b: u8 }");
  // Changes the record in place, after parsing, because the rules belong to the enclosing
  // container and not to the field.
  plain.rename_by_rules(rules);
  EXPECT_EQ(plain.name().serialize_name(), "aB");
  EXPECT_EQ(plain.name().deserialize_name(), "A_B");
  // The converted name takes the place of `a_b` in the alias list, while the alias the user wrote
  // is not converted.
  EXPECT_EQ(plain.aliases(), (Strings{"z", "A_B"}));

  // An explicit side is left alone, the other side still converts.
  Field de_only = field("struct S { #[korvu(rename(deserialize = \"x\"))] a_b: u8 }");
  de_only.rename_by_rules(rules);
  EXPECT_EQ(de_only.name().serialize_name(), "aB");
  EXPECT_EQ(de_only.name().deserialize_name(), "x");
  Field ser_only = field("struct S { #[korvu(rename(serialize = \"x\"))] a_b: u8 }");
  ser_only.rename_by_rules(rules);
  EXPECT_EQ(ser_only.name().serialize_name(), "x");
  EXPECT_EQ(ser_only.name().deserialize_name(), "A_B");
}

TEST(FieldAttrs, SkipsAndDefaults) {
  // A field that is skipped when deserializing still needs a value, so `skip` turns on the type's
  // default even though none was written.
  Field skip = field("struct S { #[korvu(skip)] a: u8 }");
  EXPECT_TRUE(skip.skip_serializing());
  EXPECT_TRUE(skip.skip_deserializing());
  EXPECT_TRUE(skip.default_().is_type_default());

  EXPECT_TRUE(
      field("struct S { #[korvu(skip_deserializing)] a: u8 }").default_().is_type_default());
  // A field skipped in serializing alone is still read from the input, so it gets no implied
  // default.
  EXPECT_TRUE(field("struct S { #[korvu(skip_serializing)] a: u8 }").default_().is_none());
  EXPECT_TRUE(field("struct S { a: u8 }").default_().is_none());
  EXPECT_TRUE(field("struct S { #[korvu(default)] a: u8 }").default_().is_type_default());

  // A written default wins whatever the order, and no repetition is reported.
  for (const char* src : {"struct S { #[korvu(skip_deserializing, default = \"f\")] a: u8 }",
                          "struct S { #[korvu(default = \"f\", skip_deserializing)] a: u8 }"}) {
    Field f = field(src);
    // The path proves that the user's function was kept and not replaced by the implied type
    // default. ASSERT guards the dereference on the next line.
    const syntax::ExprPath* path = f.default_().path();
    ASSERT_NE(path, nullptr) << src;
    EXPECT_EQ(text(*path), "f") << src;
  }

  // The container's default fills the skipped field.
  Default container{Default::TypeDefault{}};
  EXPECT_TRUE(
      field("struct S { #[korvu(skip_deserializing)] a: u8 }", container).default_().is_none());
  EXPECT_TRUE(field("struct S { #[korvu(skip)] a: u8 }", container).default_().is_none());

  // A conditional skip is kept apart from the flag: the path is stored and `skip_serializing()`
  // stays false.
  Field cond = field("struct S { #[korvu(skip_serializing_if = \"Option::is_none\")] a: u8 }");
  ASSERT_NE(cond.skip_serializing_if(), nullptr);
  EXPECT_EQ(text(*cond.skip_serializing_if()), "Option :: is_none");
  EXPECT_FALSE(cond.skip_serializing());
}

TEST(FieldAttrs, WithPathsBoundsGetterFlatten) {
  // `with` names a module, and the two functions are formed by appending a segment to it: `m`
  // becomes `m::serialize` and `m::deserialize`.
  std::string src = "struct S { #[korvu(with = \"m\")] a: u8 }";
  Field with = field(src);
  ASSERT_NE(with.serialize_with(), nullptr);
  ASSERT_NE(with.deserialize_with(), nullptr);
  EXPECT_EQ(text(*with.serialize_with()), "m :: serialize");
  EXPECT_EQ(text(*with.deserialize_with()), "m :: deserialize");
  const syntax::Path& ser = with.serialize_with()->path;
  ASSERT_EQ(ser.segments.size(), 2u);
  // The user's part points at the string literal, so an unresolved module is shown where it was
  // written. The appended segment has no source text and carries the call-site span.
  EXPECT_EQ(ser.segments.items[0].ident.span.lo, src.find("\"m\""));
  EXPECT_TRUE(ser.segments.items[1].ident.span.is_call_site());

  Field only_de = field("struct S { #[korvu(deserialize_with = \"d::f\")] a: u8 }");
  EXPECT_EQ(only_de.serialize_with(), nullptr);
  ASSERT_NE(only_de.deserialize_with(), nullptr);
  EXPECT_EQ(text(*only_de.deserialize_with()), "d :: f");

  // Setting one side leaves the other null, which is different from an empty list: null means that
  // no bound was given, empty that the user asked for no predicates.
  Field bound = field("struct S { #[korvu(bound(deserialize = \"T: A\"))] a: T }");
  EXPECT_EQ(bound.ser_bound(), nullptr);
  ASSERT_NE(bound.de_bound(), nullptr);
  EXPECT_EQ(bound.de_bound()->size(), 1u);
  Field empty = field("struct S { #[korvu(bound = \"\")] a: T }");
  ASSERT_NE(empty.ser_bound(), nullptr);
  ASSERT_NE(empty.de_bound(), nullptr);
  EXPECT_TRUE(empty.ser_bound()->empty());

  Field other = field("struct S { #[korvu(getter = \"S::a\", flatten)] a: T }");
  ASSERT_NE(other.getter(), nullptr);
  EXPECT_EQ(text(*other.getter()), "S :: a");
  EXPECT_TRUE(other.flatten());
  EXPECT_FALSE(other.transparent());
  // Transparency does not come from a field attribute, since `transparent` is an unknown keyword
  // here. It is set on the finished record by a separate call.
  other.mark_transparent();
  EXPECT_TRUE(other.transparent());

  Field bare = field("struct S { a: T }");
  EXPECT_EQ(bare.serialize_with(), nullptr);
  EXPECT_EQ(bare.deserialize_with(), nullptr);
  EXPECT_EQ(bare.getter(), nullptr);
  EXPECT_EQ(bare.ser_bound(), nullptr);
  EXPECT_FALSE(bare.flatten());
}

TEST(FieldAttrs, BorrowedLifetimes) {
  // `lifetimes` is what the record should hold after both the type and any `borrow` attribute have
  // been considered.
  struct Case {
    const char* field;
    Strings lifetimes;
  };
  // Without the attribute, just the implicitly borrowed shapes lend their lifetimes, so `Cow<'a,
  // str>` and `W<'a>` give nothing. With a bare `borrow` the whole type is collected, and with a
  // list the named lifetimes alone are kept.
  const std::vector<Case> cases = {
      {"a: &'a str", {"'a"}},
      {"a: &'a [u8]", {"'a"}},
      {"a: Option<&'a str>", {"'a"}},
      {"a: &'static str", {"'static"}},
      {"a: &str", {}},
      {"a: &'a mut str", {}},
      {"a: Box<&'a str>", {}},
      {"a: Option<Option<&'a str>>", {}},
      {"a: Cow<'a, str>", {}},
      {"a: W<'a>", {}},
      {"#[korvu(borrow)] x: W<'c, 'a>", {"'a", "'c"}},
      {"#[korvu(borrow = \"'a\")] x: W<'a, 'c>", {"'a"}},
      // An explicit list replaces what the type would lend implicitly.
      {"#[korvu(borrow = \"'a\")] x: &'a &'b str", {"'a"}},
      {"#[korvu(borrow)] x: Option<Cow<'a, str>>", {"'a"}},
  };
  for (const Case& c : cases) {
    std::string src = std::string("struct S { ") + c.field + " }";
    EXPECT_EQ(lifetime_names(field(src).borrowed_lifetimes()), c.lifetimes) << src;
  }

  // An unknown requested lifetime is reported and still kept.
  std::vector<Field> out;
  // The returned messages are ignored because another test checks them; what matters here is the
  // record left in `out`.
  testing::expect_errors("struct S { #[korvu(borrow = \"'a + 'c\")] a: &'a str }",
                         field_step(&out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(lifetime_names(out[0].borrowed_lifetimes()), (Strings{"'a", "'c"}));

  // Nothing is set when the type has no lifetimes.
  out.clear();
  testing::expect_errors("struct S { #[korvu(borrow)] a: u8 }", field_step(&out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].borrowed_lifetimes().empty());
}

TEST(FieldAttrs, BorrowedCowGetsTheRuntimeHelper) {
  // `src` is a whole item, so a case can also carry the attribute on a variant or a `crate` path
  // on the container.
  struct Case {
    const char* src;
    const char* deserialize_with;  // null: none
  };
  // The helper is chosen when the field is explicitly borrowed, its type is directly a `Cow` of
  // `str` or `[u8]`, and no deserialize function was given. A `Cow` inside an `Option`, or one of
  // `String`, gets none. The path begins with `_korvu` even when the container sets `crate = "k"`.
  const std::vector<Case> cases = {
      {"struct S { #[korvu(borrow)] a: Cow<'a, str> }",
       "_korvu :: private :: de :: borrow_cow_str"},
      {"struct S { #[korvu(borrow = \"'a\")] a: std::borrow::Cow<'a, [u8]> }",
       "_korvu :: private :: de :: borrow_cow_bytes"},
      {"#[korvu(crate = \"k\")] struct S { #[korvu(borrow)] a: Cow<'a, str> }",
       "_korvu :: private :: de :: borrow_cow_str"},
      {"enum E { #[korvu(borrow)] V(Cow<'a, str>) }", "_korvu :: private :: de :: borrow_cow_str"},
      // The user's function wins, wherever it is written.
      {"struct S { #[korvu(borrow, deserialize_with = \"f\")] a: Cow<'a, str> }", "f"},
      {"struct S { #[korvu(deserialize_with = \"f\", borrow)] a: Cow<'a, str> }", "f"},
      {"struct S { #[korvu(borrow, with = \"m\")] a: Cow<'a, [u8]> }", "m :: deserialize"},
      {"struct S { a: Cow<'a, str> }", nullptr},
      {"struct S { #[korvu(borrow)] a: Cow<'a, String> }", nullptr},
      {"struct S { #[korvu(borrow)] a: Option<Cow<'a, str>> }", nullptr},
  };
  for (const Case& c : cases) {
    Field f = field(c.src);
    // A null expectation is handled first because the comparison further down needs a path to
    // print.
    if (c.deserialize_with == nullptr) {
      EXPECT_EQ(f.deserialize_with(), nullptr) << c.src;
      continue;
    }
    ASSERT_NE(f.deserialize_with(), nullptr) << c.src;
    EXPECT_EQ(text(*f.deserialize_with()), c.deserialize_with) << c.src;
  }

  Field cow = field("struct S { #[korvu(borrow)] a: Cow<'a, str> }");
  ASSERT_NE(cow.deserialize_with(), nullptr);
  const syntax::ExprPath& helper = *cow.deserialize_with();
  EXPECT_FALSE(helper.qself.has_value());
  EXPECT_FALSE(helper.path.leading_colon.has_value());
  ASSERT_EQ(helper.path.segments.size(), 4u);
  // The generated path has no user text behind it, so each segment must carry the call-site span
  // and no generic arguments.
  for (const syntax::PathSegment& seg : helper.path.segments) {
    EXPECT_TRUE(seg.ident.span.is_call_site());
    EXPECT_TRUE(seg.arguments.is_none());
  }
}

TEST(FieldAttrs, VariantBorrowReachesItsField) {
  // The attribute sits on the variant, and the field itself has none. The record of the variant is
  // what carries the request to the field.
  Field f = field("enum E { #[korvu(borrow = \"'a\")] V(W<'a, 'b>) }");
  EXPECT_EQ(lifetime_names(f.borrowed_lifetimes()), Strings{"'a"});
  Field all = field("enum E { #[korvu(borrow)] V(W<'a, 'b>) }");
  EXPECT_EQ(lifetime_names(all.borrowed_lifetimes()), (Strings{"'a", "'b"}));
  // Fields of other variants are not touched.
  Field other = field("enum E { #[korvu(borrow)] V(W<'a, 'b>), U(W<'a, 'b>) }");
  // The helper returns the last field, the one in `U`. It has the same type as the field in `V`
  // but its own variant asks for nothing, so it stays empty.
  EXPECT_TRUE(other.borrowed_lifetimes().empty());
}

}  // namespace
}  // namespace korvu::internals::attr

// The container model built from definition text: shapes, members, renames and the flatten and
// transparent marks that the generators read.
#include "src/internals/ast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/internals/ungroup.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "tests/unit/expect_errors.h"
#include "tests/unit/token_testing.h"

namespace korvu::internals::ast {
namespace {

// Owns the parsed input for as long as the model borrows it, so it is built in place.
struct Model {
  // If `src` does not parse, the constructor returns early with both `cont` and `errors` empty, so
  // tests assert on `cont` before using the accessors. The parsed input is moved into the member
  // before `from_ast` runs, because the model keeps pointers into the object it is given.
  explicit Model(std::string_view src, DeriveKind kind = DeriveKind::Serialize) {
    std::optional<syntax::DeriveInput> parsed = testing::parse_input(src);
    if (!parsed) return;
    input = std::move(*parsed);
    Ctxt cx;
    cont = Container::from_ast(cx, input, kind);
    // Only the message texts are kept, as `cx` is a local that ends with the constructor.
    for (const syntax::ErrorMessage& m : testing::checked_messages(cx)) errors.push_back(m.text);
  }
  // A copied `cont` would still point into the other object's `input`. Declaring this also
  // suppresses the implicit move, which would leave the same dangling pointers.
  Model(const Model&) = delete;

  // Both accessors dereference without a check: `cont` must be engaged and the definition must be
  // of the matching kind, since `variants()` and `struct_()` on the data return pointers.
  const std::vector<Variant>& variants() const { return *cont->data.variants(); }
  const Data::Struct& struct_() const { return *cont->data.struct_(); }

  // Declared before `cont` so that it is destroyed after it: members go in reverse order, and the
  // borrower must go first.
  syntax::DeriveInput input;
  std::optional<Container> cont;
  std::vector<std::string> errors;
};

std::vector<std::string> ser_names(const std::vector<Field>& fields) {
  std::vector<std::string> out;
  for (const Field& f : fields) out.push_back(f.attrs.name().serialize_name());
  return out;
}

TEST(Ast, Shapes) {
  // The edge cases are the point here: empty parentheses are a Tuple and not a Unit, exactly one
  // unnamed field makes a Newtype, and braces give Struct whether they hold no field or one.
  const std::pair<const char*, FieldsShape> cases[] = {
      {"struct S;", FieldsShape::Unit},        {"struct S();", FieldsShape::Tuple},
      {"struct S(u8);", FieldsShape::Newtype}, {"struct S(u8, u8);", FieldsShape::Tuple},
      {"struct S {}", FieldsShape::Struct},    {"struct S { a: u8 }", FieldsShape::Struct},
  };
  for (const auto& [src, shape] : cases) {
    Model m(src);
    ASSERT_TRUE(m.cont) << src;
    EXPECT_EQ(m.struct_().shape, shape) << src;
    EXPECT_EQ(m.cont->ident.text, "S");
    // Addresses are compared, not contents: the model has to refer to the caller's input rather
    // than to a copy of it.
    EXPECT_EQ(m.cont->original, &m.input);
    EXPECT_EQ(m.cont->generics, &m.input.generics);
  }

  Model e("enum E { A, B(), C(u8), D(u8, u8), F {}, G { a: u8 } }");
  ASSERT_TRUE(e.cont);
  std::vector<FieldsShape> shapes;
  for (const Variant& v : e.variants()) shapes.push_back(v.shape);
  EXPECT_EQ(shapes, (std::vector<FieldsShape>{FieldsShape::Unit, FieldsShape::Tuple,
                                              FieldsShape::Newtype, FieldsShape::Tuple,
                                              FieldsShape::Struct, FieldsShape::Struct}));
  EXPECT_EQ(e.variants()[3].ident.text, "D");
  // The link back to the syntax tree is checked at index 3, so a variant paired with the wrong
  // source item would show up.
  EXPECT_EQ(e.variants()[3].original, &std::get<syntax::DataEnum>(e.input.data).variants.items[3]);
  EXPECT_TRUE(e.errors.empty());
}

TEST(Ast, Members) {
  Model t("struct S(A, B);");
  ASSERT_TRUE(t.cont);
  const std::vector<Field>& fields = t.struct_().fields;
  ASSERT_EQ(fields.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    const Member::Index* index = fields[i].member.unnamed();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->value, i);
    // An index is not written in the source, so it has no input span to carry.
    EXPECT_TRUE(index->span.is_call_site());
    // Printed as a plain integer, so `self.0` reads as a tuple access.
    syntax::TokenStream ts = syntax::tokens_of(fields[i].member);
    ASSERT_EQ(ts.size(), 1u);
    ASSERT_TRUE(ts[0].is_literal());
    EXPECT_EQ(ts[0].literal()->text, std::to_string(i));
    EXPECT_TRUE(ts[0].span().is_call_site());
  }
  // Without a rename, an unnamed field is called by its position in decimal.
  EXPECT_EQ(ser_names(fields), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(fields[1].ty, &std::get<syntax::DataStruct>(t.input.data).fields.fields.items[1].ty);

  Model n("struct S { r#type: u8, b: u8 }");
  ASSERT_TRUE(n.cont);
  const Field& f = n.struct_().fields[0];
  ASSERT_NE(f.member.named(), nullptr);
  // Rawness is a flag on the identifier: printing the member restores `r#type`, while the
  // serialized name checked below is plain `type`.
  EXPECT_TRUE(f.member.named()->raw);
  syntax::TokenStream ts = syntax::tokens_of(f.member);
  ASSERT_EQ(ts.size(), 1u);
  ASSERT_TRUE(ts[0].is_ident());
  EXPECT_EQ(ts[0].ident()->to_string(), "r#type");
  EXPECT_EQ(ts[0].span(), f.member.named()->span);
  EXPECT_EQ(f.attrs.name().serialize_name(), "type");
}

TEST(Ast, RenameAllOnEnumReachesVariantsOnly) {
  Model m(
      R"(#[korvu(rename_all = "snake_case")] enum E {
           VeryTasty { some_field: u8 },
           #[korvu(rename_all = "camelCase")] Other { some_field: u8, #[korvu(rename = "x_y")] b_c: u8 },
           #[korvu(rename = "Kept")] KeptName,
         })");
  ASSERT_TRUE(m.cont);
  const std::vector<Variant>& vs = m.variants();
  EXPECT_EQ(vs[0].attrs.name().serialize_name(), "very_tasty");
  EXPECT_EQ(vs[0].attrs.name().deserialize_name(), "very_tasty");
  EXPECT_EQ(ser_names(vs[0].fields), (std::vector<std::string>{"some_field"}));
  // A variant's own `rename_all` governs its fields, not itself: `Other` still follows the enum's
  // snake_case and becomes `other`.
  EXPECT_EQ(vs[1].attrs.name().serialize_name(), "other");
  // `some_field` takes the variant's camelCase and becomes `someField`, whereas `b_c` has an
  // explicit rename, which wins over the rule that would have given `bC`.
  EXPECT_EQ(ser_names(vs[1].fields), (std::vector<std::string>{"someField", "x_y"}));
  EXPECT_EQ(vs[1].fields[0].attrs.name().deserialize_name(), "someField");
  EXPECT_EQ(vs[2].attrs.name().serialize_name(), "Kept");
  EXPECT_TRUE(m.errors.empty());

  // A rule given for one direction leaves the other alone: `a_b` is written as `A-B` but still
  // read as `a_b`.
  Model s(R"(#[korvu(rename_all(serialize = "SCREAMING-KEBAB-CASE"))] struct S { a_b: u8 })");
  ASSERT_TRUE(s.cont);
  EXPECT_EQ(s.struct_().fields[0].attrs.name().serialize_name(), "A-B");
  EXPECT_EQ(s.struct_().fields[0].attrs.name().deserialize_name(), "a_b");
}

TEST(Ast, FlattenMarksTheWholeContainer) {
  const std::pair<const char*, bool> cases[] = {
      {"struct S { a: u8, #[korvu(flatten)] m: M }", true},
      {"struct S { a: u8 }", false},
      {"enum E { A { a: u8 }, B { #[korvu(flatten)] m: M } }", true},
      {"enum E { A { a: u8 }, B }", false},
  };
  for (const auto& [src, flag] : cases) {
    Model m(src);
    ASSERT_TRUE(m.cont) << src;
    // One flattened field is enough to set the flag on the container, even when it sits in a
    // single variant of an enum.
    EXPECT_EQ(m.cont->attrs.has_flatten(), flag) << src;
  }
}

TEST(Ast, AllFieldsAndGetter) {
  Model m(R"(enum E { A(u8, u16), B, C { x: u32, #[korvu(getter = "g")] y: u64 } })");
  ASSERT_TRUE(m.cont);
  std::vector<std::string> tys;
  // Fields come out in source order across variants, and `B` adds none. Types identify them here
  // because the fields of `A` have no names of their own.
  for (const Field* f : m.cont->data.all_fields())
    tys.push_back(syntax::to_string(syntax::tokens_of(*f->ty)));
  EXPECT_EQ(tys, (std::vector<std::string>{"u8", "u16", "u32", "u64"}));
  // The only getter is on the last field of the last variant, so the search has to cover them all.
  EXPECT_TRUE(m.cont->data.has_getter());

  Model units("enum E { A, B }");
  ASSERT_TRUE(units.cont);
  EXPECT_TRUE(units.cont->data.all_fields().empty());
  EXPECT_FALSE(units.cont->data.has_getter());
}

TEST(Ast, UnionGivesNoModel) {
  Model u("union U { a: u8 }");
  EXPECT_FALSE(u.cont);
  // The message also shows that the union got past parsing, since a parse failure would have left
  // `errors` empty.
  EXPECT_EQ(u.errors, (std::vector<std::string>{"Korvu does not support derive for unions"}));
}

TEST(Ast, TransparentMarksTheOneField) {
  Model m("#[korvu(transparent)] struct S { #[korvu(skip)] a: u8, b: u8, c: PhantomData<T> }",
          DeriveKind::Deserialize);
  ASSERT_TRUE(m.cont);
  std::vector<bool> marks;
  for (const Field& f : m.struct_().fields) marks.push_back(f.attrs.transparent());
  // `a` is ruled out by its skip and `c` by being PhantomData, which leaves `b` as the one
  // candidate.
  EXPECT_EQ(marks, (std::vector<bool>{false, true, false}));

  // Two candidates: an error and no mark.
  Model two("#[korvu(transparent)] struct S(u8, u8);");
  // The error is recorded in the context, yet a container is still returned, so the absence of
  // marks can be checked.
  ASSERT_TRUE(two.cont);
  EXPECT_EQ(two.errors.size(), 1u);
  for (const Field& f : two.struct_().fields) EXPECT_FALSE(f.attrs.transparent());
}

// Takes its argument by value, so wrapping an lvalue copies it and the result owns its contents.
syntax::Type grouped(syntax::Type inner) {
  return syntax::Type{syntax::TypeGroup{syntax::Span::call_site(), std::move(inner)}};
}

TEST(Ast, PhantomDataSeenThroughInvisibleGroups) {
  // A `macro_rules!` expansion hands the field type over wrapped in invisible groups.
  auto input = testing::parse_input("#[korvu(transparent)] struct S { a: u8, b: PhantomData<T> }");
  ASSERT_TRUE(input);
  syntax::Type& b = std::get<syntax::DataStruct>(input->data).fields.fields.items[1].ty;
  // Done before `from_ast`, which borrows from `input`. The inner call copies `b` before the
  // assignment replaces it, so the type does not end up containing itself.
  b = grouped(grouped(b));
  Ctxt cx;
  auto cont = Container::from_ast(cx, *input, DeriveKind::Serialize);
  EXPECT_TRUE(std::move(cx).check().empty());
  ASSERT_TRUE(cont);
  // Were the groups not looked through, `b` would count as a second candidate beside `a`, and the
  // derive would report an error instead of marking `a`.
  EXPECT_TRUE(cont->data.struct_()->fields[0].attrs.transparent());
}

// `src` as written out by hand: each `$( ... )` fragment replaced by what it holds.
std::string written_out(std::string_view src) {
  std::string out;
  std::vector<bool> fragment;  // for each open parenthesis: whether it opens a fragment
  for (size_t i = 0; i < src.size(); ++i) {
    // Near the end of `src`, `compare` looks at the characters that are left, so a final `$` is
    // simply unequal and is copied as it is.
    if (src.compare(i, 2, "$(") == 0) {
      fragment.push_back(true);
      // Steps over the parenthesis of `$(`, which would otherwise be pushed a second time as an
      // ordinary one.
      ++i;
    } else if (src[i] == '(') {
      fragment.push_back(false);
      out += '(';
    } else if (src[i] == ')' && !fragment.empty()) {
      // The innermost open parenthesis decides. In `$(pub(crate)) a_b` the first `)` closes a
      // plain one and is written, the second closes the fragment and is dropped, giving
      // `pub(crate) a_b`.
      if (!fragment.back()) out += ')';
      fragment.pop_back();
    } else {
      out += src[i];
    }
  }
  return out;
}

// What the front end reads from a definition (names, aliases, skips, packing) and every error
// with the source text it covers.
std::vector<std::string> reading(const syntax::TokenStream& tokens, std::string_view src) {
  syntax::Result<syntax::DeriveInput> input = syntax::parse_derive_input(tokens);
  if (!input) return {"parse error: " + input.error().to_string()};
  Ctxt cx;
  std::optional<Container> cont = Container::from_ast(cx, *input, DeriveKind::Serialize);
  std::vector<std::string> out;
  // Errors are recorded as covered text rather than as positions, because the fragment form and
  // the written-out form place the same token at different offsets. Each caller therefore passes
  // the source that its tokens came from.
  for (const testing::ErrorText& e : testing::error_texts(testing::checked_messages(cx), src)) {
    out.push_back("error " + e.message + " at " + e.covered);
  }
  if (!cont) return out;
  // Generic because field and variant attributes both go through it.
  auto names = [&out](const auto& attrs) {
    std::string aliases;
    for (const std::string& a : attrs.name().deserialize_aliases()) aliases += " " + a;
    out.push_back(attrs.name().serialize_name() + " /" + aliases +
                  (attrs.skip_serializing() ? " skipped" : ""));
  };
  out.push_back(cont->attrs.name().serialize_name() + (cont->attrs.is_packed() ? " packed" : ""));
  // Fields of the whole container come first, then the variants, if there are any. The order is
  // arbitrary but has to be the same for both readings compared.
  for (const Field* f : cont->data.all_fields()) names(f->attrs);
  if (const std::vector<Variant>* variants = cont->data.variants()) {
    for (const Variant& v : *variants) names(v.attrs);
  }
  return out;
}

// Definitions written by `macro_rules!`, `$( ... )` a fragment in an invisible group: read as the
// same definitions written out, their errors at the same source text.
TEST(Ast, MacroFragmentsAreReadAsWrittenOut) {
  // The first two cases wrap attribute bodies, values, visibilities and a type, with nested
  // fragments and an empty one. The last two hold mistakes, such as a misspelt attribute and a
  // number given as a name, to exercise the error entries.
  const char* cases[] = {
      "#[$(doc = \"d\")] #[$(korvu(rename = \"N\", rename_all = $(\"camelCase\")))] "
      "#[repr($(packed))] $(pub) struct S { #[korvu(rename = $(\"x\"))] $(pub(crate)) a_b: u8, "
      "#[$(korvu(skip_serializing))] $() c_d: u8, e_f: $(u8) }",
      "enum E { #[$(korvu(rename = \"a\"))] A, #[korvu($(rename = \"b\"), alias = $($(\"c\")))] "
      "B { #[$($(korvu(rename = $(\"y\"))))] x: u8 } }",
      "#[$(korvu(trasparent))] struct S { #[korvu(rename = $(3))] a: u8 }",
      "#[korvu(rename = \"a\")] #[$(korvu(rename = \"b\"))] "
      "struct S(#[korvu(skip_serializing_if = $(\"a b\"))] u8);",
  };
  for (const char* src : cases) {
    std::string plain = written_out(src);
    std::vector<std::string> expected = reading(syntax::testing::lexed(plain), plain);
    EXPECT_EQ(reading(syntax::testing::expanded(src), src), expected) << src;
    // Guards the comparison above, which would also pass if both forms failed to parse with the
    // same message. `rfind` from position 0 tests for a prefix.
    EXPECT_EQ(expected.front().rfind("parse error", 0), std::string::npos) << plain;
  }
}

TEST(Ungroup, LooksThroughGroupsOnly) {
  auto ty = syntax::parse_type(*syntax::lex("(u8)"));
  ASSERT_TRUE(ty);
  // Parentheses are not an invisible group.
  EXPECT_EQ(&ungroup(*ty), &*ty);
  syntax::Type twice = grouped(grouped(*ty));
  const syntax::Type& inner = ungroup(twice);
  ASSERT_NE(inner.as<syntax::TypeParen>(), nullptr);
  // Exactly two groups are removed, and the result is the node inside `twice` itself, not a copy;
  // the parentheses below them stay.
  EXPECT_EQ(&inner, twice.as<syntax::TypeGroup>()->elem->as<syntax::TypeGroup>()->elem.get());
}

}  // namespace
}  // namespace korvu::internals::ast

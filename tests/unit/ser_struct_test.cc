// The serialize pieces for structs: per-field statements, member access, the `serialize_with`
// wrapper and the struct bodies, compared as token sequences with the Rust they should be.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/internals/ast.h"
#include "src/ser/fields.h"
#include "src/ser/params.h"
#include "src/ser/structs.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/parse.h"
#include "syntax/template.h"
#include "tests/unit/ser_model.h"

namespace korvu::ser {
namespace {

using syntax::TokenStream;
using testing::covered_by;
using testing::Model;
using testing::panic_of;
using testing::rust;
using testing::text;

// ---- per-field statements -----------------------------------------------------------------

TEST(SerTupleVisitor, PositionsCountSkippedFields) {
  // The skipped `B` still occupies position 1, so the writes read `self.0` and `self.2`. Numbering
  // only the written fields would send `self.1`, a field the user asked to leave out.
  Model s("struct S(A, #[korvu(skip_serializing)] B, C);");
  EXPECT_EQ(text(serialize_tuple_struct_visitor(s.fields(), *s.params, false,
                                                TupleTrait::SerializeTupleStruct)),
            rust("try!(_korvu::ser::SerializeTupleStruct::serialize_field(&mut __korvu_state, "
                 "&self.0));"
                 "try!(_korvu::ser::SerializeTupleStruct::serialize_field(&mut __korvu_state, "
                 "&self.2));"));

  // The same rule for a variant, where fields are read through the match arm's bindings. `C` is
  // `__field2` because the bindings are numbered by declaration; `__field1` would name the skipped
  // field.
  Model e("enum E { V(A, #[korvu(skip_serializing)] B, C) }");
  EXPECT_EQ(text(serialize_tuple_struct_visitor(e.variant().fields, *e.params, true,
                                                TupleTrait::SerializeTupleVariant)),
            rust("try!(_korvu::ser::SerializeTupleVariant::serialize_field(&mut __korvu_state, "
                 "__field0));"
                 "try!(_korvu::ser::SerializeTupleVariant::serialize_field(&mut __korvu_state, "
                 "__field2));"));
}

TEST(SerTupleVisitor, PredicateSeesTheFieldAndTheWriteTheWrapper) {
  // The predicate is called on the bare binding `__field1`, whose type it was written for, while
  // only the written value goes through the wrapper. Tuple writes have no `else` branch, as there
  // is no key to report as skipped. `SerializeTuple` also calls its method `serialize_element`,
  // where the tuple struct and tuple variant traits use `serialize_field`.
  Model e("enum E { V(A, #[korvu(skip_serializing_if = \"p\", serialize_with = \"w\")] B) }");
  EXPECT_EQ(
      text(serialize_tuple_struct_visitor(e.variant().fields, *e.params, true,
                                          TupleTrait::SerializeTuple)),
      rust("try!(_korvu::ser::SerializeTuple::serialize_element(&mut __korvu_state, __field0));"
           "if !p(__field1) {"
           "  try!(_korvu::ser::SerializeTuple::serialize_element(&mut __korvu_state, {"
           "    struct __SerializeWith<'__a> { values: (&'__a B,), "
           "      phantom: _korvu::export::PhantomData<E>, }"
           "    impl<'__a> _korvu::Serialize for __SerializeWith<'__a> {"
           "      fn serialize<__S>(&self, __s: __S) -> "
           "          _korvu::export::Result<__S::Ok, __S::Error> where __S: _korvu::Serializer, {"
           "        w(self.values.0, __s)"
           "      }"
           "    }"
           "    &__SerializeWith { values: (__field1,), "
           "      phantom: _korvu::export::PhantomData::<E>, }"
           "  }));"
           "}"));
}

// Walks through the choices made for each named field: which key is written, whether a predicate
// guards the write, and whether the field is flattened. A flattened field has no key of its own.
// It serializes itself into a `FlatMapSerializer` that borrows the outer state, so its entries
// land beside those of the other fields.
TEST(SerStructVisitor, Statements) {
  struct Case {
    const char* src;
    // Selects the runtime trait, and with it the method: `serialize_entry` for a map,
    // `serialize_field` otherwise. It also decides whether a skipped field is reported through
    // `skip_field`.
    StructTrait trait;
    // Changes how a field is read: `&self.a` from a struct, but plain `a` in a variant, where the
    // arm has already bound it by reference. That is also why a flattened field is `& &self.f` in
    // one and `&f` in the other.
    bool is_enum;
    const char* expected;
  };
  const Case cases[] = {
      // A struct serializer is told the key of a field its predicate skipped...
      {"struct S { #[korvu(skip_serializing_if = \"p\")] a: A }", StructTrait::SerializeStruct,
       false,
       "if !p(&self.a) {"
       "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", &self.a));"
       "} else {"
       "  try!(_korvu::ser::SerializeStruct::skip_field(&mut __korvu_state, \"a\"));"
       "}"},
      {"enum E { V { #[korvu(skip_serializing_if = \"p\")] a: A } }",
       StructTrait::SerializeStructVariant, true,
       "if !p(a) {"
       "  try!(_korvu::ser::SerializeStructVariant::serialize_field(&mut __korvu_state, \"a\", a));"
       "} else {"
       "  try!(_korvu::ser::SerializeStructVariant::skip_field(&mut __korvu_state, \"a\"));"
       "}"},
      // ...a map serializer is not.
      {"struct S { #[korvu(skip_serializing_if = \"p\")] a: A }", StructTrait::SerializeMap, false,
       "if !p(&self.a) {"
       "  try!(_korvu::ser::SerializeMap::serialize_entry(&mut __korvu_state, \"a\", &self.a));"
       "}"},
      // The key is the serialize name; skipped fields write nothing.
      {"struct S { #[korvu(rename = \"b\")] a: A, #[korvu(skip_serializing)] c: C, "
       "#[korvu(rename(serialize = \"x\", deserialize = \"y\"))] d: D }",
       StructTrait::SerializeStruct, false,
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"b\", &self.a));"
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"x\", &self.d));"},
      {"#[korvu(rename_all = \"camelCase\")] struct S { a_b: A }", StructTrait::SerializeStruct,
       false,
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"aB\", "
       "&self.a_b));"},
      // The field expression is already a reference; the flattened write borrows it again.
      {"struct S { #[korvu(flatten)] f: F }", StructTrait::SerializeMap, false,
       "try!(_korvu::Serialize::serialize(& &self.f, "
       "_korvu::private::ser::FlatMapSerializer(&mut __korvu_state)));"},
      {"struct S { #[korvu(flatten, skip_serializing_if = \"p\")] f: F }",
       StructTrait::SerializeMap, false,
       "if !p(&self.f) { try!(_korvu::Serialize::serialize(& &self.f, "
       "_korvu::private::ser::FlatMapSerializer(&mut __korvu_state))); }"},
      {"enum E { V { #[korvu(flatten)] f: F } }", StructTrait::SerializeMap, true,
       "try!(_korvu::Serialize::serialize(&f, "
       "_korvu::private::ser::FlatMapSerializer(&mut __korvu_state)));"},
      // In a remote derive the predicate sees the constrained field.
      {"#[korvu(remote = \"Other\")] struct S { #[korvu(skip_serializing_if = \"p\")] a: A }",
       StructTrait::SerializeStruct, false,
       "if !p(_korvu::private::ser::constrain::<A>(&__self.a)) {"
       "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", "
       "      _korvu::private::ser::constrain::<A>(&__self.a)));"
       "} else {"
       "  try!(_korvu::ser::SerializeStruct::skip_field(&mut __korvu_state, \"a\"));"
       "}"},
  };
  for (const Case& c : cases) {
    Model m(c.src);
    // The flag has to select the variant's fields here as well as being passed to the visitor,
    // because a struct model keeps its fields directly and an enum model keeps them under a
    // variant.
    const std::vector<ast::Field>& fields = c.is_enum ? m.variant().fields : m.fields();
    // The visitor returns one statement per written field and `text` joins them, so the order of
    // fields is compared too.
    EXPECT_EQ(text(serialize_struct_visitor(fields, *m.params, c.is_enum, c.trait)),
              rust(c.expected))
        << c.src;
  }
}

TEST(SerStructVisitor, PredicateWithSerializeWith) {
  // With both attributes the predicate still receives `&self.a`, never the wrapper. The wrapper
  // type is declared inside the argument's own block, so several fields of one struct can each
  // declare a `__SerializeWith` without clashing. The `else` branch is unaffected, since skipping
  // needs only the key.
  Model m("struct S { #[korvu(skip_serializing_if = \"p\", serialize_with = \"w\")] a: A }");
  EXPECT_EQ(
      text(serialize_struct_visitor(m.fields(), *m.params, false, StructTrait::SerializeStruct)),
      rust("if !p(&self.a) {"
           "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", {"
           "    struct __SerializeWith<'__a> { values: (&'__a A,), "
           "      phantom: _korvu::export::PhantomData<S>, }"
           "    impl<'__a> _korvu::Serialize for __SerializeWith<'__a> {"
           "      fn serialize<__S>(&self, __s: __S) -> "
           "          _korvu::export::Result<__S::Ok, __S::Error> where __S: _korvu::Serializer, {"
           "        w(self.values.0, __s)"
           "      }"
           "    }"
           "    &__SerializeWith { values: (&self.a,), phantom: _korvu::export::PhantomData::<S>, }"
           "  }));"
           "} else {"
           "  try!(_korvu::ser::SerializeStruct::skip_field(&mut __korvu_state, \"a\"));"
           "}"));
}

// The runtime call of each write points at the field's definition (its first token), so that a
// type error there is reported on the field; the rest is the macro's own.
TEST(SerStructVisitor, WritesCarryTheFieldSpan) {
  // Each field starts with a different token, so the expected text identifies its field: `#` for
  // `f`, `pub` for `b` and `c` for `c`. The flattened field is why the map trait is used below.
  Model m("struct S { #[korvu(flatten)] f: F, pub b: B, c: C }");
  std::vector<TokenStream> stmts =
      serialize_struct_visitor(m.fields(), *m.params, false, StructTrait::SerializeMap);
  // The indexing that follows would read past the end if a statement were missing, so a wrong
  // count ends the test here.
  ASSERT_EQ(stmts.size(), 3u);
  using V = std::vector<std::string>;
  // `_korvu::Serialize::serialize` at the field, `_korvu::private::...` at the call site.
  EXPECT_EQ(covered_by(m, stmts[0], "_korvu"), V({"#", "<call site>"}));
  EXPECT_EQ(covered_by(m, stmts[0], "serialize"), V({"#"}));
  EXPECT_EQ(covered_by(m, stmts[0], "FlatMapSerializer"), V({"<call site>"}));
  // Method and trait name are checked separately because the whole path of the call must carry the
  // field's span, not just its last segment.
  EXPECT_EQ(covered_by(m, stmts[1], "serialize_entry"), V({"pub"}));
  EXPECT_EQ(covered_by(m, stmts[1], "SerializeMap"), V({"pub"}));
  // The state variable is declared by the struct body, outside this statement. It stays at the
  // call site so that both uses are the same name to the compiler.
  EXPECT_EQ(covered_by(m, stmts[1], "__korvu_state"), V({"<call site>"}));
  EXPECT_EQ(covered_by(m, stmts[2], "serialize_entry"), V({"c"}));
  // The member keeps its own span.
  EXPECT_EQ(covered_by(m, stmts[2], "c"), V({"c"}));

  // Unnamed fields have no identifier to point at. The first one begins with its attribute, hence
  // `#`, and the second with its type, hence `B`.
  Model t("struct S(#[doc = \"x\"] A, B);");
  std::vector<TokenStream> elems =
      serialize_tuple_struct_visitor(t.fields(), *t.params, false, TupleTrait::SerializeTuple);
  ASSERT_EQ(elems.size(), 2u);
  EXPECT_EQ(covered_by(t, elems[0], "serialize_element"), V({"#"}));
  EXPECT_EQ(covered_by(t, elems[1], "serialize_element"), V({"B"}));
}

// ---- member access -------------------------------------------------------------------------

TEST(SerGetMember, Forms) {
  // Each form is built from the inside out: first the place, `self.a` or `__self.a`; then a copy
  // in braces if the type is packed; then the reference; and, for a remote derive, `constrain`
  // with the declared type around it all. A getter call takes the place of the first two steps.
  struct Case {
    const char* src;
    const char* expected;
  };
  // Rust rejects a reference to a packed field that may be misaligned, so `&{self.a}` borrows a
  // copy instead. `packed(2)` next to `C` counts as packed just as the bare form does.
  const Case cases[] = {
      {"struct S { a: A }", "&self.a"},
      {"#[repr(packed)] struct S { a: A }", "&{self.a}"},
      {"#[repr(C, packed(2))] struct S { a: A }", "&{self.a}"},
      {"#[korvu(remote = \"Other\")] struct S { a: Vec<u8> }",
       "_korvu::private::ser::constrain::<Vec<u8>>(&__self.a)"},
      {"#[korvu(remote = \"Other\")] #[repr(packed)] struct S { a: A }",
       "_korvu::private::ser::constrain::<A>(&{__self.a})"},
      {"#[korvu(remote = \"Other\")] struct S { #[korvu(getter = \"g\")] a: A }",
       "_korvu::private::ser::constrain::<A>(&g(__self))"},
      // The getter wins over the packed copy.
      {"#[korvu(remote = \"Other\")] #[repr(packed)] struct S { #[korvu(getter = \"m::g\")] a: A }",
       "_korvu::private::ser::constrain::<A>(&m::g(__self))"},
  };
  for (const Case& c : cases) {
    Model m(c.src);
    const ast::Field& f = m.fields().front();
    // The member is passed as tokens, separately from the field, so one function serves both named
    // fields and positions. The field itself is needed for its type and its getter.
    EXPECT_EQ(text(get_member(*m.params, f, syntax::tokens_of(f.member))), rust(c.expected))
        << c.src;
  }

  // Takes the second field, so a result that ignored the position and used 0 would be noticed.
  Model t("struct S(A, B);");
  EXPECT_EQ(text(get_member(*t.params, t.fields()[1], syntax::tokens_of(t.fields()[1].member))),
            rust("&self.1"));
}

TEST(SerGetMember, GetterOutsideRemoteIsUnreachable) {
  // The checks refuse this; should it get through, the generator stops rather than emit it.
  for (const char* src : {"struct S { #[korvu(getter = \"g\")] a: A }",
                          "#[repr(packed)] struct S { #[korvu(getter = \"g\")] a: A }"}) {
    // Turning `expect_clean` off allows the errors that the checks record for this definition. The
    // model is still built, which is what lets the generator be called on it at all.
    Model m(src, /*expect_clean=*/false);
    // The parameters are dereferenced below, so the test cannot go on without them.
    ASSERT_TRUE(m.params) << src;
    const ast::Field& f = m.fields().front();
    // Both definitions must give the same message, which shows that the packed branch does not
    // quietly ignore a getter and copy the field instead.
    EXPECT_EQ(panic_of([&] { get_member(*m.params, f, syntax::tokens_of(f.member)); }),
              "internal error: entered unreachable code: getter is only allowed for remote impls")
        << src;
  }
}

// ---- the serialize_with wrapper ------------------------------------------------------------

constexpr const char* kWrapperImplHead =
    "fn serialize<__S>(&self, __s: __S) -> _korvu::export::Result<__S::Ok, __S::Error> "
    "where __S: _korvu::Serializer,";

TEST(SerWrapper, NoValuesDeclareNoLifetime) {
  // `U` has no fields, so the wrapper has nothing to borrow and a lifetime `'__a` would be
  // declared but unused, which Rust rejects. `T` stays used through `PhantomData<E<T>>`, even
  // though no value mentions it. The bound `T: _korvu::Serialize` comes from the other variant,
  // `V(T)`, and is copied along with the generics. The user's function gets the serializer alone:
  // `w(__s)`.
  Model m("enum E<T> { #[korvu(serialize_with = \"w\")] U, V(T) }");
  EXPECT_EQ(text(wrap_serialize_variant_with(*m.params, *m.variant().attrs.serialize_with(),
                                             m.variant())),
            rust(std::string("{"
                             "  struct __SerializeWith<T> where T: _korvu::Serialize {"
                             "    values: (), phantom: _korvu::export::PhantomData<E<T>>, }"
                             "  impl<T> _korvu::Serialize for __SerializeWith<T> "
                             "      where T: _korvu::Serialize {") +
                 kWrapperImplHead +
                 "{ w(__s) } }"
                 "  &__SerializeWith { values: (), phantom: _korvu::export::PhantomData::<E<T>>, }"
                 "}"));
}

TEST(SerWrapper, OneValueBoundsEveryParameterByTheNewLifetime) {
  // The wrapper stores `&'__a &'a T`, which is valid only if `'a` and `T` both outlive `'__a`, so
  // each receives that bound beside its own. The bounds stand where parameters are declared; where
  // the type is used it is just `<'__a, 'a, T>`. The default `u8` is dropped, and no `T:
  // Serialize` is inferred, because the field's own function writes it.
  Model m(
      "struct S<'a, T: Clone = u8> where T: Copy { "
      "#[korvu(serialize_with = \"w::<T>\")] a: &'a T }");
  const ast::Field& f = m.fields().front();
  EXPECT_EQ(
      text(wrap_serialize_field_with(*m.params, *f.ty, *f.attrs.serialize_with(),
                                     syntax::tokens_of(syntax::ident("x")))),
      rust(std::string("{"
                       "  struct __SerializeWith<'__a, 'a: '__a, T: Clone + '__a> where T: Copy {"
                       "    values: (&'__a &'a T,), "
                       "    phantom: _korvu::export::PhantomData<S<'a, T>>, }"
                       "  impl<'__a, 'a: '__a, T: Clone + '__a> _korvu::Serialize "
                       "      for __SerializeWith<'__a, 'a, T> where T: Copy {") +
           kWrapperImplHead +
           "{ w::<T>(self.values.0, __s) } }"
           "  &__SerializeWith { values: (x,), "
           "    phantom: _korvu::export::PhantomData::<S<'a, T>>, }"
           "}"));
}

TEST(SerWrapper, VariantValuesAreTheArmBindings) {
  // The values become a tuple in declaration order and are handed on by position, so `w` receives
  // `A`, then `B`, then the serializer. For a remote derive the phantom type is the remote
  // `r::Other`, not the local `E`.
  Model m(
      "#[korvu(remote = \"r::Other\")] enum E { "
      "#[korvu(serialize_with = \"w\")] V(A, B), "
      "#[korvu(serialize_with = \"w\")] N { x: X, y: Y } }");
  const ast::Variant& v = m.variant(0);
  EXPECT_EQ(text(wrap_serialize_variant_with(*m.params, *v.attrs.serialize_with(), v)),
            rust(std::string("{"
                             "  struct __SerializeWith<'__a> {"
                             "    values: (&'__a A, &'__a B,), "
                             "    phantom: _korvu::export::PhantomData<r::Other>, }"
                             "  impl<'__a> _korvu::Serialize for __SerializeWith<'__a> {") +
                 kWrapperImplHead +
                 "{ w(self.values.0, self.values.1, __s) } }"
                 "  &__SerializeWith { values: (__field0, __field1,), "
                 "    phantom: _korvu::export::PhantomData::<r::Other>, }"
                 "}"));

  // Fields with names are bound under those names in the arm, so the values are `x` and `y` in
  // place of `__field0` and `__field1`. The wrapper still reads them as `self.values.0` and
  // `self.values.1`.
  const ast::Variant& n = m.variant(1);
  TokenStream named = wrap_serialize_variant_with(*m.params, *n.attrs.serialize_with(), n);
  // Only the part that differs from the tuple variant is looked up, and the full text is printed
  // if it is absent.
  EXPECT_NE(text(named).find(rust("values: (x, y,), phantom")), std::string::npos) << text(named);
}

// ---- small helpers -------------------------------------------------------------------------

TEST(SerFields, MutIfAndEffectiveStyle) {
  // Both outcomes matter: a state that is never written to must not be declared `mut`, or the user
  // would get an unused-mut warning from generated code. The negative case is an empty stream that
  // can be spliced into a template.
  EXPECT_EQ(text(mut_if(true)), "mut");
  EXPECT_TRUE(mut_if(false).empty());

  // Only a newtype changes shape when its field is skipped: `B` becomes a unit. `D` loses both
  // fields but remains a tuple, `F` remains a struct although nothing in it is written, and `G()`
  // is a tuple with no fields, not a unit.
  Model m(
      "enum E { A, B(#[korvu(skip_serializing)] u8), C(u8), "
      "D(#[korvu(skip_serializing)] u8, #[korvu(skip_serializing)] u8), "
      "F { #[korvu(skip_serializing)] a: u8 }, G() }");
  const internals::FieldsShape expected[] = {
      FieldsShape::Unit,  FieldsShape::Unit,   FieldsShape::Newtype,
      FieldsShape::Tuple, FieldsShape::Struct, FieldsShape::Tuple,
  };
  // The expected shapes are listed in the order of the variants, so the index pairs them; adding a
  // variant means adding its shape at the same position.
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(effective_style(m.variant(i)), expected[i]) << m.variant(i).ident.text;
  }
}

// ---- struct bodies -------------------------------------------------------------------------

CodeFragment body_of(const Model& m) { return serialize_body(*m.cont, *m.params); }

// Covers the choice of body. `transparent` and `into` each replace the normal one with a single
// call. Otherwise the shape decides: unit, newtype, tuple or named fields, with a map in place of
// a struct as soon as a field is flattened. `into` wins over the shape for enums too, as the last
// case shows.
TEST(SerStructBody, Bodies) {
  struct Case {
    const char* src;
    // An expression is a lone call that can stand where a value is expected; a block may hold
    // several statements, such as opening the state, writing and ending it. The transparent and
    // `into` bodies count as blocks even though they are one call.
    CodeFragment::Kind kind;
    const char* expected;
  };
  using K = CodeFragment::Kind;
  // Lengths are sums evaluated when the value is serialized, because predicates are only known
  // then. For `R`, `false as usize + if p(&self.a) { 0 } else { 1 } + 1` gives 1 if `p` is true
  // and 2 if not; the skipped `b` adds nothing. A tag turns the leading `false` into `true`, so
  // the tagged `S` with one field counts 2. A flattened field adds an unknown number of entries,
  // so the map is opened with `None`.
  const Case cases[] = {
      {"struct S;", K::Expr, "_korvu::Serializer::serialize_unit_struct(__serializer, \"S\")"},
      {"#[korvu(rename = \"T\")] struct S;", K::Expr,
       "_korvu::Serializer::serialize_unit_struct(__serializer, \"T\")"},
      {"struct S {}", K::Block,
       "let __korvu_state = try!(_korvu::Serializer::serialize_struct(__serializer, \"S\", "
       "false as usize));"
       "_korvu::ser::SerializeStruct::end(__korvu_state)"},
      {"struct S();", K::Block,
       "let __korvu_state = try!(_korvu::Serializer::serialize_tuple_struct(__serializer, \"S\", "
       "0));"
       "_korvu::ser::SerializeTupleStruct::end(__korvu_state)"},
      {"struct S(A, #[korvu(skip_serializing_if = \"p\")] B);", K::Block,
       "let mut __korvu_state = try!(_korvu::Serializer::serialize_tuple_struct(__serializer, "
       "\"S\", 0 + 1 + if p(&self.1) { 0 } else { 1 }));"
       "try!(_korvu::ser::SerializeTupleStruct::serialize_field(&mut __korvu_state, &self.0));"
       "if !p(&self.1) {"
       "  try!(_korvu::ser::SerializeTupleStruct::serialize_field(&mut __korvu_state, &self.1));"
       "}"
       "_korvu::ser::SerializeTupleStruct::end(__korvu_state)"},
      // Every field skipped: nothing writes to the state, so it is not `mut`.
      {"struct S(#[korvu(skip_serializing)] A, #[korvu(skip_serializing)] B);", K::Block,
       "let __korvu_state = try!(_korvu::Serializer::serialize_tuple_struct(__serializer, \"S\", "
       "0));"
       "_korvu::ser::SerializeTupleStruct::end(__korvu_state)"},
      // A newtype always writes its field, whatever its skip attributes say.
      {"struct S(#[korvu(skip_serializing_if = \"p\")] A);", K::Expr,
       "_korvu::Serializer::serialize_newtype_struct(__serializer, \"S\", &self.0)"},
      {"#[korvu(remote = \"Other\")] struct S(A);", K::Expr,
       "_korvu::Serializer::serialize_newtype_struct(__serializer, \"S\", "
       "_korvu::private::ser::constrain::<A>(&__self.0))"},
      {"#[korvu(rename = \"R\")] struct S { #[korvu(skip_serializing_if = \"p\")] a: A, "
       "#[korvu(skip_serializing)] b: B, c: C }",
       K::Block,
       "let mut __korvu_state = try!(_korvu::Serializer::serialize_struct(__serializer, \"R\", "
       "false as usize + if p(&self.a) { 0 } else { 1 } + 1));"
       "if !p(&self.a) {"
       "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", &self.a));"
       "} else {"
       "  try!(_korvu::ser::SerializeStruct::skip_field(&mut __korvu_state, \"a\"));"
       "}"
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"c\", &self.c));"
       "_korvu::ser::SerializeStruct::end(__korvu_state)"},
      // The length reads the field the same way the write does.
      {"#[korvu(remote = \"Other\")] #[repr(packed)] struct S { "
       "#[korvu(skip_serializing_if = \"p\")] a: A }",
       K::Block,
       "let mut __korvu_state = try!(_korvu::Serializer::serialize_struct(__serializer, \"S\", "
       "false as usize + if p(_korvu::private::ser::constrain::<A>(&{__self.a})) { 0 } "
       "else { 1 }));"
       "if !p(_korvu::private::ser::constrain::<A>(&{__self.a})) {"
       "  try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", "
       "      _korvu::private::ser::constrain::<A>(&{__self.a})));"
       "} else {"
       "  try!(_korvu::ser::SerializeStruct::skip_field(&mut __korvu_state, \"a\"));"
       "}"
       "_korvu::ser::SerializeStruct::end(__korvu_state)"},
      {"#[korvu(tag = \"t\")] struct S { a: A }", K::Block,
       "let mut __korvu_state = try!(_korvu::Serializer::serialize_struct(__serializer, \"S\", "
       "true as usize + 1));"
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"t\", \"S\"));"
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"a\", &self.a));"
       "_korvu::ser::SerializeStruct::end(__korvu_state)"},
      // The tag entry alone still writes to the state.
      {"#[korvu(tag = \"t\", rename = \"N\")] struct S { #[korvu(skip_serializing)] a: A }",
       K::Block,
       "let mut __korvu_state = try!(_korvu::Serializer::serialize_struct(__serializer, \"N\", "
       "true as usize));"
       "try!(_korvu::ser::SerializeStruct::serialize_field(&mut __korvu_state, \"t\", \"N\"));"
       "_korvu::ser::SerializeStruct::end(__korvu_state)"},
      {"#[korvu(tag = \"t\")] struct S { a: A, #[korvu(flatten)] f: F }", K::Block,
       "let mut __korvu_state = try!(_korvu::Serializer::serialize_map(__serializer, "
       "_korvu::export::None));"
       "try!(_korvu::ser::SerializeMap::serialize_entry(&mut __korvu_state, \"t\", \"S\"));"
       "try!(_korvu::ser::SerializeMap::serialize_entry(&mut __korvu_state, \"a\", &self.a));"
       "try!(_korvu::Serialize::serialize(& &self.f, "
       "_korvu::private::ser::FlatMapSerializer(&mut __korvu_state)));"
       "_korvu::ser::SerializeMap::end(__korvu_state)"},
      {"struct S { #[korvu(flatten, skip_serializing_if = \"p\")] f: F }", K::Block,
       "let mut __korvu_state = try!(_korvu::Serializer::serialize_map(__serializer, "
       "_korvu::export::None));"
       "if !p(&self.f) { try!(_korvu::Serialize::serialize(& &self.f, "
       "_korvu::private::ser::FlatMapSerializer(&mut __korvu_state))); }"
       "_korvu::ser::SerializeMap::end(__korvu_state)"},
      // Transparent reads the field in place: no `constrain`...
      {"#[korvu(transparent, remote = \"Other\")] struct S { a: A }", K::Block,
       "_korvu::Serialize::serialize(&__self.a, __serializer)"},
      // ...but a field with a getter is private to its module, so it is read through the getter,
      // also when packed or written by its own function.
      {"#[korvu(transparent, remote = \"Other\")] struct S { #[korvu(getter = \"m::g\")] a: A }",
       K::Block,
       "_korvu::Serialize::serialize(_korvu::private::ser::constrain::<A>(&m::g(__self)), "
       "__serializer)"},
      {"#[korvu(transparent, remote = \"Other\")] #[repr(packed)]"
       "struct S { #[korvu(skip_serializing)] x: X,"
       "  #[korvu(getter = \"g\", serialize_with = \"w\")] a: A }",
       K::Block, "w(_korvu::private::ser::constrain::<A>(&g(__self)), __serializer)"},
      // ...except that a packed field is copied out: a reference into it does not compile.
      {"#[repr(packed)] #[korvu(transparent)] struct S(u64);", K::Block,
       "_korvu::Serialize::serialize(&{self.0}, __serializer)"},
      {"#[korvu(transparent)] struct S(#[korvu(serialize_with = \"w\")] A);", K::Block,
       "w(&self.0, __serializer)"},
      {"#[korvu(transparent)] struct S<T> { #[korvu(skip_serializing)] a: PhantomData<T>, b: T }",
       K::Block, "_korvu::Serialize::serialize(&self.b, __serializer)"},
      {"#[korvu(into = \"T\")] struct S { a: A }", K::Block,
       "_korvu::Serialize::serialize(&_korvu::export::Into::<T>::into("
       "_korvu::export::Clone::clone(self)), __serializer)"},
      {"#[korvu(into = \"m::T<u8>\")] enum E { A(u8) }", K::Block,
       "_korvu::Serialize::serialize(&_korvu::export::Into::<m::T<u8>>::into("
       "_korvu::export::Clone::clone(self)), __serializer)"},
  };
  for (const Case& c : cases) {
    Model m(c.src);
    if (!m.params) continue;
    CodeFragment f = body_of(m);
    // Kind and text are checked apart, since the same tokens could be returned under the wrong
    // kind and would then be placed wrongly by the caller.
    EXPECT_EQ(f.kind, c.kind) << c.src;
    EXPECT_EQ(text(f), rust(c.expected)) << c.src;
  }
}

TEST(SerStructBody, NewtypeWithSerializeWithPassesTheWrapper) {
  // The newtype call stays and receives the wrapper as its value, in contrast to a transparent
  // struct, where `w` is called directly with the serializer. Dropping the outer call would lose
  // the name `"S"` from the output.
  Model m("struct S(#[korvu(serialize_with = \"w\")] A);");
  CodeFragment f = serialize_newtype_struct(*m.params, m.fields().front(), m.cattrs());
  // The block that declares the wrapper is an argument inside the call, so the body as a whole is
  // still one expression.
  EXPECT_EQ(f.kind, CodeFragment::Kind::Expr);
  EXPECT_EQ(text(f),
            rust(std::string("_korvu::Serializer::serialize_newtype_struct(__serializer, \"S\", {"
                             "  struct __SerializeWith<'__a> { values: (&'__a A,), "
                             "    phantom: _korvu::export::PhantomData<S>, }"
                             "  impl<'__a> _korvu::Serialize for __SerializeWith<'__a> {") +
                 kWrapperImplHead +
                 "{ w(self.values.0, __s) } }"
                 "  &__SerializeWith { values: (&self.0,), phantom: "
                 "_korvu::export::PhantomData::<S>, }"
                 "})"));
}

TEST(SerStructBody, FieldSpannedCalls) {
  using V = std::vector<std::string>;
  // The visibility comes before the type, so it is the first token of this unnamed field and the
  // place where an error about serializing `A` is reported.
  Model n("struct S(pub A);");
  TokenStream newtype = body_of(n).tokens;
  EXPECT_EQ(covered_by(n, newtype, "serialize_newtype_struct"), V({"pub"}));
  EXPECT_EQ(covered_by(n, newtype, "Serializer"), V({"pub"}));
  // The parameter is declared by the template and keeps the template's span in the body, so only
  // the call path points at the field.
  EXPECT_EQ(covered_by(n, newtype, "__serializer"), V({"<call site>"}));

  // The skipped `a` comes first, so a span taken from the first field, not from the one actually
  // written, would read `a` and fail.
  Model t("#[korvu(transparent)] struct S { #[korvu(skip_serializing)] a: (), b: B }");
  TokenStream transparent = body_of(t).tokens;
  EXPECT_EQ(covered_by(t, transparent, "serialize"), V({"b"}));
  EXPECT_EQ(covered_by(t, transparent, "self"), V({"<call site>"}));

  // The tag entry belongs to the container, not to a field.
  Model g("#[korvu(tag = \"t\")] struct S { a: A }");
  TokenStream tagged = body_of(g).tokens;
  // The results follow the order of the output: the tag is written before any field, so the call
  // site comes first and the span of `a` second.
  EXPECT_EQ(covered_by(g, tagged, "serialize_field"), V({"<call site>", "a"}));
}

// Attributes count as part of the field and come before its visibility, which comes before its
// name or type. A token is the unit here: a parenthesized type is one group and its span covers
// all of `(A, B)`, whereas `::` is two punctuation tokens, so only the first `:` is covered.
// Likewise `pub(crate)` gives just `pub`.
TEST(SerFields, FieldSpanIsTheFirstTokenOfTheField) {
  struct Case {
    const char* src;
    const char* covered;
  } cases[] = {
      {"struct S { #[doc = \"d\"] pub a: A }", "#"},
      {"struct S { pub(crate) a: A }", "pub"},
      {"struct S(pub(in x::y) A);", "pub"},
      {"struct S { crate a: A }", "crate"},
      {"struct S { a: A }", "a"},
      {"struct S((A, B));", "(A, B)"},
      {"struct S<'a>(&'a A);", "&"},
      {"struct S(::x::A);", ":"},
  };
  for (const Case& c : cases) {
    Model m(c.src);
    // The span is turned back into source text, so a failure shows which words were covered and
    // not a pair of offsets.
    EXPECT_EQ(m.covered(field_span(m.fields().front())), c.covered) << c.src;
  }
}

// Transparent generation looks for the one field to pass on, and an enum keeps its fields under
// variants. The model is built with `expect_clean` off because the definition records an error
// before the generator sees it.
TEST(SerStructBody, TransparentOnAnEnumIsUnreachable) {
  // The checks refuse this; the generator must not pick some field of some variant.
  Model m("#[korvu(transparent)] enum E { A(u8) }", /*expect_clean=*/false);
  ASSERT_TRUE(m.params);
  // Calls `serialize_transparent` directly, without going through `serialize_body`, so the guard
  // being tested is its own. The message has no explanation after it, unlike the one for a
  // misplaced getter.
  EXPECT_EQ(panic_of([&] { serialize_transparent(*m.cont, *m.params); }),
            "internal error: entered unreachable code");
}

}  // namespace
}  // namespace korvu::ser

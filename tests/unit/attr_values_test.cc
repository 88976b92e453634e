/*
 * Checks how korvu attribute values are stored and read, comparing results and recorded errors
 * with what small Rust sources should give. Most reader tests go through errors_reading, which
 * turns attribute text into meta items and hands them to a callback; the callback runs a reader,
 * and the errors gather in the Ctxt and come back as pairs of message and covered source text. The
 * slot tests build their own Ctxt, lex bare words to get tokens with spans, and collect the errors
 * last, after the slots have been used. The span tests walk whole token trees with expect_all_at.
 */
#include "src/internals/attr/values.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/internals/attr/slots.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/unit/expect_errors.h"

namespace korvu::internals::attr {
namespace {

using testing::ErrorText;

// The printer puts spaces between path tokens, so a path such as `a::b` does not come back as it
// was written. Compare with the spaced form or strip the spaces first.
std::string text(const auto& node) { return syntax::to_string(syntax::tokens_of(node)); }

// Runs `read` over the items of the `#[korvu(...)]` attributes on `struct S;` and returns what
// it recorded.
std::vector<ErrorText> errors_reading(
    std::string attrs,
    const std::function<void(const Ctxt&, const std::vector<syntax::NestedMeta>&)>& read) {
  // The attributes stand first, so an offset into them is also an offset into the whole source.
  // The unit struct is there to give them an item to sit on.
  std::string src = attrs + " struct S;";
  return testing::expect_errors(src, [&](const Ctxt& cx, const syntax::DeriveInput& item) {
    // Collecting and the callback record into the same Ctxt, so a test sees the errors of both
    // steps in one list.
    read(cx, collect_korvu_meta_items(cx, item.attrs));
  });
}

// The literal of the first item, `k = lit`.
const syntax::Lit& lit_of(const std::vector<syntax::NestedMeta>& items) {
  // The reference points into `items` and must not outlive it. The first item has to have the
  // `name = literal` form, because both pointers on the way are dereferenced directly.
  return items.at(0).meta()->name_value()->lit;
}
// Gives the items inside the parentheses of the first item, such as the two sides of
// `rename(...)`. The first item must be a list, and the reference lives no longer than `items`.
const syntax::Punctuated<syntax::NestedMeta>& list_of(
    const std::vector<syntax::NestedMeta>& items) {
  return items.at(0).meta()->list()->nested;
}

// Every token at every depth carries `span`.
void expect_all_at(const syntax::TokenStream& ts, syntax::Span span, int* count) {
  for (const syntax::TokenTree& t : ts) {
    EXPECT_EQ(t.span(), span);
    // The count shows that something was checked, since an empty stream would pass the loop
    // without a single comparison. A group adds one for itself and then its contents, so `(b)`
    // adds 2. Callers start it at zero, as the function only adds.
    ++*count;
    if (const syntax::Group* g = t.group()) expect_all_at(g->stream, span, count);
  }
}

// ---- slots ----------------------------------------------------------------------------------

struct Words {
  // The spans of the idents are positions in this text, so errors_of needs this same string to
  // show what an error covers.
  std::string src;
  std::vector<syntax::Ident> idents;
};
// The source may hold nothing but identifiers, because each token is dereferenced as one. A comma
// or a literal in it would break the loop.
Words words(std::string src) {
  Words w{src, {}};
  syntax::Result<syntax::TokenStream> ts = syntax::lex(src);
  EXPECT_TRUE(ts.ok());
  for (const syntax::TokenTree& t : *ts) w.idents.push_back(*t.ident());
  return w;
}

// Cuts the text of each error out of `src`, which must therefore be the string the tokens were
// lexed from. Call it after the last slot operation whose errors should be seen.
std::vector<ErrorText> errors_of(Ctxt& cx, const std::string& src) {
  return testing::error_texts(testing::checked_messages(cx), src);
}

TEST(Slots, AttrFirstValueWinsAndEachRepeatIsReported) {
  Words w = words("tag1 tag2 tag3");
  Ctxt cx;
  Attr<std::string> slot(cx, TAG);
  slot.set(w.idents[0], "a");
  slot.set(w.idents[1], "b");
  // With a value, set_opt acts like set and is reported as a repeat. With nullopt it does nothing,
  // which is why tag3 appears once in the errors although two calls pass it.
  slot.set_opt(w.idents[2], std::optional<std::string>("c"));
  slot.set_opt(w.idents[2], std::nullopt);
  auto got = slot.get_with_tokens();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->second, "a");
  EXPECT_EQ(text(got->first), "tag1");
  EXPECT_EQ(errors_of(cx, w.src),
            (std::vector<ErrorText>{{"duplicate korvu attribute `tag`", "tag2"},
                                    {"duplicate korvu attribute `tag`", "tag3"}}));
}

TEST(Slots, SetIfNoneStoresSilentlyWithoutTokens) {
  Words w = words("k1 k2");
  Ctxt cx;
  Attr<std::string> slot(cx, RENAME);
  // A value stored this way fills the slot as firmly as set does: the next set_if_none is dropped
  // without an error, while the explicit set at k2 counts as a duplicate. The tokens stay empty
  // because no attribute in the source stands behind the value.
  slot.set_if_none("first");
  slot.set_if_none("ignored");
  slot.set(w.idents[1], "later");
  auto got = slot.get_with_tokens();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->second, "first");
  EXPECT_TRUE(got->first.empty());
  EXPECT_EQ(errors_of(cx, w.src),
            (std::vector<ErrorText>{{"duplicate korvu attribute `rename`", "k2"}}));
}

TEST(Slots, BoolAttr) {
  Words w = words("s1 s2");
  Ctxt cx;
  BoolAttr unset(cx, SKIP_SERIALIZING);
  EXPECT_FALSE(unset.get());
  EXPECT_FALSE(unset.get_with_tokens().has_value());
  BoolAttr flag(cx, SKIP_SERIALIZING);
  flag.set_true(w.idents[0]);
  flag.set_true(w.idents[1]);
  EXPECT_TRUE(flag.get());
  // The tokens are those of the first occurrence, s1, while the duplicate error covers the second,
  // s2. An unset flag gives no tokens at all, so this call can tell absent from present.
  auto tokens = flag.get_with_tokens();
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(text(*tokens), "s1");
  EXPECT_EQ(errors_of(cx, w.src),
            (std::vector<ErrorText>{{"duplicate korvu attribute `skip_serializing`", "s2"}}));
}

TEST(Slots, VecAttrAtMostOneReportsOnceAtTheSecond) {
  Words w = words("v1 v2 v3");
  Ctxt cx;
  VecAttr<std::string> many(cx, RENAME_ALL);
  for (int i = 0; i < 3; ++i) many.insert(w.idents[i], "x" + std::to_string(i));
  // Inserting repeats is silent; at_most_one is what reports them. With v1, v2 and v3 present it
  // records one error at v2, says nothing about v3 and gives no result.
  EXPECT_FALSE(many.at_most_one().has_value());

  VecAttr<std::string> one(cx, RENAME_ALL);
  one.insert(w.idents[0], "only");
  // The result is an optional inside an optional. An empty outer one means a duplicate was
  // reported, an empty inner one means that nothing was inserted, and callers have to keep the two
  // apart.
  auto single = one.at_most_one();
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(*single, std::optional<std::string>("only"));

  VecAttr<std::string> none(cx, RENAME_ALL);
  auto empty = none.at_most_one();
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty->has_value());

  // Reading with get sets no limit on the number of values: they stay in insertion order and add
  // no error. The list compared below covers all four slots, since they share one Ctxt.
  VecAttr<std::string> all(cx, ALIAS);
  for (int i = 0; i < 3; ++i) all.insert(w.idents[i], "y" + std::to_string(i));
  EXPECT_EQ(all.get(), (std::vector<std::string>{"y0", "y1", "y2"}));

  EXPECT_EQ(errors_of(cx, w.src),
            (std::vector<ErrorText>{{"duplicate korvu attribute `rename_all`", "v2"}}));
}

TEST(Slots, NamesAndUnraw) {
  Words w = words("r#type Foo");
  // The `r#` prefix lets a Rust keyword serve as an identifier and is no part of the name itself.
  // An identifier without it passes through unchanged.
  EXPECT_EQ(unraw(w.idents[0]), "type");
  EXPECT_EQ(unraw(w.idents[1]), "Foo");

  Ctxt cx;
  VecAttr<std::string> aliases(cx, RENAME);
  // The aliases come back sorted by byte value with repeats merged, so b, B, a, b becomes B, a, b.
  // The deserialize name Foo is not among them and is appended at the end; sorted in, it would
  // stand between B and a.
  for (const char* a : {"b", "B", "a", "b"}) aliases.insert(w.idents[1], a);
  Name n = name_from_attrs("Foo", Attr<std::string>(cx, RENAME), Attr<std::string>(cx, RENAME),
                           std::move(aliases));
  EXPECT_EQ(n.serialize_name(), "Foo");
  EXPECT_FALSE(n.serialize_explicit());
  EXPECT_EQ(n.deserialize_aliases(), (std::vector<std::string>{"B", "a", "b", "Foo"}));

  Attr<std::string> de(cx, RENAME);
  // Here the deserialize name b is also one of the aliases, so it keeps its sorted place after a
  // and is not appended a second time.
  de.set(w.idents[1], "b");
  VecAttr<std::string> with_rename(cx, RENAME);
  with_rename.insert(w.idents[1], "b");
  with_rename.insert(w.idents[1], "a");
  n = name_from_attrs("Foo", Attr<std::string>(cx, RENAME), std::move(de), std::move(with_rename));
  EXPECT_EQ(n.deserialize_name(), "b");
  EXPECT_TRUE(n.deserialize_explicit());
  EXPECT_EQ(n.deserialize_aliases(), (std::vector<std::string>{"a", "b"}));
  // check is called on cx as an rvalue, so it comes after the last use of the slots. Nothing was
  // recorded, because repeated inserts into a VecAttr are no error until at_most_one is asked.
  EXPECT_TRUE(std::move(cx).check().empty());
}

// ---- meta items -----------------------------------------------------------------------------

TEST(MetaItems, OnlyKorvuAttributesAndOneSequence) {
  // Attributes with another path are passed over, `a::korvu` included, and an empty list adds
  // nothing. The bare `#[korvu]` is reported but does not stop the reading, so b and c from the
  // attribute behind it still follow a.
  std::vector<std::string> paths;
  auto errs = errors_reading(
      "#[doc = \"x\"] #[repr(C)] #[a::korvu(x)] #[korvu()] #[korvu(a)] #[korvu] "
      "#[korvu(b, c = 1)]",
      [&](const Ctxt&, const std::vector<syntax::NestedMeta>& items) {
        for (const auto& item : items) paths.push_back(text(item.meta()->path));
      });
  EXPECT_EQ(paths, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(errs, (std::vector<ErrorText>{{"expected #[korvu(...)]", "korvu"}}));

  // The callback accepts any arguments and does nothing, so the error can come from collecting
  // alone. In this form it covers the name and the value, not just the path.
  errs = errors_reading("#[korvu = \"x\"]", [](auto&&...) {});
  EXPECT_EQ(errs, (std::vector<ErrorText>{{"expected #[korvu(...)]", "korvu = \"x\""}}));

  // Tokens that are no meta item give the parser's own error.
  errs = errors_reading("#[korvu(a b)]", [](auto&&...) {});
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_FALSE(errs[0].message.empty());
}

TEST(MetaItems, PathText) {
  errors_reading("#[korvu(a :: b, :: c, r#d, e)]",
                 [](const Ctxt&, const std::vector<syntax::NestedMeta>& items) {
                   std::vector<std::string> got;
                   // Segments are joined without the spaces of the source, while a leading `::`
                   // and a raw prefix are kept. So `r#d` and `d` give different texts.
                   for (const auto& item : items) got.push_back(meta_path_text(item.meta()->path));
                   EXPECT_EQ(got, (std::vector<std::string>{"a::b", "::c", "r#d", "e"}));
                 });
}

// ---- string literals and lists --------------------------------------------------------------

TEST(LitStr, StringsAcceptedOthersRefused) {
  std::vector<std::string> values;
  auto read = [&](const Ctxt& cx, const std::vector<syntax::NestedMeta>& items) {
    for (const auto& item : items) {
      // The first constant names the attribute in the message and the second the key shown in its
      // example. A refused literal yields no value and the loop goes on, so this one source
      // gathers five errors.
      auto s = get_lit_str2(cx, RENAME, SERIALIZE, item.meta()->name_value()->lit);
      if (s) values.push_back(s->value());
    }
  };
  auto errs = errors_reading(
      R"x(#[korvu(a = "x\ty", b = r#"q"q"#, c = 1, d = b"x", e = 'c', f = true, g = 1.5)])x", read);
  // Values are unescaped: the `\t` of the Rust literal has become a real tab, and the raw string
  // keeps its inner quote but not its hashes.
  EXPECT_EQ(values, (std::vector<std::string>{"x\ty", "q\"q"}));
  const std::string msg = "expected korvu rename attribute to be a string: `serialize = \"...\"`";
  EXPECT_EQ(errs, (std::vector<ErrorText>{
                      {msg, "1"}, {msg, "b\"x\""}, {msg, "'c'"}, {msg, "true"}, {msg, "1.5"}}));
}

TEST(Lists, RenamesMessages) {
  const std::string malformed =
      "malformed rename attribute, expected `rename(serialize = ..., deserialize = ...)`";
  struct Case {
    const char* attr;
    bool ok;
    std::vector<ErrorText> errors;
  };
  // A value that is no string is reported but leaves a result, with that side unset. A malformed
  // item ends the reading without a result: in `foo = "x", deserialize = 1` the 1 is not reached
  // and one error remains, while `deserialize = 1, "x"` gives two. A raw `r#serialize` does not
  // count as the keyword.
  for (const Case& k : std::vector<Case>{
           {"#[korvu(rename(serialize = \"a\", deserialize = \"b\"))]", true, {}},
           {"#[korvu(rename())]", true, {}},
           {"#[korvu(rename(serialize = 1, deserialize = \"b\"))]",
            true,
            {{"expected korvu rename attribute to be a string: `serialize = \"...\"`", "1"}}},
           {"#[korvu(rename(foo = \"x\", deserialize = 1))]", false, {{malformed, "foo = \"x\""}}},
           {"#[korvu(rename(deserialize = 1, \"x\"))]",
            false,
            {{"expected korvu rename attribute to be a string: `deserialize = \"...\"`", "1"},
             {malformed, "\"x\""}}},
           {"#[korvu(rename(serialize))]", false, {{malformed, "serialize"}}},
           {"#[korvu(rename(serialize(x)))]", false, {{malformed, "serialize(x)"}}},
           {"#[korvu(rename(r#serialize = \"a\"))]", false, {{malformed, "r#serialize = \"a\""}}},
           // Both sides repeated: only the serialize side is reported.
           {"#[korvu(rename(serialize = \"a\", deserialize = \"b\", serialize = \"c\", "
            "deserialize = \"d\"))]",
            false,
            {{"duplicate korvu attribute `rename`", "serialize"}}},
           {"#[korvu(rename(deserialize = \"b\", deserialize = \"d\"))]",
            false,
            {{"duplicate korvu attribute `rename`", "deserialize"}}},
       }) {
    // Starting from false makes a case that wants true fail when the callback is not run at all.
    bool ok = false;
    auto errs = errors_reading(k.attr, [&](const Ctxt& cx, const auto& items) {
      ok = get_renames(cx, RENAME, list_of(items)).has_value();
    });
    EXPECT_EQ(ok, k.ok) << k.attr;
    EXPECT_EQ(errs, k.errors) << k.attr;
  }
}

TEST(Lists, RenamesValues) {
  errors_reading("#[korvu(rename(serialize = 1, deserialize = \"b\"))]",
                 [](const Ctxt& cx, const auto& items) {
                   auto r = get_renames(cx, RENAME_ALL, list_of(items));
                   ASSERT_TRUE(r.has_value());
                   EXPECT_FALSE(r->ser.has_value());
                   ASSERT_TRUE(r->de.has_value());
                   EXPECT_EQ(r->de->value(), "b");
                 });
}

TEST(Lists, MultipleRenames) {
  // Unlike get_renames, this reader lets the deserialize side repeat and keeps the values in
  // source order, a before b, even with a serialize item between them.
  auto errs = errors_reading(
      "#[korvu(rename(deserialize = \"a\", serialize = \"s\", deserialize = \"b\"))]",
      [](const Ctxt& cx, const auto& items) {
        auto r = get_multiple_renames(cx, list_of(items));
        ASSERT_TRUE(r.has_value());
        ASSERT_TRUE(r->ser.has_value());
        EXPECT_EQ(r->ser->value(), "s");
        ASSERT_EQ(r->de.size(), 2u);
        EXPECT_EQ(r->de[0].value(), "a");
        EXPECT_EQ(r->de[1].value(), "b");
      });
  EXPECT_EQ(errs, std::vector<ErrorText>{});

  // The serialize side still takes a single value, and a second one costs the caller the whole
  // result, not just the repeated item.
  errs = errors_reading("#[korvu(rename(serialize = \"a\", serialize = \"b\"))]",
                        [](const Ctxt& cx, const auto& items) {
                          EXPECT_FALSE(get_multiple_renames(cx, list_of(items)).has_value());
                        });
  EXPECT_EQ(errs, (std::vector<ErrorText>{{"duplicate korvu attribute `rename`", "serialize"}}));
}

TEST(Lists, WherePredicates) {
  // A plus sign joins bounds within one predicate and a comma separates predicates, so `T: A + B,
  // U: C` counts as 2.
  auto errs = errors_reading("#[korvu(bound(serialize = \"\", deserialize = \"T: A + B, U: C\"))]",
                             [](const Ctxt& cx, const auto& items) {
                               auto r = get_where_predicates(cx, list_of(items));
                               ASSERT_TRUE(r.has_value());
                               ASSERT_TRUE(r->ser.has_value());
                               EXPECT_TRUE(r->ser->empty());
                               ASSERT_TRUE(r->de.has_value());
                               EXPECT_EQ(r->de->size(), 2u);
                             });
  EXPECT_EQ(errs, std::vector<ErrorText>{});

  // An unknown key drops the whole result, including the valid deserialize side read before it,
  // and the error covers the key together with its value.
  errs = errors_reading("#[korvu(bound(deserialize = \"T: A\", wat = \"\"))]",
                        [](const Ctxt& cx, const auto& items) {
                          EXPECT_FALSE(get_where_predicates(cx, list_of(items)).has_value());
                        });
  EXPECT_EQ(errs, (std::vector<ErrorText>{
                      {"malformed bound attribute, expected `bound(serialize = ..., deserialize "
                       "= ...)`",
                       "wat = \"\""}}));
}

// ---- Rust syntax in strings -----------------------------------------------------------------

// What the where-clause parser says about `where <value>`.
std::string where_parser_message(const std::string& value) {
  // The keyword is put in front because the parser expects a complete where clause. Asking the
  // parser for its message keeps the expected text in step with its wording.
  syntax::Result<syntax::TokenStream> ts = syntax::lex("where " + value);
  EXPECT_TRUE(ts.ok());
  syntax::Result<syntax::WhereClause> w = syntax::parse_where_clause(*ts);
  EXPECT_FALSE(w.ok()) << value;
  return w.ok() ? "" : w.error().to_string();
}

TEST(SyntaxInStrings, Messages) {
  using Reader = std::function<void(const Ctxt&, const syntax::Lit&)>;
  struct Case {
    const char* attr;
    Reader read;
    std::vector<ErrorText> errors;
  };
  // These readers drop the parsed value, since the table compares errors alone. The constants they
  // pass are the names that the messages show, such as remote or into.
  Reader path = [](const Ctxt& cx, const syntax::Lit& l) { parse_lit_into_path(cx, REMOTE, l); };
  Reader expr = [](const Ctxt& cx, const syntax::Lit& l) {
    parse_lit_into_expr_path(cx, SERIALIZE_WITH, l);
  };
  Reader ty = [](const Ctxt& cx, const syntax::Lit& l) { parse_lit_into_ty(cx, INTO, l); };
  Reader where = [](const Ctxt& cx, const syntax::Lit& l) {
    parse_lit_into_where(cx, BOUND, DESERIALIZE, l);
  };
  Reader lifetimes = [](const Ctxt& cx, const syntax::Lit& l) {
    parse_lit_into_lifetimes(cx, BORROW, l);
  };
  // Failures quote the value with its escapes and cover the literal as written. Each repeat of a
  // lifetime is reported, so `'a + 'b + 'a + 'a` gives two errors over the same literal. The raw
  // strings need the x delimiter because `"(A, B)"` contains a parenthesis followed by a quote,
  // which would end a plain one early.
  for (const Case& k : std::vector<Case>{
           {R"x(#[korvu(k = "a::b<T>")])x", path, {}},
           {R"x(#[korvu(k = "a b")])x", path, {{"failed to parse path: \"a b\"", "\"a b\""}}},
           {R"x(#[korvu(k = "")])x", path, {{"failed to parse path: \"\"", "\"\""}}},
           {R"x(#[korvu(k = "a\"b")])x",
            path,
            {{R"x(failed to parse path: "a\"b")x", R"x("a\"b")x"}}},
           {R"x(#[korvu(k = 3)])x",
            path,
            {{"expected korvu remote attribute to be a string: `remote = \"...\"`", "3"}}},
           {R"x(#[korvu(k = "f::<T>")])x", expr, {}},
           {R"x(#[korvu(k = "<T as Tr>::f")])x", expr, {}},
           {R"x(#[korvu(k = "a b")])x", expr, {{"failed to parse path: \"a b\"", "\"a b\""}}},
           {R"x(#[korvu(k = "")])x", expr, {{"failed to parse path: \"\"", "\"\""}}},
           {R"x(#[korvu(k = "(A, B)")])x", ty, {}},
           {R"x(#[korvu(k = "A B")])x", ty, {{"failed to parse type: into = \"A B\"", "\"A B\""}}},
           {R"x(#[korvu(k = "T: A, U: B,")])x", where, {}},
           {R"x(#[korvu(k = "")])x", where, {}},
           {R"x(#[korvu(k = "T A")])x", where, {{where_parser_message("T A"), "\"T A\""}}},
           {R"x(#[korvu(k = 1)])x",
            where,
            {{"expected korvu bound attribute to be a string: `deserialize = \"...\"`", "1"}}},
           {R"x(#[korvu(k = "'a + 'b")])x", lifetimes, {}},
           {R"x(#[korvu(k = "")])x",
            lifetimes,
            {{"at least one lifetime must be borrowed", "\"\""}}},
           {R"x(#[korvu(k = "'a +")])x",
            lifetimes,
            {{"failed to parse borrowed lifetimes: \"'a +\"", "\"'a +\""}}},
           {R"x(#[korvu(k = "a")])x",
            lifetimes,
            {{"failed to parse borrowed lifetimes: \"a\"", "\"a\""}}},
           {R"x(#[korvu(k = "'a + 'b + 'a + 'a")])x",
            lifetimes,
            {{"duplicate borrowed lifetime `'a`", "\"'a + 'b + 'a + 'a\""},
             {"duplicate borrowed lifetime `'a`", "\"'a + 'b + 'a + 'a\""}}},
       }) {
    auto errs = errors_reading(
        k.attr, [&](const Ctxt& cx, const auto& items) { k.read(cx, lit_of(items)); });
    EXPECT_EQ(errs, k.errors) << k.attr;
  }
}

TEST(SyntaxInStrings, ValuesCarryTheLiteralSpan) {
  std::string src =
      R"x(#[korvu(a = "(A, [B; 2], Vec<{ C }>)", b = "T: X<Y>, 'a: 'b", c = "m::f::<T>")] struct S;)x";
  // The span is half open: it runs from the opening quote at offset 12 to offset 37, just past the
  // closing quote, where `, b =` begins.
  syntax::Span lit_a{static_cast<uint32_t>(src.find("\"(A")),
                     static_cast<uint32_t>(src.find(", b ="))};
  testing::expect_errors(src, [&](const Ctxt& cx, const syntax::DeriveInput& item) {
    auto items = collect_korvu_meta_items(cx, item.attrs);
    const syntax::Lit& a = items.at(0).meta()->name_value()->lit;
    const syntax::Lit& b = items.at(1).meta()->name_value()->lit;
    const syntax::Lit& c = items.at(2).meta()->name_value()->lit;
    EXPECT_EQ(a.span(), lit_a);

    auto ty = parse_lit_into_ty(cx, FROM, a);
    ASSERT_TRUE(ty.has_value());
    int count = 0;
    expect_all_at(syntax::tokens_of(*ty), a.span(), &count);
    // The bound proves that the walk went into the groups. The type lexes to 13 tokens, counting
    // the three groups themselves, while the outermost level has just one.
    EXPECT_GT(count, 10);

    auto preds = parse_lit_into_where(cx, BOUND, BOUND, b);
    ASSERT_TRUE(preds.has_value());
    ASSERT_EQ(preds->size(), 2u);
    count = 0;
    for (const auto& p : *preds) expect_all_at(syntax::tokens_of(p), b.span(), &count);
    EXPECT_GT(count, 5);

    auto path = parse_lit_into_expr_path(cx, WITH, c);
    ASSERT_TRUE(path.has_value());
    std::string printed = text(*path);
    // The printed form has spaces between tokens, so they are removed before comparing with the
    // compact path.
    std::erase(printed, ' ');
    EXPECT_EQ(printed, "m::f::<T>");
    count = 0;
    expect_all_at(syntax::tokens_of(*path), c.span(), &count);
    EXPECT_GT(count, 5);
  });
}

// The order of the source is not kept: `'b + 'a + 'c` comes back as `'a`, `'b`, `'c`.
TEST(SyntaxInStrings, LifetimesAreASortedSet) {
  errors_reading(R"x(#[korvu(k = "'b + 'a + 'c")])x", [](const Ctxt& cx, const auto& items) {
    auto set = parse_lit_into_lifetimes(cx, BORROW, lit_of(items));
    ASSERT_TRUE(set.has_value());
    std::vector<std::string> names;
    for (const auto& l : *set) names.push_back(l.to_string());
    EXPECT_EQ(names, (std::vector<std::string>{"'a", "'b", "'c"}));
  });
  // Reported, and the set is still given.
  errors_reading(R"x(#[korvu(k = "'a + 'a")])x", [](const Ctxt& cx, const auto& items) {
    auto set = parse_lit_into_lifetimes(cx, BORROW, lit_of(items));
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->size(), 1u);
  });
}

TEST(SyntaxInStrings, RespanReachesEveryDepth) {
  // The value set below is 25 characters long, so no offset into it can be mistaken for this span.
  syntax::Span at = syntax::Span::range(100, 105);
  syntax::LitStr lit;
  lit.token = syntax::Literal("\"x\"", at);
  // The tokens are lexed from this value, while the span is taken from the token above. That is
  // why the two texts need not agree here.
  lit.value_ = "a (b, [c {d}]) 'e \"f\" ::g";
  syntax::Result<syntax::TokenStream> ts = spanned_tokens(lit);
  ASSERT_TRUE(ts.ok());
  int count = 0;
  expect_all_at(*ts, at, &count);
  // `a (b, [c {d}])` makes 8 tokens with its three groups. The lifetime adds 2, a quote mark and a
  // name, the string adds 1 and `::g` adds 3.
  EXPECT_EQ(count, 14);
  // Moving the spans must leave the tokens themselves alone, so the text has to equal that of a
  // plain lexing of the value.
  EXPECT_EQ(syntax::to_string(*ts), syntax::to_string(*syntax::lex(lit.value())));

  // A lexing error points at the literal, not at offsets into its value.
  lit.value_ = "a \"unterminated";
  syntax::Result<syntax::TokenStream> bad = spanned_tokens(lit);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().messages().front().start, at);
  EXPECT_EQ(bad.error().messages().front().end, at);
}

}  // namespace
}  // namespace korvu::internals::attr

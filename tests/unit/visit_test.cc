/*
 * Checks which paths, lifetimes and macros the default tree walk reaches, and in what order.
 * Source text is parsed into a type or a struct field and handed to a recorder, whose path and
 * macro hooks log the node before they continue the walk. Expected lists therefore put an outer
 * path ahead of the paths nested in it. The log is never cleared, so each check starts with a
 * fresh recorder.
 */
#include "syntax/visit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/unit/token_testing.h"

namespace syntax {
namespace {

// Records what the default walk hands to the hooks, in order: paths as `P:text`, lifetimes as
// `L:'a`, macros as `M:text`.
class Recorder : public Visit {
 public:
  std::vector<std::string> seen;

  void visit_path(const Path& p) override {
    seen.push_back("P:" + to_string(tokens_of(p)));
    walk_path(p);
  }
  void visit_lifetime(const Lifetime& l) override { seen.push_back("L:" + l.to_string()); }
  // The walk goes on to `visit_path`, so a macro's path is logged twice: `M:m :: ty`, then `P:m ::
  // ty`.
  void visit_type_macro(const TypeMacro& m) override {
    seen.push_back("M:" + to_string(tokens_of(m.path)));
    walk_type_macro(m);
  }
};

Type parsed_type(std::string_view src) { return testing::parsed(src, parse_type); }

std::vector<std::string> seen_in(std::string_view type_src) {
  Recorder r;
  r.visit_type(parsed_type(type_src));
  return r.seen;
}

using Seen = std::vector<std::string>;

TEST(VisitTest, QualifiedSelfIsWalkedBeforeTheSegments) {
  // The third colon in `P:::` is the tag's own; the text after the tag is `:: A < V >`, printed
  // without the qualified self.
  EXPECT_EQ(seen_in("<Vec<T> as Tr<U>>::A<V>"),
            (Seen{"P:Vec < T >", "P:T", "P:Tr < U >", "P:U", "P::: A < V >", "P:V"}));
  EXPECT_EQ(seen_in("<T>::A"), (Seen{"P:T", "P::: A"}));
}

// Expressions leave no entry: `[B; N]` logs only `P:B`, and `{ N }` shows up only inside the
// printed text of `S`.
TEST(VisitTest, EveryKindOfTypeIsEntered) {
  struct Case {
    const char* src;
    Seen seen;
  } cases[] = {
      {"&'a mut A", {"L:'a", "P:A"}},
      {"(A, [B; N], [C], *const D, (E), !, _)", {"P:A", "P:B", "P:C", "P:D", "P:E"}},
      {"fn(x: A, B) -> C", {"P:A", "P:B", "P:C"}},
      {"dyn F<G> + 'b + Send", {"P:F < G >", "P:G", "L:'b", "P:Send"}},
      {"impl Iterator<Item = Vec<X>>", {"P:Iterator < Item = Vec < X >>", "P:Vec < X >", "P:X"}},
      {"Box<dyn Fn(Y) -> Z>", {"P:Box < dyn Fn (Y) -> Z >", "P:Fn (Y) -> Z", "P:Y", "P:Z"}},
      {"S<'c, { N }, K: Bound + 'd>",
       {"P:S < 'c , { N } , K : Bound + 'd >", "L:'c", "P:Bound", "L:'d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(seen_in(c.src), c.seen) << c.src;
}

TEST(VisitTest, MacroPathIsVisitedButNotItsTokens) {
  EXPECT_EQ(seen_in("Vec<m::ty!(T, 'a)>"),
            (Seen{"P:Vec < m :: ty ! (T , 'a) >", "M:m :: ty", "P:m :: ty"}));
}

TEST(VisitTest, FieldWalkSeesTheTypeOnly) {
  Result<TokenStream> ts = lex("struct S { #[korvu(bound = \"T: X\")] pub(in a::b) f: Option<T> }");
  ASSERT_TRUE(ts.ok());
  Result<DeriveInput> input = parse_derive_input(*ts);
  ASSERT_TRUE(input.ok()) << input.error().to_string();
  const auto& data = std::get<DataStruct>(input->data);
  Recorder r;
  // Neither `korvu` from the attribute nor `a::b` from the visibility may appear in the log.
  r.visit_field(data.fields.fields.items[0]);
  EXPECT_EQ(r.seen, (Seen{"P:Option < T >", "P:T"}));
}

// An override that does not call the walk keeps the walk out of that node.
TEST(VisitTest, OverrideWithoutWalkStopsTheDescent) {
  class TopPaths : public Recorder {
    void visit_path(const Path& p) override { seen.push_back("P:" + to_string(tokens_of(p))); }
  } r;
  r.visit_type(parsed_type("(A<B>, &'a C<D>)"));
  // `B` and `D` are missing, but `'a` remains because the reference type around `C<D>` is still
  // walked.
  EXPECT_EQ(r.seen, (Seen{"P:A < B >", "L:'a", "P:C < D >"}));
}

}  // namespace
}  // namespace syntax

// What leaves the core: code fragments in their three positions, the wrapper with its `try!`,
// compile errors, the error collector's rules and the two entry points.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/dummy.h"
#include "src/ffi.h"
#include "src/fragment.h"
#include "src/internals/ctxt.h"
#include "src/lib.h"
#include "src/try.h"
#include "syntax/parse.h"
#include "syntax/wire.h"
#include "tests/unit/token_testing.h"

namespace korvu {
namespace {

using syntax::Delimiter;
using syntax::Group;
using syntax::Ident;
using syntax::Punct;
using syntax::Spacing;
using syntax::Span;
using syntax::TokenStream;
using syntax::TokenTree;

using syntax::testing::all_call_site;
using syntax::testing::dump;
using syntax::testing::lexed;
using syntax::testing::panic_of;
using syntax::testing::spans;

// The same fragment prints differently by position. `Expr` puts braces around a block, `Stmts`
// prints either kind bare, and `Match` ends an expression with a comma but braces a block without
// one, as a Rust match arm allows.
TEST(Fragment, EachWrapperPrintsItsPosition) {
  // Lexing from base 10 gives the fragment real spans, so its tokens can be told from those the
  // wrappers add at the call site.
  CodeFragment e = CodeFragment::expr(lexed("a + b", 10));
  CodeFragment b = CodeFragment::block(lexed("let x = 1; x", 10));
  struct Case {
    TokenStream printed;
    std::string want;
  } cases[] = {
      {syntax::tokens_of(fragment::Expr{e}), "a + b"},
      {syntax::tokens_of(fragment::Expr{b}), "{ let x = 1 ; x }"},
      {syntax::tokens_of(fragment::Stmts{e}), "a + b"},
      {syntax::tokens_of(fragment::Stmts{b}), "let x = 1 ; x"},
      {syntax::tokens_of(fragment::Match{e}), "a + b ,"},
      {syntax::tokens_of(fragment::Match{b}), "{ let x = 1 ; x }"},
  };
  for (const Case& c : cases) EXPECT_EQ(syntax::to_string(c.printed), c.want);

  // The added braces and comma are the wrapper's own, at the call site; the fragment's tokens
  // keep their spans.
  TokenStream braced = syntax::tokens_of(fragment::Match{b});
  // The braces and everything in them form a single group token, so the printed block has size 1.
  ASSERT_EQ(braced.size(), 1u);
  EXPECT_TRUE(braced[0].span().is_call_site());
  EXPECT_EQ(braced[0].group()->stream[0].span(), Span::range(10, 13));
  TokenStream comma = syntax::tokens_of(fragment::Match{e});
  EXPECT_TRUE(comma.trees().back().span().is_call_site());
  EXPECT_EQ(comma[0].span(), Span::range(10, 11));
}

// The expected macro as Rust source, used on its own by the `Try` test and as part of the whole
// wrapper by the `Dummy` test.
constexpr std::string_view kTryMacro = R"(
  #[allow(unused_macros)]
  macro_rules! try {
    ($__expr:expr) => {
      match $__expr {
        _korvu::export::Ok(__val) => __val,
        _korvu::export::Err(__err) => {
          return _korvu::export::Err(__err);
        }
      }
    }
  })";

TEST(Try, ReplacementTokenForToken) {
  TokenStream t = try_::replacement();
  // Comparing dumps also compares the joint or alone spacing of each mark, which the printed text
  // alone would not settle.
  EXPECT_EQ(dump(t), dump(lexed(kTryMacro)));
  EXPECT_TRUE(all_call_site(t));
  // Both `$` are single alone puncts: `# [..] macro_rules ! try { (..) => { match $ .. } }`.
  const TokenStream& rule = t[5].group()->stream;
  const Punct* in_matcher = rule[0].group()->stream[0].punct();
  const Punct* in_body = rule[3].group()->stream[1].punct();
  for (const Punct* p : {in_matcher, in_body}) {
    // The pointers are null when the token at that place is not punctuation, so this must stop the
    // test before they are read.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ch, '$');
    EXPECT_EQ(p->spacing, Spacing::Alone);
  }
}

// With no custom path the wrapper imports the runtime through `extern crate`. The code is lexed
// from base 40 so that its spans differ from the call site.
TEST(Dummy, WrapsTheCodeInAnAnonymousConstWithTheExternCrate) {
  TokenStream code = lexed("impl X for Y {}", 40);
  TokenStream out = dummy::wrap_in_const(nullptr, code);
  std::string want =
      "#[doc(hidden)]"
      "#[allow(non_upper_case_globals, unused_attributes, unused_qualifications)]"
      "const _: () = {"
      "  #[allow(rust_2018_idioms, clippy::useless_attribute)]"
      "  extern crate korvu as _korvu;" +
      std::string(kTryMacro) +
      "  impl X for Y {}"
      "};";
  EXPECT_EQ(dump(out), dump(lexed(want)));

  // Every wrapper token is at the call site; the implementation keeps its own spans.
  ASSERT_EQ(out.size(), 11u);
  const TokenStream& body = out[9].group()->stream;
  TokenStream wrapper_only = out;
  // Cuts the implementation off the end of a copy's body, so that only wrapper tokens remain to be
  // checked for the call site. The cut counts top-level tokens, which `code.size()` gives: five
  // for `impl X for Y {}`.
  wrapper_only[9].group()->stream = TokenStream(
      std::vector<TokenTree>(body.begin(), body.end() - static_cast<long>(code.size())));
  EXPECT_TRUE(all_call_site(wrapper_only));
  std::vector<Span> code_spans;
  std::vector<Span> want_spans;
  // The tail that was cut off above is compared with the input, span by span.
  spans(
      TokenStream(std::vector<TokenTree>(body.end() - static_cast<long>(code.size()), body.end())),
      code_spans);
  spans(code, want_spans);
  EXPECT_EQ(code_spans, want_spans);
}

// A given path replaces the `extern crate` with a `use`, and the path's own tokens keep the spans
// they came with.
TEST(Dummy, CustomPathIsImportedWithItsOwnSpans) {
  syntax::Result<syntax::Path> path = syntax::parse_path(lexed("my::path", 70));
  ASSERT_TRUE(path.ok());
  TokenStream out = dummy::wrap_in_const(&*path, lexed("struct Z;"));
  ASSERT_EQ(out.size(), 11u);
  const TokenStream& body = out[9].group()->stream;
  // `use my::path as _korvu;` comes first, then the try macro. A body that names nothing of
  // the runtime leaves the import unused, so it carries its allow as the `extern crate` does.
  TokenStream first(std::vector<TokenTree>(body.begin(), body.begin() + 10));
  EXPECT_EQ(dump(first), dump(lexed("#[allow(unused_imports)] use my::path as _korvu;")));
  // The first three tokens are `#`, the attribute's brackets and `use`, all added by the wrapper.
  EXPECT_TRUE(all_call_site(TokenStream(std::vector<TokenTree>(body.begin(), body.begin() + 3))));
  // From base 70, `my` covers 70 to 72, the two colons 72 to 74 and `path` 74 to 78. They are
  // followed by `as` at index 7, which again belongs to the wrapper.
  EXPECT_EQ(body[3].span(), Span::range(70, 72));
  EXPECT_EQ(body[6].span(), Span::range(74, 78));
  EXPECT_TRUE(body[7].span().is_call_site());
  // The import takes exactly ten tokens, so index 10 is the `#` that opens the try macro's
  // attribute.
  EXPECT_EQ(syntax::to_string(body[10]), "#");
}

// Each message, not each error, becomes its own `compile_error!` call, so the combined second
// error yields two. The name and the `!` carry the message's start span, the brace group and its
// literal the end span, so the call reaches from one end of the reported code to the other.
TEST(CompileErrors, OneInvocationPerMessageAtStartAndEndSpans) {
  syntax::Error first(Span::range(0, 3), Span::range(5, 8), "bad \"quote\"\n");
  syntax::Error second(Span::range(10, 11), "two");
  second.combine(syntax::Error(Span::range(20, 21), Span::range(22, 23), "three"));
  TokenStream out = to_compile_errors({first, second});
  EXPECT_EQ(dump(out),
            "I:compile_error P:!a {L:\"bad \\\"quote\\\"\\n\" } "
            "I:compile_error P:!a {L:\"two\" } "
            "I:compile_error P:!a {L:\"three\" }");
  struct Want {
    // An error made with a single span uses it for both ends, as the middle row shows.
    Span start, end;
  } want[] = {{Span::range(0, 3), Span::range(5, 8)},
              {Span::range(10, 11), Span::range(10, 11)},
              {Span::range(20, 21), Span::range(22, 23)}};
  ASSERT_EQ(out.size(), 9u);
  // Each call is three top-level tokens, so message `i` occupies indices `3 * i` to `3 * i + 2`;
  // the last one is at 6 to 8.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out[3 * i].span(), want[i].start) << i;
    EXPECT_EQ(out[3 * i + 1].span(), want[i].start) << i;
    EXPECT_EQ(out[3 * i + 2].span(), want[i].end) << i;
    EXPECT_EQ(out[3 * i + 2].group()->stream[0].span(), want[i].end) << i;
  }
  // Without errors there is nothing to emit, not even an empty call.
  EXPECT_TRUE(to_compile_errors({}).empty());
}

// Four recording calls give four errors in the same order; a combined parser error stays one error
// with two messages.
TEST(Ctxt, RecordsInOrderAndAnEmptyObjectPointsAtTheCallSite) {
  internals::Ctxt cx;
  cx.error_spanned_by(lexed("a b c", 0), "over tokens");
  cx.error_spanned_by(TokenStream(), "over nothing");
  syntax::Error parsed(Span::range(1, 2), "p1");
  parsed.combine(syntax::Error(Span::range(3, 4), "p2"));
  cx.parser_error(parsed);
  // The object's span wins over the one the passed error carries: the text `shown` is kept, but it
  // is reported at 9 to 10, where `x` is, and not at 0 to 1.
  cx.error_spanned_by(lexed("x", 9), syntax::Error(Span::range(0, 1), "shown"));
  // `check` is called on an rvalue and hands the errors over, so the collector is finished after
  // this.
  std::vector<syntax::Error> errors = std::move(cx).check();
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0].to_string(), "over tokens");
  EXPECT_EQ(errors[0].messages()[0].start, Span::range(0, 1));
  EXPECT_EQ(errors[0].messages()[0].end, Span::range(4, 5));
  EXPECT_TRUE(errors[1].messages()[0].start.is_call_site());
  EXPECT_EQ(errors[2].messages().size(), 2u);
  EXPECT_EQ(errors[2].messages()[1].start, Span::range(3, 4));
  EXPECT_EQ(errors[3].to_string(), "shown");
  EXPECT_EQ(errors[3].messages()[0].start, Span::range(9, 10));

  TokenStream out = to_compile_errors({errors[1]});
  EXPECT_TRUE(all_call_site(out));

  // A collector without errors has to be checked too, because destroying an unchecked one panics
  // even when nothing was recorded.
  internals::Ctxt clean;
  EXPECT_TRUE(std::move(clean).check().empty());
}

// The panic comes from destroying a collector that was not checked. When one is destroyed while
// another panic unwinds it stays silent, so the first panic's message is the one that arrives.
TEST(Ctxt, UncheckedCollectorPanicsUnlessAnotherPanicUnwinds) {
  EXPECT_EQ(panic_of([] { internals::Ctxt cx; }), "forgot to check for errors");
  EXPECT_EQ(panic_of([] {
              internals::Ctxt cx;
              cx.error_spanned_by(TokenStream(), "recorded");
              syntax::unreachable("checked in korvu_derive_internals");
            }),
            "internal error: entered unreachable code: checked in korvu_derive_internals");
  // A collector moved into another is checked through the new one only.
  EXPECT_EQ(panic_of([] {
              internals::Ctxt a;
              internals::Ctxt b(std::move(a));
              (void)std::move(b).check();
            }),
            "<no panic>");
}

// The compile_error invocations of an entry point's output, as `message` texts; fails the test
// when anything else is in the output.
std::vector<std::string> compile_errors_of(const TokenStream& out) {
  std::vector<std::string> messages;
  // Walks the output in steps of three, the size of one call. An empty output returns an empty
  // list without failing, so callers must check for that themselves.
  for (size_t i = 0; i < out.size(); i += 3) {
    // The bounds test comes first so that the later indexing stays in range. It also rejects
    // leftovers: with four tokens the second round starts at 3, and 5 is past the end.
    bool shaped = i + 2 < out.size() && out[i].ident() != nullptr &&
                  *out[i].ident() == "compile_error" && out[i + 1].punct() != nullptr &&
                  out[i + 2].group() != nullptr && out[i + 2].group()->stream.size() == 1;
    if (!shaped) {
      // `ADD_FAILURE` records the failure and lets the function return what it has; the fatal
      // `ASSERT_` macros only work in functions returning void.
      ADD_FAILURE() << "not only compile errors: " << syntax::to_string(out);
      return messages;
    }
    messages.push_back(syntax::to_string(out[i + 2].group()->stream));
  }
  return messages;
}

// Both entry points must give exactly what `to_compile_errors` makes of the parser's error, with
// nothing generated beside it.
TEST(EntryPoints, InputThatIsNoDefinitionGivesOnlyTheParserError) {
  for (const char* src : {"fn f() {}", "struct", "struct S { a: }"}) {
    TokenStream input = lexed(src);
    syntax::Result<syntax::DeriveInput> parsed = syntax::parse_derive_input(input);
    ASSERT_FALSE(parsed.ok()) << src;
    TokenStream want = to_compile_errors({parsed.error()});
    for (auto derive : {derive_serialize, derive_deserialize}) {
      TokenStream got = derive(input);
      EXPECT_EQ(dump(got), dump(want)) << src;
      std::vector<Span> got_spans;
      std::vector<Span> want_spans;
      spans(got, got_spans);
      spans(want, want_spans);
      // The dumps hold no spans, so these are collected and compared separately.
      EXPECT_EQ(got_spans, want_spans) << src;
    }
  }
}

TEST(EntryPoints, GeneratorErrorsBecomeCompileErrorsOnly) {
  // A union is refused by both generators.
  TokenStream input = lexed("union U { a: u8 }");
  for (auto derive : {derive_serialize, derive_deserialize}) {
    // Only the shape of the output and the presence of at least one error are checked here, not
    // the wording.
    EXPECT_FALSE(compile_errors_of(derive(input)).empty());
  }
}

// The C entry point hands out the encoded output of the derive of the decoded input, byte for
// byte; anything that stops it comes out as a panic message instead.
TEST(EntryPoints, CAbiHandsOutTheEncodedOutputOrAPanicMessage) {
  // The C interface takes encoded bytes, so the test input goes through the same encoding first.
  const std::string input = syntax::wire::encode(lexed("struct S { a: u8, b: String }"));
  auto call = [&](int kind, std::string_view bytes) {
    uint8_t* out = nullptr;
    size_t len = 0;
    int status = korvu_expand(kind, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              &out, &len);
    // The output is copied into a string before `korvu_free` releases the buffer. This holds for
    // panic messages as well, which come back through the same pointer and length.
    std::string got(reinterpret_cast<const char*>(out), len);
    korvu_free(out, len);
    return std::make_pair(status, got);
  };
  // The expected side runs the derives directly on the decoded bytes and not on the stream lexed
  // above, so both sides start from the same input.
  TokenStream decoded = *syntax::wire::decode(input);
  EXPECT_EQ(call(KORVU_DERIVE_SERIALIZE, input),
            std::make_pair(int{KORVU_OK}, syntax::wire::encode_output(derive_serialize(decoded))));
  EXPECT_EQ(
      call(KORVU_DERIVE_DESERIALIZE, input),
      std::make_pair(int{KORVU_OK}, syntax::wire::encode_output(derive_deserialize(decoded))));

  // The input is valid here, so the kind alone causes the panic, and the message names the number
  // that was passed.
  auto [bad_kind, kind_message] = call(7, input);
  EXPECT_EQ(bad_kind, KORVU_PANIC);
  EXPECT_NE(kind_message.find("unknown derive kind 7"), std::string::npos) << kind_message;
  // Keeps only the first six bytes, so the stream ends early and decoding fails before any derive
  // can run.
  auto [truncated, input_message] = call(KORVU_DERIVE_SERIALIZE, input.substr(0, 6));
  EXPECT_EQ(truncated, KORVU_PANIC);
  EXPECT_NE(input_message.find("malformed token stream"), std::string::npos) << input_message;
}

}  // namespace
}  // namespace korvu

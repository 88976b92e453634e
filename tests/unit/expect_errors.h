// Test helper: run a front-end step over a definition written as Rust source and collect the
// errors it records, each as its message and the source text it covers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "src/internals/ctxt.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/token.h"
#include "syntax/tree.h"

namespace korvu::testing {

// What an error at the call site covers: no source text at all.
inline constexpr std::string_view kCallSite = "<call site>";

struct ErrorText {
  std::string message;
  std::string covered;  // source[start.lo, end.hi), or kCallSite

  friend bool operator==(const ErrorText& a, const ErrorText& b) {
    return a.message == b.message && a.covered == b.covered;
  }
  friend std::ostream& operator<<(std::ostream& os, const ErrorText& e) {
    return os << "{\"" << e.message << "\", \"" << e.covered << "\"}";
  }
};

// The source text from the start of `start` to the end of `end`.
inline std::string covered_text(std::string_view source, syntax::Span start, syntax::Span end) {
  if (start.is_call_site() || end.is_call_site()) return std::string(kCallSite);
  if (start.lo > end.hi || end.hi > source.size()) return "<bad span>";
  return std::string(source.substr(start.lo, end.hi - start.lo));
}
inline std::string covered_text(std::string_view source, syntax::Span span) {
  return covered_text(source, span, span);
}

using Step = std::function<void(const internals::Ctxt&, const syntax::DeriveInput&)>;

// Lexes and parses `source` as a derive input, runs `step` with a fresh Ctxt, checks it and
// returns every recorded error in order (first message of each error). A definition that does
// not lex or parse fails the test and gives no errors.
inline std::vector<syntax::ErrorMessage> recorded_errors(std::string_view source,
                                                         const Step& step) {
  std::vector<syntax::ErrorMessage> out;
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(source);
  if (!tokens) {
    ADD_FAILURE() << "lex error: " << tokens.error().to_string() << "\n  in: " << source;
    return out;
  }
  syntax::Result<syntax::DeriveInput> input = syntax::parse_derive_input(*tokens);
  if (!input) {
    ADD_FAILURE() << "parse error: " << input.error().to_string() << "\n  in: " << source;
    return out;
  }
  internals::Ctxt cx;
  step(cx, *input);
  for (const syntax::Error& err : std::move(cx).check()) out.push_back(err.messages().front());
  return out;
}

inline std::vector<ErrorText> expect_errors(std::string_view source, const Step& step) {
  std::vector<ErrorText> out;
  for (const syntax::ErrorMessage& m : recorded_errors(source, step)) {
    out.push_back(ErrorText{m.text, covered_text(source, m.start, m.end)});
  }
  return out;
}

// Where each error starts: its byte offset in `source` (for telling repeated keywords apart).
inline std::vector<uint32_t> error_offsets(std::string_view source, const Step& step) {
  std::vector<uint32_t> out;
  for (const syntax::ErrorMessage& m : recorded_errors(source, step)) out.push_back(m.start.lo);
  return out;
}

}  // namespace korvu::testing

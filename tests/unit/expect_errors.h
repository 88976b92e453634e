// Test helper: run a front-end step over a definition written as Rust source and collect the
// errors it records, each as its message and the source text it covers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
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

// The derive input written in `source`. A definition that does not lex or parse fails the test
// and gives nothing.
inline std::optional<syntax::DeriveInput> parse_input(std::string_view source) {
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(source);
  if (!tokens) {
    ADD_FAILURE() << "lex error: " << tokens.error().to_string() << "\n  in: " << source;
    return std::nullopt;
  }
  syntax::Result<syntax::DeriveInput> input = syntax::parse_derive_input(*tokens);
  if (!input) {
    ADD_FAILURE() << "parse error: " << input.error().to_string() << "\n  in: " << source;
    return std::nullopt;
  }
  return std::move(*input);
}

// Checks `cx` and gives the first message of every error it recorded, in order.
inline std::vector<syntax::ErrorMessage> checked_messages(internals::Ctxt& cx) {
  std::vector<syntax::ErrorMessage> out;
  for (const syntax::Error& err : std::move(cx).check()) out.push_back(err.messages().front());
  return out;
}

// Each message with the text of `source` it covers.
inline std::vector<ErrorText> error_texts(const std::vector<syntax::ErrorMessage>& messages,
                                          std::string_view source) {
  std::vector<ErrorText> out;
  for (const syntax::ErrorMessage& m : messages) {
    out.push_back(ErrorText{m.text, covered_text(source, m.start, m.end)});
  }
  return out;
}

// Parses `source` as a derive input, runs `step` with a fresh Ctxt, checks it and returns every
// recorded error in order (first message of each error).
inline std::vector<syntax::ErrorMessage> recorded_errors(std::string_view source,
                                                         const Step& step) {
  std::optional<syntax::DeriveInput> input = parse_input(source);
  if (!input) return {};
  internals::Ctxt cx;
  step(cx, *input);
  return checked_messages(cx);
}

inline std::vector<ErrorText> expect_errors(std::string_view source, const Step& step) {
  return error_texts(recorded_errors(source, step), source);
}

// Where each error starts: its byte offset in `source` (for telling repeated keywords apart).
inline std::vector<uint32_t> error_offsets(std::string_view source, const Step& step) {
  std::vector<uint32_t> out;
  for (const syntax::ErrorMessage& m : recorded_errors(source, step)) out.push_back(m.start.lo);
  return out;
}

// A definition and the errors a step records for it, in order.
struct ErrorCase {
  std::string src;
  std::vector<ErrorText> errors;
};

inline void expect_cases(const std::vector<ErrorCase>& cases, const Step& step) {
  for (const ErrorCase& c : cases) EXPECT_EQ(expect_errors(c.src, step), c.errors) << c.src;
}

}  // namespace korvu::testing

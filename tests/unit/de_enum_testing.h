// Test helper for the enum and identifier bodies: one piece of generated code picked out by the
// words it starts with, so that a test compares that piece alone with the Rust it should be.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/fragment.h"
#include "syntax/token.h"
#include "tests/unit/model_testing.h"

namespace korvu::testing {

// The tokens from the first place (at any depth) where identifiers `words` stand in a row, up to
// and including the first brace group after them; empty when they stand nowhere.
inline syntax::TokenStream piece(const syntax::TokenStream& ts,
                                 const std::vector<std::string_view>& words) {
  for (size_t i = 0; i < ts.size(); ++i) {
    if (const syntax::Group* g = ts[i].group()) {
      syntax::TokenStream inner = piece(g->stream, words);
      if (!inner.empty()) return inner;
      continue;
    }
    size_t n = 0;
    while (n < words.size() && i + n < ts.size() && ts[i + n].ident() &&
           *ts[i + n].ident() == words[n]) {
      ++n;
    }
    if (n < words.size()) continue;
    syntax::TokenStream out;
    for (size_t j = i; j < ts.size(); ++j) {
      out.push(ts[j]);
      const syntax::Group* body = ts[j].group();
      if (body && body->delimiter == syntax::Delimiter::Brace) break;
    }
    return out;
  }
  return {};
}
inline std::string piece(const CodeFragment& f, const std::vector<std::string_view>& words) {
  return text(piece(f.tokens, words));
}
// A generated method `fn name ... { ... }`.
inline std::string method_of(const CodeFragment& f, std::string_view name) {
  return piece(f, {"fn", name});
}

}  // namespace korvu::testing

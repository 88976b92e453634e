// Lexer from Rust source text to tokens (text mode). Spans are byte ranges of the source, shifted
// by `base`. Comments are skipped (block comments nest); doc comments become `#[doc = "..."]`
// (`#![doc = "..."]` for inner ones) at the comment's span; a leading shebang is not recognised.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/error.h"
#include "syntax/token.h"

namespace syntax {

Result<TokenStream> lex(std::string_view source, uint32_t base = 0);

// Whether the compiler hands `c` to a proc macro as a single `Punct`. Inline: the output encoder
// asks it of every punct it sends.
inline bool is_punct_char(char c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
    case '\'':
      return true;
    default:
      return false;
  }
}

// Lexes and then sets every token's span to `span` (used for the text of attribute values).
Result<TokenStream> lex_respanned(std::string_view source, Span span);

}  // namespace syntax

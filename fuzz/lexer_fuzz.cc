// The lexer on any bytes: it must not crash, and what it accepts must print back to text that
// lexes to the same tokens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "syntax/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::is_utf8(text)) return 0;
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(text);
  if (!tokens) return 0;
  const std::string printed = syntax::to_string(*tokens);
  syntax::Result<syntax::TokenStream> again = syntax::lex(printed);
  if (!again) fuzz::fail("printed tokens do not lex again", printed);
  if (!fuzz::same_tokens(*tokens, *again)) fuzz::fail("printed tokens lex differently", printed);
  return 0;
}

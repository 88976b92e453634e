// The derive-input parser on lexed text, and on the same tokens with each `$( ... )` made an
// invisible group as a `macro_rules!` fragment arrives: it must not crash or overflow the stack,
// and a parsed definition must print back to tokens that parse again and print the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "tests/unit/fragments.h"

namespace {

void round_trip(const syntax::TokenStream& tokens) {
  syntax::Result<syntax::DeriveInput> input = syntax::parse_derive_input(tokens);
  if (!input) return;
  const syntax::TokenStream printed = syntax::tokens_of(*input);
  syntax::Result<syntax::DeriveInput> again = syntax::parse_derive_input(printed);
  if (!again) fuzz::fail("a printed definition does not parse again", syntax::to_string(printed));
  if (!fuzz::same_tokens(printed, syntax::tokens_of(*again))) {
    fuzz::fail("a printed definition prints differently once parsed again",
               syntax::to_string(printed));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::is_utf8(text)) return 0;
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(text);
  if (!tokens) return 0;
  round_trip(*tokens);
  if (text.find('$') != std::string_view::npos)
    round_trip(syntax::testing::with_fragments(*tokens));
  return 0;
}

// Whole `derive(Serialize)` and `derive(Deserialize)` expansions of lexed text, each `$( ... )` in
// it made an invisible group as a `macro_rules!` fragment arrives. A panic of the core is an
// accepted answer (the compiler reports it as a failed derive), except an unreachable-code one:
// the checks are meant to rule those states out for every input. Any other exception, or a
// crash, is a fault. The input and every expansion also go through the byte formats that cross
// the C ABI and must come back as the same tokens: the output encoder sizes its buffer once, up
// front, so an output it did not foresee would write past it. (Both formats refuse nesting
// deeper than the lexer allows; the macro fragments and the generated code can add to it.)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "src/lib.h"
#include "syntax/lexer.h"
#include "syntax/panic.h"
#include "syntax/parse.h"
#include "syntax/wire.h"
#include "tests/unit/fragments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::is_utf8(text)) return 0;
  syntax::Result<syntax::TokenStream> tokens = syntax::lex(text);
  if (!tokens) return 0;
  const syntax::TokenStream input = syntax::testing::with_fragments(*tokens);
  const bool shallow = fuzz::depth(input) <= syntax::kMaxDepth;
  const syntax::Result<syntax::TokenStream> decoded =
      syntax::wire::decode(syntax::wire::encode(input));
  if (shallow && (!decoded || !fuzz::same_tokens(*decoded, input))) {
    fuzz::fail("the input does not survive its byte format", text);
  }
  for (auto derive : {korvu::derive_serialize, korvu::derive_deserialize}) {
    syntax::TokenStream out;
    try {
      out = derive(input);
    } catch (const syntax::Panic& p) {
      const std::string message = p.what();
      if (message.rfind("internal error: entered unreachable code", 0) == 0) {
        fuzz::fail(("unreachable code reached: " + message).c_str(), text);
      }
      continue;
    }
    // The generated code, or the compile errors, must be text the compiler can read back.
    if (!syntax::lex(syntax::to_string(out))) fuzz::fail("the expansion does not lex", text);
    const syntax::Result<syntax::TokenStream> back =
        syntax::wire::decode_output(syntax::wire::encode_output(out));
    if (fuzz::depth(out) <= syntax::kMaxDepth && (!back || !fuzz::same_tokens(*back, out))) {
      fuzz::fail("the expansion does not survive its byte format", text);
    }
  }
  return 0;
}

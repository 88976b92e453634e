// The byte format in which token streams cross the C ABI between the bridge crate and the core.
// All integers are little-endian u32. A stream is its tree count followed by the trees:
//   'G' delimiter(u8: 0 paren, 1 brace, 2 bracket, 3 none) span(u32) close(u32) count(u32)
//       trees...
//   'I' raw(u8) span(u32) len(u32) utf8 bytes
//   'P' char(u8) spacing(u8: 0 alone, 1 joint) span(u32)
//   'L' span(u32) len(u32) text bytes
// A span is an index into the bridge's span table, or 0xFFFFFFFF for the call site. A group has
// two: `span` covers the whole group and `close` its closing delimiter alone.
#pragma once

#include <string>
#include <string_view>

#include "syntax/error.h"
#include "syntax/token.h"

namespace syntax::wire {

std::string encode(const TokenStream& ts);
// Malformed bytes (truncated, bad tags, nesting past the limit) are an error, never a crash.
Result<TokenStream> decode(std::string_view bytes);

}  // namespace syntax::wire

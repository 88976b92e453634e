// The byte formats in which token streams cross the C ABI between the bridge crate and the
// core. All integers are little-endian u32.
//
// The input: the length of the records, the records, then the text of every identifier and
// literal, in the order of their records. The records are made cheap to write on the Rust side:
//   'G' delimiter(u8: 0 paren, 1 brace, 2 bracket, 3 none)   opens a group, up to its 'E'
//   'E'
//   'I' len(u32)              an identifier, its text as written (`r#type` for a raw one)
//   'P' char(u8) spacing(u8: 0 alone, 1 joint)
//   'L' len(u32)              a literal, its source text
// Spans are not written: they are indices into the bridge's span table, given in order, the n-th
// token having index n; a group takes two, its own and then its closing delimiter's (where an
// error at the end of its contents points), before its contents.
//
// The core's output travels in a second format, made for the bridge's Rust side, which is
// compiled with the user's profile (usually unoptimised): it should do as little per token as it
// can. Runs of call-site tokens go as source text, which the compiler lexes in one call per run,
// when that costs it less than taking the tokens one by one; the other tokens are records:
//   'T' len(u32) text             a run of call-site tokens as Rust source text
//   'I' raw(u8) span(u32) len(u32) utf8 bytes
//   'J' span(u32) name(u32)       the identifier of the name-th 'I' record, at another span
//   'P' char(u8) spacing(u8) span(u32)
//   'L' span(u32) len(u32) text bytes
//   'G' delimiter(u8) span(u32)   opens a group built from the entries up to its 'E'
//   'E'                           closes it
// The stream is the entries up to the end of the bytes. A span is an index into the bridge's span
// table, or 0xFFFFFFFF for the call site. Text cannot express a token with an input
// span, an invisible group or a group holding a record, a joint punct not followed by one the
// text glues it to, a lone quote, a negative literal, or an identifier that is not plain ASCII.
// A group's closing span does not travel: the compiler gives a built group one span.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "syntax/error.h"
#include "syntax/token.h"

namespace syntax::wire {

// The input format. Tokens' spans are not written: decoding gives each its index in order.
std::string encode(const TokenStream& ts);
// Malformed bytes (truncated, bad tags, nesting past the limit) are an error, never a crash.
Result<TokenStream> decode(std::string_view bytes);

// The output format. Decoding lexes the text runs in text mode and gives their tokens the call
// site, as the compiler does: what the bridge would build, for tests and tools.
std::string encode_output(const TokenStream& ts);
Result<TokenStream> decode_output(std::string_view bytes);

// The output format in a buffer from std::malloc, which the C ABI hands to the bridge as it is
// (a std::string would be copied into one). Running out of memory throws std::bad_alloc.
struct FreeBytes {
  void operator()(char* p) const { std::free(p); }
};
struct MallocBytes {
  std::unique_ptr<char, FreeBytes> data;
  size_t size = 0;
};
MallocBytes encode_output_malloc(const TokenStream& ts);

}  // namespace syntax::wire

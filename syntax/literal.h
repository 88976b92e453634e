// Literal values: decoding literal tokens and building literal tokens from values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "syntax/token.h"

namespace syntax {

// Decoded value of a string literal token ("..." or r#"..."#, with an optional suffix refused);
// absent when the text is not a valid string literal.
std::optional<std::string> decode_str(std::string_view literal_text);
// Decoded bytes of a byte string literal (b"..." or br"...").
std::optional<std::string> decode_byte_str(std::string_view literal_text);

// Builders. Every literal gets `span`.
Literal lit_str(std::string_view value, Span span = Span::call_site());       // escaped: `"a\"b\n"`
Literal lit_byte_str(std::string_view bytes, Span span = Span::call_site());  // non-ASCII as \xNN
Literal lit_u32(uint32_t v, Span span = Span::call_site());                   // `0u32`
Literal lit_u64(uint64_t v, Span span = Span::call_site());                   // `1u64`
Literal lit_usize(uint64_t v, Span span = Span::call_site());                 // `3usize`
Literal lit_unsuffixed(uint64_t v, Span span = Span::call_site());            // `0`, tuple members
Ident lit_bool(bool v, Span span = Span::call_site());                        // `true` / `false`

// The text of a Rust string in its `{:?}` debug form: quotes around, `\"`, `\\`, `\n`, `\r`,
// `\t`, `\0`, `\'` left as is, other control characters as `\u{..}`; printable non-ASCII as is.
std::string debug_str(std::string_view s);

}  // namespace syntax

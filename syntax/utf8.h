// Decoding one UTF-8 character at a time, for code that walks text byte offsets (the lexer, the
// rename rules). Both need the byte length of each character as much as its code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace syntax::utf8 {

struct Char {
  uint32_t cp;
  size_t len;  // bytes, 1 to 4
};

// The character starting at `s[i]` (`i < s.size()`), read by its shape alone: a lead byte, then
// the continuation bytes it announces. nullopt for a stray continuation or invalid lead byte, a
// missing continuation byte, or a sequence cut off by the end of `s`. Overlong forms, surrogates
// and values past U+10FFFF keep their shape here; `is_scalar` tells them apart.
inline std::optional<Char> decode(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return Char{b0, 1};
  Char c;
  if ((b0 & 0xE0) == 0xC0) {
    c = {b0 & 0x1Fu, 2};
  } else if ((b0 & 0xF0) == 0xE0) {
    c = {b0 & 0x0Fu, 3};
  } else if ((b0 & 0xF8) == 0xF0) {
    c = {b0 & 0x07u, 4};
  } else {
    return std::nullopt;
  }
  if (i + c.len > s.size()) return std::nullopt;
  for (size_t k = 1; k < c.len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c.cp = (c.cp << 6) | (b & 0x3Fu);
  }
  return c;
}

// Whether a decoded character is a Unicode scalar value in its shortest encoding.
inline bool is_scalar(Char c) {
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  return c.cp >= kMin[c.len] && c.cp <= 0x10FFFF && !(c.cp >= 0xD800 && c.cp <= 0xDFFF);
}

}  // namespace syntax::utf8

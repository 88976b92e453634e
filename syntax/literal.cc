#include "syntax/literal.h"

#include <string>

namespace syntax {
namespace {

constexpr char kHex[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_hex(uint32_t v, std::string& out) {
  std::string digits;
  do {
    digits.insert(digits.begin(), kHex[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  out += digits;
}

// Decodes the body of a string or byte string between its quotes. `bytes` selects the byte
// string rules: `\x` up to 0xFF, no `\u{...}`, no non-ASCII characters.
std::optional<std::string> unescape(std::string_view body, bool bytes) {
  std::string out;
  out.reserve(body.size());
  size_t i = 0;
  while (i < body.size()) {
    char c = body[i];
    if (c == '\r') {
      // Line ends are normalised to `\n`; a carriage return alone is refused.
      if (i + 1 < body.size() && body[i + 1] == '\n') {
        ++i;
        continue;
      }
      return std::nullopt;
    }
    if (bytes && static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= body.size()) return std::nullopt;
    char e = body[i + 1];
    i += 2;
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      case '0':
        out += '\0';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        if (i + 2 > body.size()) return std::nullopt;
        int hi = hex_value(body[i]);
        int lo = hex_value(body[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        int v = hi * 16 + lo;
        if (!bytes && v > 0x7F) return std::nullopt;
        out += static_cast<char>(v);
        i += 2;
        break;
      }
      case 'u': {
        if (bytes || i >= body.size() || body[i] != '{') return std::nullopt;
        ++i;
        uint32_t v = 0;
        int digits = 0;
        bool closed = false;
        while (i < body.size()) {
          char d = body[i++];
          if (d == '}') {
            closed = true;
            break;
          }
          if (d == '_' && digits > 0) continue;
          int h = hex_value(d);
          if (h < 0 || ++digits > 6) return std::nullopt;
          v = v * 16 + static_cast<uint32_t>(h);
        }
        if (!closed || digits == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
          return std::nullopt;
        }
        append_utf8(v, out);
        break;
      }
      case '\n':
      case '\r':
        // A backslash at a line end drops the line break and the next line's indentation.
        if (e == '\r' && (i >= body.size() || body[i] != '\n')) return std::nullopt;
        while (i < body.size() &&
               (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) {
          ++i;
        }
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The value of a (byte) string literal whose prefix (`b` or nothing) has been removed.
std::optional<std::string> decode(std::string_view text, bool bytes) {
  if (!text.empty() && text[0] == 'r') {
    size_t hashes = 1;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    hashes -= 1;
    // r, hashes, quote ... quote, hashes
    if (text.size() < 2 * hashes + 3 || text[hashes + 1] != '"') return std::nullopt;
    if (text[text.size() - hashes - 1] != '"') return std::nullopt;
    for (size_t k = text.size() - hashes; k < text.size(); ++k) {
      if (text[k] != '#') return std::nullopt;
    }
    std::string_view body = text.substr(hashes + 2, text.size() - 2 * hashes - 3);
    // The body may not contain the closing sequence itself.
    std::string closing = "\"" + std::string(hashes, '#');
    if (body.find(closing) != std::string_view::npos) return std::nullopt;
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\r') {
        if (i + 1 < body.size() && body[i + 1] == '\n') continue;
        return std::nullopt;
      }
      if (bytes && static_cast<unsigned char>(body[i]) >= 0x80) return std::nullopt;
      out += body[i];
    }
    return out;
  }
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  std::string_view body = text.substr(1, text.size() - 2);
  // An unescaped quote inside means the literal ended early (and what follows is a suffix).
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\\') {
      ++i;
    } else if (body[i] == '"') {
      return std::nullopt;
    }
  }
  return unescape(body, bytes);
}

bool is_control(uint32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }

// Calls `f(code point, its bytes)` for each UTF-8 sequence of `s`; a malformed sequence is
// passed on as it is, so its bytes are copied unchanged.
template <class F>
void for_each_code_point(std::string_view s, F&& f) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    if (i + len > s.size()) len = s.size() - i;
    uint32_t cp = c;
    if (len == 2) cp = c & 0x1F;
    if (len == 3) cp = c & 0x0F;
    if (len == 4) cp = c & 0x07;
    for (size_t k = 1; k < len; ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    f(cp, s.substr(i, len));
    i += len;
  }
}

// Escapes common to the string literal builder and the debug form.
std::string escape_str(std::string_view s) {
  // Most strings (names, mostly) are printable ASCII with nothing to escape: their longest such
  // prefix is copied in one append, and the rest a code point at a time.
  size_t plain = 0;
  while (plain < s.size() && s[plain] >= 0x20 && s[plain] < 0x7F && s[plain] != '"' &&
         s[plain] != '\\') {
    ++plain;
  }
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  out.append(s.data(), plain);
  for_each_code_point(s.substr(plain), [&](uint32_t cp, std::string_view raw) {
    switch (cp) {
      case '"':
        out += "\\\"";
        return;
      case '\\':
        out += "\\\\";
        return;
      case '\n':
        out += "\\n";
        return;
      case '\r':
        out += "\\r";
        return;
      case '\t':
        out += "\\t";
        return;
      case '\0':
        out += "\\0";
        return;
      default:
        break;
    }
    if (is_control(cp)) {
      out += "\\u{";
      append_hex(cp, out);
      out += '}';
    } else {
      out += raw;
    }
  });
  out += '"';
  return out;
}

}  // namespace

std::optional<std::string> decode_str(std::string_view literal_text) {
  return decode(literal_text, false);
}

std::optional<std::string> decode_byte_str(std::string_view literal_text) {
  if (literal_text.empty() || literal_text[0] != 'b') return std::nullopt;
  return decode(literal_text.substr(1), true);
}

Literal lit_str(std::string_view value, Span span) { return Literal(escape_str(value), span); }

Literal lit_byte_str(std::string_view bytes, Span span) {
  std::string out = "b\"";
  out.reserve(bytes.size() + 3);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          out += ch;
        } else {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        }
    }
  }
  out += '"';
  return Literal(std::move(out), span);
}

Literal lit_u32(uint32_t v, Span span) { return Literal(std::to_string(v) + "u32", span); }
Literal lit_u64(uint64_t v, Span span) { return Literal(std::to_string(v) + "u64", span); }
Literal lit_usize(uint64_t v, Span span) { return Literal(std::to_string(v) + "usize", span); }
Literal lit_unsuffixed(uint64_t v, Span span) { return Literal(std::to_string(v), span); }
Ident lit_bool(bool v, Span span) { return Ident(v ? "true" : "false", span); }

std::string debug_str(std::string_view s) { return escape_str(s); }

}  // namespace syntax

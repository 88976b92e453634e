// What the fuzz targets share: token streams compared by content (kinds, texts, delimiters and
// the spacing that printing keeps), spans left out since re-lexed text has spans of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "syntax/token.h"

namespace fuzz {

// Prints what failed, with the text it failed on, and stops the fuzzer.
[[noreturn]] inline void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s\n--- text\n%.*s\n---\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// Source text always reaches the core as UTF-8 (the compiler's tokens are UTF-8 strings), so
// other bytes are no input of interest.
inline bool is_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xe0) == 0xc0) {
      more = 1, cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      more = 2, cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      more = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + more >= s.size() && more > 0) return false;
    for (size_t k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[more] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += more + 1;
  }
  return true;
}

// How deep groups nest in `s` (0 for a stream without groups).
inline int depth(const syntax::TokenStream& s) {
  int most = 0;
  for (const syntax::TokenTree& t : s) {
    if (const syntax::Group* g = t.group()) {
      const int d = 1 + depth(g->stream);
      if (d > most) most = d;
    }
  }
  return most;
}

inline bool same_tokens(const syntax::TokenStream& a, const syntax::TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const syntax::TokenTree& x = a[i];
    const syntax::TokenTree& y = b[i];
    if (x.v.index() != y.v.index()) return false;
    if (const syntax::Group* g = x.group()) {
      if (g->delimiter != y.group()->delimiter || !same_tokens(g->stream, y.group()->stream)) {
        return false;
      }
    } else if (const syntax::Ident* id = x.ident()) {
      if (!(*id == *y.ident())) return false;
    } else if (const syntax::Punct* p = x.punct()) {
      // A punct's spacing only shows before another punct (or before the identifier of a
      // lifetime), so only there must it survive.
      const bool shows = i + 1 < a.size() && (a[i + 1].is_punct() || p->ch == '\'');
      if (p->ch != y.punct()->ch || (shows && p->spacing != y.punct()->spacing)) return false;
    } else if (x.literal()->text != y.literal()->text) {
      return false;
    }
  }
  return true;
}

}  // namespace fuzz

// Test helpers shared by the syntax layer's tests and the output tests: lexing and parsing that
// fail the test on error, token streams written out as text for comparison, and the spans of a
// stream with the source text they cover.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/panic.h"
#include "syntax/token.h"
#include "tests/unit/fragments.h"

namespace syntax::testing {

// The tokens of `src` (spans shifted by `base`); a lex error fails the test and gives no tokens.
inline TokenStream lexed(std::string_view src, uint32_t base = 0) {
  Result<TokenStream> r = lex(src, base);
  if (!r) {
    ADD_FAILURE() << "lex error in `" << src << "`: " << r.error().to_string();
    return {};
  }
  return std::move(r).value();
}

// `src` lexed and parsed by `parse`; an error fails the test and gives a default node.
template <class T>
T parsed(std::string_view src, Result<T> (*parse)(const TokenStream&)) {
  Result<T> r = parse(lexed(src));
  if (!r) {
    ADD_FAILURE() << "parse error in `" << src << "`: " << r.error().to_string();
    return T();
  }
  return std::move(r).value();
}

// `src` lexed, with its `$( ... )` fragments made invisible groups (see with_fragments).
inline TokenStream expanded(std::string_view src) { return with_fragments(lexed(src)); }

// One word per token, spans left out: `I:x` / `R:x` (identifier / raw identifier), `P:=a` /
// `P:=j` (alone / joint punct), `L:text` (literal); groups as `(` ... `)`, `{` ... `}`,
// `[` ... `]`, `<` ... `>` for an invisible group.
inline void dump(const TokenStream& ts, std::string& out) {
  for (const TokenTree& t : ts) {
    if (!out.empty()) out += ' ';
    if (const Group* g = t.group()) {
      const char* delims[] = {"()", "{}", "[]", "<>"};
      const char* d = delims[static_cast<int>(g->delimiter)];
      std::string inner;
      dump(g->stream, inner);
      out += d[0] + inner + ' ' + d[1];
    } else if (const Ident* i = t.ident()) {
      out += (i->raw ? "R:" : "I:") + i->text;
    } else if (const Punct* p = t.punct()) {
      out += std::string("P:") + p->ch + (p->spacing == Spacing::Joint ? "j" : "a");
    } else {
      out += "L:" + t.literal()->text;
    }
  }
}

inline std::string dump(const TokenStream& ts) {
  std::string out;
  dump(ts, out);
  return out;
}

// Every token with its spacing and span (`@lo..hi`, `@cs` for the call site), groups with their
// delimiter and span before their contents and `end` after: two streams describe the same only
// when they are the same tokens at the same places.
inline void describe(const TokenStream& ts, std::string& out) {
  auto span = [](Span s) {
    return s.is_call_site() ? std::string("@cs")
                            : "@" + std::to_string(s.lo) + ".." + std::to_string(s.hi);
  };
  for (const TokenTree& t : ts) {
    if (const Group* g = t.group()) {
      const char* d[] = {"(", "{", "[", "<none>"};
      out += d[static_cast<int>(g->delimiter)] + span(g->span) + ' ';
      describe(g->stream, out);
      out += "end ";
    } else if (const Punct* p = t.punct()) {
      out +=
          std::string(1, p->ch) + (p->spacing == Spacing::Joint ? "j" : "") + span(p->span) + ' ';
    } else {
      out += to_string(t) + span(t.span()) + ' ';
    }
  }
}

inline std::string describe(const TokenStream& ts) {
  std::string out;
  describe(ts, out);
  return out;
}

// Every span at every depth, groups before their contents.
inline void spans(const TokenStream& ts, std::vector<Span>& out) {
  for (const TokenTree& t : ts) {
    out.push_back(t.span());
    if (const Group* g = t.group()) spans(g->stream, out);
  }
}

inline std::vector<Span> spans(const TokenStream& ts) {
  std::vector<Span> out;
  spans(ts, out);
  return out;
}

inline bool all_call_site(const TokenStream& ts) {
  for (Span s : spans(ts)) {
    if (!s.is_call_site()) return false;
  }
  return true;
}

// The text of `src` from the start of `start` to the end of `end` (text-mode spans).
inline std::string covered(std::string_view src, Span start, Span end) {
  if (start.is_call_site() || end.is_call_site()) return "<call site>";
  if (start.lo > end.hi || end.hi > src.size()) return "<bad span>";
  return std::string(src.substr(start.lo, end.hi - start.lo));
}

inline std::string covered(std::string_view src, Span span) { return covered(src, span, span); }

inline std::string covered(std::string_view src, const ErrorMessage& m) {
  return covered(src, m.start, m.end);
}

// The text each token of `ts` covers, at every depth, groups before their contents.
inline std::vector<std::string> covered_texts(std::string_view src, const TokenStream& ts) {
  std::vector<std::string> out;
  for (Span s : spans(ts)) out.push_back(covered(src, s));
  return out;
}

// The message of the panic `f` raises, or "<no panic>".
inline std::string panic_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Panic& p) {
    return p.what();
  }
  return "<no panic>";
}

}  // namespace syntax::testing

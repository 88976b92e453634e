// The keywords of the `#[korvu(...)]` attribute language. Attribute parsers compare meta paths
// with these constants and nothing else.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "syntax/tree.h"

namespace korvu::internals {

struct Symbol {
  std::string_view word;
};

#define KORVU_SYMBOL(NAME, WORD) inline constexpr Symbol NAME{WORD};
#include "src/internals/symbol.def"
#undef KORVU_SYMBOL

inline constexpr std::array kAllSymbols = {
#define KORVU_SYMBOL(NAME, WORD) NAME,
#include "src/internals/symbol.def"
#undef KORVU_SYMBOL
};

// A path equals a keyword only when it is that single plain identifier: no leading `::`, one
// segment, no generic arguments, and not raw (`r#rename` is not `rename`).
bool operator==(const syntax::Path& path, Symbol sym);
inline bool operator==(const syntax::Path* path, Symbol sym) { return *path == sym; }
inline bool operator!=(const syntax::Path& path, Symbol sym) { return !(path == sym); }

// Display: the word alone.
inline std::string to_string(Symbol s) { return std::string(s.word); }

}  // namespace korvu::internals

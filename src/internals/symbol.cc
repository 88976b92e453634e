#include "src/internals/symbol.h"

namespace korvu::internals {

bool operator==(const syntax::Path& path, Symbol sym) {
  if (path.leading_colon || path.segments.size() != 1) return false;
  const syntax::PathSegment& seg = path.segments.items.front();
  // Even an empty `<>` makes the path something other than the bare keyword.
  return seg.arguments.is_none() && !seg.ident.raw && seg.ident.text == sym.word;
}

}  // namespace korvu::internals

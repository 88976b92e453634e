// Macro fragments written in text: the compiler hands a derive most `macro_rules!` fragments
// inside invisible groups, which source text cannot spell. Shared by the unit tests and the
// parser's fuzz target, so no test framework here.
#pragma once

#include "syntax/token.h"

namespace syntax::testing {

// `ts` with every `$` followed by a parenthesis group made an invisible group: `$(pub)` stands
// for a fragment that a `macro_rules!` expansion hands over. The group takes the span of its `$`,
// where the macro put the fragment; the tokens inside keep theirs, the user's.
inline TokenStream with_fragments(const TokenStream& ts) {
  TokenStream out;
  for (size_t i = 0; i < ts.size(); ++i) {
    const Punct* dollar = ts[i].punct();
    const Group* next = i + 1 < ts.size() ? ts[i + 1].group() : nullptr;
    if (dollar != nullptr && dollar->ch == '$' && next != nullptr &&
        next->delimiter == Delimiter::Parenthesis) {
      out.push(TokenTree(Group(Delimiter::None, with_fragments(next->stream), dollar->span)));
      ++i;
    } else if (const Group* g = ts[i].group()) {
      out.push(TokenTree(Group(g->delimiter, with_fragments(g->stream), g->span, g->close)));
    } else {
      out.push(ts[i]);
    }
  }
  return out;
}

}  // namespace syntax::testing

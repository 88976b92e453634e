#include "src/de/identifier.h"

#include "syntax/panic.h"

namespace korvu::de {

CodeFragment deserialize_generated_identifier(const std::vector<IdentifierEntry>&,
                                              const attr::Container&, bool, std::optional<size_t>) {
  syntax::unreachable("not built yet");
}

CodeFragment deserialize_identifier(const syntax::TokenStream&, const std::vector<IdentifierEntry>&,
                                    bool, const std::optional<syntax::TokenStream>&, bool) {
  syntax::unreachable("not built yet");
}

}  // namespace korvu::de

#include "src/de/custom_identifier.h"

#include "syntax/panic.h"

namespace korvu::de {

CodeFragment deserialize_custom_identifier(const Parameters&, const std::vector<ast::Variant>&,
                                           const attr::Container&) {
  syntax::unreachable("not built yet");
}

}  // namespace korvu::de

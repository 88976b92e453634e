#include "src/de/adjacent.h"

#include "syntax/panic.h"

namespace korvu::de {

CodeFragment deserialize_adjacently_tagged_enum(const Parameters&, const std::vector<ast::Variant>&,
                                                const attr::Container&, const std::string&,
                                                const std::string&) {
  syntax::unreachable("not built yet");
}

}  // namespace korvu::de

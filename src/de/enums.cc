#include "src/de/enums.h"

#include "syntax/panic.h"

namespace korvu::de {

CodeFragment deserialize_enum(const Parameters&, const std::vector<ast::Variant>&,
                              const attr::Container&) {
  syntax::unreachable("not built yet");
}

VariantEnumPieces prepare_enum_variant_enum(const std::vector<ast::Variant>&,
                                            const attr::Container&) {
  syntax::unreachable("not built yet");
}

CodeFragment deserialize_externally_tagged_enum(const Parameters&, const std::vector<ast::Variant>&,
                                                const attr::Container&) {
  syntax::unreachable("not built yet");
}

CodeFragment deserialize_externally_tagged_variant(const Parameters&, const ast::Variant&,
                                                   const attr::Container&) {
  syntax::unreachable("not built yet");
}

CodeFragment deserialize_externally_tagged_newtype_variant(const syntax::Ident&, const Parameters&,
                                                           const ast::Field&,
                                                           const attr::Container&) {
  syntax::unreachable("not built yet");
}

}  // namespace korvu::de

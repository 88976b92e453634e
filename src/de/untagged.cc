#include "src/de/untagged.h"

#include "syntax/panic.h"

namespace korvu::de {

CodeFragment deserialize_internally_tagged_enum(const Parameters&, const std::vector<ast::Variant>&,
                                                const attr::Container&, const std::string&) {
  syntax::unreachable("not built yet");
}

CodeFragment deserialize_untagged_enum(const Parameters&, const std::vector<ast::Variant>&,
                                       const attr::Container&) {
  syntax::unreachable("not built yet");
}

CodeFragment deserialize_internally_tagged_variant(const Parameters&, const ast::Variant&,
                                                   const attr::Container&,
                                                   const syntax::TokenStream&) {
  syntax::unreachable("not built yet");
}

CodeFragment deserialize_untagged_variant(const Parameters&, const ast::Variant&,
                                          const attr::Container&, const syntax::TokenStream&) {
  syntax::unreachable("not built yet");
}

CodeFragment deserialize_untagged_newtype_variant(const syntax::Ident&, const Parameters&,
                                                  const ast::Field&, const syntax::TokenStream&) {
  syntax::unreachable("not built yet");
}

}  // namespace korvu::de

#include <optional>
#include <utility>
#include <vector>

#include "src/de/de.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"
#include "syntax/error.h"
#include "syntax/print.h"

namespace korvu::de {

using internals::Ctxt;
using internals::DeriveKind;

// The front end runs in full, so every attribute and model error is reported; code generation
// for this trait is not there yet.
Expansion expand_derive_deserialize(const syntax::DeriveInput& input) {
  Ctxt cx;
  std::optional<internals::ast::Container> cont =
      internals::ast::Container::from_ast(cx, input, DeriveKind::Deserialize);
  std::vector<syntax::Error> errors = std::move(cx).check();
  if (errors.empty()) {
    errors.push_back(syntax::Error::new_spanned(input, "deriving `Deserialize` is not built yet"));
  }
  return errors;
}

}  // namespace korvu::de

// What every serialize body generator reads: the value being serialized, the path its type is
// named by, and the generics of the generated impl.
#pragma once

#include <optional>
#include <string>

#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"
#include "syntax/tree.h"

namespace korvu::ser {

namespace attr = internals::attr;
namespace ast = internals::ast;
using internals::Ctxt;
using internals::FieldsShape;

struct Parameters {
  syntax::Ident self_ident;  // `self`, or `__self` in a remote derive's function
  syntax::Path value_path;   // the remote path, or the container's identifier
  syntax::Generics generics;
  // The container's own type as the impl header names it (`Tree<'a, T>`): what `Self` in a field
  // type stands for once the type is copied into a local helper type, where `Self` would mean the
  // helper.
  syntax::Type self_type;
  bool is_remote = false;
  bool is_packed = false;

  explicit Parameters(const ast::Container& cont);
  // The last segment of `value_path`, without arguments: how messages name the Rust type.
  std::string type_name() const;
  // `generics` with `'__a` first and every parameter bounded by it, for the local types that
  // borrow the values they write. Built on first use and kept: it is asked for per field or
  // variant.
  const syntax::Generics& borrowing_generics() const;

 private:
  mutable std::optional<syntax::Generics> borrowing_generics_;
};

// Identifier enums can only be deserialized.
void precondition(const Ctxt& cx, const ast::Container& cont);
syntax::Generics build_generics(const ast::Container& cont);
bool needs_serialize_bound(const attr::Field& field, const attr::Variant* variant);
CodeFragment serialize_body(const ast::Container& cont, const Parameters& params);

}  // namespace korvu::ser

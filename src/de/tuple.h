// Tuple structs, newtype structs and tuple variants, read from a sequence (and a newtype struct
// also from a newtype value).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/de/params.h"
#include "src/fragment.h"
#include "syntax/token.h"

namespace korvu::de {

// `variant` is the tuple variant's identifier (null for a struct); `deserializer` the
// expression of a deserializer to read from, when the body does not read `__deserializer` or
// `__variant`.
CodeFragment deserialize_tuple(const syntax::Ident* variant, const Parameters& params,
                               const std::vector<ast::Field>& fields, const attr::Container& cattrs,
                               const std::optional<syntax::TokenStream>& deserializer);

// The statements of a `visit_seq`: each field that is read is the next element, the others
// take their missing value. `struct_form` builds `Path { a: .. }`, else `Path(..)`.
CodeFragment deserialize_seq(const syntax::TokenStream& build_path, const Parameters& params,
                             const std::vector<ast::Field>& fields, bool struct_form,
                             const attr::Container& cattrs, const std::string& expecting);

// The visitor `__Visitor` of a tuple or braced body with its impl: `expecting` writes
// `expecting`, then come `methods`.
syntax::TokenStream struct_visitor_items(const Parameters& params, const std::string& expecting,
                                         syntax::TokenStream methods);

// A whole `visit_seq` method around `body`; its sequence is `_` when no field is read.
syntax::TokenStream visit_seq_method(const Parameters& params,
                                     const std::vector<ast::Field>& fields, CodeFragment body);

// A whole `visit_newtype_struct` method.
syntax::TokenStream deserialize_newtype_struct(const syntax::TokenStream& build_path,
                                               const Parameters& params, const ast::Field& field);

}  // namespace korvu::de

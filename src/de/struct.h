// Braced structs and struct variants: the key type, the visitor with its `visit_map` (and
// `visit_seq`), and the call that starts reading.
#pragma once

#include <optional>
#include <vector>

#include "src/de/params.h"
#include "src/fragment.h"
#include "syntax/token.h"

namespace korvu::de {

// `variant` is the struct variant's identifier (null for a struct); `deserializer` the
// expression of a deserializer to read from; `from_untagged` leaves out the sequence form.
CodeFragment deserialize_struct(const syntax::Ident* variant, const Parameters& params,
                                const std::vector<ast::Field>& fields,
                                const attr::Container& cattrs,
                                const std::optional<syntax::TokenStream>& deserializer,
                                bool from_untagged);

// What the visitor is made of: the key type, the `FIELDS` constant (absent when a field is
// flattened) and the `visit_map` body.
struct StructVisitorPieces {
  CodeFragment key_type;
  std::optional<CodeFragment> fields_stmt;
  CodeFragment map_body;
};
StructVisitorPieces deserialize_struct_as_struct_visitor(const syntax::TokenStream& build_path,
                                                         const Parameters& params,
                                                         const std::vector<ast::Field>& fields,
                                                         const attr::Container& cattrs);
StructVisitorPieces deserialize_struct_as_map_visitor(const syntax::TokenStream& build_path,
                                                      const Parameters& params,
                                                      const std::vector<ast::Field>& fields,
                                                      const attr::Container& cattrs);

}  // namespace korvu::de

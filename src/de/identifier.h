// Reading a map key or a variant tag as an identifier: a name, a byte name or an index, each
// mapped to one entry of a list (the generated key type `__Field`, or a user's identifier enum).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/de/params.h"
#include "src/fragment.h"
#include "syntax/token.h"

namespace korvu::de {

// One entry a key may denote: its deserialize name, the variant it produces, and every name it
// is accepted under (the aliases, then the deserialize name).
struct IdentifierEntry {
  std::string name;
  syntax::Ident ident;
  std::vector<std::string> aliases;
};

// The key type `__Field` with its visitor and `Deserialize` impl. `other` is the position in
// `entries` of the variant that takes every unknown name (variant lists only).
CodeFragment deserialize_generated_identifier(const std::vector<IdentifierEntry>& entries,
                                              const attr::Container& cattrs, bool is_variant,
                                              std::optional<size_t> other);

// The methods of an identifier visitor whose `Value` is `target`: `expecting`, the numeric or
// capturing methods, `visit_str` and `visit_bytes`. `fallthrough` answers an unknown name.
CodeFragment deserialize_identifier(const syntax::TokenStream& target,
                                    const std::vector<IdentifierEntry>& entries, bool is_variant,
                                    const std::optional<syntax::TokenStream>& fallthrough,
                                    bool collect_other_fields);

}  // namespace korvu::de

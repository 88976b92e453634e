// Case conventions of `rename_all`. Variant names are taken to be PascalCase and field names
// snake_case, hence the two conversions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvu::internals {

enum class RenameRule {
  None,
  Lowercase,
  Uppercase,
  PascalCase,
  CamelCase,
  SnakeCase,
  ScreamingSnakeCase,
  KebabCase,
  ScreamingKebabCase,
};

// The exact, case-sensitive rule text ("camelCase"); absent for anything else.
std::optional<RenameRule> parse_rename_rule(std::string_view text);

std::string apply_to_variant(RenameRule rule, std::string_view variant);
std::string apply_to_field(RenameRule rule, std::string_view field);

// One rule for serializing and one for deserializing.
struct RenameAllRules {
  RenameRule serialize = RenameRule::None;
  RenameRule deserialize = RenameRule::None;
};

}  // namespace korvu::internals

// Names of a container, variant or field: what is written when serializing, what is accepted
// when deserializing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/internals/case.h"

namespace korvu::internals::attr {

class Name {
 public:
  Name() = default;
  Name(std::string serialize_name, bool serialize_explicit, std::string deserialize_name,
       bool deserialize_explicit, std::vector<std::string> deserialize_aliases)
      : serialize_name_(std::move(serialize_name)),
        serialize_explicit_(serialize_explicit),
        deserialize_name_(std::move(deserialize_name)),
        deserialize_explicit_(deserialize_explicit),
        deserialize_aliases_(std::move(deserialize_aliases)) {}

  const std::string& serialize_name() const { return serialize_name_; }
  const std::string& deserialize_name() const { return deserialize_name_; }
  bool serialize_explicit() const { return serialize_explicit_; }
  bool deserialize_explicit() const { return deserialize_explicit_; }
  // The sorted aliases, then the deserialize name unless it is among them: every name the item
  // is accepted under.
  std::vector<std::string> deserialize_aliases() const {
    std::vector<std::string> out = deserialize_aliases_;
    bool found = false;
    for (const std::string& a : out) found = found || a == deserialize_name_;
    if (!found) out.push_back(deserialize_name_);
    return out;
  }

  // Renaming by case rules rewrites only the names no attribute set, each side with its own
  // rule; `apply` is the conversion for the kind of name (variant or field).
  void rename_by_rules(const RenameAllRules& rules,
                       std::string (*apply)(RenameRule, std::string_view)) {
    if (!serialize_explicit_) serialize_name_ = apply(rules.serialize, serialize_name_);
    if (!deserialize_explicit_) deserialize_name_ = apply(rules.deserialize, deserialize_name_);
  }

 private:
  std::string serialize_name_;
  bool serialize_explicit_ = false;
  std::string deserialize_name_;
  bool deserialize_explicit_ = false;
  std::vector<std::string> deserialize_aliases_;  // unique, byte-wise ascending
};

}  // namespace korvu::internals::attr

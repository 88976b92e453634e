// Everything the `#[korvu(...)]` attributes on one enum variant say.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/internals/attr/container.h"
#include "src/internals/attr/name.h"
#include "src/internals/case.h"
#include "src/internals/ctxt.h"
#include "syntax/tree.h"

namespace korvu::internals::attr {

class Variant {
 public:
  // Never fails: every problem is recorded in `cx` and the item is skipped.
  static Variant from_ast(const Ctxt& cx, const syntax::Variant& variant);

  const Name& name() const { return name_; }
  std::vector<std::string> aliases() const { return name_.deserialize_aliases(); }
  // Applies the container's rules to the names no attribute set.
  void rename_by_rules(const RenameAllRules& rules);
  // Rules for this variant's fields.
  const RenameAllRules& rename_all_rules() const { return rename_all_rules_; }
  const WherePredicates* ser_bound() const { return ser_bound_ ? &*ser_bound_ : nullptr; }
  const WherePredicates* de_bound() const { return de_bound_ ? &*de_bound_ : nullptr; }
  bool skip_deserializing() const { return skip_deserializing_; }
  bool skip_serializing() const { return skip_serializing_; }
  bool other() const { return other_; }
  const syntax::ExprPath* serialize_with() const {
    return serialize_with_ ? &*serialize_with_ : nullptr;
  }
  const syntax::ExprPath* deserialize_with() const {
    return deserialize_with_ ? &*deserialize_with_ : nullptr;
  }
  // The `borrow` item of a newtype variant, read by the parser of its one field.
  const syntax::Meta* borrow() const { return borrow_ ? &*borrow_ : nullptr; }

 private:
  Name name_;
  RenameAllRules rename_all_rules_;
  std::optional<WherePredicates> ser_bound_;
  std::optional<WherePredicates> de_bound_;
  bool skip_deserializing_ = false;
  bool skip_serializing_ = false;
  bool other_ = false;
  std::optional<syntax::ExprPath> serialize_with_;
  std::optional<syntax::ExprPath> deserialize_with_;
  std::optional<syntax::Meta> borrow_;
};

}  // namespace korvu::internals::attr

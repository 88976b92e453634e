// Everything the `#[korvu(...)]` attributes on one field say, completed by the rules that look
// at the field's type (borrowed lifetimes, copy-on-write helpers).
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "src/internals/attr/container.h"
#include "src/internals/attr/name.h"
#include "src/internals/attr/variant.h"
#include "src/internals/case.h"
#include "src/internals/ctxt.h"
#include "syntax/error.h"
#include "syntax/tree.h"

namespace korvu::internals::attr {

using LifetimeSet = std::set<syntax::Lifetime>;  // ordered by name without the apostrophe

class Field {
 public:
  // `index` is the field's position in its list; `variant` the enclosing variant's record
  // (null for a struct's fields). Never fails.
  static Field from_ast(const Ctxt& cx, size_t index, const syntax::Field& field,
                        const Variant* variant, const Default& container_default);

  const Name& name() const { return name_; }
  std::vector<std::string> aliases() const { return name_.deserialize_aliases(); }
  bool skip_serializing() const { return skip_serializing_; }
  bool skip_deserializing() const { return skip_deserializing_; }
  const syntax::ExprPath* skip_serializing_if() const {
    return skip_serializing_if_ ? &*skip_serializing_if_ : nullptr;
  }
  const Default& default_() const { return default_value_; }
  const syntax::ExprPath* serialize_with() const {
    return serialize_with_ ? &*serialize_with_ : nullptr;
  }
  const syntax::ExprPath* deserialize_with() const {
    return deserialize_with_ ? &*deserialize_with_ : nullptr;
  }
  const WherePredicates* ser_bound() const { return ser_bound_ ? &*ser_bound_ : nullptr; }
  const WherePredicates* de_bound() const { return de_bound_ ? &*de_bound_ : nullptr; }
  const LifetimeSet& borrowed_lifetimes() const { return borrowed_lifetimes_; }
  const syntax::ExprPath* getter() const { return getter_ ? &*getter_ : nullptr; }
  bool flatten() const { return flatten_; }
  bool transparent() const { return transparent_; }

  void rename_by_rules(const RenameAllRules& rules);
  void mark_transparent() { transparent_ = true; }

 private:
  Name name_;
  bool skip_serializing_ = false;
  bool skip_deserializing_ = false;
  std::optional<syntax::ExprPath> skip_serializing_if_;
  Default default_value_;
  std::optional<syntax::ExprPath> serialize_with_;
  std::optional<syntax::ExprPath> deserialize_with_;
  std::optional<WherePredicates> ser_bound_;
  std::optional<WherePredicates> de_bound_;
  LifetimeSet borrowed_lifetimes_;
  std::optional<syntax::ExprPath> getter_;
  bool flatten_ = false;
  bool transparent_ = false;
};

// Type tests; each looks through invisible groups at the level it examines.
using TypeTest = bool (*)(const syntax::Type&);
bool is_implicitly_borrowed(const syntax::Type& ty);
bool is_implicitly_borrowed_reference(const syntax::Type& ty);
bool is_reference(const syntax::Type& ty, TypeTest elem);
bool is_option(const syntax::Type& ty, TypeTest elem);
bool is_cow(const syntax::Type& ty, TypeTest elem);
bool is_str(const syntax::Type& ty);
bool is_slice_u8(const syntax::Type& ty);
bool is_primitive_type(const syntax::Type& ty, std::string_view name);

// Every lifetime the type mentions (see the collector for what is not looked into).
void collect_lifetimes(const syntax::Type& ty, LifetimeSet& out);
// The lifetimes of the field's type, or "field `{name}` has no lifetimes to borrow" recorded.
std::optional<LifetimeSet> borrowable_lifetimes(const Ctxt& cx, std::string_view name,
                                                const syntax::Field& field);

}  // namespace korvu::internals::attr

// Everything the `#[korvu(...)]` attributes on the derived item say, plus two facts read off
// the item itself (its name, and whether it is `repr(packed)`).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "src/internals/attr/name.h"
#include "src/internals/attr/slots.h"
#include "src/internals/case.h"
#include "src/internals/ctxt.h"
#include "syntax/tree.h"

namespace korvu::internals::attr {

// What a missing value gets when deserializing.
struct Default {
  struct None {};
  struct TypeDefault {};  // `default`: the type's own default value
  struct Path {           // `default = "path"`: call this function
    syntax::ExprPath path;
  };
  std::variant<None, TypeDefault, Path> v;

  bool is_none() const { return v.index() == 0; }
  bool is_type_default() const { return v.index() == 1; }
  const syntax::ExprPath* path() const {
    auto* p = std::get_if<Path>(&v);
    return p ? &p->path : nullptr;
  }
};

// How an enum (or a struct with named fields) is represented.
struct TagMode {
  struct External {};
  struct Internal {
    std::string tag;
  };
  struct Adjacent {
    std::string tag;
    std::string content;
  };
  struct Untagged {};
  std::variant<External, Internal, Adjacent, Untagged> v;

  const Internal* internal() const { return std::get_if<Internal>(&v); }
  const Adjacent* adjacent() const { return std::get_if<Adjacent>(&v); }
  bool is_external() const { return v.index() == 0; }
  bool is_untagged() const { return v.index() == 3; }
};

enum class IdentifierMode { No, Field, Variant };

using WherePredicates = std::vector<syntax::WherePredicate>;

// True when `path` is the single plain segment `name` (an empty `<>` counts as no arguments).
bool is_primitive_path(const syntax::Path& path, std::string_view name);

class Container {
 public:
  // Never fails: every problem is recorded in `cx` and leaves its default.
  static Container from_ast(const Ctxt& cx, const syntax::DeriveInput& item);

  const Name& name() const { return name_; }
  bool transparent() const { return transparent_; }
  bool deny_unknown_fields() const { return deny_unknown_fields_; }
  const Default& default_() const { return default_value_; }
  const RenameAllRules& rename_all_rules() const { return rename_all_rules_; }
  // Absent when no bound was given for that side; empty for `bound = ""`.
  const WherePredicates* ser_bound() const { return ser_bound_ ? &*ser_bound_ : nullptr; }
  const WherePredicates* de_bound() const { return de_bound_ ? &*de_bound_ : nullptr; }
  const TagMode& tag() const { return tag_; }
  const syntax::Type* type_from() const { return type_from_ ? &*type_from_ : nullptr; }
  const syntax::Type* type_try_from() const { return type_try_from_ ? &*type_try_from_ : nullptr; }
  const syntax::Type* type_into() const { return type_into_ ? &*type_into_ : nullptr; }
  const syntax::Path* remote() const { return remote_ ? &*remote_ : nullptr; }
  IdentifierMode identifier() const { return identifier_; }
  bool has_flatten() const { return has_flatten_; }
  const syntax::Path* custom_korvu_path() const {
    return custom_korvu_path_ ? &*custom_korvu_path_ : nullptr;
  }
  bool is_packed() const { return is_packed_; }
  // The `crate` path when given, else the one-segment path `_korvu` at the call site.
  syntax::Path korvu_path() const;

  void mark_has_flatten() { has_flatten_ = true; }

 private:
  Name name_;
  bool transparent_ = false;
  bool deny_unknown_fields_ = false;
  Default default_value_;
  RenameAllRules rename_all_rules_;
  std::optional<WherePredicates> ser_bound_;
  std::optional<WherePredicates> de_bound_;
  TagMode tag_;
  std::optional<syntax::Type> type_from_;
  std::optional<syntax::Type> type_try_from_;
  std::optional<syntax::Type> type_into_;
  std::optional<syntax::Path> remote_;
  IdentifierMode identifier_ = IdentifierMode::No;
  bool has_flatten_ = false;
  std::optional<syntax::Path> custom_korvu_path_;
  bool is_packed_ = false;
};

// The representation the `untagged`, `tag` and `content` slots ask for; conflicting combinations
// are reported at the keywords and give `TagMode::External`. Consumes the slots.
TagMode decide_tag(const Ctxt& cx, const syntax::DeriveInput& item, BoolAttr untagged,
                   Attr<std::string> tag, Attr<std::string> content);
// `field_identifier` / `variant_identifier`: only on an enum, and not both. Consumes the slots.
IdentifierMode decide_identifier(const Ctxt& cx, const syntax::DeriveInput& item,
                                 BoolAttr field_identifier, BoolAttr variant_identifier);

}  // namespace korvu::internals::attr

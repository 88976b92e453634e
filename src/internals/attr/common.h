// What the container, variant and field parsers do alike: the walk over a node's items, and the
// keywords that more than one of them reads the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/internals/attr/slots.h"
#include "src/internals/attr/values.h"
#include "src/internals/case.h"
#include "src/internals/ctxt.h"
#include "src/internals/symbol.h"
#include "syntax/tree.h"

namespace korvu::internals::attr {

// One meta item, seen the way the keyword tables look at it: its path and its form.
struct MetaForm {
  const syntax::Meta& meta;
  const syntax::Path& path;
  const syntax::MetaNameValue* nv;  // `k = lit`
  const syntax::MetaList* list;     // `k(...)`
  bool word;                        // `k`
};

// Walks the items in order. A bare literal records "unexpected literal in korvu {what}
// attribute"; a meta item goes to `apply`, which returns false when no rule takes that keyword
// in that form, and then "unknown korvu {what} attribute `{path}`" is recorded at the path.
template <class Apply>
void for_each_meta(const Ctxt& cx, const std::vector<syntax::NestedMeta>& items,
                   std::string_view what, Apply apply) {
  for (const syntax::NestedMeta& nested : items) {
    if (const syntax::Lit* lit = nested.lit()) {
      cx.error_spanned_by(*lit, "unexpected literal in korvu " + std::string(what) + " attribute");
      continue;
    }
    const syntax::Meta& meta = *nested.meta();
    if (!apply(MetaForm{meta, meta.path, meta.name_value(), meta.list(), meta.is_word()})) {
      cx.error_spanned_by(meta.path, "unknown korvu " + std::string(what) + " attribute `" +
                                         meta_path_text(meta.path) + "`");
    }
  }
}

// One slot per side, both reporting their repetitions under the same keyword.
template <class T>
struct SidedSlots {
  SidedSlots(const Ctxt& cx, Symbol keyword) : ser(cx, keyword), de(cx, keyword) {}
  Attr<T> ser;
  Attr<T> de;
};

// The serialize name, the deserialize name and the aliases of a variant or field, all reported
// as `rename`.
struct NameSlots {
  explicit NameSlots(const Ctxt& cx) : ser(cx, RENAME), de(cx, RENAME), aliases(cx, RENAME) {}
  Attr<std::string> ser;
  Attr<std::string> de;
  VecAttr<std::string> aliases;
};

// `rename = "N"` or `rename(serialize = "S", deserialize = "D", ...)` of a variant or field: the
// first deserialize name is kept silently, and every deserialize name is also an alias.
void read_variant_or_field_rename(const Ctxt& cx, const MetaForm& m, NameSlots& names);
// `alias = "A"`.
void read_alias(const Ctxt& cx, const MetaForm& m, NameSlots& names);

// `rename_all = "R"` (both sides) or `rename_all(serialize = "S", deserialize = "D")` of a
// container or variant. A text that is no rule is reported at its string literal.
void read_rename_all(const Ctxt& cx, const MetaForm& m, SidedSlots<RenameRule>& rules);
// Consumes the slots; a side not given is `RenameRule::None`.
RenameAllRules take_rename_all_rules(SidedSlots<RenameRule>& rules);

// `bound = "P"` (both sides) or `bound(serialize = "P", deserialize = "Q")`.
void read_bound(const Ctxt& cx, const MetaForm& m, SidedSlots<WherePredicateList>& bounds);

// `with = "m"` of a variant or field: `m::serialize` and `m::deserialize`, the added segments at
// the call site.
void read_with(const Ctxt& cx, const MetaForm& m, Attr<syntax::ExprPath>& serialize_with,
               Attr<syntax::ExprPath>& deserialize_with);

// `keyword = "path"`: a path expression set on `slot`.
void read_expr_path(const Ctxt& cx, Symbol keyword, const MetaForm& m,
                    Attr<syntax::ExprPath>& slot);

}  // namespace korvu::internals::attr

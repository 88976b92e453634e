/*
 * Turns the attributes of one enum variant into a Variant. from_ast opens one slot for each
 * setting, and the `apply` lambda matches each meta item on both path and form, stores it in a
 * slot and returns whether it took the item. Once the items are read, the slots are emptied into
 * the result. The container's rename rules come in later, through rename_by_rules.
 */
#include "src/internals/attr/variant.h"

#include <utility>

#include "src/internals/attr/common.h"
#include "src/internals/attr/slots.h"
#include "src/internals/attr/values.h"
#include "src/internals/symbol.h"

namespace korvu::internals::attr {

namespace {

// `V(T)` qualifies; `V()`, `V(A, B)` and `V { a: T }` do not.
bool is_newtype(const syntax::Variant& variant) {
  return variant.fields.kind == syntax::Fields::Kind::Unnamed && variant.fields.fields.size() == 1;
}

}  // namespace

Variant Variant::from_ast(const Ctxt& cx, const syntax::Variant& variant) {
  NameSlots names(cx);
  BoolAttr skip_deserializing(cx, SKIP_DESERIALIZING);
  BoolAttr skip_serializing(cx, SKIP_SERIALIZING);
  SidedSlots<RenameRule> rename_all(cx, RENAME_ALL);
  SidedSlots<WherePredicates> bounds(cx, BOUND);
  BoolAttr other(cx, OTHER);
  Attr<syntax::ExprPath> serialize_with(cx, SERIALIZE_WITH);
  Attr<syntax::ExprPath> deserialize_with(cx, DESERIALIZE_WITH);
  Attr<syntax::Meta> borrow(cx, BORROW);

  auto apply = [&](const MetaForm& m) {
    const syntax::Path& path = m.path;
    // Shorthand for both directions, filling the same two slots as the one-sided forms below.
    if (m.word && path == SKIP) {
      skip_serializing.set_true(path);
      skip_deserializing.set_true(path);
    } else if (m.word && path == SKIP_DESERIALIZING) {
      skip_deserializing.set_true(path);
    } else if (m.word && path == SKIP_SERIALIZING) {
      skip_serializing.set_true(path);
    } else if (m.word && path == OTHER) {
      other.set_true(path);
    } else if ((m.nv || m.list) && path == RENAME) {
      read_variant_or_field_rename(cx, m, names);
    } else if (m.nv && path == ALIAS) {
      read_alias(cx, m, names);
    } else if ((m.nv || m.list) && path == RENAME_ALL) {
      read_rename_all(cx, m, rename_all);
    } else if ((m.nv || m.list) && path == BOUND) {
      read_bound(cx, m, bounds);
    } else if (m.nv && path == WITH) {
      read_with(cx, m, serialize_with, deserialize_with);
    } else if (m.nv && path == SERIALIZE_WITH) {
      read_expr_path(cx, SERIALIZE_WITH, m, serialize_with);
    } else if (m.nv && path == DESERIALIZE_WITH) {
      read_expr_path(cx, DESERIALIZE_WITH, m, deserialize_with);
    } else if (path == BORROW) {
      // Kept whole for the one field's parser, which reads it as its own last item.
      if (is_newtype(variant)) {
        borrow.set(path, m.meta);
      } else {
        // The misplaced item still counts as taken, so the lambda returns true after this error.
        cx.error_spanned_by(variant, "#[korvu(borrow)] may only be used on newtype variants");
      }
    } else {
      // Reached by an unknown path and also by a known one in the wrong form, such as `skip = "x"`
      // or a bare `rename`.
      return false;
    }
    return true;
  };
  for_each_meta(cx, collect_korvu_meta_items(cx, variant.attrs), "variant", apply);

  Variant v;
  // Moves the name slots out, so `names` must not be read after this.
  v.name_ = name_from_attrs(unraw(variant.ident), std::move(names.ser), std::move(names.de),
                            std::move(names.aliases));
  v.rename_all_rules_ = take_rename_all_rules(rename_all);
  v.ser_bound_ = bounds.ser.get();
  v.de_bound_ = bounds.de.get();
  v.skip_deserializing_ = skip_deserializing.get();
  v.skip_serializing_ = skip_serializing.get();
  v.other_ = other.get();
  v.serialize_with_ = serialize_with.get();
  v.deserialize_with_ = deserialize_with.get();
  v.borrow_ = borrow.get();
  return v;
}

void Variant::rename_by_rules(const RenameAllRules& rules) {
  // Variant names use the PascalCase conversion: `FooBar` under snake_case becomes `foo_bar`.
  name_.rename_by_rules(rules, apply_to_variant);
}

}  // namespace korvu::internals::attr

/*
 * Turns the attributes on one field into a finished record in three stages. The items are gathered
 * into one list, each item is stored in the slot of its keyword, and the slots are then completed
 * from one another and from the field's type before being read out. Problems go to the `Ctxt` and
 * do not stop the work, so a record comes back even for faulty attributes. Reading a value slot
 * empties it, so whatever fills gaps with `set_if_none` has to run before the record is filled in.
 * Case renaming is a separate, later call.
 */
#include "src/internals/attr/field.h"

#include <string>
#include <utility>

#include "src/internals/attr/common.h"
#include "src/internals/attr/slots.h"
#include "src/internals/attr/values.h"
#include "src/internals/symbol.h"

namespace korvu::internals::attr {

namespace {

// A runtime helper named through the `_korvu` alias that the generated constant always defines,
// whatever `crate` says.
syntax::ExprPath private_de_path(const char* name) {
  // The name `borrow_cow_str` gives the path `_korvu::private::de::borrow_cow_str`.
  return syntax::ExprPath{std::nullopt, syntax::Path::from_idents({"_korvu", "private", "de", name},
                                                                  syntax::Span::call_site())};
}

}  // namespace

Field Field::from_ast(const Ctxt& cx, size_t index, const syntax::Field& field,
                      const Variant* variant, const Default& container_default) {
  NameSlots names(cx);
  BoolAttr skip_serializing(cx, SKIP_SERIALIZING);
  BoolAttr skip_deserializing(cx, SKIP_DESERIALIZING);
  Attr<syntax::ExprPath> skip_serializing_if(cx, SKIP_SERIALIZING_IF);
  Attr<Default> default_value(cx, DEFAULT);
  Attr<syntax::ExprPath> serialize_with(cx, SERIALIZE_WITH);
  Attr<syntax::ExprPath> deserialize_with(cx, DESERIALIZE_WITH);
  SidedSlots<WherePredicates> bounds(cx, BOUND);
  Attr<LifetimeSet> borrowed_lifetimes(cx, BORROW);
  Attr<syntax::ExprPath> getter(cx, GETTER);
  BoolAttr flatten(cx, FLATTEN);

  // A tuple field has no identifier and is named by its position, so the second one is called `1`.
  // The name serves as the default on both sides and appears in the borrow messages.
  const std::string source_name = field.ident ? unraw(*field.ident) : std::to_string(index);

  // A newtype variant's `borrow` is read as if it were written last on its field.
  std::vector<syntax::NestedMeta> items = collect_korvu_meta_items(cx, field.attrs);
  // Slots keep their first value, so a `borrow` the field has already stored wins and the
  // variant's copy is reported as the duplicate.
  if (variant != nullptr && variant->borrow() != nullptr) {
    items.push_back(syntax::NestedMeta{syntax::Box<syntax::Meta>(*variant->borrow())});
  }

  // Returns whether the item was recognized, not whether its value was good: a keyword with a bad
  // value has been reported by its reader and still gives true. A known keyword in the wrong form,
  // such as a bare `rename`, matches no branch and gives false.
  auto apply = [&](const MetaForm& m) {
    const syntax::Path& path = m.path;
    if ((m.nv || m.list) && path == RENAME) {
      read_variant_or_field_rename(cx, m, names);
    } else if (m.nv && path == ALIAS) {
      read_alias(cx, m, names);
    } else if (m.word && path == DEFAULT) {
      default_value.set(path, Default{Default::TypeDefault{}});
    } else if (m.nv && path == DEFAULT) {
      if (auto p = parse_lit_into_expr_path(cx, DEFAULT, m.nv->lit)) {
        default_value.set(path, Default{Default::Path{std::move(*p)}});
      }
    } else if (m.word && path == SKIP_SERIALIZING) {
      skip_serializing.set_true(path);
    } else if (m.word && path == SKIP_DESERIALIZING) {
      skip_deserializing.set_true(path);
    } else if (m.word && path == SKIP) {
      // Each slot reports under its own keyword, so `skip, skip_serializing` is a duplicate of
      // `skip_serializing`.
      skip_serializing.set_true(path);
      skip_deserializing.set_true(path);
    } else if (m.nv && path == SKIP_SERIALIZING_IF) {
      read_expr_path(cx, SKIP_SERIALIZING_IF, m, skip_serializing_if);
    } else if (m.nv && path == SERIALIZE_WITH) {
      read_expr_path(cx, SERIALIZE_WITH, m, serialize_with);
    } else if (m.nv && path == DESERIALIZE_WITH) {
      read_expr_path(cx, DESERIALIZE_WITH, m, deserialize_with);
    } else if (m.nv && path == WITH) {
      read_with(cx, m, serialize_with, deserialize_with);
    } else if ((m.nv || m.list) && path == BOUND) {
      read_bound(cx, m, bounds);
    } else if (m.word && path == BORROW) {
      if (auto lifetimes = borrowable_lifetimes(cx, source_name, field)) {
        borrowed_lifetimes.set(path, std::move(*lifetimes));
      }
    } else if (m.nv && path == BORROW) {
      if (auto requested = parse_lit_into_lifetimes(cx, BORROW, m.nv->lit)) {
        if (auto available = borrowable_lifetimes(cx, source_name, field)) {
          // With `borrow = "'a + 'c"` on a type that has only `'a`, one error is recorded for `'c`
          // and the slot receives both.
          for (const syntax::Lifetime& lt : *requested) {
            if (available->count(lt) == 0) {
              cx.error_spanned_by(
                  field, "field `" + source_name + "` does not have lifetime " + lt.to_string());
            }
          }
          // Kept whole, unknown lifetimes included: the compiler then names the unknown ones.
          borrowed_lifetimes.set(path, std::move(*requested));
        }
      }
    } else if (m.nv && path == GETTER) {
      read_expr_path(cx, GETTER, m, getter);
    } else if (m.word && path == FLATTEN) {
      flatten.set_true(path);
    } else {
      return false;
    }
    return true;
  };
  for_each_meta(cx, items, "field", apply);

  // A field never read from the input needs a value of its own, unless the container's default
  // supplies the whole struct.
  if (container_default.is_none() && skip_deserializing.get()) {
    // Runs after all items are read, so an explicit `default` anywhere in the list stays in force.
    default_value.set_if_none(Default{Default::TypeDefault{}});
  }

  // An empty set means that `borrow` was absent or failed. A set that was given replaces the
  // implicit rule below instead of adding to it.
  LifetimeSet lifetimes = borrowed_lifetimes.get().value_or(LifetimeSet{});
  if (!lifetimes.empty()) {
    // A borrowed `Cow` needs a helper that keeps the borrow; the user's own function wins.
    if (is_cow(field.ty, is_str)) {
      deserialize_with.set_if_none(private_de_path("borrow_cow_str"));
    } else if (is_cow(field.ty, is_slice_u8)) {
      deserialize_with.set_if_none(private_de_path("borrow_cow_bytes"));
    }
  } else if (is_implicitly_borrowed(field.ty)) {
    collect_lifetimes(field.ty, lifetimes);
  }

  // `transparent_` keeps its initial false here; only `mark_transparent` sets it.
  Field f;
  f.name_ = name_from_attrs(source_name, std::move(names.ser), std::move(names.de),
                            std::move(names.aliases));
  f.skip_serializing_ = skip_serializing.get();
  f.skip_deserializing_ = skip_deserializing.get();
  f.skip_serializing_if_ = skip_serializing_if.get();
  // The member is not optional, so an empty slot leaves it as default-constructed.
  if (std::optional<Default> d = default_value.get()) f.default_value_ = std::move(*d);
  f.serialize_with_ = serialize_with.get();
  f.deserialize_with_ = deserialize_with.get();
  f.ser_bound_ = bounds.ser.get();
  f.de_bound_ = bounds.de.get();
  f.borrowed_lifetimes_ = std::move(lifetimes);
  f.getter_ = getter.get();
  f.flatten_ = flatten.get();
  return f;
}

// Each call starts from the current names, not from the source identifier, so a second call would
// convert the result of the first.
void Field::rename_by_rules(const RenameAllRules& rules) {
  name_.rename_by_rules(rules, apply_to_field);
}

}  // namespace korvu::internals::attr

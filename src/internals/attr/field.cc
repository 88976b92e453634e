#include "src/internals/attr/field.h"

#include <string>
#include <utility>

#include "src/internals/attr/slots.h"
#include "src/internals/attr/values.h"
#include "src/internals/symbol.h"
#include "syntax/print.h"

namespace korvu::internals::attr {

namespace {

// `m` becomes `m::serialize`: the added segment is ours, at the call site.
syntax::ExprPath with_segment(syntax::ExprPath path, const char* name) {
  path.path.push(syntax::Ident(name, syntax::Span::call_site()));
  return path;
}

// A runtime helper named through the `_korvu` alias that the generated constant always defines,
// whatever `crate` says.
syntax::ExprPath private_de_path(const char* name) {
  return syntax::ExprPath{std::nullopt, syntax::Path::from_idents({"_korvu", "private", "de", name},
                                                                  syntax::Span::call_site())};
}

}  // namespace

Field Field::from_ast(const Ctxt& cx, size_t index, const syntax::Field& field,
                      const Variant* variant, const Default& container_default) {
  Attr<std::string> ser_name(cx, RENAME);
  Attr<std::string> de_name(cx, RENAME);
  VecAttr<std::string> de_aliases(cx, RENAME);
  BoolAttr skip_serializing(cx, SKIP_SERIALIZING);
  BoolAttr skip_deserializing(cx, SKIP_DESERIALIZING);
  Attr<syntax::ExprPath> skip_serializing_if(cx, SKIP_SERIALIZING_IF);
  Attr<Default> default_value(cx, DEFAULT);
  Attr<syntax::ExprPath> serialize_with(cx, SERIALIZE_WITH);
  Attr<syntax::ExprPath> deserialize_with(cx, DESERIALIZE_WITH);
  Attr<WherePredicates> ser_bound(cx, BOUND);
  Attr<WherePredicates> de_bound(cx, BOUND);
  Attr<LifetimeSet> borrowed_lifetimes(cx, BORROW);
  Attr<syntax::ExprPath> getter(cx, GETTER);
  BoolAttr flatten(cx, FLATTEN);

  const std::string source_name = field.ident ? unraw(*field.ident) : std::to_string(index);

  // A newtype variant's `borrow` is read as if it were written last on its field.
  std::vector<syntax::NestedMeta> items = collect_korvu_meta_items(cx, field.attrs);
  if (variant != nullptr && variant->borrow() != nullptr) {
    items.push_back(syntax::NestedMeta{syntax::Box<syntax::Meta>(*variant->borrow())});
  }

  for (const syntax::NestedMeta& nested : items) {
    if (const syntax::Lit* lit = nested.lit()) {
      cx.error_spanned_by(*lit, "unexpected literal in korvu field attribute");
      continue;
    }
    const syntax::Meta& meta = *nested.meta();
    const syntax::Path& path = meta.path;
    const syntax::MetaNameValue* nv = meta.name_value();
    const syntax::MetaList* list = meta.list();
    const bool word = meta.is_word();

    if (nv && path == RENAME) {
      // A later `rename` only adds an alias: the deserialize side keeps the first silently.
      if (auto s = get_lit_str(cx, RENAME, nv->lit)) {
        ser_name.set(path, s->value());
        de_name.set_if_none(s->value());
        de_aliases.insert(path, s->value());
      }
    } else if (list && path == RENAME) {
      // `#[korvu(rename(serialize = "a", deserialize = "b", deserialize = "c"))]`
      if (auto names = get_multiple_renames(cx, list->nested)) {
        if (names->ser) ser_name.set(path, names->ser->value());
        for (const syntax::LitStr& de : names->de) {
          de_name.set_if_none(de.value());
          de_aliases.insert(path, de.value());
        }
      }
    } else if (nv && path == ALIAS) {
      if (auto s = get_lit_str(cx, ALIAS, nv->lit)) de_aliases.insert(path, s->value());
    } else if (word && path == DEFAULT) {
      default_value.set(path, Default{Default::TypeDefault{}});
    } else if (nv && path == DEFAULT) {
      if (auto p = parse_lit_into_expr_path(cx, DEFAULT, nv->lit)) {
        default_value.set(path, Default{Default::Path{std::move(*p)}});
      }
    } else if (word && path == SKIP_SERIALIZING) {
      skip_serializing.set_true(path);
    } else if (word && path == SKIP_DESERIALIZING) {
      skip_deserializing.set_true(path);
    } else if (word && path == SKIP) {
      skip_serializing.set_true(path);
      skip_deserializing.set_true(path);
    } else if (nv && path == SKIP_SERIALIZING_IF) {
      if (auto p = parse_lit_into_expr_path(cx, SKIP_SERIALIZING_IF, nv->lit)) {
        skip_serializing_if.set(path, std::move(*p));
      }
    } else if (nv && path == SERIALIZE_WITH) {
      if (auto p = parse_lit_into_expr_path(cx, SERIALIZE_WITH, nv->lit)) {
        serialize_with.set(path, std::move(*p));
      }
    } else if (nv && path == DESERIALIZE_WITH) {
      if (auto p = parse_lit_into_expr_path(cx, DESERIALIZE_WITH, nv->lit)) {
        deserialize_with.set(path, std::move(*p));
      }
    } else if (nv && path == WITH) {
      if (auto module = parse_lit_into_expr_path(cx, WITH, nv->lit)) {
        serialize_with.set(path, with_segment(*module, "serialize"));
        deserialize_with.set(path, with_segment(std::move(*module), "deserialize"));
      }
    } else if (nv && path == BOUND) {
      if (auto preds = parse_lit_into_where(cx, BOUND, BOUND, nv->lit)) {
        ser_bound.set(path, *preds);
        de_bound.set(path, std::move(*preds));
      }
    } else if (list && path == BOUND) {
      if (auto preds = get_where_predicates(cx, list->nested)) {
        ser_bound.set_opt(path, std::move(preds->ser));
        de_bound.set_opt(path, std::move(preds->de));
      }
    } else if (word && path == BORROW) {
      if (auto lifetimes = borrowable_lifetimes(cx, source_name, field)) {
        borrowed_lifetimes.set(path, std::move(*lifetimes));
      }
    } else if (nv && path == BORROW) {
      if (auto requested = parse_lit_into_lifetimes(cx, BORROW, nv->lit)) {
        if (auto available = borrowable_lifetimes(cx, source_name, field)) {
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
    } else if (nv && path == GETTER) {
      if (auto p = parse_lit_into_expr_path(cx, GETTER, nv->lit)) getter.set(path, std::move(*p));
    } else if (word && path == FLATTEN) {
      flatten.set_true(path);
    } else {
      cx.error_spanned_by(path, "unknown korvu field attribute `" + meta_path_text(path) + "`");
    }
  }

  // A field never read from the input needs a value of its own, unless the container's default
  // supplies the whole struct.
  if (container_default.is_none() && skip_deserializing.get()) {
    default_value.set_if_none(Default{Default::TypeDefault{}});
  }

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

  Field f;
  f.name_ =
      name_from_attrs(source_name, std::move(ser_name), std::move(de_name), std::move(de_aliases));
  f.skip_serializing_ = skip_serializing.get();
  f.skip_deserializing_ = skip_deserializing.get();
  f.skip_serializing_if_ = skip_serializing_if.get();
  if (std::optional<Default> d = default_value.get()) f.default_value_ = std::move(*d);
  f.serialize_with_ = serialize_with.get();
  f.deserialize_with_ = deserialize_with.get();
  f.ser_bound_ = ser_bound.get();
  f.de_bound_ = de_bound.get();
  f.borrowed_lifetimes_ = std::move(lifetimes);
  f.getter_ = getter.get();
  f.flatten_ = flatten.get();
  return f;
}

void Field::rename_by_rules(const RenameAllRules& rules) {
  if (!name_.serialize_explicit()) {
    name_.set_serialize_name(apply_to_field(rules.serialize, name_.serialize_name()));
  }
  if (!name_.deserialize_explicit()) {
    name_.set_deserialize_name(apply_to_field(rules.deserialize, name_.deserialize_name()));
  }
}

}  // namespace korvu::internals::attr

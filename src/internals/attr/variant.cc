#include "src/internals/attr/variant.h"

#include <utility>

#include "src/internals/attr/slots.h"
#include "src/internals/attr/values.h"
#include "src/internals/symbol.h"
#include "syntax/literal.h"
#include "syntax/print.h"

namespace korvu::internals::attr {

namespace {

std::string unknown_rule_message(const std::string& rule) {
  return "unknown rename rule for #[korvu(rename_all = " + syntax::debug_str(rule) + ")]";
}

bool is_newtype(const syntax::Variant& variant) {
  return variant.fields.kind == syntax::Fields::Kind::Unnamed && variant.fields.fields.size() == 1;
}

// `m` becomes `m::serialize`: the added segment is ours, at the call site.
syntax::ExprPath with_segment(syntax::ExprPath path, const char* name) {
  path.path.push(syntax::Ident(name, syntax::Span::call_site()));
  return path;
}

}  // namespace

Variant Variant::from_ast(const Ctxt& cx, const syntax::Variant& variant) {
  Attr<std::string> ser_name(cx, RENAME);
  Attr<std::string> de_name(cx, RENAME);
  VecAttr<std::string> de_aliases(cx, RENAME);
  BoolAttr skip_deserializing(cx, SKIP_DESERIALIZING);
  BoolAttr skip_serializing(cx, SKIP_SERIALIZING);
  Attr<RenameRule> rename_all_ser_rule(cx, RENAME_ALL);
  Attr<RenameRule> rename_all_de_rule(cx, RENAME_ALL);
  Attr<WherePredicates> ser_bound(cx, BOUND);
  Attr<WherePredicates> de_bound(cx, BOUND);
  BoolAttr other(cx, OTHER);
  Attr<syntax::ExprPath> serialize_with(cx, SERIALIZE_WITH);
  Attr<syntax::ExprPath> deserialize_with(cx, DESERIALIZE_WITH);
  Attr<syntax::Meta> borrow(cx, BORROW);

  // A rule text read from `lit` goes into `slot`, or is reported at the literal.
  auto set_rule = [&](Attr<RenameRule>& slot, const syntax::Path& path, const syntax::LitStr& lit) {
    if (std::optional<RenameRule> rule = parse_rename_rule(lit.value())) {
      slot.set(path, *rule);
    } else {
      cx.error_spanned_by(lit.token, unknown_rule_message(lit.value()));
    }
  };

  for (const syntax::NestedMeta& nested : collect_korvu_meta_items(cx, variant.attrs)) {
    if (const syntax::Lit* lit = nested.lit()) {
      cx.error_spanned_by(*lit, "unexpected literal in korvu variant attribute");
      continue;
    }
    const syntax::Meta& meta = *nested.meta();
    const syntax::Path& path = meta.path;
    const syntax::MetaNameValue* nv = meta.name_value();
    const syntax::MetaList* list = meta.list();
    const bool word = meta.is_word();

    if (word && path == SKIP) {
      skip_serializing.set_true(path);
      skip_deserializing.set_true(path);
    } else if (word && path == SKIP_DESERIALIZING) {
      skip_deserializing.set_true(path);
    } else if (word && path == SKIP_SERIALIZING) {
      skip_serializing.set_true(path);
    } else if (word && path == OTHER) {
      other.set_true(path);
    } else if (list && path == RENAME) {
      // `#[korvu(rename(serialize = "a", deserialize = "b", deserialize = "c"))]`
      if (auto names = get_multiple_renames(cx, list->nested)) {
        if (names->ser) ser_name.set(path, names->ser->value());
        for (const syntax::LitStr& de : names->de) {
          de_name.set_if_none(de.value());
          de_aliases.insert(path, de.value());
        }
      }
    } else if (list && path == RENAME_ALL) {
      if (auto rules = get_renames(cx, RENAME_ALL, list->nested)) {
        if (rules->ser) set_rule(rename_all_ser_rule, path, *rules->ser);
        if (rules->de) set_rule(rename_all_de_rule, path, *rules->de);
      }
    } else if (list && path == BOUND) {
      if (auto preds = get_where_predicates(cx, list->nested)) {
        ser_bound.set_opt(path, std::move(preds->ser));
        de_bound.set_opt(path, std::move(preds->de));
      }
    } else if (nv && path == RENAME) {
      // A later `rename` only adds an alias: the deserialize side keeps the first silently.
      if (auto s = get_lit_str(cx, RENAME, nv->lit)) {
        ser_name.set(path, s->value());
        de_name.set_if_none(s->value());
        de_aliases.insert(path, s->value());
      }
    } else if (nv && path == ALIAS) {
      if (auto s = get_lit_str(cx, ALIAS, nv->lit)) de_aliases.insert(path, s->value());
    } else if (nv && path == RENAME_ALL) {
      if (auto s = get_lit_str(cx, RENAME_ALL, nv->lit)) {
        if (std::optional<RenameRule> rule = parse_rename_rule(s->value())) {
          rename_all_ser_rule.set(path, *rule);
          rename_all_de_rule.set(path, *rule);
        } else {
          cx.error_spanned_by(s->token, unknown_rule_message(s->value()));
        }
      }
    } else if (nv && path == BOUND) {
      if (auto preds = parse_lit_into_where(cx, BOUND, BOUND, nv->lit)) {
        ser_bound.set(path, *preds);
        de_bound.set(path, std::move(*preds));
      }
    } else if (nv && path == WITH) {
      if (auto module = parse_lit_into_expr_path(cx, WITH, nv->lit)) {
        serialize_with.set(path, with_segment(*module, "serialize"));
        deserialize_with.set(path, with_segment(std::move(*module), "deserialize"));
      }
    } else if (nv && path == SERIALIZE_WITH) {
      if (auto p = parse_lit_into_expr_path(cx, SERIALIZE_WITH, nv->lit)) {
        serialize_with.set(path, std::move(*p));
      }
    } else if (nv && path == DESERIALIZE_WITH) {
      if (auto p = parse_lit_into_expr_path(cx, DESERIALIZE_WITH, nv->lit)) {
        deserialize_with.set(path, std::move(*p));
      }
    } else if (path == BORROW) {
      // Kept whole for the one field's parser, which reads it as its own last item.
      if (is_newtype(variant)) {
        borrow.set(path, meta);
      } else {
        cx.error_spanned_by(variant, "#[korvu(borrow)] may only be used on newtype variants");
      }
    } else {
      cx.error_spanned_by(path, "unknown korvu variant attribute `" + meta_path_text(path) + "`");
    }
  }

  Variant v;
  v.name_ = name_from_attrs(unraw(variant.ident), std::move(ser_name), std::move(de_name),
                            std::move(de_aliases));
  v.rename_all_rules_.serialize = rename_all_ser_rule.get().value_or(RenameRule::None);
  v.rename_all_rules_.deserialize = rename_all_de_rule.get().value_or(RenameRule::None);
  v.ser_bound_ = ser_bound.get();
  v.de_bound_ = de_bound.get();
  v.skip_deserializing_ = skip_deserializing.get();
  v.skip_serializing_ = skip_serializing.get();
  v.other_ = other.get();
  v.serialize_with_ = serialize_with.get();
  v.deserialize_with_ = deserialize_with.get();
  v.borrow_ = borrow.get();
  return v;
}

void Variant::rename_by_rules(const RenameAllRules& rules) {
  if (!name_.serialize_explicit()) {
    name_.set_serialize_name(apply_to_variant(rules.serialize, name_.serialize_name()));
  }
  if (!name_.deserialize_explicit()) {
    name_.set_deserialize_name(apply_to_variant(rules.deserialize, name_.deserialize_name()));
  }
}

}  // namespace korvu::internals::attr

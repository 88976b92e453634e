/*
 * Turns a single matched meta item into values held in slots that the caller owns. Each reader
 * takes the `k = lit` form, the `k(...)` form or both, hands the literal to a parser together with
 * `cx`, and touches the slots only when that parse gave a result. The readers return nothing, so a
 * caller sees the outcome when it later consumes the slots, as `take_rename_all_rules` does for
 * the rename rules.
 */
#include "src/internals/attr/common.h"

#include <optional>
#include <utility>

#include "syntax/literal.h"

namespace korvu::internals::attr {
namespace {

// The rule a `rename_all` text names; a text that is no rule is reported at its literal.
std::optional<RenameRule> rule_of(const Ctxt& cx, const syntax::LitStr& lit) {
  std::optional<RenameRule> rule = parse_rename_rule(lit.value());
  if (!rule) {
    cx.error_spanned_by(lit.token, "unknown rename rule for #[korvu(rename_all = " +
                                       syntax::debug_str(lit.value()) + ")]");
  }
  return rule;
}

// `m` becomes `m::serialize`: the added segment is ours, at the call site.
syntax::ExprPath with_segment(syntax::ExprPath path, Symbol segment) {
  // The path is taken by value, so the segment lands on this copy and one module path can be
  // extended twice.
  path.path.push(syntax::Ident(std::string(segment.word), syntax::Span::call_site()));
  return path;
}

}  // namespace

// `rename = "x"` gives x as serialize name, deserialize name and alias. The list form in the
// example below gives serialize name a, deserialize name b, and aliases b and c.
void read_variant_or_field_rename(const Ctxt& cx, const MetaForm& m, NameSlots& names) {
  if (m.nv) {
    // A later `rename` only adds an alias: the deserialize side keeps the first silently.
    if (auto s = get_lit_str(cx, RENAME, m.nv->lit)) {
      names.ser.set(m.path, s->value());
      names.de.set_if_none(s->value());
      names.aliases.insert(m.path, s->value());
    }
  } else if (m.list) {
    // `rename(serialize = "a", deserialize = "b", deserialize = "c")`
    if (auto renames = get_multiple_renames(cx, m.list->nested)) {
      if (renames->ser) names.ser.set(m.path, renames->ser->value());
      for (const syntax::LitStr& de : renames->de) {
        names.de.set_if_none(de.value());
        names.aliases.insert(m.path, de.value());
      }
    }
  }
}

// Dereferences `m.nv` unchecked, so the caller must already have matched the `k = lit` form.
void read_alias(const Ctxt& cx, const MetaForm& m, NameSlots& names) {
  if (auto s = get_lit_str(cx, ALIAS, m.nv->lit)) names.aliases.insert(m.path, s->value());
}

void read_rename_all(const Ctxt& cx, const MetaForm& m, SidedSlots<RenameRule>& rules) {
  if (m.nv) {
    std::optional<syntax::LitStr> s = get_lit_str(cx, RENAME_ALL, m.nv->lit);
    // Without a string there is no rule lookup, so a wrong literal is not also reported as an
    // unknown rule.
    if (std::optional<RenameRule> rule = s ? rule_of(cx, *s) : std::nullopt) {
      rules.ser.set(m.path, *rule);
      rules.de.set(m.path, *rule);
    }
  } else if (m.list) {
    if (auto texts = get_renames(cx, RENAME_ALL, m.list->nested)) {
      // Each side is looked up separately, so a bad serialize text does not keep the deserialize
      // rule from being stored.
      if (texts->ser) rules.ser.set_opt(m.path, rule_of(cx, *texts->ser));
      if (texts->de) rules.de.set_opt(m.path, rule_of(cx, *texts->de));
    }
  }
}

RenameAllRules take_rename_all_rules(SidedSlots<RenameRule>& rules) {
  return RenameAllRules{rules.ser.get().value_or(RenameRule::None),
                        rules.de.get().value_or(RenameRule::None)};
}

void read_bound(const Ctxt& cx, const MetaForm& m, SidedSlots<WherePredicateList>& bounds) {
  if (m.nv) {
    if (auto preds = parse_lit_into_where(cx, BOUND, BOUND, m.nv->lit)) {
      // Copy first, move second: in the other order the serialize side would copy a moved-from
      // list.
      bounds.ser.set(m.path, *preds);
      bounds.de.set(m.path, std::move(*preds));
    }
  } else if (m.list) {
    if (auto preds = get_where_predicates(cx, m.list->nested)) {
      bounds.ser.set_opt(m.path, std::move(preds->ser));
      bounds.de.set_opt(m.path, std::move(preds->de));
    }
  }
}

void read_with(const Ctxt& cx, const MetaForm& m, Attr<syntax::ExprPath>& serialize_with,
               Attr<syntax::ExprPath>& deserialize_with) {
  // Both paths come from a single parse, so a bad literal leaves both slots untouched and is
  // parsed only once.
  if (auto module = parse_lit_into_expr_path(cx, WITH, m.nv->lit)) {
    serialize_with.set(m.path, with_segment(*module, SERIALIZE));
    deserialize_with.set(m.path, with_segment(std::move(*module), DESERIALIZE));
  }
}

void read_expr_path(const Ctxt& cx, Symbol keyword, const MetaForm& m,
                    Attr<syntax::ExprPath>& slot) {
  if (auto p = parse_lit_into_expr_path(cx, keyword, m.nv->lit)) slot.set(m.path, std::move(*p));
}

}  // namespace korvu::internals::attr

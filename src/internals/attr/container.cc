/*
 * Reads the attributes of a derived item into a `Container` in two phases. First `from_ast`
 * creates an empty slot per keyword and walks the korvu meta items, where the `apply` lambda picks
 * a rule by keyword and form and fills the slots. Then the slots are consumed into the fields,
 * with `decide_tag` and `decide_identifier` settling the keywords that depend on each other. Both
 * phases share `cx`, which gathers the errors while reading goes on, so a result is returned even
 * for a faulty item. The walk must finish before any slot is consumed.
 */
#include "src/internals/attr/container.h"

#include <utility>

#include "src/internals/attr/common.h"
#include "src/internals/attr/values.h"
#include "syntax/literal.h"
#include "syntax/parse.h"
#include "syntax/print.h"

namespace korvu::internals::attr {

namespace {

bool is_enum(const syntax::DeriveInput& item) {
  return std::holds_alternative<syntax::DataEnum>(item.data);
}

// Tests the kind of the field list, not its length. Enums and unions hold other data alternatives,
// so they give false here too.
bool is_struct_with_named_fields(const syntax::DeriveInput& item) {
  const auto* data = std::get_if<syntax::DataStruct>(&item.data);
  return data && data->fields.kind == syntax::Fields::Kind::Named;
}

// A keyword that needs a struct with named fields is refused at the field list of any other
// struct (the call site for a unit struct, whose list prints nothing), else at the keyword.
void refuse_at_fields_or_keyword(const Ctxt& cx, const syntax::DeriveInput& item,
                                 const std::string& msg) {
  if (const auto* data = std::get_if<syntax::DataStruct>(&item.data)) {
    cx.error_spanned_by(data->fields, msg);
  } else {
    cx.error_spanned_by(item.keyword(), msg);
  }
}

void refuse_at_keyword(const Ctxt& cx, const syntax::DeriveInput& item, const std::string& msg) {
  cx.error_spanned_by(item.keyword(), msg);
}

// `from`, `try_from`, `into`: a type set on `slot`.
void read_type(const Ctxt& cx, Symbol keyword, const MetaForm& m, Attr<syntax::Type>& slot) {
  if (auto ty = parse_lit_into_ty(cx, keyword, m.nv->lit)) slot.set(m.path, std::move(*ty));
}

// Matches only the bare name: `::repr`, `a::repr` and a segment with arguments all give false.
bool is_plain_repr(const syntax::Path& path) {
  return !path.leading_colon && path.segments.size() == 1 &&
         path.segments.items[0].ident.to_string() == "repr" &&
         path.segments.items[0].arguments.is_none();
}

// Looks at every plain `repr` attribute, since an item may carry several. In `#[repr(C,
// packed(2))]` the trees are `C`, a comma, `packed` and the group `(2)`; the third one sets the
// flag, and the alignment in the group plays no part.
bool is_packed_repr(const std::vector<syntax::Attribute>& attrs) {
  bool packed = false;
  for (const syntax::Attribute& attr : attrs) {
    if (!is_plain_repr(attr.path)) continue;
    // A bare `#[repr]` has no arguments to read; the compiler reports it, not us.
    syntax::Result<syntax::TokenStream> args = syntax::parse_args(attr);
    if (!args) continue;
    for (const syntax::TokenTree& tree : *args) {
      // `#[repr($m)]` hands each item over as a `meta` fragment.
      const syntax::TokenTree* first = syntax::first_token(tree);
      // `first` can be null, so it is tested before its identifier is asked for.
      const syntax::Ident* ident = first ? first->ident() : nullptr;
      if (ident && ident->to_string() == "packed") packed = true;
    }
  }
  return packed;
}

}  // namespace

// For the name `str`, both `str` and `str<>` match, while `::str`, `a::str` and `str<T>` do not.
// Arguments in a form other than angle brackets fail as well, because `get_if` then gives null.
bool is_primitive_path(const syntax::Path& path, std::string_view name) {
  if (path.leading_colon || path.segments.size() != 1) return false;
  const syntax::PathSegment& seg = path.segments.items[0];
  if (seg.ident.to_string() != name) return false;
  if (seg.arguments.is_none()) return true;
  const auto* angle = std::get_if<syntax::AngleBracketedArgs>(&seg.arguments.v);
  return angle && angle->args.empty();
}

// Returns a path by value because the fallback is built afresh on each call. Use
// `custom_korvu_path()` to tell whether the `crate` keyword was given.
syntax::Path Container::korvu_path() const {
  if (custom_korvu_path_) return *custom_korvu_path_;
  syntax::Path path;
  path.segments.items.push_back(
      syntax::PathSegment{syntax::Ident("_korvu", syntax::Span::call_site()), {}});
  return path;
}

// Each slot is tied to `cx` and to the keyword under which it reports. The slots live only during
// this call; what the generators need is moved into the returned `Container`.
Container Container::from_ast(const Ctxt& cx, const syntax::DeriveInput& item) {
  Attr<std::string> ser_name(cx, RENAME);
  Attr<std::string> de_name(cx, RENAME);
  BoolAttr transparent(cx, TRANSPARENT);
  BoolAttr deny_unknown_fields(cx, DENY_UNKNOWN_FIELDS);
  Attr<Default> default_value(cx, DEFAULT);
  SidedSlots<RenameRule> rename_all(cx, RENAME_ALL);
  SidedSlots<WherePredicates> bounds(cx, BOUND);
  BoolAttr untagged(cx, UNTAGGED);
  Attr<std::string> internal_tag(cx, TAG);
  Attr<std::string> content(cx, CONTENT);
  Attr<syntax::Type> type_from(cx, FROM);
  Attr<syntax::Type> type_try_from(cx, TRY_FROM);
  Attr<syntax::Type> type_into(cx, INTO);
  Attr<syntax::Path> remote(cx, REMOTE);
  BoolAttr field_identifier(cx, FIELD_IDENTIFIER);
  BoolAttr variant_identifier(cx, VARIANT_IDENTIFIER);
  Attr<syntax::Path> korvu_path(cx, CRATE);

  // Returns true once keyword and form match a rule, even if the value turned out bad or the item
  // has the wrong shape. Those cases are reported in their own branch, and returning false would
  // add an "unknown attribute" error on top.
  auto apply = [&](const MetaForm& m) {
    const syntax::Path& path = m.path;
    if (m.nv && path == RENAME) {
      // `#[korvu(rename = "foo")]`
      if (auto s = get_lit_str(cx, RENAME, m.nv->lit)) {
        // Both sides use a plain `set` here, and no aliases are collected, unlike the rename of
        // variants and fields.
        ser_name.set(path, s->value());
        de_name.set(path, s->value());
      }
    } else if (m.list && path == RENAME) {
      // `#[korvu(rename(serialize = "foo", deserialize = "bar"))]`
      if (auto names = get_renames(cx, RENAME, m.list->nested)) {
        if (names->ser) ser_name.set(path, names->ser->value());
        if (names->de) de_name.set(path, names->de->value());
      }
    } else if ((m.nv || m.list) && path == RENAME_ALL) {
      read_rename_all(cx, m, rename_all);
    } else if (m.word && path == TRANSPARENT) {
      transparent.set_true(path);
    } else if (m.word && path == DENY_UNKNOWN_FIELDS) {
      deny_unknown_fields.set_true(path);
    } else if (m.word && path == DEFAULT) {
      // The shape is checked before the slot is set, so a refused `default` leaves the slot empty
      // and the container ends up with `Default::None`.
      if (is_struct_with_named_fields(item)) {
        default_value.set(path, Default{Default::TypeDefault{}});
      } else {
        refuse_at_fields_or_keyword(
            cx, item, "#[korvu(default)] can only be used on structs with named fields");
      }
    } else if (m.nv && path == DEFAULT) {
      // The path is parsed before the shape is checked, so a literal that does not parse never
      // reaches the shape error.
      if (auto expr = parse_lit_into_expr_path(cx, DEFAULT, m.nv->lit)) {
        if (is_struct_with_named_fields(item)) {
          default_value.set(path, Default{Default::Path{std::move(*expr)}});
        } else {
          refuse_at_fields_or_keyword(
              cx, item,
              "#[korvu(default = \"...\")] can only be used on structs with named fields");
        }
      }
    } else if ((m.nv || m.list) && path == BOUND) {
      read_bound(cx, m, bounds);
    } else if (m.word && path == UNTAGGED) {
      if (is_enum(item)) {
        untagged.set_true(path);
      } else {
        refuse_at_keyword(cx, item, "#[korvu(untagged)] can only be used on enums");
      }
    } else if (m.nv && path == TAG) {
      if (auto s = get_lit_str(cx, TAG, m.nv->lit)) {
        // Enums and structs with named fields may carry a tag. Tuple structs are refused at their
        // field list, unions at their keyword.
        if (is_enum(item) || is_struct_with_named_fields(item)) {
          internal_tag.set(path, s->value());
        } else {
          refuse_at_fields_or_keyword(
              cx, item,
              "#[korvu(tag = \"...\")] can only be used on enums and structs with named fields");
        }
      }
    } else if (m.nv && path == CONTENT) {
      if (auto s = get_lit_str(cx, CONTENT, m.nv->lit)) {
        // Because `content` is stored for enums only, a struct with named fields that gives both
        // `tag` and `content` gets one error here and then counts as internally tagged in
        // `decide_tag`.
        if (is_enum(item)) {
          content.set(path, s->value());
        } else {
          refuse_at_keyword(cx, item, "#[korvu(content = \"...\")] can only be used on enums");
        }
      }
    } else if (m.nv && path == FROM) {
      read_type(cx, FROM, m, type_from);
    } else if (m.nv && path == TRY_FROM) {
      read_type(cx, TRY_FROM, m, type_try_from);
    } else if (m.nv && path == INTO) {
      read_type(cx, INTO, m, type_into);
    } else if (m.nv && path == REMOTE) {
      if (auto p = parse_lit_into_path(cx, REMOTE, m.nv->lit)) {
        // `Self` is replaced by the item's own name: on `struct Foo`, `remote = "Self"` stores the
        // path `Foo`. A longer path such as `Self::X` has two segments and is stored as written.
        if (is_primitive_path(*p, "Self")) {
          syntax::Path self_path;
          self_path.segments.items.push_back(syntax::PathSegment{item.ident, {}});
          remote.set(path, std::move(self_path));
        } else {
          remote.set(path, std::move(*p));
        }
      }
    } else if (m.word && path == FIELD_IDENTIFIER) {
      field_identifier.set_true(path);
    } else if (m.word && path == VARIANT_IDENTIFIER) {
      variant_identifier.set_true(path);
    } else if (m.nv && path == CRATE) {
      if (auto p = parse_lit_into_path(cx, CRATE, m.nv->lit)) korvu_path.set(path, std::move(*p));
    } else {
      // Also reached by a known keyword in a form that no branch takes, such as `transparent =
      // "x"` or a bare `tag`.
      return false;
    }
    return true;
  };
  for_each_meta(cx, collect_korvu_meta_items(cx, item.attrs), "container", apply);

  Container c;
  c.name_ = name_from_attrs(unraw(item.ident), std::move(ser_name), std::move(de_name));
  c.transparent_ = transparent.get();
  c.deny_unknown_fields_ = deny_unknown_fields.get();
  // With no value given, the field keeps the first alternative of its variant, `Default::None`.
  if (std::optional<Default> d = default_value.get()) c.default_value_ = std::move(*d);
  c.rename_all_rules_ = take_rename_all_rules(rename_all);
  c.ser_bound_ = bounds.ser.get();
  c.de_bound_ = bounds.de.get();
  // Runs after the whole walk, so the order in which `tag`, `content` and `untagged` were written
  // does not matter.
  c.tag_ = decide_tag(cx, item, std::move(untagged), std::move(internal_tag), std::move(content));
  c.type_from_ = type_from.get();
  c.type_try_from_ = type_try_from.get();
  c.type_into_ = type_into.get();
  c.remote_ = remote.get();
  c.identifier_ =
      decide_identifier(cx, item, std::move(field_identifier), std::move(variant_identifier));
  // Not known from the item's own attributes; `mark_has_flatten` can turn it on later, and no
  // method turns it off again.
  c.has_flatten_ = false;
  c.custom_korvu_path_ = korvu_path.get();
  // Reads the raw attribute list, because `repr` is not a korvu attribute and never passes through
  // `apply`.
  c.is_packed_ = is_packed_repr(item.attrs);
  return c;
}

// The three optionals give eight combinations: four are valid and return early, the other four
// record errors and fall through to the end. `t` and `c` pair the keyword's tokens, used to place
// errors, with the string itself.
TagMode decide_tag(const Ctxt& cx, const syntax::DeriveInput& item, BoolAttr untagged,
                   Attr<std::string> tag, Attr<std::string> content) {
  std::optional<syntax::TokenStream> u = untagged.get_with_tokens();
  auto t = tag.get_with_tokens();
  auto c = content.get_with_tokens();

  if (!u && !t && !c) return TagMode{TagMode::External{}};
  if (u && !t && !c) return TagMode{TagMode::Untagged{}};
  if (!u && t && !c) {
    if (const auto* data = std::get_if<syntax::DataEnum>(&item.data)) {
      // An internal tag needs a variant's content to have room for it, so unnamed fields are
      // accepted only when there is exactly one. `A(T)` passes, while `A()` and `A(T, U)` are
      // refused. A struct skips this check.
      for (const syntax::Variant& variant : data->variants) {
        if (variant.fields.kind == syntax::Fields::Kind::Unnamed &&
            variant.fields.fields.size() != 1) {
          cx.error_spanned_by(variant,
                              "#[korvu(tag = \"...\")] cannot be used with tuple variants");
          // One error is enough, so the search ends at the first such variant. The mode returned
          // below is still `Internal`.
          break;
        }
      }
    }
    return TagMode{TagMode::Internal{std::move(t->second)}};
  }
  if (!u && t && c) {
    return TagMode{TagMode::Adjacent{std::move(t->second), std::move(c->second)}};
  }
  // From here on the combination is invalid. Where two or three keywords clash, the same message
  // is recorded at each of them, so every place involved is pointed at.
  if (u && t && !c) {
    const std::string msg = "enum cannot be both untagged and internally tagged";
    cx.error_spanned_by(*u, msg);
    cx.error_spanned_by(t->first, msg);
  } else if (!u && !t && c) {
    cx.error_spanned_by(c->first,
                        "#[korvu(tag = \"...\", content = \"...\")] must be used together");
  } else if (u && !t && c) {
    const std::string msg = "untagged enum cannot have #[korvu(content = \"...\")]";
    cx.error_spanned_by(*u, msg);
    cx.error_spanned_by(c->first, msg);
  } else {
    // Only the case with all three keywords set is left, so `u`, `t` and `c` can all be
    // dereferenced.
    const std::string msg = "untagged enum cannot have #[korvu(tag = \"...\", content = \"...\")]";
    cx.error_spanned_by(*u, msg);
    cx.error_spanned_by(t->first, msg);
    cx.error_spanned_by(c->first, msg);
  }
  // A usable mode is returned even after an error, so that `from_ast` can go on and collect
  // further problems.
  return TagMode{TagMode::External{}};
}

IdentifierMode decide_identifier(const Ctxt& cx, const syntax::DeriveInput& item,
                                 BoolAttr field_identifier, BoolAttr variant_identifier) {
  std::optional<syntax::TokenStream> f = field_identifier.get_with_tokens();
  std::optional<syntax::TokenStream> v = variant_identifier.get_with_tokens();
  // The conflict is tested before the item's kind, so a struct carrying both keywords gets the two
  // conflict errors and not the enum-only one.
  if (f && v) {
    const std::string msg =
        "#[korvu(field_identifier)] and #[korvu(variant_identifier)] cannot both be set";
    cx.error_spanned_by(*f, msg);
    cx.error_spanned_by(*v, msg);
    return IdentifierMode::No;
  }
  if (f) {
    if (is_enum(item)) return IdentifierMode::Field;
    refuse_at_keyword(cx, item, "#[korvu(field_identifier)] can only be used on an enum");
  } else if (v) {
    if (is_enum(item)) return IdentifierMode::Variant;
    refuse_at_keyword(cx, item, "#[korvu(variant_identifier)] can only be used on an enum");
  }
  // Reached when neither keyword was given, or when one was refused because the item is not an
  // enum.
  return IdentifierMode::No;
}

}  // namespace korvu::internals::attr

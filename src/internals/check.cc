/*
 * Tests a parsed container against rules that span several attributes, or an attribute and the
 * shape it sits on. Each rule returns early when it does not concern the container and otherwise
 * records errors in the Ctxt, so a finding in one rule does not keep the next from running. The
 * rules only read the container, except check_transparent, which marks the chosen field.
 */
#include "src/internals/check.h"

#include <string>

#include "src/internals/ungroup.h"
#include "syntax/print.h"

namespace korvu::internals::check {
namespace {

using attr::IdentifierMode;

// How a field is named in a message: `name` for a named field, #0 for the first unnamed one.
std::string member_message(const ast::Member& member) {
  // A member without a name must carry an index, since unnamed() is dereferenced unchecked.
  if (const syntax::Ident* id = member.named()) return "`" + id->to_string() + "`";
  return "#" + std::to_string(member.unnamed()->value);
}

// Getters read the fields of a type we cannot name directly, which only a remote derive has;
// an enum cannot be built from getters at all.
void check_getter(const Ctxt& cx, const ast::Container& cont) {
  if (!cont.data.has_getter()) return;
  // The enum test comes first, so an enum with a getter gets this message whether or not `remote`
  // is set, and never both.
  if (cont.data.is_enum()) {
    cx.error_spanned_by(*cont.original, "#[korvu(getter = \"...\")] is not allowed in an enum");
  } else if (!cont.attrs.remote()) {
    cx.error_spanned_by(*cont.original,
                        "#[korvu(getter = \"...\")] can only be used in structs that have "
                        "#[korvu(remote = \"...\")]");
  }
}

// Flattening merges a field's entries into the surrounding map, so the list must have names.
void check_flatten_field(const Ctxt& cx, FieldsShape shape, const ast::Field& field) {
  if (!field.attrs.flatten()) return;
  // The shape is that of the list holding the field. Named fields pass, and a unit shape has no
  // field to flatten.
  switch (shape) {
    case FieldsShape::Tuple:
      cx.error_spanned_by(*field.original, "#[korvu(flatten)] cannot be used on tuple structs");
      break;
    case FieldsShape::Newtype:
      cx.error_spanned_by(*field.original, "#[korvu(flatten)] cannot be used on newtype structs");
      break;
    case FieldsShape::Struct:
    case FieldsShape::Unit:
      break;
  }
}

void check_flatten(const Ctxt& cx, const ast::Container& cont) {
  if (const ast::Data::Struct* s = cont.data.struct_()) {
    for (const ast::Field& f : s->fields) check_flatten_field(cx, s->shape, f);
  } else {
    // Reached only when the data is not a struct, so variants() is dereferenced without a null
    // check. Each variant passes its own shape, as one enum can mix them.
    for (const ast::Variant& v : *cont.data.variants()) {
      for (const ast::Field& f : v.fields) check_flatten_field(cx, v.shape, f);
    }
  }
}

// An identifier enum deserializes one key, so its variants must be keys: unit variants, with
// a catch-all (`other`, or a field identifier's newtype) only in last position.
void check_identifier(const Ctxt& cx, const ast::Container& cont) {
  const std::vector<ast::Variant>* variants = cont.data.variants();
  if (!variants) return;
  // The mode decides which rules apply: with `No`, only variants marked `other` are tested, while
  // the two identifier modes also restrict the shape of the remaining variants.
  const IdentifierMode mode = cont.attrs.identifier();
  const size_t n = variants->size();
  for (size_t i = 0; i < n; ++i) {
    const ast::Variant& v = (*variants)[i];
    const bool other = v.attrs.other();
    const bool last = i + 1 == n;
    // Holds at most one finding per variant, and the order of the tests picks which. For a field
    // identifier `A, B(String), C`, B has i = 1 and n = 3, so `last` is false and B must move to
    // the end; as the third variant it would pass.
    std::string msg;
    if (other) {
      if (mode == IdentifierMode::Variant) {
        msg = "#[korvu(other)] may not be used on a variant identifier";
      } else if (mode == IdentifierMode::No && cont.attrs.tag().is_untagged()) {
        msg = "#[korvu(other)] cannot appear on untagged enum";
      } else if (v.shape != FieldsShape::Unit) {
        msg = "#[korvu(other)] must be on a unit variant";
      } else if (!last) {
        msg = "#[korvu(other)] must be on the last variant";
      }
    } else if (mode != IdentifierMode::No && v.shape != FieldsShape::Unit) {
      if (mode == IdentifierMode::Variant) {
        msg = "#[korvu(variant_identifier)] may only contain unit variants";
      } else if (v.shape != FieldsShape::Newtype) {
        msg = "#[korvu(field_identifier)] may only contain unit variants";
      } else if (!last) {
        msg = "`" + v.ident.to_string() + "` must be the last variant";
      }
    }
    if (!msg.empty()) cx.error_spanned_by(*v.original, msg);
  }
}

// A variant-level `serialize_with` / `deserialize_with` handles the whole variant, so a skip
// on it or on one of its fields could not be honoured.
void check_variant_skip_attrs(const Ctxt& cx, const ast::Container& cont) {
  const std::vector<ast::Variant>* variants = cont.data.variants();
  if (!variants) return;
  for (const ast::Variant& v : *variants) {
    // Builds the shared sentence; `skip` is its tail, either an attribute or a field together with
    // its attribute.
    auto both = [&](const char* with, const std::string& skip) {
      cx.error_spanned_by(*v.original, "variant `" + v.ident.to_string() +
                                           "` cannot have both #[korvu(" + with + ")] and " + skip);
    };
    // Each direction is tested on its own: `serialize_with` beside `skip_deserializing` is
    // accepted, because the custom function and the skip never meet.
    if (v.attrs.serialize_with()) {
      if (v.attrs.skip_serializing()) both("serialize_with", "#[korvu(skip_serializing)]");
      for (const ast::Field& f : v.fields) {
        const std::string field = "a field " + member_message(f.member);
        if (f.attrs.skip_serializing()) {
          both("serialize_with", field + " marked with #[korvu(skip_serializing)]");
        }
        // A separate test rather than an `else`, so a field carrying both skip attributes gets two
        // messages.
        if (f.attrs.skip_serializing_if()) {
          both("serialize_with", field + " marked with #[korvu(skip_serializing_if)]");
        }
      }
    }
    if (v.attrs.deserialize_with()) {
      if (v.attrs.skip_deserializing()) both("deserialize_with", "#[korvu(skip_deserializing)]");
      for (const ast::Field& f : v.fields) {
        if (f.attrs.skip_deserializing()) {
          both("deserialize_with",
               "a field " + member_message(f.member) + " marked with #[korvu(skip_deserializing)]");
        }
      }
    }
  }
}

// The tag key shares the map with the fields of a struct variant. One message is enough.
void check_internal_tag_field_name_conflict(const Ctxt& cx, const ast::Container& cont) {
  const std::vector<ast::Variant>* variants = cont.data.variants();
  const attr::TagMode::Internal* internal = cont.attrs.tag().internal();
  if (!variants || !internal) return;
  const std::string& tag = internal->tag;
  for (const ast::Variant& v : *variants) {
    // Fields of the other shapes have no names of their own that could equal the tag.
    if (v.shape != FieldsShape::Struct) continue;
    for (const ast::Field& f : v.fields) {
      // A name counts only in the direction that uses it. With tag `type`, a field serialized as
      // `type` conflicts unless it is marked skip_serializing; an alias `type` conflicts unless
      // the field is marked skip_deserializing.
      bool conflict = !f.attrs.skip_serializing() && f.attrs.name().serialize_name() == tag;
      if (!conflict && !f.attrs.skip_deserializing()) {
        for (const std::string& alias : f.attrs.aliases()) conflict = conflict || alias == tag;
      }
      if (conflict) {
        cx.error_spanned_by(*cont.original,
                            "variant field name `" + tag + "` conflicts with internal tag");
        return;
      }
    }
  }
}

// Type and content are two keys of the same map, so they need different names: `t` and `c` pass,
// `t` and `t` do not.
void check_adjacent_tag_conflict(const Ctxt& cx, const ast::Container& cont) {
  const attr::TagMode::Adjacent* adjacent = cont.attrs.tag().adjacent();
  if (!adjacent || adjacent->tag != adjacent->content) return;
  cx.error_spanned_by(*cont.original, "enum tags `" + adjacent->tag +
                                          "` for type and content conflict with each other");
}

// Whether the field can be the one a transparent container forwards to. A marker field never
// carries the value.
bool allow_transparent(const ast::Field& field, DeriveKind derive) {
  // Compares only the last path segment, so `PhantomData<T>` and `std::marker::PhantomData<T>`
  // both match. The match is on the name alone: a type alias for the marker is not recognised.
  if (const auto* path = ungroup(*field.ty).as<syntax::TypePath>()) {
    const auto& segments = path->path.segments;
    if (!segments.empty() && segments.back().ident == "PhantomData") return false;
  }
  if (derive == DeriveKind::Serialize) return !field.attrs.skip_serializing();
  // A default rules a field out for deserializing only, as it can be filled without input. For `a:
  // A` and a defaulted `b: B`, deserializing picks `a`, while serializing sees two candidates and
  // reports an error.
  return !field.attrs.skip_deserializing() && field.attrs.default_().is_none();
}

void check_transparent(const Ctxt& cx, ast::Container& cont, DeriveKind derive) {
  if (!cont.attrs.transparent()) return;
  const syntax::DeriveInput& item = *cont.original;
  // The three conversion tests do not return, so a container with both `from` and `into` gets a
  // message for each, and the search for the field still runs.
  if (cont.attrs.type_from()) {
    cx.error_spanned_by(item, "#[korvu(transparent)] is not allowed with #[korvu(from = \"...\")]");
  }
  if (cont.attrs.type_try_from()) {
    cx.error_spanned_by(item,
                        "#[korvu(transparent)] is not allowed with #[korvu(try_from = \"...\")]");
  }
  if (cont.attrs.type_into()) {
    cx.error_spanned_by(item, "#[korvu(transparent)] is not allowed with #[korvu(into = \"...\")]");
  }

  ast::Data::Struct* s = cont.data.struct_();
  if (!s) {
    cx.error_spanned_by(item, "#[korvu(transparent)] is not allowed on an enum");
    return;
  }
  if (s->shape == FieldsShape::Unit) {
    cx.error_spanned_by(item, "#[korvu(transparent)] is not allowed on a unit struct");
    return;
  }

  // Stays null until the first candidate is found; a second one is an error. Fields that
  // allow_transparent rejects do not count, so a struct may hold extra markers or skipped fields.
  ast::Field* transparent = nullptr;
  for (ast::Field& f : s->fields) {
    if (!allow_transparent(f, derive)) continue;
    if (transparent) {
      cx.error_spanned_by(
          item, "#[korvu(transparent)] requires struct to have at most one transparent field");
      // Leaves before the marking below, so an ambiguous struct ends up with no field marked.
      return;
    }
    transparent = &f;
  }
  // Exactly one candidate was found. The mark is set on the container's own field, which is why
  // `cont` is not const.
  if (transparent) {
    transparent->attrs.mark_transparent();
  } else if (derive == DeriveKind::Serialize) {
    cx.error_spanned_by(item,
                        "#[korvu(transparent)] requires at least one field that is not skipped");
  } else {
    // The wording follows allow_transparent, where a default matters in this direction only.
    cx.error_spanned_by(
        item,
        "#[korvu(transparent)] requires at least one field that is neither skipped nor has a "
        "default");
  }
}

void check_from_and_try_from(const Ctxt& cx, const ast::Container& cont) {
  // Both say how a value is built when deserializing, so they cannot hold together. `into`
  // concerns the other direction and may accompany either.
  if (cont.attrs.type_from() && cont.attrs.type_try_from()) {
    cx.error_spanned_by(
        *cont.original,
        "#[korvu(from = \"...\")] and #[korvu(try_from = \"...\")] conflict with each other");
  }
}

}  // namespace

// The order of the calls is the order in which their errors are recorded and later reported.
void check(const Ctxt& cx, ast::Container& cont, DeriveKind derive) {
  check_getter(cx, cont);
  check_flatten(cx, cont);
  check_identifier(cx, cont);
  check_variant_skip_attrs(cx, cont);
  check_internal_tag_field_name_conflict(cx, cont);
  check_adjacent_tag_conflict(cx, cont);
  check_transparent(cx, cont, derive);
  check_from_and_try_from(cx, cont);
}

}  // namespace korvu::internals::check

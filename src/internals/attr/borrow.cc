// Type-shape tests and the lifetime collector behind borrowing: which field types the
// deserializer may borrow from the input without being asked, and which lifetimes a type names.

#include <variant>

#include "src/internals/attr/field.h"
#include "src/internals/ungroup.h"

namespace korvu::internals::attr {

namespace {

// The arguments of the path's last segment when they are written in angle brackets.
const syntax::AngleBracketedArgs* last_segment_angle_args(const syntax::Type& ty,
                                                          std::string_view ident) {
  const auto* path = ungroup(ty).as<syntax::TypePath>();
  if (path == nullptr || path->path.segments.empty()) return nullptr;
  const syntax::PathSegment& seg = path->path.segments.back();
  if (!(seg.ident == ident)) return nullptr;
  return std::get_if<syntax::AngleBracketedArgs>(&seg.arguments.v);
}

const syntax::Type* type_arg(const syntax::GenericArgument& arg) {
  const auto* ty = std::get_if<syntax::Box<syntax::Type>>(&arg.v);
  return ty ? ty->get() : nullptr;
}

void collect_path_lifetimes(const syntax::Path& path, LifetimeSet& out) {
  for (const syntax::PathSegment& seg : path.segments) {
    // `Fn(A) -> B` arguments are left out, like function pointers.
    const auto* angle = std::get_if<syntax::AngleBracketedArgs>(&seg.arguments.v);
    if (angle == nullptr) continue;
    for (const syntax::GenericArgument& arg : angle->args) {
      if (const auto* lt = std::get_if<syntax::Lifetime>(&arg.v)) {
        out.insert(*lt);
      } else if (const syntax::Type* ty = type_arg(arg)) {
        collect_lifetimes(*ty, out);
      } else if (const auto* binding = std::get_if<syntax::Box<syntax::AssocType>>(&arg.v)) {
        collect_lifetimes(*(*binding)->ty, out);
      }
      // Const arguments and `Item: Bound` constraints name no borrowed data.
    }
  }
}

}  // namespace

bool is_implicitly_borrowed(const syntax::Type& ty) {
  return is_implicitly_borrowed_reference(ty) || is_option(ty, is_implicitly_borrowed_reference);
}

bool is_implicitly_borrowed_reference(const syntax::Type& ty) {
  return is_reference(ty, is_str) || is_reference(ty, is_slice_u8);
}

bool is_reference(const syntax::Type& ty, TypeTest elem) {
  const auto* ref = ungroup(ty).as<syntax::TypeReference>();
  return ref != nullptr && !ref->mut_kw && elem(*ref->elem);
}

bool is_option(const syntax::Type& ty, TypeTest elem) {
  const syntax::AngleBracketedArgs* args = last_segment_angle_args(ty, "Option");
  if (args == nullptr || args->args.size() != 1) return false;
  const syntax::Type* arg = type_arg(args->args.items[0]);
  return arg != nullptr && elem(*arg);
}

bool is_cow(const syntax::Type& ty, TypeTest elem) {
  const syntax::AngleBracketedArgs* args = last_segment_angle_args(ty, "Cow");
  if (args == nullptr || args->args.size() != 2) return false;
  if (!std::holds_alternative<syntax::Lifetime>(args->args.items[0].v)) return false;
  const syntax::Type* arg = type_arg(args->args.items[1]);
  return arg != nullptr && elem(*arg);
}

bool is_str(const syntax::Type& ty) { return is_primitive_type(ty, "str"); }

bool is_slice_u8(const syntax::Type& ty) {
  const auto* slice = ungroup(ty).as<syntax::TypeSlice>();
  return slice != nullptr && is_primitive_type(*slice->elem, "u8");
}

bool is_primitive_type(const syntax::Type& ty, std::string_view name) {
  const auto* path = ungroup(ty).as<syntax::TypePath>();
  return path != nullptr && !path->qself && is_primitive_path(path->path, name);
}

void collect_lifetimes(const syntax::Type& ty, LifetimeSet& out) {
  std::visit(
      [&](const auto& t) {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, syntax::TypeSlice> ||
                      std::is_same_v<T, syntax::TypeArray> || std::is_same_v<T, syntax::TypePtr> ||
                      std::is_same_v<T, syntax::TypeParen> ||
                      std::is_same_v<T, syntax::TypeGroup>) {
          collect_lifetimes(*t.elem, out);
        } else if constexpr (std::is_same_v<T, syntax::TypeReference>) {
          if (t.lifetime) out.insert(*t.lifetime);
          collect_lifetimes(*t.elem, out);
        } else if constexpr (std::is_same_v<T, syntax::TypeTuple>) {
          for (const syntax::Type& elem : t.elems) collect_lifetimes(elem, out);
        } else if constexpr (std::is_same_v<T, syntax::TypePath>) {
          if (t.qself) {
            collect_lifetimes(*t.qself->ty, out);
            // The tree keeps `Tr<'t>` of `<T as Tr<'t>>::X` apart from the segments after it,
            // yet its arguments are as much a part of the type.
            if (t.qself->trait_path) collect_path_lifetimes(**t.qself->trait_path, out);
          }
          collect_path_lifetimes(t.path, out);
        }
        // Function pointers, `!`, trait objects, `impl Trait`, `_` and macros: their lifetimes
        // (if any) are not data the field holds.
      },
      ty.v);
}

std::optional<LifetimeSet> borrowable_lifetimes(const Ctxt& cx, std::string_view name,
                                                const syntax::Field& field) {
  LifetimeSet lifetimes;
  collect_lifetimes(field.ty, lifetimes);
  if (lifetimes.empty()) {
    cx.error_spanned_by(field, "field `" + std::string(name) + "` has no lifetimes to borrow");
    return std::nullopt;
  }
  return lifetimes;
}

}  // namespace korvu::internals::attr

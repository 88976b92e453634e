/*
 * Builds generics by copying a `Generics` value and adding predicates, bounds or a parameter to
 * the copy. Since input and output have the same type, the steps can be chained. Predicates
 * written in attributes are copied over as they are, while inferred ones come from `FindTyParams`,
 * which walks the syntax of the chosen fields and hands its findings to `with_bound`.
 * `type_of_item` rebuilds the item's own type for the bound on the item itself.
 */
#include "src/bound.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "src/internals/ungroup.h"
#include "syntax/edit.h"
#include "syntax/panic.h"
#include "syntax/visit.h"

namespace korvu::bound {

using syntax::GenericParam;
using syntax::Generics;

// Rust allows `struct S<T = u32>` but rejects a default in the parameter list of an impl, so `T =
// u32` must become plain `T`.
Generics without_defaults(const Generics& generics) {
  Generics out = generics;
  for (GenericParam& p : out.params) {
    if (auto* tp = std::get_if<syntax::TypeParam>(&p.v)) syntax::drop_default(*tp);
  }
  return out;
}

Generics with_where_predicates(const Generics& generics, const attr::WherePredicates& predicates) {
  Generics out = generics;
  for (const syntax::WherePredicate& p : predicates) syntax::push_predicate(out, p);
  return out;
}

// `from_field` chooses which predicates to read from a field's attributes. A null result means the
// field contributes nothing.
Generics with_where_predicates_from_fields(const ast::Container& cont, const Generics& generics,
                                           FieldBound from_field) {
  Generics out = generics;
  out.make_where_clause();
  for (const ast::Field* field : cont.data.all_fields()) {
    if (const attr::WherePredicates* preds = from_field(field->attrs)) {
      for (const syntax::WherePredicate& p : *preds) syntax::push_predicate(out, p);
    }
  }
  return out;
}

Generics with_where_predicates_from_variants(const ast::Container& cont, const Generics& generics,
                                             VariantBound from_variant) {
  Generics out = generics;
  out.make_where_clause();
  // `variants()` is null for a struct, which then gains no predicates here.
  if (const auto* variants = cont.data.variants()) {
    for (const ast::Variant& variant : *variants) {
      if (const attr::WherePredicates* preds = from_variant(variant.attrs)) {
        for (const syntax::WherePredicate& p : *preds) syntax::push_predicate(out, p);
      }
    }
  }
  return out;
}

namespace {

// Finds the type parameters that the visited field types mention, and the fields whose type is
// an associated type of a parameter (`T::Assoc`).
class FindTyParams : public syntax::Visit {
 public:
  explicit FindTyParams(std::unordered_set<std::string> declared)
      : declared_(std::move(declared)) {}

  // Records a field whose whole type starts at a declared parameter, such as `T::Item`.
  // `Vec<T::Item>` is not recorded, since its outer path starts with `Vec`. The stored pointer
  // refers to the visited syntax tree, which must outlive the visitor's results.
  void visit_field(const syntax::Field& field) override {
    const syntax::Type& ty = internals::ungroup(field.ty);
    if (const auto* tp = ty.as<syntax::TypePath>()) {
      const auto& segs = tp->path.segments;
      if (segs.size() >= 2 && declared_.count(segs.items.front().ident.to_string())) {
        associated_.push_back(tp);
      }
    }
    walk_field(field);
  }

  // Returning before `walk_path` keeps the arguments of `PhantomData<T>` unvisited, so `T` counts
  // as used only if it also occurs elsewhere. The last segment is compared, so
  // `std::marker::PhantomData<T>` is matched too.
  void visit_path(const syntax::Path& path) override {
    // Nothing inside a PhantomData needs the trait.
    if (!path.segments.empty() && std::string_view(syntax::last_ident(path).text) == "PhantomData")
      return;
    // Only a bare name can be a type parameter; `::T` and `a::T` name something else. For the same
    // reason `T::Item` does not mark `T` itself as used.
    if (!path.leading_colon && path.segments.size() == 1) {
      std::string id = path.segments.items.front().ident.to_string();
      if (declared_.count(id)) used_.insert(std::move(id));
    }
    // Goes on into the generic arguments, which is how `T` is found in `Vec<Option<T>>`.
    walk_path(path);
  }

  // A parameter that occurs only inside a macro in type position is not found.
  void visit_type_macro(const syntax::TypeMacro&) override {}

  const std::unordered_set<std::string>& used() const { return used_; }
  const std::vector<const syntax::TypePath*>& associated() const { return associated_; }

 private:
  std::unordered_set<std::string> declared_;
  std::unordered_set<std::string> used_;
  std::vector<const syntax::TypePath*> associated_;
};

}  // namespace

// For fields `a: Vec<T>`, `b: PhantomData<U>` and `c: T::Item`, all kept by the filter, this adds
// `T: bound` and `T::Item: bound` but nothing for `U`. A parameter mentioned only in fields the
// filter rejects gets no bound either.
Generics with_bound(const ast::Container& cont, const Generics& generics, FieldFilter filter,
                    const syntax::Path& bound) {
  std::unordered_set<std::string> declared;
  for (const GenericParam& p : generics.params) {
    if (const auto* tp = std::get_if<syntax::TypeParam>(&p.v)) {
      declared.insert(tp->ident.to_string());
    }
  }
  FindTyParams visitor(std::move(declared));
  if (const auto* s = cont.data.struct_()) {
    for (const ast::Field& field : s->fields) {
      if (filter(field.attrs, nullptr)) visitor.visit_field(*field.original);
    }
  } else {
    for (const ast::Variant& variant : *cont.data.variants()) {
      for (const ast::Field& field : variant.fields) {
        if (filter(field.attrs, &variant.attrs)) visitor.visit_field(*field.original);
      }
    }
  }

  Generics out = generics;
  out.make_where_clause();
  // Goes through the parameters rather than the visitor's unordered set, so the predicates come
  // out in declaration order and the generated code stays the same from run to run.
  for (const GenericParam& p : generics.params) {
    const auto* tp = std::get_if<syntax::TypeParam>(&p.v);
    if (tp && visitor.used().count(tp->ident.to_string())) {
      syntax::push_predicate(out,
                             syntax::type_predicate(syntax::type_from_ident(tp->ident), bound));
    }
  }
  // One predicate per recorded field: two fields of type `T::Item` add the same predicate twice,
  // which Rust accepts.
  for (const syntax::TypePath* assoc : visitor.associated()) {
    syntax::push_predicate(out, syntax::type_predicate(syntax::Type{*assoc}, bound));
  }
  return out;
}

// Reads the container's own generics, not a builder's result, so a lifetime added by
// `with_lifetime_bound` never becomes an argument of the item. Only parameter names are used, in
// declaration order: `S<'a, T: Clone>` gives `S<'a, T>`.
syntax::Type type_of_item(const ast::Container& cont) {
  const syntax::Span call = syntax::Span::call_site();
  syntax::AngleBracketedArgs args;
  args.lt = syntax::Punct('<', syntax::Spacing::Alone, call);
  args.gt = syntax::Punct('>', syntax::Spacing::Alone, call);
  const syntax::Punct comma(',', syntax::Spacing::Alone, call);
  for (const GenericParam& p : cont.generics->params) {
    syntax::GenericArgument arg;
    if (const auto* tp = std::get_if<syntax::TypeParam>(&p.v)) {
      arg.v = syntax::Box<syntax::Type>(syntax::type_from_ident(tp->ident));
    } else if (const auto* lp = std::get_if<syntax::LifetimeParam>(&p.v)) {
      arg.v = lp->lifetime;
    } else {
      // A const parameter ends the expansion with this message instead of yielding a type with an
      // argument missing.
      syntax::panic("Korvu does not support const generics yet");
    }
    args.args.push(std::move(arg), comma);
  }
  syntax::PathSegment seg;
  seg.ident = cont.ident;
  seg.arguments.v = std::move(args);
  syntax::Path path;
  path.segments.items.push_back(std::move(seg));
  return syntax::type_from_path(std::move(path));
}

Generics with_self_bound(const ast::Container& cont, const Generics& generics,
                         const syntax::Path& bound) {
  Generics out = generics;
  syntax::push_predicate(out, syntax::type_predicate(type_of_item(cont), bound));
  return out;
}

// With the lifetime `'x`, `<'a, T: Clone>` becomes `<'x, 'a: 'x, T: Clone + 'x>`, so whatever the
// item borrows lasts at least as long as `'x`.
Generics with_lifetime_bound(const Generics& generics, std::string_view lifetime) {
  const syntax::Lifetime bound(lifetime, syntax::Span::call_site());
  Generics out = generics;
  for (GenericParam& p : out.params) {
    if (auto* tp = std::get_if<syntax::TypeParam>(&p.v)) {
      syntax::push_bound(*tp, syntax::lifetime_bound(bound));
    } else if (auto* lp = std::get_if<syntax::LifetimeParam>(&p.v)) {
      syntax::push_bound(*lp, bound);
    }
  }
  // Inserted after the loop, or the new lifetime would receive itself as a bound. It goes first
  // because Rust wants lifetimes before type parameters.
  syntax::insert_param_first(out, syntax::lifetime_param(bound));
  return out;
}

}  // namespace korvu::bound

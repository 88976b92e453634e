// What every deserialize body generator reads: the path values are built with, the generics of
// the generated impl, and the lifetime `'de` that every generated item is generic over.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "src/internals/ast.h"
#include "src/internals/attr/field.h"
#include "src/internals/ctxt.h"
#include "syntax/print.h"
#include "syntax/tree.h"

namespace korvu::de {

namespace attr = internals::attr;
namespace ast = internals::ast;
using internals::Ctxt;
using internals::FieldsShape;

// The lifetimes a deserialized value borrows from its input: a set bounding `'de` (possibly
// empty), or `'static` written in place of `'de`, which is then not declared at all.
struct BorrowedLifetimes {
  struct Borrowed {
    attr::LifetimeSet lifetimes;
  };
  struct Static {};
  std::variant<Borrowed, Static> v;

  bool is_static() const { return v.index() == 1; }
  // `'de`, or `'static`, at the call site.
  syntax::Lifetime de_lifetime() const;
  // `'de: 'a + 'b` (bounded by the borrowed set, in order) for `Borrowed`; nothing for `Static`.
  std::optional<syntax::GenericParam> de_lifetime_def() const;
};

struct Parameters {
  syntax::Ident type_ident;   // the container's identifier
  syntax::Path value_path;    // the remote path, or the container's identifier
  syntax::Generics generics;  // of the generated impl: defaults dropped, bounds added
  BorrowedLifetimes borrowing;
  bool has_getter = false;  // values are built as the local type and converted with `Into`
  // The container's type as its impl names it, written in place of `Self` in every field type
  // the generated items copy (inside them `Self` would mean the visitor or wrapper).
  syntax::Type self_type;
  // The type of the deserialized values: the value path with the impl's type generics
  // (`other::R<T>`), wherever a type is required; an expression may name the path alone. Printed
  // once, as every visitor, seed and wrapper names it.
  syntax::TokenStream value_type;

  explicit Parameters(const ast::Container& cont);
  // The last segment of `value_path`, without arguments: how expecting texts and messages
  // name the Rust type.
  std::string type_name() const;
  // `generics` with the `'de` parameter first (unchanged in the `'static` case): what
  // `DeImplGenerics` and `DeTypeGenerics` print. Built once, as they are printed for every
  // visitor, seed and wrapper of the derive.
  const syntax::Generics& de_generics() const { return de_generics_; }

 private:
  syntax::Generics de_generics_;
};

// The impl generics with `'de` first (`<'de: 'a, 'a, T: Bound>`), and the type generics with a
// bare `'de` first (`<'de, 'a, T>`); in the `'static` case the container's own.
struct DeImplGenerics {
  const Parameters* params;
};
struct DeTypeGenerics {
  const Parameters* params;
};
void to_tokens(const DeImplGenerics& x, syntax::TokenStream& out);
void to_tokens(const DeTypeGenerics& x, syntax::TokenStream& out);

struct SplitWithDe {
  DeImplGenerics de_impl_generics;
  DeTypeGenerics de_type_generics;
  syntax::TypeGenerics type_generics;
  const syntax::WhereClause* where_clause;  // may be null
};
SplitWithDe split_with_de_lifetime(const Parameters& params);

// A struct whose last field is a slice, and a lifetime parameter named `'de` unless a field
// borrows `'static`, cannot be deserialized.
void precondition(const Ctxt& cx, const ast::Container& cont);
BorrowedLifetimes borrowed_lifetimes(const ast::Container& cont);
syntax::Generics build_generics(const ast::Container& cont, const BorrowedLifetimes& borrowed);
bool needs_deserialize_bound(const attr::Field& field, const attr::Variant* variant);
bool requires_default(const attr::Field& field, const attr::Variant* variant);

}  // namespace korvu::de

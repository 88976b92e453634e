// A read-only walk over types. Override a hook to act on a node; call the matching `walk_*` from
// the override to continue into its children.
#pragma once

#include "syntax/tree.h"

namespace syntax {

class Visit {
 public:
  virtual ~Visit() = default;
  virtual void visit_field(const Field& f) { walk_field(f); }
  virtual void visit_type(const Type& t) { walk_type(t); }
  virtual void visit_path(const Path& p) { walk_path(p); }
  virtual void visit_qself(const QSelf& q) { walk_qself(q); }
  virtual void visit_type_macro(const TypeMacro& m) { walk_type_macro(m); }
  virtual void visit_lifetime(const Lifetime&) {}
  virtual void visit_type_param_bound(const TypeParamBound& b) { walk_type_param_bound(b); }
  virtual void visit_generic_argument(const GenericArgument& a) { walk_generic_argument(a); }

  // Default walks: a field's type (not its attributes or visibility); every part of a type, the
  // qualified self of a path type included; each segment's generic arguments (lifetimes, types,
  // bindings, constraints' bounds) and parenthesized inputs and output; bare function inputs and
  // output; trait bounds' paths. Expressions (array lengths, const arguments) are not entered;
  // a macro's path is visited, its tokens are not.
  void walk_field(const Field& f);
  void walk_type(const Type& t);
  void walk_path(const Path& p);
  void walk_qself(const QSelf& q);
  void walk_type_macro(const TypeMacro& m);
  void walk_type_param_bound(const TypeParamBound& b);
  void walk_generic_argument(const GenericArgument& a);
};

}  // namespace syntax

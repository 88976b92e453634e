// The container model: the derived item, its variants and fields, each with its attribute
// record. Built once per derive; the generators read it directly.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "src/internals/attr/container.h"
#include "src/internals/attr/field.h"
#include "src/internals/attr/variant.h"
#include "src/internals/ctxt.h"
#include "syntax/tree.h"

namespace korvu::internals {

enum class DeriveKind { Serialize, Deserialize };

// The shape of a field list.
enum class FieldsShape {
  Struct,   // named fields `{ a: A }`
  Tuple,    // unnamed fields, any count but one (`()` included)
  Newtype,  // exactly one unnamed field
  Unit,     // no field list
};

namespace ast {

// A field's name, or its position for an unnamed field. Prints as the identifier, or as an
// unsuffixed integer literal at the index's span (the call site).
struct Member {
  struct Index {
    uint32_t value;
    syntax::Span span;
  };
  std::variant<syntax::Ident, Index> v;

  const syntax::Ident* named() const { return std::get_if<syntax::Ident>(&v); }
  const Index* unnamed() const { return std::get_if<Index>(&v); }
};
void to_tokens(const Member& m, syntax::TokenStream& out);

struct Field {
  Member member;
  attr::Field attrs;
  const syntax::Type* ty;
  const syntax::Field* original;  // the field's definition: span of its errors
};

// Where generated code about one field points: the compiler gives one span per token, so the
// field's definition is pointed at by its first printed token (the `#` of its first attribute,
// else its visibility, name or type).
syntax::Span field_span(const Field& field);

struct Variant {
  syntax::Ident ident;
  attr::Variant attrs;
  FieldsShape shape;
  std::vector<Field> fields;
  const syntax::Variant* original;
};

struct Data {
  struct Struct {
    FieldsShape shape;
    std::vector<Field> fields;
  };
  std::variant<std::vector<Variant>, Struct> v;

  bool is_enum() const { return v.index() == 0; }
  const std::vector<Variant>* variants() const { return std::get_if<0>(&v); }
  const Struct* struct_() const { return std::get_if<1>(&v); }
  std::vector<Variant>* variants() { return std::get_if<0>(&v); }
  Struct* struct_() { return std::get_if<1>(&v); }

  // Every field of the struct, or of each variant in turn, in source order.
  std::vector<const Field*> all_fields() const;
  bool has_getter() const;
};

struct Container {
  syntax::Ident ident;
  attr::Container attrs;
  Data data;
  const syntax::Generics* generics;
  const syntax::DeriveInput* original;  // the whole definition: span of container errors

  // Absent only for a union. Records every problem in `cx` and runs the validity checks.
  static std::optional<Container> from_ast(const Ctxt& cx, const syntax::DeriveInput& item,
                                           DeriveKind derive);
};

}  // namespace ast
}  // namespace korvu::internals

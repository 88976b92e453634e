// Bodies of tuple and struct variants, written element by element.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/ser/params.h"

namespace korvu::ser {

// What the tuple body needs beyond its fields. There is no internally tagged form: a tuple's
// elements have no keys, so a tag entry has no place among them.
struct TupleVariantContext {
  struct External {
    std::string type_name;
    uint32_t variant_index;
    std::string variant_name;
  };
  // Carries nothing, since the output does not name the variant.
  struct Untagged {};
  std::variant<External, Untagged> v;
};

// The container's name is not held here, unlike in TupleVariantContext::External: it is a separate
// argument, because the forms other than External use it too.
struct StructVariantContext {
  struct External {
    uint32_t variant_index;
    std::string variant_name;
  };
  struct Internal {
    std::string tag;
    std::string variant_name;
  };
  struct Untagged {};
  std::variant<External, Internal, Untagged> v;
};

CodeFragment serialize_tuple_variant(TupleVariantContext context, const Parameters& params,
                                     const std::vector<ast::Field>& fields);
CodeFragment serialize_struct_variant(StructVariantContext context, const Parameters& params,
                                      const std::vector<ast::Field>& fields,
                                      const std::string& name);
// Reached from serialize_struct_variant when a field is flattened; it does not check for that
// itself.
CodeFragment serialize_struct_variant_with_flatten(StructVariantContext context,
                                                   const Parameters& params,
                                                   const std::vector<ast::Field>& fields,
                                                   const std::string& name);

}  // namespace korvu::ser

// Statements for a remote derive that mention every field and variant of the local definition,
// so that the compiler counts them as used although the generated code never touches them.
#pragma once

#include <vector>

#include "src/internals/ast.h"
#include "syntax/token.h"

namespace korvu::pretend {

namespace ast = internals::ast;

syntax::TokenStream pretend_used(const ast::Container& cont);
syntax::TokenStream pretend_fields_used(const ast::Container& cont);
syntax::TokenStream pretend_variants_used(const ast::Container& cont);
// `{ a: ref __v0, b: ref __v1 }`, or `{ 0: ref __v0 }` for unnamed fields; for a packed
// definition the fields are bound by value, since a reference into a packed struct is refused by
// the compiler.
syntax::TokenStream struct_pattern(const std::vector<ast::Field>& fields, bool is_packed);

}  // namespace korvu::pretend

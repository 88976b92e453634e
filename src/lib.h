// The two derive entry points: token stream of one definition in, generated code or compile
// errors out.
#pragma once

#include <variant>
#include <vector>

#include "syntax/error.h"
#include "syntax/token.h"

namespace korvu {

// What a generator returns: the wrapped implementation, or every error it collected.
using Expansion = std::variant<syntax::TokenStream, std::vector<syntax::Error>>;

syntax::TokenStream derive_serialize(const syntax::TokenStream& input);
syntax::TokenStream derive_deserialize(const syntax::TokenStream& input);

// One `compile_error! { "message" }` per message, in order: `compile_error` and `!` at the
// message's start span, the brace group and the literal at its end span.
syntax::TokenStream to_compile_errors(std::vector<syntax::Error> errors);

}  // namespace korvu

/*
 * Runs a generator over one parsed definition and turns either outcome into a token stream. Both
 * entry points share the helper `derive`, which parses, calls the generator it was given, and
 * sends parser errors and collected errors alike through to_compile_errors, so a failure reaches
 * the compiler as generated tokens.
 */
#include "src/lib.h"

#include <utility>

#include "src/de/de.h"
#include "src/ser/ser.h"
#include "syntax/literal.h"
#include "syntax/parse.h"

namespace korvu {

namespace {

// Parsing first: input that is no definition gets only the parser's error, and no collector
// exists on that road.
template <class Generator>
syntax::TokenStream derive(const syntax::TokenStream& input, Generator generate) {
  syntax::Result<syntax::DeriveInput> parsed = syntax::parse_derive_input(input);
  if (!parsed) {
    std::vector<syntax::Error> errors;
    // The single parser error is put in a list so that it takes the same road as collected errors.
    errors.push_back(parsed.take_error());
    return to_compile_errors(std::move(errors));
  }
  Expansion out = generate(*parsed);
  if (auto* errors = std::get_if<std::vector<syntax::Error>>(&out)) {
    return to_compile_errors(std::move(*errors));
  }
  return std::get<syntax::TokenStream>(std::move(out));
}

}  // namespace

syntax::TokenStream derive_serialize(const syntax::TokenStream& input) {
  return derive(input, ser::expand_derive_serialize);
}

syntax::TokenStream derive_deserialize(const syntax::TokenStream& input) {
  return derive(input, de::expand_derive_deserialize);
}

syntax::TokenStream to_compile_errors(std::vector<syntax::Error> errors) {
  using syntax::Delimiter;
  using syntax::Group;
  using syntax::Ident;
  using syntax::Punct;
  using syntax::Spacing;
  using syntax::TokenStream;
  TokenStream out;
  for (const syntax::Error& e : errors) {
    // An error can hold several messages, and each becomes its own macro call; an empty list gives
    // an empty stream.
    for (const syntax::ErrorMessage& m : e.messages()) {
      out.push(Ident("compile_error", m.start));
      out.push(Punct('!', Spacing::Alone, m.start));
      TokenStream message;
      message.push(syntax::lit_str(m.text, m.end));
      out.push(Group(Delimiter::Brace, std::move(message), m.end));
    }
  }
  return out;
}

}  // namespace korvu

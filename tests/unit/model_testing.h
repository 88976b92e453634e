// Test helper for both generators: the model of one definition written as Rust source, token text
// for comparing generated code with the Rust it should be, and whole expansions as text or as the
// errors they report.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "src/dummy.h"
#include "src/fragment.h"
#include "src/internals/ast.h"
#include "src/internals/ctxt.h"
#include "src/lib.h"
#include "syntax/parse.h"
#include "syntax/print.h"
#include "syntax/token.h"
#include "tests/unit/expect_errors.h"
#include "tests/unit/token_testing.h"

namespace korvu::testing {

// The model of one definition as the derive `kKind` reads it, with the parsed input it borrows
// kept alive beside it, and the generator's parameters built from it.
template <class Params, internals::DeriveKind kKind>
struct BasicModel {
  explicit BasicModel(std::string_view source, bool expect_clean = true) : src(source) {
    std::optional<syntax::DeriveInput> parsed = parse_input(src);
    if (!parsed) return;
    input = std::move(*parsed);
    internals::Ctxt cx;
    cont = internals::ast::Container::from_ast(cx, input, kKind);
    std::vector<syntax::Error> errors = std::move(cx).check();
    if (expect_clean) {
      for (const syntax::Error& e : errors) ADD_FAILURE() << src << ": " << e.to_string();
    }
    if (cont) params.emplace(*cont);
  }
  BasicModel(const BasicModel&) = delete;

  const std::vector<internals::ast::Field>& fields() const { return cont->data.struct_()->fields; }
  const std::vector<internals::ast::Variant>& variants() const { return *cont->data.variants(); }
  const internals::ast::Variant& variant(size_t i = 0) const { return variants()[i]; }
  const internals::attr::Container& cattrs() const { return cont->attrs; }
  std::string covered(syntax::Span s) const { return covered_text(src, s); }

  std::string_view src;
  syntax::DeriveInput input;
  std::optional<internals::ast::Container> cont;
  std::optional<Params> params;
};

// Token text with every punctuation mark printed alone: generated and expected code are compared
// token for token, whatever spacing the pieces were lexed with (`>>` lexes joint).
inline void spaced(syntax::TokenStream& ts) {
  for (syntax::TokenTree& t : ts) {
    if (syntax::Group* g = t.group()) {
      spaced(g->stream);
    } else if (t.is_punct()) {
      syntax::Punct p = *t.punct();
      p.spacing = syntax::Spacing::Alone;
      t = syntax::TokenTree(p);
    }
  }
}
inline std::string text(syntax::TokenStream ts) {
  spaced(ts);
  return syntax::to_string(ts);
}
inline std::string text(const std::vector<syntax::TokenStream>& stmts) {
  syntax::TokenStream all;
  for (const syntax::TokenStream& s : stmts) all.extend(s);
  return text(all);
}
inline std::string text(const CodeFragment& f) { return text(f.tokens); }
// Any printable node.
template <typename T>
std::string text_of(const T& node) {
  return text(syntax::tokens_of(node));
}
// The expected code, in the same form as `text` gives the generated one.
inline std::string rust(std::string_view src) { return text(syntax::testing::lexed(src)); }

// The same for a piece of code that may leave groups open at its end (`f(a, b,`), as the start
// of longer code: closed after a marker for lexing, then cut at the marker.
inline std::string rust_fragment(std::string_view src) {
  std::string closers;
  for (char c : src) {
    if (c == '(') closers.insert(closers.begin(), ')');
    if (c == '[') closers.insert(closers.begin(), ']');
    if (c == '{') closers.insert(closers.begin(), '}');
    if ((c == ')' || c == ']' || c == '}') && !closers.empty()) closers.erase(closers.begin());
  }
  std::string out = rust(std::string(src) + " __fragment_end " + closers);
  out.resize(out.find("__fragment_end"));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
// Whether the generated text holds the code `src` (which may leave groups open, as above).
inline bool holds(const std::string& generated, std::string_view src) {
  return generated.find(rust_fragment(src)) != std::string::npos;
}

using syntax::testing::panic_of;

// What each identifier spelled `name` covers in the model's source, at any depth.
template <class Model>
void covered_by(const Model& m, const syntax::TokenStream& ts, std::string_view name,
                std::vector<std::string>& out) {
  for (const syntax::TokenTree& t : ts) {
    if (const syntax::Group* g = t.group()) {
      covered_by(m, g->stream, name, out);
    } else if (const syntax::Ident* i = t.ident(); i && i->text == name) {
      out.push_back(m.covered(i->span));
    }
  }
}
template <class Model>
std::vector<std::string> covered_by(const Model& m, const syntax::TokenStream& ts,
                                    std::string_view name) {
  std::vector<std::string> out;
  covered_by(m, ts, name, out);
  return out;
}

// ---- whole expansions ----

using Derive = Expansion (*)(const syntax::DeriveInput&);

inline Expansion expand_with(Derive derive, std::string_view src) {
  std::optional<syntax::DeriveInput> input = parse_input(src);
  if (!input) return std::vector<syntax::Error>{};
  return derive(*input);
}

// The generated code as text, or "<errors>" followed by every error.
inline std::string generated_by(Derive derive, std::string_view src) {
  Expansion out = expand_with(derive, src);
  if (const auto* errors = std::get_if<std::vector<syntax::Error>>(&out)) {
    std::string all = "<errors>";
    for (const syntax::Error& e : *errors) all += " " + e.to_string();
    return all;
  }
  return text(std::get<syntax::TokenStream>(out));
}

// Every message of every error, with the source text it covers; expanding without errors fails
// the test.
inline std::vector<ErrorText> errors_by(Derive derive, std::string_view src) {
  Expansion result = expand_with(derive, src);
  const auto* errors = std::get_if<std::vector<syntax::Error>>(&result);
  if (!errors) {
    ADD_FAILURE() << "expanded without errors: " << src;
    return {};
  }
  std::vector<syntax::ErrorMessage> messages;
  for (const syntax::Error& e : *errors) {
    for (const syntax::ErrorMessage& m : e.messages()) messages.push_back(m);
  }
  return error_texts(messages, src);
}

// The expected output: the wrapper (checked token for token on its own elsewhere) around the
// expected impl, importing the runtime from `crate_path` when given.
inline std::string wrapped(std::string_view impl,
                           std::optional<std::string_view> crate_path = std::nullopt) {
  std::optional<syntax::Path> path;
  if (crate_path) path = syntax::testing::parsed(*crate_path, syntax::parse_path);
  return text(dummy::wrap_in_const(path ? &*path : nullptr, syntax::testing::lexed(impl)));
}

}  // namespace korvu::testing

// korvu_expand: prints, in text mode, what our derives generate for each definition of a Rust
// source file, the way the compiler would call them: every struct, enum or union at the top
// level of the file is expanded once per derive of ours its `#[derive(...)]` attributes name
// (`Serialize`, `Deserialize`, by their last path segment), with those attributes taken off the
// input as the compiler takes them off. A debugging aid, and the source of the floor derive of
// scripts/expand-cost.sh, which returns this text.
//
//   korvu_expand [--derive NAME] [--time ITERATIONS] FILE
//
// The output is, per expansion, a line `// NAME for TYPE` followed by the generated tokens as
// text on one line (only a literal's own line breaks can split it). An expansion that reports
// errors prints them instead, each with its line, column and the source text it covers, and the
// exit status is then 1. `--derive` keeps only the named derive. `--time` prints, in place of
// the expansions, the core's mean time per expansion over that many rounds of each definition,
// in the best of several batches (tokens lexed once; the derive alone is timed).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src/lib.h"
#include "syntax/lexer.h"
#include "syntax/literal.h"
#include "syntax/panic.h"
#include "syntax/token.h"

namespace {

using syntax::TokenStream;
using syntax::TokenTree;

struct Derive {
  const char* name;
  TokenStream (*expand)(const TokenStream&);
};

constexpr Derive kDerives[] = {
    {"Serialize", korvu::derive_serialize},
    {"Deserialize", korvu::derive_deserialize},
};

struct Definition {
  std::string name;
  TokenStream input;  // without its derive attributes
  std::vector<const Derive*> derives;
};

bool is_ident(const TokenTree& t, std::string_view text) {
  const syntax::Ident* i = t.ident();
  return i != nullptr && *i == text;
}

bool is_punct(const TokenTree& t, char ch) {
  const syntax::Punct* p = t.punct();
  return p != nullptr && p->ch == ch;
}

// The derives of ours that the contents of a `#[...]` attribute name, when it is `derive(...)`.
std::optional<std::vector<const Derive*>> derive_list(const TokenStream& attr) {
  if (attr.size() != 2 || !is_ident(attr[0], "derive")) return std::nullopt;
  const syntax::Group* list = attr[1].group();
  if (list == nullptr || list->delimiter != syntax::Delimiter::Parenthesis) return std::nullopt;
  std::vector<const Derive*> out;
  const syntax::Ident* last = nullptr;
  auto flush = [&] {
    for (const Derive& d : kDerives) {
      if (last != nullptr && *last == d.name) out.push_back(&d);
    }
    last = nullptr;
  };
  for (const TokenTree& t : list->stream) {
    if (is_punct(t, ',')) {
      flush();
    } else if (const syntax::Ident* i = t.ident()) {
      last = i;
    }
  }
  flush();
  return out;
}

// A definition from the tokens of one item: its name, its input without derive attributes, and
// the derives of ours they named. Anything that is not a struct, enum or union gives nothing.
std::optional<Definition> definition(const TokenStream& item) {
  Definition def;
  size_t i = 0;
  // Outer attributes come first; derive attributes are dropped, the others kept.
  while (i + 1 < item.size() && is_punct(item[i], '#') && item[i + 1].group() != nullptr) {
    const syntax::Group& attr = *item[i + 1].group();
    if (auto derives = derive_list(attr.stream)) {
      def.derives.insert(def.derives.end(), derives->begin(), derives->end());
    } else {
      def.input.push(item[i]);
      def.input.push(item[i + 1]);
    }
    i += 2;
  }
  for (size_t k = i; k < item.size(); ++k) def.input.push(item[k]);
  for (size_t k = i; k + 1 < item.size(); ++k) {
    if (is_ident(item[k], "struct") || is_ident(item[k], "enum") || is_ident(item[k], "union")) {
      if (const syntax::Ident* name = item[k + 1].ident()) {
        def.name = name->text;
        return def;
      }
    }
  }
  return std::nullopt;
}

// Top-level items of a file: each ends at a `;` or a brace group at the top level. Inner
// attributes (`#![...]`) belong to no item.
std::vector<Definition> definitions(const TokenStream& file) {
  std::vector<Definition> out;
  TokenStream item;
  for (size_t i = 0; i < file.size(); ++i) {
    if (item.empty() && i + 2 < file.size() && is_punct(file[i], '#') &&
        is_punct(file[i + 1], '!') && file[i + 2].group() != nullptr) {
      i += 2;
      continue;
    }
    item.push(file[i]);
    const syntax::Group* g = file[i].group();
    if (is_punct(file[i], ';') || (g != nullptr && g->delimiter == syntax::Delimiter::Brace)) {
      if (std::optional<Definition> def = definition(item)) out.push_back(std::move(*def));
      item = TokenStream();
    }
  }
  return out;
}

// 1-based line and column of a byte offset.
std::pair<size_t, size_t> line_col(std::string_view source, uint32_t offset) {
  size_t line = 1, col = 1;
  for (size_t k = 0; k < offset && k < source.size(); ++k) {
    if (source[k] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return {line, col};
}

// Prints the `compile_error! { "..." }` calls an expansion that failed consists of; false when
// the output is generated code instead.
bool print_errors(const TokenStream& out, std::string_view source, const std::string& path) {
  if (out.empty() || !is_ident(out[0], "compile_error")) return false;
  for (size_t i = 0; i + 2 < out.size(); i += 3) {
    syntax::Span start = out[i].span();
    const syntax::Group* body = out[i + 2].group();
    if (body == nullptr || body->stream.size() != 1 || !body->stream[0].literal()) continue;
    const syntax::Literal& message = *body->stream[0].literal();
    syntax::Span end = message.span;
    std::cout << "error: " << syntax::decode_str(message.text).value_or(message.text) << "\n";
    if (start.is_call_site() || end.is_call_site() || start.lo > end.hi || end.hi > source.size()) {
      std::cout << "  --> " << path << " (at the call site)\n";
      continue;
    }
    auto [line, col] = line_col(source, start.lo);
    std::cout << "  --> " << path << ":" << line << ":" << col << "\n   | "
              << source.substr(start.lo, end.hi - start.lo) << "\n";
  }
  return true;
}

int usage() {
  std::cerr << "usage: korvu_expand [--derive Serialize|Deserialize] [--time ITERATIONS] FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::string only;
  long iterations = 0;
  for (int k = 1; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (arg == "--derive" && k + 1 < argc) {
      only = argv[++k];
    } else if (arg == "--time" && k + 1 < argc) {
      iterations = std::strtol(argv[++k], nullptr, 10);
      if (iterations <= 0) return usage();
    } else if (path.empty() && !arg.starts_with("--")) {
      path = arg;
    } else {
      return usage();
    }
  }
  if (path.empty()) return usage();
  if (!only.empty() && only != "Serialize" && only != "Deserialize") return usage();

  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "korvu_expand: cannot read " << path << "\n";
    return 2;
  }
  std::ostringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  syntax::Result<TokenStream> tokens = syntax::lex(source);
  if (!tokens) {
    std::cerr << "korvu_expand: " << path << " does not lex: " << tokens.error().to_string()
              << "\n";
    return 2;
  }

  std::vector<std::pair<const Definition*, const Derive*>> jobs;
  const std::vector<Definition> defs = definitions(*tokens);
  for (const Definition& def : defs) {
    for (const Derive* d : def.derives) {
      if (only.empty() || only == d->name) jobs.emplace_back(&def, d);
    }
  }

  try {
    if (iterations > 0) {
      if (jobs.empty()) {
        std::cerr << "korvu_expand: nothing to expand in " << path << "\n";
        return 2;
      }
      // Several batches, so that a busy machine shows as spread: the best batch is the figure.
      constexpr int kBatches = 7;
      std::vector<double> per_expansion;
      size_t sink = 0;
      for (int b = 0; b < kBatches; ++b) {
        auto begin = std::chrono::steady_clock::now();
        for (long r = 0; r < iterations; ++r) {
          for (const auto& [def, derive] : jobs) sink += derive->expand(def->input).size();
        }
        std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
        per_expansion.push_back(spent.count() / static_cast<double>(jobs.size() * iterations));
      }
      std::sort(per_expansion.begin(), per_expansion.end());
      std::printf(
          "%.2f us per expansion at best, median %.2f (%d batches of %zu expansions x %ld"
          " rounds, %zu trees)\n",
          per_expansion.front(), per_expansion[kBatches / 2], kBatches, jobs.size(), iterations,
          sink);
      return 0;
    }
    int status = 0;
    for (const auto& [def, derive] : jobs) {
      TokenStream out = derive->expand(def->input);
      std::cout << "// " << derive->name << " for " << def->name << "\n";
      if (print_errors(out, source, path)) {
        status = 1;
      } else {
        std::cout << syntax::to_string(out) << "\n";
      }
    }
    return status;
  } catch (const syntax::Panic& p) {
    std::cerr << "korvu_expand: the core panicked: " << p.what() << "\n";
    return 2;
  }
}

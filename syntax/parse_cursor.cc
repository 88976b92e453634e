/*
 * Looks ahead in a token stream, consumes its tokens and turns a mismatch into a thrown `Failure`
 * carrying a span and a message. The tests take an offset `n` from the current position, leave
 * that position alone and answer false or null past the end of the stream. `advance` has no bounds
 * check, so a test has to come before each step that consumes. The error functions describe the
 * next token without consuming it, so they must run while the offending token is still next.
 * Cursors over nested groups share one depth counter, which `DepthGuard` raises and lowers.
 */
#include "syntax/parse_cursor.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace syntax::parsing {

bool is_keyword(std::string_view word) {
  // Sorted, in byte order: every identifier the parser meets is looked up here.
  static constexpr std::string_view kKeywords[] = {
      "Self",     "_",      "abstract", "as",     "become",   "box",    "break", "const",
      "continue", "crate",  "do",       "else",   "enum",     "extern", "false", "final",
      "fn",       "for",    "if",       "impl",   "in",       "let",    "loop",  "macro",
      "match",    "mod",    "move",     "mut",    "override", "priv",   "pub",   "ref",
      "return",   "self",   "static",   "struct", "super",    "trait",  "true",  "type",
      "typeof",   "unsafe", "unsized",  "use",    "virtual",  "where",  "while", "yield"};
  // The search relies on the byte order of the table: `S` (0x53) sorts before `_` (0x5F), and that
  // before the lowercase letters. A word added out of place could be missed, or hide others.
  return std::binary_search(std::begin(kKeywords), std::end(kKeywords), word);
}

const Punct* Cursor::punct_at(size_t n) const {
  const TokenTree* t = peek(n);
  return t != nullptr ? t->punct() : nullptr;
}

bool Cursor::is_punct(char c, size_t n) const {
  const Punct* p = punct_at(n);
  return p != nullptr && p->ch == c;
}

// The spacing of the first colon decides, so `: :` written apart is two single colons. The spacing
// of the second is not tested.
bool Cursor::is_colon2(size_t n) const {
  const Punct* p = punct_at(n);
  return p != nullptr && p->ch == ':' && p->spacing == Spacing::Joint && is_punct(':', n + 1);
}

// Looks forward only: on the second colon of a `::` it answers true, so `n` must be at the start
// of a token sequence.
bool Cursor::is_lone_colon(size_t n) const { return is_punct(':', n) && !is_colon2(n); }

bool Cursor::is_rarrow(size_t n) const {
  const Punct* p = punct_at(n);
  return p != nullptr && p->ch == '-' && p->spacing == Spacing::Joint && is_punct('>', n + 1);
}

bool Cursor::is_dot3(size_t n) const {
  const Punct* a = punct_at(n);
  const Punct* b = punct_at(n + 1);
  return a != nullptr && b != nullptr && a->ch == '.' && a->spacing == Spacing::Joint &&
         b->ch == '.' && b->spacing == Spacing::Joint && is_punct('.', n + 2);
}

bool Cursor::is_lifetime(size_t n) const {
  // A lifetime is two tokens, the apostrophe and the name, so a fragment must hold exactly two to
  // count as one.
  if (const TokenStream* inner = invisible_contents(n)) {
    return inner->size() == 2 && look_into(*inner).is_lifetime();
  }
  const Punct* p = punct_at(n);
  const TokenTree* t = peek(n + 1);
  return p != nullptr && p->ch == '\'' && p->spacing == Spacing::Joint && t != nullptr &&
         t->is_ident();
}

bool Cursor::is_keyword(std::string_view kw, size_t n) const {
  const TokenTree* t = peek(n);
  const Ident* i = t != nullptr ? t->ident() : nullptr;
  return i != nullptr && *i == kw;
}

bool Cursor::is_literal(size_t n) const {
  const TokenTree* t = peek(n);
  return t != nullptr && t->is_literal();
}

bool Cursor::is_bool_lit(size_t n) const { return is_keyword("true", n) || is_keyword("false", n); }

bool Cursor::is_lit(size_t n) const {
  if (const TokenStream* inner = invisible_contents(n)) {
    return inner->size() == 1 && look_into(*inner).is_lit();
  }
  return is_literal(n) || is_bool_lit(n);
}

const Group* Cursor::group_at(Delimiter d, size_t n) const {
  const TokenTree* t = peek(n);
  const Group* g = t != nullptr ? t->group() : nullptr;
  return g != nullptr && g->delimiter == d ? g : nullptr;
}

const TokenStream* Cursor::invisible_contents(size_t n) const {
  const Group* g = group_at(Delimiter::None, n);
  if (g == nullptr) return nullptr;
  const TokenStream* ts = &g->stream;
  // Unwraps only while an invisible group is the sole token: a group in a group around `5` gives
  // the stream `5`, while a group holding `-` and `5` is returned as it is. An empty group gives
  // an empty stream, not null.
  while (ts->size() == 1) {
    const Group* inner = (*ts)[0].group();
    if (inner == nullptr || inner->delimiter != Delimiter::None) break;
    ts = &inner->stream;
  }
  return ts;
}

// Spacing is ignored, so the joint `>>` that ends `A<B<C>>` is taken as two separate `>`, one for
// each list.
Punct Cursor::expect_punct(char c) {
  if (!is_punct(c)) fail_expected(std::string("`") + c + "`");
  return *advance().punct();
}

Colon2 Cursor::expect_colon2() {
  if (!is_colon2()) fail_expected("`::`");
  return take_colon2();
}

Colon2 Cursor::take_colon2() {
  Punct a = *advance().punct();
  Punct b = *advance().punct();
  return Colon2{a, b};
}

Ident Cursor::expect_keyword(std::string_view kw) {
  if (!is_keyword(kw)) fail_expected("`" + std::string(kw) + "`");
  return *advance().ident();
}

Ident Cursor::expect_ident() {
  const TokenTree* t = peek();
  const Ident* i = t != nullptr ? t->ident() : nullptr;
  // `_` is in the keyword table and is therefore refused here, while a raw `r#type` passes.
  if (i == nullptr || (!i->raw && syntax::parsing::is_keyword(i->text))) {
    fail_expected("identifier");
  }
  return *advance().ident();
}

Ident Cursor::expect_any_ident() {
  const TokenTree* t = peek();
  if (t == nullptr || !t->is_ident()) fail_expected("identifier");
  return *advance().ident();
}

Lifetime Cursor::expect_lifetime() {
  if (!is_lifetime()) fail_expected("lifetime");
  // `is_lifetime` has already seen through all the nested groups; each call here peels off one of
  // them, so that the lifetime records every group span.
  if (group_at(Delimiter::None) != nullptr) {
    return parse_in_group(*this, [](Cursor& in) { return in.expect_lifetime(); });
  }
  Lifetime lt;
  lt.apostrophe = *advance().punct();
  lt.ident = *advance().ident();
  return lt;
}

const Group& Cursor::expect_group(Delimiter d) {
  if (group_at(d) == nullptr) {
    // `fail_expected` does not return, so no case falls through to the next.
    switch (d) {
      case Delimiter::Parenthesis:
        fail_expected("`(`");
      case Delimiter::Brace:
        fail_expected("`{`");
      case Delimiter::Bracket:
        fail_expected("`[`");
      case Delimiter::None:
        fail_expected("group");
    }
  }
  return *advance().group();
}

TokenStream Cursor::take_until(std::string_view stops) {
  TokenStream out;
  while (!eof()) {
    const Punct* p = punct_at();
    // Compares only tokens of this stream: a stop character inside a nested group belongs to that
    // group's token and does not end the run.
    if (p != nullptr && stops.find(p->ch) != std::string_view::npos) break;
    out.push(advance());
  }
  return out;
}

Span Cursor::here() const {
  const TokenTree* t = peek();
  return t != nullptr ? first_span(*t) : eof_span();
}

std::string Cursor::describe_next(Span* end) const {
  // The caller must have ruled out the end of the stream, as `peek` gives null there.
  const TokenTree& t = *peek();
  *end = last_span(t);
  if (const Ident* i = t.ident()) {
    if (!i->raw && i->text == "_") return "reserved identifier `_`";
    if (!i->raw && syntax::parsing::is_keyword(i->text)) return "keyword `" + i->text + "`";
    return "`" + i->to_string() + "`";
  }
  if (const Literal* l = t.literal()) return "`" + l->text + "`";
  if (const Group* g = t.group()) {
    // A visible group is named by its opening delimiter; an invisible one has none to show, so its
    // contents are printed.
    switch (g->delimiter) {
      case Delimiter::Parenthesis:
        return "`(`";
      case Delimiter::Brace:
        return "`{`";
      case Delimiter::Bracket:
        return "`[`";
      case Delimiter::None:
        return "`" + to_string(g->stream) + "`";
    }
  }
  const Punct& p = *t.punct();
  if (is_lifetime()) {
    *end = peek(1)->span();
    return "lifetime `'" + peek(1)->ident()->to_string() + "`";
  }
  // Joint punctuation that forms one operator is shown whole, as the compiler would.
  static constexpr std::array<std::string_view, 25> kOps = {
      "...", "..=", "<<=", ">>=", "::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||",
      "..",  "<<",  ">>",  "+=",  "-=", "*=", "/=", "%=", "^=", "&=", "|=", "<-"};
  std::string text(1, p.ch);
  size_t n = 0;
  std::string best = text;
  size_t best_n = 0;
  // Grows the text by one joint punct at a time, up to three characters, and keeps the longest
  // operator seen. For `..=` the best goes from `.` to `..` to `..=` with `best_n` 2; for `&`
  // joined to an apostrophe it stays `&` with `best_n` 0.
  while (n < 2 && punct_at(n)->spacing == Spacing::Joint && punct_at(n + 1) != nullptr) {
    text += punct_at(n + 1)->ch;
    ++n;
    if (std::find(kOps.begin(), kOps.end(), text) != kOps.end()) {
      best = text;
      best_n = n;
    }
  }
  *end = peek(best_n)->span();
  return "`" + best + "`";
}

void Cursor::fail_expected(const std::string& what) const {
  // Must come before `describe_next`, which needs a token to describe.
  if (eof()) throw Failure{Error(eof_span(), "unexpected end of input, expected " + what)};
  Span end;
  std::string found = describe_next(&end);
  throw Failure{Error(here(), end, "expected " + what + ", found " + found)};
}

void Cursor::fail_one_of(const std::string& list) const {
  if (eof()) throw Failure{Error(eof_span(), "unexpected end of input, expected one of: " + list)};
  Span end;
  // Called for the end span alone; the returned text is dropped.
  describe_next(&end);
  throw Failure{Error(here(), end, "expected one of: " + list)};
}

void Cursor::fail_here(const std::string& message) const { throw Failure{Error(here(), message)}; }

void Cursor::expect_end() const {
  if (!eof()) fail_here("unexpected token");
}

DepthGuard::DepthGuard(const Cursor& c) : depth_(c.depth()) {
  // Checks before counting, so a guard that throws leaves the counter unchanged, which matters
  // because its destructor will not run. With a limit of 128, the guard that finds 127 succeeds
  // and the next one nested in it fails.
  if (depth_ >= kMaxDepth) c.fail_here("recursion limit reached");
  ++depth_;
}

}  // namespace syntax::parsing

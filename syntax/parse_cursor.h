// Private to the parser: a cursor over one token stream (a whole input or a group's contents)
// and the grammar functions the parser files share. A parse failure is thrown as `Failure` and
// caught by the public entry points, which turn it into an error result.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/error.h"
#include "syntax/parse.h"
#include "syntax/tree.h"

namespace syntax::parsing {

struct Failure {
  Error error;
};

// Keywords that are never identifiers, in every edition (the edition-dependent ones such as
// `async` or `dyn` stay identifiers: the compiler has already accepted the input).
bool is_keyword(std::string_view word);

class Cursor {
 public:
  // `eof` is the span an error at the end of the tokens gets: the enclosing group's closing
  // delimiter, or the last token's (call site when there is none) at the top level. `depth` is the
  // nesting counter shared by every cursor of one parse.
  Cursor(const TokenStream& ts, Span eof, int& depth) : ts_(&ts), eof_(eof), depth_(&depth) {}

  // A cursor over a group's contents, sharing this one's nesting counter. Inside an invisible
  // group the end is at its last token: the group's own span is where a macro put the fragment.
  Cursor enter(const Group& g) const {
    Cursor in(g.stream, g.close, *depth_);
    if (g.delimiter == Delimiter::None && !g.stream.empty()) in.eof_in_ = true;
    return in;
  }
  // A cursor over `ts` for looking ahead only: its errors would have no meaningful end.
  Cursor look_into(const TokenStream& ts) const { return Cursor(ts, eof_, *depth_); }

  bool eof() const { return pos_ >= ts_->size(); }
  const TokenTree* peek(size_t n = 0) const {
    return pos_ + n < ts_->size() ? &(*ts_)[pos_ + n] : nullptr;
  }
  const TokenTree& advance() { return (*ts_)[pos_++]; }

  const Punct* punct_at(size_t n = 0) const;
  bool is_punct(char c, size_t n = 0) const;
  bool is_colon2(size_t n = 0) const;      // `::`: a joint `:` then `:`
  bool is_lone_colon(size_t n = 0) const;  // `:` not starting a `::`
  bool is_rarrow(size_t n = 0) const;      // `->`
  bool is_dot3(size_t n = 0) const;        // `...`
  bool is_lifetime(size_t n = 0) const;  // `'` joint, then an identifier (or a `lifetime` fragment)
  bool is_keyword(std::string_view kw, size_t n = 0) const;
  bool is_literal(size_t n = 0) const;
  bool is_bool_lit(size_t n = 0) const;  // the identifier `true` or `false`
  // A literal, `true` or `false`, or a `literal` or `expr` fragment holding one.
  bool is_lit(size_t n = 0) const;
  const Group* group_at(Delimiter d, size_t n = 0) const;
  // What the invisible groups at `n` hold: the contents of the innermost of the groups nested
  // there one inside the other; null when there is no invisible group at `n`.
  const TokenStream* invisible_contents(size_t n = 0) const;

  Punct expect_punct(char c);
  Colon2 expect_colon2();
  Ident expect_keyword(std::string_view kw);
  Ident expect_ident();        // a plain identifier (raw allowed), not a keyword
  Ident expect_any_ident();    // any identifier, keywords included
  Lifetime expect_lifetime();  // looks through invisible groups
  const Group& expect_group(Delimiter d);
  Colon2 take_colon2();  // the caller has checked is_colon2()
  // Every remaining token up to (not including) the first top-level punct in `stops`.
  TokenStream take_until(std::string_view stops);

  // "expected {what}, found `x`" at the next token, or "unexpected end of input, expected
  // {what}" at the eof span.
  [[noreturn]] void fail_expected(const std::string& what) const;
  // "expected one of: {list}", without the token found.
  [[noreturn]] void fail_one_of(const std::string& list) const;
  [[noreturn]] void fail_here(const std::string& message) const;
  // Refuses trailing tokens: "unexpected token".
  void expect_end() const;

  // The span an error about the next token gets (the eof span at the end).
  Span here() const;

  int& depth() const { return *depth_; }

 private:
  // The text of the next token as an error shows it, and the span of its last token.
  std::string describe_next(Span* end) const;
  // Where an error at the end points; found only when one is made, as it can be deep inside.
  Span eof_span() const { return eof_in_ ? last_span(*ts_) : eof_; }

  const TokenStream* ts_;
  size_t pos_ = 0;
  Span eof_;
  bool eof_in_ = false;  // the end is at the last token of the stream instead
  int* depth_;
};

// One level of nesting for as long as it lives; past kMaxDepth it fails with "recursion limit
// reached" instead of letting the recursion run on.
class DepthGuard {
 public:
  explicit DepthGuard(const Cursor& c);
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

// `item` parsed inside the invisible group at the cursor, which must hold nothing more; the node
// `item` returns remembers the group in its `groups`, outside any it found itself. `item` looks
// for a further group inside when one may stand there.
template <class F>
auto parse_in_group(Cursor& c, F&& item) -> decltype(item(c)) {
  DepthGuard guard(c);
  const Group& g = *c.advance().group();
  Cursor in = c.enter(g);
  auto node = item(in);
  in.expect_end();
  node.groups.insert(node.groups.begin(), g.span);
  return node;
}

// Items separated by commas up to the end of `in` (a group's contents), a trailing comma
// allowed: `item(in)` parses one.
template <class T, class F>
void parse_comma_list(Cursor& in, Punctuated<T>& out, F&& item) {
  while (!in.eof()) {
    out.items.push_back(item(in));
    if (in.eof()) break;
    out.seps.push_back(in.expect_punct(','));
  }
}

// Items separated by commas after a `<` up to the closing `>`, a trailing comma allowed; returns
// the `>`.
template <class T, class F>
Punct parse_angle_list(Cursor& c, Punctuated<T>& out, F&& item) {
  while (!c.is_punct('>')) {
    out.items.push_back(item(c));
    if (c.is_punct('>')) break;
    if (!c.is_punct(',')) c.fail_expected("`>`");
    out.seps.push_back(*c.advance().punct());
  }
  return *c.advance().punct();
}

enum class PathStyle {
  Type,  // generic arguments without turbofish, `Fn(A) -> B`
  Expr,  // generic arguments only after `::`
  Mod,   // any identifier as a segment (keywords too), no arguments
};

Type parse_type(Cursor& c, bool allow_plus = true);
Path parse_path(Cursor& c, PathStyle style);
ExprPath parse_expr_path(Cursor& c);
QSelf parse_qself(Cursor& c);
Generics parse_generic_params(Cursor& c);  // the optional `<...>`, no where clause
WhereClause parse_where_clause(Cursor& c);
BorrowedLifetimes parse_borrowed_lifetimes(Cursor& c);
std::vector<Attribute> parse_outer_attrs(Cursor& c);

}  // namespace syntax::parsing

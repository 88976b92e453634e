/*
 * Turns Rust source text into a tree of tokens. A single loop looks at the next character, hands
 * over to the routine for that kind of token and continues from the position it leaves behind.
 * Finished tokens go to the innermost open delimiter's stream, or to the top stream when none is
 * open; a closing delimiter wraps its stream into a group and adds that to the parent. Ordinary
 * comments vanish, while doc comments become `doc` attributes. The first error ends the run, and
 * spans are byte offsets shifted by a base.
 */
#include "syntax/lexer.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syntax/literal.h"
#include "syntax/parse.h"
#include "syntax/utf8.h"

namespace syntax {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Writes lowercase digits from the lowest up, putting each in front: 0x1F gives "f", then "1f".
// The do-while makes 0 come out as "0", not as an empty string.
std::string hex(uint32_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  return out;
}

class Lexer {
 public:
  Lexer(std::string_view src, uint32_t base) : src_(src), base_(base) {}

  Result<TokenStream> run();

 private:
  // A group whose closing delimiter has not been reached. `ch` decides which closer fits, and `lo`
  // is where the group's span will start.
  struct Open {
    Delimiter delimiter;
    char ch;
    size_t lo;
    TokenStream stream;
  };

  // Reading past the end gives NUL, so lookahead needs no bounds check. A NUL in the source looks
  // the same, which is why loops that must stop at the end ask eof instead.
  char at(size_t i) const { return i < src_.size() ? src_[i] : '\0'; }
  bool eof(size_t i) const { return i >= src_.size(); }
  // Positions are 32-bit, so the base plus the source length must fit in 32 bits.
  Span span(size_t lo, size_t hi) const {
    return Span::range(base_ + static_cast<uint32_t>(lo), base_ + static_cast<uint32_t>(hi));
  }
  // Ask again after a change to the stack: the reference is to the innermost stream at the time of
  // the call, and a push or pop can leave it dangling.
  TokenStream& out() { return stack_.empty() ? top_ : stack_.back().stream; }

  // The code point at `i` and its length in bytes; a malformed sequence is one byte long and
  // decodes to nullopt.
  std::pair<std::optional<uint32_t>, size_t> code_point(size_t i) const;
  bool is_whitespace_at(size_t i, size_t* len) const;
  bool is_ident_start_at(size_t i, size_t* len) const;
  bool is_ident_continue_at(size_t i, size_t* len) const;
  size_t skip_ident(size_t i) const;

  // The routines from here to close share a contract: on success they move pos_ past what they
  // read and return nullopt; an error makes run stop.
  std::optional<Error> skip_line_comment();
  std::optional<Error> skip_block_comment();
  void push_doc(std::string_view text, bool inner, size_t lo, size_t hi);

  std::optional<Error> lex_ident();
  std::optional<Error> lex_number();
  std::optional<Error> lex_quote();  // char literal or lifetime
  std::optional<Error> lex_char(size_t lo, size_t quote, const char* what);
  std::optional<Error> lex_str(size_t lo, size_t quote, const char* what);
  std::optional<Error> lex_raw_str(size_t lo, size_t hashes_at, const char* what);
  std::optional<Error> open(Delimiter d, char ch);
  std::optional<Error> close(char ch);
  void push_literal(size_t lo, size_t hi);

  std::string_view src_;
  uint32_t base_;
  size_t pos_ = 0;
  TokenStream top_;
  std::vector<Open> stack_;
};

std::pair<std::optional<uint32_t>, size_t> Lexer::code_point(size_t i) const {
  if (i >= src_.size()) return {0, 1};  // reads past the end see a NUL, as `at` does
  std::optional<utf8::Char> c = utf8::decode(src_, i);
  // The length of 1 on failure lets callers step over a bad byte and still make progress.
  if (!c || !utf8::is_scalar(*c)) return {std::nullopt, 1};
  return {c->cp, c->len};
}

// Writes the length even when the answer is no. Characters outside the list, such as the no-break
// space, are not whitespace and so count as identifier characters below.
bool Lexer::is_whitespace_at(size_t i, size_t* len) const {
  auto [cp, n] = code_point(i);
  *len = n;
  if (!cp) return false;
  switch (*cp) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

// Identifiers: ASCII letters, digits and `_`, and any non-ASCII code point that is not
// whitespace (the compiler's Unicode identifier tables are not needed to split tokens).
bool Lexer::is_ident_start_at(size_t i, size_t* len) const {
  // `*len` is not set on this path or for other ASCII characters, so callers may read it only
  // after a true result.
  if (eof(i)) return false;
  char c = src_[i];
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
    *len = 1;
    return true;
  }
  if (static_cast<unsigned char>(c) < 0x80) return false;
  size_t n;
  if (is_whitespace_at(i, &n)) return false;
  auto [cp, m] = code_point(i);
  *len = m;
  // A malformed sequence is no identifier start, so run reports it as an unknown token.
  return cp.has_value();
}

bool Lexer::is_ident_continue_at(size_t i, size_t* len) const {
  if (!eof(i) && is_ascii_digit(src_[i])) {
    *len = 1;
    return true;
  }
  return is_ident_start_at(i, len);
}

// Returns `i` unchanged when no identifier is there, which is how the literal routines treat a
// suffix as optional.
size_t Lexer::skip_ident(size_t i) const {
  size_t n;
  while (is_ident_continue_at(i, &n)) i += n;
  return i;
}

// The literal keeps its source text, with prefix, quotes, escapes and suffix; nothing is decoded
// here.
void Lexer::push_literal(size_t lo, size_t hi) {
  out().push(Literal(std::string(src_.substr(lo, hi - lo)), span(lo, hi)));
}

// Turns `/// x` into the tokens of `#[doc = " x"]`, or `#![doc = ..]` for an inner comment. They
// all carry the comment's span, so a message about the attribute points at the comment.
void Lexer::push_doc(std::string_view text, bool inner, size_t lo, size_t hi) {
  Span sp = span(lo, hi);
  TokenStream& o = out();
  o.push(Punct('#', Spacing::Alone, sp));
  if (inner) o.push(Punct('!', Spacing::Alone, sp));
  TokenStream body;
  body.push(Ident("doc", sp));
  body.push(Punct('=', Spacing::Alone, sp));
  // A CRLF file's line ends do not belong to the comment's text.
  std::string clean;
  clean.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops a carriage return just when a newline follows; a lone one stays in the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    clean += text[i];
  }
  body.push(lit_str(clean, sp));
  o.push(TokenTree(Group(Delimiter::Bracket, std::move(body), sp)));
}

std::optional<Error> Lexer::skip_line_comment() {
  size_t lo = pos_;
  size_t end = src_.find('\n', lo);
  if (end == std::string_view::npos) end = src_.size();
  // The newline is left in place for run to skip as whitespace.
  pos_ = end;
  std::string_view all = src_.substr(lo, end - lo);
  if (!all.empty() && all.back() == '\r') all.remove_suffix(1);
  // Exactly three slashes make a doc comment; `////` is an ordinary one.
  if (all.size() >= 3 && all[2] == '/' && !(all.size() >= 4 && all[3] == '/')) {
    push_doc(all.substr(3), false, lo, lo + all.size());
  } else if (all.size() >= 3 && all[2] == '!') {
    push_doc(all.substr(3), true, lo, lo + all.size());
  }
  return std::nullopt;
}

std::optional<Error> Lexer::skip_block_comment() {
  size_t lo = pos_;
  size_t i = lo + 2;
  size_t depth = 1;
  while (depth > 0) {
    if (eof(i)) {
      return Error(span(lo, lo + 2), "unterminated block comment");
    }
    if (src_[i] == '/' && at(i + 1) == '*') {
      ++depth;
      i += 2;
    } else if (src_[i] == '*' && at(i + 1) == '/') {
      --depth;
      i += 2;
    } else {
      ++i;
    }
  }
  pos_ = i;
  std::string_view all = src_.substr(lo, i - lo);
  // `/**/` and `/***/` are plain comments; `/** x */` is an outer doc comment.
  char third = all[2];
  if (third == '*' && all.size() > 4 && all[3] != '*') {
    push_doc(all.substr(3, all.size() - 5), false, lo, i);
  } else if (third == '!') {
    push_doc(all.substr(3, all.size() - 5), true, lo, i);
  }
  return std::nullopt;
}

// A word may turn out to be the prefix of a literal, so the character right after it is checked
// before an identifier is pushed. The literal routines get both the start of the prefix and the
// place of the quote or first hash.
std::optional<Error> Lexer::lex_ident() {
  size_t lo = pos_;
  size_t end = skip_ident(lo);
  std::string_view word = src_.substr(lo, end - lo);
  char next = at(end);
  size_t n;
  if (word == "r" && next == '#' && is_ident_start_at(end + 1, &n)) {
    size_t name_end = skip_ident(end + 1);
    std::string name(src_.substr(end + 1, name_end - end - 1));
    // Rust forbids the raw form for these names, and the error covers the `r#` as well.
    if (name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self") {
      return Error(span(lo, name_end), "`" + name + "` cannot be a raw identifier");
    }
    pos_ = name_end;
    // The name is stored without `r#` and flagged as raw, while the span still includes the
    // prefix.
    out().push(Ident(std::move(name), span(lo, name_end), true));
    return std::nullopt;
  }
  if (word == "b" && next == '\'') return lex_char(lo, end, "byte");
  if ((word == "b" || word == "c") && next == '"') {
    return lex_str(lo, end, word == "b" ? "double quote byte string" : "double quote string");
  }
  if ((word == "r" || word == "br" || word == "cr") && (next == '"' || next == '#')) {
    // `r#ident` is handled above; `r#` before anything but `#` or `"` is `r` then `#`.
    size_t k = end;
    while (at(k) == '#') ++k;
    // For `br#foo` the scan stops at `f`, so just `br` is pushed as an identifier and run meets
    // the `#` next.
    if (at(k) == '"' || next == '"') {
      return lex_raw_str(lo, end, word == "br" ? "raw byte string" : "raw string");
    }
  }
  pos_ = end;
  out().push(Ident(std::string(word), span(lo, end)));
  return std::nullopt;
}

// Finds where a number ends without checking its value or its digits against the base: `0b12` is
// taken as one literal.
std::optional<Error> Lexer::lex_number() {
  size_t lo = pos_;
  size_t i = lo;
  bool hex_digits = false;
  bool decimal = true;
  if (src_[i] == '0' && (at(i + 1) == 'x' || at(i + 1) == 'o' || at(i + 1) == 'b')) {
    hex_digits = at(i + 1) == 'x';
    // Without this, `0x1.` could be read as a float, and the sign in `0x1e+3` as part of an
    // exponent.
    decimal = false;
    i += 2;
  }
  auto digits = [&](size_t k) {
    while (!eof(k) &&
           (src_[k] == '_' || (hex_digits ? is_hex_digit(src_[k]) : is_ascii_digit(src_[k])))) {
      ++k;
    }
    return k;
  };
  i = digits(i);
  size_t n;
  if (decimal && at(i) == '.' && at(i + 1) != '.' && !is_ident_start_at(i + 1, &n)) {
    // `1.` and `1.5` are floats; `1..2` is a range and `1.max(2)` a method call.
    ++i;
    if (is_ascii_digit(at(i))) i = digits(i);
  }
  // The exponent is taken only if a digit follows the optional sign and underscores. In `1e-3` it
  // is; in `1em` the position stays at `e`, and `em` is read as a suffix below.
  if (decimal && (at(i) == 'e' || at(i) == 'E')) {
    size_t k = i + 1;
    if (at(k) == '+' || at(k) == '-') ++k;
    while (at(k) == '_') ++k;
    if (is_ascii_digit(at(k))) i = digits(k);
  }
  i = skip_ident(i);  // the suffix
  pos_ = i;
  push_literal(lo, i);
  return std::nullopt;
}

// Reads the char or byte literal whose opening quote is at `quote`; `lo` is earlier when there is
// a `b` prefix, so that spans cover it.
std::optional<Error> Lexer::lex_char(size_t lo, size_t quote, const char* what) {
  std::string unterminated = std::string("unterminated ") + what + " literal";
  if (std::string_view(what) == "byte") unterminated = "unterminated byte constant";
  size_t i = quote + 1;
  if (at(i) == '\'') return Error(span(lo, i + 1), std::string("empty ") + what + " literal");
  if (at(i) == '\n' || eof(i)) return Error(span(lo, i), unterminated);
  if (at(i) == '\\') {
    // Steps over the backslash and the character after it together, so the quote in `'\''` is not
    // mistaken for the closing one. Whether the escape exists is not checked.
    i += 2;
    if (at(i - 1) == 'u' && at(i) == '{') {
      while (!eof(i) && src_[i] != '}' && src_[i] != '\'' && src_[i] != '\n') ++i;
      if (at(i) == '}') ++i;
    } else if (at(i - 1) == 'x') {
      for (int k = 0; k < 2 && is_hex_digit(at(i)); ++k) ++i;
    }
  } else {
    // Moves by the whole code point, so a character of several bytes counts as one.
    i += code_point(i).second;
  }
  if (at(i) != '\'') {
    // More than one code point before the closing quote, or none at all.
    size_t k = i;
    while (!eof(k) && src_[k] != '\'' && src_[k] != '\n') ++k;
    // A closing quote on the same line means too much content, as in `b'ab'`; otherwise the
    // literal was never closed.
    if (at(k) == '\'') {
      return Error(span(lo, k + 1), std::string(what) + " literal may only contain one codepoint");
    }
    return Error(span(lo, k), unterminated);
  }
  ++i;
  i = skip_ident(i);
  pos_ = i;
  push_literal(lo, i);
  return std::nullopt;
}

std::optional<Error> Lexer::lex_quote() {
  size_t lo = pos_;
  size_t n;
  // One character of lookahead past the name's first code point decides: `'a'` has a quote there
  // and is a char literal, `'a,` has none and is a lifetime. `'ab'` also enters here and is
  // rejected once the full name is known.
  if (at(lo + 1) != '\\' && is_ident_start_at(lo + 1, &n) && at(lo + 1 + n) != '\'') {
    // A lifetime or label: a joint quote and then the name.
    size_t end = skip_ident(lo + 1);
    if (at(end) == '\'') {
      return Error(span(lo, end + 1), "character literal may only contain one codepoint");
    }
    out().push(Punct('\'', Spacing::Joint, span(lo, lo + 1)));
    out().push(Ident(std::string(src_.substr(lo + 1, end - lo - 1)), span(lo + 1, end)));
    pos_ = end;
    return std::nullopt;
  }
  return lex_char(lo, lo, "character");
}

std::optional<Error> Lexer::lex_str(size_t lo, size_t quote, const char* what) {
  size_t i = quote + 1;
  while (true) {
    if (eof(i)) return Error(span(lo, src_.size()), std::string("unterminated ") + what);
    char c = src_[i];
    if (c == '"') break;
    // Skipping two bytes after a backslash keeps `\"` from ending the string. This may step past
    // the end, which the eof test then reports. Bytes of a longer UTF-8 character cannot equal a
    // quote, so scanning by bytes works.
    i += c == '\\' ? 2 : 1;
  }
  ++i;
  i = skip_ident(i);
  pos_ = i;
  push_literal(lo, i);
  return std::nullopt;
}

// A raw string has no escapes; it ends at a quote followed by as many hashes as it opened with.
std::optional<Error> Lexer::lex_raw_str(size_t lo, size_t hashes_at, const char* what) {
  size_t i = hashes_at;
  size_t hashes = 0;
  while (at(i) == '#') {
    ++hashes;
    ++i;
  }
  if (hashes > 255) {
    return Error(span(lo, i),
                 "too many `#` symbols: raw strings may be delimited by up to 255 "
                 "`#` symbols, but found " +
                     std::to_string(hashes));
  }
  // The caller saw a `"` after the hashes.
  ++i;
  while (true) {
    if (eof(i)) return Error(span(lo, src_.size()), std::string("unterminated ") + what);
    if (src_[i] == '"') {
      size_t k = 0;
      while (k < hashes && at(i + 1 + k) == '#') ++k;
      if (k == hashes) {
        i += 1 + hashes;
        break;
      }
    }
    ++i;
  }
  i = skip_ident(i);
  pos_ = i;
  push_literal(lo, i);
  return std::nullopt;
}

// At kMaxDepth open delimiters the next one is refused, which limits how deep the resulting groups
// can nest.
std::optional<Error> Lexer::open(Delimiter d, char ch) {
  if (stack_.size() >= static_cast<size_t>(kMaxDepth)) {
    return Error(span(pos_, pos_ + 1), "delimiters nested too deeply (more than " +
                                           std::to_string(kMaxDepth) + " levels)");
  }
  // From here on out() returns this entry's stream, so tokens gather inside the group until close.
  stack_.push_back(Open{d, ch, pos_, TokenStream()});
  ++pos_;
  return std::nullopt;
}

std::optional<Error> Lexer::close(char ch) {
  std::string shown(1, ch);
  if (stack_.empty()) {
    return Error(span(pos_, pos_ + 1), "unexpected closing delimiter: `" + shown + "`");
  }
  // The stack holds just the three opening characters, so what is neither `(` nor `[` must be `{`.
  char want = stack_.back().ch == '(' ? ')' : stack_.back().ch == '[' ? ']' : '}';
  if (ch != want) {
    return Error(span(pos_, pos_ + 1), "mismatched closing delimiter: `" + shown + "`");
  }
  // The entry is popped before out() is called, so the group lands in its parent; the other order
  // would add it to its own stream. For `(a)` at offset 0 the first span is 0 to 3 and the closing
  // one 2 to 3.
  Open o = std::move(stack_.back());
  stack_.pop_back();
  ++pos_;
  out().push(
      TokenTree(Group(o.delimiter, std::move(o.stream), span(o.lo, pos_), span(pos_ - 1, pos_))));
  return std::nullopt;
}

// The order of the tests matters: comments come before punctuation because `/` is also an
// operator, and quotes are handled before is_punct_char is asked about them.
Result<TokenStream> Lexer::run() {
  while (!eof(pos_)) {
    char c = src_[pos_];
    size_t n;
    std::optional<Error> err;
    if (is_whitespace_at(pos_, &n)) {
      pos_ += n;
      continue;
    }
    if (c == '/' && at(pos_ + 1) == '/') {
      err = skip_line_comment();
    } else if (c == '/' && at(pos_ + 1) == '*') {
      err = skip_block_comment();
    } else if (is_ident_start_at(pos_, &n)) {
      err = lex_ident();
    } else if (is_ascii_digit(c)) {
      err = lex_number();
    } else if (c == '\'') {
      err = lex_quote();
    } else if (c == '"') {
      err = lex_str(pos_, pos_, "double quote string");
    } else if (c == '(') {
      err = open(Delimiter::Parenthesis, c);
    } else if (c == '[') {
      err = open(Delimiter::Bracket, c);
    } else if (c == '{') {
      err = open(Delimiter::Brace, c);
    } else if (c == ')' || c == ']' || c == '}') {
      err = close(c);
    } else if (is_punct_char(c)) {
      // Joint when the very next character is punctuation too (not a comment, and not the quote
      // of a lifetime or char literal, which are not operator tokens).
      char next = at(pos_ + 1);
      bool comment = next == '/' && (at(pos_ + 2) == '/' || at(pos_ + 2) == '*');
      // In `a += b` the `+` is Joint and the `=` Alone, which lets a parser see one operator. In
      // `&'a` and in `+// note` the first character is Alone.
      bool joint = is_punct_char(next) && next != '\'' && !comment;
      out().push(Punct(c, joint ? Spacing::Joint : Spacing::Alone, span(pos_, pos_ + 1)));
      ++pos_;
    } else {
      auto [cp, len] = code_point(pos_);
      std::string shown;
      if (!cp) {
        // Bad bytes and control characters are shown as escapes, since printing them raw would
        // garble the message.
        shown = "\\x" + hex(static_cast<unsigned char>(c));
      } else if (*cp < 0x20 || *cp == 0x7F || (*cp >= 0x80 && *cp < 0xA0)) {
        shown = "\\u{" + hex(*cp) + "}";
      } else {
        shown = std::string(src_.substr(pos_, len));
      }
      return Error(span(pos_, pos_ + len), "unknown start of token: " + shown);
    }
    if (err) return std::move(*err);
  }
  if (!stack_.empty()) {
    // Report the outermost delimiter that was never closed.
    size_t lo = stack_.front().lo;
    return Error(span(lo, lo + 1), "this file contains an unclosed delimiter");
  }
  // Moves the result out, so a Lexer can be run once.
  return std::move(top_);
}

}  // namespace

// Tokens own copies of their text, so `source` need not outlive the call.
Result<TokenStream> lex(std::string_view source, uint32_t base) {
  return Lexer(source, base).run();
}

// For text that is not part of a source file: offsets into it would mean nothing to the user, so
// tokens and errors alike are placed at `span`. Of an error, the first message's text is kept.
Result<TokenStream> lex_respanned(std::string_view source, Span span) {
  Result<TokenStream> r = lex(source);
  if (!r) {
    Error e = r.take_error();
    return Error(span, e.to_string());
  }
  return respan(*r, span);
}

}  // namespace syntax

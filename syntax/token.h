// Token model: a one-to-one mirror of the compiler's proc-macro token trees, so that the bridge
// copies tokens across without translation and the core can also run on lexed source text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace syntax {

// A span is a small value. Inside the compiler `lo` is an index into the bridge's span table and
// `hi == lo`; in text mode it is the byte range [lo, hi) of the token in the lexed source. The
// call site is the one span that no input token has.
struct Span {
  static constexpr uint32_t kCallSite = UINT32_MAX;
  uint32_t lo = kCallSite;
  uint32_t hi = kCallSite;

  static constexpr Span call_site() { return Span{}; }
  static constexpr Span index(uint32_t i) { return Span{i, i}; }
  static constexpr Span range(uint32_t lo, uint32_t hi) { return Span{lo, hi}; }
  constexpr bool is_call_site() const { return lo == kCallSite; }
  friend constexpr bool operator==(Span a, Span b) { return a.lo == b.lo && a.hi == b.hi; }
  friend constexpr bool operator!=(Span a, Span b) { return !(a == b); }
};

enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };

struct Ident {
  std::string text;  // without the `r#` of a raw identifier
  bool raw = false;
  Span span;

  Ident() = default;
  Ident(std::string t, Span s, bool r = false) : text(std::move(t)), raw(r), span(s) {}
  // The identifier as written: `r#type` for a raw one.
  std::string to_string() const { return raw ? "r#" + text : text; }
  bool operator==(std::string_view s) const { return !raw && text == s; }
  friend bool operator==(const Ident& a, const Ident& b) {
    return a.raw == b.raw && a.text == b.text;
  }
};

struct Punct {
  char ch = 0;
  Spacing spacing = Spacing::Alone;
  Span span;

  Punct() = default;
  Punct(char c, Spacing sp, Span s) : ch(c), spacing(sp), span(s) {}
};

// A literal keeps its source text verbatim (`"a\n"`, `1u8`, `r#"x"#`, `b'a'`); `true` and `false`
// are identifiers, as in the compiler.
struct Literal {
  std::string text;
  Span span;

  Literal() = default;
  Literal(std::string t, Span s) : text(std::move(t)), span(s) {}
};

struct TokenTree;

class TokenStream {
 public:
  TokenStream() = default;
  explicit TokenStream(std::vector<TokenTree> trees);
  // Out of line (token.cc), as every file that handles tokens would compile them again; but for
  // the move: cheap, and made whenever a stream is returned or a list of streams grows. (A
  // TokenTree's own are inline: the template expander copies tokens in its inner loop.)
  TokenStream(const TokenStream& o);
  TokenStream(TokenStream&& o) noexcept = default;
  TokenStream& operator=(const TokenStream& o);
  TokenStream& operator=(TokenStream&& o) noexcept;
  ~TokenStream();

  bool empty() const;
  size_t size() const;
  const TokenTree& operator[](size_t i) const;
  TokenTree& operator[](size_t i);
  std::vector<TokenTree>::const_iterator begin() const;
  std::vector<TokenTree>::const_iterator end() const;
  std::vector<TokenTree>::iterator begin();
  std::vector<TokenTree>::iterator end();
  const std::vector<TokenTree>& trees() const { return trees_; }
  std::vector<TokenTree>& trees() { return trees_; }

  void push(TokenTree t);
  void push(Ident i);
  void push(Punct p);
  void push(Literal l);
  void extend(const TokenStream& other);
  void extend(TokenStream&& other);
  void reserve(size_t n);

 private:
  std::vector<TokenTree> trees_;
};

struct Group {
  Delimiter delimiter = Delimiter::None;
  TokenStream stream;
  Span span;   // the whole group, delimiters included
  Span close;  // the closing delimiter, where an error at the end of the contents points

  Group();
  // A group whose closing delimiter has no span of its own (one the core builds) ends at `sp`.
  Group(Delimiter d, TokenStream s, Span sp);
  Group(Delimiter d, TokenStream s, Span sp, Span close_sp);
};

struct TokenTree {
  std::variant<Group, Ident, Punct, Literal> v;

  TokenTree(Group g) : v(std::move(g)) {}
  TokenTree(Ident i) : v(std::move(i)) {}
  TokenTree(Punct p) : v(p) {}
  TokenTree(Literal l) : v(std::move(l)) {}
  // Built in place: copying a token into a stream this way copies its text once.
  template <class T, class... Args>
  explicit TokenTree(std::in_place_type_t<T> kind, Args&&... args)
      : v(kind, std::forward<Args>(args)...) {}

  bool is_group() const { return std::holds_alternative<Group>(v); }
  bool is_ident() const { return std::holds_alternative<Ident>(v); }
  bool is_punct() const { return std::holds_alternative<Punct>(v); }
  bool is_literal() const { return std::holds_alternative<Literal>(v); }
  const Group* group() const { return std::get_if<Group>(&v); }
  const Ident* ident() const { return std::get_if<Ident>(&v); }
  const Punct* punct() const { return std::get_if<Punct>(&v); }
  const Literal* literal() const { return std::get_if<Literal>(&v); }
  Group* group() { return std::get_if<Group>(&v); }

  Span span() const;
  // On a group this sets the closing delimiter's span too, as the compiler's `set_span` does.
  void set_span(Span s);
};

inline Group::Group() = default;
inline Group::Group(Delimiter d, TokenStream s, Span sp)
    : delimiter(d), stream(std::move(s)), span(sp), close(sp) {}
inline Group::Group(Delimiter d, TokenStream s, Span sp, Span close_sp)
    : delimiter(d), stream(std::move(s)), span(sp), close(close_sp) {}
inline bool TokenStream::empty() const { return trees_.empty(); }
inline size_t TokenStream::size() const { return trees_.size(); }
inline const TokenTree& TokenStream::operator[](size_t i) const { return trees_[i]; }
inline TokenTree& TokenStream::operator[](size_t i) { return trees_[i]; }
inline std::vector<TokenTree>::const_iterator TokenStream::begin() const { return trees_.begin(); }
inline std::vector<TokenTree>::const_iterator TokenStream::end() const { return trees_.end(); }
inline std::vector<TokenTree>::iterator TokenStream::begin() { return trees_.begin(); }
inline std::vector<TokenTree>::iterator TokenStream::end() { return trees_.end(); }
inline void TokenStream::reserve(size_t n) { trees_.reserve(n); }

// Replaces the span of every token at every depth.
TokenStream respan(const TokenStream& s, Span span);
TokenTree respan(const TokenTree& t, Span span);

// Text of a token stream with a single space between tokens where the compiler would put one
// (`a :: b`, `Vec < T >`); joint punctuation is printed without a space. Used for messages and
// tests, not for re-lexing.
std::string to_string(const TokenStream& s);
std::string to_string(const TokenTree& t);

// First and last span of a stream (call site when empty), the span an error over it covers.
// Invisible groups are looked into: their own span is where a macro put a fragment, the tokens
// inside are what the user wrote. A group with no token inside has only its own span.
Span first_span(const TokenStream& s);
Span last_span(const TokenStream& s);
Span first_span(const TokenTree& t);
Span last_span(const TokenTree& t);
// The first token of `t` that is no invisible group, looking into those (`t` itself when it is
// none); null for invisible groups with no token inside.
const TokenTree* first_token(const TokenTree& t);

// Anything printable into tokens provides `void to_tokens(const T&, TokenStream&)`, found by
// argument-dependent lookup. These cover the token types themselves.
void to_tokens(const TokenStream& s, TokenStream& out);
void to_tokens(const TokenTree& t, TokenStream& out);
void to_tokens(const Ident& t, TokenStream& out);
void to_tokens(const Punct& t, TokenStream& out);
void to_tokens(const Literal& t, TokenStream& out);
void to_tokens(const Group& t, TokenStream& out);

template <class T>
TokenStream tokens_of(const T& x) {
  TokenStream out;
  to_tokens(x, out);
  return out;
}

}  // namespace syntax

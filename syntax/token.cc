/*
 * Appends tokens to streams, rewrites their spans, prints them as text and finds the tokens at
 * their ends. Respanning and printing recurse through paired functions, one taking a stream and
 * one a single tree, while the edge search keeps its own stack. Respanning works on a deep copy,
 * so the caller's tokens keep their spans. The span queries share one search that takes a flag for
 * the end to start from.
 */
#include "syntax/token.h"

#include <iterator>
#include <utility>

namespace syntax {

TokenStream::TokenStream(std::vector<TokenTree> trees) : trees_(std::move(trees)) {}
TokenStream::TokenStream(const TokenStream&) = default;
TokenStream& TokenStream::operator=(const TokenStream&) = default;
TokenStream& TokenStream::operator=(TokenStream&&) noexcept = default;
TokenStream::~TokenStream() = default;

void TokenStream::push(TokenTree t) { trees_.push_back(std::move(t)); }
void TokenStream::push(Ident i) { trees_.emplace_back(std::move(i)); }
void TokenStream::push(Punct p) { trees_.emplace_back(p); }
void TokenStream::push(Literal l) { trees_.emplace_back(std::move(l)); }

// `other` must not be this stream: a vector's range insert does not accept iterators into itself.
void TokenStream::extend(const TokenStream& other) {
  trees_.insert(trees_.end(), other.trees_.begin(), other.trees_.end());
}

void TokenStream::extend(TokenStream&& other) {
  // Taking the other's storage saves moving its trees, unless this one was sized for them.
  if (trees_.empty() && trees_.capacity() < other.trees_.size()) {
    // An empty stream of capacity 0 takes over the buffer of 5 trees; one that had reserved 8
    // keeps its buffer and receives the trees one by one below.
    trees_ = std::move(other.trees_);
    return;
  }
  // A range insert grows the vector geometrically; reserving the exact sum here would reallocate
  // on every call and make a run of small appends quadratic.
  trees_.insert(trees_.end(), std::make_move_iterator(other.trees_.begin()),
                std::make_move_iterator(other.trees_.end()));
  // The range insert leaves moved-from trees behind, so they are dropped to make `other` empty.
  other.trees_.clear();
}

Span TokenTree::span() const {
  return std::visit([](const auto& x) { return x.span; }, v);
}

void TokenTree::set_span(Span s) {
  std::visit([s](auto& x) { x.span = s; }, v);
  // The visit reaches a group's `span` but not its separate `close`. The contents keep their
  // spans; respan_in_place is what descends.
  if (Group* g = group()) g->close = s;
}

namespace {

void respan_in_place(TokenStream& s, Span span);

void respan_in_place(TokenTree& t, Span span) {
  t.set_span(span);
  if (Group* g = t.group()) respan_in_place(g->stream, span);
}

void respan_in_place(TokenStream& s, Span span) {
  for (TokenTree& t : s) respan_in_place(t, span);
}

// Whether no space goes between `prev` and `next`: a joint punct followed by a punct (`::`,
// `=>`) and the quote of a lifetime followed by its name.
bool glued(const TokenTree& prev, const TokenTree& next) {
  // For `a::b` the first colon is joint and meets a punct, so the two print as `::`; the second is
  // alone, so a space follows, giving `a :: b`.
  const Punct* p = prev.punct();
  if (p == nullptr || p->spacing != Spacing::Joint) return false;
  if (next.is_punct()) return true;
  return p->ch == '\'' && next.is_ident();
}

void print(const TokenStream& s, std::string& out);

void print(const TokenTree& t, std::string& out) {
  if (const Group* g = t.group()) {
    switch (g->delimiter) {
      case Delimiter::Parenthesis:
        out += '(';
        print(g->stream, out);
        out += ')';
        break;
      case Delimiter::Bracket:
        out += '[';
        print(g->stream, out);
        out += ']';
        break;
      case Delimiter::Brace:
        if (g->stream.empty()) {
          out += "{}";
        } else {
          out += "{ ";
          print(g->stream, out);
          out += " }";
        }
        break;
      // Prints no delimiters, yet the group still counts as one tree for spacing: an empty one
      // between `a` and `b` leaves two spaces.
      case Delimiter::None:
        print(g->stream, out);
        break;
    }
  } else if (const Ident* i = t.ident()) {
    out += i->to_string();
  } else if (const Punct* p = t.punct()) {
    out += p->ch;
  } else if (const Literal* l = t.literal()) {
    out += l->text;
  }
}

void print(const TokenStream& s, std::string& out) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (i > 0 && !glued(s[i - 1], s[i])) out += ' ';
    print(s[i], out);
  }
}

}  // namespace

TokenStream respan(const TokenStream& s, Span span) {
  TokenStream out = s;
  respan_in_place(out, span);
  return out;
}

TokenTree respan(const TokenTree& t, Span span) {
  TokenTree out = t;
  respan_in_place(out, span);
  return out;
}

std::string to_string(const TokenStream& s) {
  std::string out;
  print(s, out);
  return out;
}

std::string to_string(const TokenTree& t) {
  std::string out;
  print(t, out);
  return out;
}

namespace {

bool is_invisible(const TokenTree& t) {
  const Group* g = t.group();
  return g != nullptr && g->delimiter == Delimiter::None;
}

// The first (or last) token of `s` that is no invisible group, at any depth inside those; null
// when there is none. Iterative: the groups may nest as deep as the compiler hands them over.
const TokenTree* edge_token(const TokenStream& s, bool last) {
  if (s.empty()) return nullptr;
  const TokenTree& quick = last ? s.trees().back() : s.trees().front();
  if (!is_invisible(quick)) return &quick;
  std::vector<std::pair<const TokenStream*, size_t>> stack{{&s, 0}};
  while (!stack.empty()) {
    // Both values are copies: `done` still names the current tree after the count on the stack
    // goes up.
    auto [ts, done] = stack.back();
    // An exhausted or empty group yields to its next sibling in the enclosing stream, whose count
    // was raised before descending.
    if (done == ts->size()) {
      stack.pop_back();
      continue;
    }
    ++stack.back().second;
    // From the end, a stream of 3 trees is visited at indices 2, 1, 0.
    const TokenTree& t = (*ts)[last ? ts->size() - 1 - done : done];
    if (!is_invisible(t)) return &t;
    stack.emplace_back(&t.group()->stream, 0);
  }
  return nullptr;
}

// Falls back in two steps: invisible groups with no token inside give the outermost edge group's
// own span, and an empty stream gives the call site.
Span edge_span(const TokenStream& s, bool last) {
  if (const TokenTree* t = edge_token(s, last)) return t->span();
  if (s.empty()) return Span::call_site();
  return last ? s.trees().back().span() : s.trees().front().span();
}

const TokenTree* edge_token(const TokenTree& t, bool last) {
  return is_invisible(t) ? edge_token(t.group()->stream, last) : &t;
}

Span edge_span(const TokenTree& t, bool last) {
  const TokenTree* inner = edge_token(t, last);
  return inner != nullptr ? inner->span() : t.span();
}

}  // namespace

const TokenTree* first_token(const TokenTree& t) { return edge_token(t, false); }

Span first_span(const TokenStream& s) { return edge_span(s, false); }
Span last_span(const TokenStream& s) { return edge_span(s, true); }
Span first_span(const TokenTree& t) { return edge_span(t, false); }
Span last_span(const TokenTree& t) { return edge_span(t, true); }

void to_tokens(const TokenStream& s, TokenStream& out) { out.extend(s); }
void to_tokens(const TokenTree& t, TokenStream& out) { out.push(t); }
void to_tokens(const Ident& t, TokenStream& out) { out.push(t); }
void to_tokens(const Punct& t, TokenStream& out) { out.push(t); }
void to_tokens(const Literal& t, TokenStream& out) { out.push(t); }
void to_tokens(const Group& t, TokenStream& out) { out.push(TokenTree(t)); }

}  // namespace syntax

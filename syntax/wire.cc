#include "syntax/wire.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syntax/lexer.h"
#include "syntax/parse.h"

namespace syntax::wire {
namespace {

// Both formats' integers: little-endian u32.
inline void store_u32(char* at, uint32_t v) {
  at[0] = static_cast<char>(v & 0xFF);
  at[1] = static_cast<char>((v >> 8) & 0xFF);
  at[2] = static_cast<char>((v >> 16) & 0xFF);
  at[3] = static_cast<char>((v >> 24) & 0xFF);
}

void put_u32(std::string& out, uint32_t v) {
  char bytes[4];
  store_u32(bytes, v);
  out.append(bytes, 4);
}

void encode_input(const TokenStream& ts, std::string& records, std::string& texts) {
  for (const TokenTree& t : ts) {
    if (const Group* g = t.group()) {
      records += 'G';
      records += static_cast<char>(g->delimiter);
      encode_input(g->stream, records, texts);
      records += 'E';
    } else if (const Ident* i = t.ident()) {
      const size_t at = texts.size();
      if (i->raw) texts += "r#";
      texts += i->text;
      records += 'I';
      put_u32(records, static_cast<uint32_t>(texts.size() - at));
    } else if (const Punct* p = t.punct()) {
      records += 'P';
      records += p->ch;
      records += static_cast<char>(p->spacing == Spacing::Joint ? 1 : 0);
    } else if (const Literal* l = t.literal()) {
      records += 'L';
      put_u32(records, static_cast<uint32_t>(l->text.size()));
      texts += l->text;
    }
  }
}

// Reads bytes with every read bounds-checked, for both formats.
class Reader {
 public:
  Reader(std::string_view bytes, size_t base) : bytes_(bytes), base_(base) {}

  bool done() const { return pos_ >= bytes_.size(); }
  bool u8(uint8_t* v) {
    if (pos_ >= bytes_.size()) return false;
    *v = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool u32(uint32_t* v) {
    if (bytes_.size() - pos_ < 4) return false;
    uint32_t r = 0;
    for (int k = 0; k < 4; ++k) {
      r |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + k])) << (8 * k);
    }
    pos_ += 4;
    *v = r;
    return true;
  }
  bool span(Span* s) {
    uint32_t v;
    if (!u32(&v)) return false;
    *s = Span::index(v);
    return true;
  }
  bool bytes(uint32_t len, std::string_view* s) {
    if (bytes_.size() - pos_ < len) return false;
    *s = std::string_view(bytes_.data() + pos_, len);
    pos_ += len;
    return true;
  }
  bool text(std::string_view* s) {
    uint32_t len;
    return u32(&len) && bytes(len, s);
  }
  Error fail(const std::string& what) const {
    return Error(Span::call_site(),
                 "malformed token stream at byte " + std::to_string(base_ + pos_) + ": " + what);
  }

 private:
  std::string_view bytes_;
  size_t base_;  // where `bytes_` starts in the whole input, for messages
  size_t pos_ = 0;
};

// The groups being read, of either format, without recursion, so that any nesting is bounded by
// a `kMaxDepth` check rather than by the stack.
class Groups {
 public:
  Groups() = default;
  // With the number of tokens of each stream, the top level's first and then each group's in
  // the order the groups open, so that every stream is sized once.
  explicit Groups(std::vector<uint32_t> sizes) : sizes_(std::move(sizes)) {
    if (!sizes_.empty()) top_.reserve(sizes_[0]);
  }

  // The stream the next token goes into.
  TokenStream& out() { return stack_.empty() ? top_ : stack_.back().stream; }

  // Null, or what is wrong with the group.
  const char* open(uint8_t delimiter, Span span, Span close) {
    if (delimiter > 3) return "bad delimiter";
    if (stack_.size() >= static_cast<size_t>(kMaxDepth)) return "nesting too deep";
    stack_.push_back(Frame{static_cast<Delimiter>(delimiter), span, close, TokenStream()});
    if (++opened_ < sizes_.size()) stack_.back().stream.reserve(sizes_[opened_]);
    return nullptr;
  }

  // False when no group is open.
  bool close() {
    if (stack_.empty()) return false;
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    out().push(TokenTree(Group(f.delimiter, std::move(f.stream), f.span, f.close)));
    return true;
  }

  bool all_closed() const { return stack_.empty(); }
  TokenStream take() { return std::move(top_); }

 private:
  struct Frame {
    Delimiter delimiter;
    Span span;
    Span close;
    TokenStream stream;
  };
  std::vector<Frame> stack_;
  TokenStream top_;
  std::vector<uint32_t> sizes_;
  size_t opened_ = 0;  // groups opened so far
};

// The number of tokens of each stream of the input's records, in the order `Groups` takes them.
// A stream that grows token by token moves its tokens at every growth; counting first costs a
// look at each record's tag. The count stops at the first malformed record, which decoding
// reports.
std::vector<uint32_t> stream_sizes(std::string_view records) {
  std::vector<uint32_t> sizes(1, 0);
  std::vector<size_t> open(1, 0);  // the streams being read, as indices into `sizes`
  for (size_t pos = 0; pos < records.size();) {
    switch (records[pos]) {
      case 'G':
        if (open.size() > static_cast<size_t>(kMaxDepth)) return sizes;
        ++sizes[open.back()];
        open.push_back(sizes.size());
        sizes.push_back(0);
        pos += 2;
        break;
      case 'E':
        if (open.size() == 1) return sizes;
        open.pop_back();
        pos += 1;
        break;
      case 'I':
      case 'L':
        ++sizes[open.back()];
        pos += 5;
        break;
      case 'P':
        ++sizes[open.back()];
        pos += 3;
        break;
      default:
        return sizes;
    }
  }
  return sizes;
}

// False when the spacing byte is neither alone (0) nor joint (1).
bool push_punct(TokenStream& out, uint8_t ch, uint8_t spacing, Span span) {
  if (spacing > 1) return false;
  out.push(Punct(static_cast<char>(ch), spacing == 1 ? Spacing::Joint : Spacing::Alone, span));
  return true;
}

Result<TokenStream> decode_input(std::string_view bytes) {
  Reader head(bytes, 0);
  uint32_t records_len;
  if (!head.u32(&records_len) || records_len > bytes.size() - 4) return head.fail("truncated");
  Reader records(bytes.substr(4, records_len), 4);
  Reader texts(bytes.substr(4 + records_len), 4 + records_len);
  Groups groups(stream_sizes(bytes.substr(4, records_len)));
  uint32_t next_span = 0;
  while (!records.done()) {
    // A group takes two indices, one for its closing delimiter; none may reach the call site's.
    if (next_span >= Span::kCallSite - 2) return records.fail("too many tokens");
    uint8_t tag;
    records.u8(&tag);
    switch (tag) {
      case 'G': {
        uint8_t d;
        if (!records.u8(&d)) return records.fail("truncated");
        const Span span = Span::index(next_span);
        next_span += 2;
        if (const char* bad = groups.open(d, span, Span::index(span.lo + 1))) {
          return records.fail(bad);
        }
        break;
      }
      case 'E':
        if (!groups.close()) return records.fail("group end outside a group");
        break;
      case 'I': {
        uint32_t len;
        std::string_view t;
        if (!records.u32(&len)) return records.fail("truncated");
        if (!texts.bytes(len, &t)) return texts.fail("truncated");
        const bool raw = t.size() > 2 && t[0] == 'r' && t[1] == '#';
        if (raw) t.remove_prefix(2);
        groups.out().push(Ident(std::string(t), Span::index(next_span++), raw));
        break;
      }
      case 'P': {
        uint8_t ch, spacing;
        if (!records.u8(&ch) || !records.u8(&spacing)) return records.fail("truncated");
        if (!push_punct(groups.out(), ch, spacing, Span::index(next_span++))) {
          return records.fail("bad spacing");
        }
        break;
      }
      case 'L': {
        uint32_t len;
        std::string_view t;
        if (!records.u32(&len)) return records.fail("truncated");
        if (!texts.bytes(len, &t)) return texts.fail("truncated");
        groups.out().push(Literal(std::string(t), Span::index(next_span++)));
        break;
      }
      default:
        return records.fail("bad tag " + std::to_string(tag));
    }
  }
  if (!groups.all_closed()) return records.fail("unclosed group");
  if (!texts.done()) return texts.fail("trailing bytes");
  return groups.take();
}

// An identifier the compiler lexes from its text as the same identifier: plain ASCII (anything
// else is checked and normalised by the compiler when built), and raw only where it can be.
bool is_text_ident(const Ident& i) {
  // 1: may start an identifier, 2: may continue one.
  static constexpr auto kClass = [] {
    std::array<uint8_t, 256> c{};
    for (int k = 0; k < 256; ++k) {
      const bool letter = (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z') || k == '_';
      c[k] = letter ? 3 : (k >= '0' && k <= '9') ? 2 : 0;
    }
    return c;
  }();
  const std::string& s = i.text;
  if (s.empty() || !(kClass[static_cast<uint8_t>(s[0])] & 1)) return false;
  uint8_t all = 2;
  for (char c : s) all &= kClass[static_cast<uint8_t>(c)];
  if (all == 0) return false;
  return !i.raw || (s != "_" && s != "super" && s != "self" && s != "Self" && s != "crate");
}

// A literal whose text lexes as that one literal: a number, a quoted literal or one with a
// prefix (`b"`, `br#"`, `c"`, `r"`). A negative number lexes as a `-` and a literal.
bool is_text_literal(const std::string& s) {
  if (s.empty()) return false;
  char c = s[0];
  if ((c >= '0' && c <= '9') || c == '"' || c == '\'') return true;
  if (s.size() < 2 || (c != 'b' && c != 'c' && c != 'r')) return false;
  char d = s[1];
  return d == '"' || d == '\'' || d == '#' || (c == 'b' && d == 'r');
}

// A byte buffer sized once, for the most the whole output can take (see `OutputEncoder`), so
// that writing a byte checks nothing. Its bytes are not cleared first: it is written from the
// start, and only what was written is taken. It comes from std::malloc, so that the C ABI can
// hand it out without a copy.
class Buffer {
 public:
  void reserve(size_t n) {
    bytes_.data.reset(static_cast<char*>(std::malloc(n == 0 ? 1 : n)));
    if (bytes_.data == nullptr) throw std::bad_alloc();
    at_ = bytes_.data.get();
  }
  void byte(char c) { *at_++ = c; }
  void u32(uint32_t v) {
    store_u32(at_, v);
    at_ += 4;
  }
  void text(std::string_view s) {
    std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  size_t size() const { return static_cast<size_t>(at_ - bytes_.data.get()); }
  void patch_u32(size_t at, uint32_t v) { store_u32(bytes_.data.get() + at, v); }
  // What was written. The buffer is first shrunk to it, which the allocator does in place.
  MallocBytes take() {
    bytes_.size = size();
    if (void* fit = std::realloc(bytes_.data.get(), bytes_.size == 0 ? 1 : bytes_.size)) {
      bytes_.data.release();
      bytes_.data.reset(static_cast<char*>(fit));
    }
    return std::move(bytes_);
  }

 private:
  MallocBytes bytes_;
  char* at_ = nullptr;
};

// The names of the identifiers sent as 'I' records, with their indices among those records: an
// open-addressing table, as an ordinary map would allocate a node per name.
class Names {
 public:
  // The index of `name` when it was added before; otherwise adds it with `index`.
  std::optional<uint32_t> find_or_add(std::string_view name, uint32_t index) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    for (size_t k = hash(name) & mask;; k = (k + 1) & mask) {
      Slot& slot = slots_[k];
      if (!slot.used) {
        slot = Slot{name, index, true};
        ++count_;
        return std::nullopt;
      }
      if (slot.name == name) return slot.index;
    }
  }

 private:
  struct Slot {
    std::string_view name;
    uint32_t index = 0;
    bool used = false;
  };

  // FNV-1a: the names are short, and the library's hash costs a call and more setup than that.
  static size_t hash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot());
    count_ = 0;
    for (const Slot& s : old) {
      if (s.used) find_or_add(s.name, s.index);
    }
  }

  std::vector<Slot> slots_ = std::vector<Slot>(64);
  size_t count_ = 0;
};

// Writes the output format. A first pass decides which tokens can travel as text, a second writes
// the entries. The flags of a stream's tokens take one block of `text_`, reserved before the
// blocks of its groups' streams; a group that goes as text whole gives the blocks of its contents
// back, as the writing pass writes it without looking at them. Both passes thus meet the
// remaining streams in the same order and agree on every token's place without storing anything
// in the tree.
//
// The first pass also adds up the most bytes the output can take, so that the second writes into
// a buffer sized once. A token takes at most 10 bytes and its text: as a record, an identifier
// takes 10 and its text ('I'), a literal 9 and its text, a punct 7 and a group 7 ('G' and 'E');
// as text, none takes more than its text and 4, and a run's header (a tag, its length and the
// space before a `#`) takes 6 more, once for each run of at least one token.
class OutputEncoder {
 public:
  MallocBytes run(const TokenStream& ts) {
    text_.reserve(1024);
    mark(ts);
    out_.reserve(most_bytes_);
    write(ts);
    return out_.take();
  }

 private:
  static constexpr size_t kMostBytes = 10;  // a token's at most, but for its text

  // Whether all of `ts` can be text.
  bool mark(const TokenStream& ts) {
    const size_t block = text_.size();
    const size_t n = ts.size();
    const TokenTree* const trees = ts.trees().data();
    text_.resize(block + n);
    for (size_t j = 0; j < n; ++j) {
      if (const Group* g = trees[j].group()) {
        const size_t inner = text_.size();
        const bool text =
            mark(g->stream) && g->span.is_call_site() && g->delimiter != Delimiter::None;
        if (text) text_.resize(inner);
        text_[block + j] = text;
      }
    }
    // Right to left: a joint punct is text only if the token after it is. The flags are written
    // through a local pointer and the byte count summed in a local: a byte stored through the
    // vector's would make the compiler load the members again after every store.
    uint8_t* text = text_.data() + block;
    size_t most = kMostBytes * n;
    bool all = true;
    for (size_t j = n; j-- > 0;) {
      const TokenTree& t = trees[j];
      if (const Ident* i = t.ident()) {
        most += i->text.size();
        text[j] = i->span.is_call_site() && is_text_ident(*i);
      } else if (const Punct* p = t.punct()) {
        text[j] = p->span.is_call_site() && is_text_punct(*p, j + 1 < n && text[j + 1], &t + 1);
      } else if (const Literal* l = t.literal()) {
        most += l->text.size();
        text[j] = l->span.is_call_site() && is_text_literal(l->text);
      }
      all = all && text[j];
    }
    most_bytes_ += most;
    return all;
  }

  // `next_text`: whether the token after `p` is text, and then `next` is that token.
  static bool is_text_punct(const Punct& p, bool next_text, const TokenTree* next) {
    // Any other character would make `Punct::new` panic: as a record, it still does.
    if (!is_punct_char(p.ch)) return false;
    // A quote in text starts a character literal or a lifetime, never a lone punct.
    if (p.spacing == Spacing::Alone) return p.ch != '\'';
    // Text keeps a punct joint only when the next token follows it without a space: a punct,
    // or the name of a lifetime after the quote. Before a quote it would not be joint.
    if (!next_text) return false;
    if (p.ch == '\'') return next->ident() != nullptr && !next->ident()->raw;
    const Punct* q = next->punct();
    if (q == nullptr || q->ch == '\'') return false;
    return !(p.ch == '/' && (q->ch == '/' || q->ch == '*'));  // `//` and `/*` open comments
  }

  void write(const TokenStream& ts) {
    const uint8_t* text = text_.data() + written_;
    const size_t n = ts.size();
    written_ += n;
    for (size_t j = 0; j < n;) {
      if (text[j]) {
        // A run: the text tokens (and groups) up to the next token that is not.
        RunCost cost;
        size_t end = j;
        for (; end < n && text[end]; ++end) cost.add(ts[end]);
        write_run(&ts[j], ts.trees().data() + end, cost);
        j = end;
        continue;
      }
      if (const Group* g = ts[j].group()) {
        open_group(*g);
        write(g->stream);
        close_group();
      } else {
        write_record(ts[j]);
      }
      ++j;
    }
  }

  // A run goes as text when one call of the compiler's lexer costs less than building its
  // tokens one by one. Measured in the compiler (instructions, unoptimised bridge): a text run
  // costs about 3300 plus 650 a token; a record about 1000 a token, and a literal record (parsed
  // by the compiler on its own) or a group (its stream is made in a call of its own) about 4000
  // more. A group alone makes text the cheaper, so the tokens inside one are not counted.
  struct RunCost {
    static constexpr size_t kRun = 3300;
    static constexpr size_t kToken = 1000 - 650;
    static constexpr size_t kCall = 4000;
    static_assert(kCall > kRun);

    size_t tokens = 0;
    size_t calls = 0;  // literals and groups

    void add(const TokenTree& t) {
      if (t.is_group()) {
        calls += 1;
      } else {
        tokens += 1;
        if (t.is_literal()) calls += 1;
      }
    }
    bool as_text() const { return kToken * tokens + kCall * calls > kRun; }
  };

  void write_run(const TokenTree* first, const TokenTree* last, const RunCost& cost) {
    if (!cost.as_text()) {
      for (const TokenTree* t = first; t != last; ++t) write_records(*t);
      return;
    }
    out_.byte('T');
    const size_t len_at = out_.size();
    out_.u32(0);
    // A run never starts with `#!`, which the compiler's lexer takes for a shebang line.
    const Punct* p = first->punct();
    if (p != nullptr && p->ch == '#') out_.byte(' ');
    write_text(first, last);
    out_.patch_u32(len_at, static_cast<uint32_t>(out_.size() - len_at - 4));
  }

  // Every token of a text run is followed by a space but a joint punct, which is glued to the
  // next: the compiler then marks spacing as it does for tokens built one by one (its pretty
  // printer shows the difference).
  void write_text(const TokenTree* first, const TokenTree* last) {
    for (const TokenTree* t = first; t != last; ++t) {
      if (const Ident* i = t->ident()) {
        if (i->raw) out_.text("r#");
        out_.text(i->text);
        out_.byte(' ');
      } else if (const Punct* p = t->punct()) {
        out_.byte(p->ch);
        if (p->spacing == Spacing::Alone) out_.byte(' ');
      } else if (const Group* g = t->group()) {
        static constexpr char kOpen[] = "({[";
        static constexpr char kClose[] = ")}]";
        const int d = static_cast<int>(g->delimiter);
        out_.byte(kOpen[d]);
        out_.byte(' ');
        const std::vector<TokenTree>& inner = g->stream.trees();
        write_text(inner.data(), inner.data() + inner.size());
        out_.byte(kClose[d]);
        out_.byte(' ');
      } else {
        out_.text(t->literal()->text);
        out_.byte(' ');
      }
    }
  }

  void write_records(const TokenTree& t) {
    if (const Group* g = t.group()) {
      open_group(*g);
      for (const TokenTree& inner : g->stream) write_records(inner);
      close_group();
    } else {
      write_record(t);
    }
  }

  void open_group(const Group& g) {
    out_.byte('G');
    out_.byte(static_cast<char>(g.delimiter));
    out_.u32(g.span.lo);
  }

  void close_group() { out_.byte('E'); }

  void write_record(const TokenTree& t) {
    if (const Ident* i = t.ident()) {
      // The bridge keeps every identifier it built; a name seen before is a copy of that one
      // with another span, which saves the compiler's check of the name.
      if (!i->raw) {
        if (std::optional<uint32_t> name = names_.find_or_add(i->text, name_count_)) {
          out_.byte('J');
          out_.u32(i->span.lo);
          out_.u32(*name);
          return;
        }
      }
      ++name_count_;
      out_.byte('I');
      out_.byte(static_cast<char>(i->raw ? 1 : 0));
      out_.u32(i->span.lo);
      out_.u32(static_cast<uint32_t>(i->text.size()));
      out_.text(i->text);
    } else if (const Punct* p = t.punct()) {
      out_.byte('P');
      out_.byte(p->ch);
      out_.byte(static_cast<char>(p->spacing == Spacing::Joint ? 1 : 0));
      out_.u32(p->span.lo);
    } else if (const Literal* l = t.literal()) {
      out_.byte('L');
      out_.u32(l->span.lo);
      out_.u32(static_cast<uint32_t>(l->text.size()));
      out_.text(l->text);
    }
  }

  std::vector<uint8_t> text_;  // per token, in the block of its stream
  size_t written_ = 0;         // blocks taken by the writing pass
  size_t most_bytes_ = 0;      // the output's, at most
  Buffer out_;
  Names names_;
  uint32_t name_count_ = 0;
};

Result<TokenStream> decode_output_format(std::string_view bytes) {
  Reader in(bytes, 0);
  Groups groups;
  std::vector<Ident> names;  // of the 'I' records, for the 'J' records after them
  while (!in.done()) {
    uint8_t tag;
    in.u8(&tag);
    switch (tag) {
      case 'T': {
        std::string_view t;
        if (!in.text(&t)) return in.fail("truncated");
        Result<TokenStream> run = lex_respanned(t, Span::call_site());
        if (!run) return in.fail("text run does not lex: " + run.error().to_string());
        groups.out().extend(std::move(*run));
        break;
      }
      case 'G': {
        uint8_t d;
        Span s;
        if (!in.u8(&d) || !in.span(&s)) return in.fail("truncated");
        if (const char* bad = groups.open(d, s, s)) return in.fail(bad);
        break;
      }
      case 'E':
        if (!groups.close()) return in.fail("group end outside a group");
        break;
      case 'I': {
        uint8_t raw;
        Span s;
        std::string_view t;
        if (!in.u8(&raw) || !in.span(&s) || !in.text(&t)) return in.fail("truncated");
        if (raw > 1) return in.fail("bad raw flag");
        names.push_back(Ident(std::string(t), s, raw == 1));
        groups.out().push(names.back());
        break;
      }
      case 'J': {
        Span s;
        uint32_t name;
        if (!in.span(&s) || !in.u32(&name)) return in.fail("truncated");
        if (name >= names.size()) return in.fail("name index out of range");
        groups.out().push(Ident(names[name].text, s, names[name].raw));
        break;
      }
      case 'P': {
        uint8_t ch, spacing;
        Span s;
        if (!in.u8(&ch) || !in.u8(&spacing) || !in.span(&s)) return in.fail("truncated");
        if (!push_punct(groups.out(), ch, spacing, s)) return in.fail("bad spacing");
        break;
      }
      case 'L': {
        Span s;
        std::string_view t;
        if (!in.span(&s) || !in.text(&t)) return in.fail("truncated");
        groups.out().push(Literal(std::string(t), s));
        break;
      }
      default:
        return in.fail("bad tag " + std::to_string(tag));
    }
  }
  if (!groups.all_closed()) return in.fail("unclosed group");
  return groups.take();
}

}  // namespace

std::string encode(const TokenStream& ts) {
  std::string records(4, '\0');
  std::string texts;
  encode_input(ts, records, texts);
  store_u32(&records[0], static_cast<uint32_t>(records.size() - 4));
  return records + texts;
}

Result<TokenStream> decode(std::string_view bytes) { return decode_input(bytes); }

std::string encode_output(const TokenStream& ts) {
  MallocBytes bytes = OutputEncoder().run(ts);
  return std::string(bytes.data.get(), bytes.size);
}

MallocBytes encode_output_malloc(const TokenStream& ts) { return OutputEncoder().run(ts); }

Result<TokenStream> decode_output(std::string_view bytes) { return decode_output_format(bytes); }

}  // namespace syntax::wire

#include "syntax/wire.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "syntax/parse.h"

namespace syntax::wire {
namespace {

void put_u32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void put_span(std::string& out, Span s) { put_u32(out, s.lo); }

void put_text(std::string& out, std::string_view text) {
  put_u32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

void encode_into(const TokenStream& ts, std::string& out);

void encode_tree(const TokenTree& t, std::string& out) {
  if (const Group* g = t.group()) {
    out += 'G';
    out += static_cast<char>(g->delimiter);
    put_span(out, g->span);
    put_span(out, g->close);
    encode_into(g->stream, out);
  } else if (const Ident* i = t.ident()) {
    out += 'I';
    out += static_cast<char>(i->raw ? 1 : 0);
    put_span(out, i->span);
    put_text(out, i->text);
  } else if (const Punct* p = t.punct()) {
    out += 'P';
    out += p->ch;
    out += static_cast<char>(p->spacing == Spacing::Joint ? 1 : 0);
    put_span(out, p->span);
  } else if (const Literal* l = t.literal()) {
    out += 'L';
    put_span(out, l->span);
    put_text(out, l->text);
  }
}

void encode_into(const TokenStream& ts, std::string& out) {
  put_u32(out, static_cast<uint32_t>(ts.size()));
  for (const TokenTree& t : ts) encode_tree(t, out);
}

// Reads trees without recursion so that any nesting is bounded by `kMaxDepth` checks rather than
// by the stack; every read is bounds-checked.
class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}

  Result<TokenStream> run();

 private:
  struct Frame {
    Delimiter delimiter;
    Span span;
    Span close;
    uint32_t remaining;
    TokenStream stream;
  };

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
  bool text(std::string* s) {
    uint32_t len;
    if (!u32(&len) || bytes_.size() - pos_ < len) return false;
    s->assign(bytes_.substr(pos_, len));
    pos_ += len;
    return true;
  }
  Error fail(const std::string& what) const {
    return Error(Span::call_site(),
                 "malformed token stream at byte " + std::to_string(pos_) + ": " + what);
  }

  std::string_view bytes_;
  size_t pos_ = 0;
};

Result<TokenStream> Decoder::run() {
  uint32_t count;
  if (!u32(&count)) return fail("truncated");
  if (count > bytes_.size() - pos_) return fail("truncated");
  std::vector<Frame> stack;
  TokenStream top;
  uint32_t top_remaining = count;
  while (true) {
    uint32_t& remaining = stack.empty() ? top_remaining : stack.back().remaining;
    if (remaining == 0) {
      if (stack.empty()) break;
      Frame f = std::move(stack.back());
      stack.pop_back();
      TokenStream& parent = stack.empty() ? top : stack.back().stream;
      parent.push(TokenTree(Group(f.delimiter, std::move(f.stream), f.span, f.close)));
      continue;
    }
    --remaining;
    TokenStream& out = stack.empty() ? top : stack.back().stream;
    uint8_t tag;
    if (!u8(&tag)) return fail("truncated");
    switch (tag) {
      case 'G': {
        uint8_t d;
        Span s, close;
        uint32_t n;
        if (!u8(&d) || !span(&s) || !span(&close) || !u32(&n)) return fail("truncated");
        if (d > 3) return fail("bad delimiter " + std::to_string(d));
        if (stack.size() >= static_cast<size_t>(kMaxDepth)) return fail("nesting too deep");
        // Each tree takes at least one byte, so a count past the remaining bytes is a lie.
        if (n > bytes_.size() - pos_) return fail("truncated");
        stack.push_back(Frame{static_cast<Delimiter>(d), s, close, n, TokenStream()});
        break;
      }
      case 'I': {
        uint8_t raw;
        Span s;
        std::string t;
        if (!u8(&raw) || !span(&s) || !text(&t)) return fail("truncated");
        if (raw > 1) return fail("bad raw flag");
        out.push(Ident(std::move(t), s, raw == 1));
        break;
      }
      case 'P': {
        uint8_t ch, spacing;
        Span s;
        if (!u8(&ch) || !u8(&spacing) || !span(&s)) return fail("truncated");
        if (spacing > 1) return fail("bad spacing");
        out.push(Punct(static_cast<char>(ch), spacing == 1 ? Spacing::Joint : Spacing::Alone, s));
        break;
      }
      case 'L': {
        Span s;
        std::string t;
        if (!span(&s) || !text(&t)) return fail("truncated");
        out.push(Literal(std::move(t), s));
        break;
      }
      default:
        return fail("bad tag " + std::to_string(tag));
    }
  }
  if (pos_ != bytes_.size()) return fail("trailing bytes");
  return top;
}

}  // namespace

std::string encode(const TokenStream& ts) {
  std::string out;
  encode_into(ts, out);
  return out;
}

Result<TokenStream> decode(std::string_view bytes) { return Decoder(bytes).run(); }

}  // namespace syntax::wire

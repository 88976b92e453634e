#include "syntax/template.h"

#include <algorithm>
#include <cstdint>

#include "syntax/lexer.h"
#include "syntax/panic.h"

namespace syntax {

// The template is kept flat: a group or a repetition is followed by its contents, and every node
// records the index just past itself and its contents, so expansion walks the vector without
// pointers between nodes.
struct Template::Node {
  struct Open {  // a group of template tokens
    Delimiter delimiter;
    Run contents;
  };
  struct Hole {
    uint32_t index;  // into holes_
  };
  struct Repeat {
    std::optional<Punct> separator;
    std::vector<uint32_t> holes;  // the holes directly inside, nested repetitions left out
    Run body;
  };

  // A template token is held as its kind, not as a tree: expansion copies it once per use.
  std::variant<Punct, Ident, Open, Hole, Literal, Repeat> v;
  uint32_t end = 0;
};

namespace {

using Node = Template::Node;
using Run = Template::Run;

bool is_punct(const TokenTree& t, char c) {
  const Punct* p = t.punct();
  return p != nullptr && p->ch == c;
}

// How expansion sizes the nodes [begin, end) of a run.
Run run_of(const std::vector<Node>& nodes, uint32_t begin, uint32_t end) {
  Run run;
  for (uint32_t k = begin; k < end; k = nodes[k].end) {
    const auto& v = nodes[k].v;
    if (std::holds_alternative<Node::Hole>(v) || std::holds_alternative<Node::Repeat>(v)) {
      run.variable.push_back(k);
    } else {
      ++run.fixed;
    }
  }
  return run;
}

class Compiler {
 public:
  Compiler(std::string_view text, std::vector<Node>& nodes, std::vector<std::string>& holes,
           std::vector<Template::HoleUse>& uses)
      : text_(text), nodes_(nodes), holes_(holes), uses_(uses) {}

  // Compiles `ts` into nodes appended to nodes_; `rep` collects the holes of the innermost
  // repetition being compiled.
  void compile(const TokenStream& ts, std::vector<uint32_t>* rep) {
    const auto& trees = ts.trees();
    for (size_t i = 0; i < trees.size(); ++i) {
      const TokenTree& t = trees[i];
      if (is_punct(t, '#') && i + 1 < trees.size()) {
        const TokenTree& next = trees[i + 1];
        const Ident* name = next.ident();
        if (name != nullptr && !name->raw) {
          uint32_t index = hole_index(name->text);
          if (rep != nullptr) add_unique(*rep, index);
          ++uses_[index].count;
          uses_[index].depth = depth_;
          push(Node{Node::Hole{index}});
          ++i;
          continue;
        }
        const Group* g = next.group();
        if (g != nullptr && g->delimiter == Delimiter::Parenthesis) {
          i = compile_repeat(trees, i + 1);
          continue;
        }
      }
      if (const Group* g = t.group()) {
        size_t at = push(Node{Node::Open{g->delimiter, {}}});
        compile(g->stream, rep);
        close(at);
      } else if (const Ident* id = t.ident()) {
        push(Node{*id});
      } else if (const Punct* p = t.punct()) {
        push(Node{*p});
      } else {
        push(Node{*t.literal()});
      }
    }
  }

 private:
  // `#( body ) *` or `#( body ) sep *` with the group at `i`; returns the index of the `*`.
  size_t compile_repeat(const std::vector<TokenTree>& trees, size_t i) {
    std::optional<Punct> sep;
    size_t star = i + 1;
    if (star < trees.size() && !is_punct(trees[star], '*') && trees[star].is_punct()) {
      sep = *trees[star].punct();
      sep->spacing = Spacing::Alone;  // lexed joint only because the `*` follows it
      ++star;
    }
    if (star >= trees.size() || !is_punct(trees[star], '*')) {
      malformed("a repetition `#( ... )` must end in `*` or a separator and `*`");
    }
    size_t at = push(Node{Node::Repeat{sep, {}, {}}});
    std::vector<uint32_t> holes;
    ++depth_;
    compile(trees[i].group()->stream, &holes);
    --depth_;
    if (holes.empty()) malformed("a repetition without any hole inside");
    std::get<Node::Repeat>(nodes_[at].v).holes = std::move(holes);
    close(at);
    return star;
  }

  uint32_t hole_index(const std::string& name) {
    for (size_t k = 0; k < holes_.size(); ++k) {
      if (holes_[k] == name) return static_cast<uint32_t>(k);
    }
    holes_.push_back(name);
    uses_.emplace_back();
    return static_cast<uint32_t>(holes_.size() - 1);
  }

  static void add_unique(std::vector<uint32_t>& v, uint32_t x) {
    for (uint32_t y : v) {
      if (y == x) return;
    }
    v.push_back(x);
  }

  size_t push(Node n) {
    nodes_.push_back(std::move(n));
    nodes_.back().end = static_cast<uint32_t>(nodes_.size());
    return nodes_.size() - 1;
  }

  void close(size_t at) {
    const uint32_t end = static_cast<uint32_t>(nodes_.size());
    nodes_[at].end = end;
    Run run = run_of(nodes_, static_cast<uint32_t>(at + 1), end);
    if (auto* open = std::get_if<Node::Open>(&nodes_[at].v)) open->contents = std::move(run);
    if (auto* repeat = std::get_if<Node::Repeat>(&nodes_[at].v)) repeat->body = std::move(run);
  }

  [[noreturn]] void malformed(const std::string& why) const {
    panic("malformed template: " + why + ": " + std::string(text_));
  }

  std::string_view text_;
  std::vector<Node>& nodes_;
  std::vector<std::string>& holes_;
  std::vector<Template::HoleUse>& uses_;
  uint32_t depth_ = 0;  // repetitions around what is being compiled
};

// What each hole holds during one expansion: its binding, and inside a repetition driven by it
// the element of the current round.
// When the binding holds its value and the hole's one appearance uses each token once (a single
// value outside any repetition, a list directly inside the one repetition it drives), the tokens
// are moved into the expansion: `owned` is the value (`owned_tree` tells when it is a single
// token), `owned_current` the element of the round.
// No member initializers: an expansion clears the slots of its template's holes alone, not all
// those kept on the stack.
struct Slot {
  const HoleValue* value;
  const TokenStream* current;
  TokenStream* owned;
  std::vector<TokenStream>* owned_list;
  TokenStream* owned_current;
  bool owned_tree;
};

class Expander {
 public:
  Expander(const std::vector<Node>& nodes, const std::vector<std::string>& names, Slot* slots,
           Span span)
      : nodes_(nodes), names_(names), slots_(slots), span_(span) {}

  // Template tokens are copied at the expansion's span, each made in place from its parts.
  void expand(uint32_t begin, uint32_t end, TokenStream& out) {
    std::vector<TokenTree>& trees = out.trees();
    const Node* const nodes = nodes_.data();
    for (uint32_t i = begin; i < end; i = nodes[i].end) {
      const Node& n = nodes[i];
      if (const Punct* p = std::get_if<Punct>(&n.v)) {
        trees.emplace_back(std::in_place_type<Punct>, p->ch, p->spacing, span_);
      } else if (const Ident* id = std::get_if<Ident>(&n.v)) {
        std::get<Ident>(trees.emplace_back(std::in_place_type<Ident>, *id).v).span = span_;
      } else if (const Node::Open* g = std::get_if<Node::Open>(&n.v)) {
        TokenStream inner;
        if (TokenStream* whole = sole_owned(i + 1, n.end)) {
          // A group of one hole whose tokens are ours (`{ #body }`) takes their storage whole.
          inner = std::move(*whole);
        } else {
          inner.reserve(measure(g->contents));
          expand(i + 1, n.end, inner);
        }
        trees.emplace_back(std::in_place_type<Group>, g->delimiter, std::move(inner), span_);
      } else if (const Node::Hole* hole = std::get_if<Node::Hole>(&n.v)) {
        expand_hole(hole->index, out);
      } else if (const Literal* l = std::get_if<Literal>(&n.v)) {
        std::get<Literal>(trees.emplace_back(std::in_place_type<Literal>, *l).v).span = span_;
      } else {
        const Node::Repeat& r = std::get<Node::Repeat>(n.v);
        rounds(r, [&](size_t k) {
          if (k > 0 && r.separator) {
            Punct sep = *r.separator;
            sep.span = span_;
            out.push(sep);
          }
          expand(i + 1, n.end, out);
        });
      }
    }
  }

  // Tokens the binding holds itself are moved out, once; borrowed ones are copied.
  void expand_hole(uint32_t h, TokenStream& out) {
    if (TokenTree* tree = single(h)) {
      part_before(out, tree);
      if (slots_[h].owned_tree) {
        out.trees().push_back(std::move(*tree));
      } else {
        out.trees().push_back(*tree);
      }
      return;
    }
    TokenStream* owned = owned_tokens(h);
    const TokenStream& held = owned != nullptr ? *owned : bound(h);
    part_before(out, held.empty() ? nullptr : &held[0]);
    if (owned != nullptr) {
      out.extend(std::move(*owned));
    } else {
      out.extend(held);
    }
  }

  // The template's lexer calls a punct joint when the `#` of a hole follows it. Tied to an
  // identifier, a literal or a group, a joint punct means nothing to the compiler, but it is no
  // longer what lexing the printed text would give, so the bridge could not hand it over as text:
  // it parts from what the hole holds (`next`, its first token) unless that starts with a punct
  // (`'` is a lifetime's). An empty hole leaves it as it is, for whatever comes after.
  static void part_before(TokenStream& out, const TokenTree* next) {
    if (out.empty() || next == nullptr || next->is_punct()) return;
    Punct* last = std::get_if<Punct>(&out.trees().back().v);
    if (last != nullptr && last->ch != '\'') last->spacing = Spacing::Alone;
  }

  // How many trees expanding `run` appends, so that a stream is sized once: grown a tree at a
  // time, it would move all it holds each time it doubles.
  size_t measure(const Run& run) {
    size_t count = run.fixed;
    for (uint32_t i : run.variable) {
      const Node& n = nodes_[i];
      if (const Node::Hole* hole = std::get_if<Node::Hole>(&n.v)) {
        count += single(hole->index) != nullptr ? 1 : bound(hole->index).size();
      } else {
        const Node::Repeat& r = std::get<Node::Repeat>(n.v);
        rounds(r, [&](size_t k) { count += (k > 0 && r.separator ? 1 : 0) + measure(r.body); });
      }
    }
    return count;
  }

 private:
  // The tokens a hole stands for here when they can be moved out of its binding; else null.
  TokenStream* owned_tokens(uint32_t h) const {
    const Slot& s = slots_[h];
    if (s.owned_current != nullptr) return s.owned_current;
    return s.current == nullptr ? s.owned : nullptr;
  }

  // Those tokens when the nodes [begin, end) are nothing but that hole.
  TokenStream* sole_owned(uint32_t begin, uint32_t end) const {
    if (begin == end || nodes_[begin].end != end) return nullptr;
    const Node::Hole* hole = std::get_if<Node::Hole>(&nodes_[begin].v);
    return hole != nullptr ? owned_tokens(hole->index) : nullptr;
  }

  // The one token a hole bound to a single token stands for; null for any other hole, and inside
  // a repetition it drives (whose element is a stream).
  TokenTree* single(uint32_t h) const {
    const Slot& s = slots_[h];
    return s.current == nullptr ? s.value->tree() : nullptr;
  }

  // The tokens a hole stands for here: its value, or inside a repetition it drives the element
  // of the round.
  const TokenStream& bound(uint32_t h) const {
    const Slot& s = slots_[h];
    if (s.current != nullptr) return *s.current;
    if (s.value->is_list()) {
      panic("template hole `#" + names_[h] + "` holds a list outside a repetition");
    }
    return s.value->tokens();
  }

  // Calls `round(k)` for each round of the repetition, with its driving holes set to their k-th
  // elements: the lists bound to holes not already fixed by an enclosing repetition drive it.
  template <class Round>
  void rounds(const Node::Repeat& r, Round round) {
    std::optional<size_t> len;
    for (uint32_t h : r.holes) {
      const Slot& s = slots_[h];
      if (s.current != nullptr || !s.value->is_list()) continue;
      size_t n = s.value->list().size();
      if (len && *len != n) {
        panic("template repetition over lists of different lengths at `#" + names_[h] + "`");
      }
      len = n;
    }
    if (!len) panic("template repetition without a list hole inside");
    const size_t first = driving_.size();
    for (uint32_t h : r.holes) {
      if (slots_[h].current == nullptr && slots_[h].value->is_list()) driving_.push_back(h);
    }
    const size_t last = driving_.size();
    for (size_t k = 0; k < *len; ++k) {
      for (size_t d = first; d < last; ++d) {
        Slot& s = slots_[driving_[d]];
        s.current = &s.value->list()[k];
        if (s.owned_list != nullptr) s.owned_current = &(*s.owned_list)[k];
      }
      round(k);
    }
    for (size_t d = first; d < last; ++d) {
      slots_[driving_[d]].current = nullptr;
      slots_[driving_[d]].owned_current = nullptr;
    }
    driving_.resize(first);
  }

  const std::vector<Node>& nodes_;
  const std::vector<std::string>& names_;
  Slot* slots_;
  // The holes driving the repetitions being expanded, innermost last.
  std::vector<uint32_t> driving_;
  Span span_;
};

}  // namespace

Template::Template(std::string_view text) {
  Result<TokenStream> lexed = lex(text);
  if (!lexed) panic("malformed template: " + lexed.error().to_string() + ": " + std::string(text));
  Compiler(text, nodes_, holes_, uses_).compile(*lexed, nullptr);
  top_ = run_of(nodes_, 0, static_cast<uint32_t>(nodes_.size()));
}

Template::~Template() = default;

HoleValue::HoleValue(const HoleValue&) = default;
HoleValue::HoleValue(HoleValue&&) noexcept = default;
HoleValue& HoleValue::operator=(const HoleValue&) = default;
HoleValue& HoleValue::operator=(HoleValue&&) noexcept = default;
HoleValue::~HoleValue() = default;

TokenStream Template::expand(std::initializer_list<Binding> bindings) const {
  TokenStream out;
  expand_into(out, Span::call_site(), bindings);
  return out;
}

TokenStream Template::expand_spanned(Span span, std::initializer_list<Binding> bindings) const {
  TokenStream out;
  expand_into(out, span, bindings);
  return out;
}

void Template::expand_into(TokenStream& out, Span span,
                           std::initializer_list<Binding> bindings) const {
  // Most templates have a few holes: their slots live on the stack.
  constexpr size_t kInlineSlots = 16;
  Slot inline_slots[kInlineSlots];
  std::vector<Slot> heap_slots;
  Slot* slots = inline_slots;
  if (holes_.size() > kInlineSlots) {
    heap_slots.resize(holes_.size());
    slots = heap_slots.data();
  }
  for (size_t h = 0; h < holes_.size(); ++h) {
    slots[h] = Slot{};
    for (const Binding& b : bindings) {
      if (b.name == holes_[h]) {
        slots[h].value = &b.value;
        break;
      }
    }
    if (slots[h].value == nullptr) panic("template hole `#" + holes_[h] + "` has no binding");
    if (uses_[h].count == 1) {
      if (uses_[h].depth == 0) {
        slots[h].owned = slots[h].value->owned_tokens();
        slots[h].owned_tree = slots[h].value->tree() != nullptr;
      }
      if (uses_[h].depth == 1) slots[h].owned_list = slots[h].value->owned_list();
    }
  }
  Expander expander(nodes_, holes_, slots, span);
  const uint32_t end = static_cast<uint32_t>(nodes_.size());
  // Sized once, but geometrically: callers append expansions to one stream in a loop, and an
  // exact size each time would make that quadratic.
  std::vector<TokenTree>& trees = out.trees();
  const size_t need = trees.size() + expander.measure(top_);
  if (need > trees.capacity()) trees.reserve(std::max(need, 2 * trees.capacity()));
  expander.expand(0, end, out);
}

Ident ident(std::string_view text, Span span) {
  if (text.size() > 2 && text.substr(0, 2) == "r#") {
    return Ident(std::string(text.substr(2)), span, true);
  }
  return Ident(std::string(text), span);
}

}  // namespace syntax

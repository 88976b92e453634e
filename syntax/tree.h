// Syntax tree of a derive input and of the Rust fragments written inside attribute values.
// Every node keeps the tokens it was parsed from (punctuation, keywords, delimiter spans), so
// printing a node gives back the same tokens with the same spans; nodes built by the core print
// the tokens their fields say.
#pragma once

#include <array>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/token.h"

namespace syntax {

// An owning pointer with value semantics (copies deep), for the recursive nodes. It keeps a plain
// pointer rather than a std::unique_ptr because every file of the core includes this header and
// <memory> is among the costliest standard headers to compile; the node's `new` and `delete` are
// here and nowhere else. A moved-from box is empty, as a moved-from unique_ptr would be.
template <class T>
class Box {
 public:
  Box() : p_(new T()) {}
  Box(T v) : p_(new T(std::move(v))) {}
  Box(const Box& o) : p_(new T(*o.p_)) {}
  Box(Box&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // The old node goes only after the new one is in place: `o` may live inside it.
  Box& operator=(const Box& o) {
    if (this != &o) reset(new T(*o.p_));
    return *this;
  }
  Box& operator=(Box&& o) noexcept {
    reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  ~Box() { delete p_; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_; }
  const T* operator->() const { return p_; }
  T* get() { return p_; }
  const T* get() const { return p_; }

 private:
  void reset(T* p) {
    T* old = p_;
    p_ = p;
    delete old;
  }
  T* p_;
};

// The std::variant of the tree's sum nodes. Copying, moving or destroying a variant instantiates
// the same for each alternative, and through them for the whole tree below; a plain std::variant
// member would have every file that handles nodes compile all of that again. The special members
// of this one are defined once, at the end of this header, and compiled in tree.cc only (see the
// list there). Otherwise it is the std::variant: `std::get_if`, `std::visit`, `index()`, converting
// construction and assignment of an alternative work on it as they do on its base.
template <class... Ts>
struct NodeVariant : std::variant<Ts...> {
  using std::variant<Ts...>::variant;
  using std::variant<Ts...>::operator=;
  NodeVariant();
  NodeVariant(const NodeVariant& o);
  NodeVariant(NodeVariant&& o) noexcept;
  NodeVariant& operator=(const NodeVariant& o);
  NodeVariant& operator=(NodeVariant&& o) noexcept;
  ~NodeVariant();
};

// `::`, `->`, `=>` and the like: several punctuation tokens, the first ones joint.
template <size_t N>
using Puncts = std::array<Punct, N>;
using Colon2 = Puncts<2>;
using RArrow = Puncts<2>;

// Items with separators between them: `seps.size()` is `items.size()` (trailing separator) or
// `items.size() - 1` (none), or 0 when empty.
// Like NodeVariant, its special members are compiled once, in tree_lists.cc, for the lists of
// the tree.
template <class T, class Sep = Punct>
struct Punctuated {
  std::vector<T> items;
  std::vector<Sep> seps;

  Punctuated();
  // `{items, seps}`, as the members would be initialized.
  Punctuated(std::vector<T> items_, std::vector<Sep> seps_ = {})
      : items(std::move(items_)), seps(std::move(seps_)) {}
  Punctuated(const Punctuated& o);
  Punctuated(Punctuated&& o) noexcept;
  Punctuated& operator=(const Punctuated& o);
  Punctuated& operator=(Punctuated&& o) noexcept;
  ~Punctuated();

  bool empty() const { return items.empty(); }
  size_t size() const { return items.size(); }
  bool trailing() const { return !items.empty() && seps.size() == items.size(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  T& back() { return items.back(); }
  const T& back() const { return items.back(); }
  // Appends an item, first adding a separator `sep` after the previous item when it has none.
  void push(T item, Sep sep) {
    if (!items.empty() && seps.size() < items.size()) seps.push_back(std::move(sep));
    items.push_back(std::move(item));
  }
};

struct Type;
struct Path;
struct TypeParamBound;

// The invisible groups (delimiter none) a node arrived in, by their spans, outermost first: a
// `macro_rules!` expansion hands each `meta`, `vis`, `literal`, `expr`, `lifetime`, `ty` and
// `path` fragment over in one. Reading looks through them; printing puts them back around the
// node's tokens, as the compiler wants them.
using InvisibleGroups = std::vector<Span>;

// `'a`: a joint `'` followed by an identifier. Ordered and compared by the name without `'`.
struct Lifetime {
  Punct apostrophe{'\'', Spacing::Joint, Span::call_site()};
  Ident ident;
  InvisibleGroups groups{};  // a `lifetime` fragment

  Lifetime() = default;
  // From text such as "'a" or "'__a"; every token at `span`.
  Lifetime(std::string_view text, Span span);
  std::string to_string() const { return "'" + ident.text; }
  friend bool operator==(const Lifetime& a, const Lifetime& b) { return a.ident == b.ident; }
  friend bool operator<(const Lifetime& a, const Lifetime& b) {
    return a.ident.text < b.ident.text;
  }
};

// An expression kept as its tokens: array lengths, const arguments, discriminants, const defaults.
struct Expr {
  TokenStream tokens;
};

// ---- Paths ----------------------------------------------------------------------------------

struct AssocType;   // `Item = T` in generic arguments
struct Constraint;  // `Item: Bound` in generic arguments

struct GenericArgument {
  NodeVariant<Lifetime, Box<Type>, Expr, Box<AssocType>, Box<Constraint>> v;
};

// `<...>`, or `::<...>` in an expression path. An empty `<>` is an AngleBracketed with no args.
struct AngleBracketedArgs {
  std::optional<Colon2> colon2;
  Punct lt;
  Punctuated<GenericArgument> args;
  Punct gt;
};

struct ReturnType {
  std::optional<RArrow> arrow;  // absent: no return type written
  std::optional<Box<Type>> ty;
};

// `Fn(A, B) -> C`
struct ParenthesizedArgs {
  Span paren;
  Punctuated<Type> inputs;
  ReturnType output;
};

struct PathArguments {
  NodeVariant<std::monostate, AngleBracketedArgs, ParenthesizedArgs> v;
  bool is_none() const { return v.index() == 0; }
  // No arguments, or an empty `<>`.
  bool is_empty() const;
};

struct PathSegment {
  Ident ident;
  PathArguments arguments;
};

struct Path {
  std::optional<Colon2> leading_colon;
  Punctuated<PathSegment, Colon2> segments;
  InvisibleGroups groups{};  // a `path` fragment (or a `ty` one naming a path) standing for a path

  // One segment per name, no leading `::`, no arguments, every token at `span`:
  // from_idents({"_korvu", "private", "de"}, s).
  static Path from_idents(const std::vector<std::string>& names, Span span);
  static Path from_ident(Ident ident);
  // Appends a segment `ident` with a `::` at the ident's span.
  void push(Ident ident);
  bool is_ident(std::string_view name) const;  // one plain segment, no `::`, no arguments
};

// `<T as Trait>` before a path: the qualified self is kept apart from the segments that follow,
// which start with the `::` after `>` (stored as the path's leading colon).
struct QSelf {
  Punct lt;
  Box<Type> ty;
  std::optional<Ident> as_kw;
  std::optional<Box<Path>> trait_path;
  Punct gt;
};

struct AssocType {
  Ident ident;
  std::optional<AngleBracketedArgs> generics;
  Punct eq;
  Box<Type> ty;
};

struct Constraint {
  Ident ident;
  std::optional<AngleBracketedArgs> generics;
  Punct colon;
  Punctuated<TypeParamBound> bounds;  // separated by `+`
};

// ---- Generics -------------------------------------------------------------------------------

struct Attribute;
struct LifetimeParam;

// `for<'a, 'b>`
struct BoundLifetimes {
  Ident for_kw;
  Punct lt;
  Punctuated<LifetimeParam> lifetimes;
  Punct gt;
};

struct TraitBound {
  std::optional<Span> paren;         // `(?Sized)` written in parentheses
  std::optional<Punct> tilde_const;  // the `~` of `~const`
  std::optional<Ident> const_kw;     // its `const` (printed at the `~`'s span when absent)
  std::optional<Punct> question;     // `?Sized`
  std::optional<BoundLifetimes> lifetimes;
  Path path;
};

struct TypeParamBound {
  NodeVariant<TraitBound, Lifetime> v;
};

struct LifetimeParam {
  std::vector<Attribute> attrs;
  Lifetime lifetime;
  std::optional<Punct> colon;
  Punctuated<Lifetime> bounds;  // separated by `+`
};

struct TypeParam {
  std::vector<Attribute> attrs;
  Ident ident;
  std::optional<Punct> colon;
  Punctuated<TypeParamBound> bounds;  // separated by `+`
  std::optional<Punct> eq;
  std::optional<Box<Type>> default_;
};

struct ConstParam {
  std::vector<Attribute> attrs;
  Ident const_kw;
  Ident ident;
  Punct colon;
  Box<Type> ty;
  std::optional<Punct> eq;
  std::optional<Expr> default_;
};

struct GenericParam {
  NodeVariant<LifetimeParam, TypeParam, ConstParam> v;
};

struct PredicateType {
  std::optional<BoundLifetimes> lifetimes;
  Box<Type> bounded_ty;
  Punct colon;
  Punctuated<TypeParamBound> bounds;  // separated by `+`
};

struct PredicateLifetime {
  Lifetime lifetime;
  Punct colon;
  Punctuated<Lifetime> bounds;  // separated by `+`
};

struct WherePredicate {
  NodeVariant<PredicateType, PredicateLifetime> v;
};

struct WhereClause {
  Ident where_kw;
  Punctuated<WherePredicate> predicates;  // prints nothing at all when empty
};

struct Generics {
  std::optional<Punct> lt;  // absent when no `<...>` is written
  Punctuated<GenericParam> params;
  std::optional<Punct> gt;
  std::optional<WhereClause> where_clause;

  // The where clause, created (with a `where` at the call site) when absent.
  WhereClause& make_where_clause();
};

// ---- Types ----------------------------------------------------------------------------------

struct TypePath {
  std::optional<QSelf> qself;
  Path path;
};
struct TypeReference {
  Punct and_;
  std::optional<Lifetime> lifetime;
  std::optional<Ident> mut_kw;
  Box<Type> elem;
};
struct TypePtr {
  Punct star;
  Ident const_or_mut;
  Box<Type> elem;
};
struct TypeSlice {
  Span bracket;
  Box<Type> elem;
};
struct TypeArray {
  Span bracket;
  Box<Type> elem;
  Punct semi;
  Expr len;
};
struct TypeTuple {
  Span paren;
  Punctuated<Type> elems;  // `(T,)` has a trailing comma, `()` none
};
struct TypeParen {
  Span paren;
  Box<Type> elem;
};
// A type inside an invisible-delimiter group, as a `macro_rules!` expansion hands it over.
struct TypeGroup {
  Span group;
  Box<Type> elem;
};
struct BareFnArg {
  std::vector<Attribute> attrs;
  std::optional<std::pair<Ident, Punct>> name;  // `x:` or `_:`
  Box<Type> ty;
};
struct Abi {
  Ident extern_kw;
  std::optional<Literal> name;
  InvisibleGroups groups{};  // around the name: a `literal` fragment
};
struct TypeBareFn {
  std::optional<BoundLifetimes> lifetimes;
  std::optional<Ident> unsafe_kw;
  std::optional<Abi> abi;
  Ident fn_kw;
  Span paren;
  Punctuated<BareFnArg> inputs;
  std::optional<Puncts<3>> variadic;  // `...`
  ReturnType output;
};
struct TypeNever {
  Punct bang;
};
struct TypeInfer {
  Ident underscore;
};
struct TypeTraitObject {
  std::optional<Ident> dyn_kw;
  Punctuated<TypeParamBound> bounds;  // separated by `+`
};
struct TypeImplTrait {
  Ident impl_kw;
  Punctuated<TypeParamBound> bounds;  // separated by `+`
};
struct TypeMacro {
  Path path;
  Punct bang;
  Group body;  // kept verbatim
};

struct Type {
  NodeVariant<TypePath, TypeReference, TypePtr, TypeSlice, TypeArray, TypeTuple, TypeParen,
              TypeGroup, TypeBareFn, TypeNever, TypeInfer, TypeTraitObject, TypeImplTrait,
              TypeMacro>
      v;

  template <class K>
  const K* as() const {
    return std::get_if<K>(&v);
  }
  template <class K>
  K* as() {
    return std::get_if<K>(&v);
  }
};

// ---- Attributes and meta items --------------------------------------------------------------

// A literal with its kind; a string literal's value has its escapes resolved.
struct Lit {
  enum class Kind : uint8_t { Str, ByteStr, Byte, Char, Int, Float, Bool };
  Kind kind = Kind::Str;
  TokenTree token = Literal{};  // a Literal, or the Ident `true`/`false` for Kind::Bool
  InvisibleGroups groups{};     // a `literal` or `expr` fragment

  Span span() const { return token.span(); }
};

// A string literal: its token and decoded value.
struct LitStr {
  Literal token;
  std::string value_;

  LitStr() = default;
  // A new literal with this value (escaped as needed) at `span`.
  LitStr(std::string value, Span span);
  const std::string& value() const { return value_; }
  Span span() const { return token.span; }
};

struct NestedMeta;

struct MetaList {
  Span paren;
  Punctuated<NestedMeta> nested;
};
struct MetaNameValue {
  Punct eq;
  Lit lit;
};

// `path`, `path(nested, ...)` or `path = lit`.
struct Meta {
  Path path;
  NodeVariant<std::monostate, MetaList, MetaNameValue> form;
  InvisibleGroups groups{};  // a `meta` fragment

  bool is_word() const { return form.index() == 0; }
  const MetaList* list() const { return std::get_if<MetaList>(&form); }
  const MetaNameValue* name_value() const { return std::get_if<MetaNameValue>(&form); }
};

struct NestedMeta {
  NodeVariant<Box<Meta>, Lit> v;
  const Meta* meta() const {
    auto* m = std::get_if<Box<Meta>>(&v);
    return m ? m->get() : nullptr;
  }
  const Lit* lit() const { return std::get_if<Lit>(&v); }
};

// `#[path rest]` (outer) or `#![path rest]` (inner). A doc comment arrives as `#[doc = "..."]`.
struct Attribute {
  Punct pound;
  std::optional<Punct> bang;
  Span bracket;
  Span bracket_close;  // the `]`, where an error at the end of the contents points
  Path path;           // parsed mod-style: keywords allowed as segments, no generic arguments
  TokenStream rest;    // the tokens after the path inside the brackets
  // Around the path and the rest: `#[$m]` with a `meta` fragment.
  InvisibleGroups groups{};
};

// ---- Items ----------------------------------------------------------------------------------

// `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`, `crate`, or nothing.
struct Visibility {
  struct Inherited {};
  struct Public {
    Ident pub_kw;
  };
  struct Crate {
    Ident crate_kw;
  };
  struct Restricted {
    Ident pub_kw;
    Span paren;
    std::optional<Ident> in_kw;
    Path path;
  };
  NodeVariant<Inherited, Public, Crate, Restricted> v;
  InvisibleGroups groups{};  // a `vis` fragment; an empty one is Inherited
};

struct Field {
  std::vector<Attribute> attrs;
  Visibility vis;
  std::optional<Ident> ident;  // absent for an unnamed field
  std::optional<Punct> colon;
  Type ty;
};

struct Fields {
  enum class Kind : uint8_t { Named, Unnamed, Unit };
  Kind kind = Kind::Unit;
  Span group;  // the brace or parenthesis group; unused for Unit
  Punctuated<Field> fields;
};

struct Variant {
  std::vector<Attribute> attrs;
  Ident ident;
  Fields fields;
  std::optional<std::pair<Punct, Expr>> discriminant;  // `= expr`
};

struct DataStruct {
  Ident struct_kw;
  Fields fields;
  std::optional<Punct> semi;  // after a tuple or unit struct
};
struct DataEnum {
  Ident enum_kw;
  Span brace;
  Punctuated<Variant> variants;
};
struct DataUnion {
  Ident union_kw;
  Fields fields;  // always Named
};

struct DeriveInput {
  std::vector<Attribute> attrs;
  Visibility vis;
  Ident ident;
  Generics generics;
  NodeVariant<DataStruct, DataEnum, DataUnion> data;

  // The `struct`, `enum` or `union` keyword token.
  const Ident& keyword() const;
};

// `path` or `<Q as Trait>::path`, as written where an expression is expected; generic arguments
// take the turbofish `::<...>`.
struct ExprPath {
  std::optional<QSelf> qself;
  Path path;
};

// One or more lifetimes separated by `+`, as in `borrow = "'a + 'b"`.
struct BorrowedLifetimes {
  Punctuated<Lifetime> lifetimes;
};

// ---- Special members compiled once ---------------------------------------------------------
//
// Defined here, declared `extern` for the variants and lists of the tree, and explicitly
// instantiated in tree.cc and tree_lists.cc, so that other files call them rather than compiling
// them again. A variant or list that is not in these lists still works: it is compiled in every
// file that uses it, as a std::variant would be; add it here and in those files when it is common.

template <class... Ts>
NodeVariant<Ts...>::NodeVariant() = default;
template <class... Ts>
NodeVariant<Ts...>::NodeVariant(const NodeVariant&) = default;
template <class... Ts>
NodeVariant<Ts...>::NodeVariant(NodeVariant&&) noexcept = default;
template <class... Ts>
NodeVariant<Ts...>::~NodeVariant() = default;
// The assignments are a construction then a move: std::variant's own would also compile the copy
// and move assignment of every alternative, and of the lists inside them. The value is moved out
// of `o` before this one is destroyed, since `o` may be part of it (`t = std::move(*paren.elem)`).
template <class... Ts>
NodeVariant<Ts...>& NodeVariant<Ts...>::operator=(const NodeVariant& o) {
  return *this = NodeVariant(o);
}
template <class... Ts>
NodeVariant<Ts...>& NodeVariant<Ts...>::operator=(NodeVariant&& o) noexcept {
  NodeVariant moved(std::move(o));
  this->~NodeVariant();
  ::new (static_cast<void*>(this)) NodeVariant(std::move(moved));
  return *this;
}

template <class T, class Sep>
Punctuated<T, Sep>::Punctuated() = default;
template <class T, class Sep>
Punctuated<T, Sep>::Punctuated(const Punctuated&) = default;
template <class T, class Sep>
Punctuated<T, Sep>::Punctuated(Punctuated&&) noexcept = default;
template <class T, class Sep>
Punctuated<T, Sep>& Punctuated<T, Sep>::operator=(const Punctuated& o) {
  return *this = Punctuated(o);  // as for NodeVariant: no copy assignment of the items
}
template <class T, class Sep>
Punctuated<T, Sep>& Punctuated<T, Sep>::operator=(Punctuated&&) noexcept = default;
template <class T, class Sep>
Punctuated<T, Sep>::~Punctuated() = default;

extern template struct NodeVariant<Lifetime, Box<Type>, Expr, Box<AssocType>, Box<Constraint>>;
extern template struct NodeVariant<std::monostate, AngleBracketedArgs, ParenthesizedArgs>;
extern template struct NodeVariant<TraitBound, Lifetime>;
extern template struct NodeVariant<LifetimeParam, TypeParam, ConstParam>;
extern template struct NodeVariant<PredicateType, PredicateLifetime>;
extern template struct NodeVariant<TypePath, TypeReference, TypePtr, TypeSlice, TypeArray,
                                   TypeTuple, TypeParen, TypeGroup, TypeBareFn, TypeNever,
                                   TypeInfer, TypeTraitObject, TypeImplTrait, TypeMacro>;
extern template struct NodeVariant<std::monostate, MetaList, MetaNameValue>;
extern template struct NodeVariant<Box<Meta>, Lit>;
extern template struct NodeVariant<Visibility::Inherited, Visibility::Public, Visibility::Crate,
                                   Visibility::Restricted>;
extern template struct NodeVariant<DataStruct, DataEnum, DataUnion>;

extern template struct Punctuated<GenericArgument>;
extern template struct Punctuated<Type>;
extern template struct Punctuated<PathSegment, Colon2>;
extern template struct Punctuated<TypeParamBound>;
extern template struct Punctuated<LifetimeParam>;
extern template struct Punctuated<Lifetime>;
extern template struct Punctuated<GenericParam>;
extern template struct Punctuated<WherePredicate>;
extern template struct Punctuated<BareFnArg>;
extern template struct Punctuated<NestedMeta>;
extern template struct Punctuated<Field>;
extern template struct Punctuated<Variant>;

}  // namespace syntax

/*
 * Generates the code that maps a key or a tag to one entry of a list. For the generated key type,
 * `unknown_keys` first decides what an unknown name becomes; `deserialize_generated_identifier`
 * then prints the enum, its visitor and its impl, and has `deserialize_identifier` fill in the
 * visitor's methods. That last function also works alone for another target type. Capturing keys
 * for flattened fields changes several pieces at once, the enum's lifetime, its extra case and the
 * visitor methods, and these must agree.
 */
#include "src/de/identifier.h"

#include <utility>

#include "syntax/literal.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Template;
using syntax::TokenStream;

namespace {

// What an unknown name becomes in the generated `__Field`.
struct UnknownKeys {
  TokenStream extra_variant;               // the case added to `__Field`, or nothing
  std::optional<TokenStream> fallthrough;  // the value an unknown name gives, or an error
};

// The first rule that applies wins: capture for flattened fields, then the `other` entry, then an
// error, then ignoring. `other` is used as an index without a check, so it must lie inside
// `entries`.
UnknownKeys unknown_keys(const std::vector<IdentifierEntry>& entries, const attr::Container& cattrs,
                         bool is_variant, std::optional<size_t> other) {
  // This case borrows from the input, which is why `__Field` takes a `'de` parameter whenever it
  // is present.
  static const Template capture_case("__other(_korvu::private::de::Content<'de>),");
  // By the time this runs `__value` must already be a `Content`; the visitor methods rebind it
  // just before the fallthrough.
  static const Template capture("_korvu::export::Ok(__Field::__other(__value))");
  static const Template to_entry("_korvu::export::Ok(__Field::#ident)");
  static const Template ignore_case("__ignore,");
  static const Template ignore("_korvu::export::Ok(__Field::__ignore)");
  // Capture comes before `deny_unknown_fields`: the map body rejects the keys that no flattened
  // field takes, once they have all been offered.
  if (!is_variant && cattrs.has_flatten()) return {capture_case.expand(), capture.expand()};
  // No case is added here, because the entry is already among the enum's own.
  if (other) return {{}, to_entry.expand({{"ident", entries[*other].ident}})};
  // An empty fallthrough makes `deserialize_identifier` print an error. An unknown variant takes
  // this path whatever `deny_unknown_fields` says, since there is no value to build without a
  // variant.
  if (is_variant || cattrs.deny_unknown_fields()) return {{}, std::nullopt};
  // The name itself is dropped; the `_` arm of the map loop then reads and discards the value.
  return {ignore_case.expand(), ignore.expand()};
}

// The methods of a capturing key visitor that keep a primitive key as it came: a flattened field
// may know it as any kind of key.
const std::vector<TokenStream>& capture_methods() {
  static const std::vector<TokenStream> methods = [] {
    static const Template method(
        "fn #method<__E>(self, __value: #ty) -> _korvu::export::Result<Self::Value, __E>"
        "where __E: _korvu::de::Error,"
        "{ _korvu::export::Ok(__Field::__other(_korvu::private::de::Content::#case(__value))) }");
    // Each row is the visitor method, its argument type and the `Content` case, so the `u8` row
    // prints a `visit_u8` that returns `Content::U8(__value)` inside `__other`. Unit is not a row
    // because its method takes no value; `capture_rest` spells it out.
    static constexpr const char* kTable[][3] = {
        {"visit_bool", "bool", "Bool"}, {"visit_i8", "i8", "I8"},    {"visit_i16", "i16", "I16"},
        {"visit_i32", "i32", "I32"},    {"visit_i64", "i64", "I64"}, {"visit_u8", "u8", "U8"},
        {"visit_u16", "u16", "U16"},    {"visit_u32", "u32", "U32"}, {"visit_u64", "u64", "U64"},
        {"visit_f32", "f32", "F32"},    {"visit_f64", "f64", "F64"}, {"visit_char", "char", "Char"},
    };
    std::vector<TokenStream> out;
    for (const auto& row : kTable) {
      out.push_back(method.expand({{"method", syntax::ident(row[0])},
                                   {"ty", syntax::ident(row[1])},
                                   {"case", syntax::ident(row[2])}}));
    }
    return out;
  }();
  return methods;
}

}  // namespace

// Two entries `__field0` and `__field1` give `enum __Field { __field0, __field1, __ignore, }` by
// default, and `__other(Content<'de>)` in place of `__ignore` when capturing. With no entries and
// unknown fields denied, the enum has no case at all, which the one-key form of the map body
// relies on.
CodeFragment deserialize_generated_identifier(const std::vector<IdentifierEntry>& entries,
                                              const attr::Container& cattrs, bool is_variant,
                                              std::optional<size_t> other) {
  static const Template items(
      "#[allow(non_camel_case_types)]"
      "enum __Field #lt { #(#idents,)* #extra }"
      "struct __FieldVisitor;"
      "impl<'de> _korvu::de::Visitor<'de> for __FieldVisitor {"
      "  type Value = __Field #lt;"
      "  #methods"
      "}"
      "impl<'de> _korvu::Deserialize<'de> for __Field #lt {"
      "  #[inline]"
      "  fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>"
      "  where __D: _korvu::Deserializer<'de>,"
      "  { _korvu::Deserializer::deserialize_identifier(__deserializer, __FieldVisitor) }"
      "}");
  static const Template de_lifetime("<'de>");
  static const Template field_target("__Field");
  // This must stay the same test as the first one in `unknown_keys`: it adds the lifetime that the
  // `__other` case needs and selects the methods that build that case.
  const bool collect = !is_variant && cattrs.has_flatten();
  UnknownKeys unknown = unknown_keys(entries, cattrs, is_variant, other);
  std::vector<TokenStream> idents;
  idents.reserve(entries.size());
  for (const IdentifierEntry& e : entries) idents.push_back(syntax::tokens_of(e.ident));
  CodeFragment methods = deserialize_identifier(field_target.expand(), entries, is_variant,
                                                unknown.fallthrough, collect);
  return CodeFragment::block(items.expand({{"lt", collect ? de_lifetime.expand() : TokenStream()},
                                           {"idents", std::move(idents)},
                                           {"extra", std::move(unknown.extra_variant)},
                                           {"methods", fragment::Stmts{std::move(methods)}}}));
}

// Listed names are matched first, and `arm` answers the rest. When `collect_other_fields` is set,
// the printed methods name `__Field::__other` directly instead of going through `target`, so it
// suits the generated key type alone, and `fallthrough` must be given and must accept a `Content`.
CodeFragment deserialize_identifier(const syntax::TokenStream& target,
                                    const std::vector<IdentifierEntry>& entries, bool is_variant,
                                    const std::optional<syntax::TokenStream>& fallthrough,
                                    bool collect_other_fields) {
  static const Template expecting(
      "fn expecting(&self, __formatter: &mut _korvu::export::Formatter)"
      "  -> _korvu::export::fmt::Result"
      "{ _korvu::export::Formatter::write_str(__formatter, #text) }");
  static const Template visit_u64(
      "fn visit_u64<__E>(self, __value: u64) -> _korvu::export::Result<Self::Value, __E>"
      "where __E: _korvu::de::Error,"
      "{"
      "  match __value {"
      "    #(#indexes => _korvu::export::Ok(#target::#idents),)*"
      "    _ => _korvu::export::Err(_korvu::de::Error::invalid_value("
      "        _korvu::de::Unexpected::Unsigned(__value), &#msg,)),"
      "  }"
      "}");
  // The borrowed forms hold on to the `'de` data, so an unknown key is kept as `Content::Str` or
  // `Content::Bytes` without a copy. Names are still matched before anything is captured.
  static const Template capture_rest(
      "#(#methods)*"
      "fn visit_unit<__E>(self) -> _korvu::export::Result<Self::Value, __E>"
      "where __E: _korvu::de::Error,"
      "{ _korvu::export::Ok(__Field::__other(_korvu::private::de::Content::Unit)) }"
      "fn visit_borrowed_str<__E>(self, __value: &'de str)"
      "  -> _korvu::export::Result<Self::Value, __E>"
      "where __E: _korvu::de::Error,"
      "{"
      "  match __value {"
      "    #(#names => _korvu::export::Ok(#target::#name_idents),)*"
      "    _ => { let __value = _korvu::private::de::Content::Str(__value); #arm }"
      "  }"
      "}"
      "fn visit_borrowed_bytes<__E>(self, __value: &'de [u8])"
      "  -> _korvu::export::Result<Self::Value, __E>"
      "where __E: _korvu::de::Error,"
      "{"
      "  match __value {"
      "    #(#byte_names => _korvu::export::Ok(#target::#name_idents),)*"
      "    _ => { let __value = _korvu::private::de::Content::Bytes(__value); #arm }"
      "  }"
      "}");
  // The optional statements shadow `__value` and therefore have to stand before `#arm`, which uses
  // the shadowed value. At most one of the two in `visit_bytes` is printed, as text is for errors
  // and capture is for collecting.
  static const Template visit_names(
      "fn visit_str<__E>(self, __value: &str) -> _korvu::export::Result<Self::Value, __E>"
      "where __E: _korvu::de::Error,"
      "{"
      "  match __value {"
      "    #(#names => _korvu::export::Ok(#target::#name_idents),)*"
      "    _ => { #str_capture #arm }"
      "  }"
      "}"
      "fn visit_bytes<__E>(self, __value: &[u8]) -> _korvu::export::Result<Self::Value, __E>"
      "where __E: _korvu::de::Error,"
      "{"
      "  match __value {"
      "    #(#byte_names => _korvu::export::Ok(#target::#name_idents),)*"
      "    _ => { #bytes_to_str #bytes_capture #arm }"
      "  }"
      "}");
  // The argument lives no longer than the call, so a captured key has to be copied into an owned
  // `Content`.
  static const Template str_capture(
      "let __value = _korvu::private::de::Content::String("
      "    _korvu::export::ToString::to_string(__value));");
  static const Template bytes_capture(
      "let __value = _korvu::private::de::Content::ByteBuf(__value.to_vec());");
  // An unknown byte name is reported as text.
  static const Template bytes_to_str("let __value = &_korvu::export::from_utf8_lossy(__value);");
  // The two errors refer to `VARIANTS` and `FIELDS`, which must be in scope where the generated
  // code lands.
  static const Template unknown_variant(
      "_korvu::export::Err(_korvu::de::Error::unknown_variant(__value, VARIANTS))");
  static const Template unknown_field(
      "_korvu::export::Err(_korvu::de::Error::unknown_field(__value, FIELDS))");

  // The accepted names: every entry's names, in entry order; each names its entry's variant.
  std::vector<TokenStream> names;
  // The three lists run in parallel, one element per accepted name. An entry `__field0` accepted
  // as "id" and "a" adds both names and `__field0` twice. `aliases` already includes the
  // deserialize name, so `name` is not read here. If two entries share a name the earlier one gets
  // it, since Rust takes the first matching arm.
  std::vector<TokenStream> byte_names;
  std::vector<TokenStream> name_idents;
  for (const IdentifierEntry& e : entries) {
    for (const std::string& name : e.aliases) {
      names.push_back(syntax::tokens_of(syntax::lit_str(name)));
      byte_names.push_back(syntax::tokens_of(syntax::lit_byte_str(name)));
      name_idents.push_back(syntax::tokens_of(e.ident));
    }
  }

  TokenStream arm;
  if (fallthrough) {
    arm = *fallthrough;
  } else {
    arm = (is_variant ? unknown_variant : unknown_field).expand();
  }
  const char* word = is_variant ? "variant" : "field";

  TokenStream out = expecting.expand(
      {{"text", syntax::lit_str(is_variant ? "variant identifier" : "field identifier")}});
  if (collect_other_fields) {
    // Every primitive key is kept, integers included: only names are matched.
    capture_rest.expand_into(out, syntax::Span::call_site(),
                             {{"methods", capture_methods()},
                              {"target", target},
                              {"names", names},
                              {"byte_names", byte_names},
                              {"name_idents", name_idents},
                              {"arm", arm}});
  } else {
    // A number is the position in the entry list; it never falls through, even where an
    // unknown name does.
    std::vector<TokenStream> indexes;
    std::vector<TokenStream> idents;
    indexes.reserve(entries.size());
    idents.reserve(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
      // Positions count the entries passed in, not the numbers in their idents: for `__field0` and
      // `__field2`, the number 1 gives `__field2`.
      indexes.push_back(syntax::tokens_of(syntax::lit_u64(k)));
      idents.push_back(syntax::tokens_of(entries[k].ident));
    }
    // Three field entries give "field index 0 <= i < 3", so the upper bound is exclusive.
    const std::string msg = std::string(word) + " index 0 <= i < " + std::to_string(entries.size());
    visit_u64.expand_into(out, syntax::Span::call_site(),
                          {{"indexes", std::move(indexes)},
                           {"target", target},
                           {"idents", std::move(idents)},
                           {"msg", syntax::lit_str(msg)}});
  }
  // The text form is needed just where the arm is the unknown-name error, which reports `__value`.
  const bool text_error = !fallthrough && !collect_other_fields;
  // The name lists are moved here, so this expansion must come after `capture_rest`, which uses
  // them too.
  visit_names.expand_into(
      out, syntax::Span::call_site(),
      {{"names", std::move(names)},
       {"target", target},
       {"name_idents", std::move(name_idents)},
       {"str_capture", collect_other_fields ? str_capture.expand() : TokenStream()},
       {"arm", arm},
       {"byte_names", std::move(byte_names)},
       {"bytes_to_str", text_error ? bytes_to_str.expand() : TokenStream()},
       {"bytes_capture", collect_other_fields ? bytes_capture.expand() : TokenStream()}});
  return CodeFragment::block(std::move(out));
}

}  // namespace korvu::de

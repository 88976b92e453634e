#include "src/internals/case.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "syntax/panic.h"
#include "syntax/utf8.h"

namespace korvu::internals {
namespace {

// Code points with the Unicode property Uppercase (general category Lu plus Other_Uppercase,
// such as the Roman numerals and the circled letters), Unicode 17: the version of the Rust
// toolchain we build against, so that every capital the compiler accepts in a name starts a
// word. Each entry covers `lo`, `lo + step`, ... up to `hi`; the step of 2 packs the alternating
// capital/small pairs of the Latin, Greek and Cyrillic extension blocks. We keep our own table so
// that the result does not depend on the C library's locale.
struct UpperRange {
  uint32_t lo;
  uint32_t hi;
  uint32_t step;
};
constexpr UpperRange kUppercase[] = {
    {0x0041, 0x005A, 1},   {0x00C0, 0x00D6, 1},   {0x00D8, 0x00DE, 1},   {0x0100, 0x0136, 2},
    {0x0139, 0x0147, 2},   {0x014A, 0x0178, 2},   {0x0179, 0x017D, 2},   {0x0181, 0x0182, 1},
    {0x0184, 0x0186, 2},   {0x0187, 0x0189, 2},   {0x018A, 0x018B, 1},   {0x018E, 0x0191, 1},
    {0x0193, 0x0194, 1},   {0x0196, 0x0198, 1},   {0x019C, 0x019D, 1},   {0x019F, 0x01A0, 1},
    {0x01A2, 0x01A6, 2},   {0x01A7, 0x01A9, 2},   {0x01AC, 0x01AE, 2},   {0x01AF, 0x01B1, 2},
    {0x01B2, 0x01B3, 1},   {0x01B5, 0x01B7, 2},   {0x01B8, 0x01B8, 1},   {0x01BC, 0x01BC, 1},
    {0x01C4, 0x01C4, 1},   {0x01C7, 0x01C7, 1},   {0x01CA, 0x01CA, 1},   {0x01CD, 0x01DB, 2},
    {0x01DE, 0x01EE, 2},   {0x01F1, 0x01F1, 1},   {0x01F4, 0x01F6, 2},   {0x01F7, 0x01F8, 1},
    {0x01FA, 0x0232, 2},   {0x023A, 0x023B, 1},   {0x023D, 0x023E, 1},   {0x0241, 0x0243, 2},
    {0x0244, 0x0246, 1},   {0x0248, 0x024E, 2},   {0x0370, 0x0372, 2},   {0x0376, 0x0376, 1},
    {0x037F, 0x037F, 1},   {0x0386, 0x0388, 2},   {0x0389, 0x038A, 1},   {0x038C, 0x038E, 2},
    {0x038F, 0x0391, 2},   {0x0392, 0x03A1, 1},   {0x03A3, 0x03AB, 1},   {0x03CF, 0x03CF, 1},
    {0x03D2, 0x03D4, 1},   {0x03D8, 0x03EE, 2},   {0x03F4, 0x03F4, 1},   {0x03F7, 0x03F9, 2},
    {0x03FA, 0x03FA, 1},   {0x03FD, 0x042F, 1},   {0x0460, 0x0480, 2},   {0x048A, 0x04C0, 2},
    {0x04C1, 0x04CD, 2},   {0x04D0, 0x052E, 2},   {0x0531, 0x0556, 1},   {0x10A0, 0x10C5, 1},
    {0x10C7, 0x10C7, 1},   {0x10CD, 0x10CD, 1},   {0x13A0, 0x13F5, 1},   {0x1C89, 0x1C89, 1},
    {0x1C90, 0x1CBA, 1},   {0x1CBD, 0x1CBF, 1},   {0x1E00, 0x1E94, 2},   {0x1E9E, 0x1EFE, 2},
    {0x1F08, 0x1F0F, 1},   {0x1F18, 0x1F1D, 1},   {0x1F28, 0x1F2F, 1},   {0x1F38, 0x1F3F, 1},
    {0x1F48, 0x1F4D, 1},   {0x1F59, 0x1F5F, 2},   {0x1F68, 0x1F6F, 1},   {0x1FB8, 0x1FBB, 1},
    {0x1FC8, 0x1FCB, 1},   {0x1FD8, 0x1FDB, 1},   {0x1FE8, 0x1FEC, 1},   {0x1FF8, 0x1FFB, 1},
    {0x2102, 0x2102, 1},   {0x2107, 0x2107, 1},   {0x210B, 0x210D, 1},   {0x2110, 0x2112, 1},
    {0x2115, 0x2115, 1},   {0x2119, 0x211D, 1},   {0x2124, 0x212A, 2},   {0x212B, 0x212D, 1},
    {0x2130, 0x2133, 1},   {0x213E, 0x213F, 1},   {0x2145, 0x2145, 1},   {0x2160, 0x216F, 1},
    {0x2183, 0x2183, 1},   {0x24B6, 0x24CF, 1},   {0x2C00, 0x2C2F, 1},   {0x2C60, 0x2C62, 2},
    {0x2C63, 0x2C64, 1},   {0x2C67, 0x2C6D, 2},   {0x2C6E, 0x2C70, 1},   {0x2C72, 0x2C72, 1},
    {0x2C75, 0x2C75, 1},   {0x2C7E, 0x2C80, 1},   {0x2C82, 0x2CE2, 2},   {0x2CEB, 0x2CED, 2},
    {0x2CF2, 0x2CF2, 1},   {0xA640, 0xA66C, 2},   {0xA680, 0xA69A, 2},   {0xA722, 0xA72E, 2},
    {0xA732, 0xA76E, 2},   {0xA779, 0xA77D, 2},   {0xA77E, 0xA786, 2},   {0xA78B, 0xA78D, 2},
    {0xA790, 0xA792, 2},   {0xA796, 0xA7AA, 2},   {0xA7AB, 0xA7AE, 1},   {0xA7B0, 0xA7B4, 1},
    {0xA7B6, 0xA7C4, 2},   {0xA7C5, 0xA7C7, 1},   {0xA7C9, 0xA7CB, 2},   {0xA7CC, 0xA7DC, 2},
    {0xA7F5, 0xA7F5, 1},   {0xFF21, 0xFF3A, 1},   {0x10400, 0x10427, 1}, {0x104B0, 0x104D3, 1},
    {0x10570, 0x1057A, 1}, {0x1057C, 0x1058A, 1}, {0x1058C, 0x10592, 1}, {0x10594, 0x10595, 1},
    {0x10C80, 0x10CB2, 1}, {0x10D50, 0x10D65, 1}, {0x118A0, 0x118BF, 1}, {0x16E40, 0x16E5F, 1},
    {0x16EA0, 0x16EB8, 1}, {0x1D400, 0x1D419, 1}, {0x1D434, 0x1D44D, 1}, {0x1D468, 0x1D481, 1},
    {0x1D49C, 0x1D49E, 2}, {0x1D49F, 0x1D49F, 1}, {0x1D4A2, 0x1D4A2, 1}, {0x1D4A5, 0x1D4A6, 1},
    {0x1D4A9, 0x1D4AC, 1}, {0x1D4AE, 0x1D4B5, 1}, {0x1D4D0, 0x1D4E9, 1}, {0x1D504, 0x1D505, 1},
    {0x1D507, 0x1D50A, 1}, {0x1D50D, 0x1D514, 1}, {0x1D516, 0x1D51C, 1}, {0x1D538, 0x1D539, 1},
    {0x1D53B, 0x1D53E, 1}, {0x1D540, 0x1D544, 1}, {0x1D546, 0x1D546, 1}, {0x1D54A, 0x1D550, 1},
    {0x1D56C, 0x1D585, 1}, {0x1D5A0, 0x1D5B9, 1}, {0x1D5D4, 0x1D5ED, 1}, {0x1D608, 0x1D621, 1},
    {0x1D63C, 0x1D655, 1}, {0x1D670, 0x1D689, 1}, {0x1D6A8, 0x1D6C0, 1}, {0x1D6E2, 0x1D6FA, 1},
    {0x1D71C, 0x1D734, 1}, {0x1D756, 0x1D76E, 1}, {0x1D790, 0x1D7A8, 1}, {0x1D7CA, 0x1D7CA, 1},
    {0x1E900, 0x1E921, 1}, {0x1F130, 0x1F149, 1}, {0x1F150, 0x1F169, 1}, {0x1F170, 0x1F189, 1},
};

bool is_uppercase(uint32_t cp) {
  // The last range starting at or before `cp`; ranges are sorted and disjoint.
  const UpperRange* it = std::upper_bound(std::begin(kUppercase), std::end(kUppercase), cp,
                                          [](uint32_t c, const UpperRange& r) { return c < r.lo; });
  if (it == std::begin(kUppercase)) return false;
  --it;
  return cp <= it->hi && (cp - it->lo) % it->step == 0;
}

// Length in bytes of the UTF-8 sequence starting at `s[i]`, and its code point. A malformed
// byte counts as one character of its own that is not upper case (names come from identifiers,
// so this only keeps a bad input from reading past the end).
std::pair<size_t, uint32_t> decode(std::string_view s, size_t i) {
  if (std::optional<syntax::utf8::Char> c = syntax::utf8::decode(s, i)) return {c->len, c->cp};
  return {1, 0xFFFD};
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII case mapping touches single bytes below 0x80 only, so it never splits a multi-byte
// character and can run byte by byte.
std::string to_ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}
std::string to_ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}
std::string underscores_to_dashes(std::string s) {
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}
// The first character lowercased. A non-ASCII first character (whose first byte is not ASCII)
// stays as it is, and an empty name stays empty.
std::string lower_first(std::string s) {
  if (!s.empty()) s[0] = ascii_lower(s[0]);
  return s;
}

// Every upper-case character after the first starts a new word.
std::string variant_snake_case(std::string_view name) {
  std::string out;
  out.reserve(name.size() + name.size() / 2);
  for (size_t i = 0; i < name.size();) {
    auto [len, cp] = decode(name, i);
    if (i > 0 && is_uppercase(cp)) out.push_back('_');
    for (size_t k = 0; k < len; ++k) out.push_back(ascii_lower(name[i + k]));
    i += len;
  }
  return out;
}

// Underscores are dropped; the first character and each one after an underscore is
// capitalized. Only ASCII letters change, so this too can run byte by byte.
std::string field_pascal_case(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool capitalize = true;
  for (size_t i = 0; i < name.size();) {
    auto [len, cp] = decode(name, i);
    if (cp == '_') {
      capitalize = true;
    } else {
      out.push_back(capitalize ? ascii_upper(name[i]) : name[i]);
      out.append(name.substr(i + 1, len - 1));
      capitalize = false;
    }
    i += len;
  }
  return out;
}

constexpr std::array<std::pair<std::string_view, RenameRule>, 8> kRuleTexts = {{
    {"lowercase", RenameRule::Lowercase},
    {"UPPERCASE", RenameRule::Uppercase},
    {"PascalCase", RenameRule::PascalCase},
    {"camelCase", RenameRule::CamelCase},
    {"snake_case", RenameRule::SnakeCase},
    {"SCREAMING_SNAKE_CASE", RenameRule::ScreamingSnakeCase},
    {"kebab-case", RenameRule::KebabCase},
    {"SCREAMING-KEBAB-CASE", RenameRule::ScreamingKebabCase},
}};

}  // namespace

std::optional<RenameRule> parse_rename_rule(std::string_view text) {
  for (const auto& [rule_text, rule] : kRuleTexts) {
    if (text == rule_text) return rule;
  }
  return std::nullopt;
}

std::string apply_to_variant(RenameRule rule, std::string_view variant) {
  switch (rule) {
    case RenameRule::None:
    case RenameRule::PascalCase:
      return std::string(variant);
    case RenameRule::Lowercase:
      return to_ascii_lower(variant);
    case RenameRule::Uppercase:
      return to_ascii_upper(variant);
    case RenameRule::CamelCase:
      return lower_first(std::string(variant));
    case RenameRule::SnakeCase:
      return variant_snake_case(variant);
    case RenameRule::ScreamingSnakeCase:
      return to_ascii_upper(variant_snake_case(variant));
    case RenameRule::KebabCase:
      return underscores_to_dashes(variant_snake_case(variant));
    case RenameRule::ScreamingKebabCase:
      return underscores_to_dashes(to_ascii_upper(variant_snake_case(variant)));
  }
  syntax::unreachable();
}

std::string apply_to_field(RenameRule rule, std::string_view field) {
  switch (rule) {
    case RenameRule::None:
    case RenameRule::Lowercase:
    case RenameRule::SnakeCase:
      return std::string(field);
    case RenameRule::Uppercase:
    case RenameRule::ScreamingSnakeCase:
      return to_ascii_upper(field);
    case RenameRule::PascalCase:
      return field_pascal_case(field);
    case RenameRule::CamelCase:
      return lower_first(field_pascal_case(field));
    case RenameRule::KebabCase:
      return underscores_to_dashes(std::string(field));
    case RenameRule::ScreamingKebabCase:
      return underscores_to_dashes(to_ascii_upper(field));
  }
  syntax::unreachable();
}

}  // namespace korvu::internals

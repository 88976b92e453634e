/*
 * Prints the body of a `visit_map`. One pass over the fields sorts them into skipped, flattened
 * and keyed ones and collects the pieces for each kind. The printed code reads all the keys into
 * optional locals, turns those into plain values, feeds the collected entries to the flattened
 * fields, and finally builds the result. The keys come from the `__Field` type, so the arms here
 * must match the cases which that type was given.
 */
#include "src/de/map.h"

#include <utility>

#include "src/de/shared.h"
#include "syntax/literal.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::de {

using syntax::Template;
using syntax::TokenStream;

namespace {

// The value of a live field's key, read from the map.
TokenStream next_value(const Parameters& params, const ast::Field& field) {
  static const Template next("_korvu::de::MapAccess::next_value::< #ty >");
  static const Template read("try!(#next(&mut __map))");
  // This form is a block used as an expression: it reads the wrapper type and takes out its
  // `value`, while an error returns from the whole visitor method.
  static const Template read_with(
      "{"
      "  #wrapper"
      "  match _korvu::de::MapAccess::next_value::< #wrapper_ty >(&mut __map) {"
      "    _korvu::export::Ok(__wrapper) => __wrapper.value,"
      "    _korvu::export::Err(__err) => { return _korvu::export::Err(__err); }"
      "  }"
      "}");
  return read_field(params, field, next, read, read_with);
}

}  // namespace

CodeFragment deserialize_map(const TokenStream& build_path, const Parameters& params,
                             const std::vector<ast::Field>& fields, const attr::Container& cattrs) {
  // The same `Option` serves two checks: already `Some` when its key comes again means a
  // duplicate, and still `None` after the loop means a missing field.
  static const Template optional_local(
      "let mut #local: _korvu::export::Option< #ty > = _korvu::export::None;");
  // Each entry sits in an `Option` so that it can be taken out while the vector stays in place;
  // what is still `Some` at the end was claimed by no flattened field.
  static const Template collect(
      "let mut __collect = _korvu::export::Vec::<"
      "    _korvu::export::Option<(_korvu::private::de::Content, _korvu::private::de::Content)>"
      ">::new();");
  // `match __impossible {}` compiles only because `__Field` has no case here. Any key that is
  // present fails while being read as `__Field`, and an empty map goes on.
  static const Template one_key(
      "_korvu::export::Option::map("
      "    try!(_korvu::de::MapAccess::next_key::<__Field>(&mut __map)),"
      "    |__impossible| match __impossible {});");
  static const Template key_loop(
      "while let _korvu::export::Some(__key) ="
      "    try!(_korvu::de::MapAccess::next_key::<__Field>(&mut __map)) {"
      "  match __key { #(#arms)* #other_arm }"
      "}");
  // The duplicate test comes before the value is read. The error gives the deserialize name even
  // if an alias was used: with "id" as an alias of "a", a map holding both reports "a".
  static const Template value_arm(
      "__Field::#local => {"
      "  if _korvu::export::Option::is_some(&#local) {"
      "    return _korvu::export::Err("
      "        <__A::Error as _korvu::de::Error>::duplicate_field(#name));"
      "  }"
      "  #local = _korvu::export::Some(#read);"
      "}");
  // The type of the value is inferred from the element type of `__collect`.
  static const Template capture_arm(
      "__Field::__other(__name) => {"
      "  __collect.push(_korvu::export::Some(("
      "      __name, try!(_korvu::de::MapAccess::next_value(&mut __map)))));"
      "}");
  // The value has to be read even though it is dropped, so that the loop can go on to the next
  // key.
  static const Template ignore_arm(
      "_ => {"
      "  let _ = try!(_korvu::de::MapAccess::next_value::<_korvu::de::IgnoredAny>(&mut __map));"
      "}");
  // The new local shadows the `Option` under the same name, so the initializer can use it as a
  // plain value.
  static const Template final_local(
      "let #local = match #local {"
      "  _korvu::export::Some(#local) => #local,"
      "  _korvu::export::None => #missing"
      "};");
  static const Template flat_read("_korvu::de::Deserialize::deserialize");
  static const Template flat_local(
      "let #local: #ty = try!(#read(_korvu::private::de::FlatMapDeserializer("
      "    &mut __collect, _korvu::export::PhantomData)));");
  // The first remaining entry alone is reported. A left-over text key "zip" gives "unknown field
  // `zip`"; a key without a text form, such as a number, gets the general message.
  static const Template leftover(
      "if let _korvu::export::Some(_korvu::export::Some((__key, _))) ="
      "    __collect.into_iter().filter(_korvu::export::Option::is_some).next() {"
      "  if let _korvu::export::Some(__key) = __key.as_str() {"
      "    return _korvu::export::Err("
      "        _korvu::de::Error::custom(format_args!(\"unknown field `{}`\", &__key)));"
      "  } else {"
      "    return _korvu::export::Err("
      "        _korvu::de::Error::custom(format_args!(\"unexpected map key\")));"
      "  }"
      "}");
  static const Template init("#member: #value");
  static const Template result("#path { #(#inits),* }");
  // The order matters: flattened fields need the complete `__collect`, and the leftover check must
  // wait until they have all taken their entries. The container default is set up before the
  // missing-field expressions and the result that may draw on it.
  static const Template body(
      "#(#optional_locals)*"
      "#collect"
      "#keys"
      "#let_default"
      "#(#final_locals)*"
      "#(#flat_locals)*"
      "#leftover "
      "_korvu::export::Ok(#result)");

  std::vector<TokenStream> optional_locals;
  std::vector<TokenStream> arms;
  std::vector<TokenStream> final_locals;
  std::vector<TokenStream> flat_locals;
  std::vector<TokenStream> inits;
  inits.reserve(fields.size());
  // Stays true for an empty field list as well.
  bool all_skipped = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    const ast::Field& field = fields[i];
    // `i` counts skipped and flattened fields too, so a local's number is the field's position in
    // `fields`.
    const syntax::Ident local = field_i(i);
    // A skipped field gets its value directly in the initializer and has neither a local nor an
    // arm.
    if (field.attrs.skip_deserializing()) {
      inits.push_back(init.expand(
          {{"member", field.member}, {"value", fragment::Expr{expr_is_missing(field, cattrs)}}}));
      continue;
    }
    all_skipped = false;
    inits.push_back(init.expand({{"member", field.member}, {"value", local}}));
    // No arm is made for a flattened field, as it has no key of its own. Its `deserialize_with`
    // function, if any, is called on the collected entries in place of the type's own impl.
    if (field.attrs.flatten()) {
      TokenStream read = field.attrs.deserialize_with()
                             ? syntax::tokens_of(*field.attrs.deserialize_with())
                             : flat_read.expand_spanned(ast::field_span(field));
      flat_locals.push_back(flat_local.expand(
          {{"local", local}, {"ty", field_type(params, field)}, {"read", std::move(read)}}));
      continue;
    }
    optional_locals.push_back(
        optional_local.expand({{"local", local}, {"ty", field_type(params, field)}}));
    arms.push_back(
        value_arm.expand({{"local", local},
                          {"name", syntax::lit_str(field.attrs.name().deserialize_name())},
                          {"read", next_value(params, field)}}));
    final_locals.push_back(final_local.expand(
        {{"local", local}, {"missing", fragment::Match{expr_is_missing(field, cattrs)}}}));
  }

  // The key type has no case at all only when nothing is read and no unknown key is captured:
  // then one key is asked for, and its absence is the only way to succeed. Once the container
  // flattens a field anywhere, every key type captures, and the loop's capture arm must take
  // those keys (the leftover check below then refuses them).
  TokenStream keys;
  if (cattrs.deny_unknown_fields() && all_skipped && !cattrs.has_flatten()) {
    keys = one_key.expand();
  } else {
    TokenStream other_arm;
    if (cattrs.has_flatten()) {
      other_arm = capture_arm.expand();
    } else if (!cattrs.deny_unknown_fields()) {
      // When unknown fields are denied and nothing is flattened, no further arm is printed:
      // `__Field` then has no case beyond its entries.
      other_arm = ignore_arm.expand();
    }
    keys = key_loop.expand({{"arms", std::move(arms)}, {"other_arm", std::move(other_arm)}});
  }

  TokenStream value =
      converted(params, result.expand({{"path", build_path}, {"inits", std::move(inits)}}));
  // This is asked of the container, not of `fields`: a struct variant without flattened fields
  // still collects keys if another variant flattens one.
  const bool flatten = cattrs.has_flatten();
  return CodeFragment::block(body.expand(
      {{"optional_locals", std::move(optional_locals)},
       {"collect", flatten ? collect.expand() : TokenStream()},
       {"keys", std::move(keys)},
       {"let_default", let_default(cattrs)},
       {"final_locals", std::move(final_locals)},
       {"flat_locals", std::move(flat_locals)},
       {"leftover", flatten && cattrs.deny_unknown_fields() ? leftover.expand() : TokenStream()},
       {"result", std::move(value)}}));
}

}  // namespace korvu::de

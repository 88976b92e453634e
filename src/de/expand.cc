/*
 * Turns a parsed derive input into the tokens of its deserialize implementation, or into the
 * errors found on the way. The input becomes a container, `precondition` adds its own complaints
 * to the same `Ctxt`, and code is generated once that context has been checked and found empty.
 * The body is printed first and then set into one of two shells: an inherent function for a remote
 * type, or the trait impl.
 */
#include <optional>
#include <utility>
#include <vector>

#include "src/de/body.h"
#include "src/de/de.h"
#include "src/de/params.h"
#include "src/dummy.h"
#include "src/pretend.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::de {

using internals::DeriveKind;

Expansion expand_derive_deserialize(const syntax::DeriveInput& input) {
  Ctxt cx;
  std::optional<ast::Container> cont = ast::Container::from_ast(cx, input, DeriveKind::Deserialize);
  if (!cont) return std::move(cx).check();
  precondition(cx, *cont);
  // `check` consumes the context, so every error must be recorded before this point.
  if (std::vector<syntax::Error> errors = std::move(cx).check(); !errors.empty()) return errors;

  const Parameters params(*cont);
  // The split keeps pointers to `params`, which must outlive both `expand` calls below.
  const SplitWithDe split = split_with_de_lifetime(params);
  CodeFragment body = deserialize_body(*cont, params);
  const syntax::Lifetime de = params.borrowing.de_lifetime();
  const syntax::Path korvu_path = cont->attrs.korvu_path();

  syntax::TokenStream impl;
  if (const syntax::Path* remote = cont->attrs.remote()) {
    // The function is inherent to the local type but returns the remote one, so it cannot be the
    // trait's method, whose result is `Self`.
    static const syntax::Template remote_impl(
        "impl #dig #ident #tg #where {"
        "  #vis fn deserialize<__D>(__deserializer: __D)"
        "      -> #kp::export::Result<#remote #tg, __D::Error>"
        "  where __D: #kp::Deserializer< #de >,"
        "  { #pretend #body }"
        "}");
    impl = remote_impl.expand({{"dig", split.de_impl_generics},
                               {"ident", cont->ident},
                               {"tg", split.type_generics},
                               {"where", split.where_clause},
                               {"vis", input.vis},
                               {"kp", korvu_path},
                               {"remote", *remote},
                               {"de", de},
                               {"pretend", pretend::pretend_used(*cont)},
                               {"body", fragment::Stmts{std::move(body)}}});
  } else {
    // `dig` declares the de lifetime and `tg` leaves it out, as the type has no such parameter:
    // `S<'a>` borrowing `'a` gives `impl<'de: 'a, 'a>` for `S<'a>`. With a `'static` borrow no
    // `'de` is declared.
    static const syntax::Template trait_impl(
        "#[automatically_derived]"
        "impl #dig #kp::Deserialize< #de > for #ident #tg #where {"
        "  fn deserialize<__D>(__deserializer: __D) -> #kp::export::Result<Self, __D::Error>"
        "  where __D: #kp::Deserializer< #de >,"
        "  { #body }"
        "}");
    impl = trait_impl.expand({{"dig", split.de_impl_generics},
                              {"kp", korvu_path},
                              {"de", de},
                              {"ident", cont->ident},
                              {"tg", split.type_generics},
                              {"where", split.where_clause},
                              {"body", fragment::Stmts{std::move(body)}}});
  }
  return dummy::wrap_in_const(cont->attrs.custom_korvu_path(), std::move(impl));
}

}  // namespace korvu::de

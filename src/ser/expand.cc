/*
 * Drives the serialize derive from parsed definition to finished impl. The steps depend on their
 * order: the container is read, the checks run, and code is generated only when the collector
 * holds no error, because the generators treat refused combinations as unreachable. The body is
 * then placed in a trait impl or, for a remote derive, in an associated function.
 */
#include <optional>
#include <utility>
#include <vector>

#include "src/dummy.h"
#include "src/pretend.h"
#include "src/ser/params.h"
#include "src/ser/ser.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::ser {

using internals::DeriveKind;

Expansion expand_derive_serialize(const syntax::DeriveInput& input) {
  Ctxt cx;
  std::optional<ast::Container> cont = ast::Container::from_ast(cx, input, DeriveKind::Serialize);
  // Without a container there is nothing more to check, so the errors collected so far are the
  // result.
  if (!cont) return std::move(cx).check();
  precondition(cx, *cont);
  // `check` consumes the collector, so nothing after this point can report an error.
  if (std::vector<syntax::Error> errors = std::move(cx).check(); !errors.empty()) return errors;

  const Parameters params(*cont);
  const syntax::SplitGenerics split = syntax::split_for_impl(params.generics);
  CodeFragment body = serialize_body(*cont, params);
  const syntax::Path korvu_path = cont->attrs.korvu_path();

  syntax::TokenStream impl;
  if (const syntax::Path* remote = cont->attrs.remote()) {
    // The value has the remote type, so it comes in as the ordinary parameter `__self` and not as
    // `&self`. The function takes the definition's visibility, and the pretend statements precede
    // the body, whose last expression is the return value.
    static const syntax::Template remote_impl(
        "impl #ig #ident #tg #where {"
        "  #vis fn serialize<__S>(__self: &#remote #tg, __serializer: __S)"
        "      -> #kp::export::Result<__S::Ok, __S::Error>"
        "  where __S: #kp::Serializer,"
        "  { #pretend #body }"
        "}");
    impl = remote_impl.expand({{"ig", split.impl_generics},
                               {"ident", cont->ident},
                               {"tg", split.type_generics},
                               {"where", split.where_clause},
                               {"vis", input.vis},
                               {"remote", *remote},
                               {"kp", korvu_path},
                               {"pretend", pretend::pretend_used(*cont)},
                               {"body", fragment::Stmts{std::move(body)}}});
  } else {
    static const syntax::Template trait_impl(
        "#[automatically_derived]"
        "impl #ig #kp::Serialize for #ident #tg #where {"
        "  fn serialize<__S>(&self, __serializer: __S)"
        "      -> #kp::export::Result<__S::Ok, __S::Error>"
        "  where __S: #kp::Serializer,"
        "  { #body }"
        "}");
    impl = trait_impl.expand({{"ig", split.impl_generics},
                              {"kp", korvu_path},
                              {"ident", cont->ident},
                              {"tg", split.type_generics},
                              {"where", split.where_clause},
                              {"body", fragment::Stmts{std::move(body)}}});
  }
  return dummy::wrap_in_const(cont->attrs.custom_korvu_path(), std::move(impl));
}

}  // namespace korvu::ser

#include "src/dummy.h"

#include <utility>

#include "src/try.h"
#include "syntax/print.h"
#include "syntax/template.h"

namespace korvu::dummy {

using syntax::Template;

syntax::TokenStream wrap_in_const(const syntax::Path* custom_path, syntax::TokenStream code) {
  // A body may name nothing of the runtime (an enum without variants), and the user cannot
  // allow the lint on code they do not see.
  static const Template use_custom(R"(
    #[allow(unused_imports)]
    use #path as _korvu;
  )");
  static const Template use_extern(R"(
    #[allow(rust_2018_idioms, clippy::useless_attribute)]
    extern crate korvu as _korvu;
  )");
  static const Template wrapper(R"(
    #[doc(hidden)]
    #[allow(non_upper_case_globals, unused_attributes, unused_qualifications)]
    const _: () = {
      #use_korvu
      #try_macro
      #code
    };
  )");
  syntax::TokenStream use_korvu =
      custom_path != nullptr ? use_custom.expand({{"path", *custom_path}}) : use_extern.expand();
  return wrapper.expand({{"use_korvu", std::move(use_korvu)},
                         {"try_macro", try_::replacement()},
                         {"code", std::move(code)}});
}

}  // namespace korvu::dummy

#include "src/try.h"

#include "syntax/template.h"

namespace korvu::try_ {

syntax::TokenStream replacement() {
  // `$` is made on its own so that it is one alone punct in both places, whatever follows it in
  // the text.
  static const syntax::Template t(R"(
    #[allow(unused_macros)]
    macro_rules! try {
      (#dollar __expr:expr) => {
        match #dollar __expr {
          _korvu::export::Ok(__val) => __val,
          _korvu::export::Err(__err) => {
            return _korvu::export::Err(__err);
          }
        }
      }
    }
  )");
  syntax::Punct dollar('$', syntax::Spacing::Alone, syntax::Span::call_site());
  return t.expand({{"dollar", dollar}});
}

}  // namespace korvu::try_

// The error collector of one expansion: every rule records its findings here and the generator
// hands them all back at once.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "syntax/error.h"
#include "syntax/panic.h"
#include "syntax/print.h"

namespace korvu::internals {

class Ctxt {
 public:
  Ctxt() : errors_(std::vector<syntax::Error>{}) {}
  Ctxt(const Ctxt&) = delete;
  Ctxt& operator=(const Ctxt&) = delete;
  Ctxt(Ctxt&& o) noexcept : errors_(std::move(o.errors_)) { o.errors_.reset(); }

  // Records `msg` over everything `obj` prints (the call site when it prints nothing).
  template <class T>
  void error_spanned_by(const T& obj, const std::string& msg) const {
    push(syntax::Error::new_spanned(obj, msg));
  }
  void error_spanned_by(const syntax::TokenStream& obj, const syntax::Error& err) const {
    error_spanned_by(obj, err.to_string());
  }
  // Records an error of the parser unchanged.
  void parser_error(syntax::Error err) const { push(std::move(err)); }

  // Empty when nothing was recorded; otherwise every error in recording order.
  std::vector<syntax::Error> check() &&;

  // An unchecked collector is a bug of the generator; stay silent while another panic unwinds,
  // so that the first panic's message is the one reported.
  ~Ctxt() noexcept(false) {
    if (errors_.has_value() && std::uncaught_exceptions() == 0) {
      errors_.reset();
      syntax::panic("forgot to check for errors");
    }
  }

 private:
  void push(syntax::Error e) const;
  // Recording goes through a shared reference, as every rule receives one.
  mutable std::optional<std::vector<syntax::Error>> errors_;
};

}  // namespace korvu::internals

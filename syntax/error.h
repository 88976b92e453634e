// Parse errors: one or more messages, each with the span of the first and of the last token it
// is about, worded like the Rust compiler's ("expected identifier, found `,`").
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/token.h"

namespace syntax {

struct ErrorMessage {
  Span start;
  Span end;
  std::string text;
};

class Error {
 public:
  Error(Span span, std::string message);
  Error(Span start, Span end, std::string message);
  // Out of line (error.cc): errors are made, moved and dropped all over the core.
  Error(const Error& o);
  Error(Error&& o) noexcept;
  Error& operator=(const Error& o);
  Error& operator=(Error&& o) noexcept;
  ~Error();

  // An error over everything `x` prints: from its first token's span to its last's (the call
  // site when it prints nothing).
  template <class T>
  static Error new_spanned(const T& x, std::string message) {
    TokenStream ts = tokens_of(x);
    return Error(first_span(ts), last_span(ts), std::move(message));
  }

  const std::vector<ErrorMessage>& messages() const { return messages_; }
  // The first message's text: the error's display text.
  const std::string& to_string() const { return messages_.front().text; }
  void combine(Error other);

 private:
  std::vector<ErrorMessage> messages_;
};

// A parse result: a value or an error.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error err) : v_(std::move(err)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<1>(v_); }
  Error&& take_error() { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace syntax

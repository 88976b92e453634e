#include "syntax/error.h"

#include <iterator>
#include <utility>

namespace syntax {

Error::Error(Span span, std::string message) : Error(span, span, std::move(message)) {}
Error::Error(Span start, Span end, std::string message) {
  messages_.push_back(ErrorMessage{start, end, std::move(message)});
}
Error::Error(const Error&) = default;
Error::Error(Error&&) noexcept = default;
Error& Error::operator=(const Error&) = default;
Error& Error::operator=(Error&&) noexcept = default;
Error::~Error() = default;

void Error::combine(Error other) {
  // A range insert keeps geometric growth when many errors are combined one by one.
  messages_.insert(messages_.end(), std::make_move_iterator(other.messages_.begin()),
                   std::make_move_iterator(other.messages_.end()));
}

}  // namespace syntax

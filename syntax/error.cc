#include "syntax/error.h"

namespace syntax {

void Error::combine(Error other) {
  messages_.reserve(messages_.size() + other.messages_.size());
  for (ErrorMessage& m : other.messages_) messages_.push_back(std::move(m));
}

}  // namespace syntax

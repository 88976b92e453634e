#include "syntax/error.h"

#include <iterator>

namespace syntax {

void Error::combine(Error other) {
  // A range insert keeps geometric growth when many errors are combined one by one.
  messages_.insert(messages_.end(), std::make_move_iterator(other.messages_.begin()),
                   std::make_move_iterator(other.messages_.end()));
}

}  // namespace syntax

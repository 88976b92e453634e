// A panic of the core: a state the checks rule out, or a refused input that the compiler reports
// as a failed derive with this message. The bridge's C entry point catches it (and every other
// exception) and the Rust side raises it as a panic with the same text.
#pragma once

#include <stdexcept>
#include <string>

namespace syntax {

class Panic : public std::runtime_error {
 public:
  explicit Panic(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] inline void panic(const std::string& message) { throw Panic(message); }

// "internal error: entered unreachable code", optionally followed by ": " and a reason.
[[noreturn]] inline void unreachable(const std::string& reason = "") {
  panic(reason.empty() ? std::string("internal error: entered unreachable code")
                       : "internal error: entered unreachable code: " + reason);
}

}  // namespace syntax

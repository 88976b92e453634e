// Test helper for the Deserialize generator: the model of one definition as that derive reads
// it, and whole Deserialize expansions as text or as their errors.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/de/de.h"
#include "src/de/params.h"
#include "tests/unit/model_testing.h"

namespace korvu::testing {

using DeModel = BasicModel<de::Parameters, internals::DeriveKind::Deserialize>;

inline std::string de_generated(std::string_view src) {
  return generated_by(de::expand_derive_deserialize, src);
}
inline std::vector<ErrorText> de_errors_of(std::string_view src) {
  return errors_by(de::expand_derive_deserialize, src);
}

}  // namespace korvu::testing

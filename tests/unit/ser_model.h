// Test helper for the Serialize generator: the model of one definition as that derive reads it.
#pragma once

#include "src/ser/params.h"
#include "tests/unit/model_testing.h"

namespace korvu::testing {

using Model = BasicModel<ser::Parameters, internals::DeriveKind::Serialize>;

}  // namespace korvu::testing

#!/usr/bin/env bash
# A long run of random definitions through the compiler (tests/gen): a random seed, a time budget
# in seconds (default 3600), every new kind of failure cut down and saved as a fixture under
# target/gen-work/run-<seed>/fixtures (copy the ones to keep into tests/gen/fixtures). Further
# arguments go to `korvu-gen run` (for example --jobs 8, --derives ser).
set -euo pipefail

seconds="${1:-3600}"
shift || true
export PATH="$HOME/.cargo/bin:$PATH"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cargo build --offline --quiet -p korvu-gen
exec target/debug/korvu-gen run --seed random --time "$seconds" --jobs "${KORVU_GEN_JOBS:-4}" --reduce "$@"

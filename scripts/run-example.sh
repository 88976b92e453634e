#!/usr/bin/env bash
# Builds the derive crate (C++ core included) and runs the example crate that uses it.
set -euo pipefail

export PATH="$HOME/.cargo/bin:$PATH"
cd "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cargo run --offline -p korvu-demo "$@"

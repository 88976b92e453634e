#!/usr/bin/env bash
# Builds the core in Release with the benchmarks and runs them (Google Benchmark, text mode).
# Arguments go to the benchmark program, e.g. --benchmark_filter=BM_Enum.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVU_BENCH=ON
cmake --build "$build" --target korvu_bench -j "$(nproc 2>/dev/null || echo 4)"
"$build/bench/korvu_bench" "$@"

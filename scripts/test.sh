#!/usr/bin/env bash
# Runs every test: the C++ unit tests (plain and under AddressSanitizer + UBSan), a check that each
# core source compiles on its own, the format check of the C++ sources, the Rust end-to-end and
# compile-fail tests, and random definitions compiled and judged by korvu-gen with a fixed seed.
set -euo pipefail

export PATH="$HOME/.cargo/bin:$PATH"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc 2>/dev/null || echo 4)"

step() { printf '\n==> %s\n' "$*"; }

step "C++ build and unit tests"
cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

step "C++ unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVU_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

step "Each core source compiles on its own"
# The build script compiles a unit's sources one by one once one of them changes: a source must
# not lean on what an earlier source of its unit included.
find syntax src -name '*.cc' -print0 |
  xargs -0 -P "$jobs" -n 1 "${CXX:-c++}" -std=c++17 -fsyntax-only -I.

step "clang-format check"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t cxx_files < <(git ls-files --cached --others --exclude-standard '*.cc' '*.h' |
    while read -r f; do if [ -f "$f" ]; then echo "$f"; fi; done)
else
  mapfile -t cxx_files < <(find syntax src tests bench fuzz examples -name '*.cc' -o -name '*.h')
fi
clang-format --dry-run -Werror "${cxx_files[@]}"

step "Rust build"
cargo build --offline

step "Rust end-to-end and compile-fail tests"
cargo test --offline --workspace

step "Random definitions through the compiler (fixed seed) and the fixtures of what they found"
cargo run --offline --quiet -p korvu-gen -- ci

printf '\nAll tests passed.\n'

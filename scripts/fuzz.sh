#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs each one for the given number of seconds
# (default 60), starting from the seed definitions in fuzz/seeds; the whole-expansion target also
# starts from random definitions written by korvu-gen (tests/gen). The growing corpus and any
# crash reproducers stay under build-fuzz/.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVU_FUZZ=ON
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 4)"

export PATH="$HOME/.cargo/bin:$PATH"
gen_seeds="$build/gen-seeds"
rm -rf "$gen_seeds"
(cd "$root" && cargo run --offline --quiet -p korvu-gen -- seeds "$gen_seeds" --count 400 --seed random)

status=0
for target in lexer parser expand; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  seeds=("$root/fuzz/seeds")
  if [ "$target" = expand ]; then seeds+=("$gen_seeds"); fi
  printf '\n==> fuzz_%s for %ss\n' "$target" "$seconds"
  "$build/fuzz/fuzz_$target" "$corpus" "${seeds[@]}" -dict="$root/fuzz/rust.dict" \
    -max_total_time="$seconds" -artifact_prefix="$artifacts" -print_final_stats=1 || {
    status=1
    echo "fuzz_$target failed; reproducers in $artifacts"
  }
done
exit "$status"

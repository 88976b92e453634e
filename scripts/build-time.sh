#!/usr/bin/env bash
# Measures how long a user's first build of the derive crate takes: `cargo build -p korvu_derive`
# in a fresh, empty target directory (so the C++ core and the bridge are compiled from nothing),
# then a rebuild after touching one generator file. Prints wall and CPU time (user + system, of
# cargo and every compiler it ran) for each round and the median of the rounds.
#
#   bash scripts/build-time.sh [rounds]        (default 3; extra cargo arguments via CARGO_ARGS)
#
# Other builds on the machine make single figures noisy: compare medians of several rounds.
set -euo pipefail

export PATH="$HOME/.cargo/bin:$PATH"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
rounds="${1:-3}"
touched="src/ser/structs.cc"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/korvu-build-time.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Runs cargo into target directory $1 and prints "wall cpu" in seconds. Bash's `time` counts the
# compilers cargo waited for; its report goes to a file, cargo's own messages to the terminal.
timed_build() {
  local TIMEFORMAT='%R %U %S'
  # shellcheck disable=SC2086
  { time CARGO_TARGET_DIR="$1" cargo build -p korvu_derive --offline -q ${CARGO_ARGS:-} 2>&3; } \
    3>&2 2>"$scratch/time"
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$scratch/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-6s %10s %10s %14s\n' round "clean wall" "clean CPU" "rebuild wall"
: >"$scratch/rows"
for ((i = 1; i <= rounds; i++)); do
  target="$scratch/target-$i"
  read -r wall cpu < <(timed_build "$target")
  touch "$touched"
  read -r rwall _ < <(timed_build "$target")
  rm -rf "$target"
  printf '%-6s %9ss %9ss %13ss\n' "$i" "$wall" "$cpu" "$rwall"
  echo "$wall $cpu $rwall" >>"$scratch/rows"
done
printf '%-6s %9ss %9ss %13ss\n' median \
  "$(cut -d' ' -f1 "$scratch/rows" | median)" \
  "$(cut -d' ' -f2 "$scratch/rows" | median)" \
  "$(cut -d' ' -f3 "$scratch/rows" | median)"

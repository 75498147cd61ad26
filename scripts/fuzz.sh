#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each on its corpus for a while:
# the table-file reader, the guarded restore, then the start-up's replay of a restore journal.
# Usage: scripts/fuzz.sh [SECONDS]  (default 60, for each target)
# New inputs the fuzzer finds go to a scratch folder, so the corpus in the repository stays as
# it is; a crash leaves its input in build-fuzz/crashes/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir=$root/build-fuzz
gen=()
command -v ninja >/dev/null && [ ! -f "$dir/Makefile" ] && gen=(-G Ninja)
cmake -S "$root" -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTRV_FUZZ=ON -DTRV_TESTS=OFF -DTRV_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target fuzz_table_reader fuzz_restore fuzz_restore_journal
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$dir/crashes"
run() {
  local target=$1 corpus=$2 what=$3
  echo "== fuzz: $what, ${seconds} s"
  local scratch_dir=$scratch/$target
  mkdir -p "$scratch_dir"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    "$dir/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/" "$scratch_dir" "$root/fuzz/corpus/$corpus"
}
run fuzz_table_reader table "table reader"
run fuzz_restore restore "restore"
run fuzz_restore_journal journal "restore journal"

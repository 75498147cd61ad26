#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs the table-file reader on its
# corpus for a while. Usage: scripts/fuzz.sh [SECONDS]  (default 60)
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
cmake --build "$dir" --parallel "$(nproc)" --target fuzz_table_reader
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$dir/crashes"
echo "== fuzz: table reader, ${seconds} s"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  "$dir/fuzz/fuzz_table_reader" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$dir/crashes/" "$scratch" "$root/fuzz/corpus/table"

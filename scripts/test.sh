#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in a normal build (warnings are
# errors), once built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)

run_tree() {
  local kind=$1 dir=$2
  echo "== $kind: build"
  "$root/scripts/build.sh" "$kind" -DTRV_WERROR=ON
  echo "== $kind: tests"
  local out
  out=$(mktemp)
  set +e
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --no-tests=error | tee "$out"
  local rc=${PIPESTATUS[0]}
  set -e
  if [ "$rc" -ne 0 ]; then echo "== $kind: tests failed"; exit "$rc"; fi
  grep -q '100% tests passed' "$out" || { echo "== $kind: no test ran"; exit 1; }
  rm -f "$out"
}

run_tree release "$root/build"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tree asan "$root/build-asan"
echo "== all tests passed"

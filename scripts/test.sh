#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: once in a normal build (warnings are
# errors; the tests include the include-layer check and the format check), once built with
# AddressSanitizer and UndefinedBehaviorSanitizer with leak detection on, then a short fuzz run
# of the table-file reader, the restore and the replay of a restore journal built with clang, then
# the Debian package is built, checked, installed, started and removed.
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
# Leaks are errors; scripts/lsan.supp names each allocation of a foreign library that is let go.
# Full stacks at every allocation (fast_unwind_on_malloc=0): Qt is built without frame pointers,
# and the suppressions match frames inside it.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tree asan "$root/build-asan"
"$root/scripts/fuzz.sh" 60
# The Debian package: built with debhelper, checked with lintian, desktop-file-validate and
# appstreamcli, its files compared with the list expected, installed with apt, started for two
# users with empty homes, reinstalled and removed.
echo "== package"
"$root/scripts/package.sh"
"$root/scripts/check-package.sh"
echo "== all tests passed"

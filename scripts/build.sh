#!/usr/bin/env bash
# Configures and builds one tree. Usage: scripts/build.sh [release|asan] [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}; shift || true
case $kind in
  release) dir=$root/build;      args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan)    dir=$root/build-asan; args=(-DCMAKE_BUILD_TYPE=Debug -DTRV_SANITIZE=ON) ;;
  *) echo "build.sh: unknown kind $kind" >&2; exit 2 ;;
esac
gen=()
command -v ninja >/dev/null && [ ! -f "$dir/Makefile" ] && gen=(-G Ninja)
cmake -S "$root" -B "$dir" "${gen[@]}" "${args[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"

#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the debug build, the whole
# suite under AddressSanitizer + UndefinedBehaviorSanitizer, and the task runtime
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

run_preset() {
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@"
}

run_preset debug
ctest --preset debug -j "$jobs"

run_preset asan
ctest --preset asan -j "$jobs"

run_preset tsan
ctest --preset tsan -j "$jobs" -L task_runtime

#!/usr/bin/env bash
# Installs what is needed, builds and runs every test: the debug build, the whole
# suite under AddressSanitizer + UndefinedBehaviorSanitizer, and the task runtime
# under ThreadSanitizer; last, the packages are built, installed and tried.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
# Display tests run beside real window managers and compositors, whose timing
# is not ours: a test that fails is run once more, and fails the suite only
# when it fails again. Not under ThreadSanitizer, whose reports come and go.
retry=(--repeat until-pass:2)

# Includes point down the library stack.
python3 scripts/check-includes.py

run_preset() {
  local preset=$1; shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@"
}

run_preset debug
ctest --preset debug -j "$jobs" "${retry[@]}"

run_preset asan
ctest --preset asan -j "$jobs" "${retry[@]}"

# ThreadSanitizer: the task runtime and the headless port it runs on.
cmake --preset tsan >/dev/null
tsan_filter=(-L "task_runtime|platform" -LE x11)
mapfile -t tsan_tests < <(ctest --preset tsan -N "${tsan_filter[@]}" | awk '/Test +#/ {print $3}')
cmake --build --preset tsan -j "$jobs" --target "${tsan_tests[@]}"
ctest --preset tsan -j "$jobs" "${tsan_filter[@]}"

# The packages: the portable folder and the .deb, built from the release
# preset, checked with lintian, installed, started and removed.
scripts/test-package.sh

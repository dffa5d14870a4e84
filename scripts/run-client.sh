#!/usr/bin/env bash
# Installs what is needed, builds everything (release) and starts the program.
# Without a display it runs under a virtual X server for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

program=build/release/tools/skin_demo/skin_demo
if [ ! -x "$program" ]; then
  echo "Built everything; there is no program to start yet." >&2
  exit 0
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi
echo "No DISPLAY: running for 10 seconds under Xvfb." >&2
xvfb-run -a -s "-screen 0 1280x800x24" timeout 10 "$program" "$@" || [ $? -eq 124 ]

#!/usr/bin/env bash
# Installs what is needed, builds the client (release) and starts it together
# with the local demo portal, which it plays against by default. The portal
# runs in the background and stops when the client exits.
# Without a display, the client runs for a short while on a virtual X server
# and the script tells what it saw.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target duskmere demo_portal

out=build/release
client=$out/duskmere/duskmere
portal=$out/tools/demo_portal/demo_portal

"$portal" --port 18080 >"$out/demo_portal.log" 2>&1 &
portal_pid=$!
trap 'kill "$portal_pid" 2>/dev/null || true; wait "$portal_pid" 2>/dev/null || true' EXIT
sleep 0.3
if ! kill -0 "$portal_pid" 2>/dev/null; then
  echo "The demo portal did not start (is port 18080 taken?); see $out/demo_portal.log." >&2
  echo "Going on: a portal already on that port serves the client as well." >&2
fi

if [ -n "${DISPLAY:-}" ]; then
  "$client" "$@"
  exit
fi

echo "No DISPLAY: running the client for 20 seconds on a virtual X server."
export OUT=$out CLIENT=$client
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$CLIENT" >"$OUT/client.log" 2>&1 &
  pid=$!
  sleep 20
  echo "Windows of the client (pid $pid):"
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    name=$(xdotool getwindowname "$w")
    geometry=$(xdotool getwindowgeometry "$w" | tr -s " " | sed -n "2,3p" | tr "\n" " ")
    echo "  \"${name:-(toast)}\": $geometry"
  done
  import -window root "$OUT/run-client.png" 2>/dev/null && echo "Screenshot: $OUT/run-client.png"
  echo "Page processes: $(pgrep -c -P "$pid" WebKitWebProces || true)"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "Client stopped."
'

#!/usr/bin/env bash
# with-x.sh bare|wm PROGRAM [ARGS...]
# Runs PROGRAM on a private Xvfb: bare (no window manager, no compositor), or wm
# (openbox and xcompmgr running, so the EWMH paths and alpha blending are exercised).
set -euo pipefail
mode=$1; shift
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
mode=$1; shift
if [ "$mode" = wm ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  xcompmgr >/dev/null 2>&1 &
  # Give the window manager time to take the screen.
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
fi
"$@"
status=$?
kill $(jobs -p) 2>/dev/null || true
exit $status
INNER
exec xvfb-run -a -s "-screen 0 1280x800x24 +extension Composite +extension RANDR" bash "$inner" "$mode" "$@"

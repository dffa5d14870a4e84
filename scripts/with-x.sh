#!/usr/bin/env bash
# with-x.sh bare|wm PROGRAM [ARGS...]
# Runs PROGRAM on a private Xvfb: bare (no window manager, no compositor), or wm
# (openbox and xcompmgr running, so the EWMH paths and alpha blending are exercised).
set -euo pipefail
mode=$1; shift
case "$mode" in bare|wm) ;; *) echo "with-x.sh: mode must be bare or wm" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
# Fontconfig keeps its caches to the end: not ours to fix (see the file).
export LSAN_OPTIONS="suppressions=$here/x11-lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
mode=$1; shift
ready() {
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "with-x.sh: gave up waiting for: $*" >&2
  return 1
}
if [ "$mode" = wm ]; then
  openbox --sm-disable >/dev/null 2>&1 &
  # The tests need the window manager's work area and the compositor in place.
  ready sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA | grep -v "not found" | grep -q "_NET_WORKAREA("'
  xcompmgr >/dev/null 2>&1 &
  ready sh -c 'xwininfo -root -children | grep -q "\"xcompmgr\""'
fi
"$@"
status=$?
kill $(jobs -p) 2>/dev/null || true
wait 2>/dev/null || true
exit $status
INNER
exec xvfb-run -a -s "-screen 0 1280x800x24 +extension Composite +extension RANDR" bash "$inner" "$mode" "$@"

#!/usr/bin/env bash
# with-x.sh MODE PROGRAM [ARGS...]
# Runs PROGRAM on a private Xvfb of its own, as a user's desktop would have it:
#   bare    no window manager, no compositor;
#   picom   openbox with picom compositing (xrender backend);
#   xfwm4   xfwm4 with its own compositor (in a D-Bus session of its own);
#   wm      the same as picom (older name).
# The program starts once the window manager and the compositor are in place.
set -euo pipefail
mode=$1; shift
case "$mode" in
  bare|picom|xfwm4) ;;
  wm) mode=picom ;;
  *) echo "with-x.sh: mode must be bare, picom or xfwm4" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
# Fontconfig keeps its caches to the end: not ours to fix (see the file).
export LSAN_OPTIONS="suppressions=$here/x11-lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export DSKM_X11_MODE=$mode
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
mode=$1; shift
ready() {
  for _ in $(seq 150); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "with-x.sh: gave up waiting for: $*" >&2
  return 1
}
# The window manager's check window and work area, and the compositing
# manager's selection, as the tests need them in place.
wm_ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA | grep -v "not found" | grep -q "_NET_WORKAREA("
}
compositor_ready() {
  python3 - <<'PY'
import ctypes, os, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XGetSelectionOwner.restype = ctypes.c_ulong
d = x.XOpenDisplay(None)
sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b"_NET_WM_CM_S0", 0)) else 1)
PY
}
case "$mode" in
  picom)
    openbox --sm-disable >/dev/null 2>&1 &
    ready wm_ready
    picom --backend xrender >/dev/null 2>&1 &
    ready compositor_ready
    ;;
  xfwm4)
    dbus-run-session xfwm4 --compositor=on --sm-client-disable >/dev/null 2>&1 &
    ready wm_ready
    ready compositor_ready
    ;;
esac
"$@"
status=$?
kill $(jobs -p) 2>/dev/null || true
wait 2>/dev/null || true
exit $status
INNER
exec xvfb-run -a -s "-screen 0 1280x800x24 +extension Composite +extension RANDR" bash "$inner" "$mode" "$@"

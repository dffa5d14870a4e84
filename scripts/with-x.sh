#!/usr/bin/env bash
# with-x.sh MODE PROGRAM [ARGS...]
# Runs PROGRAM on a private Xvfb of its own, as a user's desktop would have it:
#   bare    no window manager, no compositor;
#   picom   openbox with picom compositing (xrender backend);
#   xfwm4   xfwm4 with its own compositor (in a D-Bus session of its own);
#   wm      the same as picom (older name).
# The program starts once the window manager and the compositor are in place.
# Many of these run side by side (ctest -j): the server picks a free display
# number itself and reports it, so two runs never share a server, and the
# desktop keeps its settings in a folder of its own.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/with-x.XXXXXX")
server=""
desktop=()
stop() {
  # The desktop first (each in a process group of its own, helpers included),
  # then the server, which also ends any client left behind.
  local pid
  for pid in "${desktop[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  [[ -n $server ]] && kill -TERM "$server" 2>/dev/null || true
  for _ in $(seq 50); do
    local alive=0
    for pid in "${desktop[@]}" $server; do kill -0 "$pid" 2>/dev/null && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for pid in "${desktop[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  [[ -n $server ]] && kill -KILL "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM INT

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x800x24 +extension Composite \
  +extension RANDR 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
server=$!
number=""
read -r -t 30 number <"$work/displayfd" || true
if [[ ! $number =~ ^[0-9]+$ ]]; then
  echo "with-x.sh: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"

# Starts a part of the desktop in a process group of its own, with its
# settings and caches in the private folder.
start() {
  local name=$1; shift
  mkdir -p "$work/$name"
  XDG_CONFIG_HOME="$work/$name/config" XDG_CACHE_HOME="$work/$name/cache" \
    XDG_DATA_HOME="$work/$name/data" setsid "$@" >"$work/$name.log" 2>&1 </dev/null &
  desktop+=($!)
}
ready() {
  local what=$1; shift
  for _ in $(seq 300); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "with-x.sh: gave up waiting for $what ($mode)" >&2
  local log
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -20 "$log" >&2; done
  return 1
}
# The window manager's check window must exist and name itself, and the work
# area must be set: a property left by a manager that went away is not enough.
wm_ready() {
  local check
  check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
  [[ -n $check ]] && xprop -id "$check" -notype _NET_SUPPORTING_WM_CHECK | grep -q "$check" &&
    xprop -root -notype _NET_WORKAREA | grep -q "="
}
compositor_ready() {
  python3 - <<'PY'
import ctypes, sys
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
alive() {
  local pid
  for pid in "${desktop[@]}"; do
    kill -0 "$pid" 2>/dev/null || { echo "with-x.sh: the $mode desktop ended early" >&2; return 1; }
  done
}

case "$mode" in
  picom)
    start openbox openbox --sm-disable
    ready "the window manager" wm_ready
    start picom picom --backend xrender
    ready "the compositor" compositor_ready
    ;;
  xfwm4)
    start xfwm4 dbus-run-session xfwm4 --compositor=on --sm-client-disable
    ready "the window manager" wm_ready
    ready "the compositor" compositor_ready
    ;;
esac
alive

status=0
"$@" || status=$?
exit $status

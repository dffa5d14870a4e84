#!/usr/bin/env bash
# smoke-client.sh USER HOME PROGRAM CEF_TEMP
# Starts the client PROGRAM on $DISPLAY as USER (run as root) with HOME and
# nothing else of the caller's environment, as a fresh login would, in a
# message bus session of its own. Checks
# that the window "Duskmere" appears, that a web process runs with our
# page-process library loaded, and that the browser data folder CEF_TEMP
# appears; then closes the window as a window manager would and checks that
# the program exits with 0 and leaves no process behind.
set -euo pipefail
[[ $# -eq 4 ]] || { echo "usage: smoke-client.sh USER HOME PROGRAM CEF_TEMP" >&2; exit 2; }
user=$1 home=$2 program=$3 cef_temp=$4
: "${DISPLAY:?smoke-client.sh needs a display}"

log=$(mktemp "${TMPDIR:-/tmp}/smoke-client.XXXXXX")
chmod 0644 "$log"
pid=""
fail() {
  echo "smoke-client.sh ($user, $program): $*" >&2
  echo "--- client output" >&2
  tail -40 "$log" >&2
  [[ -n $pid ]] && pkill -KILL -s "$pid" 2>/dev/null
  rm -f "$log"
  exit 1
}
# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
  local tenths=$1; shift
  for ((i = 0; i < tenths; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# The window named exactly "Duskmere" (xdotool's own search ignores case).
duskmere_window() {
  local w
  for w in $(xdotool search --name '^Duskmere$' 2>/dev/null); do
    [[ $(xdotool getwindowname "$w" 2>/dev/null) == Duskmere ]] && { echo "$w"; return 0; }
  done
  return 1
}

if duskmere_window >/dev/null; then
  fail "a window named Duskmere is there before the client starts"
fi

# A session of its own: whatever the client starts stays in it, so what is
# left of it afterwards can be found. A desktop session has a message bus;
# without one, the toolkit would start a bus of its own that outlives the
# program.
# Started from "/": the checkout it is run from may be private to root.
(cd / && exec setsid runuser -u "$user" -- env -i HOME="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8 \
  PATH=/usr/local/bin:/usr/bin:/bin dbus-run-session -- "$program") >"$log" 2>&1 </dev/null &
pid=$!

wait_for 600 duskmere_window || fail "no window named Duskmere within 60 s"
win=$(duskmere_window)

page_process_loaded() {
  local p
  for p in $(pgrep -s "$pid" -f WebKitWebProcess); do
    grep -q libdskm_page_process.so "/proc/$p/maps" 2>/dev/null && return 0
  done
  return 1
}
wait_for 300 page_process_loaded || fail "no web process with libdskm_page_process.so within 30 s"
[[ -d $cef_temp ]] || fail "no browser data folder $cef_temp"

# WM_DELETE_WINDOW, as a window manager's close button sends it.
python3 - "$win" <<'PY' || fail "could not ask the window to close"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
window = int(sys.argv[1])
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = window
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
e.xclient.data[1] = 0  # CurrentTime
sent = x.XSendEvent(d, window, 0, 0, ctypes.byref(e))
x.XFlush(d)
sys.exit(0 if sent else 1)
PY

exited() { ! kill -0 "$pid" 2>/dev/null; }
wait_for 300 exited || fail "still running 30 s after its window was closed"
status=0
wait "$pid" || status=$?
[[ $status -eq 0 ]] || fail "exit code $status"
# The page process may take a moment to notice that its parent is gone.
none_left() { ! pgrep -s "$pid" >/dev/null; }
if ! wait_for 50 none_left; then
  ps -o pid,args -s "$pid" >&2 || true
  fail "processes left behind"
fi
rm -f "$log"
echo "smoke-client.sh: $program as $user: window shown, page process loaded, closed cleanly"

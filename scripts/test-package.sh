#!/usr/bin/env bash
# test-package.sh [--no-build]
# Packs the client (scripts/package.sh) and tries what it made as a user would:
#  1. lintian on the .deb: no errors (warnings are listed); a valid menu entry;
#  2. the .deb installed with apt-get (so its dependencies resolve), then the
#     client started from the PATH under Xvfb, as an unprivileged user and as
#     root, against the demo portal the package brings; each run must show
#     its window, load our page process, close cleanly and leave nothing
#     running (scripts/smoke-client.sh); then the package installed again,
#     keeping the edited settings, and purged, leaving nothing behind;
#  3. the portable archive unpacked into a folder whose path has spaces, and
#     the client started from there: it keeps its browser data in its own
#     "cef_temp".
# Run as root: it installs and removes the package.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

[[ $(id -u) -eq 0 ]] || { echo "test-package.sh: run as root (it installs the package)" >&2; exit 1; }
# Another install may hold dpkg's lock for a while: wait for it.
apt_get() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }

scripts/install-deps.sh
tools=(lintian desktop-file-utils dpkg-dev binutils xvfb xdotool procps util-linux dbus)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi

packed=$(scripts/package.sh "$@")
mapfile -t made <<<"$packed"
tarball=${made[1]} deb=${made[2]}
echo "== packed: $deb"

work=$(mktemp -d "${TMPDIR:-/tmp}/test-package.XXXXXX")
chmod 0755 "$work"
portal_pid=""
installed=0
cleanup() {
  if [[ -n $portal_pid ]]; then
    kill "$portal_pid" 2>/dev/null || true
    wait "$portal_pid" 2>/dev/null || true
  fi
  # A failed run leaves no package behind.
  ((installed)) && apt_get purge -y -q duskmere >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
ok() { passed=$((passed + 1)); }
fail() {
  echo "test-package.sh: $*" >&2
  echo "package: $passed passed, 1 failed"
  exit 1
}

# A fresh home folder, owned by the user $1.
new_home() {
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  chown "$1:" "$home"
  echo "$home"
}

# Starts the demo portal PROGRAM as nobody on a free port; sets portal_port.
start_portal() {
  local out=$work/portal.out
  : >"$out"
  chmod 0666 "$out"
  # setpriv runs it in place (runuser would stand between), so the signal
  # below reaches the portal itself and its exit code is its own.
  (cd / && exec setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$1" --port 0) >"$out" 2>&1 &
  portal_pid=$!
  for _ in $(seq 100); do
    portal_port=$(head -n 1 "$out")
    [[ $portal_port =~ ^[0-9]+$ ]] && return 0
    kill -0 "$portal_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$out" >&2
  fail "the demo portal $1 did not start"
}
stop_portal() {
  kill "$portal_pid"
  wait "$portal_pid" || fail "the demo portal did not end cleanly"
  portal_pid=""
}

# Points the settings file $1 at the demo portal on $portal_port (the shipped
# defaults name port 18080, which may be taken on this machine).
point_at_portal() {
  python3 - "$1" "$portal_port" <<'PY'
import re, sys
path, port = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
# Drop the [portal] section, if any, and write ours at the end.
text = re.sub(r"(?ims)^\[portal\][^\[]*", "", text).rstrip("\n")
text += f"""

[portal]
portal_host=www.portal.localhost:{port}
payment_host=pay.portal.localhost:{port}
game_host=dskm.portal.localhost:{port}
"""
open(path, "w", encoding="utf-8").write(text.lstrip("\n"))
PY
}

# --- 1. lintian ---------------------------------------------------------------
echo "== lintian"
# A copy every user can read: lintian runs unprivileged, and so does apt-get's
# own reading of the file.
package=$work/$(basename "$deb")
cp "$deb" "$package"
chmod 0644 "$package"
lintian_out=$work/lintian.txt
home=$(new_home nobody)
# From a folder nobody may enter: the checkout may be private to root.
(cd / && runuser -u nobody -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  lintian --fail-on error "$package") >"$lintian_out" 2>&1 || {
  cat "$lintian_out" >&2
  fail "lintian reports errors"
}
if [[ -s $lintian_out ]]; then cat "$lintian_out"; else echo "(no warnings)"; fi
dpkg-deb -x "$package" "$work/unpacked"
desktop-file-validate "$work/unpacked/usr/share/applications/duskmere.desktop" ||
  fail "the menu entry is not valid"
ok

# --- 2. the installed package -------------------------------------------------
echo "== install"
if dpkg-query -W -f='${Status}' duskmere 2>/dev/null | grep -q 'install ok installed'; then
  apt_get purge -y -q duskmere >/dev/null
fi
DEBIAN_FRONTEND=noninteractive apt_get install -y -q "$package" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get could not install $deb"
}
installed=1
[[ $(command -v duskmere) == /usr/bin/duskmere ]] || fail "duskmere is not on the PATH"
[[ $(command -v duskmere-demo-portal) == /usr/bin/duskmere-demo-portal ]] ||
  fail "duskmere-demo-portal is not on the PATH"
dpkg-query -W -f='${Conffiles}\n' duskmere | grep -q ' /etc/duskmere/config.ini ' ||
  fail "/etc/duskmere/config.ini is not a conffile"
ok

start_portal duskmere-demo-portal
point_at_portal /etc/duskmere/config.ini

echo "== installed client as nobody"
home=$(new_home nobody)
scripts/with-x.sh bare scripts/smoke-client.sh nobody "$home" duskmere "$home/.cache/duskmere/cef_temp" ||
  fail "the installed client did not run cleanly as nobody"
[[ ! -e /opt/duskmere/cef_temp ]] || fail "an unprivileged run wrote into /opt/duskmere"
ok

echo "== installed client as root"
home=$(new_home root)
scripts/with-x.sh bare scripts/smoke-client.sh root "$home" duskmere /opt/duskmere/cef_temp ||
  fail "the installed client did not run cleanly as root"
[[ -f /opt/duskmere/cef_temp/cef.log || -d /opt/duskmere/cef_temp/CefLocalStorage ]] ||
  fail "the root run kept no browser data in /opt/duskmere/cef_temp"
stop_portal
ok

echo "== reinstall and purge"
# The settings edited above are the administrator's: installing again keeps them.
DEBIAN_FRONTEND=noninteractive apt_get install -y -q --reinstall "$package" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get could not reinstall $deb"
}
grep -q "^portal_host=www.portal.localhost:$portal_port\$" /etc/duskmere/config.ini ||
  fail "installing again lost the edited /etc/duskmere/config.ini"
apt_get purge -y -q duskmere >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "purge failed"; }
installed=0
for path in /opt/duskmere /etc/duskmere /usr/bin/duskmere /usr/bin/duskmere-demo-portal; do
  [[ ! -e $path && ! -L $path ]] || fail "$path is still there after the purge"
done
ok

# --- 3. the portable folder ---------------------------------------------------
echo "== portable client from a path with spaces"
place="$work/Games and such/my duskmere"
mkdir -p "$place"
tar -xzf "$tarball" -C "$place"
chown -R nobody: "$work/Games and such"
app="$place/duskmere"
start_portal "$app/demo-portal/demo_portal"
point_at_portal "$app/config.ini"
home=$(new_home nobody)
scripts/with-x.sh bare scripts/smoke-client.sh nobody "$home" "$app/duskmere" "$app/cef_temp" ||
  fail "the portable client did not run cleanly"
[[ ! -e $home/.cache/duskmere ]] || fail "the portable client kept its data outside its folder"
stop_portal
ok

echo "package: $passed passed, 0 failed"

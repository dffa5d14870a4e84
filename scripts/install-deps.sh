#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the client need.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # benchmark peers (bench/ only)
  libglib2.0-dev libasio-dev libpugixml-dev libtinyxml2-dev
  # window port
  libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxtst-dev libxcursor-dev libxi-dev libxrender-dev
  # drawing, text, images
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev fonts-wqy-microhei fonts-dejavu-core
  # portal title conversion (iconv is in libc)
  # browser
  libwebkit2gtk-4.1-dev libsoup-3.0-dev
  # X servers, window managers and compositors for the display tests
  xvfb xauth x11-utils xdotool openbox picom xfwm4 dbus
  # screenshots of the journey test
  imagemagick xrestop
  # the demo portal
  python3
  # pages the client hands to the player's own browser
  xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

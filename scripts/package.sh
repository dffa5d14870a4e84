#!/usr/bin/env bash
# package.sh [--no-build]
# Builds the client (release preset) and packs it two ways, in build/release/package/:
#   duskmere/                                 the portable folder: runs from wherever it
#                                             is copied, cache and log in its "cef_temp"
#   duskmere-<version>-linux-<machine>.tar.gz that folder as an archive
#   duskmere_<version>_<arch>.deb             the same folder under /opt/duskmere, with
#                                             launchers on the PATH, a menu entry and icons
# --no-build packs what the release build already holds. Prints the paths of
# the three, one a line.
# The version is the first line of VERSION. Needs dpkg-dev and binutils.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

build=1
case "${1:-}" in
  "") ;;
  --no-build) build=0 ;;
  *) echo "usage: scripts/package.sh [--no-build]" >&2; exit 2 ;;
esac

fail() { echo "package.sh: $*" >&2; exit 1; }

version=$(head -n 1 VERSION)
[[ $version =~ ^[0-9][A-Za-z0-9.+~]*$ ]] || fail "VERSION holds no valid version: '$version'"
for tool in dpkg-deb dpkg-shlibdeps strip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (install dpkg-dev and binutils)"
done
arch=$(dpkg --print-architecture)
machine=$(uname -m)

build_dir=$source_dir/build/release
if ((build)); then
  # Standard output carries only the paths of what was made.
  cmake --preset release >/dev/null
  targets=$(cmake --build --preset release --target help)
  grep -q '^duskmere:' <<<"$targets" || fail "the build has no target 'duskmere' (the client): nothing to pack"
  cmake --build --preset release -j "${JOBS:-$(nproc)}" --target duskmere dskm_page_process demo_portal >&2
fi

# What the build leaves: the client's folder and the demo portal. The portal's
# pages come from the sources: the build copies them only when it links the
# portal, so its copy can be older than they are.
app=$build_dir/duskmere
portal=$build_dir/tools/demo_portal/demo_portal
site=$source_dir/tools/demo_portal/site
icons=$app/resources/themes/default/public/logo
needed=("$app/duskmere" "$app/cef/libdskm_page_process.so" "$app/resources" "$app/config.ini"
        "$portal" "$site")
for size in 48 128 256; do needed+=("$icons/icon_$size.png"); done
for path in "${needed[@]}"; do
  [[ -e $path ]] || fail "missing from the release build: $path"
done

out=$build_dir/package
rm -rf "$out"
mkdir -p "$out"

# The portable folder. Only what the program needs: whatever the build
# folder gathered at run time (its own cef_temp) stays behind.
folder=$out/duskmere
mkdir -p "$folder/cef" "$folder/demo-portal"
cp "$app/duskmere" "$app/config.ini" "$folder/"
cp "$app/cef/libdskm_page_process.so" "$folder/cef/"
cp -R "$app/resources" "$folder/"
cp "$portal" "$folder/demo-portal/"
cp -R "$site" "$folder/demo-portal/demo_portal_site"
binaries=("$folder/duskmere" "$folder/cef/libdskm_page_process.so" "$folder/demo-portal/demo_portal")
strip --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"
chmod -R u=rwX,go=rX "$folder"
chmod 0644 "$folder/cef/libdskm_page_process.so"
chmod 0755 "$folder/duskmere" "$folder/demo-portal/demo_portal"

# One date for every file packed, so the same sources pack the same bytes.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH

pack_tar() {  # pack_tar ARCHIVE DIR NAME
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$2" -cf - "$3" | gzip -9 -n >"$1"
}
tarball=$out/duskmere-$version-linux-$machine.tar.gz
pack_tar "$tarball" "$out" duskmere

# The Debian package. dpkg-shlibdeps wants the tree where a package build
# keeps it (debian/<package>/ beside a debian/control).
work=$out/deb
root=$work/debian/duskmere
mkdir -p "$root/opt" "$root/etc/duskmere" "$root/usr/bin" "$root/usr/share/applications" \
  "$root/usr/share/doc/duskmere" "$root/usr/share/man/man1" "$root/usr/share/lintian/overrides" \
  "$root/DEBIAN"
cp -R "$folder" "$root/opt/duskmere"
# The settings are the administrator's: a conffile, which upgrades keep.
mv "$root/opt/duskmere/config.ini" "$root/etc/duskmere/config.ini"
ln -s /etc/duskmere/config.ini "$root/opt/duskmere/config.ini"
# The program finds its folder through its own resolved path, so links on the
# PATH are enough.
ln -s /opt/duskmere/duskmere "$root/usr/bin/duskmere"
ln -s /opt/duskmere/demo-portal/demo_portal "$root/usr/bin/duskmere-demo-portal"
install -m 0644 packaging/duskmere.desktop "$root/usr/share/applications/"
# The sizes checked above, and any other the skin draws.
for icon in "$icons"/icon_*.png; do
  size=${icon##*/icon_}
  size=${size%.png}
  [[ $size =~ ^[0-9]+$ ]] || continue
  install -D -m 0644 "$icon" "$root/usr/share/icons/hicolor/${size}x$size/apps/duskmere.png"
done
install -m 0644 packaging/copyright "$root/usr/share/doc/duskmere/"
{
  echo "duskmere ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- $(sed -n 's/^Maintainer: //p' packaging/control.in)  $(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9 -n >"$root/usr/share/doc/duskmere/changelog.gz"
for page in duskmere duskmere-demo-portal; do
  sed "s/@VERSION@/$version/" "packaging/$page.1" | gzip -9 -n >"$root/usr/share/man/man1/$page.1.gz"
done
install -m 0644 packaging/lintian-overrides "$root/usr/share/lintian/overrides/duskmere"
install -m 0755 packaging/postrm "$root/DEBIAN/postrm"
echo /etc/duskmere/config.ini >"$root/DEBIAN/conffiles"
chmod 0644 "$root/DEBIAN/conffiles"

printf 'Source: duskmere\n\nPackage: duskmere\nArchitecture: any\n' >"$work/debian/control"
shlibs=$(cd "$work" && dpkg-shlibdeps -O -edebian/duskmere/opt/duskmere/duskmere \
  -edebian/duskmere/opt/duskmere/cef/libdskm_page_process.so \
  -edebian/duskmere/opt/duskmere/demo-portal/demo_portal | sed -n 's/^shlibs:Depends=//p')
[[ -n $shlibs ]] || fail "dpkg-shlibdeps found no dependencies"
# Beside the libraries: the skin's font, and the opener of pages the
# client sends to the player's own browser.
depends="$shlibs, fonts-wqy-microhei, xdg-utils"

installed_size=$(du -s -k --apparent-size --exclude=DEBIAN "$root" | cut -f1)
control=$(<packaging/control.in)
control=${control//@VERSION@/$version}
control=${control//@ARCH@/$arch}
control=${control//@INSTALLED_SIZE@/$installed_size}
control=${control//@DEPENDS@/$depends}
printf '%s\n' "$control" >"$root/DEBIAN/control"
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
  xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -type d -exec chmod 0755 {} +

deb=$out/duskmere_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
rm -rf "$work"

echo "$folder"
echo "$tarball"
echo "$deb"

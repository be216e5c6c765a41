#!/usr/bin/env bash
# The Debian package: cpack builds lumadeck_<version>-1_amd64.deb from the build, its files are
# the /usr install (program, help, samples, man page, desktop entry, XScreenSaver description,
# MATE theme, the links for MATE and xsecurelock) and its dependencies are those of the
# binaries plus what the program loads at run time. In CI (as root, on a machine of its own)
# it is installed with apt-get, the installed program shows its samples on Xvfb, and it is
# removed again.
# Usage: deb_test.sh <build dir> [install]
set -euo pipefail
build=$1
install=${2:-}
. "$(dirname "$0")/lib.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v $tool >/dev/null || { echo "$tool is not installed"; exit $SKIP; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$TMP_ROOT/lumadeck_${version}-1_amd64.deb
cpack -G DEB -B "$TMP_ROOT" --config "$build/CPackConfig.cmake" >"$TMP_ROOT/cpack.log" 2>&1 ||
  { cat "$TMP_ROOT/cpack.log" >&2; fail "cpack failed"; }
[ -f "$deb" ] || fail "no $(basename "$deb") (made: $(ls "$TMP_ROOT"/*.deb 2>/dev/null))"

# Files: exactly these, besides the sample pictures.
dpkg-deb -c "$deb" >"$TMP_ROOT/contents.txt"
awk '{ print $6 }' "$TMP_ROOT/contents.txt" | sed 's|^\./|/|' | grep -v '/$' |
  grep -v '^/usr/lib/lumadeck/samples/' | sort >"$TMP_ROOT/files.txt"
sort >"$TMP_ROOT/expected.txt" <<EOS
/usr/bin/lumadeck
/usr/lib/lumadeck/Lumadeck.htm
/usr/lib/lumadeck/lumadeck
/usr/lib/lumadeck/pages/lumadeck-logo.png
/usr/lib/lumadeck/pages/modus-album.png
/usr/lib/lumadeck/pages/modus-stapel.png
/usr/libexec/xscreensaver/lumadeck
/usr/libexec/xsecurelock/saver_lumadeck
/usr/share/applications/lumadeck-settings.desktop
/usr/share/applications/screensavers/lumadeck.desktop
/usr/share/man/man1/lumadeck.1
/usr/share/xscreensaver/config/lumadeck.xml
EOS
diff -u "$TMP_ROOT/expected.txt" "$TMP_ROOT/files.txt" || fail "the package's files differ"
samples=$(grep -Ec '/usr/lib/lumadeck/samples/.+\.(jpg|gif|bmp)$' "$TMP_ROOT/contents.txt" || true)
[ "$samples" -ge 6 ] || fail "only $samples sample pictures in the package"
grep -q ' ./usr/libexec/xsecurelock/saver_lumadeck -> ../../lib/lumadeck/lumadeck$' \
  "$TMP_ROOT/contents.txt" ||
  fail "saver_lumadeck does not lead to the program"

# Dependencies: the libraries the binaries link, with versions, and the run-time ones.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo libgif7 \
         libx11-6 xdg-utils qt6-qpa-plugins; do
  grep -Eq "(^|, )${p//+/\\+}( \\(|,|\$)" <<<"$depends" || fail "$p is not among the dependencies: $depends"
done
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "not an amd64 package"
[ "$(dpkg-deb -f "$deb" Version)" = "${version}-1" ] || fail "not version ${version}-1"

if [ "$install" != install ] || [ "${CI:-}" != true ] || [ "$(id -u)" -ne 0 ]; then
  echo "package test passed (installing it is left to CI, as root on a machine of its own)"
  exit 0
fi
if dpkg-query -W -f='${Status}' lumadeck 2>/dev/null | grep -q 'install ok installed'; then
  echo "a lumadeck package is installed already: not replacing it"
  exit $SKIP
fi
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=120 "$@"; }
apt_get install "$deb" >"$TMP_ROOT/apt-install.log" 2>&1 ||
  { tail -n 20 "$TMP_ROOT/apt-install.log" >&2; fail "apt-get install failed"; }
removed=0
remove() { [ $removed -eq 1 ] || apt_get remove --purge lumadeck >"$TMP_ROOT/apt-remove.log" 2>&1; removed=1; }
trap 'remove || true; cleanup' EXIT
[ "$(command -v lumadeck)" = /usr/bin/lumadeck ] || fail "lumadeck is not on PATH after installing"
start_xvfb 800x600
shows_samples lumadeck
remove || { tail -n 20 "$TMP_ROOT/apt-remove.log" >&2; fail "apt-get remove failed"; }
for f in /usr/bin/lumadeck /usr/lib/lumadeck /usr/libexec/xscreensaver/lumadeck \
         /usr/libexec/xsecurelock/saver_lumadeck /usr/share/applications/screensavers/lumadeck.desktop; do
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is still there after removing the package"
done
echo "package test passed (installed, shown, removed)"

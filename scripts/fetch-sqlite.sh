#!/usr/bin/env bash
# Makes SQLite's single-file source (sqlite3.c, sqlite3.h) for the Windows build, which has no
# SQLite of its own: from Debian's source package of the same version as the installed
# libsqlite3-dev, so both builds use one SQLite. apt fetches the package with a private state
# (the system's sources and lists stay untouched) and verifies it against the signed Sources
# index; dpkg-source unpacks it with Debian's patches; the package's own tools (tclsh) join
# its source tree into the single file.
#
# Usage: scripts/fetch-sqlite.sh. The files go to a cache folder, reused when present:
# ${LUMADECK_SQLITE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumadeck-build}/sqlite-<version>/.
# The last line of the output is that folder.
set -euo pipefail

version=$(dpkg-query -W -f='${source:Version}' libsqlite3-dev 2>/dev/null || true)
if [ -z "$version" ]; then
  echo "fetch-sqlite: libsqlite3-dev is not installed (scripts/install-deps.sh)" >&2
  exit 1
fi
cache=${LUMADECK_SQLITE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumadeck-build}
dest=$cache/sqlite-$version
if [ -s "$dest/sqlite3.c" ] && [ -s "$dest/sqlite3.h" ]; then
  echo "$dest"
  exit 0
fi

mkdir -p "$cache"
work=$(mktemp -d "$cache/.sqlite-$version.XXXXXX")
trap 'rm -rf "$work"' EXIT
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/apt/cache/archives/partial" \
  "$work/download"
# The release and its updates, and the security archive: the installed version is in one of
# them.
cat >"$work/apt/parts/debian-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://security.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/apt/parts"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
echo "fetch-sqlite: fetching Debian's sqlite3 $version source package" >&2
apt-get -q "${apt_options[@]}" update >&2
(cd "$work/download" && apt-get -q "${apt_options[@]}" source --download-only "sqlite3=$version" >&2)
dsc=$(ls "$work/download"/sqlite3_*.dsc)
dpkg-source -x "$dsc" "$work/source" >&2

# The single file is made by the package's own build rules (configure, then its target).
mkdir -p "$work/build"
(cd "$work/build" && "$work/source/configure" --disable-tcl >"$work/configure.log" 2>&1 &&
  make sqlite3.c >"$work/make.log" 2>&1) || {
  echo "fetch-sqlite: making sqlite3.c failed; see the logs below" >&2
  tail -20 "$work/configure.log" "$work/make.log" >&2 || true
  exit 1
}
mkdir -p "$work/out"
cp "$work/build/sqlite3.c" "$work/build/sqlite3.h" "$work/out/"
cp "$work/source/LICENSE.md" "$work/out/" 2>/dev/null || true
echo "$version" >"$work/out/VERSION.debian"
# Another build may have made it meanwhile; the rename puts a whole folder in place or none.
mv -T "$work/out" "$dest" 2>/dev/null || [ -s "$dest/sqlite3.c" ]
echo "$dest"

#!/usr/bin/env bash
# Builds the Debian package lumadeck_<version>-1_<arch>.deb from the release build into
# build/package/ and prints its path. Usage: scripts/build-deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh >/dev/null
bash scripts/build.sh release >/dev/null
out=build/package
mkdir -p "$out"
cpack -G DEB -B "$out" --config build/release/CPackConfig.cmake >"$out/cpack.log" ||
  { cat "$out/cpack.log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"
ls "$PWD/$out"/lumadeck_*.deb

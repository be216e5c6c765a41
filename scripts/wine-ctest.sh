#!/usr/bin/env bash
# Runs the tests of a Windows build (scripts/build.sh windows) under Wine, in a Wine prefix made
# for this run in a temporary folder and removed afterwards. Usage: scripts/wine-ctest.sh <dir>
# [ctest arguments...]
set -euo pipefail
dir=${1:?usage: $0 <build dir> [ctest arguments...]}
shift

prefix=$(mktemp -d "${TMPDIR:-/tmp}/lumadeck-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT

# A new prefix takes a while to set up; doing it first keeps that out of the first test's time.
wine wineboot -i >/dev/null 2>&1 || true
ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@"

#!/usr/bin/env bash
# Runs the tests of a Windows build (scripts/build.sh windows) under Wine, in a Wine prefix made
# for this run in a temporary folder and removed afterwards. Usage: scripts/wine-ctest.sh <dir>
# [ctest arguments...]
set -euo pipefail
dir=${1:?usage: $0 <build dir> [ctest arguments...]}
shift

prefix=$(mktemp -d "${TMPDIR:-/tmp}/lumadeck-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$prefix"
}
trap cleanup EXIT

# The tests' windows (the dialogs, the saver) show on a virtual display of their own. The
# prefix's desktop is made on the display of its first program, so the display is there
# before the prefix is set up.
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$prefix/display" \
  >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$prefix/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(cat "$prefix/display")"

# A new prefix takes a while to set up; doing it first keeps that out of the first test's time.
wine wineboot -i >/dev/null 2>&1 || true
# The display has no window manager, which Wine would leave the activation and focus of its
# windows to (and wait for, at every window shown): Wine handles them itself, as Windows does.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
ctest --test-dir "$dir" --output-on-failure --timeout 600 "$@"

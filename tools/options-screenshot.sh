#!/usr/bin/env bash
# Takes a screenshot of the options dialog at its real size: runs `lumadeck /c` on a virtual X
# display (Xvfb), waits for the dialog's window and saves that window (its 400 x 460 client
# area; Xvfb has no window manager, so there is no frame) as PNG.
#
# Usage: tools/options-screenshot.sh [lumadeck] [output.png]
#   lumadeck    the built program (default: build/release/src/app/lumadeck)
#   output.png  where to save it (default: docs/screenshots/options.png)
#
# The dialog shows a settings store of its own (a temporary XDG_CONFIG_HOME) with a sample
# picture folder, so the screenshot does not depend on the user's settings or the build path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/release/src/app/lumadeck}
out=${2:-$root/docs/screenshots/options.png}
title='Lumadeck 2.1 Optionen'

for tool in Xvfb xdotool import identify; do
  command -v "$tool" >/dev/null || { echo "options-screenshot: $tool is missing" >&2; exit 1; }
done
[ -x "$exe" ] || { echo "options-screenshot: no program at $exe (build it first)" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
dialog=
cleanup() {
  [ -n "$dialog" ] && kill "$dialog" 2>/dev/null && wait "$dialog" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "options-screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/config/lumadeck"
cat >"$work/config/lumadeck/user.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Lumadeck]
"Folder"="/home/anna/Bilder/"
"Seconds"=dword:00000005
"UseSize"=dword:00000001
"Size"=dword:000001f4
REG

XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$exe" /c &
dialog=$!

window=
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  kill -0 "$dialog" 2>/dev/null || { echo "options-screenshot: lumadeck /c ended early" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "options-screenshot: no window titled '$title'" >&2; exit 1; }
# Give the first paint time to reach the X server.
sleep 1

mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
size=$(identify -format '%wx%h' "$out")
echo "options-screenshot: $out ($size)"
[ "$size" = "400x460" ] || { echo "options-screenshot: expected 400x460" >&2; exit 1; }

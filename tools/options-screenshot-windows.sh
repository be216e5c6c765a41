#!/usr/bin/env bash
# Takes a screenshot of the Windows options dialog under Wine: runs `Lumadeck.scr /c` in a Wine
# prefix of its own on a virtual X display (Xvfb), waits for the painted dialog and saves its
# window, title bar and frame included (Wine draws them itself here, as Xvfb has no window
# manager), as PNG.
#
# Usage: tools/options-screenshot-windows.sh [Lumadeck.scr] [output.png]
#   Lumadeck.scr  the built program (default: build/windows/src/app/Lumadeck.scr)
#   output.png    where to save it (default: docs/screenshots/options-windows.png)
#
# The settings are written into the prefix's registry first (a sample picture folder and the
# values of the Linux screenshot), so the picture depends neither on the user's settings nor on
# the build path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/windows/src/app/Lumadeck.scr}
out=${2:-$root/docs/screenshots/options-windows.png}
title='Lumadeck 2.1 Optionen'

for tool in Xvfb xdotool import convert wine wineserver; do
  command -v "$tool" >/dev/null || { echo "options-screenshot-windows: $tool is missing" >&2; exit 1; }
done
[ -f "$exe" ] || { echo "options-screenshot-windows: no program at $exe (build it first)" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
dialog=
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$dialog" ]; then wait "$dialog" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "options-screenshot-windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$WINEPREFIX"
wine wineboot -i >/dev/null 2>&1 || true
# Wine draws the title bar and frame of its windows itself (there is no window manager).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
set_value() { wine reg add 'HKCU\Software\Lumadeck' /v "$1" /t "$2" /d "$3" /f >/dev/null; }
set_value Folder REG_SZ 'C:\users\anna\Bilder\'
set_value Seconds REG_DWORD 5
set_value UseSize REG_DWORD 1
set_value Size REG_DWORD 500

wine "$exe" /c &
dialog=$!

# The dialog's window, once every control is painted: until then the unpainted controls are
# black boxes, while the painted dialog is black only in its letters (about 2 % of it).
window=
for _ in $(seq 1 600); do
  kill -0 "$dialog" 2>/dev/null || { echo "options-screenshot-windows: $exe /c ended early" >&2; exit 1; }
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1 || true)
  if [ -n "$window" ] && import -window "$window" "$work/shot.png" 2>/dev/null; then
    black=$(convert "$work/shot.png" -fill white +opaque black -format '%[fx:1-mean]' info:)
    awk -v b="$black" 'BEGIN { exit !(b < 0.05) }' && break
  fi
  window=
  sleep 0.1
done
[ -n "$window" ] || { echo "options-screenshot-windows: no painted window titled '$title'" >&2; exit 1; }

mkdir -p "$(dirname "$out")"
cp "$work/shot.png" "$out"
echo "options-screenshot-windows: $out ($(convert "$out" -format '%wx%h' info:))"

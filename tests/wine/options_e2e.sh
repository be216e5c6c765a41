#!/usr/bin/env bash
# End-to-end test of the options dialog of Lumadeck.scr under Wine on a virtual display (Xvfb):
# `/c` shows the dialog; every control sits at its rectangle of the layout table, which the Qt
# form is built from as well, within 2 pixels (the frame colour button's is written out here
# too); a colour chosen from the palette, typing into a spin box and a click on a check box
# reach the dialog through X input; OK writes every value into Wine's registry and ends the
# program; a following `/s` shows the background colour chosen in the dialog.
# Usage: options_e2e.sh <Lumadeck.scr> <options_probe.exe>. One Wine prefix serves every step.
set -euo pipefail
scr=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../dist/lib.sh
source "$here/../dist/lib.sh"

command -v wine >/dev/null 2>&1 || { echo "wine is not installed"; exit $SKIP; }
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit $SKIP; }

start_xvfb 1024x768 -noreset
started=$SECONDS
# The prefix of the Windows test run (scripts/wine-ctest.sh) when there is one, else one of
# our own; either way its programs start afresh on this display and end before it goes.
if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
  wineserver -k >/dev/null 2>&1 || true
else
  export WINEPREFIX=$TMP_ROOT/wine
  mkdir -p "$WINEPREFIX"
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# With LUMADECK_E2E_KEEP set to a folder, the screenshots are kept there.
keep() { [ -z "${LUMADECK_E2E_KEEP:-}" ] || cp "$TMP_ROOT"/*.png "$LUMADECK_E2E_KEEP/" 2>/dev/null || true; }
trap 'keep; wineserver -k >/dev/null 2>&1 || true; cleanup' EXIT
wineserver -p
wine wineboot -i >/dev/null 2>&1 || true
wine reg delete 'HKCU\Software\Lumadeck' /f >/dev/null 2>&1 || true
# Xvfb has no window manager, which Wine leaves activation, keyboard focus and the drop-down
# palette's clicks to for the windows it lets a window manager handle. Unmanaged, Wine does all
# of that itself, as Windows does (and draws the title bars). The Windows test run's prefix is
# set so already; in a prefix of our own the setting is made here.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
echo "wine prefix ready after $((SECONDS - started)) s"

TITLE='Lumadeck 2.1 Optionen'
RED='#FF0000'
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
set_value() { wine reg add 'HKCU\Software\Lumadeck' /v "$1" /t "$2" /d "$3" /f >/dev/null; }
# value NAME: the stored value as `reg query` prints it ("REG_DWORD 0x5"), empty when missing.
value() {
  wine reg query 'HKCU\Software\Lumadeck' /v "$1" 2>/dev/null | tr -d '\r' |
    awk -v n="$1" '$1 == n { $1 = ""; sub(/^ +/, ""); print }'
}
# wait_gone PID SECONDS NAME: the process ends within SECONDS (a hang guard), with status 0.
wait_gone() {
  local end=$((SECONDS + $2)) status=0
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -le $end ] || fail "$3: Lumadeck.scr still runs after $2 s"
    sleep 0.1
  done
  wait "$1" 2>/dev/null || status=$?
  [ $status -eq 0 ] || fail "$3: Lumadeck.scr ended with status $status"
}
# click NAME: a mouse click on the centre of a control of the dialog.
click() {
  local at
  at=$(wine "$probe" screen "$TITLE" "$1" | tr -d '\r') || fail "no control $1 in the dialog"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}

# The saver's pictures: one blue picture, so that a red background is told apart.
mkdir -p "$TMP_ROOT/pics"
convert -size 160x120 xc:'#2040C0' -quality 95 "$TMP_ROOT/pics/blue.jpg"
set_value Folder REG_SZ "$(winpath "$TMP_ROOT/pics")\\"
set_value Seconds REG_DWORD 5
set_value FadeIn REG_DWORD 0
set_value FadeOut REG_DWORD 0

echo "== /c shows the dialog"
wine "$scr" /c &
dialog=$!
PIDS+=($dialog)
# Painted: until its controls are drawn they are black boxes; the painted dialog is black only
# in its letters (about 2 % of it).
window=
end=$((SECONDS + 120))
while [ $SECONDS -le $end ]; do
  kill -0 $dialog 2>/dev/null || fail "/c ended without showing the dialog"
  window=$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null | head -n1 || true)
  if [ -n "$window" ]; then
    screenshot "$TMP_ROOT/dialog.png" "$window"
    black=$(convert "$TMP_ROOT/dialog.png" -fill white +opaque black -format '%[fx:1-mean]' info:)
    awk -v b="$black" 'BEGIN { exit !(b < 0.05) }' && break
  fi
  window=
  sleep 0.2
done
[ -n "$window" ] || fail "/c: no painted window titled '$TITLE' after 120 s"
echo "dialog painted after $((SECONDS - started)) s"

echo "== every control at its designed rectangle (within 2 pixels)"
wine "$probe" rects "$TITLE" | tr -d '\r' >"$TMP_ROOT/rects.txt" || fail "the probe found no dialog"
controls=0
while read -r name l t r b dl dt dr db; do
  [ "$l" != "-" ] || fail "$name: no such control in the dialog"
  for pair in "$l $dl" "$t $dt" "$r $dr" "$b $db"; do
    read -r got want <<<"$pair"
    diff=$((got - want))
    [ ${diff#-} -le 2 ] || fail "$name is at $l,$t-$r,$b, designed at $dl,$dt-$dr,$db"
  done
  controls=$((controls + 1))
done <"$TMP_ROOT/rects.txt"
[ $controls -ge 40 ] || fail "the probe measured only $controls controls"
grep -q '^FrameColor 340 134 390 156 ' "$TMP_ROOT/rects.txt" ||
  fail "the frame colour button is not at 340,134-390,156: $(grep '^FrameColor' "$TMP_ROOT/rects.txt")"

echo "== the palette, typing and a click change the controls"
click Color
# The palette is a window of a visual of its own, which xwd reads as black: import reads it.
end=$((SECONDS + 20))
until import -window root "$TMP_ROOT/palette.png" 2>/dev/null &&
  at_least "$(colour_fraction "$TMP_ROOT/palette.png" "$RED")" 0.0001; do
  [ $SECONDS -le $end ] || fail "the palette did not drop down"
  sleep 0.2
done
red=$(convert "$TMP_ROOT/palette.png" -alpha off -fill black +opaque "$RED" -trim -format '%X %Y %w %h' info:)
read -r x y w h <<<"${red//+/}"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
click Seconds
xdotool key End BackSpace BackSpace BackSpace
xdotool type --delay 50 'x12'
click RandomOrder
import -window root "$TMP_ROOT/changed.png"

echo "== OK stores every value and ends the program"
click OK
wait_gone $dialog 20 "OK"
[ "$(value Seconds)" = "REG_DWORD 0xc" ] || fail "Seconds is '$(value Seconds)', not 12"
[ "$(value RandomOrder)" = "REG_DWORD 0x0" ] || fail "RandomOrder is '$(value RandomOrder)'"
[ "$(value Color)" = "REG_DWORD 0xff" ] || fail "Color is '$(value Color)', not red (0x0000FF)"
[ "$(value Folder)" = "REG_SZ $(winpath "$TMP_ROOT/pics")\\" ] || fail "Folder is '$(value Folder)'"
for name in Folder UseTexture Texture UseColor Color UseFrame FrameWidth FrameColor UseShadow \
  Shadow Seconds RandomOrder FadeIn FadeOut Stack Album UseSize Size UseClear Clear Rows \
  Columns RandomPos; do
  [ -n "$(value $name)" ] || fail "OK did not store $name"
done

echo "== a following /s shows the background colour chosen in the dialog"
xdotool mousemove 500 400
wine "$scr" /s &
saver=$!
PIDS+=($saver)
wait_for_colour "$TMP_ROOT/saver.png" "$RED" 0.30 60 || fail "/s does not show the red background"
xdotool key x
wait_gone $saver 20 "the key x"
echo "options dialog end-to-end test passed in $((SECONDS - started)) s"

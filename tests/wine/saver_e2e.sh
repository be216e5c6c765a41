#!/usr/bin/env bash
# End-to-end tests of Lumadeck.scr under Wine on a virtual display (Xvfb), with settings written
# into Wine's registry by `wine reg add` and pictures made here: the full-screen saver shows a
# framed picture on the background colour and ends on a key, a mouse movement of 6 pixels or
# another program taking the activation, but not on 3 pixels, Alt+x or F10; a second start takes
# its list from the picture index in the local application data; with an empty folder
# it says so in a message box; /a ends after the password change; the preview lives inside a
# host program's window, follows its size and ends when that window is destroyed; /c disables
# the window "Display Properties" while it runs; at 200 % the lengths are device pixels.
# Usage: saver_e2e.sh <Lumadeck.scr> <wine_probe.exe>. One Wine prefix serves every case.
set -euo pipefail
scr=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../dist/lib.sh
source "$here/../dist/lib.sh"
# shellcheck source=lib.sh
source "$here/lib.sh"

started=$SECONDS
start_wine_display

# The picture and the colours the screen is searched for.
BACKGROUND='#208040' # Color 0x00408020 (0x00BBGGRR)
PICTURE='#D02020'
FRAME='#FFFFFF'
# The title of the window /c opens.
SETTINGS_TITLE='Lumadeck 2.1 Optionen'

# still_running PID NAME: the process has not ended after the input given (a second to act).
still_running() {
  sleep 1
  kill -0 "$1" 2>/dev/null || fail "$2 ended the saver"
}

# start_host FILE X Y WIDTH HEIGHT [TITLE]: a window of the probe program (see wine_probe.cpp);
# once it is up, HOST is the probe's process and HOST_WINDOW, HOST_X, HOST_Y, HOST_WIDTH and
# HOST_HEIGHT are its handle and client area. `touch FILE.close` destroys the window, FILE.quit
# ends the probe.
start_host() {
  local file=$1
  shift
  wine "$probe" host "$(winpath "$file")" "$@" &
  HOST=$!
  PIDS+=($HOST)
  for _ in $(seq 1 200); do [ -s "$file" ] && break; sleep 0.1; done
  [ -s "$file" ] || fail "the probe's window ${5:-Preview host} did not open"
  read -r HOST_WINDOW HOST_X HOST_Y HOST_WIDTH HOST_HEIGHT < <(tr -d '\r' <"$file")
}

# probe_until EXPECTED PROBE_ARGS...: asks the probe until it answers EXPECTED (at most 30 s);
# PROBED is the last answer. False when it never did.
probe_until() {
  local expected=$1 end=$((SECONDS + 30))
  shift
  while [ $SECONDS -le $end ]; do
    PROBED=$(wine "$probe" "$@" 2>/dev/null | tr -d '\r' || true)
    [ "$PROBED" = "$expected" ] && return 0
    sleep 0.1
  done
  return 1
}

# is_colour FILE X Y COLOUR: the pixel at X, Y has COLOUR (within colour_fraction's 2%).
is_colour() {
  convert "$1" -crop "1x1+$2+$3" +repage "$TMP_ROOT/pixel.png"
  at_least "$(colour_fraction "$TMP_ROOT/pixel.png" "$4")" 1
}

mkdir -p "$TMP_ROOT/pics" "$TMP_ROOT/empty"
convert -size 200x150 xc:"$PICTURE" -quality 95 "$TMP_ROOT/pics/red.jpg"
set_value Folder REG_SZ "$(winpath "$TMP_ROOT/pics")"
set_value Color REG_DWORD 0x00408020
set_value UseFrame REG_DWORD 1
set_value FrameWidth REG_DWORD 4
set_value FadeIn REG_DWORD 0
set_value FadeOut REG_DWORD 0
set_value Seconds REG_DWORD 300

echo "== /s shows a framed picture on the background colour"
xdotool mousemove 300 300
start_saver /s
wait_for_colour "$TMP_ROOT/s.png" "$PICTURE" 0.02 60 ||
  fail "/s: the picture did not appear"
at_least "$(colour_fraction "$TMP_ROOT/s.png" "$BACKGROUND")" 0.30 ||
  fail "/s: the background colour does not fill the screen around the picture"
# The frame: 4 white pixels around the picture's box, the background beyond them.
box=$(convert "$TMP_ROOT/s.png" -fuzz 4% -fill black +opaque "$PICTURE" -trim -format '%w %h %X %Y' info:)
read -r w h x y <<<"${box//+/}"
mid=$((y + h / 2))
for at in "$((x - 1))" "$((x - 4))" "$((x + w))" "$((x + w + 3))"; do
  is_colour "$TMP_ROOT/s.png" "$at" "$mid" "$FRAME" ||
    fail "/s: no white frame at $at,$mid beside the picture at ${w}x$h+$x+$y"
done
is_colour "$TMP_ROOT/s.png" "$((x - 5))" "$mid" "$BACKGROUND" ||
  fail "/s: the background does not begin outside the frame"

echo "== /s keeps running on a 3-pixel move, Alt+x and F10; a 6-pixel move ends it"
xdotool mousemove 303 303
still_running $SAVER "a 3-pixel mouse move"
xdotool key alt+x
still_running $SAVER "Alt+x"
xdotool key F10
still_running $SAVER "F10"
xdotool mousemove 306 300
wait_gone $SAVER 20 "a 6-pixel mouse move"

echo "== /s ends on a key press"
start_saver /s
wait_for_colour "$TMP_ROOT/s2.png" "$PICTURE" 0.02 60 || fail "/s: the picture did not appear"
xdotool key x
wait_gone $SAVER 20 "the key x"

echo "== /s ends when another program's window takes the activation"
start_saver /s
wait_for_colour "$TMP_ROOT/s3.png" "$PICTURE" 0.02 60 || fail "/s: the picture did not appear"
start_host "$TMP_ROOT/other" 10 10 100 80 "Another program"
wait_gone $SAVER 20 "another program's window taking the activation"
touch "$TMP_ROOT/other.close" "$TMP_ROOT/other.quit"
wait "$HOST" || true

echo "== a second start takes its list from the picture index in the local application data"
# A folder of one picture, settled (its time an hour back), shown in name order from the start.
mkdir -p "$TMP_ROOT/indexed"
cp "$TMP_ROOT/pics/red.jpg" "$TMP_ROOT/indexed/red.jpg"
touch -d '1 hour ago' "$TMP_ROOT/indexed"
settled=$(stat -c %Y "$TMP_ROOT/indexed")
set_value Folder REG_SZ "$(winpath "$TMP_ROOT/indexed")"
set_value RandomOrder REG_DWORD 0
wine reg delete 'HKCU\Software\Lumadeck' /v LastPicture /f >/dev/null 2>&1 || true
xdotool mousemove 300 300
start_saver /s
wait_for_colour "$TMP_ROOT/i1.png" "$PICTURE" 0.02 60 || fail "index: the picture did not appear"
xdotool key x
wait_gone $SAVER 20 "the key x"
index_file=$(ls "$WINEPREFIX"/drive_c/users/*/AppData/Local/Lumadeck/picture-index-2.sqlite 2>/dev/null |
  head -1 || true)
[ -n "$index_file" ] || fail "index: no picture-index-2.sqlite in the prefix's local application data"
grep -qa 'red\.jpg' "$index_file"* || fail "index: the list of the first start is not in $index_file"
# A picture that sorts first comes in, while the folder keeps its time: a scan would find it and
# show it first; a start from the index shows the stored list, and its rescan trusts the time.
convert -size 200x150 xc:'#2020D0' -quality 95 "$TMP_ROOT/indexed/a-blue.jpg"
touch -d "@$settled" "$TMP_ROOT/indexed"
wine reg delete 'HKCU\Software\Lumadeck' /v LastPicture /f >/dev/null 2>&1 || true
start_saver /s
wait_for_colour "$TMP_ROOT/i2.png" "$PICTURE" 0.02 60 ||
  fail "index: the second start did not show the stored picture first (it scanned?)"
xdotool key x
wait_gone $SAVER 20 "the key x"
set_value Folder REG_SZ "$(winpath "$TMP_ROOT/pics")"
wine reg delete 'HKCU\Software\Lumadeck' /v RandomOrder /f >/dev/null 2>&1 || true

echo "== /a runs the system's password change and ends"
start_saver /a 1234
wait_gone $SAVER 20 "the password change (Wine's MPR.DLL has no dialog)"

echo "== /s with an empty folder: the message box"
set_value Folder REG_SZ "$(winpath "$TMP_ROOT/empty")"
xdotool mousemove 500 400
start_saver /s
text=""
for _ in $(seq 1 120); do
  text=$(wine "$probe" box-text Fehler 2>/dev/null | tr -d '\r' || true)
  [ -n "$text" ] && break
  sleep 0.5
done
grep -qx "Es konnten keine Bilder gefunden werden." <<<"$text" ||
  fail "no message box \"Fehler\" saying that no pictures were found (got: $text)"
xdotool key Return
xdotool mousemove 540 400
wait_gone $SAVER 20 "the mouse after the message box"
set_value Folder REG_SZ "$(winpath "$TMP_ROOT/pics")"

echo "== /p lives inside the host's window, follows its size and ends when it is destroyed"
xdotool mousemove 900 700
start_host "$TMP_ROOT/host" 100 120 320 240
start_saver /p "$HOST_WINDOW"
probe_until "1 0 0 $HOST_WIDTH $HOST_HEIGHT LumadeckForm" children "$HOST_WINDOW" ||
  fail "/p: the saver is not a visible child filling the host's client area (got: $PROBED)"
# Nothing of the show outside the host's window: no full-screen window, no background colour.
sleep 2
screenshot "$TMP_ROOT/p.png"
convert "$TMP_ROOT/p.png" -fill black \
  -draw "rectangle $HOST_X,$HOST_Y $((HOST_X + HOST_WIDTH - 1)),$((HOST_Y + HOST_HEIGHT - 1))" \
  "$TMP_ROOT/p-outside.png"
outside=$(colour_fraction "$TMP_ROOT/p-outside.png" "$BACKGROUND")
at_least 0.0001 "$outside" || fail "/p: the show is drawn outside the host's window ($outside)"
convert "$TMP_ROOT/p.png" -crop "${HOST_WIDTH}x$HOST_HEIGHT+$HOST_X+$HOST_Y" +repage \
  "$TMP_ROOT/p-inside.png"
inside=$(colour_fraction "$TMP_ROOT/p-inside.png" "$BACKGROUND")
echo "share of the background colour inside the host's window: $inside"
# The host's window grows: the preview follows.
touch "$TMP_ROOT/host.resize"
probe_until "1 0 0 $((HOST_WIDTH + 80)) $((HOST_HEIGHT + 60)) LumadeckForm" children "$HOST_WINDOW" ||
  fail "/p: the saver did not follow the host window's new size (got: $PROBED)"
touch "$TMP_ROOT/host.close"
wait_gone $SAVER 20 "the destroyed preview window"
touch "$TMP_ROOT/host.quit"
wait "$HOST" || true

echo "== /c disables the window \"Display Properties\" while the settings are open"
start_host "$TMP_ROOT/display" 700 500 200 100 "Display Properties"
probe_until 1 enabled "$HOST_WINDOW" || fail "\"Display Properties\" starts disabled"
start_saver /c
probe_until 0 enabled "$HOST_WINDOW" || fail "/c: \"Display Properties\" was not disabled"
closed=1
for _ in $(seq 1 40); do
  wine "$probe" close "$SETTINGS_TITLE" >/dev/null 2>&1 && { closed=0; break; }
  sleep 0.25
done
[ $closed -eq 0 ] || fail "/c: no window \"$SETTINGS_TITLE\" to close"
wait_gone $SAVER 20 "closing the settings"
probe_until 1 enabled "$HOST_WINDOW" ||
  fail "/c: \"Display Properties\" stays disabled after the settings closed"
touch "$TMP_ROOT/display.close" "$TMP_ROOT/display.quit"
wait "$HOST" || true

echo "== at 200 % (LogPixels 192) the show is drawn in device pixels: lengths and the mouse rule double"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null
# The system's scale is read when the prefix's programs start.
wineserver -k >/dev/null 2>&1 || true
wineserver -p
xdotool mousemove 300 300
start_saver /s
wait_for_colour "$TMP_ROOT/dpi.png" "$PICTURE" 0.02 60 || fail "200 %: the picture did not appear"
box=$(convert "$TMP_ROOT/dpi.png" -fuzz 4% -fill black +opaque "$PICTURE" -trim -format '%w %h %X %Y' info:)
read -r w h x y <<<"${box//+/}"
mid=$((y + h / 2))
is_colour "$TMP_ROOT/dpi.png" "$((x - 8))" "$mid" "$FRAME" ||
  fail "200 %: the frame of 4 logical pixels is not 8 device pixels wide"
is_colour "$TMP_ROOT/dpi.png" "$((x - 9))" "$mid" "$BACKGROUND" ||
  fail "200 %: the frame is wider than 8 device pixels"
xdotool mousemove 310 300
still_running $SAVER "a move of 10 device pixels (5 logical ones) at 200 %"
xdotool mousemove 311 300
wait_gone $SAVER 20 "a move of 11 device pixels at 200 %"

echo "wine e2e: all passed in $((SECONDS - started)) s"

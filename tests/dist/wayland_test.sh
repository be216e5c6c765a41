#!/usr/bin/env bash
# Lumadeck natively on Wayland, in Debian's sway on its headless backend: the full-screen saver
# covers the output with the show (and other outputs in black, sharp at scale 2), a pointer
# movement beyond 5 pixels, a key press and SIGTERM end it, it makes no X11 connection although
# DISPLAY names an X server, the X11-only modes say they need X11, and the options dialog
# writes the settings on OK. sway refuses root, so as root a user made for the test runs it.
# Usage: wayland_test.sh <lumadeck executable> <wl_virtual_pointer tool>
set -euo pipefail
exe=$1
pointer_tool=$2
. "$(dirname "$0")/lib.sh"

for tool in sway swaymsg grim wtype Xvfb; do
  command -v $tool >/dev/null || { echo "$tool is not installed"; exit $SKIP; }
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "Qt's Wayland platform (qt6-wayland) is not installed"; exit $SKIP; }
use_test_user

# Everything the test user touches lives below TMP_ROOT.
run=$TMP_ROOT/run
mkdir -p "$TMP_ROOT/app" "$TMP_ROOT/home" "$TMP_ROOT/shots" "$run"
cp "$exe" "$TMP_ROOT/app/lumadeck"
cp "$pointer_tool" "$TMP_ROOT/app/wl_virtual_pointer"
chmod 700 "$run"
[ "$(id -u)" -eq 0 ] && chown -R "$TEST_USER" "$TMP_ROOT/home" "$TMP_ROOT/shots" "$run"

cat >"$TMP_ROOT/sway.conf" <<EOS
output HEADLESS-1 resolution 800x600 position 0 0
xwayland disable
EOS

# An X server that logs every client connection: the native saver must not make one.
start_xvfb 640x480 -audit 4 -noreset
x_display=$DISPLAY

as_user_bg env -i PATH=/usr/bin:/bin HOME="$TMP_ROOT/home" XDG_RUNTIME_DIR="$run" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$TMP_ROOT/sway.conf" >"$TMP_ROOT/sway.log" 2>&1 &
PIDS+=($!)
socket=""
for _ in $(seq 1 100); do
  socket=$(cd "$run" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n1 || true)
  ipc=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
  [ -n "$socket" ] && [ -n "$ipc" ] && break
  sleep 0.1
done
[ -n "$socket" ] && [ -n "$ipc" ] || { cat "$TMP_ROOT/sway.log" >&2; fail "sway did not start"; }

# A session bus, as every desktop session has (without one, libdbus would start dbus-launch,
# which looks for a bus on the X display).
as_user_bg dbus-daemon --session --nofork --address="unix:path=$run/bus" >/dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 1 50); do [ -S "$run/bus" ] && break; sleep 0.1; done

# The session as a program started in it sees it: Wayland, with an X server beside it.
session=(env -i PATH=/usr/bin:/bin HOME="$TMP_ROOT/home" XDG_CONFIG_HOME="$TMP_ROOT/home"
         XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc" DISPLAY="$x_display"
         DBUS_SESSION_BUS_ADDRESS="unix:path=$run/bus"
         ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}")
in_session() { as_user "${session[@]}" "$@"; }
in_session_bg() { as_user_bg "${session[@]}" "$@"; }

x_clients() { grep -c 'connected from' "$TMP_ROOT/xvfb.log" || true; }

# Screenshots come from grim here (in device pixels): screenshot FILE [OUTPUT] takes every
# output or one, and wait_for_colour takes the output where it takes a window.
shots=$TMP_ROOT/shots
screenshot() {
  if [ -n "${2:-}" ]; then in_session grim -o "$2" "$1"; else in_session grim "$1"; fi
}

# ended PID SECONDS: true when the process ends within SECONDS (a hang guard, not a goal);
# its status is then in ENDED_STATUS.
ended() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -le $end ]; do
    if ! kill -0 "$1" 2>/dev/null; then
      ENDED_STATUS=0
      wait "$1" || ENDED_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

pics=$TMP_ROOT/pics
mkdir -p "$pics"
convert -size 160x120 xc:'#FF0000' "BMP3:$pics/red.bmp"
settings=("\"Folder\"=\"$pics/\"" '"UseColor"=dword:00000001' '"Color"=dword:00805020'
          '"FadeIn"=dword:00000000' '"FadeOut"=dword:00000000' '"UseFrame"=dword:00000000'
          '"UseShadow"=dword:00000000' '"Seconds"=dword:0000012c' '"RandomOrder"=dword:00000000')
background='#205080'
write_hive "$TMP_ROOT/home" "${settings[@]}"
[ "$(id -u)" -eq 0 ] && chown -R "$TEST_USER" "$TMP_ROOT/home" "$pics"

start_saver() {
  in_session_bg "$TMP_ROOT/app/lumadeck" "$@" >>"$TMP_ROOT/lumadeck.log" 2>&1 &
  saver=$!
  PIDS+=($saver)
}

# 1. The options dialog opens in the session and OK writes the settings.
rm -f "$TMP_ROOT/home/lumadeck/user.reg"
start_saver /c
for _ in $(seq 1 100); do
  in_session swaymsg -t get_tree | grep -q '"name": "Lumadeck 2.1 Optionen"' && break
  sleep 0.2
done
in_session swaymsg -t get_tree | grep -q '"name": "Lumadeck 2.1 Optionen"' ||
  fail "the options dialog did not open on Wayland"
shot=$shots/dialog.png
screenshot "$shot"
# The dialog's face (light grey) takes a good part of the 800 x 600 output.
at_least "$(colour_fraction "$shot" '#EFEFEF')" 0.10 || fail "the options dialog is not on the screen ($shot)"
# The keyboard (wtype's virtual one) reaches the dialog once the compositor has given it the
# focus: press Return until the dialog takes it.
closed=0
for _ in $(seq 1 10); do
  in_session wtype -s 300 -k Return
  if ended $saver 2; then closed=1; break; fi
done
[ $closed -eq 1 ] || fail "OK did not close the options dialog"
[ "$ENDED_STATUS" -eq 0 ] || fail "the dialog ended with status $ENDED_STATUS"
grep -q '^"Seconds"=dword:' "$TMP_ROOT/home/lumadeck/user.reg" 2>/dev/null ||
  fail "OK wrote no settings"
write_hive "$TMP_ROOT/home" "${settings[@]}"
[ "$(id -u)" -eq 0 ] && chown -R "$TEST_USER" "$TMP_ROOT/home"

# 2. The full-screen saver covers the output with the show; a key press ends it.
clients_before=$(x_clients)
start_saver /s
shot=$shots/saver.png
wait_for_colour "$shot" '#FF0000' 0.03 20 HEADLESS-1 || fail "the saver did not show the picture"
covered=$(awk -v a="$(colour_fraction "$shot" '#FF0000')" \
              -v b="$(colour_fraction "$shot" "$background")" 'BEGIN { print a + b }')
at_least "$covered" 0.999 || fail "the show covers only $covered of the output ($shot)"
closed=0
for _ in $(seq 1 10); do
  in_session wtype -s 300 a
  if ended $saver 2; then closed=1; break; fi
done
[ $closed -eq 1 ] || fail "a key press did not end the saver"
[ "$ENDED_STATUS" -eq 0 ] || fail "the saver ended with status $ENDED_STATUS after a key press"

# 3. Pointer movement: up to 5 pixels from where it started keeps it, more ends it.
start_saver /s
wait_for_colour "$shots/moves.png" '#FF0000' 0.03 20 HEADLESS-1 || fail "the saver did not start again"
in_session "$TMP_ROOT/app/wl_virtual_pointer" wait 500 move 2 0 wait 300 move 3 0 wait 300 \
  move 0 -5 wait 1000
kill -0 $saver 2>/dev/null || fail "a pointer movement of 5 pixels ended the saver"
in_session "$TMP_ROOT/app/wl_virtual_pointer" move 6 0 wait 500
ended $saver 10 || fail "a pointer movement of 6 pixels did not end the saver"
[ "$ENDED_STATUS" -eq 0 ] || fail "the saver ended with status $ENDED_STATUS after the movement"

# 4. SIGTERM ends it cleanly.
start_saver /s
wait_for_colour "$shots/sigterm.png" '#FF0000' 0.03 20 HEADLESS-1 || fail "the saver did not start again"
kill -TERM $saver
ended $saver 10 || fail "SIGTERM did not end the saver"
[ "$ENDED_STATUS" -eq 0 ] || fail "the saver ended with status $ENDED_STATUS after SIGTERM"

[ "$(x_clients)" = "$clients_before" ] || { cat "$TMP_ROOT/xvfb.log" >&2; cat "$TMP_ROOT/lumadeck.log" >&2;
  fail "the saver on Wayland connected to the X server $x_display"; }

# 5. Preview and hosted modes need X11: without an X display they say so in one line.
for args in "/p 1234" "--root"; do
  status=0
  # shellcheck disable=SC2086
  as_user env -i PATH=/usr/bin:/bin HOME="$TMP_ROOT/home" XDG_RUNTIME_DIR="$run" \
    WAYLAND_DISPLAY="$socket" "$TMP_ROOT/app/lumadeck" $args >"$TMP_ROOT/x11.out" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "lumadeck $args without X ended with status $status, not 1"
  [ "$(wc -l <"$TMP_ROOT/x11.out")" -eq 1 ] && grep -q 'X11' "$TMP_ROOT/x11.out" ||
    fail "lumadeck $args without X said: $(cat "$TMP_ROOT/x11.out")"
done

# A Wayland display that is not there, and no X11 beside it: one line, status 1.
status=0
as_user env -i PATH=/usr/bin:/bin HOME="$TMP_ROOT/home" XDG_RUNTIME_DIR="$run" \
  WAYLAND_DISPLAY=wayland-missing "$TMP_ROOT/app/lumadeck" /s >"$TMP_ROOT/nowl.out" 2>&1 || status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$TMP_ROOT/nowl.out")" -eq 1 ] ||
  fail "with no compositor lumadeck /s ended with status $status and said: $(cat "$TMP_ROOT/nowl.out")"

# 6. Two outputs, the first at scale 2: the show on the first, sharp in its device pixels
# (a picture with a different colour in every column keeps neighbouring columns apart, where a
# surface of half the pixels stretched twice would repeat each one), the second in black.
in_session swaymsg create_output >/dev/null
in_session swaymsg output HEADLESS-1 scale 2 >/dev/null
in_session swaymsg output HEADLESS-2 resolution 640x480 position 400 0 >/dev/null
awk 'BEGIN { printf "P3\n800 1\n255\n";
             for (x = 0; x < 800; x++) printf "%d %d 90\n", x % 256, int(x / 256) * 60 + 30 }' \
  >"$TMP_ROOT/columns.ppm"
rm -f "$pics/red.bmp"
convert "$TMP_ROOT/columns.ppm" -sample '800x400!' "BMP3:$pics/columns.bmp"
write_hive "$TMP_ROOT/home" "${settings[@]}" '"UseSize"=dword:00000001' '"Size"=dword:00000096'
[ "$(id -u)" -eq 0 ] && chown -R "$TEST_USER" "$TMP_ROOT/home"
start_saver /s
wait_for_colour "$shots/scale2.png" "$background" 0.5 20 HEADLESS-1 || fail "the show is not on the first output"
wait_for_colour "$shots/black.png" '#000000' 0.99 20 HEADLESS-2 || fail "the second output is not black"
# The picture's pixels (blue 90) row by row: the widest run, and how many neighbours in it
# repeat a colour.
end=$((SECONDS + 20))
while :; do
  shot=$shots/scale2.png
  screenshot "$shot" HEADLESS-1
  read -r width repeats < <(convert "$shot" -alpha off -depth 8 txt:- | awk -F'[(), :]+' '
    NR > 1 { x = $1; y = $2; r = $3; g = $4; b = $5
             if (b == 90) { if (y != row || x != last + 1) { run[y] = 0; same[y] = 0 }
                            else { run[y]++; if (r == pr && g == pg) same[y]++ }
                            row = y; last = x; pr = r; pg = g
                            if (run[y] > best) { best = run[y]; bestsame = same[y] } } }
    END { print best + 1, bestsame + 0 }')
  if [ "$width" -ge 280 ] || [ $SECONDS -gt $end ]; then break; fi
  sleep 0.3
done
# Size 150 at scale 2 draws the picture 300 device pixels wide.
[ "$width" -ge 280 ] || fail "the picture is $width device pixels wide at scale 2, not 300 ($shot)"
[ "$repeats" -le $((width / 50)) ] ||
  fail "$repeats of $width neighbouring device pixels repeat: the picture is not sharp ($shot)"
kill -TERM $saver
ended $saver 10 || fail "SIGTERM did not end the saver on two outputs"
[ "$ENDED_STATUS" -eq 0 ] || fail "the saver ended with status $ENDED_STATUS on two outputs"
echo "Wayland test passed"

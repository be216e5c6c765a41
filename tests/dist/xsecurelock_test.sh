#!/usr/bin/env bash
# Lumadeck as xsecurelock's saver module saver_lumadeck: started as xsecurelock starts its
# savers (no argument, XSCREENSAVER_WINDOW set) it draws into that window and ends on SIGTERM;
# the real xsecurelock with XSECURELOCK_SAVER=saver_lumadeck shows our picture and ends it when
# it ends. The staged /usr install lies over /usr only in a private mount namespace.
# Usage: xsecurelock_test.sh <build dir>
set -euo pipefail
build=$1
. "$(dirname "$0")/lib.sh"

command -v xsecurelock >/dev/null || { echo "xsecurelock is not installed"; exit $SKIP; }

stage_usr_install "$build"
overlay_usr
module=/usr/libexec/xsecurelock/saver_lumadeck
in_ns test -x $module || fail "no $module under the prefix /usr"

red_picture_settings "$TMP_ROOT/home/.config"
start_xvfb 800x600
start_session_bus
session=(env -i PATH=/usr/bin:/bin HOME="$TMP_ROOT/home" DISPLAY="$DISPLAY"
         DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS" ASAN_OPTIONS="${ASAN_OPTIONS:-}")

# 1. The module alone, with no argument and the window in the environment.
open_test_window lumadeck-host 400x300+300+200
host=$TEST_WINDOW
in_ns_bg "${session[@]}" XSCREENSAVER_WINDOW="$(printf '0x%x' "$host")" $module &
saver=$!
PIDS+=($saver)
wait_for_colour "$TMP_ROOT/module.png" '#FF0000' 0.30 20 "$host" ||
  fail "saver_lumadeck did not draw into the window of XSCREENSAVER_WINDOW"
# xsecurelock's "reset" after its password prompt: the show goes on.
kill -USR1 $saver
sleep 0.5
kill -0 $saver 2>/dev/null || fail "SIGUSR1 ended saver_lumadeck"
kill -TERM $saver
wait $saver || fail "saver_lumadeck did not end with status 0 after SIGTERM"

# 2. The real xsecurelock: its multiplexer starts the module in a window over the screen.
in_ns_bg "${session[@]}" XSECURELOCK_SAVER=saver_lumadeck XSECURELOCK_NO_COMPOSITE=1 xsecurelock \
  >"$TMP_ROOT/xsecurelock.log" 2>&1 &
locker=$!
PIDS+=($locker)
if ! wait_for_colour "$TMP_ROOT/locked.png" '#FF0000' 0.10 30; then
  tail -n 20 "$TMP_ROOT/xsecurelock.log" >&2
  fail "xsecurelock did not show our picture"
fi
# xsecurelock -> saver_multiplex -> one saver_lumadeck per monitor.
multiplexer=$(pgrep -P $locker -x saver_multiplex | head -n1 || true)
savers=$( [ -n "$multiplexer" ] && pgrep -P "$multiplexer" -x saver_lumadeck || true)
[ -n "$savers" ] || fail "no saver_lumadeck process runs under xsecurelock"
kill -TERM $locker
wait $locker 2>/dev/null || true
for _ in $(seq 1 100); do
  alive=""
  for p in $savers; do kill -0 "$p" 2>/dev/null && alive=$p; done
  [ -z "$alive" ] && break
  sleep 0.1
done
[ -z "$alive" ] || fail "saver_lumadeck ($alive) outlived xsecurelock"
echo "xsecurelock test passed"

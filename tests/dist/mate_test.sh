#!/usr/bin/env bash
# Lumadeck as a theme of MATE's screen saver: the real daemon under Xvfb with a D-Bus session
# bus lists the installed theme, runs the installed program from /usr/libexec/xscreensaver on
# activation (our picture appears) and ends it on deactivation. The staged /usr install lies
# over /usr only in a private mount namespace (an overlay mount), so nothing on the machine
# changes.
# Usage: mate_test.sh <build dir>
set -euo pipefail
build=$1
. "$(dirname "$0")/lib.sh"

for tool in mate-screensaver mate-screensaver-command gsettings dbus-daemon; do
  command -v $tool >/dev/null || { echo "$tool is not installed"; exit $SKIP; }
done

stage_usr_install "$build"
overlay_usr
in_ns test -f /usr/share/applications/screensavers/lumadeck.desktop ||
  fail "the theme is not installed under the prefix /usr"
in_ns test -x /usr/libexec/xscreensaver/lumadeck || fail "no program in /usr/libexec/xscreensaver"

# MATE hands its savers only HOME (and DISPLAY, PATH): the settings are where HOME says.
red_picture_settings "$TMP_ROOT/home/.config"
start_xvfb 800x600

start_session_bus
mate_env=(env -i PATH=/usr/bin:/bin HOME="$TMP_ROOT/home" DISPLAY="$DISPLAY"
          DBUS_SESSION_BUS_ADDRESS="$SESSION_BUS" GSETTINGS_BACKEND=keyfile)

# The user's choice, as MATE's settings dialog stores it: this one theme.
in_ns "${mate_env[@]}" gsettings set org.mate.screensaver mode single
in_ns "${mate_env[@]}" gsettings set org.mate.screensaver themes "['screensavers-lumadeck']"
in_ns "${mate_env[@]}" gsettings set org.mate.screensaver lock-enabled false

in_ns_bg "${mate_env[@]}" mate-screensaver --no-daemon --debug >"$TMP_ROOT/mate.log" 2>&1 &
daemon=$!
PIDS+=($daemon)
for _ in $(seq 1 100); do
  in_ns "${mate_env[@]}" mate-screensaver-command --query >/dev/null 2>&1 && break
  sleep 0.1
done
in_ns "${mate_env[@]}" mate-screensaver-command --activate ||
  fail "mate-screensaver-command --activate failed"
if ! wait_for_colour "$TMP_ROOT/mate.png" '#FF0000' 0.10 30; then
  grep -i 'job\|command\|theme' "$TMP_ROOT/mate.log" | tail -n 20 >&2
  fail "MATE's screen saver did not show our picture"
fi
saver=$(pgrep -P "$daemon" -f lumadeck | head -n1 || true)
[ -n "$saver" ] || fail "no Lumadeck process under the daemon"
tr '\0' ' ' </proc/"$saver"/cmdline | grep -q -- '--root' || fail "MATE did not pass --root"

in_ns "${mate_env[@]}" mate-screensaver-command --deactivate >/dev/null
for _ in $(seq 1 100); do kill -0 "$saver" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$saver" 2>/dev/null || fail "deactivation did not end Lumadeck"
in_ns "${mate_env[@]}" mate-screensaver-command --exit >/dev/null 2>&1 || true
echo "MATE screen saver test passed"

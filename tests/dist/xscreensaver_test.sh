#!/usr/bin/env bash
# Lumadeck under Debian's real XScreenSaver: the preview command form of the settings program
# (--root --window-id) draws into a test window, and the daemon, activated, runs
# "lumadeck --root" and our picture appears on the screen.
# The daemon refuses to run as root, so as root the test runs it as a normal user made for it.
# Usage: xscreensaver_test.sh <lumadeck executable>
set -euo pipefail
exe=$1
. "$(dirname "$0")/lib.sh"

command -v xscreensaver >/dev/null || { echo "xscreensaver is not installed"; exit $SKIP; }

use_test_user

# Everything the test user touches lives below TMP_ROOT, which it can read.
mkdir -p "$TMP_ROOT/app" "$TMP_ROOT/home/.config"
cp "$exe" "$TMP_ROOT/app/lumadeck"
red_picture_settings "$TMP_ROOT/home/.config"
cat >"$TMP_ROOT/home/.xscreensaver" <<EOS
timeout:	0:30:00
lock:		False
fade:		False
unfade:		False
splash:		False
mode:		one
selected:	0
programs:	"Lumadeck" $TMP_ROOT/app/lumadeck --root \\n
EOS
[ "$(id -u)" -eq 0 ] && chown -R "$TEST_USER" "$TMP_ROOT/home"

start_xvfb 800x600
env_for_user=(env HOME="$TMP_ROOT/home" XDG_CONFIG_HOME="$TMP_ROOT/home/.config" DISPLAY="$DISPLAY"
              PATH="/usr/libexec/xscreensaver:/usr/bin:/bin")

# 1. The settings program's preview form: draw into a test window, and only there.
# A plain window of its own (ImageMagick's viewer showing a white picture), as a settings
# program's preview area is.
open_test_window lumadeck-host 400x300+300+200
host=$TEST_WINDOW
host_hex=$(printf '0x%x' "$host")
as_user_bg "${env_for_user[@]}" "$TMP_ROOT/app/lumadeck" --root --window-id "$host_hex" &
preview=$!
PIDS+=($preview)
wait_for_colour "$TMP_ROOT/preview.png" '#FF0000' 0.30 20 "$host" ||
  fail "the preview form did not draw our picture into the test window"
screenshot "$TMP_ROOT/root.png"
corner=$(convert "$TMP_ROOT/root.png" -crop 250x150+0+0 +repage -alpha off -fuzz 2% -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' -format '%[fx:mean]' info:)
at_least 0.0001 "$corner" || fail "the preview form drew outside its window"
kill -TERM $preview
wait $preview || fail "the preview form did not end with status 0 after SIGTERM"

# 2. The daemon: activate it and look for our picture on the screen.
as_user_bg "${env_for_user[@]}" xscreensaver -no-splash >"$TMP_ROOT/xscreensaver.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 1 50); do
  as_user "${env_for_user[@]}" xscreensaver-command -version >/dev/null 2>&1 && break
  sleep 0.2
done
as_user "${env_for_user[@]}" xscreensaver-command -activate >/dev/null ||
  fail "xscreensaver-command -activate failed"
if ! wait_for_colour "$TMP_ROOT/daemon.png" '#FF0000' 0.10 30; then
  tail -n 30 "$TMP_ROOT/xscreensaver.log" >&2
  fail "XScreenSaver did not show our picture"
fi
as_user "${env_for_user[@]}" xscreensaver-command -exit >/dev/null 2>&1 || true
echo "XScreenSaver test passed"

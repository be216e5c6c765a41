# Shared helpers of the installation and XScreenSaver tests (sourced, bash).
# Every test gets its own virtual display and temporary folders, removed at exit.

SKIP=77
TMP_ROOT=$(mktemp -d /tmp/lumadeck-dist.XXXXXX)
chmod 755 "$TMP_ROOT"
PIDS=()

cleanup() {
  local p
  for p in "${PIDS[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  sleep 0.2
  for p in "${PIDS[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$TMP_ROOT"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# start_xvfb WIDTHxHEIGHT [XVFB OPTION...]: starts Xvfb on a display that is free on this
# machine and exports DISPLAY; its messages go to $TMP_ROOT/xvfb.log. A display is taken when
# its lock file exists or a server listens on its socket name: servers started in another mount
# namespace leave no lock file in this /tmp but share the socket names, which clients try first.
start_xvfb() {
  local geometry=${1:-800x600} n i pid
  shift || true
  for n in $(seq 20 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix && continue
    Xvfb ":$n" -screen 0 "${geometry}x24" -ac -nolisten tcp "$@" 2>"$TMP_ROOT/xvfb.log" &
    pid=$!
    # Wait until the server answers (a hang guard of 30 seconds on a busy machine).
    local answers=0
    for i in $(seq 1 300); do
      kill -0 $pid 2>/dev/null || break
      xdpyinfo -display ":$n" >/dev/null 2>&1 && { answers=1; break; }
      sleep 0.1
    done
    if [ $answers -eq 1 ] && ! grep -q 'already running\|already active' "$TMP_ROOT/xvfb.log"; then
      PIDS+=($pid)
      export DISPLAY=":$n"
      return 0
    fi
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
  done
  fail "Xvfb did not start on any free display"
}

# screenshot FILE.png [WINDOW]: the root window (or one window) as PNG.
screenshot() {
  if [ -n "${2:-}" ]; then xwd -silent -id "$2"; else xwd -silent -root; fi |
    convert xwd:- "png:$1"
}

# colour_fraction FILE COLOUR: the share (0..1) of the picture's pixels that have COLOUR (within
# 2%: a blend at full level leaves 1/256 of what was under it).
colour_fraction() {
  convert "$1" -alpha off -fuzz 2% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:mean]' info:
}

# at_least VALUE LIMIT: true when VALUE >= LIMIT (decimal fractions).
at_least() { awk -v v="$1" -v l="$2" 'BEGIN { exit !(v >= l) }'; }

# wait_for_colour FILE COLOUR MIN_FRACTION SECONDS [WINDOW]: polls screenshots until at least
# MIN_FRACTION of the pixels have COLOUR; the last screenshot stays in FILE.
wait_for_colour() {
  local file=$1 colour=$2 min=$3 seconds=$4 window=${5:-} end=$((SECONDS + $4)) f
  while [ $SECONDS -le $end ]; do
    screenshot "$file" $window
    f=$(colour_fraction "$file" "$colour")
    if at_least "$f" "$min"; then return 0; fi
    sleep 0.3
  done
  echo "only $f of the pixels are $colour after ${seconds}s (wanted $min)" >&2
  return 1
}

# write_hive XDG_CONFIG_HOME LINES...: a settings hive with the given value lines.
write_hive() {
  local dir=$1/lumadeck
  shift
  mkdir -p "$dir"
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Lumadeck]\n'
    printf '%s\n' "$@"
  } >"$dir/user.reg"
}

# red_picture_folder DIR: a folder with one plain red bitmap the tests look for on the screen.
red_picture_folder() {
  mkdir -p "$1"
  convert -size 320x240 xc:'#FF0000' "BMP3:$1/red.bmp"
}

# red_picture_settings XDG_CONFIG_HOME: settings that show the red picture of $TMP_ROOT/pics
# (made here) plainly on black: no fades, frame or shadow, five minutes per picture.
red_picture_settings() {
  red_picture_folder "$TMP_ROOT/pics"
  write_hive "$1" \
    "\"Folder\"=\"$TMP_ROOT/pics/\"" \
    '"Color"=dword:00000000' '"FadeIn"=dword:00000000' '"FadeOut"=dword:00000000' \
    '"UseFrame"=dword:00000000' '"UseShadow"=dword:00000000' '"Seconds"=dword:0000012c'
}

# use_test_user: programs that refuse root (XScreenSaver, sway) run as TEST_USER: the caller
# itself when it is not root, else a system user lumadeck-test made for the tests. as_user runs
# a command as that user; as_user_bg is for commands started with & (the background subshell
# becomes the command, so $! is the program, as signals need).
use_test_user() {
  TEST_USER=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    TEST_USER=lumadeck-test
    id "$TEST_USER" >/dev/null 2>&1 ||
      useradd --system --no-create-home --shell /usr/sbin/nologin "$TEST_USER"
  fi
}
as_user() {
  if [ "$(id -un)" = "$TEST_USER" ]; then "$@"; else
    setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --init-groups -- "$@"; fi
}
as_user_bg() {
  if [ "$(id -un)" = "$TEST_USER" ]; then exec "$@"; else
    exec setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --init-groups -- "$@"; fi
}

# stage_usr_install BUILD_DIR: cmake --install with the prefix /usr into $TMP_ROOT/stage, as a
# package would put it on the machine.
stage_usr_install() {
  DESTDIR="$TMP_ROOT/stage" cmake --install "$1" --prefix /usr >"$TMP_ROOT/stage.log" ||
    { cat "$TMP_ROOT/stage.log" >&2; fail "cmake --install --prefix /usr failed"; }
}

# overlay_usr: a private mount namespace in which $TMP_ROOT/stage/usr lies over /usr, so hosts
# that run savers only from their folders under /usr find the staged program there, while the
# machine itself stays as it is. in_ns runs a command in that namespace; in_ns_bg is for
# commands started with & (it becomes the command, and nsenter does not fork, so $! is the
# program). Needs root (skips without).
overlay_usr() {
  [ "$(id -u)" -eq 0 ] || { echo "a private mount namespace needs root"; exit $SKIP; }
  unshare --mount --propagation private sleep 3600 &
  NS_PID=$!
  PIDS+=($NS_PID)
  local i
  for i in $(seq 1 50); do
    [ "$(readlink /proc/$NS_PID/ns/mnt)" != "$(readlink /proc/$$/ns/mnt)" ] && break
    sleep 0.1
  done
  nsenter -t "$NS_PID" -m mount -t overlay overlay -o "lowerdir=$TMP_ROOT/stage/usr:/usr" /usr ||
    { echo "the overlay over /usr cannot be mounted here"; exit $SKIP; }
}
in_ns() { nsenter -t "$NS_PID" -m "$@"; }
in_ns_bg() { exec nsenter -t "$NS_PID" -m "$@"; }

# start_session_bus: a D-Bus session bus at $TMP_ROOT/bus, as a desktop session has one (without
# it libdbus would start dbus-launch, which leaves a bus daemon of its own behind);
# SESSION_BUS is its address.
start_session_bus() {
  SESSION_BUS="unix:path=$TMP_ROOT/bus"
  dbus-daemon --session --nofork --address="$SESSION_BUS" >/dev/null 2>&1 &
  PIDS+=($!)
  local i
  for i in $(seq 1 50); do [ -S "$TMP_ROOT/bus" ] && return 0; sleep 0.1; done
  fail "the D-Bus session bus did not start"
}

# open_test_window TITLE GEOMETRY: a plain window of its own (ImageMagick's viewer showing a
# white picture), as a host's window is; its id is in TEST_WINDOW once it is there. On a busy
# machine the viewer can be slow to map its window or fail to start at all; it is started again
# when it has ended without a window, within a hang guard of 30 seconds.
open_test_window() {
  local size=${2%%+*} id="" viewer="" i
  convert -size "$size" xc:white "$TMP_ROOT/$1.png"
  for i in $(seq 1 300); do
    if [ -z "$viewer" ] || ! kill -0 "$viewer" 2>/dev/null; then
      display -geometry "$2" -title "$1" "$TMP_ROOT/$1.png" >>"$TMP_ROOT/$1.log" 2>&1 &
      viewer=$!
      PIDS+=($viewer)
    fi
    id=$(xdotool search --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { cat "$TMP_ROOT/$1.log" >&2; fail "the test window $1 did not appear"; }
  TEST_WINDOW=$id
}

# shows_samples PROGRAM: the full-screen saver with default settings (none stored) shows the
# sample pictures installed with PROGRAM on a virtual display: after a few seconds a good part
# of the screen is no longer the dark grey background 0x444444. It ends with status 0 on SIGTERM.
shows_samples() {
  local background="" shown=0 saver
  XDG_CONFIG_HOME=$(mktemp -d "$TMP_ROOT/config.XXXXXX") "$1" /s &
  saver=$!
  PIDS+=($saver)
  for _ in $(seq 1 40); do
    screenshot "$TMP_ROOT/samples.png"
    background=$(colour_fraction "$TMP_ROOT/samples.png" '#444444')
    if at_least "$background" 0.02 && ! at_least "$background" 0.90; then shown=1; break; fi
    sleep 0.5
  done
  [ $shown -eq 1 ] || fail "$1 did not show its samples (background share $background)"
  kill -TERM $saver
  wait $saver || fail "$1 did not end with status 0 after SIGTERM"
}

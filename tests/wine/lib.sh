# Shared helpers of the end-to-end tests of Lumadeck.scr under Wine (sourced, bash, after
# tests/dist/lib.sh): a virtual display and a Wine prefix on it, Windows paths, the settings in
# Wine's registry, and starting and ending Lumadeck.scr (whose path is in $scr).

# start_wine_display: Xvfb, and the prefix of the Windows test run (scripts/wine-ctest.sh) when
# there is one, else one of our own; either way its programs start afresh on this display and
# end before it goes. The settings of earlier tests in the prefix are removed. With
# LUMADECK_E2E_KEEP set to a folder, the screenshots are kept there.
start_wine_display() {
  command -v wine >/dev/null 2>&1 || { echo "wine is not installed"; exit $SKIP; }
  command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed"; exit $SKIP; }
  start_xvfb 1024x768 -noreset
  local started=$SECONDS
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
  else
    export WINEPREFIX=$TMP_ROOT/wine
    mkdir -p "$WINEPREFIX"
  fi
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap 'keep_screenshots; restore_prefix; wineserver -k >/dev/null 2>&1 || true; cleanup' EXIT
  # One server for the whole run, instead of one per program started.
  wineserver -p
  wine wineboot -i >/dev/null 2>&1 || true
  wine reg delete 'HKCU\Software\Lumadeck' /f >/dev/null 2>&1 || true
  echo "wine prefix ready after $((SECONDS - started)) s"
}

# The prefix may serve other tests after this one: the screen's scale goes back to its default.
restore_prefix() {
  wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
}

keep_screenshots() {
  [ -z "${LUMADECK_E2E_KEEP:-}" ] || cp "$TMP_ROOT"/*.png "$LUMADECK_E2E_KEEP/" 2>/dev/null || true
}

# winpath PATH: a Linux path as Wine's programs see it (drive Z:).
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# set_value NAME TYPE DATA: one stored setting, through `wine reg add`.
set_value() { wine reg add 'HKCU\Software\Lumadeck' /v "$1" /t "$2" /d "$3" /f >/dev/null; }

# start_saver ARGS...: Lumadeck.scr in the background; its process id is in SAVER.
start_saver() {
  wine "$scr" "$@" &
  SAVER=$!
  PIDS+=($SAVER)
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

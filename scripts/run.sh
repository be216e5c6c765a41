#!/usr/bin/env bash
# Sets up, builds and starts the full-screen saver with the stored settings.
# Extra arguments go to the program instead of /s (for example /c for the options dialog).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh release

exe=build/release/src/app/lumadeck
if [ ! -x "$exe" ]; then
  echo "lumadeck: the build is done, but the saver program itself is not there yet." >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<'TXT'
lumadeck: there is no X display (DISPLAY is not set), so the saver cannot be shown here.
To watch it on a virtual display, run for example:
  xvfb-run -s "-screen 0 1280x800x24" build/release/src/app/lumadeck /s
TXT
  exit 1
fi

if [ $# -eq 0 ]; then set -- /s; fi
exec "$exe" "$@"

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

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "lumadeck: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the saver cannot be shown on a screen here."
  echo "Running it on a virtual display (Xvfb) instead and taking screenshots."
  echo "(To watch it live on a virtual display: xvfb-run -s \"-screen 0 1280x800x24\" $exe /s)"
  exec bash scripts/headless-demo.sh "$exe" 12 screenshots
fi

if [ $# -eq 0 ]; then set -- /s; fi
exec "$exe" "$@"

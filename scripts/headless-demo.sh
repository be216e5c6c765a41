#!/usr/bin/env bash
# Runs the full-screen saver on a virtual X display (Xvfb) for a few seconds and writes
# screenshots (PNG) of what it showed. Usage: scripts/headless-demo.sh <lumadeck> [seconds] [outdir]
set -euo pipefail

exe=$1
seconds=${2:-12}
outdir=${3:-screenshots}
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)

fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo_dir/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$fifo_dir/display" ] && break
  sleep 0.1
done
if [ ! -s "$fifo_dir/display" ]; then
  echo "lumadeck: the virtual display (Xvfb) did not start." >&2
  kill "$xvfb" 2>/dev/null || true
  exit 1
fi
export DISPLAY=":$(head -n1 "$fifo_dir/display")"

"$exe" /s &
saver=$!
shots=()
interval=$(( seconds / 4 ))
[ "$interval" -ge 1 ] || interval=1
for i in 1 2 3 4; do
  sleep "$interval"
  if ! kill -0 "$saver" 2>/dev/null; then break; fi
  file="$outdir/lumadeck-$i.png"
  xwd -root -silent | convert xwd:- "png:$file"
  shots+=("$file")
done
kill -TERM "$saver" 2>/dev/null || true
wait "$saver" 2>/dev/null || true
kill "$xvfb" 2>/dev/null || true
wait "$xvfb" 2>/dev/null || true

if [ ${#shots[@]} -eq 0 ]; then
  echo "lumadeck: the saver ended before a screenshot could be taken." >&2
  exit 1
fi
echo "lumadeck: the saver ran on a virtual display for about $(( interval * ${#shots[@]} )) seconds."
echo "Screenshots of what it showed:"
printf '  %s\n' "${shots[@]}"

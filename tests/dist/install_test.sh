#!/usr/bin/env bash
# cmake --install into a temporary prefix: the files land where they belong, the installed
# saver shows its sample pictures with default settings, and Help opens the installed page.
# Usage: install_test.sh <build dir>
set -euo pipefail
build=$1
. "$(dirname "$0")/lib.sh"

prefix=$TMP_ROOT/prefix
cmake --install "$build" --prefix "$prefix" >"$TMP_ROOT/install.log" || {
  cat "$TMP_ROOT/install.log"; fail "cmake --install failed"; }

lib=$prefix/lib/lumadeck
for f in "$lib/lumadeck" "$lib/Lumadeck.htm" "$lib/pages/modus-album.png" \
         "$prefix/share/applications/lumadeck-settings.desktop" \
         "$prefix/share/man/man1/lumadeck.1" \
         "$prefix/share/xscreensaver/config/lumadeck.xml"; do
  [ -f "$f" ] || fail "not installed: $f"
done
[ -L "$prefix/bin/lumadeck" ] || fail "$prefix/bin/lumadeck is not a link"
[ "$(readlink -f "$prefix/bin/lumadeck")" = "$(readlink -f "$lib/lumadeck")" ] ||
  fail "$prefix/bin/lumadeck does not lead to $lib/lumadeck"
pictures=(-iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.gif' -o -iname '*.bmp' -o -iname '*.png'
          -o -iname '*.webp' -o -iname '*.heic' -o -iname '*.avif' -o -iname '*.tif*' -o -iname '*.jxl')
samples=$(find "$lib/samples" -type f \( "${pictures[@]}" \) | wc -l)
[ "$samples" -ge 6 ] || fail "only $samples sample pictures installed"
# The default picture folder is the program's own: nothing but the samples may be a slide there
# (the help page's pictures are in pages/, which the scan skips).
stray=$(find "$lib" -path "$lib/samples" -prune -o -path "$lib/pages" -prune -o -type f \( "${pictures[@]}" \) -print)
[ -z "$stray" ] || fail "pictures beside the program would be shown as slides: $stray"
grep -q 'Exec=lumadeck /c' "$prefix/share/applications/lumadeck-settings.desktop" ||
  fail "the desktop entry does not open the options dialog"

export XDG_CONFIG_HOME=$TMP_ROOT/config   # no settings: every default
start_xvfb 800x600

# The full-screen saver with default settings shows the installed samples: after a few
# seconds, a good part of the screen is no longer the dark grey background 0x444444.
"$prefix/bin/lumadeck" /s &
saver=$!
PIDS+=($saver)
shown=0
for _ in $(seq 1 40); do
  screenshot "$TMP_ROOT/saver.png"
  background=$(colour_fraction "$TMP_ROOT/saver.png" '#444444')
  if at_least "$background" 0.02 && ! at_least "$background" 0.90; then shown=1; break; fi
  sleep 0.5
done
[ $shown -eq 1 ] || fail "the installed saver did not show its samples (background share $background)"
kill -TERM $saver
wait $saver || fail "the saver did not end with status 0 after SIGTERM"

# Help in the options dialog opens the installed page through xdg-open.
mkdir -p "$TMP_ROOT/bin"
cat >"$TMP_ROOT/bin/xdg-open" <<EOS
#!/bin/sh
printf '%s\n' "\$@" >>"$TMP_ROOT/opened.txt"
EOS
chmod +x "$TMP_ROOT/bin/xdg-open"
PATH="$TMP_ROOT/bin:$PATH" "$prefix/bin/lumadeck" /c &
dialog=$!
PIDS+=($dialog)
for _ in $(seq 1 50); do
  win=$(xdotool search --name 'Lumadeck 2.1 Optionen' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "${win:-}" ] || fail "the options dialog did not appear"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool key --window "$win" F1
for _ in $(seq 1 50); do
  [ -s "$TMP_ROOT/opened.txt" ] && break
  sleep 0.2
done
[ -s "$TMP_ROOT/opened.txt" ] || fail "Help opened nothing"
opened=$(head -n1 "$TMP_ROOT/opened.txt")
case "$opened" in
  *"$(readlink -f "$lib")/Lumadeck.htm") ;;
  *) fail "Help opened '$opened', not the installed $lib/Lumadeck.htm" ;;
esac
kill -TERM $dialog 2>/dev/null || true
wait $dialog 2>/dev/null || true
echo "installation test passed"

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
         "$prefix/share/xscreensaver/config/lumadeck.xml" \
         "$prefix/share/applications/screensavers/lumadeck.desktop"; do
  [ -f "$f" ] || fail "not installed: $f"
done
# The hosts' own folders are only filled with the prefix /usr (see the package test).
[ ! -e "$prefix/libexec" ] || fail "links into libexec/ with the prefix $prefix"
. "$(dirname "$0")/saver_config_check.sh"
check_saver_config "$prefix/share/xscreensaver/config/lumadeck.xml" ||
  fail "the installed saver description breaks the format"
grep -qx 'Categories=Screensaver;' "$prefix/share/applications/screensavers/lumadeck.desktop" ||
  fail "the MATE theme is not in the Screensaver category"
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
export XDG_CACHE_HOME=$TMP_ROOT/cache     # a picture index of its own
start_xvfb 800x600
shows_samples "$prefix/bin/lumadeck"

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

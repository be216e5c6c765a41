#!/usr/bin/env bash
# Checks that every library under src/ includes only from its own layer and the layers below it
# (app -> ui, saverhost, slideshow -> raster, settings -> platform -> util), and that the inner
# parts of a library (raster's kernels and codecs, each system's own folder) are included only
# by that library, or by the same system's folder of a layer above.
# Usage: scripts/check-layers.sh [project folder]
set -euo pipefail
shopt -s extglob
cd "${1:-$(dirname "$0")/..}"

declare -A allowed=(
  [util]="util"
  [platform]="platform util"
  [raster]="raster platform util"
  [settings]="settings platform util"
  [slideshow]="slideshow raster settings platform util"
  [saverhost]="saverhost platform util"
  [ui]="ui settings platform util"
  [app]="app ui saverhost slideshow raster settings platform util"
)
inner='^(raster/(blend|codecs)|[a-z]+/(posix|win32|qt|x11))/'
# A system's own folder may use the same system's part of a lower layer (win32 text conversion).
system_part='^[a-z]+/(posix|win32|qt|x11)/'
# The program's top-level sources (src/app/*.cpp) are the Qt program, built on Linux only: they
# put together the Qt forms of the layers below.
app_qt_part='^[a-z]+/qt/'

status=0
for dir in src/*/; do
  lib=$(basename "$dir")
  if [ -z "${allowed[$lib]+x}" ]; then
    echo "layering: src/$lib has no place in the layers; add it to $0" >&2
    status=1
    continue
  fi
  while IFS=: read -r file line include; do
    target=${include%%/*}
    if [[ " ${allowed[$lib]} " != *" $target "* ]]; then
      echo "$file:$line: $lib includes \"$include\" from a layer above its own" >&2
      status=1
    elif [[ $lib == app && $file == src/app/*([^/]) && $include =~ $app_qt_part ]]; then
      continue
    elif [[ $include =~ $inner && $target != "$lib" && ! ( $include =~ $system_part && $file == */${BASH_REMATCH[1]}/* ) ]]; then
      echo "$file:$line: $lib includes \"$include\", an inner part of $target" >&2
      status=1
    fi
  done < <(grep -rnoE '^#include "[a-z]+/[^"]+"' "$dir" | sed -E 's/#include "([^"]+)"/\1/')
done
# The dialogs' rules at the top of src/ui are toolkit-free: every platform's forms drive them.
while IFS=: read -r file line include; do
  echo "$file:$line: the toolkit-free dialog rules include the toolkit's $include" >&2
  status=1
done < <(grep -noE '^#include <(Q[A-Za-z]*|X11/[^>]*)>' src/ui/*.h src/ui/*.cpp 2>/dev/null)
[ $status -eq 0 ] && echo "layering: every library includes from its own layer or below"
exit $status

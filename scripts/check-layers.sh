#!/usr/bin/env bash
# Checks that every library under src/ includes only from its own layer and the layers below it
# (app -> ui, saverhost, slideshow -> raster, settings -> platform -> util), and that the inner
# parts of a library (raster's kernels and codecs, each system's own folder) are included only
# by that library, or by the same system's folder of a layer above. The toolkit-free libraries
# include Qt's and X11's headers only in their qt/ and x11/ folders.
# Usage: scripts/check-layers.sh [project folder]
set -euo pipefail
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
    elif [[ $include =~ $inner && $target != "$lib" && ! ( $include =~ $system_part && $file == */${BASH_REMATCH[1]}/* ) ]]; then
      echo "$file:$line: $lib includes \"$include\", an inner part of $target" >&2
      status=1
    fi
  done < <(grep -rnoE '^#include "[a-z]+/[^"]+"' "$dir" | sed -E 's/#include "([^"]+)"/\1/')
done
# Libraries whose rules know no toolkit (the engine, the host's and the dialogs' rules): Qt and
# the window system stay in their qt/ and x11/ folders, so every platform's forms drive the same
# rules (the Windows build and the engine's configuration without Qt rely on it).
toolkit_free="util platform raster settings slideshow saverhost ui app"
for lib in $toolkit_free; do
  while IFS=: read -r file line include; do
    echo "$file:$line: $lib includes <$include> outside its qt/ and x11/ folders" >&2
    status=1
  done < <(grep -rnoE '^#include <(Q[A-Za-z]*|X11/[^>]*|xcb/[^>]*)' "src/$lib" \
             --exclude-dir=qt --exclude-dir=x11 | sed -E 's/#include <([^>]+)/\1/')
done

[ $status -eq 0 ] && echo "layering: every library includes from its own layer or below"
exit $status

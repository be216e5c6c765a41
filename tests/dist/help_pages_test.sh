#!/bin/bash
# The help page holds the text of both systems; the build writes each system's page from it.
# Checks both pages: no marker left over, each system's facts in its own page only, every link
# within a page leads to a heading of that page, and a page with an unclosed part is refused.
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

page_for() { # system output [input]
  cmake "-DINPUT=${3:-$source_dir/help/Lumadeck.htm}" "-DOUTPUT=$2" "-DSYSTEM=$1" \
    -P "$source_dir/cmake/HelpForSystem.cmake"
}

for system in linux windows; do
  page_for $system "$work/$system.htm" || { fail "$system page not written"; continue; }
  grep -n -e '<!--linux' -e 'linux-->' -e '<!--windows' -e 'windows-->' "$work/$system.htm" &&
    fail "$system page keeps a marker"
  # Links to places in the page itself.
  for anchor in $(grep -o 'href="#[^"]*"' "$work/$system.htm" | sed 's/href="#//; s/"//' | sort -u); do
    grep -q "id=\"$anchor\"" "$work/$system.htm" || fail "$system page links to #$anchor, which it lacks"
  done
done

expect() { # system present|absent text
  if grep -qF -- "$3" "$work/$1.htm"; then
    [ "$2" = present ] || fail "$1 page shows '$3'"
  else
    [ "$2" = absent ] || fail "$1 page lacks '$3'"
  fi
}
expect linux present 'lumadeck /s'
expect linux present 'XScreenSaver'
expect linux present '~/.config/lumadeck/user.reg'
expect linux present '.heic'
expect linux absent 'Lumadeck.scr'
expect linux absent 'LOCALAPPDATA'
expect windows present 'Lumadeck.scr /s'
expect windows present 'HKEY_CURRENT_USER\Software\Lumadeck'
expect windows present '%LOCALAPPDATA%\Lumadeck'
expect windows present 'der Windows-Ordner'
expect windows absent 'XScreenSaver'
expect windows absent '~/.'
expect windows absent 'lumadeck /'
expect windows absent 'SIGTERM'
expect windows absent '.heic'

# A part that is never closed is an error of the page, not a page cut short.
printf '<p>a</p><!--linux-->\n<p>b</p>\n' > "$work/broken.htm"
page_for windows "$work/broken-out.htm" "$work/broken.htm" 2>/dev/null &&
  fail "a page with an unclosed part was accepted"

[ $failures -eq 0 ] && echo "help pages: all checks passed"
exit $((failures > 0))

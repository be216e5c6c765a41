#!/usr/bin/env bash
# The saver description data/lumadeck.xml passes the format's rules, and the check refuses
# descriptions that break them (so a pass means something).
# Usage: saver_config_test.sh <source dir>
set -euo pipefail
src=$1
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/saver_config_check.sh"
command -v xmllint >/dev/null || { echo "xmllint is not installed"; exit $SKIP; }

check_saver_config "$src/data/lumadeck.xml" || fail "data/lumadeck.xml breaks the format"

# Each broken variant: a sed expression applied to the good file.
broken=(
  's|_label="Lumadeck"||'                                       # no label
  's|name="lumadeck"|name="slideshow"|'                         # not named after its file
  's|<command arg="--root"/>|<command arg="/s"/>|'              # a host cannot give a window
  's|<command arg="--root"/>|<command arg="--root"/><knob/>|'   # an element no reader knows
  's|<command arg="--root"/>|<command arg="--root" speed="1"/>|' # an attribute no reader knows
  's|<_description>|<_description>x</_description><_description>|' # two descriptions
  's|encoding="UTF-8"|encoding="ISO-8859-1"|'                   # not UTF-8
  's|</screensaver>||'                                          # not well-formed
)
mkdir -p "$TMP_ROOT/cases"
for expr in "${broken[@]}"; do
  sed "$expr" "$src/data/lumadeck.xml" >"$TMP_ROOT/cases/lumadeck.xml"
  cmp -s "$TMP_ROOT/cases/lumadeck.xml" "$src/data/lumadeck.xml" && fail "case '$expr' changed nothing"
  if check_saver_config "$TMP_ROOT/cases/lumadeck.xml" >"$TMP_ROOT/why.txt" 2>&1; then
    fail "the check took a description broken by '$expr'"
  fi
  echo "refused ($expr): $(head -n 1 "$TMP_ROOT/why.txt")"
done
echo "saver description test passed"

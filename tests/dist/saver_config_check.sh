#!/usr/bin/env bash
# check_saver_config FILE: whether FILE is a saver description that XScreenSaver's settings
# program and Xfce's screen saver both take: well-formed UTF-8 XML whose elements and
# attributes are those of the format (xscreensaver-config.dtd), named like its file (the
# readers find it as xscreensaver/config/<name>.xml for the program <name>), with a label, one
# description, and a command that lets a host give the saver its window (-root).
# Prints the first broken rule and fails, or prints nothing.
check_saver_config() {
  local file=$1 dtd name
  dtd="$(dirname "${BASH_SOURCE[0]}")/xscreensaver-config.dtd"
  head -c 100 "$file" | grep -q '^<?xml version="1.0" encoding="UTF-8"?>' ||
    { echo "$file: no XML declaration with UTF-8"; return 1; }
  local errors
  errors=$(xmllint --noout --dtdvalid "$dtd" "$file" 2>&1) ||
    { echo "$file: not of the format: $(printf '%s\n' "$errors" | head -n 2)"; return 1; }
  name=$(xmllint --xpath 'string(/screensaver/@name)' "$file")
  [ "$name.xml" = "$(basename "$file")" ] ||
    { echo "$file: named \"$name\", not after its file"; return 1; }
  [ -n "$(xmllint --xpath 'normalize-space(/screensaver/@_label)' "$file")" ] ||
    { echo "$file: empty label"; return 1; }
  [ "$(xmllint --xpath 'count(/screensaver/_description)' "$file")" = 1 ] &&
    [ -n "$(xmllint --xpath 'normalize-space(/screensaver/_description)' "$file")" ] ||
    { echo "$file: not one description with text"; return 1; }
  xmllint --xpath '/screensaver/command/@arg' "$file" 2>/dev/null | grep -Eq '"-{1,2}root"' ||
    { echo "$file: no command argument --root"; return 1; }
}

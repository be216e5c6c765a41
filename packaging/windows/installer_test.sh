#!/usr/bin/env bash
# The installer under Wine, silent: /S installs the files into Program Files\Lumadeck, the entry
# of the installed apps and (the box is ticked by default) the current user's screen saver; the
# silent uninstall removes every file and value it made, leaves files the user added and the
# user's settings, and removes the settings too when asked (/RemoveSettings).
# Usage: installer_test.sh <Lumadeck-x.y-Setup.exe> <1 when the package has Lumadeck.scr>
# Runs in the Wine prefix of WINEPREFIX (scripts/wine-ctest.sh makes a fresh one).
set -euo pipefail
setup=${1:?usage: $0 <setup.exe> <has saver: 0|1>}
has_saver=${2:-1}
export WINEDEBUG=-all

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The installers and uninstallers of NSIS start copies of themselves; wineserver -w waits until
# every process of the prefix has ended.
run() {
  wine "$@" >/dev/null 2>&1 || fail "wine $* exited with $?"
  wineserver -w
}

# The value of a registry entry as `wine reg query` prints it ("" when there is none).
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print }'
}
reg_has_key() {
  wine reg query "$1" >/dev/null 2>&1
}

program_files=$(wine cmd /c 'echo %ProgramW6432%' 2>/dev/null | tr -d '\r')
[ -n "$program_files" ] || fail "no Program Files folder in the Wine prefix"
folder_win="$program_files\\Lumadeck"
folder=$(winepath -u "$folder_win" 2>/dev/null | tr -d '\r')
[ -n "$folder" ] || fail "cannot map $folder_win"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumadeck'
desktop_key='HKCU\Control Panel\Desktop'
settings_key='HKCU\Software\Lumadeck'

expect_installed() {
  [ -f "$folder/Lumadeck.htm" ] || fail "Lumadeck.htm not installed"
  [ -f "$folder/pages/lumadeck-logo.png" ] || fail "the help page's pictures not installed"
  [ -f "$folder/Uninstall.exe" ] || fail "no uninstaller"
  ls "$folder/samples/"*.jpg >/dev/null 2>&1 || fail "no sample pictures"
  if ls "$folder/samples/" | grep -qiE '\.(webp|heic|avif|jxl)$'; then
    fail "samples in formats the Windows program does not read were installed"
  fi
  [ "$(reg_value "$uninstall_key" DisplayName)" = "Lumadeck 2.1" ] ||
    fail "no entry in the installed apps"
  [ -n "$(reg_value "$uninstall_key" UninstallString)" ] || fail "no UninstallString"
  if [ "$has_saver" = 1 ]; then
    [ -f "$folder/Lumadeck.scr" ] || fail "Lumadeck.scr not installed"
    local saver
    saver=$(reg_value "$desktop_key" SCRNSAVE.EXE)
    [ -n "$saver" ] || fail "SCRNSAVE.EXE not set"
    [[ $saver != *" "* ]] || fail "SCRNSAVE.EXE has a space: $saver"
    [ "$(winepath -u "$saver" 2>/dev/null | tr -d '\r')" -ef "$folder/Lumadeck.scr" ] ||
      fail "SCRNSAVE.EXE ($saver) is not the installed saver"
  fi
}

expect_removed() {
  [ ! -e "$folder/Lumadeck.htm" ] || fail "Lumadeck.htm left behind"
  [ ! -e "$folder/Lumadeck.scr" ] || fail "Lumadeck.scr left behind"
  [ ! -e "$folder/Uninstall.exe" ] || fail "the uninstaller left behind"
  [ ! -e "$folder/samples" ] || fail "the samples folder left behind"
  [ ! -e "$folder/pages" ] || fail "the pages folder left behind"
  ! reg_has_key "$uninstall_key" || fail "the entry in the installed apps left behind"
  [ -z "$(reg_value "$desktop_key" SCRNSAVE.EXE)" ] || fail "SCRNSAVE.EXE left behind"
}

# 1. Install, with settings of an earlier version present.
wine reg add "$settings_key" /v Seconds /t REG_DWORD /d 7 /f >/dev/null 2>&1
run "$setup" /S
expect_installed
echo "ok: silent install"

# 2. Uninstall: everything goes but a file the user put into the folder and the settings.
echo "mine" >"$folder/notes.txt"
run "$folder/Uninstall.exe" /S
expect_removed
[ -f "$folder/notes.txt" ] || fail "a file the user added was removed"
[ "$(reg_value "$settings_key" Seconds)" = "0x7" ] || fail "the user's settings were removed"
rm -f "$folder/notes.txt"
echo "ok: silent uninstall keeps the user's files and settings"

# 3. Installed again, another saver chosen meanwhile: the uninstaller leaves that choice, and
# /RemoveSettings removes the settings; nothing is left of the folder.
run "$setup" /S
expect_installed
wine reg add "$desktop_key" /v SCRNSAVE.EXE /t REG_SZ /d 'C:\windows\system32\other.scr' /f \
  >/dev/null 2>&1
run "$folder/Uninstall.exe" /S /RemoveSettings
[ "$(reg_value "$desktop_key" SCRNSAVE.EXE)" = 'C:\windows\system32\other.scr' ] ||
  fail "the uninstaller removed another saver's setting"
wine reg delete "$desktop_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1
expect_removed
[ ! -e "$folder" ] || fail "the empty Lumadeck folder was left behind"
! reg_has_key "$settings_key" || fail "/RemoveSettings kept the settings"
echo "ok: silent uninstall with /RemoveSettings"

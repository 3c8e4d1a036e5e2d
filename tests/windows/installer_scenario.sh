#!/usr/bin/env bash
# The installer under Wine, end to end. A silent install (/S) puts the programs and the licence
# into Program Files\Tovrel, the Start menu entry, the uninstall record and, with the window,
# the .pak association in place; the installed programs start; a silent uninstall removes all
# of it again and keeps the user's options. Run twice: on a system where .pak has no handler,
# and where another program's handler has it, which the uninstall must give back.
# Usage: installer_scenario.sh SETUP.EXE WORK-FOLDER [window]
# (WINEPREFIX and PATH with wine64 set by the caller, as ./dev windows does.)
set -euo pipefail
setup=$1
work=$2
with_window=${3:-}
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "installer scenario: FAILED: $*" >&2
  exit 1
}
[ -f "$setup" ] || fail "no installer at $setup"

drive_c=$WINEPREFIX/drive_c
folder="$drive_c/Program Files/Tovrel"
menu_entry="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tovrel.lnk"
progid='HKLM\Software\Classes\Tarnwell.Tovrel.pak'
extension='HKLM\Software\Classes\.pak'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovrel'
options='HKCU\Software\tarnwell\Tovrel'

reg() { wine64 reg "$@" 2>/dev/null | tr -d '\r'; }
key_exists() { wine64 reg query "$1" >/dev/null 2>&1; }
# The data of one value (the default value when the name is empty), or nothing.
value_of() {
  local listing
  if [ -z "$2" ]; then listing=$(reg query "$1" /ve || true); else listing=$(reg query "$1" /v "$2" || true); fi
  printf '%s\n' "$listing" | sed -n 's/^    [^ ].*    REG_[A-Z_]*    //p' | head -n 1
}
expect_value() { # key name expected
  local found
  found=$(value_of "$1" "$2")
  [ "$found" = "$3" ] || fail "$1 ${2:-(default)} is '$found', expected '$3'"
}
run_and_wait() { # the program and its arguments; waits for every process it starts
  wine64 "$@" || fail "$(basename "$1") $* exited with $?"
  wineserver -w
}

installed=(tovrel-cli.exe Licence.txt Uninstall.exe)
[ -n "$with_window" ] && installed+=(Tovrel.exe)
expected_files=$(printf '%s\n' "${installed[@]}" | LC_ALL=C sort)

# A user option, as the window stores it, which the uninstaller leaves alone.
reg add "$options" /v installerScenario /t REG_SZ /d kept /f >/dev/null

for previous in "" "Other.Program.pak"; do
  reg delete "$extension" /f >/dev/null || true
  [ -n "$previous" ] && reg add "$extension" /ve /d "$previous" /f >/dev/null

  run_and_wait "$setup" /S
  [ -d "$folder" ] || fail "no $folder after the install"
  found=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  [ "$found" = "$expected_files" ] ||
    fail "installed files: $(printf "%s " $found), expected $(printf "%s " $expected_files)"
  expect_value "$uninstall" DisplayName Tovrel
  expect_value "$uninstall" UninstallString '"C:\Program Files\Tovrel\Uninstall.exe"'
  expect_value "$uninstall" QuietUninstallString '"C:\Program Files\Tovrel\Uninstall.exe" /S'
  wine64 "$folder/tovrel-cli.exe" --version >"$work/version.txt" 2>&1 ||
    fail "the installed tovrel-cli.exe does not start"
  grep -q '[0-9]' "$work/version.txt" || fail "the installed tovrel-cli.exe printed no version"

  if [ -n "$with_window" ]; then
    [ -f "$menu_entry" ] || fail "no Start menu entry"
    expect_value "$extension" "" Tarnwell.Tovrel.pak
    expect_value "$progid\\shell\\open\\command" "" '"C:\Program Files\Tovrel\Tovrel.exe" "%1"'
    expect_value "$progid\\DefaultIcon" "" '"C:\Program Files\Tovrel\Tovrel.exe",0'
    key_exists "$extension\\OpenWithProgids" || fail "no OpenWithProgids for .pak"
    # The window starts and keeps running (--version would answer in a message box): ended
    # from outside, it has not ended by itself.
    status=0
    QT_QPA_PLATFORM=offscreen timeout 30 wine64 "$folder/Tovrel.exe" >"$work/window.txt" 2>&1 ||
      status=$?
    wineserver -k || true
    [ "$status" -eq 124 ] || fail "the installed Tovrel.exe ended by itself ($status): $(cat "$work/window.txt")"
  else
    [ -z "$(value_of "$extension" "")" ] || [ -n "$previous" ] ||
      fail "the installer without the window associated .pak"
  fi

  run_and_wait "$folder/Uninstall.exe" /S
  [ ! -e "$folder" ] || fail "the uninstall left $(cd "$folder" && find . | tr '\n' ' ')"
  [ ! -e "$menu_entry" ] || fail "the uninstall left the Start menu entry"
  ! key_exists "$uninstall" || fail "the uninstall left its uninstall record"
  ! key_exists "$progid" || fail "the uninstall left the ProgID"
  if [ -n "$previous" ]; then
    expect_value "$extension" "" "$previous"
    [ -z "$(value_of "$extension" Tovrel.PreviousProgID)" ] || fail "the uninstall left the handler it kept"
    ! key_exists "$extension\\OpenWithProgids" || fail "the uninstall left OpenWithProgids"
  else
    ! key_exists "$extension" || fail "the uninstall left the .pak key"
  fi
  expect_value "$options" installerScenario kept
  echo "installer scenario: install and uninstall with .pak handled by '${previous:-nothing}' passed"
done
reg delete "$extension" /f >/dev/null || true
reg delete "$options" /v installerScenario /f >/dev/null

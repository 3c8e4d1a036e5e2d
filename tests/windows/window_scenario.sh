#!/usr/bin/env bash
# Tovrel.exe on Wine's real windows platform, on a private X server (Xvfb): it opens the demo
# archive given as a Z: path, its caption names the archive, the program and the build; Extract
# All writes the tree that tovrel-cli.exe extracts, byte for byte; on Close the options land in
# the registry as typed values. SCREENSHOT, when given, receives the window as a PNG.
# Usage: window_scenario.sh TOVREL.EXE TOVREL-CLI.EXE DEMO.PAK WORK-FOLDER [SCREENSHOT]
# (WINEPREFIX and PATH with wine64 set by the caller, as ./dev windows does.)
set -euo pipefail
window=$1
cli=$2
demo=$3
work=$4
screenshot=${5:-}
rm -rf "$work"
mkdir -p "$work/program" "$work/expected" "$work/extracted"

fail() {
  echo "window scenario: FAILED: $*" >&2
  exit 1
}
windows_path() { printf 'Z:%s' "$1" | tr '/' '\\'; }
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.25
  done
}
find_window() { # name pattern; prints the first shown window's id (Wine keeps hidden ones too)
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 | grep .
}
options='HKCU\Software\tarnwell\Tovrel'

# The program in a folder of its own: the cache folder beside it is the scenario's.
cp "$window" "$work/program/Tovrel.exe"
# What Extract All must write: tovrel-cli's extraction of the same archive.
wine64 "$cli" extract "$(windows_path "$demo")" -o "$(windows_path "$work/expected")" >/dev/null ||
  fail "tovrel-cli.exe extract exited with $?"

# A private X server; -displayfd tells the display it took.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
wait_for 30 grep -q . "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

wine64 reg delete "$options" /f >/dev/null 2>&1 || true
wine64 "$work/program/Tovrel.exe" "$(windows_path "$demo")" >"$work/window.log" 2>&1 &
program=$!

# The caption: "ARCHIVE - Tovrel vVERSION (build: Mmm dd yyyy hh:mm:ss)".
wait_for 120 find_window '^demo\.pak - Tovrel' >/dev/null || fail "no window captioned demo.pak"
id=$(find_window '^demo\.pak - Tovrel')
caption=$(xdotool getwindowname "$id")
stamp='[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'
[[ "$caption" =~ ^demo\.pak\ -\ Tovrel\ v[0-9]+\.[0-9]{2}\ \(build:\ $stamp\)$ ]] ||
  fail "caption '$caption'"

if [ -n "$screenshot" ]; then
  sleep 2  # the list and the log filled in
  import -window "$id" "$screenshot" || fail "no screenshot"
fi

# Extract All (Ctrl+E) into the folder typed into the folder dialog.
xdotool windowfocus --sync "$id" key ctrl+e
wait_for 60 find_window 'Extract All To' >/dev/null || fail "Extract All showed no folder dialog"
dialog=$(find_window 'Extract All To')
xdotool windowfocus --sync "$dialog" type --delay 20 "$(windows_path "$work/extracted")"
xdotool key Return
wait_for 120 diff -r -q "$work/expected" "$work/extracted" >/dev/null 2>&1 ||
  { diff -r "$work/expected" "$work/extracted" >&2 || true; fail "Extract All wrote another tree than tovrel-cli"; }

# Close (Ctrl+Q) stores the options.
xdotool windowfocus --sync "$id" key ctrl+q
wait_for 60 bash -c "! kill -0 $program 2>/dev/null" || fail "the window did not close"
listing=$(wine64 reg query "$options" 2>/dev/null | tr -d '\r')
for expected in "lastPAKDir REG_SZ" "galleryView REG_DWORD" "mainForm.WindowState REG_DWORD" \
  "mainForm.width REG_DWORD" "mainForm.treeWidth REG_DWORD" "fileList.columnWidths REG_SZ"; do
  read -r name type <<<"$expected"
  printf '%s\n' "$listing" | grep -q "^    $name    $type    " ||
    fail "the option $name is not stored as $type: $listing"
done
echo "window scenario: caption, Extract All as tovrel-cli, options in the registry: passed"

#!/usr/bin/env bash
# tovrel-cli for Windows under Wine, end to end: pack a folder of nested folders with Japanese,
# German and emoji names (none of them in the ANSI code page all at once), list, extract with
# two workers to a drive-letter path, validate, cat, and compare the extracted tree with the
# source byte for byte. Usage: windows_scenario.sh TOVREL-CLI.EXE WORK-FOLDER
# (WINEPREFIX and PATH with wine64 set by the caller, as ./dev windows does.)
set -euo pipefail
cli=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() {
  echo "windows scenario: FAILED: $*" >&2
  exit 1
}
run() { # the program under Wine; its standard output goes to our standard output
  wine64 "$cli" "$@"
}

# The source tree, made here: text, random bytes of several chunks, an empty file.
src=source
mkdir -p "$src/日本語/テクスチャ" "$src/Grüße/Ärger" "$src/emoji 😀/ünïcödé 🎮" "$src/plain/a/b/c"
printf 'readme\r\nwith CRLF and a bare \n newline\n' >"$src/readme.txt"
head -c 300000 /dev/urandom >"$src/日本語/テクスチャ/画像.bin"
printf 'Übermaß an Äpfeln, Öl und Süßem\n' >"$src/Grüße/Ärger/Übermaß.txt"
head -c 70000 /dev/urandom >"$src/emoji 😀/ünïcödé 🎮/🎮 game.dat"
: >"$src/emoji 😀/empty 🫥.txt"
seq 1 20000 >"$src/plain/a/b/c/numbers.txt"
expected=$(cd "$src" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
count=$(printf '%s\n' "$expected" | wc -l)

# pack: relative paths (Wine's current folder is Z:\ plus this folder)
run pack "$src" -o archive.pak || fail "pack exited with $?"
[ -s archive.pak ] || fail "pack wrote no archive"

# list: every file under its own name, in byte order
run list archive.pak >list.txt || fail "list exited with $?"
listed=$(cut -f2 list.txt)
[ "$listed" = "$expected" ] || {
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$listed") >&2 || true
  fail "list does not name the packed files"
}

# extract with two workers to a drive-letter path (Z: is / under Wine)
target="Z:$(printf '%s' "$work/extracted" | tr '/' '\\')"
run extract archive.pak -o "$target" -j 2 || fail "extract exited with $?"
diff -r "$src" extracted >&2 || fail "the extracted tree differs from the source"

# validate
run validate archive.pak -j 2 >validate.txt || fail "validate exited with $?"
grep -qx "checked $count entries: 0 mismatched, 0 unreadable" validate.txt ||
  fail "validate said: $(cat validate.txt)"

# cat gives the entry's bytes exactly (no CR added before LF on the way out)
run cat archive.pak "readme.txt" >cat-readme.txt || fail "cat exited with $?"
cmp "$src/readme.txt" cat-readme.txt || fail "cat changed the bytes"
run cat archive.pak "日本語/テクスチャ/画像.bin" >cat-image.bin || fail "cat of a Japanese name exited with $?"
cmp "$src/日本語/テクスチャ/画像.bin" cat-image.bin || fail "cat of a Japanese name changed the bytes"

echo "windows scenario: pack, list, extract -j 2, validate and cat of $count files with non-ASCII names: passed"

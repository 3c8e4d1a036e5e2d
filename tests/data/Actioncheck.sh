#!/usr/bin/env bash
# Runs the file-manager actions as Dolphin and Nemo would: each Exec line with %F replaced by
# the chosen archives, tovrel-action taken from the source tree, notify-send recorded.
#   Actioncheck.sh ACTION_SCRIPT CLI_FOLDER DEMO_ARCHIVE WORK_FOLDER DESKTOP_FILE_VALIDATE FILES...
set -u
action=$1 cli=$2 demo=$3 work=$4 validate=$5
shift 5
files=("$@")
rm -rf "$work" && mkdir -p "$work/bin" "$work/here" || exit 1
cat >"$work/bin/notify-send" <<'STUB'
#!/bin/sh
# Records "title: text", the last two arguments.
for a in "$@"; do title=${text-}; text=$a; done
printf '%s: %s\n' "$title" "$text" >>"$NOTIFY_LOG"
STUB
chmod +x "$work/bin/notify-send"
export PATH=$work/bin:$cli:$PATH NOTIFY_LOG=$work/notified
failures=0
fail() { echo "FAIL: $*"; ((failures++)); }

# The service menu is a KDE "Service": desktop-file-validate knows that type only for
# applications, so it checks the file read as one (its groups, keys, actions and Exec lines).
for file in "${files[@]}"; do
    case $file in
        *.desktop)
            sed 's/^Type=Service$/Type=Application\nExec=true/' "$file" >"$work/menu.desktop"
            "$validate" "$work/menu.desktop" || fail "$file does not validate"
            ;;
        *.nemo_action)
            head -n 1 "$file" | grep -qx '\[Nemo Action\]' || fail "$file: no [Nemo Action] group"
            for key in Name Exec Selection Mimetypes; do
                grep -q "^$key=" "$file" || fail "$file: no $key"
            done
            ;;
    esac
done

# exec_line FILE VERB: the Exec line of the action of FILE that runs VERB, as words.
exec_words() {
    grep -h "^Exec=.* $2 %F$" "$1" | head -n 1 | sed 's/^Exec=//'
}
# run FILE VERB ARCHIVE...: runs that Exec line in the archives' folder; its exit code.
run() {
    local file=$1 verb=$2
    shift 2
    local line
    line=$(exec_words "$file" "$verb")
    [[ -n $line ]] || { fail "$file has no $verb action"; return 99; }
    local words=($line) args=()
    local w
    for w in "${words[@]:1}"; do
        if [[ $w == %F ]]; then args+=("$@"); else args+=("$w"); fi
    done
    (cd "$work/here" && "$action" "${args[@]}" 2>/dev/null)
}

cp "$demo" "$work/here/demo.pak"
printf 'not an archive' >"$work/here/bad.pak"
for file in "${files[@]}"; do
    grep -q ' extract-here %F$' "$file" || continue
    rm -rf "$work/here/demo" "$work/here/demo ("*
    : >"$NOTIFY_LOG"
    run "$file" extract-here demo.pak || fail "$file: Extract Here failed"
    [[ -f $work/here/demo/textures/ui/glow_dxt5.dds ]] || fail "$file: nothing extracted into demo/"
    # A folder of that name exists now: the next one is "demo (2)", and a file named
    # "demo (3)" makes the third "demo (4)". What exists is never touched.
    printf 'mine' >"$work/here/demo/readme.txt"
    printf 'mine too' >"$work/here/demo (3)"
    run "$file" extract-here demo.pak demo.pak || fail "$file: second Extract Here failed"
    [[ $(cat "$work/here/demo/readme.txt") == mine ]] || fail "$file: wrote over demo/readme.txt"
    [[ $(cat "$work/here/demo (3)") == "mine too" ]] || fail "$file: wrote over demo (3)"
    [[ -f $work/here/demo\ \(2\)/readme.txt && -f $work/here/demo\ \(4\)/readme.txt ]] ||
        fail "$file: no demo (2) and demo (4)"
    # An archive that cannot be opened fails and leaves no folder.
    run "$file" extract-here bad.pak && fail "$file: Extract Here of bad.pak succeeded"
    [[ -e $work/here/bad ]] && fail "$file: left a folder for bad.pak"
    grep -qx 'Extract Here: demo.pak extracted into demo (2)' "$NOTIFY_LOG" || fail "$file: no notification"
    grep -q '^Extract Here failed: bad.pak: ' "$NOTIFY_LOG" || fail "$file: no failure notification"
done

# Validate: a sound archive, and one with a byte changed in its last entry's data.
mkdir -p "$work/tree/sub" && printf 'hello' >"$work/tree/sub/a.txt" && printf 'world' >"$work/tree/b.txt"
tovrel-cli pack "$work/tree" -o "$work/here/good.pak" --stored >/dev/null || exit 1
cp "$work/here/good.pak" "$work/here/changed.pak"
printf 'W' | dd of="$work/here/changed.pak" bs=1 seek=$(($(stat -c %s "$work/here/changed.pak") - 5)) conv=notrunc 2>/dev/null
for file in "${files[@]}"; do
    grep -q ' validate %F$' "$file" || continue
    : >"$NOTIFY_LOG"
    run "$file" validate good.pak || fail "$file: Validate of good.pak failed"
    run "$file" validate changed.pak && fail "$file: Validate of changed.pak succeeded"
    grep -q '^Validate: good.pak: checked 2 entries: 0 mismatched' "$NOTIFY_LOG" ||
        fail "$file: no notification for good.pak: $(cat "$NOTIFY_LOG")"
    grep -q '^Validate found faults: changed.pak: checked 2 entries: 1 mismatched' "$NOTIFY_LOG" ||
        fail "$file: no notification for changed.pak: $(cat "$NOTIFY_LOG")"
done

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "actions work as expected"

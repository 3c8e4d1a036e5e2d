#!/usr/bin/env bash
# Calls the bash completion of tovrel-cli on typed command lines, as bash does on Tab.
# Then asks fish and zsh for the same completions of their own files.
#   Completioncheck.sh BASH_COMPLETION COMPLETION_FILE CLI_FOLDER DEMO_ARCHIVE WORK_FOLDER FISH_FILE
#                      ZSH_FILE
set -u
source "$1"
source "$2"
PATH=$3:$PATH
demo=$4
work=$5
fish_file=$6
zsh_file=$7
zsh_runner=$(cd "$(dirname "$0")" && pwd)/Completioncheck.zsh
rm -rf "$work" && mkdir -p "$work/in/sub dir" && cd "$work" || exit 1
printf x >"in/sub dir/a file.txt"
printf y >"in/other.txt"
tovrel-cli pack in -o "my archive.pak" >/dev/null || exit 1
cp "$demo" demo.pak

failures=0
# expect LINE WANTED...: completing the end of LINE offers exactly WANTED (in any order).
expect() {
    local line=$1
    shift
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -ra COMP_WORDS <<<"$line"
    # A backslash-escaped space keeps a word together.
    local joined=() w
    for w in "${COMP_WORDS[@]}"; do
        if ((${#joined[@]})) && [[ ${joined[-1]} == *\\ ]]; then joined[-1]+=" $w"; else joined+=("$w"); fi
    done
    COMP_WORDS=("${joined[@]}")
    [[ $line == *" " && $line != *"\\ " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tovrel_cli tovrel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    want=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line'"
        echo "  wanted: $(echo $want)"
        echo "  got:    $(echo $got)"
        ((failures++))
    fi
}

# Commands and options, read from the program's own help.
expect "tovrel-cli ex" extract
expect "tovrel-cli --v" --version
expect "tovrel-cli extract --o" --output
expect "tovrel-cli extract --j" --jobs
expect "tovrel-cli extract --f" --files-from --flat --folder
expect "tovrel-cli list --na" --names
expect "tovrel-cli validate -j" -j
expect "tovrel-cli validate --j" --jobs
# Archives and folders as files.
expect "tovrel-cli info de" demo.pak
expect "tovrel-cli info my" "my archive.pak" # readline quotes file names itself
expect "tovrel-cli pack i" in
expect "tovrel-cli extract demo.pak -o i" in
# Entry paths of the typed archive, one folder level at a time.
expect "tovrel-cli cat demo.pak textures/u" textures/ui/
expect "tovrel-cli cat demo.pak textures/ui/g" textures/ui/glow_dxt5.dds
expect "tovrel-cli preview demo.pak images/photos/m" images/photos/meadow.png
expect "tovrel-cli extract -o in demo.pak images/d" images/documents/
expect "tovrel-cli extract -j 2 demo.pak im" images/
expect "tovrel-cli cat demo.pak images/photos/meadow.png " # cat takes one entry
expect "tovrel-cli cat my\\ archive.pak " other.txt "sub\\ dir/"
expect "tovrel-cli cat my\\ archive.pak sub" "sub\\ dir/"
expect "tovrel-cli cat my\\ archive.pak sub\\ dir/" "sub\\ dir/a\\ file.txt"
expect "tovrel-cli cat missing.pak " # no archive, no entries
# Folders of the typed archive for --folder.
expect "tovrel-cli list demo.pak --folder textures/d" textures/dx10/

# fish: the words it offers (the text before a tab), for a few lines of each kind.
fish_expect() {
    local line=$1
    shift
    local got want
    got=$(fish -c "source '$fish_file'; complete -C '$line'" | cut -f1 | sort)
    want=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$want" ]]; then
        echo "FAIL (fish): '$line'"
        echo "  wanted: $(echo $want)"
        echo "  got:    $(echo $got)"
        ((failures++))
    fi
}
fish_expect "tovrel-cli ex" extract
fish_expect "tovrel-cli extract --f" --files-from --flat --folder
fish_expect "tovrel-cli cat demo.pak textures/u" textures/ui/
fish_expect "tovrel-cli extract -o in demo.pak images/d" images/documents/
fish_expect "tovrel-cli info de" demo.pak
# Inside folders whose names hold spaces, typed with a backslash (awk must not eat it).
fish_expect "tovrel-cli cat my\\ archive.pak sub" "sub dir/"
fish_expect "tovrel-cli cat my\\ archive.pak sub\\ dir/" "sub dir/a file.txt"
# --folder: the archive's folders, not files.
fish_expect "tovrel-cli list my\\ archive.pak --folder " / "sub dir/"
fish_expect "tovrel-cli extract my\\ archive.pak --folder s" "sub dir/"

# zsh: the same through its completion function with stand-ins for its builtins.
zsh_expect() {
    local line=$1
    shift
    local got want
    got=$(ZFILE=$zsh_file LINE=$line zsh -f "$zsh_runner" | sort)
    want=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$want" ]]; then
        echo "FAIL (zsh): '$line'"
        echo "  wanted: $(echo $want)"
        echo "  got:    $(echo $got)"
        ((failures++))
    fi
}
zsh_expect "tovrel-cli cat demo.pak textures/u" textures/ui/
zsh_expect "tovrel-cli cat my\\ archive.pak " other.txt "sub dir/"
zsh_expect "tovrel-cli cat my\\ archive.pak sub\\ dir/" "sub dir/a file.txt"
zsh_expect "tovrel-cli list my\\ archive.pak --folder s" "sub dir/"
zsh_expect "tovrel-cli extract demo.pak -o i" "(files -/)"

if ((failures)); then
    echo "$failures completion(s) wrong"
    exit 1
fi
echo "all completions as expected"

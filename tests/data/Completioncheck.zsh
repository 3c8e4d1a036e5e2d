# Runs the zsh completion of tovrel-cli (the file ZFILE) on the command line LINE, as zsh does
# on Tab, with completion's builtins replaced by stand-ins that print what would be offered:
# compadd's matches that begin with the typed word, and "(files ARGS)" for _files.
words=(${(z)LINE})
[[ $LINE == *' ' && $LINE != *'\ ' ]] && words+=('')
CURRENT=$#words
PREFIX=$words[CURRENT]
service=$words[1]
compadd() {
    while [[ $1 != -- ]]; do shift; done
    shift
    local match
    for match in "$@"; do
        [[ $match == ${(Q)PREFIX}* ]] && print -r -- $match
    done
}
_describe() { :; }
_files() { print -r -- "(files $*)"; }
source $ZFILE

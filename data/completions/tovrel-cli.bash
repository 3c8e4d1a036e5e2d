# bash completion for tovrel-cli and tovrel                       -*- shell-script -*-
# Commands and options are read from the program's own --help, so new ones complete at once;
# the entry paths of the archive already typed come from `tovrel-cli list --names ARCHIVE`,
# one folder level at a time.

# The help of the program ($1) or of one of its commands ($2), kept for the shell's life.
declare -gA _tovrel_cli_help_cache 2>/dev/null
_tovrel_cli_help() {
    local key="$1 ${2-}"
    if [[ -z ${_tovrel_cli_help_cache[$key]+set} ]]; then
        _tovrel_cli_help_cache[$key]=$("$1" ${2:+"${2-}"} --help 2>/dev/null)
    fi
    printf '%s\n' "${_tovrel_cli_help_cache[$key]}"
}

# The commands listed under "Subcommands:".
_tovrel_cli_commands() {
    _tovrel_cli_help "$1" | sed -n '/^Subcommands:/,$ s/^  \([a-z][a-z0-9-]*\)  *.*/\1/p'
}

# The options of command $2, one per line; with $3 = values, only those that take a value.
_tovrel_cli_options() {
    local line
    _tovrel_cli_help "$1" "$2" | sed -n '/^Options:/,/^$/p' | while IFS= read -r line; do
        # "  -o,--output TEXT REQUIRED   The..." takes a value: its type follows after one
        # space. "  --json         An array..." does not: a description follows after two.
        [[ $line =~ ^\ \ (-[^ ]+)(\ ([A-Z][A-Z:]*))? ]] || continue
        [[ ${3-} == values && -z ${BASH_REMATCH[3]} ]] && continue
        printf '%s\n' ${BASH_REMATCH[1]//,/ }
    done
}

# The entry paths of archive $2 that begin with $3, cut after the next "/".
_tovrel_cli_entries() {
    "$1" list --names "$2" 2>/dev/null | awk -v p="$3" '
        index($0, p) == 1 {
            rest = substr($0, length(p) + 1)
            i = index(rest, "/")
            print (i ? p substr(rest, 1, i) : $0)
        }' | sort -u
}

_tovrel_cli() {
    local cur prev words cword
    _init_completion || return
    local prog=${words[0]}

    # The command is the first word after the program that is not an option.
    local command="" i=1
    while ((i < cword)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
        ((i++))
    done
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$(_tovrel_cli_commands "$prog") --help --version" -- "$cur"))
        return
    fi

    local options valued
    options=$(_tovrel_cli_options "$prog" "$command")
    valued=$(_tovrel_cli_options "$prog" "$command" values)
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # Positionals so far (words after the command that are neither options nor their values).
    local positionals=() j
    for ((j = i + 1; j < cword; j++)); do
        if [[ ${words[j]} == -* ]]; then
            grep -qxF -- "${words[j]}" <<<"$valued" && ((j++))
            continue
        fi
        positionals+=("${words[j]}")
    done

    if [[ $prev == -* ]] && grep -qxF -- "$prev" <<<"$valued"; then
        case $prev in
            --folder)
                if ((${#positionals[@]})); then
                    local archive
                    eval "archive=${positionals[0]}" 2>/dev/null
                    COMPREPLY=($(compgen -W "$("$prog" tree "$archive" 2>/dev/null)" -- "$cur"))
                fi
                ;;
            -o | --output)
                if [[ $command == extract ]]; then _filedir -d; else _filedir; fi
                ;;
            -j | --jobs | --level | --size | --key-phrase) ;;
            *) _filedir ;;
        esac
        return
    fi

    if ((${#positionals[@]} == 0)); then
        if [[ $command == pack ]]; then _filedir -d; else _filedir pak; fi
        return
    fi
    case $command in
        cat | extract | preview | validate)
            if [[ $command == cat || $command == preview ]] && ((${#positionals[@]} > 1)); then
                return
            fi
            local archive entry quoted
            eval "archive=${positionals[0]}" 2>/dev/null
            COMPREPLY=()
            while IFS= read -r entry; do
                printf -v quoted '%q' "$entry"
                COMPREPLY+=("$quoted")
            done < <(_tovrel_cli_entries "$prog" "$archive" "$(dequote "$cur")")
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
            ;;
        *) _filedir ;;
    esac
} && complete -F _tovrel_cli tovrel-cli

# The window opens one archive.
_tovrel() {
    local cur prev words cword
    _init_completion || return
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
    else
        _filedir pak
    fi
} && complete -F _tovrel tovrel

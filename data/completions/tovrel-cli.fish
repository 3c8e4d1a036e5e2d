# fish completion for tovrel-cli. Commands and options are read from the program's own --help;
# the entry paths of the archive already typed come from `tovrel-cli list --names ARCHIVE`,
# one folder level at a time.

function __tovrel_cli_commands
    tovrel-cli --help 2>/dev/null | string replace -rf '^  ([a-z][a-z0-9-]*)  +(.*)$' '$1\t$2'
end

# The words typed after the program, up to the cursor.
function __tovrel_cli_command
    set -l words (commandline -opc)
    for word in $words[2..-1]
        if not string match -q -- '-*' $word
            echo $word
            return 0
        end
    end
    return 1
end

function __tovrel_cli_options
    set -l command (__tovrel_cli_command); or return
    tovrel-cli $command --help 2>/dev/null | string match -r '^  -\S+' | string trim | string split ,
end

# The archive: the first word after the command that is neither an option nor its value.
function __tovrel_cli_archive
    set -l words (commandline -opc)
    set -l command (__tovrel_cli_command); or return 1
    set -l valued (tovrel-cli $command --help 2>/dev/null | string replace -rf '^  (-\S+) [A-Z][A-Z:]*.*' '$1' | string split ,)
    set -l seen 0
    set -l skip 0
    for word in $words[2..-1]
        if test $skip -eq 1
            set skip 0
            continue
        end
        if string match -q -- '-*' $word
            contains -- $word $valued; and set skip 1
            continue
        end
        if test $seen -eq 1
            echo $word
            return 0
        end
        set seen 1
    end
    return 1
end

function __tovrel_cli_needs_entry
    set -l command (__tovrel_cli_command); or return 1
    contains -- $command cat extract preview validate; or return 1
    __tovrel_cli_archive >/dev/null
end

# True when the word being typed is the value of --folder.
function __tovrel_cli_after_folder
    set -l words (commandline -opc)
    test (count $words) -gt 1; and test "$words[-1]" = --folder
end

# The folders of the archive, for --folder.
function __tovrel_cli_folders
    set -l archive (__tovrel_cli_archive); or return
    tovrel-cli tree $archive 2>/dev/null
end

function __tovrel_cli_entries
    set -l archive (__tovrel_cli_archive); or return
    # The prefix as the word means it (a typed "\ " is a space), handed to awk through the
    # environment: awk -v would read its backslashes as escapes, each awk its own way.
    set -l prefix (commandline -ct | string unescape)
    tovrel-cli list --names $archive 2>/dev/null | env TOVREL_PREFIX="$prefix" awk '
        BEGIN { p = ENVIRON["TOVREL_PREFIX"] }
        index($0, p) == 1 {
            rest = substr($0, length(p) + 1); i = index(rest, "/")
            print (i ? p substr(rest, 1, i) : $0)
        }' | sort -u
end

complete -c tovrel-cli -f -n 'not __tovrel_cli_command' -a '(__tovrel_cli_commands)'
complete -c tovrel-cli -f -n 'not __tovrel_cli_command' -l help -l version
complete -c tovrel-cli -f -n '__tovrel_cli_command; and string match -q -- "-*" (commandline -ct)' -a '(__tovrel_cli_options)'
complete -c tovrel-cli -F -n '__tovrel_cli_command; and not __tovrel_cli_needs_entry; and not __tovrel_cli_after_folder'
complete -c tovrel-cli -f -n '__tovrel_cli_needs_entry; and not __tovrel_cli_after_folder' -a '(__tovrel_cli_entries)'
complete -c tovrel-cli -f -n '__tovrel_cli_after_folder' -a '(__tovrel_cli_folders)'

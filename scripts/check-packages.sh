#!/usr/bin/env bash
# Checks Debian packages as a packager would before signing them:
#   - lintian reports no error and no warning (an override, shipped in the package, always says
#     why it is there);
#   - hardening-check passes on every program in them (fortify, stack protector, relro,
#     BIND_NOW, position independence; see below for control-flow protection).
#   check-packages.sh PACKAGE.deb...
set -uo pipefail
status=0
for deb in "$@"; do
    echo "== lintian $(basename "$deb")"
    lintian --fail-on error,warning --display-info "$deb" || status=1
    work=$(mktemp -d)
    dpkg-deb -x "$deb" "$work"
    while IFS= read -r -d '' program; do
        case $(file -b "$program") in
            ELF*)
                echo "== hardening-check ${program#"$work"}"
                # Control-flow protection is not asked for: Debian 12's C start files carry no
                # CET marking, so the linker leaves it out of every program, whatever the flags.
                hardening-check --nocfprotection "$program" || status=1
                ;;
        esac
    done < <(find "$work" -type f -perm -u+x -print0)
    rm -rf "$work"
done
if ((status)); then echo "the packages fail the checks above"; fi
exit $status

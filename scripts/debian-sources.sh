# shellcheck shell=bash
# Sourced by the Windows build scripts: enable_sources makes `apt-get source` work by adding
# Debian's source index (deb-src) beside the binary one when it is missing.
enable_sources() {
  if apt-get indextargets 2>/dev/null | grep -q '^Identifier: Sources'; then return; fi
  local sudo="" codename
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  echo "Enabling Debian's source index (deb-src) for $codename" >&2
  $sudo tee /etc/apt/sources.list.d/tovrel-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $sudo apt-get update -qq
}

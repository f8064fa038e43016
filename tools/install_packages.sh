#!/bin/sh
# Installs the Debian packages that a step of the Makefile needs where they are missing:
#   build  nlohmann-json3-dev (the JSON parser that --load reads JSON with) and libdragonbox-dev
#          (the shortest text of a number), both header-only
#   test   the same, and jq and python3-jsonschema, which the JSON tests run; the tools that
#          make and mount the file systems of the file-system test (xfsprogs, btrfs-progs,
#          dosfstools, fusefat, ntfs-3g, sshfs, and openssh-server and openssh-client for an
#          sshd of its own)
#   package  the tools that the package and its checks use: dpkg-shlibdeps and file (to make
#          the package), lintian, man (to read its manual page) and zsh (to load its completion)
# It never asks and never fails: without apt-get, root (or sudo without a password) or a
# reachable archive it names what is missing; configuring then stops where the build needs it,
# and the tests that need the others skip with a message.
set -u
step=${1:-build}
missing=""
need() {
  command -v "$1" >/dev/null 2>&1 || missing="$missing $2"
}
# The same for a system tool, which a user's PATH may lack.
needSystem() {
  command -v "$1" >/dev/null 2>&1 || [ -x "/usr/sbin/$1" ] || [ -x "/sbin/$1" ] ||
    missing="$missing $2"
}
if [ "$step" = package ]; then
  need dpkg-shlibdeps dpkg-dev
  need file file
  need lintian lintian
  need man man-db
  need zsh zsh
else
  if [ ! -f /usr/include/nlohmann/json.hpp ] && [ ! -f /usr/local/include/nlohmann/json.hpp ]; then
    missing="$missing nlohmann-json3-dev"
  fi
  # Debian keeps the header under a folder of its version, /usr/include/dragonbox-1.1.3.
  dragonbox=""
  for header in /usr/include/dragonbox*/dragonbox/dragonbox.h \
    /usr/local/include/dragonbox*/dragonbox/dragonbox.h; do
    [ -f "$header" ] && dragonbox=yes
  done
  [ -n "$dragonbox" ] || missing="$missing libdragonbox-dev"
fi
if [ "$step" = test ]; then
  need jq jq
  # The validator of Debian's own Python, which the schema's test runs.
  if [ ! -x /usr/bin/python3 ] || ! /usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1; then
    missing="$missing python3-jsonschema"
  fi
  needSystem mkfs.xfs xfsprogs
  needSystem mkfs.btrfs btrfs-progs
  needSystem mkfs.fat dosfstools
  need fusefat fusefat
  needSystem mkntfs ntfs-3g
  need sshfs sshfs
  needSystem sshd openssh-server
  need ssh openssh-client
  need ssh-keygen openssh-client
fi
[ -z "$missing" ] && exit 0

say() { echo "install_packages:$missing: $*"; }
if ! command -v apt-get >/dev/null 2>&1; then
  say "not installed (no apt-get here)"
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  asRoot=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  asRoot="sudo -n"
else
  say "not installed (installing needs root)"
  exit 0
fi

log=$(mktemp) || exit 0
trap 'rm -f "$log"' EXIT
aptGet() {
  # shellcheck disable=SC2086
  $asRoot env DEBIAN_FRONTEND=noninteractive apt-get -q -y "$@" </dev/null >>"$log" 2>&1
}
say "installing"
# shellcheck disable=SC2086
if aptGet install --no-install-recommends $missing ||
  { aptGet update && aptGet install --no-install-recommends $missing; }; then
  exit 0
fi
say "could not be installed; apt-get said:"
tail -n 5 "$log"
exit 0

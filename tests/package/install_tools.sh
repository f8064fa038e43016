#!/bin/sh
# Installs the tools that the package and its checks use where they are missing: dpkg-shlibdeps
# and file (to make the package), lintian, man (to read its manual page) and zsh (to load its
# completion). It never asks and never fails: without apt-get, root (or sudo without a password)
# or a reachable archive, it names what is missing, and the checks that need it skip.
set -u
missing=""
need() {
  command -v "$1" >/dev/null 2>&1 || missing="$missing $2"
}
need dpkg-shlibdeps dpkg-dev
need file file
need lintian lintian
need man man-db
need zsh zsh
[ -z "$missing" ] && exit 0

say() { echo "install_tools:$missing: $*"; }
if ! command -v apt-get >/dev/null 2>&1; then
  say "not installed (no apt-get here); the checks that need them skip"
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  asRoot=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  asRoot="sudo -n"
else
  say "not installed (installing needs root); the checks that need them skip"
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
say "could not be installed; the checks that need them skip. apt-get said:"
tail -n 5 "$log"
exit 0

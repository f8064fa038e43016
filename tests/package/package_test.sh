#!/bin/sh
# The Debian package that make package made, checked as a user receives it: its control fields,
# its files, its program and manual page run from the package extracted into a temporary root
# (dpkg-deb -x; nothing is installed into the machine), and lintian's verdict.
# Usage: package_test.sh control|contents|program|manual|lintian BINARY_DIR SOURCE_DIR VERSION
# Exit status 0 when the check passes, 77 when the machine lacks what it needs, 1 otherwise.
set -u
check=$1 binary=$2 source=$3 version=$4
name=vantorel-config

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
skip() {
  echo "skipped: $*"
  exit 77
}
failures=0

command -v dpkg-deb >/dev/null 2>&1 || skip "dpkg-deb is not installed"
arch=$(dpkg --print-architecture) || skip "dpkg cannot name this machine's architecture"
deb=$binary/${name}_${version}_$arch.deb
[ -f "$deb" ] || { echo "FAIL: no $deb: make package makes it"; exit 1; }

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }

case $check in
control)
  # One package, named by its own fields.
  set -- "$binary"/*.deb
  [ $# -eq 1 ] || fail "more than one package in $binary: $*"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = "$name" ] || fail "Package: $(field Package)"
  [ "$(field Version)" = "$version" ] ||
    fail "Version: $(field Version), project(VERSION) is $version"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  [ "$(field Section)" = utils ] || fail "Section: $(field Section)"
  # Depends: the C library and libtinfo, each once, and nothing else (the C++ runtime is
  # linked into the program).
  depends=$(field Depends)
  names=$(printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g; /^$/d')
  libc=$(printf '%s\n' "$names" | grep -c -E '^libc6(\.1)?$')
  tinfo=$(printf '%s\n' "$names" | grep -c -E '^libtinfo[0-9]+$')
  others=$(printf '%s\n' "$names" | grep -v -E '^(libc6(\.1)?|libtinfo[0-9]+)$')
  [ "$libc" -eq 1 ] && [ "$tinfo" -eq 1 ] && [ -z "$others" ] ||
    fail "Depends: '$depends'; the C library and libtinfo only, each once"
  printf '%s\n' "$depends" | grep -q '(>= ' ||
    fail "Depends without the versions that dpkg-shlibdeps gives: $depends"
  # A program whose relative relocations are packed needs the loader of glibc 2.36, a version
  # that no symbol names (dpkg-shlibdeps alone would give the versions of the symbols).
  if command -v readelf >/dev/null 2>&1 &&
    readelf -V "$root/usr/bin/$name" | grep -q GLIBC_ABI_DT_RELR; then
    libcVersion=$(printf '%s\n' "$depends" | sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p')
    dpkg --compare-versions "${libcVersion:-0}" ge 2.36 ||
      fail "the program needs GLIBC_ABI_DT_RELR (glibc 2.36), Depends gives: $depends"
  fi
  # A synopsis and a paragraph, in lines of 80 columns at most.
  description=$(field Description)
  synopsis=$(printf '%s\n' "$description" | sed -n 1p)
  [ -n "$synopsis" ] && [ ${#synopsis} -le 80 ] || fail "synopsis: '$synopsis'"
  [ "$(printf '%s\n' "$description" | sed 1d | grep -c .)" -ge 2 ] ||
    fail "no paragraph: $description"
  printf '%s\n' "$description" | awk 'length > 80 { exit 1 }' ||
    fail "a description line over 80 columns"
  ;;

contents)
  # Exactly these files, owned by root, directories and files as Debian wants them.
  cat >"$work/expected" <<EOF
./usr/bin/vantorel-config -rwxr-xr-x
./usr/share/bash-completion/completions/vantorel-config -rw-r--r--
./usr/share/doc/vantorel-config/changelog.gz -rw-r--r--
./usr/share/doc/vantorel-config/copyright -rw-r--r--
./usr/share/doc/vantorel-config/examples/QKT.CNF -rw-r--r--
./usr/share/man/man1/vantorel-config.1.gz -rw-r--r--
./usr/share/zsh/vendor-completions/_vantorel-config -rw-r--r--
EOF
  dpkg-deb -c "$deb" >"$work/listing" || fail "dpkg-deb -c"
  awk '$1 !~ /^d/ { print $6, $1 }' "$work/listing" | LC_ALL=C sort >"$work/files"
  diff -u "$work/expected" "$work/files" ||
    fail "the package's files differ from those expected (-expected +package)"
  awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' "$work/listing" | grep . && fail "a directory not 0755"
  awk '$2 != "root/root"' "$work/listing" | grep . && fail "an entry not owned by root/root"
  # The files as the sources hold them; the compressed ones with gzip -9n, without name or time.
  for pair in "share/bash-completion/completions/vantorel-config packaging/bash/vantorel-config" \
    "share/zsh/vendor-completions/_vantorel-config packaging/zsh/_vantorel-config" \
    "share/doc/vantorel-config/copyright packaging/debian/copyright" \
    "share/doc/vantorel-config/examples/QKT.CNF examples/QKT.CNF"; do
    set -- $pair
    cmp "$root/usr/$1" "$source/$2" || fail "/usr/$1 is not $2"
  done
  gzip -dc "$root/usr/share/doc/$name/changelog.gz" | cmp - "$source/packaging/debian/changelog" ||
    fail "changelog.gz is not packaging/debian/changelog"
  for file in usr/share/doc/vantorel-config/changelog.gz usr/share/man/man1/vantorel-config.1.gz; do
    # Bytes 4 to 7 of a gzip header hold the time, byte 3 the flags (8: a name follows).
    header=$(od -An -tu1 -N8 "$root/$file" | tr -s ' ' | sed 's/^ //')
    case $header in
    "31 139 8 0 0 0 0 0") ;;
    *) fail "/$file: gzip header '$header' holds a name or a time" ;;
    esac
  done
  if command -v file >/dev/null 2>&1; then
    kind=$(file -b "$root/usr/bin/$name")
    case $kind in *", stripped"*) ;; *) fail "the program is not stripped: $kind" ;; esac
  fi
  ;;

program)
  # The packaged program runs on its own: version, usage, and the example it ships checked
  # clean and left as it was.
  program=$root/usr/bin/$name
  out=$("$program" --version) || fail "--version exits $?"
  case $out in *" $version"*) ;; *) fail "--version says '$out', not $version" ;; esac
  out=$("$program" --help) || fail "--help exits $?"
  case $out in "Usage: $name "*) ;; *) fail "--help says '$out'" ;; esac
  mkdir "$work/network"
  cp "$root/usr/share/doc/$name/examples/QKT.CNF" "$work/network/QKT.CNF"
  out=$("$program" -C "$work/network" --check 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "--check on the shipped example exits $status: $out"
  cmp "$work/network/QKT.CNF" "$root/usr/share/doc/$name/examples/QKT.CNF" ||
    fail "--check changed QKT.CNF"
  [ "$(ls -A "$work/network")" = QKT.CNF ] || fail "--check left files: $(ls -A "$work/network")"
  ;;

manual)
  command -v man >/dev/null 2>&1 || skip "man is not installed (Debian: man-db)"
  page=$root/usr/share/man/man1/$name.1.gz
  text=$(MANWIDTH=80 MAN_KEEP_FORMATTING= LC_ALL=C man -P cat -l "$page" 2>"$work/errors")
  status=$?
  [ $status -eq 0 ] || fail "man -l exits $status: $(cat "$work/errors")"
  [ -s "$work/errors" ] && fail "man -l says: $(cat "$work/errors")"
  for part in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" "$name $version"; do
    printf '%s\n' "$text" | grep -q -F -- "$part" || fail "the manual page shows no '$part'"
  done
  # groff's own warnings, which lintian also reports.
  warnings=$(LC_ALL=C man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page warns: $warnings"
  ;;

lintian)
  command -v lintian >/dev/null 2>&1 || skip "lintian is not installed"
  # Every tag shown; the check fails on an error.
  lintian --fail-on error --display-info --pedantic "$deb" >"$work/tags" 2>&1
  status=$?
  grep -v '^running with root privileges' "$work/tags"
  [ $status -eq 0 ] || fail "lintian reports errors (exit status $status)"
  ;;

*)
  echo "unknown check: $check"
  exit 2
  ;;
esac
[ $failures -eq 0 ] && echo "ok: $check"
exit $((failures > 0))

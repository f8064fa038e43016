#!/bin/sh
# The manual page as the build makes it from doc/vantorel-config.1.in: groff renders it without
# a warning, and it holds each part that it documents.
# Usage: manual_page_test.sh PAGE
# Exit status 0 when it passes, 77 when groff is not installed, 1 otherwise.
set -u
page=$1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

command -v groff >/dev/null 2>&1 || { echo "skipped: groff is not installed"; exit 77; }
[ -f "$page" ] || { echo "FAIL: no manual page $page"; exit 1; }

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
status=$?
[ $status -eq 0 ] || fail "groff exits $status"
[ -z "$warnings" ] || fail "groff warns: $warnings"

rendered=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null) || fail "groff -Tascii exits $?"
for part in NAME SYNOPSIS OPTIONS SCREENS KEYS FILES "SAVE AND BACKUP" "EXIT STATUS" \
  --check --print --directory=dir QKTCNF.BAK "flock(2)" Ctrl+C; do
  printf '%s\n' "$rendered" | grep -q -F -- "$part" || fail "the manual page shows no '$part'"
done
[ $failures -eq 0 ] && echo "ok: the manual page"
exit $((failures > 0))

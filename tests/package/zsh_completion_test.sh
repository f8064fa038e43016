#!/bin/sh
# The zsh completion loads in a bare zsh (zsh -f): it parses, compinit registers it for
# vantorel-config from its #compdef line, and its function is defined once autoloaded.
# Usage: zsh_completion_test.sh _vantorel-config
set -u
completion=$1
if ! command -v zsh >/dev/null 2>&1; then
  echo "skipped: zsh is not installed"
  exit 77
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cp "$completion" "$work/" || exit 1

zsh -n "$completion" || { echo "FAIL: $completion does not parse"; exit 1; }
# compinit -D: no dump file is written; -u: the test's own directory is trusted.
HOME=$work zsh -f -c '
  fpath=("$1" $fpath)
  autoload -Uz compinit && compinit -u -D || exit 1
  [[ $_comps[vantorel-config] == _vantorel-config ]] || { print "FAIL: not registered: ${_comps[vantorel-config]-}"; exit 1 }
  autoload -Uz +X _vantorel-config || exit 1
  (( $+functions[_vantorel-config] )) || { print "FAIL: no function _vantorel-config"; exit 1 }
  print "ok: _vantorel-config loads and is registered"
' zsh "$work" 2>"$work/errors"
status=$?
if [ -s "$work/errors" ]; then
  echo "FAIL: zsh says:"
  cat "$work/errors"
  exit 1
fi
exit $status

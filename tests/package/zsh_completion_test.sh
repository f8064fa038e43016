#!/bin/sh
# The zsh completion in a bare zsh (zsh -f): it parses, compinit registers it for
# vantorel-config from its #compdef line, and, in an interactive zsh on a pseudo-terminal
# (zpty), Tab offers what it should. Each match offered is recorded by a compadd that wraps the
# builtin one; a widget bound to Tab marks the end of each completion.
# Usage: zsh_completion_test.sh _vantorel-config PROGRAM options|keys
#   options  loading; options, every one that a prefix names, the formats of --print=,
#            directories after -C, files after --diff, --load and --restore (and their "="),
#            in the directory of -C, and "-" after --load
#   keys     the keys after --get and --set and after their "=": those the directory's file has
#            in use, as PROGRAM --keys -f lists them, or every key where it has none
set -u
completion=$1 program=$2 group=$3
if ! command -v zsh >/dev/null 2>&1; then
  echo "skipped: zsh is not installed"
  exit 77
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/functions" "$work/net1" "$work/net2" "$work/other" "$work/net1/sub"
: >"$work/network.txt"
: >"$work/net1/QKTCNF.BAK"
cp "$completion" "$work/functions/" || exit 1
case $program in /*) ;; *) program=$PWD/$program ;; esac

zsh -n "$completion" || { echo "FAIL: $completion does not parse"; exit 1; }
# compinit -D: no dump file is written; -u: the test's own directory is trusted.
HOME=$work zsh -f -c '
  fpath=("$1" $fpath)
  autoload -Uz compinit && compinit -u -D || exit 1
  [[ $_comps[vantorel-config] == _vantorel-config ]] ||
    { print "FAIL: compinit does not register it: ${_comps[vantorel-config]-}"; exit 1 }
  autoload -Uz +X _vantorel-config || exit 1
  (( $+functions[_vantorel-config] )) || { print "FAIL: no function _vantorel-config"; exit 1 }
' zsh "$work/functions" 2>"$work/errors" || { cat "$work/errors"; exit 1; }
if [ -s "$work/errors" ]; then
  echo "FAIL: loading it, zsh says:"
  cat "$work/errors"
  exit 1
fi
echo "ok: it loads and compinit registers it"

if ! zsh -f -c 'zmodload zsh/zpty' 2>/dev/null; then
  echo "skipped: this zsh has no zpty module to complete on a terminal"
  exit 77
fi

cd "$work" || exit 1
HOME=$work zsh -f -s "$work" "$program" "$group" <<'SCRIPT'
work=$1 program=$2 group=$3
zmodload zsh/zpty
integer failures=0

# The matches that Tab offers at the end of LINE (typed after the program's path), one a line.
offered() {
  local line=$1 hits=$work/hits
  rm -f $hits
  zpty completing zsh -f -i
  zpty -w completing "PS1='> '; cd ${(q)work}; fpath=(${(q)work}/functions \$fpath)"
  zpty -w completing 'autoload -Uz compinit; compinit -u -D'
  zpty -w completing 'compadd() { local -a hits; builtin compadd -O hits "$@";
    print -rl -- $hits >> '${(q)hits}'; builtin compadd "$@"; }'
  zpty -w completing "complete-and-mark() { zle complete-word; print -r -- '<end>' >> ${(q)hits}; }"
  zpty -w completing 'zle -N complete-and-mark; bindkey "^I" complete-and-mark'
  zpty -w completing "zstyle ':completion:*' menu no; zstyle ':completion:*' list-prompt ''"
  zpty -n -w completing "${(q)program} $line"$'\t'
  integer i
  for (( i = 0; i < 200; i++ )); do
    [[ -f $hits ]] && grep -qx '<end>' $hits && break
    sleep 0.05
  done
  zpty -d completing
  [[ -f $hits ]] && grep -vx -e '<end>' -e '' $hits | LC_ALL=C sort -u
}

# expect LINE WORD...: Tab at the end of LINE offers exactly the WORDs.
expect() {
  local line=$1 got expected
  shift
  got=$(offered $line)
  expected=$(print -rl -- $@ | LC_ALL=C sort -u)
  if [[ $got == $expected ]]; then
    print -r -- "ok: '$line'"
  else
    print -r -- "FAIL: '$line' offers [${got//$'\n'/, }], expected [${expected//$'\n'/, }]"
    (( failures++ ))
  fi
}

case $group in
  options)
    expect '--ver' --verbose --version
    expect '--vers' --version
    expect '--st' --stamp
    expect '--fo' --force
    expect '--ed' --edit
    expect '-C net1 --restore QKT' QKTCNF.BAK
    expect '-C net1 --load Q' QKTCNF.BAK
    expect '-C . -C net1 --diff QK' QKTCNF.BAK
    expect '-Cnet1 --print -f QK' QKTCNF.BAK
    expect '--print=' plain keys json schema
    expect '--print=s' schema
    expect '--print=k' keys
    expect '-C ne' net1 net2
    expect '--directory=o' other
    expect '--diff netw' network.txt
    # Every option that a prefix names (zsh adds the "=" of one that takes its value there).
    expect '--d' --directory --diff --dry-run
    expect '--print' --print
    expect '--wa' --wait
    expect '--ge' --get
    expect '--lo' --load
    # "-", the standard input, among the files of --load; the file after "=" too.
    expect '-C net1 --load ' QKTCNF.BAK sub -
    expect '-C net1 --load=' QKTCNF.BAK sub -
    expect '-C net1 --restore ' QKTCNF.BAK sub
    expect '-C net1 --restore=QK' QKTCNF.BAK
    ;;
  keys)
    if ! $program --keys >/dev/null 2>&1; then
      print -r -- "FAIL: '$program --keys' does not list the keys"
      (( failures++ ))
    fi
    expect '--get taps.12.loL' taps.12.loLoss4Port taps.12.loLoss2Port
    expect '--get systemFile stamp' stampLine
    expect '--set topEnd' topEndFrequency
    expect '-C net1 --set tapC' tapCount
    # In a directory with a QKT.CNF, only the keys it has in use.
    $program -C $work/net2 --set --create tapCount=2 >/dev/null 2>&1 ||
      { print -r -- "FAIL: cannot make $work/net2/QKT.CNF"; (( failures++ )) }
    expect '-C net2 --get taps.2.v' taps.2.value
    expect '-C net2 --get taps.3' ''
    expect '-C net2 --set tapC' tapCount
    expect '--get -f net2/QKT.CNF taps.2.v' taps.2.value
    expect '--get taps.3.v' taps.3.value
    # The key in the word of the option, after its "=".
    expect '--get=topEnd' topEndFrequency
    expect '--set=tapC' tapCount
    expect '-C net2 --get=taps.2.v' taps.2.value
    expect '--set=topEndFrequency=' ''
    # After -f, --restore and --diff, the versions that the directory's history keeps too.
    $program -C $work/net2 --set systemFile=NORTH >/dev/null 2>&1 ||
      { print -r -- "FAIL: cannot save $work/net2/QKT.CNF"; (( failures++ )) }
    expect '-C net2 --restore @' @1 @2
    expect '-C net2 --diff @' @1 @2
    expect '-C net2 --print -f @2' @2
    ;;
esac
exit $(( failures > 0 ))
SCRIPT

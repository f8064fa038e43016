#!/bin/bash
# The bash completion in a real bash: what COMPREPLY holds after the words of a command line,
# split as bash splits them. Usage: bash_completion_test.sh COMPLETION PROGRAM options|keys
#   options  options, the formats of --print=, directories after -C, files after -f, --load,
#            --restore and --diff, in the directory of -C
#   keys     the keys after --get and --set: those the directory's file has in use, as PROGRAM
#            --keys -f lists them, or every key where it has none
set -u
completion=$1 program=$2 group=$3

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/net1" "$work/net2" "$work/net 3" "$work/other" "$work/net1/sub"
: >"$work/network.txt"
: >"$work/net1/QKTCNF.BAK"
case $program in /*) ;; *) program=$PWD/$program ;; esac
case $completion in /*) ;; *) completion=$PWD/$completion ;; esac
# The completing shell works in a directory of its own, which holds no QKT.CNF.
cd "$work/other" || exit 1

# A shell of its own: no startup files, nothing of the caller's completion.
PATH=/usr/bin:/bin bash --norc --noprofile -s "$completion" "$program" "$work" "$group" <<'SCRIPT'
set -u
completion=$1 program=$2 work=$3 group=$4
# shellcheck disable=SC1090
source "$completion" || { echo "FAIL: $completion does not load"; exit 1; }
registered=$(complete -p vantorel-config 2>/dev/null)
function=${registered#*-F }
function=${function%% *}
[[ $registered == *"-F "* ]] && declare -F "$function" >/dev/null ||
  { echo "FAIL: no completion function registered for vantorel-config: '$registered'"; exit 1; }

failures=0

# Completes LINE (the cursor at its end) as bash would: the words split at blanks and at "=",
# which bash's COMP_WORDBREAKS makes a word of its own; the function called with the command,
# the text being completed and the word before it. The command is PROGRAM by its path, so that
# the completion must ask the program on the line, not one on PATH.
complete_line() {
  local line=$1 word="" char i
  COMP_WORDS=("$program")
  for ((i = 0; i < ${#line}; i++)); do
    char=${line:i:1}
    if [[ $char == "\\" ]]; then
      # An escaped character stays in its word, with its backslash, as bash gives it.
      word+=${line:i:2}
      i=$((i + 1))
    elif [[ $char == " " ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=""
    elif [[ $char == "=" ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      COMP_WORDS+=("=")
      word=""
    else
      word+=$char
    fi
  done
  # The word under the cursor: empty after a blank, the "=" itself just after one.
  if [[ -n $word || ${line: -1} == " " || -z $line ]]; then COMP_WORDS+=("$word"); fi
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$program $line"
  COMP_POINT=${#COMP_LINE}
  local current=${COMP_WORDS[COMP_CWORD]}
  [[ $current == "=" ]] && current=""
  COMPREPLY=()
  "$function" vantorel-config "$current" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
}

# expect LINE WORD...: the completion of LINE offers exactly the WORDs, in any order.
expect() {
  local line=$1
  shift
  complete_line "$line"
  local got expected
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  if ((${#COMPREPLY[@]} == 0)); then got=""; fi
  if (($# == 0)); then expected=""; fi
  if [[ $got == "$expected" ]]; then
    echo "ok: '$line'"
  else
    echo "FAIL: '$line' offers [${got//$'\n'/, }], expected [${expected//$'\n'/, }]"
    failures=$((failures + 1))
  fi
}

case $group in
  options)
    expect "--ver" --verbose --version
    expect "--vers" --version
    expect "--che" --check
    expect "--dir" --directory=
    expect "--d" --directory= --diff --dry-run
    expect "--print" --print --print=
    expect "--print=" plain keys json schema
    expect "--print=s" schema
    expect "--print=j" json
    expect "-C $work/ne" "$work/net1" "$work/net2" "$work/net 3"
    expect "-C $work/o" "$work/other"
    expect "--directory=$work/net" "$work/net1" "$work/net2" "$work/net 3"
    expect "--directory $work/ne" "$work/net1" "$work/net2" "$work/net 3"
    expect "-C$work/ot" "-C$work/other/"
    expect "--check -C $work/network" ""
    expect "-f $work/netw" "$work/network.txt"
    expect "--load $work/network" "$work/network.txt"
    expect "-- --ver"
    expect "--st" --stamp
    expect "--verb" --verbose
    expect "--wa" --wait --wait=
    expect "--fo" --force
    expect "--ed" --edit
    expect "--wait=" ""
    # A directory with a blank: as -C DIR, the name (which readline quotes); joined to -C, the
    # word as the line must hold it, the escape kept.
    expect "-C $work/net\\ " "$work/net 3"
    expect "-C$work/net\\ " "-C$work/net\\ 3/"
    expect "-C$work/net\\ 3" "-C$work/net\\ 3/"
    # The files of --load, --restore, --diff and -f are those of the directory of -C.
    expect "-C $work/net1 --restore QKT" QKTCNF.BAK
    expect "-C $work/net1 --load " QKTCNF.BAK sub/ -
    expect "-C $work -C net1 --diff QK" QKTCNF.BAK
    expect "-C$work -Cnet1 --diff QKTCNF.BAK s" sub/
    expect "--directory=$work/net1 --load=QK" QKTCNF.BAK
    expect "-C $work/net1 --print -f QK" QKTCNF.BAK
    expect "-C $work/net1 --diff -- s" sub/
    expect "--load -n $work/netw" "$work/network.txt"
    expect "-C $work/net1 --restore $work/netw" "$work/network.txt"
    # The keys are the program's: no completion file holds a list of its own.
    for file in "$completion" "$(dirname "$completion")"/../zsh/_vantorel-config; do
      [[ -f $file ]] || continue
      if grep -n -E 'topEndFrequency|loLoss2Port|ampModuleCount' "$file"; then
        echo "FAIL: $file names keys itself"
        failures=$((failures + 1))
      fi
    done
    ;;
  keys)
    if ! "$program" --keys >/dev/null 2>&1; then
      echo "FAIL: '$program --keys' does not list the keys"
      failures=$((failures + 1))
    fi
    expect "--get topEnd" topEndFrequency
    expect "--get taps.12.loL" taps.12.loLoss4Port taps.12.loLoss2Port
    expect "--get systemFile stamp" stampLine
    expect "-C $work --get dcC" dcCount
    expect "--set topEnd" topEndFrequency=
    expect "--set topEndFrequency=" ""
    expect "--set topEndFrequency=550 tapC" tapCount=
    expect "--get -- topEnd" topEndFrequency
    expect "--get=topEnd" topEndFrequency
    expect "--set=tapC" tapCount=
    expect "--get topEndFrequency --get dcC" dcCount
    # In a directory with a QKT.CNF, only the keys it has in use: its counts and the entries
    # they hold.
    "$program" -C "$work/net1" --set --create tapCount=2 dcCount=1 >/dev/null 2>&1 ||
      { echo "FAIL: cannot make $work/net1/QKT.CNF"; failures=$((failures + 1)); }
    "$program" -C "$work/net 3" --set --create tapCount=1 >/dev/null 2>&1 ||
      { echo "FAIL: cannot make '$work/net 3/QKT.CNF'"; failures=$((failures + 1)); }
    taps2=(taps.1.value taps.1.hiLoss4Port taps.1.loLoss4Port taps.1.hiLoss2Port
      taps.1.loLoss2Port taps.2.value taps.2.hiLoss4Port taps.2.loLoss4Port taps.2.hiLoss2Port
      taps.2.loLoss2Port)
    expect "-C $work/net1 --get taps." "${taps2[@]}"
    expect "-C $work/net1 --get tapC" tapCount
    expect "-C $work/net1 --get ampM" ampModuleCount
    expect "-C $work/net1 --get dcs." dcs.1.value dcs.1.hiLoss dcs.1.loLoss
    expect "-C $work/net1 --set taps.3" ""
    expect "-C $work/net1 --set taps.2.v" taps.2.value=
    expect "-C $work -Cnet1 --set -n tapC" tapCount=
    expect "-C $work/net\\ 3 --get taps.2" ""
    expect "-C $work/net\\ 3 --get taps.1.v" taps.1.value
    expect "--get -f $work/net1/QKT.CNF taps.2.v" taps.2.value
    expect "--get -f $work/net1/QKT.CNF taps.3" ""
    expect "-C $work/net1 --get -f ../net\\ 3/QKT.CNF taps.2" ""
    # Where the file does not load, every key.
    expect "-C $work/net2 --get taps.12.loL" taps.12.loLoss4Port taps.12.loLoss2Port
    # After -f, --restore and --diff, the versions that the directory's history keeps too; not
    # after --load, whose file holds changes.
    "$program" -C "$work/net1" --set systemFile=NORTH >/dev/null 2>&1 ||
      { echo "FAIL: cannot save $work/net1/QKT.CNF"; failures=$((failures + 1)); }
    expect "-C $work/net1 --restore @" @1 @2
    expect "-C $work/net1 --diff QKTCNF.BAK @" @1 @2
    expect "-C $work/net1 --print -f @2" @2
    expect "-C $work/net1 --restore=@1" @1
    expect "-C $work/net1 --load @" ""
    ;;
esac
exit $((failures > 0))
SCRIPT

#!/bin/sh
# The fuzz step of the Makefile (make test-fuzz): builds the fuzz targets with clang in their own
# directory and runs them all at once, each in its own process for FUZZ_SECONDS from its seed
# corpus tests/fuzz/corpus/<name>, with its output in FUZZ_BUILD/logs/<name>.log. One line for
# each tells how it ended; the logs of those that failed follow, and then the step fails. What
# they find goes to FUZZ_BUILD (corpus/<name>, artifacts/<name>-*).
# Its settings come from the environment, which the Makefile sets:
#   FUZZ_TARGETS  the targets, each fuzz_<name> in tests/fuzz, by their names
#   FUZZ_BUILD    the build directory (build-fuzz)
#   FUZZ_SECONDS  how long each one runs (20)
#   JOBS          the jobs of the build
#   CMAKE_FLAGS   more options for configuring
# Skipped, with a word, where clang++ is not installed.
set -eu
cd "$(dirname "$0")/.."
: "${FUZZ_TARGETS:?the fuzz targets to run}"
FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
JOBS=${JOBS:-2}
CMAKE_FLAGS=${CMAKE_FLAGS:-}

if ! command -v clang++ >/dev/null; then
  echo "test-fuzz: skipped, clang++ is not installed"
  exit 0
fi

sh tools/install_packages.sh build
# shellcheck disable=SC2086 # CMAKE_FLAGS and FUZZ_TARGETS are lists of words
cmake -S . -B "$FUZZ_BUILD" -DCMAKE_CXX_COMPILER=clang++ -DVANTOREL_FUZZ=ON \
  -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF $CMAKE_FLAGS
buildTargets=
for t in $FUZZ_TARGETS; do buildTargets="$buildTargets fuzz_$t"; done
# shellcheck disable=SC2086
cmake --build "$FUZZ_BUILD" -j "$JOBS" --target $buildTargets

logs=$FUZZ_BUILD/logs
mkdir -p "$logs" "$FUZZ_BUILD/artifacts"
for t in $FUZZ_TARGETS; do
  mkdir -p "$FUZZ_BUILD/corpus/$t"
  rm -f "$logs/$t.log" "$logs/$t.status"
  (
    if "$FUZZ_BUILD/tests/fuzz/fuzz_$t" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
      -artifact_prefix="$FUZZ_BUILD/artifacts/$t-" \
      "$FUZZ_BUILD/corpus/$t" "tests/fuzz/corpus/$t" >"$logs/$t.log" 2>&1; then
      echo 0 >"$logs/$t.status"
    else
      echo $? >"$logs/$t.status"
    fi
  ) &
done
wait

failed=
names=
for t in $FUZZ_TARGETS; do
  status=$(cat "$logs/$t.status" 2>/dev/null || echo none)
  if [ "$status" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log")
    echo "test-fuzz: fuzz_$t passed, $runs runs in $FUZZ_SECONDS s ($logs/$t.log)"
  else
    echo "test-fuzz: fuzz_$t FAILED, exit status $status ($logs/$t.log)"
    failed="$failed $t"
    names="$names fuzz_$t"
  fi
done
[ -z "$failed" ] && exit 0
for t in $failed; do
  echo "test-fuzz: the log of fuzz_$t:" >&2
  cat "$logs/$t.log" >&2
done
echo "test-fuzz: failed:$names" >&2
exit 1

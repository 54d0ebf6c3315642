#!/bin/sh
# Runs the lane's libFuzzer targets.
#
#   run-fuzz.sh --short SECONDS FUZZER WORKDIR SEEDS OPTIONS
#       ctest's run: from a fresh corpus in WORKDIR, with a fixed seed, so that every
#       run tries the same inputs in the same order; exit 1 on a finding.
#   run-fuzz.sh --long BUILD NAME FUZZER SEEDS OPTIONS [NAME FUZZER SEEDS OPTIONS ...]
#       make fuzz: each target for FUZZ_SECONDS (default 60) in turn, FUZZ_JOBS
#       processes each (default 1); the corpus is kept in BUILD/corpus/NAME from one
#       run to the next, findings in BUILD/crashes/NAME; exit 1 if any target found one.
# OPTIONS: the target's own libFuzzer options in one word, "-" for none.
#
# Every run bounds the time of one input (-timeout, seconds) and the memory
# (-rss_limit_mb; also the most that one allocation may take).
set -u

limits="-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048"
# LeakSanitizer does not run in a 32-bit process (clang 14): ASan and UBSan do.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1"

# A libFuzzer log without its lines of progress: the report of a finding, the stats.
quiet() {
  grep -v -e '^#[0-9]' -e '^	NEW_FUNC' -e '^INFO:' -e '^"' -e 'recommended dictionary' "$@"
}

# The findings in a folder, one line each, with how to replay one.
report() { # FUZZER CRASHES
  found=$(ls "$2" 2>/dev/null)
  [ -n "$found" ] || return 0
  for f in $found; do
    echo "fuzz: kept $2/$f"
  done
  echo "fuzz: replay one with: $1 $2/<file>"
  return 1
}

case "${1:-}" in
--short)
  seconds=$2 fuzzer=$3 work=$4 seeds=$5 options=$6
  [ "$options" = - ] && options=""
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/crashes"
  # shellcheck disable=SC2086
  "$fuzzer" -seed=1 -max_total_time="$seconds" $limits -print_final_stats=1 \
    -artifact_prefix="$work/crashes/" $options "$work/corpus" "$seeds" 2>"$work/log"
  status=$?
  quiet "$work/log" | head -n 80
  report "$fuzzer" "$work/crashes" && [ "$status" -eq 0 ]
  ;;
--long)
  build=$(realpath "$2")
  shift 2
  seconds=${FUZZ_SECONDS:-60} jobs=${FUZZ_JOBS:-1}
  failed=""
  while [ $# -ge 4 ]; do
    name=$1 fuzzer=$(realpath "$2") seeds=$(realpath "$3") options=$4
    shift 4
    [ "$options" = - ] && options=""
    corpus=$build/corpus/$name crashes=$build/crashes/$name logs=$build/logs/$name
    mkdir -p "$corpus" "$crashes" "$logs"
    echo "fuzz: $name for $seconds s in $jobs process(es), corpus $corpus"
    parallel=""
    [ "$jobs" -gt 1 ] && parallel="-jobs=$jobs -workers=$jobs"
    before=$(ls "$crashes" | wc -l)
    # shellcheck disable=SC2086
    (cd "$logs" && "$fuzzer" -max_total_time="$seconds" $limits $parallel $options -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$corpus" "$seeds" >"$logs/run.log" 2>&1)
    status=$?
    quiet "$logs/run.log" | tail -n 40
    [ "$jobs" -gt 1 ] && for log in "$logs"/fuzz-*.log; do quiet "$log" | tail -n 30; done
    echo "fuzz: $name: corpus of $(ls "$corpus" | wc -l) inputs, log in $logs"
    if [ "$status" -ne 0 ] || [ "$(ls "$crashes" | wc -l)" -gt "$before" ]; then
      report "$fuzzer" "$crashes"
      failed="$failed $name"
    fi
  done
  if [ -n "$failed" ]; then
    echo "fuzz: findings in:$failed"
    exit 1
  fi
  echo "fuzz: nothing found"
  ;;
*)
  sed -n '2,14p' "$0"
  exit 2
  ;;
esac

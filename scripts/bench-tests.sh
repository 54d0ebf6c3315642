#!/usr/bin/env bash
# The wall time of the ctest part of `make test`, this build's tests against another
# commit's, run in turn (A B A B ..., BENCH_PAIRS rounds, default 3) in the Wine
# environment that `make test` makes, with its -j; prints each side's median and range
# and the ratio's, taken within each round:
#   scripts/bench-tests.sh BUILD_DIR REF
# `make bench REF=commit` runs it; the commit is built beside this one as compare-runs
# builds it, and its tests run as they ran there. Not pinned: the suite is meant to use
# every CPU.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$1
ref_build=$(scripts/build-ref.sh "$2" "$build")
jobs=${JOBS:-$(nproc)}
pairs=${BENCH_PAIRS:-3}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
one() { # DIR: milliseconds of one quiet ctest run. A failed run is named and run again
  # once (a benchmark of a suite that fails twice is no benchmark).
  local start end attempt
  for attempt in 1 2; do
    start=$(date +%s%N)
    if ctest --test-dir "$1" -j "$jobs" --timeout 600 >"$log" 2>&1; then
      end=$(date +%s%N)
      echo "$(((end - start) / 1000000))"
      return 0
    fi
    echo "bench-tests: the tests in $1 failed (attempt $attempt):" >&2
    grep -E 'Failed|Timeout|\*\*\*' "$log" >&2
  done
  return 1
}

one "$build" >/dev/null # warm-up: the first run pays for cold caches
times=()
for ((i = 0; i < pairs; i++)); do
  old=$(one "$ref_build") || exit 1
  new=$(one "$build") || exit 1
  times+=("$old $new")
done
python3 - "$root/scripts" "$2" "$jobs" "${times[@]}" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from bench import spread  # the simulator benchmarks' median and range, as text
ref, jobs = sys.argv[2], sys.argv[3]
rounds = [tuple(float(x) / 1000 for x in r.split()) for r in sys.argv[4:]]
print(f"ctest -j {jobs}, {len(rounds)} alternated rounds: median [range]")
print(f"  today ({ref}): {spread([r[0] for r in rounds], '{:.1f}')} s")
print(f"  this build:    {spread([r[1] for r in rounds], '{:.1f}')} s")
print(f"  this build / today: {spread([r[1] / r[0] for r in rounds])}")
PY

#!/usr/bin/env bash
# Simulator benchmarks. Called by `make bench` inside the Wine environment
# (scripts/wine-env.sh), with the build folder and, optionally, a commit to measure
# against ("today"), which is built beside this one as compare-runs builds it:
#   scripts/bench.sh BUILD_DIR [REF]
# Every figure comes from runs alternated in this one Wine environment (A B A B ...,
# BENCH_PAIRS rounds, default 5, at least 3); a ratio is taken within each round and
# its median and range over the rounds are printed. Where taskset exists the runs and
# the wineserver they talk to are pinned to one CPU (BENCH_CPU, default the last one
# this process may use), so that no run pays for crossing to another CPU.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=${1:-build}
ref=${2:-}
if [ ! -f "$build/bin/zarvok-sim.exe" ]; then
  echo "bench: no $build/bin/zarvok-sim.exe; build first (make build)" >&2
  exit 1
fi
ref_args=()
if [ -n "$ref" ]; then
  ref_build=$(scripts/build-ref.sh "$ref" "$build")
  ref_args=(--ref "$ref_build" --ref-name "$(git rev-parse --short "$ref^{commit}")")
fi

pin_args=()
if command -v taskset >/dev/null; then
  cpu=${BENCH_CPU:-$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')}
  # The wineserver this environment started, again on the benchmark's CPU.
  wineserver -k || true
  wineserver -w
  taskset -c "$cpu" wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1
  pin_args=(--cpu "$cpu")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zarvok-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 scripts/bench.py --build "$build" --work "$work" --pairs "${BENCH_PAIRS:-5}" \
  "${pin_args[@]}" "${ref_args[@]}"

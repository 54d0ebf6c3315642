#!/usr/bin/env bash
# Builds a build folder and says how far it has got, for the scripts that build before
# they run something (build-ref.sh, compare-runs.sh):
#   scripts/build-steps.sh LABEL BUILD
# A line at each tenth of the build's steps ("LABEL: building, 120 of 450 steps (26%)"),
# and one at its end; when the build fails, the last lines of its output. JOBS sets
# the parallel jobs (default 4). Lines go to stdout.
set -euo pipefail
label=$1
build=$2
log=$(mktemp)
trap 'rm -f "$log" "$log.steps"' EXIT
# Ninja, into a pipe, writes a line "[n/m] what" per step; a build nested in a step
# (the fuzz lane's) writes its own, counted from 1 again, which are passed over.
if ! cmake --build "$build" -j "${JOBS:-4}" 2>&1 | tee "$log" | awk -v label="$label" '
  match($0, /^\[[0-9]+\/[0-9]+\]/) {
    split(substr($0, 2, RLENGTH - 2), step, "/")
    n = step[1] + 0
    if (n < last || (total && step[2] + 0 < total)) next
    last = n; total = step[2] + 0
    tenth = int(n * 10 / total)
    if (n == 1 || tenth > shown) {
      shown = tenth
      printf "%s: building, %d of %d steps (%d%%)\n", label, n, total, int(n * 100 / total)
      fflush()
    }
  }
  END { print last > "/dev/stderr" }' 2>"$log.steps"; then
  echo "$label: the build failed; its last lines:"
  tail -30 "$log"
  exit 1
fi
steps=$(cat "$log.steps")
if [ "${steps:-0}" = 0 ]; then
  echo "$label: built already"
else
  echo "$label: built, $steps steps"
fi

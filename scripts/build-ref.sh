#!/usr/bin/env bash
# Builds another commit beside this checkout, once, for the scripts of make compare and
# make bench REF=, which run that commit's build side by side with this one:
#   scripts/build-ref.sh REF [BUILD]
# The commit is checked out in BUILD/compare/<sha>/src and built in BUILD/compare/<sha>/build
# (kept for the next time); prints that build folder. What it is doing, and how far the
# build has got, goes to stderr (scripts/build-steps.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sha=$(git rev-parse --short=12 "$1^{commit}")
base=${2:-build}/compare/$sha
if [ -x "$base/build/bin/zarvok-sim.exe" ]; then
  echo "build-ref: $sha is built already, in $base/build" >&2
else
  echo "build-ref: checking out $sha in $base/src" >&2
  rm -rf "$base/src"
  git worktree prune
  mkdir -p "$base"
  git worktree add --detach "$base/src" "$sha" >/dev/null 2>&1
  echo "build-ref: configuring $sha in $base/build" >&2
  log=$(mktemp)
  if ! (cd "$base/src" && cmake --preset win32 -B "$root/$base/build") >"$log" 2>&1; then
    echo "build-ref: configuring $sha failed:" >&2
    tail -20 "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  scripts/build-steps.sh "$sha" "$base/build" >&2
fi
echo "$base/build"

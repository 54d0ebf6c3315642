#!/usr/bin/env bash
# Builds another commit beside this checkout, once, for the scripts of make compare and
# make bench REF=, which run that commit's build side by side with this one:
#   scripts/build-ref.sh REF [BUILD]
# The commit is checked out in BUILD/compare/<sha>/src and built in BUILD/compare/<sha>/build
# (kept for the next time); prints that build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sha=$(git rev-parse --short=12 "$1^{commit}")
base=${2:-build}/compare/$sha
if [ ! -x "$base/build/bin/zarvok-sim.exe" ]; then
  rm -rf "$base/src"
  git worktree prune
  mkdir -p "$base"
  git worktree add --detach "$base/src" "$sha" >/dev/null
  (cd "$base/src" && cmake --preset win32 -B "$root/$base/build" >/dev/null &&
    cmake --build "$root/$base/build" -j "${JOBS:-4}" >/dev/null)
fi
echo "$base/build"

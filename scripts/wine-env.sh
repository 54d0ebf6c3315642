#!/usr/bin/env bash
# Runs a command with a ready 32-bit Wine prefix and a persistent wineserver,
# so that every Windows program it starts pays no Wine start-up of its own.
#   scripts/wine-env.sh PREFIX_DIR command [args...]
set -uo pipefail

prefix=$1
shift
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
if [ "$(stat -c %u "$prefix")" != "$(id -u)" ]; then
  echo "wine-env: $prefix is not owned by $(id -un); refusing to use it as a Wine prefix" >&2
  exit 1
fi

export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Made once, alone: parallel first use of a fresh prefix fails at random.
  wineboot --init </dev/null >/dev/null 2>&1
  wineserver -w
fi

wineserver -p </dev/null >/dev/null 2>&1 &
wine wineboot </dev/null >/dev/null 2>&1

"$@"
rc=$?

wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
exit $rc

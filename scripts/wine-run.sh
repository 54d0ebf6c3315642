#!/usr/bin/env bash
# The emulator ctest runs every Windows test program through: wine, in one of the
# prefixes that scripts/wine-env.sh made ready (ZARVOK_WINE_PREFIXES), taken in turn,
# so that the programs of a parallel test run share out the work of several
# wineservers.
#
# Outside that environment (a bare `ctest --test-dir build -R NAME`), the program gets
# one of its own, as make test would give it: xvfb-run and scripts/wine-env.sh on a
# prefix of its build folder, whose settings (a 32-bit prefix, no debugger) are then
# in force, in place of ~/.wine and Wine's crash dialog. The prefixes wineprefix and
# wineprefix.2 to .4 are slots, each held under a lock by one program at a time, since
# wine-env.sh ends its prefix's wineserver when it is done; a fifth program waits.
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${ZARVOK_WINE_PREFIXES:-}" ]; then
  build=$(cd "$(dirname "$1")" 2>/dev/null && pwd)
  while [ -n "$build" ] && [ ! -f "$build/CMakeCache.txt" ]; do build=${build%/*}; done
  if [ -z "$build" ]; then
    echo "wine-run: $1 is in no build folder; run it inside scripts/wine-env.sh" >&2
    exit 2
  fi
  slot=none
  for s in "" .2 .3 .4; do
    exec 9>>"$build/wineprefix$s.wine-run.lock"
    if flock -n 9; then slot=$s; break; fi
  done
  if [ "$slot" = none ]; then
    slot=
    exec 9>>"$build/wineprefix.wine-run.lock"
    flock 9
  fi
  ZARVOK_WINE_SERVERS=1 xvfb-run -a "$here/wine-env.sh" "$build/wineprefix$slot" "$0" "$@" 9>&-
  exit $?
fi

IFS=: read -ra prefixes <<<"$ZARVOK_WINE_PREFIXES"
if [ ${#prefixes[@]} -gt 1 ]; then
  counter=${prefixes[0]}/zarvok-next-server
  # The lock file is opened around the whole assignment: a redirection of a bare
  # assignment is not open inside its command substitution.
  {
    n=$(
      flock 9
      n=$(cat "$counter" 2>/dev/null || echo 0)
      echo $((n + 1)) >"$counter"
      echo "$n"
    )
  } 9>>"$counter.lock"
  export WINEPREFIX=${prefixes[n % ${#prefixes[@]}]}
fi
wine "$@"
rc=$?
# Status 139 is Wine 8 itself dying of SIGSEGV as the program ends, which a fault of
# the program never gives (docs/testing.md, "The Wine environment"): that status alone
# is run once more, and said so.
if [ "$rc" -eq 139 ]; then
  echo "wine-run: wine itself crashed (SIGSEGV, status 139) as the program ended; running it once more" >&2
  wine "$@"
  rc=$?
fi
exit "$rc"

#!/usr/bin/env bash
# The emulator ctest runs every Windows test program through: wine, in one of the
# prefixes that scripts/wine-env.sh made ready (ZARVOK_WINE_PREFIXES), taken in turn,
# so that the programs of a parallel test run share out the work of several
# wineservers; in the one prefix of WINEPREFIX without that list.
if [ -n "${ZARVOK_WINE_PREFIXES:-}" ]; then
  IFS=: read -ra prefixes <<<"$ZARVOK_WINE_PREFIXES"
  counter=${prefixes[0]}/zarvok-next-server
  # The lock's descriptor is opened inside the substitution: a redirection after an
  # assignment is made only once the substitution has run.
  n=$(
    exec 9>>"$counter.lock"
    flock 9
    n=$(cat "$counter" 2>/dev/null || echo 0)
    echo $((n + 1)) >"$counter"
    echo "$n"
  )
  export WINEPREFIX=${prefixes[n % ${#prefixes[@]}]}
fi
exec wine "$@"

#!/usr/bin/env bash
# The emulator ctest runs every Windows test program through: wine, in one of the
# prefixes that scripts/wine-env.sh made ready (ZARVOK_WINE_PREFIXES), taken in turn,
# so that the programs of a parallel test run share out the work of several
# wineservers; in the one prefix of WINEPREFIX without that list.
if [ -n "${ZARVOK_WINE_PREFIXES:-}" ]; then
  IFS=: read -ra prefixes <<<"$ZARVOK_WINE_PREFIXES"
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
# Wine 8 itself dies of SIGSEGV now and then while a process ends: the core shows
# NtTerminateProcess on the main thread and a thread still starting in Wine's own
# code, whose signal handler faults. Seen about once in 200 runs of an in-process test
# program under load, as often at 5d77113 as since. A fault of the program itself ends
# it with its exception code (0xC0000005 gives 5), never 139, so only this signature
# is run once more, and said so.
if [ "$rc" -eq 139 ]; then
  echo "wine-run: wine itself crashed (SIGSEGV, status 139) as the program ended; running it once more" >&2
  wine "$@"
  rc=$?
fi
exit "$rc"

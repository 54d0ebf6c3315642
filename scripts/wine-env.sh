#!/usr/bin/env bash
# Runs a command with a ready 32-bit Wine prefix and a persistent wineserver,
# so that every Windows program it starts pays no Wine start-up of its own.
#   scripts/wine-env.sh PREFIX_DIR command [args...]
# With ZARVOK_WINE_SERVERS=K (K > 1), K prefixes are made ready, PREFIX_DIR and
# PREFIX_DIR.2 .. PREFIX_DIR.K, each with a wineserver of its own. Their list (one
# prefix or more) is handed on in ZARVOK_WINE_PREFIXES: scripts/wine-run.sh, the
# emulator ctest runs the tests through, spreads the programs over them, and without
# it makes this environment itself. A wineserver answers its prefix's
# processes one request at a time, so a test suite run in parallel waits on one.
# With ZARVOK_WINE_SHARED=1 the prefix is one that runs started apart may use at once
# (scripts/zarvok-sim): it is made under a lock, and its wineserver is started by the
# first program and ends by itself a few seconds after the last, never by this script,
# so that one run's end cannot end another's server.
set -uo pipefail

first=$1
shift
servers=${ZARVOK_WINE_SERVERS:-1}
shared=${ZARVOK_WINE_SHARED:-0}
prefixes=()
for ((i = 1; i <= servers; i++)); do
  p=$first
  [ "$i" -gt 1 ] && p=$first.$i
  mkdir -p "$p"
  p=$(cd "$p" && pwd)
  if [ "$(stat -c %u "$p")" != "$(id -u)" ]; then
    echo "wine-env: $p is not owned by $(id -un); refusing to use it as a Wine prefix" >&2
    exit 1
  fi
  prefixes+=("$p")
done

export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko installer prompts while a prefix is made. No winedbg either: a
# program that faults then ends at once with its exception code (0xC0000005 gives 5)
# instead of waiting behind Wine's crash dialog until a test times out, and that dialog
# cannot reach another test's message-box hook.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="

# Each prefix made once, alone in it: parallel first use of one fresh prefix fails at
# random. Different prefixes are made side by side; a shared one under its lock.
[ "$shared" = 1 ] && exec 8>"${prefixes[0]}.lock" && flock 8
for p in "${prefixes[@]}"; do
  if [ ! -f "$p/system.reg" ]; then
    (WINEPREFIX=$p wineboot --init </dev/null >/dev/null 2>&1 8>&- && WINEPREFIX=$p wineserver -w) &
  fi
done
wait
[ "$shared" = 1 ] && exec 8>&-

# wineserver -p returns once its server listens. Started beside it, wineboot could start
# a server of its own first, which -p then leaves alone: one that ends a few seconds
# after its last process, under a test that looks for it later.
if [ "$shared" != 1 ]; then
  for p in "${prefixes[@]}"; do
    (WINEPREFIX=$p wineserver -p </dev/null >/dev/null 2>&1
      WINEPREFIX=$p wine wineboot </dev/null >/dev/null 2>&1) &
  done
  wait
fi

export WINEPREFIX=${prefixes[0]}
ZARVOK_WINE_PREFIXES=$(IFS=:; echo "${prefixes[*]}")
export ZARVOK_WINE_PREFIXES

"$@"
rc=$?

if [ "$shared" != 1 ]; then
  for p in "${prefixes[@]}"; do
    WINEPREFIX=$p wineserver -k >/dev/null 2>&1
    WINEPREFIX=$p wineserver -w >/dev/null 2>&1
  done
fi
exit $rc

#!/usr/bin/env bash
# The engine's call of main and the loader's call of DllMain promise the stack only
# 4-byte alignment: each entry point of the built Zarvok.asi aligns its own frame to
# 16 bytes before it calls anything (GCC's `and $-16,%esp` in the prologue).
#   tests/plugin/check-entry-alignment.sh OBJDUMP NM ZARVOK_ASI
set -uo pipefail
objdump=$1
nm=$2
asi=$3
fail=0
symbols=$("$nm" "$asi.debug") || { echo "no symbols for $asi"; exit 1; }
for entry in _DllMain@12 _PluginMain; do
  start=$(awk -v name="$entry" '$2 == "T" && $3 == name {print $1}' <<<"$symbols")
  if [ -z "$start" ]; then
    echo "FAIL: no symbol $entry"
    fail=1
    continue
  fi
  # The prologue is the first instructions, up to and with the realignment.
  prologue=$("$objdump" -d --no-show-raw-insn --start-address=0x$start \
    --stop-address=$(printf '0x%x' $((16#$start + 32))) "$asi" | grep -E '^ *[0-9a-f]+:' | head -n 6)
  if grep -qE 'and +\$0xfffffff0,%esp' <<<"$prologue"; then
    echo "$entry realigns the stack: $(grep -E 'and ' <<<"$prologue" | sed -E 's/^ *//; s/\t+/ /g')"
  else
    echo "FAIL: $entry does not realign the stack; its prologue:"
    echo "$prologue"
    fail=1
  fi
done
exit $fail

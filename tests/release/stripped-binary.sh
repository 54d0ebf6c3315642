#!/usr/bin/env bash
# The Zarvok.asi that ships carries no debug information, and its debug link names
# the Zarvok.asi.debug built beside it: that file's name and CRC-32. The debug file
# holds the debug information and the symbols of both entry points. Neither carries
# a time stamp.
#   tests/release/stripped-binary.sh OBJDUMP OBJCOPY NM ZARVOK_ASI
set -uo pipefail
objdump=$1
objcopy=$2
nm=$3
asi=$4
debug=$asi.debug
fail=0
problem() { echo "FAIL: $*"; fail=1; }

sections=$("$objdump" -h "$asi") || { echo "objdump failed on $asi"; exit 1; }
debug_sections=$(awk '$2 ~ /^\.debug/ {print $2}' <<<"$sections" | tr '\n' ' ')
[ -z "$debug_sections" ] || problem "Zarvok.asi carries debug sections: $debug_sections"
# Each dump is taken whole before it is searched: a grep that stops at its first match
# would end the dumping program with SIGPIPE, which pipefail takes for a failure.
headers=$("$objdump" -p "$asi") || { echo "objdump failed on $asi"; exit 1; }
grep -A8 '^Characteristics' <<<"$headers" | grep -qx $'\tsymbols stripped' ||
  problem "Zarvok.asi carries a symbol table"

# Neither file holds a build time (the link writes none, objcopy would stamp its own):
# two builds of one commit, even seconds apart, give the same bytes.
for f in "$asi" "$debug"; do
  headers=$("$objdump" -p "$f") || { echo "objdump failed on $f"; exit 1; }
  stamp=$(grep -m1 '^Time/Date' <<<"$headers" | sed 's/^Time\/Date\s*//')
  [ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || problem "$(basename "$f") carries the time stamp '$stamp'"
done

# The debug link holds the file name, zero padding to four bytes, and the CRC-32
# little-endian.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$objcopy" --dump-section .gnu_debuglink="$work/link" "$asi" "$work/copy" 2>/dev/null
if [ ! -s "$work/link" ]; then
  problem "Zarvok.asi has no debug link"
else
  linked_name=$(tr -d '\0' <"$work/link" | head -c -4)
  linked_crc=$(tail -c 4 "$work/link" | od -An -tx4 | tr -d ' \n')
  actual_crc=$(gzip -c <"$debug" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' \n')
  [ "$linked_name" = Zarvok.asi.debug ] || problem "the debug link names '$linked_name'"
  [ "$linked_crc" = "$actual_crc" ] ||
    problem "the debug link's CRC is $linked_crc, Zarvok.asi.debug's is $actual_crc"
fi

debug_info=$("$objdump" -h "$debug" | awk '$2 ~ /^\.debug_(info|line)$/ {print $2}' | sort | tr '\n' ' ')
[ "$debug_info" = ".debug_info .debug_line " ] || problem "Zarvok.asi.debug lacks line information: [$debug_info]"
symbols=$("$nm" "$debug")
for entry in _DllMain@12 _PluginMain; do
  grep -q " T $entry\$" <<<"$symbols" || problem "Zarvok.asi.debug has no symbol $entry"
done

[ $fail -eq 0 ] && echo "Zarvok.asi: no debug sections, debug link to Zarvok.asi.debug (CRC $actual_crc)"
exit $fail

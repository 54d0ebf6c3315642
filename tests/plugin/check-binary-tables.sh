#!/usr/bin/env bash
# Zarvok.asi is a 32-bit DLL that imports only what every Windows has and exports
# exactly "main", undecorated.
set -uo pipefail
objdump=$1
asi=$2
dump=$("$objdump" -p "$asi") || { echo "objdump failed on $asi"; exit 1; }
fail=0

format=$("$objdump" -f "$asi" | sed -n 's/.*file format //p')
[ "$format" = "pei-i386" ] || { echo "file format: expected pei-i386, got '$format'"; fail=1; }
grep -A8 '^Characteristics' <<<"$dump" | grep -qx $'\tDLL' || { echo "not marked as a DLL"; fail=1; }

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | sort | tr '\n' ' ')
expected_imports="KERNEL32.dll USER32.dll msvcrt.dll "
[ "$imports" = "$expected_imports" ] || { echo "imports: expected '$expected_imports', got '$imports'"; fail=1; }

exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[ *[0-9]*\] //p' | tr '\n' ' ')
[ "$exports" = "main " ] || { echo "exports: expected 'main ', got '$exports'"; fail=1; }

[ $fail -eq 0 ] && echo "Zarvok.asi: pei-i386 DLL, imports $imports, exports $exports"
exit $fail

#!/usr/bin/env bash
# Zarvok.asi links none of the C++ runtime: its link map names no member of the C++
# library (libstdc++, libsupc++), of the unwinder (libgcc_eh) or of the thread
# library the unwinder locks with (libwinpthread, linked as libpthread.a). One
# std::string, a throwing operator new or a std::to_string brings them back, with
# about 235 KB. The map lists each member linked and the symbol that pulled it in.
#   tests/release/runtime-members.sh ZARVOK_ASI_MAP
set -uo pipefail
map=$1
[ -s "$map" ] || { echo "FAIL: no link map at $map"; exit 1; }
# A map that names none of our own members is not one this test can read.
grep -q 'libzarvok_settings\.a(' "$map" || { echo "FAIL: $map names no member of libzarvok_settings.a"; exit 1; }

runtime='lib(stdc\+\+|supc\+\+|gcc_eh|pthread|winpthread)\.a\('
members=$(grep -oE "[^ /()]*$runtime[^)]*\)" "$map" | sort -u)
if [ -n "$members" ]; then
  echo "FAIL: Zarvok.asi links the C++ runtime:"
  sed 's/^/  /' <<<"$members"
  echo "Pulled in from outside the runtime by:"
  # Each entry names the member at the start of a line, then (on that line or the
  # next, indented) the file and the symbol that pulled it in.
  awk -v runtime="$runtime" '
    function report(why) { if (member ~ runtime && why !~ runtime) print member " <- " why }
    /^Archive member included/ {on = 1; next}
    /^(Discarded input sections|Memory Configuration)/ {on = 0}
    !on {next}
    /^[^ ]/ {member = $1; rest = substr($0, length($1) + 1); pending = rest !~ /[^ ]/
             if (!pending) report(rest); next}
    /^ / && pending {report($0); pending = 0}' "$map" |
    sed -E 's|[^ ]*/||g; s/ +/ /g; s/^/  /'
  exit 1
fi
echo "Zarvok.asi: no member of libstdc++, libsupc++, libgcc_eh or libwinpthread in its link map"

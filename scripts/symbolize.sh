#!/usr/bin/env bash
# Turns the places in Zarvok.asi that a crash report names into function, source file
# and line, with the symbols of the version that crashed:
#   scripts/symbolize.sh [--symbols PATH] [--base ADDRESS] [--asi FILE] LOCATION...
# PATH is a symbols zip (Zarvok-<version>-win32-symbols.zip), a build folder or a
# Zarvok.asi.debug file; by default the build folder "build" of this tree. A LOCATION
# is the module and offset that crash reporters print (Zarvok.asi+0x1A2B, or
# Zarvok+1a2b), or the offset alone (the event log's "Fault offset"); with --base, the
# module's load base, a LOCATION is an absolute address (a crash dialog's fault
# address). Numbers are hexadecimal, with or without 0x. --asi checks that FILE is
# the Zarvok.asi these symbols belong to (its debug link names their CRC-32).
# Exit status: 0 when every location is in Zarvok.asi's code; 1 when one is not (it
# is listed as such); 2 for a usage error, a bad location or unusable symbols, with
# one line on stderr.
set -uo pipefail

tools=i686-w64-mingw32
die() {
  echo "symbolize: $*" >&2
  exit 2
}
usage() {
  echo "usage: $0 [--symbols ZIP|BUILD_DIR|Zarvok.asi.debug] [--base ADDRESS] [--asi FILE] LOCATION..." >&2
  exit 2
}

# A hexadecimal number of at most 32 bits, with or without 0x, as a decimal number;
# nothing for anything else.
hex_value() {
  local digits=${1#0[xX]}
  [[ $digits =~ ^[0-9a-fA-F]{1,8}$ ]] || return 1
  echo $((16#$digits))
}

symbols=build
base=
asi=
locations=()
while [ $# -gt 0 ]; do
  case $1 in
    --symbols | --base | --asi)
      [ $# -ge 2 ] || usage
      case $1 in
        --symbols) symbols=$2 ;;
        --base) base=$(hex_value "$2") || die "bad load base '$2': expected a hexadecimal address" ;;
        --asi) asi=$2 ;;
      esac
      shift 2
      ;;
    --) shift; locations+=("$@"); break ;;
    -h | --help) usage ;;
    -*) die "unknown option '$1'" ;;
    *) locations+=("$1"); shift ;;
  esac
done
[ ${#locations[@]} -gt 0 ] || usage
for tool in addr2line c++filt; do
  command -v "$tools-$tool" >/dev/null || die "$tools-$tool is missing: run scripts/setup.sh"
done

# Every location as an offset in the module, checked before any work is done.
offsets=()
for location in "${locations[@]}"; do
  if [[ $location =~ ^([^+]+)\+(.*)$ ]]; then
    module=${BASH_REMATCH[1],,}
    [ "$module" = zarvok.asi ] || [ "$module" = zarvok ] ||
      die "'$location' is in ${BASH_REMATCH[1]}, not in Zarvok.asi"
    [ -z "$base" ] || die "'$location' is a module and offset already; --base is for absolute addresses"
    offset=$(hex_value "${BASH_REMATCH[2]}") || die "bad offset in '$location': expected hexadecimal"
  else
    offset=$(hex_value "$location") ||
      die "bad location '$location': expected Zarvok.asi+0xOFFSET, an offset, or an address with --base"
    if [ -n "$base" ]; then
      [ "$offset" -ge "$base" ] || die "address $location lies below the load base"
      offset=$((offset - base))
    fi
  fi
  offsets+=("$offset")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
debug=
if [ -d "$symbols" ]; then
  for candidate in "$symbols/bin/Zarvok.asi.debug" "$symbols/Zarvok.asi.debug"; do
    [ -f "$candidate" ] && debug=$candidate && break
  done
  [ -n "$debug" ] || die "no Zarvok.asi.debug in $symbols or $symbols/bin"
elif [[ $symbols == *.zip ]]; then
  [ -f "$symbols" ] || die "no symbols zip $symbols"
  unzip -p "$symbols" Zarvok.asi.debug >"$work/Zarvok.asi.debug" 2>/dev/null ||
    die "$symbols holds no Zarvok.asi.debug"
  debug=$work/Zarvok.asi.debug
elif [ -f "$symbols" ]; then
  debug=$symbols
else
  die "no symbols at $symbols"
fi

# The module's headers, sections, symbols and debug link, read from its PE structure.
pe_info=$(dirname "$0")/pe_info.py
headers=$("$pe_info" headers "$debug" 2>/dev/null)
case $? in
  0) ;;
  3) die "python3-pefile is missing: run scripts/setup.sh" ;;
  *) die "$symbols: not a Windows module's symbols" ;;
esac
image_base=$(awk '$1 == "image_base" {print $2}' <<<"$headers")
image_base=$((image_base))
# Sections as "name start end" (virtual addresses, decimal).
sections=$("$pe_info" sections "$debug" | tail -n +2 | while read -r section start size _; do
  echo "$section $((start)) $((start + size))"
done)
grep -q '^\.debug_info ' <<<"$sections" || die "$symbols: no debug information in it"

if [ -n "$asi" ]; then
  [ -f "$asi" ] || die "no file $asi"
  link=$("$pe_info" debuglink "$asi" 2>/dev/null) ||
    die "$asi has no debug link: it is not a Zarvok.asi as the package ships it"
  linked=${link##* }
  actual=$("$pe_info" crc32 "$debug")
  [ "$linked" = "$actual" ] ||
    die "$asi is not the Zarvok.asi of these symbols (its debug link names CRC $linked, the symbols have $actual)"
fi

# Only the sections of the shipped image: the debug file's own lie beyond it.
sections=$(grep -v -e '^\.debug_' -e '^\.gnu_debuglink ' <<<"$sections")
first_section=$(sort -n -k2 <<<"$sections" | awk '{print $2; exit}')
# The code's symbols in address order, as "address name" (eight hexadecimal digits, so
# that they compare as text) with C++ names demangled; the compiler's leading
# underscore goes before demangling.
"$pe_info" functions "$debug" | sed -E 's/^([0-9a-f]+) _/\1 /' | "$tools-c++filt" -n >"$work/symbols"

status=0
for offset in "${offsets[@]}"; do
  vma=$((image_base + offset))
  name=$(printf 'Zarvok.asi+0x%x' "$offset")
  section=$(awk -v a="$vma" '$2 <= a && a < $3 {print $1; exit}' <<<"$sections")
  if [ "$section" != .text ]; then
    if [ -z "$section" ] && [ "$vma" -lt "$first_section" ]; then
      echo "$name: in Zarvok.asi's headers, not in its code"
    elif [ -z "$section" ]; then
      echo "$name: outside Zarvok.asi"
    else
      echo "$name: in Zarvok.asi's $section section, not in its code"
    fi
    status=1
    continue
  fi
  symbol=$(awk -v a="$(printf '%08x' "$vma")" '$1 > a {exit} {line = $0} END {print line}' "$work/symbols")
  if [ -n "$symbol" ]; then
    start=$((16#${symbol%% *}))
    printf '%s: %s+0x%x\n' "$name" "${symbol#* }" $((vma - start))
  else
    echo "$name:"
  fi
  # Innermost first: a function inlined at that place, then what it was inlined into.
  "$tools-addr2line" -f -i -p -e "$debug" "$(printf '0x%x' "$vma")" | "$tools-c++filt" -n |
    sed -E 's/^ *//; s#( at )\./#\1#; s/^\?\? at \?\?:0$/(no line information)/; s/^/    /'
done
exit $status

#!/usr/bin/env bash
# Makes the players' package and the symbols that go with it from a configured
# build folder:
#   scripts/dist.sh BUILD_DIR [OUT_DIR]
# builds Zarvok.asi there (nothing to do when it is up to date), then writes
#   OUT_DIR/Zarvok-<version>-win32.zip          Zarvok.asi, Zarvok.ini, README.txt
#   OUT_DIR/Zarvok-<version>-win32-symbols.zip  Zarvok.asi.debug, the debug information
#                                               of that Zarvok.asi (scripts/symbolize.sh)
#   OUT_DIR/SHA256SUMS                          the SHA-256 of each zip, a line each
# OUT_DIR defaults to dist/ in the source tree. README.txt is package/README.txt with
# the players' part of CHANGELOG.md after it, as its "Version history". The zips are
# byte-for-byte the same for the same sources: fixed entry order, fixed entry times
# and modes, no extra fields.
#
# The engine's download address that Zarvok.asi shows when the engine is missing must
# be a real one: a placeholder (a reserved domain such as example.org, .test or
# localhost) stops the packaging with one line, unless ZARVOK_ALLOW_PLACEHOLDER_URL=1
# asks for it, as the tests and developer builds do.
#   scripts/dist.sh --check BUILD_DIR       only that check, on the address configured
#                                           in BUILD_DIR (make dist runs it first)
#   scripts/dist.sh --check-address URL     only that check, on URL
# A refused address exits with status 2.
set -euo pipefail

usage() {
  echo "usage: $0 BUILD_DIR [OUT_DIR] | --check BUILD_DIR | --check-address URL" >&2
  exit 2
}

# Why the address cannot go into a release, on one line; nothing when it can. A
# placeholder is allowed when ZARVOK_ALLOW_PLACEHOLDER_URL=1; a text that is no web
# address, or that the build cannot compile in, never is.
address_problem() { # URL
  local url=$1 host
  # The characters of a web address, but for ';', which CMake takes for a list
  # separator, and '#', which it cannot pass to the compiler.
  local allowed="^[][A-Za-z0-9._~:/?@!\$&'()*+,=%-]+\$"
  if ! [[ $url =~ ^https?://([^/?]*) ]]; then
    echo "is not a web address: it must start with https:// (or http://)"
    return
  fi
  host=${BASH_REMATCH[1]##*@}
  if ! [[ $url =~ $allowed ]]; then
    echo "holds a character that the build cannot compile in (a space, a double quote, a backslash, ';', '#', or other than plain ASCII)"
    return
  fi
  # The host without a port, in small letters, without the root's dot.
  if [[ $host =~ ^(\[[^]]*\]) ]]; then
    host=${BASH_REMATCH[1]}
  else
    host=${host%%:*}
  fi
  host=${host,,}
  host=${host%.}
  if [ -z "$host" ]; then
    echo "names no host"
    return
  fi
  [ "${ZARVOK_ALLOW_PLACEHOLDER_URL:-0}" = 1 ] && return
  # Reserved for examples and tests, never a real site: the .example, .invalid,
  # .localhost and .test domains, example.com, .net and .org, and every name under
  # them; and the machine's own addresses.
  if [[ .$host =~ \.(example|invalid|localhost|test|example\.com|example\.net|example\.org)$ ||
    $host =~ ^127\.[0-9]+\.[0-9]+\.[0-9]+$ || $host == "[::1]" ]]; then
    echo "is a placeholder ($host is reserved for examples and tests)"
  fi
}

# Stops with one line when the address cannot go into a release.
check_address() { # URL
  local problem shown=${1//[[:cntrl:]]/?}
  problem=$(address_problem "$1")
  [ -z "$problem" ] && return
  local allow=
  [[ $problem == "is a placeholder"* ]] && allow=", or ZARVOK_ALLOW_PLACEHOLDER_URL=1 for a developer build"
  echo "dist: the engine download address '$shown' $problem: set the real one with make dist ZARVOK_ENGINE_DOWNLOAD_URL=https://...$allow" >&2
  exit 2
}

# The address configured in a build folder.
configured_address() { # BUILD_DIR
  local cache=$1/CMakeCache.txt
  [ -f "$cache" ] || { echo "dist: $cache is missing: configure $1 first (cmake --preset win32 -B $1)" >&2; exit 1; }
  sed -n 's/^ZARVOK_ENGINE_DOWNLOAD_URL:[A-Z]*=//p' "$cache"
}

# The address that the built plugin holds: the end of its load-failure text, in
# which a '%' of the address is written twice.
compiled_address() { # ZARVOK_ASI
  local text
  # grep reads to the end (no -m1): stopping early would end tr with SIGPIPE, which
  # pipefail takes for a failure of the whole pipe.
  text=$(tr '\0' '\n' <"$1" | LC_ALL=C grep -a "^Can't load %s, download latest version from ") ||
    { echo "dist: $1 holds no load-failure text" >&2; exit 1; }
  text=${text%%$'\n'*}
  text=${text#"Can't load %s, download latest version from "}
  echo "${text//%%/%}"
}

case ${1:-} in
  --check)
    [ $# -eq 2 ] || usage
    check_address "$(configured_address "$2")"
    exit 0
    ;;
  --check-address)
    [ $# -eq 2 ] || usage
    check_address "$2"
    exit 0
    ;;
  -*) usage ;;
esac
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  usage
fi

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=${2:-$src/dist}

version_file=$build/zarvok-version.txt
if [ ! -f "$version_file" ]; then
  echo "dist: $version_file is missing: configure $build first (cmake --preset win32 -B $build)" >&2
  exit 1
fi
version=$(tr -d '[:space:]' <"$version_file")
if ! [[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]]; then
  echo "dist: unexpected version '$version' in $version_file" >&2
  exit 1
fi

cmake --build "$build" --target Zarvok >/dev/null
address=$(compiled_address "$build/bin/Zarvok.asi")
check_address "$address"
if [ -n "$(ZARVOK_ALLOW_PLACEHOLDER_URL=0 address_problem "$address")" ]; then
  echo "dist: note: Zarvok.asi sends players to the placeholder $address (ZARVOK_ALLOW_PLACEHOLDER_URL=1)"
fi

# The entry time of every file, by default 2000-01-01 00:00:00 (zip stores local
# time without a zone, so it is set and read in UTC); SOURCE_DATE_EPOCH overrides it.
epoch=${SOURCE_DATE_EPOCH:-946684800}
export TZ=UTC

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The players' part of each CHANGELOG.md entry, newest first, under a line that
# names the version and its release date, in Windows line endings.
version_history() {
  awk '
    function flush() {
      while (n > 0 && lines[n] == "") n--
      for (i = 1; i <= n; i++) print lines[i]
      n = 0
    }
    /^## / {
      flush()
      if (entries++) print ""
      split(substr($0, 4), heading, " - ")
      if (heading[2] == "unreleased") print heading[1] ", not yet released"
      else print heading[1] ", released " heading[2]
      print ""
      players = 0
      next
    }
    /^### / { players = ($0 == "### For players"); next }
    players && (n > 0 || $0 != "") { lines[++n] = $0 }
    END { flush() }
  ' "$src/CHANGELOG.md"
}
{
  cat "$src/package/README.txt"
  printf '\r\n\r\nVersion history\r\n---------------\r\n\r\n'
  version_history | sed 's/$/\r/'
} >"$stage/README.txt"
newest=$(grep -m1 '^## ' "$src/CHANGELOG.md" || true)
if [[ $newest == *" - unreleased" ]]; then
  newest=${newest#\#\# }
  echo "dist: note: CHANGELOG.md marks ${newest% - unreleased} unreleased (date it for a release: docs/releasing.md)"
fi

cp "$build/bin/Zarvok.asi" "$stage/Zarvok.asi"
cp "$build/bin/Zarvok.asi.debug" "$stage/Zarvok.asi.debug"
cp "$src/package/Zarvok.ini" "$stage/Zarvok.ini"
for f in "$stage"/*; do
  chmod 0644 "$f"
  touch -d "@$epoch" "$f"
done

players=Zarvok-$version-win32.zip
symbols=Zarvok-$version-win32-symbols.zip
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out/$players" "$out/$symbols" "$out/SHA256SUMS"
# -X: no extra fields (Unix times, owner ids); -D: no folder entries; the names in
# this fixed order, read from the stage so that the zip holds bare file names.
(cd "$stage" && zip -q -X -D -9 "$stage/$players" Zarvok.asi Zarvok.ini README.txt &&
  zip -q -X -D -9 "$stage/$symbols" Zarvok.asi.debug)
mv "$stage/$players" "$stage/$symbols" "$out/"
(cd "$out" && sha256sum "$players" "$symbols" >SHA256SUMS)

echo "dist: engine download address $address"
echo "dist: $out/$players"
echo "dist: $out/$symbols"
cat "$out/SHA256SUMS"

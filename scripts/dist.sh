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
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD_DIR [OUT_DIR]" >&2
  exit 2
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

echo "dist: $out/$players"
echo "dist: $out/$symbols"
cat "$out/SHA256SUMS"

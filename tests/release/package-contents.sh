#!/usr/bin/env bash
# Builds the players' package with scripts/dist.sh and checks what it holds:
# exactly Zarvok.asi, Zarvok.ini and README.txt in that order, each the same bytes
# as the built plugin and the files of package/ (README.txt followed by its version
# history, which tests/release/versions.sh checks), the text files with Windows line
# endings; a symbols zip holding only the built Zarvok.asi.debug; and a SHA256SUMS
# with a matching line for each zip. Leaves the players' zip's files in
# OUT_DIR/unpacked for the tests that read them.
#   tests/release/package-contents.sh SOURCE_DIR BUILD_DIR OUT_DIR
set -euo pipefail

src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
out=$3
rm -rf "$out"
mkdir -p "$out"

bash "$src/scripts/dist.sh" "$build" "$out/dist"

version=$(tr -d '[:space:]' <"$build/zarvok-version.txt")
players=Zarvok-$version-win32.zip
symbols=Zarvok-$version-win32-symbols.zip
zip=$out/dist/$players
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$zip" ] || fail "no $zip"
[ "$(ls "$out/dist")" = "$(printf '%s\n' SHA256SUMS "$symbols" "$players")" ] ||
  fail "dist holds more or less than the two zips and SHA256SUMS: $(ls "$out/dist" | tr '\n' ' ')"

entries=$(unzip -Z1 "$zip")
expected=$(printf '%s\n' Zarvok.asi Zarvok.ini README.txt)
[ "$entries" = "$expected" ] || fail "the zip holds [$(echo $entries)], expected [$(echo $expected)]"

# The zip holds no extra fields and no folders, and every entry has one fixed time.
details=$(unzip -Zv "$zip")
if grep -q 'length of extra field: *[1-9]' <<<"$details"; then fail "an entry has extra fields"; fi
times=$(grep 'file last modified on' <<<"$details" | sort -u)
[ "$(wc -l <<<"$times")" -eq 1 ] || fail "entries have different times: $times"

(cd "$out/dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the zips"
[ "$(cut -d' ' -f3 "$out/dist/SHA256SUMS")" = "$(printf '%s\n' "$players" "$symbols")" ] ||
  fail "SHA256SUMS does not list the players' zip and then the symbols zip: $(cat "$out/dist/SHA256SUMS")"

# The symbols zip holds the debug file of this very Zarvok.asi, by the same rules.
[ "$(unzip -Z1 "$out/dist/$symbols")" = Zarvok.asi.debug ] ||
  fail "$symbols holds [$(unzip -Z1 "$out/dist/$symbols" | tr '\n' ' ')], expected [Zarvok.asi.debug]"
details=$(unzip -Zv "$out/dist/$symbols")
if grep -q 'length of extra field: *[1-9]' <<<"$details"; then fail "$symbols has extra fields"; fi
grep 'file last modified on' <<<"$details" | grep -qF "$(grep -m1 'file last modified on' <<<"$(unzip -Zv "$zip")")" ||
  fail "$symbols's entry time differs from the players' zip's"
unzip -q "$out/dist/$symbols" -d "$out/symbols"
cmp "$out/symbols/Zarvok.asi.debug" "$build/bin/Zarvok.asi.debug" ||
  fail "Zarvok.asi.debug in $symbols is not the built one"

unzip -q "$zip" -d "$out/unpacked"
cmp "$out/unpacked/Zarvok.asi" "$build/bin/Zarvok.asi" || fail "Zarvok.asi in the zip is not the built one"
cmp "$out/unpacked/Zarvok.ini" "$src/package/Zarvok.ini" || fail "Zarvok.ini in the zip is not package/Zarvok.ini"
cmp -n "$(wc -c <"$src/package/README.txt")" "$out/unpacked/README.txt" "$src/package/README.txt" ||
  fail "README.txt in the zip does not begin with package/README.txt"

for f in Zarvok.ini README.txt; do
  file=$out/unpacked/$f
  # Every line ends in CR LF, the last one too, and no CR stands elsewhere.
  lf=$(tr -cd '\n' <"$file" | wc -c)
  cr=$(tr -cd '\r' <"$file" | wc -c)
  crlf=$(grep -c $'\r$' "$file" || true)
  [ "$lf" -gt 0 ] && [ "$lf" -eq "$cr" ] && [ "$crlf" -eq "$lf" ] || fail "$f does not have Windows line endings throughout"
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || fail "$f does not end with a line end"
  if LC_ALL=C grep -q '[^[:print:][:space:]]' "$file"; then fail "$f holds characters other than plain ASCII"; fi
done

echo "package ok: $zip"
cat "$out/dist/SHA256SUMS"

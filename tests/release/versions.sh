#!/usr/bin/env bash
# One version everywhere a player or a modder reads it: the names of the two zips,
# the version resource of the shipped Zarvok.asi (FileVersion and ProductVersion, as
# the file's properties show them), the newest entry of CHANGELOG.md and the newest
# entry of the shipped README.txt's "Version history". CHANGELOG.md itself: newest
# first, one entry per version, each dated or marked unreleased (only the newest may
# be), each with a part for players, which README.txt carries line for line.
# PACKAGE_DIR is what tests/release/package-contents.sh made: dist/ and unpacked/.
#   tests/release/versions.sh SOURCE_DIR PACKAGE_DIR
set -euo pipefail

changelog=$1/CHANGELOG.md
dist=$2/dist
readme=$2/unpacked/README.txt
asi=$2/unpacked/Zarvok.asi
fail() { echo "FAIL: $*" >&2; exit 1; }

# The changelog's entries as "version date" lines, in the file's order.
heading='^## ([0-9]+\.[0-9]+\.[0-9]+) - (unreleased|[0-9]{4}-[0-9]{2}-[0-9]{2})$'
entries=
while IFS= read -r line; do
  [[ $line =~ $heading ]] || fail "CHANGELOG.md: a heading that is not '## X.Y.Z - YYYY-MM-DD' or '## X.Y.Z - unreleased': $line"
  entries+="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"$'\n'
done < <(grep '^## ' "$changelog")
entries=${entries%$'\n'}
[ -n "$entries" ] || fail "CHANGELOG.md has no entry"
versions=$(cut -d' ' -f1 <<<"$entries")
[ "$versions" = "$(sort -V -r -u <<<"$versions")" ] ||
  fail "CHANGELOG.md: the versions are not newest first, one entry each: $(echo $versions)"
dates=$(cut -d' ' -f2 <<<"$entries")
if tail -n +2 <<<"$dates" | grep -qx unreleased; then
  fail "CHANGELOG.md: an entry below the newest is marked unreleased"
fi
released=$(grep -vx unreleased <<<"$dates" || true)
for day in $released; do
  [ "$(date -u -d "$day" +%F 2>/dev/null)" = "$day" ] || fail "CHANGELOG.md: $day is not a day"
done
[ "$released" = "$(sort -r <<<"$released")" ] || fail "CHANGELOG.md: the release dates are not newest first: $(echo $released)"

# The players' part of each entry: its lines, without the blank ones.
players_part() { # VERSION
  awk -v v="$1" '/^## / {on = ($2 == v); players = 0; next}
                 /^### / {players = ($0 == "### For players"); next}
                 on && players && $0 != ""' "$changelog"
}
for version in $versions; do
  [ -n "$(players_part "$version")" ] || fail "CHANGELOG.md: $version has no '### For players' part"
done

newest=$(head -n 1 <<<"$versions")
zips=$(cd "$dist" && ls Zarvok-*.zip)
[ "$zips" = "$(printf '%s\n' "Zarvok-$newest-win32-symbols.zip" "Zarvok-$newest-win32.zip")" ] ||
  fail "the zips are named $(echo $zips), but CHANGELOG.md's newest version is $newest"

# The version resource's strings, read from its structure.
strings=$("$1/scripts/pe_info.py" version "$asi") || fail "Zarvok.asi's version resource cannot be read"
for name in FileVersion ProductVersion; do
  value=$(awk -v name="$name" '$1 == name {print substr($0, length(name) + 2)}' <<<"$strings")
  [ "$value" = "$newest" ] || fail "Zarvok.asi's $name is '$value', but CHANGELOG.md's newest version is $newest"
done

# README.txt's Version history: every entry, newest first, as "X.Y.Z, released
# YYYY-MM-DD" or "X.Y.Z, not yet released", followed by its players' part.
history=$(tr -d '\r' <"$readme" | awk '/^Version history$/ {getline; on = 1; next} on')
[ -n "$history" ] || fail "README.txt has no Version history"
expected=
while read -r version day; do
  if [ "$day" = unreleased ]; then expected+="$version, not yet released"$'\n'; else expected+="$version, released $day"$'\n'; fi
done <<<"$entries"
shown=$(grep -E '^[0-9]+\.[0-9]+\.[0-9]+, ' <<<"$history" || true)
[ "$shown" = "${expected%$'\n'}" ] ||
  fail "README.txt's Version history names [$(echo $shown)], CHANGELOG.md [$(echo ${expected%$'\n'})]"
[ "$(grep -v '^$' <<<"$history" | grep -vE '^[0-9]+\.[0-9]+\.[0-9]+, ')" = \
  "$(for version in $versions; do players_part "$version"; done)" ] ||
  fail "README.txt's Version history is not the players' parts of CHANGELOG.md"
echo "version $newest: zips, Zarvok.asi, CHANGELOG.md and README.txt agree"

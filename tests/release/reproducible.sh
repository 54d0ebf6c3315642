#!/usr/bin/env bash
# Two clean builds of the same sources, each from its own copy of the source tree
# into its own build folder, at different paths, give a byte-identical Zarvok.asi and
# Zarvok.asi.debug, byte-identical players' and symbols zips, and the same SHA256SUMS.
#   tests/release/reproducible.sh SOURCE_DIR
# Only the Zarvok target is built (no tests), and the two builds run side by side.
set -euo pipefail

src=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zarvok-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The test takes one snapshot of the sources, so that both builds see the same bytes
# even while the tree is being edited, and then a second copy of it at another path.
copy_one=$work/one/zarvok
copy_two=$work/second-checkout/src/Zarvok-sources
mkdir -p "$copy_one" "$copy_two"
tar -C "$src" --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . | tar -C "$copy_one" -xf -
tar -C "$copy_one" -cf - . | tar -C "$copy_two" -xf -

jobs=$(( ($(nproc) + 1) / 2 ))
# Built as a release is, with an engine download address of its own (a placeholder
# would stop scripts/dist.sh).
address=https://downloads.zarvok-engine.net/engine/
one_build() { # SOURCE BUILD LOG
  (cd "$1" && cmake --preset win32 -B "$2" -DBUILD_TESTING=OFF "-DZARVOK_ENGINE_DOWNLOAD_URL=$address" &&
    cmake --build "$2" --target Zarvok -j "$jobs") >"$3" 2>&1
}

start=$(date +%s)
one_build "$copy_one" "$work/one/build" "$work/one.log" & first=$!
one_build "$copy_two" "$work/second-checkout/another-build-folder" "$work/two.log" & second=$!
failed=0
wait $first || { echo "first build failed:"; cat "$work/one.log"; failed=1; }
wait $second || { echo "second build failed:"; cat "$work/two.log"; failed=1; }
[ $failed -eq 0 ] || exit 1

bash "$copy_one/scripts/dist.sh" "$work/one/build" "$work/one/dist" >/dev/null
bash "$copy_two/scripts/dist.sh" "$work/second-checkout/another-build-folder" "$work/second-checkout/dist" >/dev/null
echo "two builds and packages in $(( $(date +%s) - start )) s"

status=0
compare() { # WHAT FILE_ONE FILE_TWO
  local a b
  a=$(sha256sum <"$2" | cut -d' ' -f1)
  b=$(sha256sum <"$3" | cut -d' ' -f1)
  echo "$1: $a"
  echo "$1: $b"
  if [ "$a" != "$b" ]; then
    echo "$1 differs between the two builds; first differing bytes (offset, octal values):"
    cmp -l "$2" "$3" | head -n 20 || true
    status=1
  fi
}
for f in Zarvok.asi Zarvok.asi.debug; do
  compare $f "$work/one/build/bin/$f" "$work/second-checkout/another-build-folder/bin/$f"
done
names=$(cd "$work/one/dist" && ls)
[ "$names" = "$(cd "$work/second-checkout/dist" && ls)" ] || { echo "the two dist folders hold different files"; status=1; }
for f in $names; do
  compare "$f" "$work/one/dist/$f" "$work/second-checkout/dist/$f"
done
exit $status

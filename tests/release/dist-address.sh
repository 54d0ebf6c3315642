#!/usr/bin/env bash
# The engine download address that a package sends players to: scripts/dist.sh
# refuses a placeholder (a reserved domain, any host under one, the machine's own
# address) and anything the build cannot compile in, with status 2 and one line that
# says how to set the real address; ZARVOK_ALLOW_PLACEHOLDER_URL=1 lets a placeholder
# through and says so. Then a fresh build of Zarvok.asi with an explicit address: its
# package carries that address, and the same build with the default placeholder makes
# no package at all. Address rows, and a seeded fuzz of addresses.
#   tests/release/dist-address.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
dist=$src/scripts/dist.sh
fail=0
problem() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zarvok-address.XXXXXX")
trap 'rm -rf "$work"' EXIT

# expect STATUS MESSAGE ARGS...: status, stdout in $work/out, stderr in $work/err;
# status 2 with exactly one line on stderr holding MESSAGE and nothing on stdout.
expect() {
  local status=$1 message=$2
  shift 2
  bash "$dist" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ $got -ne "$status" ]; then
    problem "dist.sh $*: status $got, expected $status: $(cat "$work/out" "$work/err")"
  elif [ "$status" -eq 2 ] && ! { [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] &&
    grep -qF -- "$message" "$work/err"; }; then
    problem "dist.sh $*: expected one line with '$message' on stderr, got: $(cat "$work/out" "$work/err")"
  elif [ "$status" -eq 0 ] && [ -n "$message" ] && ! grep -qF -- "$message" "$work/out"; then
    problem "dist.sh $*: expected '$message' on stdout, got: $(cat "$work/out" "$work/err")"
  fi
}
how='set the real one with make dist ZARVOK_ENGINE_DOWNLOAD_URL=https://...'

rows=(
  # status|address|what the line says
  "2|https://scriptdragon.example.org/download/|is a placeholder"
  "2|https://example.org/|is a placeholder"
  "2|https://EXAMPLE.COM./engine|is a placeholder"
  "2|http://downloads.example.net:8080/x|is a placeholder"
  "2|https://engine.test/|is a placeholder"
  "2|https://a.b.invalid/download|is a placeholder"
  "2|https://www.example|is a placeholder"
  "2|http://localhost/|is a placeholder"
  "2|http://localhost:8000/get|is a placeholder"
  "2|https://dl.localhost|is a placeholder"
  "2|https://127.0.0.1/|is a placeholder"
  "2|https://[::1]:443/|is a placeholder"
  "2|https://someone@example.org/|is a placeholder"
  "2|ftp://downloads.zarvok-engine.net/|is not a web address"
  "2|downloads.zarvok-engine.net|is not a web address"
  "2||is not a web address"
  "2|https://|names no host"
  "2|https://:443/|names no host"
  "2|https://downloads.zarvok-engine.net/a b|cannot compile in"
  "2|https://downloads.zarvok-engine.net/#latest|cannot compile in"
  "2|https://downloads.zarvok-engine.net/a;b|cannot compile in"
  "2|https://downloads.zarvok-engine.net/\"|cannot compile in"
  "2|https://downloads.zarvok-engine.net/a\\b|cannot compile in"
  "2|https://downloads.zarvok-engine.net/t$(printf '\xc3\xa9')l|cannot compile in"
  "0|https://downloads.zarvok-engine.net/|"
  "0|https://notexample.org/|"
  "0|https://example.org.zarvok-engine.net/|"
  "0|https://example.org@downloads.zarvok-engine.net/|"
  "0|https://testing.net/engine|"
  "0|http://my.test.zarvok-engine.net:8080/get?from=zarvok&v=1%2E0|"
)
for row in "${rows[@]}"; do
  IFS='|' read -r status address message <<<"$row"
  expect "$status" "$message" --check-address "$address"
  if [ "$status" -eq 0 ] && [ -s "$work/out" -o -s "$work/err" ]; then
    problem "$address: accepted, but said: $(cat "$work/out" "$work/err")"
  fi
  if [ "$status" -eq 2 ] && ! grep -qF "$how" "$work/err"; then
    problem "$address: the line does not say how to set the real one: $(cat "$work/err")"
  fi
  # Asked for explicitly, a placeholder goes through; nothing else does.
  if [ "$message" = "is a placeholder" ]; then
    ZARVOK_ALLOW_PLACEHOLDER_URL=1 expect 0 "" --check-address "$address"
  else
    ZARVOK_ALLOW_PLACEHOLDER_URL=1 expect "$status" "$message" --check-address "$address"
  fi
done

# A seeded fuzz: any address gives status 0 and silence, or status 2 and one line;
# never a shell error.
RANDOM=19
pieces=(https:// http:// example. .org .com .net .test .invalid localhost dl zarvok- engine
  . / : @ 8080 ? = \& % 2E \# \; \" \\ "'" "(" ")" "*" + , ~ - _ "[" "]" " " $'\t' $'\n' \
  127.0.0.1 "::1" EXAMPLE $'\xc3\xa9' "")
for _ in $(seq 1 300); do
  address=
  for _ in $(seq 0 $((RANDOM % 9))); do address+=${pieces[$((RANDOM % ${#pieces[@]}))]}; done
  bash "$dist" --check-address "$address" >"$work/out" 2>"$work/err"
  status=$?
  lines=$(wc -l <"$work/err")
  if ! { [ $status -eq 0 ] && [ ! -s "$work/err" ] && [ ! -s "$work/out" ]; } &&
    ! { [ $status -eq 2 ] && [ "$lines" -eq 1 ] && [ ! -s "$work/out" ]; }; then
    problem "address $(printf '%q' "$address"): status $status, stdout: $(cat "$work/out"), stderr: $(cat "$work/err")"
  fi
  if grep -q "line [0-9]*:" "$work/err"; then problem "address $(printf '%q' "$address"): shell error $(cat "$work/err")"; fi
done

# A fresh build of Zarvok.asi alone, first with an explicit address; '%' comes out
# of the build doubled, as the load-failure text is a format.
address="https://downloads.zarvok-engine.net/get?from=zarvok&v=1%2E0&name='Zarvok'(win32)*"
build=$work/build
if ! (cd "$src" && cmake --preset win32 -B "$build" -DBUILD_TESTING=OFF "-DZARVOK_ENGINE_DOWNLOAD_URL=$address" &&
  cmake --build "$build" --target Zarvok -j 2) >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  exit 1
fi
expect 0 "" --check "$build"
expect 0 "dist: engine download address $address" "$build" "$work/real"
unzip -q -o "$work/real/Zarvok-"*"-win32.zip" Zarvok.asi -d "$work/unpacked"
tr '\0' '\n' <"$work/unpacked/Zarvok.asi" | grep -xF "Can't load %s, download latest version from ${address//%/%%}" >/dev/null ||
  problem "the packaged Zarvok.asi does not carry $address"
cmp -s "$work/unpacked/Zarvok.asi" "$build/bin/Zarvok.asi" || problem "the packaged Zarvok.asi is not the built one"
before=$(cd "$work/real" && sha256sum *)

# The same build folder back on the default: checked before the build and by the
# packaging itself; no package is made, an earlier one is left alone.
if ! cmake -S "$src" -B "$build" -UZARVOK_ENGINE_DOWNLOAD_URL >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  exit 1
fi
expect 2 "$how, or ZARVOK_ALLOW_PLACEHOLDER_URL=1" --check "$build"
expect 2 "$how, or ZARVOK_ALLOW_PLACEHOLDER_URL=1" "$build" "$work/placeholder"
[ -e "$work/placeholder" ] && problem "a refused package left $(ls "$work/placeholder")"
expect 2 "is a placeholder" "$build" "$work/real"
[ "$(cd "$work/real" && sha256sum *)" = "$before" ] || problem "a refused package changed an earlier one"
grep -q 'example' "$build/bin/Zarvok.asi" || problem "the build did not go back to the default placeholder"
ZARVOK_ALLOW_PLACEHOLDER_URL=1 expect 0 "dist: note: Zarvok.asi sends players to the placeholder" "$build" "$work/placeholder"
[ -f "$work/placeholder/SHA256SUMS" ] || problem "ZARVOK_ALLOW_PLACEHOLDER_URL=1 made no package"

[ $fail -eq 0 ] && echo "dist.sh: every address answered as expected"
exit $fail

#!/usr/bin/env bash
# The safety net for a change that must not change behaviour: plays every bundled
# scenario and every test world with this checkout's build and with the build of
# another commit (default: HEAD), and compares what they wrote.
#   scripts/compare-runs.sh [REF] [BUILD]
# trace.jsonl must be byte-identical; account.json, report.html and the printed account
# must be identical but for the memory figures and the paths of the run (which differ
# from run to run, and which builds before paths were printed as given printed in
# full), unless COMPARE_REPORTS=0, which compares the traces alone. A world
# that only this build can play is named and skipped. With MASK_TEXT_CELLS=1, the
# second cell of every call that passes a text (the host string's address, on the
# plugin's stack) is left out of the trace comparison: it moves when the plugin's
# frames change size. Exits 1 when a world differs, after showing how. JOBS sets the
# build's parallel jobs (default 4). Runs the programs in the Wine environment itself
# (scripts/wine-env.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
ref=${1:-HEAD}
build=${2:-build}
sha=$(git rev-parse --short=12 "$ref^{commit}")
ref_build=$(scripts/build-ref.sh "$sha" "$build")
cmake --build "$build" -j "${JOBS:-4}" >/dev/null

# One world a line: a name, then the arguments after zarvok-sim.exe.
worlds=$(mktemp)
trap 'rm -f "$worlds"' EXIT
for f in sim/scenarios/*.toml $(find tests/sim -name '*.toml' | sort); do
  echo "$(basename "$f" .toml) $f" >>"$worlds"
done
echo "crowd-linear sim/scenarios/crowd.toml --linear-scan --passes 700" >>"$worlds"
echo "no-scenario --passes 40" >>"$worlds"

run_all() { # BIN OUT
  while read -r name args; do
    # The world without a scenario writes its trace into a folder that must exist.
    mkdir -p "$2/$name"
    # shellcheck disable=SC2086
    wine "$1/bin/zarvok-sim.exe" $args --out "$2/$name" >"$2/$name.stdout" 2>&1 || true
  done <"$worlds"
}

normalize() { # FILE: drop what differs between any two runs
  python3 - "$1" <<'EOF'
import json, re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8", errors="replace").read()
if path.endswith(".json"):
    data = json.loads(text)
    data.pop("memory", None)
    data.pop("files", None)
    text = json.dumps(data, indent=1, sort_keys=True)
else:
    text = re.sub(r"[0-9.,]+ (KiB|MiB|GiB|bytes)", "MEM", text)
# The paths of the run. Builds that printed paths in full print Z:\...; later ones
# print them as this script gives them: sim/..., tests/... and /tmp/... .
text = re.sub(r"Z:\\[^\s<\"&]*", "PATH", text)
text = re.sub(r"(?<![\w/.])(?:/tmp/|sim/|tests/)[^\s<\"&]*", "PATH", text)
print(text)
EOF
}

printed() { # FILE: the printed account, but for memory figures and the paths of the run
  grep -v 'MiB' "$1" | sed -E -e 's#Z:\\[^ <"&]*#PATH#g' -e 's#(/tmp/|sim/|tests/)[^ <"&]*#PATH#g'
}

mask_text_cells() { # FILE: the host string's cell of each call with a text, masked in place
  sed -i -E '/"kind":"call".*"text":/ s/"cells":\[([^],]*),[^],]*/"cells":[\1,"masked"/' "$1"
}

out=$(mktemp -d)
mkdir -p "$out/old" "$out/new"
run_all "$ref_build" "$out/old"
run_all "$build" "$out/new"

status=0
while read -r name _; do
  # A world that REF's build cannot play (a test world newer than REF, in a form it does
  # not read) has nothing to compare; one that this build no longer plays differs.
  if [ ! -e "$out/old/$name/trace.jsonl" ] && [ ! -e "$out/old/$name/account.json" ] &&
    { [ -e "$out/new/$name/trace.jsonl" ] || [ -e "$out/new/$name/account.json" ]; }; then
    echo "compare-runs: $name: only this build plays it; not compared"
    continue
  fi
  for file in trace.jsonl account.json report.html; do
    old=$out/old/$name/$file
    new=$out/new/$name/$file
    [ -e "$old" ] || [ -e "$new" ] || continue
    if [ "$file" = trace.jsonl ]; then
      if [ "${MASK_TEXT_CELLS:-0}" = 1 ]; then
        mask_text_cells "$old"
        mask_text_cells "$new"
      fi
      if ! cmp -s "$old" "$new"; then
        echo "compare-runs: $name: trace.jsonl differs:"
        cmp "$old" "$new" | head -1 || true
        diff <(sed -n "$(cmp "$old" "$new" | awk '{print $NF}'),+2p" "$old") \
          <(sed -n "$(cmp "$old" "$new" | awk '{print $NF}'),+2p" "$new") || true
        status=1
      fi
    elif [ "${COMPARE_REPORTS:-1}" = 1 ]; then
      if ! diff -q <(normalize "$old") <(normalize "$new") >/dev/null; then
        echo "compare-runs: $name: $file differs:"
        diff <(normalize "$old") <(normalize "$new") | head -20 || true
        status=1
      fi
    fi
  done
  if [ "${COMPARE_REPORTS:-1}" = 1 ] &&
    ! diff -q <(printed "$out/old/$name.stdout") <(printed "$out/new/$name.stdout") >/dev/null; then
    echo "compare-runs: $name: the printed account differs:"
    diff <(printed "$out/old/$name.stdout") <(printed "$out/new/$name.stdout") | head -20 || true
    status=1
  fi
done <"$worlds"
rm -rf "$out"
if [ $status = 0 ]; then
  echo "compare-runs: $(wc -l <"$worlds") worlds play the same as $sha"
fi
exit $status

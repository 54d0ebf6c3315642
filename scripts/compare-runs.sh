#!/usr/bin/env bash
# The safety net for a change that must not change behaviour: plays every bundled
# scenario and every test world with this checkout's build and with the build of
# another commit (default: HEAD), and compares what they wrote.
#   scripts/compare-runs.sh [REF] [BUILD]
# trace.jsonl must be byte-identical, but for a first line that records what made the
# trace (a "made-by" record: the scenario and the options), which builds before that
# record lack and which is set aside on both sides; account.json, report.html and the
# printed account must be identical but for the memory figures and the paths of the run
# (which differ from run to run, and which builds before paths were printed as given
# printed in full), unless COMPARE_REPORTS=0, which compares the traces alone. A world
# that only this build can play is named and skipped. With MASK_TEXT_CELLS=1, the
# second cell of every call that passes a text (the host string's address, on the
# plugin's stack) is left out of the trace comparison: it moves when the plugin's
# frames change size. Says what it builds and plays, and how far it has got; a world
# that differs is shown file by file, the printed account first, with long lines (the
# report's HTML) cut short. Ends with one line: how many worlds differ, and which, or
# that all play the same; exits 1 when one differs. JOBS sets the build's parallel jobs
# (default 4). Runs the programs in the Wine environment itself (scripts/wine-env.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
ref=${1:-HEAD}
build=${2:-build}
if ! sha=$(git rev-parse --short=12 --verify --quiet "$ref^{commit}"); then
  echo "compare-runs: $ref names no commit" >&2
  exit 2
fi
ref_build=$(scripts/build-ref.sh "$sha" "$build")
scripts/build-steps.sh "compare-runs: this checkout" "$build"

# One world a line: a name, then the arguments after zarvok-sim.exe.
worlds=$(mktemp)
out=$(mktemp -d)
trap 'rm -rf "$worlds" "$out"' EXIT
for f in sim/scenarios/*.toml $(find tests/sim -name '*.toml' | sort); do
  echo "$(basename "$f" .toml) $f" >>"$worlds"
done
echo "crowd-linear sim/scenarios/crowd.toml --linear-scan --passes 700" >>"$worlds"
echo "no-scenario --passes 40" >>"$worlds"
count=$(wc -l <"$worlds")

run_all() { # BIN OUT WHOSE: every world, with a line at every fifth and at the last
  local played=0 name args
  echo "compare-runs: playing the $count worlds with $3"
  while read -r name args; do
    # The world without a scenario writes its trace into a folder that must exist.
    mkdir -p "$2/$name"
    # shellcheck disable=SC2086
    wine "$1/bin/zarvok-sim.exe" $args --out "$2/$name" >"$2/$name.stdout" 2>&1 </dev/null ||
      true
    played=$((played + 1))
    if [ $((played % 5)) = 0 ] || [ "$played" = "$count" ]; then
      echo "compare-runs: $3: $played of $count worlds played"
    fi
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
# The page's lines run to thousands of characters: compared an element a line.
if path.endswith(".html"):
    text = text.replace("><", ">\n<")
try:
    print(text)
except BrokenPipeError:  # the diff has shown enough
    pass
EOF
}

printed() { # FILE: the printed account, but for the memory and the paths of the run
  # The memory's entry goes whole, with the lines it wraps onto (indented deeper).
  awk '/^  private memory/ { skip = 1; next } skip && /^    / { next } { skip = 0; print }' "$1" |
    sed -E -e 's#Z:\\[^ <"&]*#PATH#g' -e 's#(/tmp/|sim/|tests/)[^ <"&]*#PATH#g'
}

drop_made_by() { # FILE: the first line, when it records what made the trace, taken out
  sed -i '1{/^{[^{]*"kind":"made-by"/d}' "$1"
}

mask_text_cells() { # FILE: the host string's cell of each call with a text, masked in place
  sed -i -E '/"kind":"call".*"text":/ s/"cells":\[([^],]*),[^],]*/"cells":[\1,"masked"/' "$1"
}

differs() { # NAME WHAT: says that it differs, then the first lines of the diff on stdin,
  # each cut to 200 characters
  echo "compare-runs: $1: $2 differs:"
  head -20 | python3 -c '
import sys
for line in sys.stdin:
    line = line.rstrip("\n")
    more = len(line) - 200
    print(line if more <= 0 else line[:200] + " ... (%d more characters)" % more)'
}

trace_differs() { # OLD NEW: the first byte that differs, and the lines from there
  local line
  cmp "$1" "$2" 2>&1 | head -1 || true
  line=$(cmp "$1" "$2" 2>&1 | awk '/differ/ {print $NF; exit}')
  if [ -n "$line" ]; then
    diff <(sed -n "$line,+2p" "$1") <(sed -n "$line,+2p" "$2") || true
  fi
}

mkdir -p "$out/old" "$out/new"
run_all "$ref_build" "$out/old" "$sha's build"
run_all "$build" "$out/new" "this build"

different=()
only_new=0
while read -r name _; do
  # A world that REF's build cannot play (a test world newer than REF, in a form it does
  # not read) has nothing to compare; one that this build no longer plays differs.
  if [ ! -e "$out/old/$name/trace.jsonl" ] && [ ! -e "$out/old/$name/account.json" ] &&
    { [ -e "$out/new/$name/trace.jsonl" ] || [ -e "$out/new/$name/account.json" ]; }; then
    echo "compare-runs: $name: only this build plays it; not compared"
    only_new=$((only_new + 1))
    continue
  fi
  same=1
  # The printed account first: it is the one a person reads.
  if [ "${COMPARE_REPORTS:-1}" = 1 ] &&
    ! diff -q <(printed "$out/old/$name.stdout") <(printed "$out/new/$name.stdout") >/dev/null; then
    diff <(printed "$out/old/$name.stdout") <(printed "$out/new/$name.stdout") |
      differs "$name" "the printed account" || true
    same=0
  fi
  for file in trace.jsonl account.json report.html; do
    old=$out/old/$name/$file
    new=$out/new/$name/$file
    [ -e "$old" ] || [ -e "$new" ] || continue
    if [ "$file" = trace.jsonl ]; then
      [ ! -e "$old" ] || drop_made_by "$old"
      [ ! -e "$new" ] || drop_made_by "$new"
      if [ "${MASK_TEXT_CELLS:-0}" = 1 ]; then
        mask_text_cells "$old"
        mask_text_cells "$new"
      fi
      if ! cmp -s "$old" "$new"; then
        trace_differs "$old" "$new" | differs "$name" "$file" || true
        same=0
      fi
    elif [ "${COMPARE_REPORTS:-1}" = 1 ] &&
      ! diff -q <(normalize "$old") <(normalize "$new") >/dev/null; then
      diff <(normalize "$old") <(normalize "$new") | differs "$name" "$file" || true
      same=0
    fi
  done
  [ $same = 1 ] || different+=("$name")
done <"$worlds"
compared=$((count - only_new))
if [ ${#different[@]} = 0 ]; then
  echo "compare-runs: 0 of $compared worlds differ: all play the same as $sha"
  exit 0
fi
names=$(printf '%s, ' "${different[@]}")
echo "compare-runs: ${#different[@]} of $compared worlds differ from $sha: ${names%, }"
exit 1

#!/usr/bin/env bash
# Simulator benchmarks, measured in one run. Called by `make bench` inside the Wine
# environment (scripts/wine-env.sh), with the build folder as the argument:
#   scripts/bench.sh BUILD_DIR
# Prints:
#   - simulated seconds per wall second on the default scenario, as `make run` plays it;
#   - time per in-combat pass with 10, 1,000 and 100,000 actors in the world, with the
#     spatial grid and with a plain linear scan of the same world;
#   - the plugin's own cost: time per in-combat pass with Zarvok.asi, against replaying
#     the same recorded calls straight into the engine without it.
set -euo pipefail

build=${1:-build}
sim="$build/bin/zarvok-sim.exe"
python=/usr/bin/python3
if [ ! -f "$sim" ]; then
  echo "bench: no $sim; build first (make build)" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zarvok-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One run; prints its {"bench": ...} line.
run() {
  wine "$sim" "$@" | tr -d '\r' | grep '^{"bench"' || {
    echo "bench: zarvok-sim $* failed" >&2
    exit 1
  }
}

field() { # field JSON NAME
  "$python" -c 'import json,sys; print(json.loads(sys.argv[1])["bench"][sys.argv[2]])' "$1" "$2"
}

# A world of N actors: the player at the origin, three fighters around it (one wounded),
# and a crowd spread over a disc of 200,000 units. The player fights for 40 s in two
# fights of 20 s, so every in-combat pass sweeps, with 10 s of quiet passes between.
world() { # world N FILE
  local n=$1 file=$2 crowd=$(($1 - 4))
  cat >"$file" <<EOF
name = "bench-$n"
description = "Benchmark world: $n actors, the player in combat for 2 x 20 s."
frame_ms = 16.667
duration = 50.0
[settings]
key = 0x4B
state = 0
[player]
position = [0, 0, 0]
[[combat]]
start = 0.0
end = 20.0
[[combat]]
start = 30.0
end = 50.0
[[actor]]
name = "Bandit"
form_id = 0x1001
position = [900, 400, 0]
health = [[0.0, 1.0], [5.0, 0.3], [10.0, 0.2], [20.0, 0.1]]
skills = { onehanded = 40, block = 30 }
[[actor]]
name = "Archer"
form_id = 0x1002
position = [-1200, 800, 0]
[[actor]]
name = "Thug"
form_id = 0x1003
position = [200, -1500, 0]
[[crowd]]
name = "Traveller"
count = $crowd
form_id = 0x100000
center = [0, 0, 0]
radius = 200000
seed = 3
EOF
}

echo "Zarvok simulator benchmarks ($(date -u +%Y-%m-%d), $(nproc) CPUs, $(uname -m))"
echo

echo "Default scenario (sim/scenarios/default.toml), with trace, account and report:"
line=$(run sim/scenarios/default.toml --out "$work/default" --bench)
printf '  %s simulated seconds per wall second (%s s simulated in %s s)\n' \
  "$(field "$line" simulated_per_wall)" "$(field "$line" simulated_s)" "$(field "$line" wall_s)"
line=$(run sim/scenarios/default.toml --out "$work/default-quiet" --no-trace --no-report --bench)
printf '  %s simulated seconds per wall second without trace and report\n' \
  "$(field "$line" simulated_per_wall)"
echo

echo "Time per in-combat pass (every one sweeps; medians), trace and report off:"
printf '  %10s  %14s  %14s  %8s\n' actors "grid" "linear scan" "ratio"
for n in 10 1000 100000; do
  world "$n" "$work/world-$n.toml"
  grid=$(run "$work/world-$n.toml" --out "$work/grid-$n" --no-trace --no-report --bench)
  linear=$(run "$work/world-$n.toml" --out "$work/linear-$n" --no-trace --no-report --bench --linear-scan)
  "$python" - "$n" "$grid" "$linear" <<'EOF'
import json, sys
n, grid, linear = int(sys.argv[1]), json.loads(sys.argv[2])["bench"], json.loads(sys.argv[3])["bench"]
g, l = grid["us_per_in_combat_pass"], linear["us_per_in_combat_pass"]
print(f"  {n:>10,}  {g/1000:11.2f} ms  {l/1000:11.2f} ms  {l/g:7.1f}x")
EOF
done
echo

echo "The plugin's own cost, 1,000 actors (medians): Zarvok.asi against a replay of its calls:"
run "$work/world-1000.toml" --out "$work/record" --no-report --bench >/dev/null
plugin=$(run "$work/world-1000.toml" --out "$work/plugin" --no-trace --no-report --bench)
replay=$(run "$work/world-1000.toml" --out "$work/replay" --no-trace --no-report --bench \
  --replay "$work/record/trace.jsonl")
"$python" - "$plugin" "$replay" <<'EOF'
import json, sys
p, r = json.loads(sys.argv[1])["bench"], json.loads(sys.argv[2])["bench"]
pc, rc = p["us_per_in_combat_pass"], r["us_per_in_combat_pass"]
pq, rq = p["us_per_quiet_pass"], r["us_per_quiet_pass"]
print(f"  in-combat pass:     {pc/1000:6.2f} ms with the plugin, {rc/1000:6.2f} ms replayed: ratio {pc/rc:.2f}")
print(f"  out-of-combat pass: {pq/1000:6.3f} ms with the plugin, {rq/1000:6.3f} ms replayed: ratio {pq/rq:.2f}")
print("  (the replay makes the same engine calls in the same order; what it lacks is the plugin's")
print("   own work: its settings read each pass, the key poll, and its arithmetic)")
EOF

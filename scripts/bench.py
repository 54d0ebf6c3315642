#!/usr/bin/env python3
"""The simulator's benchmarks, run by scripts/bench.sh in the Wine environment.

Each measure runs its configurations in rounds, one of each a round in a fixed order
(A B A B ...), so that a change in the machine's speed part-way falls on all of them
alike; a ratio is taken within a round, and its median and range over the rounds are
printed. Times per pass are medians over the passes of a run (zarvok-sim --bench).
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys

# A world of N actors: the player at the origin, three fighters around it (one wounded),
# and a crowd spread over a disc of 200,000 units. The player fights for 2 x 20 s, so
# every in-combat pass sweeps, with 10 s of quiet passes between.
WORLD = """name = "bench-{n}"
description = "Benchmark world: {n} actors, the player in combat for 2 x 20 s."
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
skills = {{ onehanded = 40, block = 30 }}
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
count = {crowd}
form_id = 0x100000
center = [0, 0, 0]
radius = 200000
seed = 3
"""

SIZES = [10, 1000, 100000]
QUIET = ["--no-trace", "--no-report"]
# In-combat passes a scale run times: the grid's are cheap, the linear scan's at
# 100,000 actors are not.
GRID_PASSES, LINEAR_PASSES = "60", "12"


class Bench:
    def __init__(self, args):
        self.args = args
        self.runs = 0

    def sim(self, build, scenario, *options):
        """One run of zarvok-sim; its --bench figures."""
        self.runs += 1
        out = os.path.join(self.args.work, f"run-{self.runs}")
        command = ["wine", os.path.join(build, "bin", "zarvok-sim.exe"), scenario, "--out", out,
                   "--bench", *options]
        if self.args.cpu is not None:
            command = ["taskset", "-c", str(self.args.cpu), *command]
        done = subprocess.run(command, capture_output=True, text=True, errors="replace")
        for line in done.stdout.splitlines():
            if line.startswith('{"bench"'):
                shutil.rmtree(out, ignore_errors=True)
                return json.loads(line)["bench"]
        sys.exit(f"bench: {' '.join(command)} failed ({done.returncode}):\n{done.stderr}")

    def rounds(self, configs):
        """configs: name -> (build, scenario, options). Returns name -> [figures a round]."""
        results = {name: [] for name in configs}
        for _ in range(self.args.pairs):
            for name, (build, scenario, options) in configs.items():
                results[name].append(self.sim(build, scenario, *options))
        return results


def spread(values, form=None):
    """The median and the range, as text; large figures without decimals."""
    middle = statistics.median(values)
    if form is None:
        form = "{:.2f}" if abs(middle) < 100 else "{:.0f}"
    return f"{form.format(middle)} [{form.format(min(values))} to {form.format(max(values))}]"


def per_round(results, a, b, field, combine):
    return [combine(x[field], y[field]) for x, y in zip(results[a], results[b])]


def ratio(x, y):
    return x / y if y else float("inf")


def mib(n):
    return f"{n / 1048576:.1f} MiB"


def default_scenario(bench, args):
    new, ref = args.build, args.ref
    scenario = "sim/scenarios/default.toml"
    configs = {"new full": (new, scenario, []), "new quiet": (new, scenario, QUIET)}
    if ref:
        configs = {"ref full": (ref, scenario, []), "new full": (new, scenario, []),
                   "ref quiet": (ref, scenario, QUIET), "new quiet": (new, scenario, QUIET)}
    r = bench.rounds(configs)
    print("Default scenario (sim/scenarios/default.toml), simulated seconds per wall second:")
    head = f"  {'':34}"
    if ref:
        head += f"{'today (' + args.ref_name + ')':>24}"
    head += f"{'this build':>24}"
    if ref:
        head += f"{'speed-up':>24}"
    print(head)
    for label, kind in (("with trace, account and report", "full"),
                        ("without trace and report", "quiet")):
        line = f"  {label:34}"
        if ref:
            line += f"{spread([b['simulated_per_wall'] for b in r['ref ' + kind]], '{:.1f}'):>24}"
        line += f"{spread([b['simulated_per_wall'] for b in r['new ' + kind]], '{:.1f}'):>24}"
        if ref:
            ups = per_round(r, "new " + kind, "ref " + kind, "simulated_per_wall", ratio)
            line += f"{spread(ups) + 'x':>24}"
        print(line)
    print()


def scale(bench, args):
    worlds = {}
    for n in SIZES:
        worlds[n] = os.path.join(args.work, f"world-{n}.toml")
        with open(worlds[n], "w") as f:
            f.write(WORLD.format(n=n, crowd=n - 4))
    configs = {}
    for n in SIZES:
        configs[f"grid {n}"] = (args.build, worlds[n], [*QUIET, "--passes", GRID_PASSES])
    for n in SIZES:
        configs[f"linear {n}"] = (args.build, worlds[n],
                                  [*QUIET, "--passes", LINEAR_PASSES, "--linear-scan"])
    if args.ref:
        for n in (SIZES[0], SIZES[-1]):
            configs[f"ref grid {n}"] = (args.ref, worlds[n], [*QUIET, "--passes", GRID_PASSES])
    r = bench.rounds(configs)
    field = "us_per_in_combat_pass"
    print("In-combat pass (every one sweeps), trace and report off; against 10 actors:")
    print(f"  {'actors':>8}  {'grid':>14}  {'x 10 actors':>22}  {'linear scan':>14}  "
          f"{'x 10 actors':>22}")
    small = SIZES[0]
    for n in SIZES:
        g = statistics.median(b[field] for b in r[f"grid {n}"]) / 1000
        l = statistics.median(b[field] for b in r[f"linear {n}"]) / 1000
        gx = per_round(r, f"grid {n}", f"grid {small}", field, ratio)
        lx = per_round(r, f"linear {n}", f"linear {small}", field, ratio)
        print(f"  {n:>8,}  {g:11.3f} ms  {spread(gx) + 'x':>22}  {l:11.3f} ms  "
              f"{spread(lx, '{:.1f}') + 'x':>22}")
    if args.ref:
        big = SIZES[-1]
        x = per_round(r, f"ref grid {big}", f"ref grid {small}", field, ratio)
        print(f"  today ({args.ref_name}), grid: {big:,} actors = {spread(x)}x 10 actors")
    # Private memory at the end of the grid runs: the world's cost of an actor.
    lo = statistics.median(b["private_bytes"] for b in r[f"grid {small}"])
    hi = statistics.median(b["private_bytes"] for b in r[f"grid {SIZES[-1]}"])
    print(f"  private memory, trace and report off: {mib(hi)} with {SIZES[-1]:,} actors, "
          f"{mib(lo)} with {small}: {(hi - lo) / (SIZES[-1] - small):.0f} B an actor")
    return worlds, lo, hi


def account_memory(bench, args, worlds, lo, hi):
    small, big = SIZES[0], SIZES[-1]
    configs = {f"account {n}": (args.build, worlds[n], ["--no-trace", "--passes", GRID_PASSES])
               for n in (small, big)}
    r = bench.rounds(configs)
    a_lo = statistics.median(b["private_bytes"] for b in r[f"account {small}"])
    a_hi = statistics.median(b["private_bytes"] for b in r[f"account {big}"])
    per_actor = ((a_hi - a_lo) - (hi - lo)) / (big - small)
    print(f"  with the account and report: {mib(a_hi)} with {big:,} actors: the account's cast "
          f"{per_actor:.0f} B an actor more")
    print()


def plugin_cost(bench, args, worlds):
    world = worlds[1000]
    recorded = os.path.join(args.work, "recorded")
    subprocess.run(["wine", os.path.join(args.build, "bin", "zarvok-sim.exe"), world, "--out",
                    recorded, "--no-report"], capture_output=True, check=True)
    trace = os.path.join(recorded, "trace.jsonl")
    r = bench.rounds({"plugin": (args.build, world, QUIET),
                      "replay": (args.build, world, [*QUIET, "--replay", trace])})
    print("The plugin's own cost, 1,000 actors: a pass with Zarvok.asi against a replay of its")
    print("recorded calls straight into the engine (the same calls, without the plugin's work):")
    for label, field in (("in-combat pass", "us_per_in_combat_pass"),
                         ("out-of-combat pass", "us_per_quiet_pass")):
        p = statistics.median(b[field] for b in r["plugin"])
        q = statistics.median(b[field] for b in r["replay"])
        own = per_round(r, "plugin", "replay", field, lambda x, y: x - y)
        ratios = per_round(r, "plugin", "replay", field, ratio)
        print(f"  {label + ':':20} {p / 1000:7.3f} ms with the plugin, {q / 1000:7.3f} ms "
              f"replayed: ratio {spread(ratios)}, the plugin's own {spread(own, '{:.0f}')} us")
    print("  (out of combat the plugin's pass is its settings read, once a pass by design,")
    print("   and its key poll; the replay makes neither)")
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--cpu", type=int)
    parser.add_argument("--ref")
    parser.add_argument("--ref-name", default="")
    args = parser.parse_args()
    if args.pairs < 3:
        sys.exit("bench: at least 3 rounds (BENCH_PAIRS)")
    bench = Bench(args)
    pinned = f"pinned to CPU {args.cpu}" if args.cpu is not None else "not pinned (no taskset)"
    print(f"Zarvok simulator benchmarks ({datetime.date.today()}, {os.cpu_count()} CPUs, "
          f"{platform.machine()}), {pinned}; {args.pairs} rounds a figure, alternated;")
    print("figures are medians [range] over the rounds")
    print()
    default_scenario(bench, args)
    worlds, lo, hi = scale(bench, args)
    account_memory(bench, args, worlds, lo, hi)
    plugin_cost(bench, args, worlds)


if __name__ == "__main__":
    main()

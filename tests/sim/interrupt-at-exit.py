#!/usr/bin/env python3
"""Ctrl-C again and again while an interrupted run's process exits, as a person presses
it and as scripts/zarvok-sim passes it on each second: the run still ends with exit
code 130 and the line that says where. Each Ctrl-C starts a thread in the process for
the console's handler, and one that ended by itself during the exit gave the process
its own code: under Wine 10, 0, or a crash.

The exit takes a few milliseconds, too short to hit, so the plugin is the real
Zarvok.asi inside tests/sim/SlowExitPlugin.cpp, whose end takes 300 ms. Seeded: each
run takes its first Ctrl-C at a seeded moment past its first pass, then one every
2 ms until it ends. A thread that starts while the process ends can also make Wine
itself die of SIGSEGV (docs/testing.md, "The Wine environment"), which a storm of
Ctrl-C makes likely: after the run's last line that is Wine's, counted and not a
failure. Any other end fails.

Wine runs the simulator itself, in the suite's Wine environment: the emulator,
scripts/wine-run.sh, is a bash script, and bash that got a SIGINT while its program
ran ends by that signal when the program ends with 130.

    interrupt-at-exit.py ZARVOK_SIM_EXE SLOW_EXIT_PLUGIN ZARVOK_ASI
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from interrupt import LAST_LINE  # noqa: E402  the last line of a run interrupted mid-way

SEED = 1
RUNS = 32
SCENARIO = 'name = "a long brawl"\nduration = 86400\nframe_ms = 100\n[[combat]]\nstart = 1\n' \
           '[[actor]]\nname = "Brawler"\nform_id = 0x5000\nposition = [900, 300, 0]\n'


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def one(exe, plugin, asi, moment):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "long.toml"), "w") as f:
            f.write(SCENARIO)
        real = os.path.join(folder, "real", "Zarvok.asi")
        os.mkdir(os.path.dirname(real))
        shutil.copy(asi, real)
        env = dict(os.environ, ZARVOK_REAL_PLUGIN=windows_path(real))
        run = subprocess.Popen(["wine", exe, "long.toml", "--out", "out", "--quiet",
                                "--plugin", windows_path(plugin)],
                               cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
        time.sleep(moment)
        while run.poll() is None:
            try:
                os.killpg(run.pid, signal.SIGINT)
            except ProcessLookupError:
                break
            time.sleep(0.002)
        out, err = run.communicate(timeout=120)
        last = err.decode(errors="replace").rstrip("\r\n").split("\n")[-1].rstrip("\r")
        if run.returncode in (130, -signal.SIGSEGV) and LAST_LINE.fullmatch(last):
            return run.returncode, None
        return run.returncode, (f"Ctrl-C from {moment * 1000:.0f} ms on: exit code "
                                f"{run.returncode}, last line {last!r}")


def main():
    exe, plugin, asi = sys.argv[1:4]
    rng = random.Random(SEED)
    # Past the first pass: Wine's start-up and the run's take some 0.3 to 1 s.
    moments = [rng.uniform(1.5, 2.5) for _ in range(RUNS)]
    with ThreadPoolExecutor(max_workers=4) as pool:
        ends = list(pool.map(lambda m: one(exe, plugin, asi, m), moments))
    failures = [failure for _, failure in ends if failure]
    for failure in failures:
        print("FAILED:", failure)
    crashed = sum(1 for code, failure in ends if not failure and code == -signal.SIGSEGV)
    print(f"{RUNS} runs with a Ctrl-C every 2 ms through their exit: "
          f"{RUNS - len(failures) - crashed} ended with 130, {crashed} with Wine's own crash "
          f"after the last line, {len(failures)} otherwise")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""One run per output folder, across Wine prefixes. A long run through scripts/zarvok-sim
(its own prefix, build/wineprefix-sim) holds the folder; a second run into it, straight
through the test suite's Wine (another prefix, another wineserver), and a third through
the launcher (the same prefix) are each refused with one message and exit 2, and touch
nothing: every file of the live run stays as it was. Once the live run has ended (a
Ctrl-C), the folder is free again and a run into it plays.

    one-run-per-folder.py EMULATOR ZARVOK_SIM_EXE LAUNCHER BUILD_DIR
"""
import os
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from message import is_progress, one_message  # noqa: E402

SCENARIO = """name = "a long watch"
duration = 3600
[settings]
key = 75
state = 0
[[actor]]
name = "Watchman"
form_id = 0x99
position = [900, 300, 0]
"""
REFUSED = "zarvok-sim: another run is using the folder out (it holds out\\zarvok-sim.lock)"


def snapshot(folder):
    """Every file under the folder with its bytes, but the live trace and memory.csv,
    which the live run is writing."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            if name not in ("trace.jsonl.part", "memory.csv.part"):
                files[os.path.relpath(path, folder)] = open(path, "rb").read()
    return files


def main():
    emulator, exe, launcher, build = sys.argv[1:5]
    failures = []
    env = dict(os.environ, ZARVOK_BUILD=build, ZARVOK_SIM_PROGRESS_MS="100")
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "long.toml"), "w") as f:
            f.write(SCENARIO)
        live = subprocess.Popen([launcher, "long.toml", "--out", "out", "--realtime"], cwd=folder,
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        first = live.stderr.readline().decode()
        if not is_progress(first):
            live.kill()
            print("FAILED: the live run shows no progress:", first)
            return 1
        out = os.path.join(folder, "out")
        before = snapshot(out)
        if "game/plugins/Zarvok.ini" not in before or "zarvok-sim.lock" not in before:
            failures.append(f"the live run's folder lacks its files: {sorted(before)}")
        for name, command in [("straight, another prefix", [emulator, exe]),
                              ("through the launcher, the same prefix", [launcher])]:
            second = subprocess.run(command + ["long.toml", "--out", "out", "--passes", "3"],
                                    cwd=folder, env=env, capture_output=True, text=True,
                                    timeout=120)
            print(f"{name}: exit {second.returncode}; {second.stderr.strip()}")
            message, problem = one_message(second.stderr, ["out\\zarvok-sim.lock"])
            if second.returncode != 2 or problem or message != REFUSED or second.stdout:
                failures.append(f"{name}: not refused in one message with exit 2: "
                                f"{second.returncode} {second.stderr!r} {second.stdout[:200]!r}")
            after = snapshot(out)
            if after != before:
                changed = sorted(set(before) ^ set(after) |
                                 {k for k in before if after.get(k) != before[k]})
                failures.append(f"{name}: the refused run touched the live run's files: {changed}")
        os.killpg(live.pid, signal.SIGINT)
        _, err = live.communicate(timeout=120)
        if live.returncode != 130:
            failures.append(f"the live run ended with {live.returncode}: {err.decode()[-300:]!r}")
        if os.path.exists(os.path.join(out, "zarvok-sim.lock")):
            failures.append("the lock's file outlived the live run")
        free = subprocess.run([emulator, exe, "long.toml", "--out", "out", "--passes", "3"],
                              cwd=folder, env=env, capture_output=True, text=True, timeout=120)
        if free.returncode != 0:
            failures.append(f"once the live run ended, a run into the folder ended with "
                            f"{free.returncode}: {free.stderr!r}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Ctrl-C as a terminal sends it: SIGINT to the process group of a run started in a
session of its own. Wine turns the signal into the console's Ctrl-C event.

In the middle of a long run, the run must end with exit code 130, a last line on stderr
that says where, and an account, a report and a trace of what ran: the account and the
report marked as interrupted, the trace in whole lines. Its trace replayed ends there too,
with 130, as the recorded run was interrupted.

At seeded moments from 0 to 1 s after the start, before and after the first pass (a
straight run's start-up takes its first tenth of a second, which has as many), and in
the first milliseconds of Wine's start-up: a Ctrl-C before the first pass ends with exit
130, one message and no output folder; from the first pass on, as in the middle. Never exit
0. A moment so early that the signal ends bash or Wine before either has run a line of
ours ends the process by the signal, as it would any program: nothing printed, nothing
written. A Ctrl-C in Wine's first milliseconds, once Wine has taken the signal over but
before it can hand it to the program, is dropped: a straight run then plays on until a
second Ctrl-C, as a person at a terminal would press it; the launcher passes it on by
itself. Those are counted.

Each once straight (zarvok-sim.exe through the test suite's Wine), once through
scripts/zarvok-sim, which must leave the suite's wineservers running and pass the
terminal's Ctrl-C on to the simulator, not only to its X display.

    interrupt.py EMULATOR ZARVOK_SIM_EXE LAUNCHER BUILD_DIR
"""
import json
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from message import is_progress, last_message, one_message  # noqa: E402

# A day of play in a crowd, wounded and in combat: far longer than the test waits.
SCENARIO = """name = "a long brawl"
duration = 86400
frame_ms = 100
[[combat]]
start = 1
[[crowd]]
name = "Brawler"
count = 60
form_id = 0x5000
center = [0, 0, 0]
radius = 1500
health = [0.2, 0.9]
"""
LAST_LINE = re.compile(r"zarvok-sim: interrupted by Ctrl-C at ([0-9.]+) s simulated, pass ([0-9,]+)")
BEFORE_THE_FIRST_PASS = "zarvok-sim: interrupted by Ctrl-C before the first pass: no output"
SEED = 0x5EED0023
# Seeded moments of the Ctrl-C, in seconds from the start, as many from each span, and
# from the moment Wine starts the simulator. A straight run starts in a few tens of
# milliseconds, the launcher's in some 0.7 s.
MOMENTS = {"straight": [(0, 0.1, 6), (0.1, 1, 6)], "through the launcher": [(0, 1, 8)]}
AT_WINES_START = {"straight": 4, "through the launcher": 4}
# A run that got its Ctrl-C ends well within this; one still running did not get it.
ENDS_WITHIN = 30


def interrupted_run(command, folder, env):
    """Starts the run, waits for its first progress line (it is inside main then), sends
    the terminal's Ctrl-C and returns the exit code, stdout and stderr."""
    env = dict(env, ZARVOK_SIM_PROGRESS_MS="100")
    run = subprocess.Popen(command + ["long.toml", "--out", "out"], cwd=folder, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    first = run.stderr.readline().decode()
    if not is_progress(first):
        run.kill()
        return None, "", "no progress line before the signal: " + first
    os.killpg(run.pid, signal.SIGINT)
    out, err = run.communicate(timeout=120)
    return run.returncode, out.decode(), first + err.decode()


def problems_of(code, out, err, folder, every_line=True):
    """What is wrong with an interrupted run's end and its files; empty when nothing.
    every_line parses each line of the trace; without it, each line is only held to one
    JSON object's bounds and the last one parsed, which keeps the seeded runs quick."""
    if code is None:
        return [err]
    found = []
    if code != 130:
        found.append(f"exit code {code}, not 130")
    last = err.rstrip("\r\n").split("\n")[-1].rstrip("\r")
    where = LAST_LINE.fullmatch(last)
    if not where:
        return found + [f"the last line on stderr does not say where: {last!r}"]
    seconds, passes = float(where.group(1)), int(where.group(2).replace(",", ""))
    account = json.load(open(os.path.join(folder, "out", "account.json"), encoding="utf-8"))
    at = account.get("interrupted_at", {})
    if account.get("interrupted") is not True or at.get("pass") != passes or \
            abs(at.get("t", -1) - seconds) > 0.001:
        found.append(f"account.json does not say where: {account.get('interrupted')} {at}")
    if "interrupted by Ctrl-C at" not in out:
        found.append("the printed account is not marked as interrupted")
    report = open(os.path.join(folder, "out", "report.html"), encoding="utf-8").read()
    if "interrupted by Ctrl-C at" not in report:
        found.append("report.html is not marked as interrupted")
    trace = open(os.path.join(folder, "out", "trace.jsonl"), "rb").read()
    lines = trace.split(b"\n")
    if lines[-1] != b"":
        found.append("the trace ends inside a line")
    try:
        whole = lines[:-1] if every_line else lines[-2:-1]
        if not every_line and not all(l.startswith(b"{") and l.endswith(b"}") for l in lines[:-1]):
            found.append("a trace line is not one JSON object")
        last_event = [json.loads(line) for line in whole][-1]
        if last_event.get("topic") != "interrupt" or last_event.get("pass") != passes:
            found.append(f"the trace's last line is not the interrupt: {last_event}")
    except ValueError as e:
        found.append(f"a trace line does not parse: {e}")
    return found


def wine_started(session):
    """Waits until Wine runs the simulator in the session: its loader, then the program.
    False when it does not within a minute."""
    deadline = time.time() + 60
    while time.time() < deadline:
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.getsid(int(pid)) != session:
                    continue
                program = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")[0]
                name = os.path.basename(program)
                if name.endswith(b"zarvok-sim.exe") or name in (b"wine", b"wine-preloader"):
                    return True
            except OSError:
                pass
        time.sleep(0.0005)
    return False


def run_at(command, folder, env, moment, from_wines_start=False):
    """Starts the run, sends the terminal's Ctrl-C `moment` seconds later (from the start,
    or from when Wine starts the simulator) and returns the exit code, stdout, stderr and
    whether it took a second Ctrl-C."""
    run = subprocess.Popen(command + ["long.toml", "--out", "out"], cwd=folder, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    if from_wines_start and not wine_started(run.pid):
        os.killpg(run.pid, signal.SIGKILL)
        run.communicate()
        return None, "", "Wine did not start the simulator", False
    time.sleep(moment)
    os.killpg(run.pid, signal.SIGINT)
    again = False
    try:
        out, err = run.communicate(timeout=ENDS_WITHIN)
    except subprocess.TimeoutExpired:
        again = True
        os.killpg(run.pid, signal.SIGINT)
        try:
            out, err = run.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.communicate()
            return None, "", "no end within 120 s of a second Ctrl-C", again
    return run.returncode, out.decode(), err.decode(), again


def problems_at_a_moment(name, code, out, err, again, folder):
    """What is wrong with a run interrupted at some moment; the first item names the
    outcome ("before", "after", "by the signal" or "dropped by Wine") when nothing is
    wrong."""
    if code is None:
        return [err]
    if again:
        if name != "straight":
            return [f"no end within {ENDS_WITHIN} s: the launcher did not pass the Ctrl-C on"]
        found = problems_at_a_moment(name, code, out, err, False, folder)
        return ["dropped by Wine"] if found[0] in ("before", "after") else found
    lines = err.rstrip("\r\n").split("\n") if err else []
    lines = [line.rstrip("\r") for line in lines]
    if code == -signal.SIGINT:
        # Ended by the signal before bash or Wine ran a line of ours.
        if out or err or os.path.exists(os.path.join(folder, "out")):
            return ["ended by the signal, yet something was printed or written"]
        return ["by the signal"]
    if code != 130:
        return [f"exit code {code}, not 130; stderr: {err[-500:]!r}"]
    if lines == [BEFORE_THE_FIRST_PASS]:
        if out or os.path.exists(os.path.join(folder, "out")):
            return ["interrupted before the first pass, yet an account or a folder was left"]
        return ["before"]
    found = problems_of(code, out, err, folder, every_line=False)
    return found if found else ["after"]


def seeded_moments(name, command, env):
    """The runs at seeded moments; returns the failures and the outcomes' counts."""
    rng = random.Random(SEED + len(name))
    moments = sorted((rng.uniform(low, high), False) for low, high, n in MOMENTS[name]
                     for _ in range(n))
    moments += [(rng.uniform(0, 0.008), True) for _ in range(AT_WINES_START[name])]

    def one(moment):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "long.toml"), "w") as f:
                f.write(SCENARIO)
            run = run_at(command, folder, env, *moment)
            return moment, problems_at_a_moment(name, *run, folder)

    # Four at a time; those from Wine's start one by one, so that the look for it stays
    # within a few milliseconds of it.
    failures, outcomes = [], {}
    with ThreadPoolExecutor(max_workers=4) as pool:
        done = list(pool.map(one, [m for m in moments if not m[1]]))
    done += [one(m) for m in moments if m[1]]
    for (moment, from_wines_start), found in done:
        if found[0] in ("before", "after", "by the signal", "dropped by Wine"):
            outcomes[found[0]] = outcomes.get(found[0], 0) + 1
        else:
            since = " of Wine's start" if from_wines_start else ""
            failures += [f"{name}, Ctrl-C at {moment * 1000:.0f} ms{since}: {p}" for p in found]
    return failures, outcomes


def replay_problems(command, folder, err):
    """Replays the interrupted run's trace: as far as it goes, ending as interrupted where
    the recorded run was, with 130, its account marked so."""
    replay = subprocess.run(command + ["long.toml", "--out", "again", "--replay",
                                       os.path.join("out", "trace.jsonl")],
                            cwd=folder, capture_output=True, text=True, timeout=300)
    where = LAST_LINE.fullmatch(err.rstrip("\r\n").split("\n")[-1].rstrip("\r"))
    if replay.returncode != 130 or not where:
        return [f"exit {replay.returncode}, not 130: {replay.stderr[-300:]!r}"]
    last, problem = one_message(last_message(replay.stderr))
    want = f"zarvok-sim: the recorded run was interrupted by Ctrl-C at {where.group(1)} s " \
           f"simulated, pass {where.group(2)}"
    if problem or last != want:
        return [f"its last message is not {want!r}: {replay.stderr[-300:]!r} {problem}"]
    account = json.load(open(os.path.join(folder, "again", "account.json"), encoding="utf-8"))
    if account.get("interrupted_at", {}).get("text") != "the recorded run was interrupted by Ctrl-C":
        return [f"its account is not marked so: {account.get('interrupted_at')}"]
    return []


def wineservers(prefixes):
    """The process ids of the wineservers of the prefixes: a wineserver works in the
    folder named after its prefix's device and inode. A Wine process that is starting
    passes through that folder too, while it connects to its server, and then ends on
    its own: only a process named wineserver counts."""
    names = set()
    for prefix in prefixes:
        st = os.stat(prefix)
        names.add(f"server-{st.st_dev:x}-{st.st_ino:x}")
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.basename(os.readlink(f"/proc/{pid}/cwd")) in names:
                with open(f"/proc/{pid}/comm") as comm:
                    if comm.read().startswith("wineserver"):
                        found.add(int(pid))
        except OSError:
            pass
    return found


def main():
    emulator, exe, launcher, build = sys.argv[1:5]
    failures = []
    prefixes = [p for p in os.environ.get("ZARVOK_WINE_PREFIXES", "").split(":") if p]
    if not prefixes:
        print("interrupt: run inside scripts/wine-env.sh, as make test runs ctest", file=sys.stderr)
        return 1
    servers = wineservers(prefixes)
    if not servers:
        failures.append(f"no wineserver of the test suite's prefixes {prefixes}")
    for name, command in [("straight", [emulator, exe]), ("through the launcher", [launcher])]:
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "long.toml"), "w") as f:
                f.write(SCENARIO)
            env = dict(os.environ, ZARVOK_BUILD=build)
            code, out, err = interrupted_run(command, folder, env)
            for problem in problems_of(code, out, err, folder):
                failures.append(f"{name}: {problem}")
            print(f"{name}: exit {code}; {err.strip().splitlines()[-1] if err.strip() else ''}")
            if name == "straight" and code == 130:
                failures += [f"its replay: {p}" for p in replay_problems(command, folder, err)]
        found, outcomes = seeded_moments(name, command, dict(os.environ, ZARVOK_BUILD=build))
        failures += found
        count = sum(n for *_, n in MOMENTS[name]) + AT_WINES_START[name]
        print(f"{name}, Ctrl-C at {count} seeded moments: " +
              ", ".join(f"{n} {outcome}" for outcome, n in sorted(outcomes.items())))
    gone = sorted(pid for pid in servers if not os.path.exists(f"/proc/{pid}"))
    if gone:
        failures.append(f"the launcher ended the test suite's wineservers {gone}")
    help_text = subprocess.run([launcher, "--help"], capture_output=True, text=True,
                               env=dict(os.environ, ZARVOK_BUILD=build), timeout=120)
    if not help_text.stdout.startswith("usage: scripts/zarvok-sim") or \
            "usage: zarvok-sim [scenario.toml]" not in help_text.stdout:
        failures.append("the launcher's --help shows neither its own usage nor the simulator's")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Ctrl-C in the middle of a long run, as a terminal sends it: SIGINT to the process
group of a run started in a session of its own. Wine turns the signal into the console's
Ctrl-C event. The run must end with exit code 130, a last line on stderr that says where,
and an account, a report and a trace of what ran: the account and the report marked as
interrupted, the trace in whole lines.

Once straight (zarvok-sim.exe through the test suite's Wine), once through
scripts/zarvok-sim, which must leave the suite's wineservers running and pass the
terminal's Ctrl-C on to the simulator, not only to its X display.

    interrupt.py EMULATOR ZARVOK_SIM_EXE LAUNCHER BUILD_DIR
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile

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


def interrupted_run(command, folder, env):
    """Starts the run, waits for its first progress line (it is inside main then), sends
    the terminal's Ctrl-C and returns the exit code, stdout and stderr."""
    env = dict(env, ZARVOK_SIM_PROGRESS_MS="100")
    run = subprocess.Popen(command + ["long.toml", "--out", "out"], cwd=folder, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    first = run.stderr.readline().decode()
    if not first.startswith("zarvok-sim: pass "):
        run.kill()
        return None, "", "no progress line before the signal: " + first
    os.killpg(run.pid, signal.SIGINT)
    out, err = run.communicate(timeout=120)
    return run.returncode, out.decode(), first + err.decode()


def problems_of(code, out, err, folder):
    """What is wrong with an interrupted run's end and its files; empty when nothing."""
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
        last_event = [json.loads(line) for line in lines[:-1]][-1]
        if last_event.get("topic") != "interrupt" or last_event.get("pass") != passes:
            found.append(f"the trace's last line is not the interrupt: {last_event}")
    except ValueError as e:
        found.append(f"a trace line does not parse: {e}")
    return found


def wineservers(prefixes):
    """The process ids of the wineservers of the prefixes: a wineserver works in the
    folder named after its prefix's device and inode. Any Wine process passes through
    that folder as it starts (it connects to the server's socket from there), so the
    process must be a wineserver too."""
    names = set()
    for prefix in prefixes:
        st = os.stat(prefix)
        names.add(f"server-{st.st_dev:x}-{st.st_ino:x}")
    found = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                server = f.read().startswith("wineserver")
            if server and os.path.basename(os.readlink(f"/proc/{pid}/cwd")) in names:
                found.add(int(pid))
        except OSError:
            pass
    return found


def main():
    emulator, exe, launcher, build = sys.argv[1:5]
    failures = []
    prefixes = [p for p in os.environ.get("ZARVOK_WINE_PREFIXES", "").split(":") if p] or \
        [os.environ["WINEPREFIX"]]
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

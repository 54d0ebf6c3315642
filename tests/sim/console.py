#!/usr/bin/env python3
"""The progress line on a real terminal: zarvok-sim in a tmux window of 80 columns and
of 200, its stderr on the terminal (Wine makes that a console, as wide as the terminal
is) and its account in a file. The line must fit the window's width less its last
column, be rewritten in place (one row of the window, never half-lines left behind), say
as much as fits, and be taken away when Ctrl-C ends the run, before the line that says
where.

    console.py EMULATOR ZARVOK_SIM_EXE
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# A day of play in a crowd (interrupt.py's), paced in real time: far longer than the
# test waits.
from interrupt import SCENARIO  # noqa: E402

# The run counts toward its duration. Its whole line fits 200 columns; at 80, one
# without the pace, or without the pass as well (which form fits is held exactly in
# sim_progress).
LEFT = r"; [0-9]+% done, [0-9]+ (s|min [0-9]{2} s|h [0-9]{2} min) left"
WHOLE = re.compile(r"zarvok-sim: pass [0-9,]+, [0-9.]+ s simulated of 86400\.000 s" + LEFT +
                   " at this pace")
NARROW = re.compile(r"zarvok-sim: (pass [0-9,]+, )?[0-9.]+ s simulated of 86400\.000 s" + LEFT)
INTERRUPTED = re.compile(r"zarvok-sim: interrupted by Ctrl-C at [0-9.]+ s simulated, pass [0-9,]+")


def tmux(socket, *args):
    return subprocess.run(["tmux", "-S", socket, *args], capture_output=True, text=True,
                          timeout=30)


def rows(socket):
    """The window's rows that hold anything, without the spaces at their ends."""
    shown = tmux(socket, "capture-pane", "-p", "-t", "run").stdout.split("\n")
    return [r.rstrip() for r in shown if r.strip()]


def progress_on(width, emulator, exe, folder):
    """Plays the long scenario in a window `width` columns wide; returns what is wrong."""
    socket = os.path.join(folder, "tmux")
    args = [emulator, exe, "long.toml", "--out", "out", "--realtime"]
    command = " ".join(shlex.quote(a) for a in args)
    script = f"cd {shlex.quote(folder)} && {command} >stdout.txt; echo $? >rc.txt; sleep 600"
    env = dict(os.environ, ZARVOK_SIM_PROGRESS_MS="100")
    subprocess.run(["tmux", "-S", socket, "-f", "/dev/null", "new-session", "-d", "-s", "run",
                    "-x", str(width), "-y", "20", script], env=env, check=True, timeout=30)
    problems = []
    try:
        seen = []
        deadline = time.time() + 90
        while time.time() < deadline and len(seen) < 8:
            now = rows(socket)
            if now != (seen[-1] if seen else None) and any("zarvok-sim:" in r for r in now):
                seen.append(now)
            time.sleep(0.25)
        if len(seen) < 3:
            return [f"{width} columns: fewer than three progress lines shown: {seen}"]
        for shown in seen:
            if len(shown) != 1:
                problems.append(f"{width} columns: the line is not rewritten in place: {shown}")
                continue
            line = shown[0]
            if len(line) > width - 3:
                problems.append(f"{width} columns: a line of {len(line)}: {line!r}")
            form = WHOLE if width >= 100 else NARROW
            if not form.fullmatch(line):
                problems.append(f"{width} columns: not the line that fits: {line!r}")
        tmux(socket, "send-keys", "-t", "run", "C-c")
        rc = os.path.join(folder, "rc.txt")
        deadline = time.time() + 60
        while time.time() < deadline and not os.path.exists(rc):
            time.sleep(0.25)
        time.sleep(0.5)
        code = open(rc).read().strip() if os.path.exists(rc) else "none"
        if code != "130":
            problems.append(f"{width} columns: exit {code} after Ctrl-C, not 130")
        end = rows(socket)
        if len(end) != 1 or not INTERRUPTED.fullmatch(end[0]):
            problems.append(f"{width} columns: the progress line is left behind: {end}")
        if "zarvok-sim: pass" in open(os.path.join(folder, "stdout.txt"), errors="replace").read():
            problems.append(f"{width} columns: the progress line reached stdout")
    finally:
        tmux(socket, "kill-server")
    return problems


def main():
    emulator, exe = sys.argv[1:3]
    failures = []
    for width in (80, 200):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "long.toml"), "w") as f:
                f.write(SCENARIO)
            found = progress_on(width, emulator, exe, folder)
            failures += found
            print(f"{width} columns: {'as it should' if not found else 'FAILED'}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

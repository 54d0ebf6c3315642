#!/usr/bin/env python3
"""A run into a small file system that fills up, as a player's nearly full disk does: a
tmpfs of 2 MiB, mounted for the test (the suite runs as root) and filled to the room
each case leaves.

- Full from the start, or with room for less than the files a run writes before its
  first pass: that is bad input, exit 2, one message naming the file, and no output folder
  at all.
- Room for the start, not for the trace: the run ends at its next wait with exit 7 and
  one message naming trace.jsonl, and no trace stands under its name.
- Room for the account, not for the report: exit 7 naming report.html; what was written
  before stays whole.

In every case no file stands under a final name that is not whole, and no temporary
file (NAME.part) is left.

    full-disk.py EMULATOR ZARVOK_SIM_EXE SCENARIOS_DIR
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from message import one_message  # noqa: E402

SIZE = 2 << 20
PAGE = 4096


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def fill(mount, keep):
    """Fills the file system but for `keep` bytes."""
    st = os.statvfs(mount)
    free = st.f_bavail * st.f_frsize
    with open(os.path.join(mount, "filler"), "wb") as f:
        f.write(b"\0" * max(0, free - keep))


def whole(path):
    """What is wrong with an output under its final name; empty when it is whole."""
    name = os.path.basename(path)
    data = open(path, "rb").read()
    try:
        if name == "trace.jsonl":
            if data and not data.endswith(b"\n"):
                return "ends inside a line"
            for line in data.splitlines():
                json.loads(line)
        elif name == "account.json":
            json.loads(data)
        elif name == "report.html":
            if not data.rstrip().endswith(b"</html>"):
                return "is cut short"
        elif name == "memory.csv":
            lines = data.decode().splitlines()
            if not lines or lines[0] != "pass,seconds,private_bytes" or \
                    any(len(line.split(",")) != 3 for line in lines) or not data.endswith(b"\n"):
                return "is cut short"
    except ValueError as e:
        return f"does not parse: {e}"
    return ""


def problems_of(case, result, out):
    """What is wrong with the run of a case; empty when it kept the promise."""
    found = []
    code, stdout, stderr = result.returncode, result.stdout, result.stderr
    message, problem = one_message(stderr)
    if code != case["code"]:
        found.append(f"exit code {code}, not {case['code']}")
    if problem:
        found.append(f"not one message on stderr: {problem}")
    elif not message.startswith("zarvok-sim: cannot ") or case["names"] not in message or \
            "(error " not in message:
        found.append(f"the message does not name {case['names']} and the system's reason: "
                     f"{message!r}")
    if stdout:
        found.append(f"an account was printed: {stdout[:200]!r}")
    if case["code"] == 2 and os.path.exists(out):
        found.append("refused, but the output folder is there: " + repr(os.listdir(out)))
    for folder, _, files in os.walk(out):
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith(".part"):
                found.append(f"a temporary file is left: {path}")
            elif name in ("trace.jsonl", "account.json", "report.html", "memory.csv"):
                if problem := whole(path):
                    found.append(f"{name} stands under its name but {problem}")
    for name in case.get("kept", []):
        if not os.path.exists(os.path.join(out, name)):
            found.append(f"{name}, written whole before the failure, is gone")
    return found


def main():
    emulator, exe, scenarios = sys.argv[1:4]
    default = windows_path(os.path.join(scenarios, "default.toml"))
    no_settings = windows_path(os.path.join(scenarios, "no-settings.toml"))
    cases = [
        {"name": "full from the start, a scenario with settings", "keep": 0,
         "args": [default], "code": 2, "names": "Zarvok.ini"},
        {"name": "full from the start, a scenario without", "keep": 0,
         "args": [no_settings], "code": 2, "names": "memory.csv"},
        # Room for memory.csv's first line, not for the plugin's copy, which the host makes.
        {"name": "room for the run's first file, not for the plugin", "keep": 2 * PAGE,
         "args": [no_settings], "code": 2, "names": "Zarvok.asi"},
        # The plugin and its settings fit, the 88 MB trace does not.
        {"name": "room for the start, not for the trace", "keep": SIZE,
         "args": [default], "code": 7, "names": "trace.jsonl"},
        # The plugin (23 KB), its settings, memory.csv and account.json (11 KB) fit in 16
        # pages, the report (91 KB) does not.
        {"name": "room for the account, not for the report", "keep": 16 * PAGE,
         "args": [default, "--no-trace"], "code": 7, "names": "report.html",
         "kept": ["account.json", "memory.csv"]},
    ]
    failures = []
    with tempfile.TemporaryDirectory() as mount:
        for case in cases:
            subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={SIZE}", "tmpfs", mount],
                           check=True)
            try:
                fill(mount, case["keep"])
                out = os.path.join(mount, "out")
                result = subprocess.run([emulator, exe] + case["args"] +
                                        ["--out", windows_path(out)],
                                        capture_output=True, text=True, timeout=300)
                problems = problems_of(case, result, out)
                print(f"{case['name']}: exit {result.returncode}; {result.stderr.strip()}")
                failures += [f"{case['name']}: {p}" for p in problems]
            finally:
                subprocess.run(["umount", mount], check=True)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Holds the platform table of docs/plugin-binary.md to what the platform that runs the
suite does: platform-probe.exe measures each row, and the column of this Wine (Wine 8,
Wine 10) must say what it measured, word for word. Each release of Debian brings its
Wine, so the suite on each one holds its own column (make test-debian DEBIAN=13).

    check-platform-table.py EMULATOR PROBE_EXE PAGE

Prints what was measured; exit 0 when the column agrees, 1 otherwise.
"""
import os
import re
import subprocess
import sys
import tempfile

HEADING = "## Platform behaviour"


def table(page):
    """The rows of the first table after HEADING: {first cell: {column: cell}}."""
    lines = open(page, encoding="utf-8").read().split("\n")
    at = lines.index(HEADING)
    while not lines[at].startswith("|"):
        at += 1
    rows = []
    while at < len(lines) and lines[at].startswith("|"):
        rows.append(lines[at])
        at += 1

    def cells(line):
        return [c.strip() for c in line.strip().strip("|").split("|")]

    header = cells(rows[0])
    return {cells(r)[0]: dict(zip(header, cells(r))) for r in rows[2:]}


def measure(emulator, probe):
    """The probe's lines in a fresh folder holding link.ini, a symbolic link to
    target.ini, as {row: what it does}. The ANSI code page is 1252 (C.UTF-8)."""
    with tempfile.TemporaryDirectory(prefix="platform-probe-") as folder:
        with open(os.path.join(folder, "target.ini"), "w") as f:
            f.write("[main]\nstate=1\n")
        os.symlink("target.ini", os.path.join(folder, "link.ini"))
        env = dict(os.environ, LC_ALL="C.UTF-8")
        run = subprocess.run([emulator, probe, "Z:" + folder.replace("/", "\\")], env=env,
                             capture_output=True, timeout=300)
        # The probe called DeleteFileW on the link; what it removed is seen from here.
        link = os.path.lexists(os.path.join(folder, "link.ini"))
        target = os.path.exists(os.path.join(folder, "target.ini"))
    out = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    if run.returncode != 0:
        sys.exit(f"platform-probe.exe exited {run.returncode}\n{out}"
                 f"{run.stderr.decode('utf-8', 'replace')}")
    seen = dict(re.match(r"([^:]+): (.*)", line).groups() for line in out.splitlines())
    seen["DeleteFileW on a symbolic link"] = {
        (False, True): "removes the link", (True, False): "removes the target, not the link",
        (False, False): "removes both", (True, True): "removes nothing"}[(link, target)]
    return seen


def main():
    emulator, probe, page = sys.argv[1:4]
    seen = measure(emulator, probe)
    platform = seen.pop("platform")
    print(f"measured under {platform}:")
    for row, value in seen.items():
        print(f"  {row}: {value}")
    major = re.fullmatch(r"Wine (\d+)\..*", platform)
    column = f"Wine {major.group(1)}" if major else platform
    rows = table(page)
    failures = []
    for row, value in seen.items():
        if row not in rows:
            failures.append(f"the table has no row '{row}'")
        elif column not in rows[row]:
            failures.append(f"the table has no column '{column}'")
            break
        elif rows[row][column] != value:
            failures.append(f"'{row}': the {column} column says '{rows[row][column]}', "
                            f"{platform} does '{value}'")
    failures += [f"the table's row '{row}' is measured by nothing" for row in rows
                 if row not in seen]
    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print(f"the {column} column of {os.path.basename(page)}'s platform table says so")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""make run as a modder types it: SCENARIO and OUT with spaces, quotes, dollar signs, a
make variable, shell punctuation and letters of other scripts reach the simulator as
typed (no " * ? < > | or backslash: Windows takes none in a file's name). The run plays that
scenario into that folder and prints its paths back as given. The build is not remade
(make -o build): the test suite's own build is the one played.

    make-run.py SOURCE_DIR BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile

SCENARIO = 'name = "typed as is"\npasses = 5\n'


def main():
    source, build = sys.argv[1:3]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        scenario_dir = os.path.join(folder, "my scen")
        os.mkdir(scenario_dir)
        scenario = os.path.join(scenario_dir, "x $HOME 'q' `r` & (!) 100% ゲーム.toml")
        out = os.path.join(folder, "o u$(BUILD)t; #x ~")
        with open(scenario, "w", encoding="utf-8") as f:
            f.write(SCENARIO)
        run = subprocess.run(["make", "-s", "-C", source, "-o", "build", "run", f"BUILD={build}",
                              f"SCENARIO={scenario}", f"OUT={out}"],
                             capture_output=True, text=True, timeout=300)
        if run.returncode != 0:
            failures.append(f"exit {run.returncode}: {run.stderr.strip()}")
        if not run.stdout.startswith("Zarvok simulator: typed as is"):
            failures.append(f"not the scenario typed: {run.stdout[:200]!r}")
        for name in ("trace.jsonl", "account.json", "report.html"):
            path = os.path.join(out, name)
            if not os.path.isfile(path):
                failures.append(f"no {path!r}")
            elif f"  {path}\n" not in run.stdout:
                failures.append(f"the account does not name {path!r} as typed")
    for failure in failures:
        print("FAILED:", failure)
    print("make run: " + ("as typed" if not failures else "FAILED"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

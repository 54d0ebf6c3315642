#!/usr/bin/env python3
"""The longest command line that Windows carries: 32,766 UTF-16 units (32,767 with the
null that ends it). Wine builds it from the program's path, quoted, on drive Z:, and the
arguments, each quoted where it holds a blank or is empty, a quote escaped after its
backslashes doubled; past the limit Wine ends at once with exit 1 and no word, which
reads as the plugin's critical-error box. scripts/zarvok-sim refuses such a line with one
message and exit 2.

A probe program at a path as long as the simulator's prints the length Wine built, so
each line here is measured, not computed: a run of 32,766 units plays, one of 32,767 or
32,768 is refused by the launcher, and the probe shows that Wine cannot start it. Lines
with quotes, backslashes, blanks and letters beyond U+FFFF are measured the same way.

    launcher-command-line.py EMULATOR PROBE_EXE LAUNCHER BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from message import one_message  # noqa: E402

LIMIT = 32766


def main():
    emulator, probe, launcher, build = sys.argv[1:5]
    failures = []
    sim = os.path.join(build, "bin", "zarvok-sim.exe")
    with tempfile.TemporaryDirectory() as folder:
        # The probe where its path is as long as the simulator's, so that Wine builds
        # both lines alike.
        name = "p" * (len(sim) - len(folder) - 1 - len(".exe")) + ".exe"
        if len(name) <= len(".exe"):
            print(f"FAILED: no room for the probe beside {sim}")
            return 1
        twin = os.path.join(folder, name)
        shutil.copy(probe, twin)

        def measured(args):
            """The units Wine builds for the simulator with these arguments, or None when
            it cannot start the program."""
            r = subprocess.run([emulator, twin] + args, capture_output=True, text=True,
                               cwd=folder, timeout=120)
            return int(r.stdout) if r.returncode == 0 and r.stdout.strip().isdigit() else None

        def launched(args):
            env = dict(os.environ, ZARVOK_BUILD=build)
            return subprocess.run([launcher] + args, capture_output=True, text=True, cwd=folder,
                                  env=env, timeout=300)

        def padded(base, units, pad):
            """`base` and a last argument made by `pad` to bring the line to `units`."""
            return base[:-1] + [pad(units - measured(base) + len(base[-1]), base[-1])]

        scenario = "\u30b2\u30fc\u30e0 \U0001f3ae.toml"
        with open(os.path.join(folder, scenario), "w") as f:
            f.write("passes = 3\n")
        # A run that plays: its --passes takes leading zeros, one unit each.
        run = [scenario, "--out", "\u8d70\u884c out\\", "--passes", "3"]
        zeros = lambda n, last: "0" * (n - 1) + "3"
        refusal = "zarvok-sim: the command line is "
        for units in (LIMIT, LIMIT + 1, LIMIT + 2):
            args = padded(run, units, zeros)
            got, expected = measured(args), units if units == LIMIT else None
            if got != expected:
                failures.append(f"{units} units: the probe says {got} (None: Wine could not "
                                f"start it), not {expected}")
            r = launched(args)
            out = os.path.join(folder, "\u8d70\u884c out")
            print(f"{units} units: exit {r.returncode}; {r.stderr.strip()[:120]}")
            if units == LIMIT:
                if r.returncode != 0 or not os.path.exists(os.path.join(out, "account.json")):
                    failures.append(f"{units} units did not play: {r.returncode} {r.stderr!r}")
                shutil.rmtree(out, ignore_errors=True)
            else:
                message, problem = one_message(r.stderr)
                want = f"{refusal}{units:,} UTF-16 units long as Wine builds it; " \
                       f"Windows carries at most 32,766"
                if r.returncode != 2 or problem or message != want or r.stdout or \
                        os.path.exists(out):
                    failures.append(f"{units} units: not refused in one message with exit 2: "
                                    f"{r.returncode} {r.stderr!r}")
        # Quotes, backslashes before them and at the end, blanks, an empty argument, a
        # tab, a line end and letters beyond U+FFFF: the launcher's count is Wine's.
        tricky = [["a b", 'a"b', 'a\\"b', 'a\\\\"b', "a b\\", "a b\\\\", "", "\t", "x"],
                  ['\\\\"', ' "\\" ', 'x y\\\\"z\\\\', "\u00e9\U0001f3ae", "a\nb", "x"]]
        xs = lambda n, last: "x" * n
        for base in tricky:
            for units in (LIMIT, LIMIT + 1):
                args = padded(["--never"] + base, units, xs)
                if units == LIMIT and measured(args) != LIMIT:
                    failures.append(f"the padded line of {base!r} is {measured(args)} units")
                r = launched(args)
                refused = r.stderr.startswith(refusal)
                if refused != (units > LIMIT):
                    failures.append(f"{base!r} at {units} units: the launcher "
                                    f"{'refused' if refused else 'passed'} it: {r.stderr[:200]!r}")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

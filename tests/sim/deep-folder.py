#!/usr/bin/env python3
"""zarvok-sim finds its engine beside itself through its own path, which may be longer
than MAX_PATH: a copy of it and of its engine in a folder of some 330 characters plays a
scenario. Wine starts a program there only from the shell (a Windows program's
CreateProcessW gives error 3), so the copy is run as the launcher runs it.

The plugin is named with --plugin: at that depth the one beside the program is refused
as no DLL, since Wine cannot map a file past MAX_PATH as a data file.

    deep-folder.py EMULATOR SIM_EXE
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile


def main():
    emulator, sim = sys.argv[1:3]
    bin_dir = os.path.dirname(os.path.abspath(sim))
    with tempfile.TemporaryDirectory() as folder:
        deep = folder
        while len(deep) < 330:
            deep = os.path.join(deep, "a folder of fifty characters for a path that long")
        os.makedirs(os.path.join(deep, "engine-full"))
        shutil.copy(sim, deep)
        shutil.copy(os.path.join(bin_dir, "engine-full", "ScriptDragon.dll"),
                    os.path.join(deep, "engine-full"))
        scenario = os.path.join(folder, "good.toml")
        with open(scenario, "w") as f:
            f.write("passes = 3\n")
        out = os.path.join(folder, "out")
        command = [emulator, os.path.join(deep, "zarvok-sim.exe"), scenario, "--out", out,
                   "--plugin", os.path.join(bin_dir, "Zarvok.asi"), "--no-trace"]
        # A session of its own, so that a run that never ends is ended with its emulator.
        run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               cwd=folder, start_new_session=True)
        try:
            _, err = run.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.communicate()
            print("FAILED: the run from a folder past MAX_PATH did not end in 60 s")
            return 1
        made = os.path.isfile(os.path.join(out, "account.json"))
        if run.returncode != 0 or not made:
            print(f"FAILED: the run from a folder past MAX_PATH ended with {run.returncode}, "
                  f"account.json {'made' if made else 'missing'}:\n{err}")
            return 1
        print(f"a run from a folder of {len(deep)} characters played")
    return 0


if __name__ == "__main__":
    sys.exit(main())

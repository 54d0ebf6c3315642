#!/usr/bin/env python3
"""The golden accounts: each bundled scenario (sim/scenarios/*.toml) played, and its
printed account and account.json compared with the ones committed in tests/sim/golden/,
so that a change of behaviour shows in the diff of the commit that makes it.

    golden-accounts.py SOURCE_ROOT COMMAND...           compares; a diff for each change
    golden-accounts.py --write SOURCE_ROOT COMMAND...   writes the goldens anew (make goldens)

COMMAND runs zarvok-sim: the test suite's emulator and zarvok-sim.exe, or
scripts/zarvok-sim. Each scenario is played from SOURCE_ROOT as
`COMMAND sim/scenarios/NAME.toml --out DIR --no-trace`. What differs from run to run or
machine to machine is masked: the output folder (OUT) and the memory figures. The
account holds no stack cell of the plugin's (they are only in the trace, which is not
written), and the simulator formats its numbers itself, so nothing else depends on the
toolchain. Exit 0 when every account is as committed, 1 otherwise.
"""
import concurrent.futures
import difflib
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

GOLDEN = os.path.join("tests", "sim", "golden")
MASK = "(masked)"
DIFF_LINES = 60  # of each file's diff
# The paragraph of the printed account that gives the memory figures: its first line
# and the lines that carry it on, indented further.
MEMORY = re.compile(r"^  private memory .*\n(?:    .*\n)*", re.M)


def play(root, command, name, out):
    """The printed account (with the exit code last) and account.json of one run."""
    env = {k: v for k, v in os.environ.items() if k != "ZARVOK_SIM_PROGRESS_MS"}
    run = subprocess.run(command + [f"sim/scenarios/{name}.toml", "--out", out, "--no-trace"],
                         cwd=root, env=env, capture_output=True, timeout=300)
    printed = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    errors = run.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    printed = MEMORY.sub(f"  private memory {MASK}\n", printed.replace(out, "OUT"))
    if errors:
        printed += "stderr:\n" + errors.replace(out, "OUT")
    printed += f"exit {run.returncode}\n"
    try:
        with open(os.path.join(out, "account.json"), encoding="utf-8") as f:
            account = json.loads(f.read().replace(out, "OUT"))
    except (OSError, ValueError) as e:
        account = {"no account": str(e).replace(out, "OUT")}
    if isinstance(account.get("memory"), dict):
        account["memory"] = {key: MASK for key in account["memory"]}
    return {".txt": printed, ".json": json.dumps(account, indent=1, ensure_ascii=False) + "\n"}


def played(root, command):
    """{golden file name: text} for every bundled scenario, played side by side."""
    names = sorted(os.path.basename(p)[:-len(".toml")]
                   for p in glob.glob(os.path.join(root, "sim", "scenarios", "*.toml")))
    with tempfile.TemporaryDirectory(prefix="golden-") as folder, \
            concurrent.futures.ThreadPoolExecutor(max_workers=len(names) or 1) as pool:
        runs = {n: pool.submit(play, root, command, n, os.path.join(folder, n)) for n in names}
        return {n + ending: text for n, run in runs.items() for ending, text in run.result().items()}


def committed(root):
    files = {}
    for path in sorted(glob.glob(os.path.join(root, GOLDEN, "*"))):
        with open(path, encoding="utf-8") as f:
            files[os.path.basename(path)] = f.read()
    return files


def write(root, now):
    os.makedirs(os.path.join(root, GOLDEN), exist_ok=True)
    for name in committed(root):
        if name not in now:
            os.remove(os.path.join(root, GOLDEN, name))
            print(f"removed {GOLDEN}/{name}: no such scenario now")
    for name, text in now.items():
        with open(os.path.join(root, GOLDEN, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
    print(f"wrote {len(now)} files in {GOLDEN}/")


def compare(root, now):
    before = committed(root)
    differ = 0
    # Each scenario's printed account first, which says in short what its JSON says.
    for name in sorted(set(before) | set(now), key=lambda n: (n.rsplit(".", 1)[0], n.endswith(".json"))):
        if before.get(name) == now.get(name):
            continue
        differ += 1
        path = f"{GOLDEN}/{name}"
        if name not in now:
            print(f"{path}: no bundled scenario plays it now")
            continue
        diff = list(difflib.unified_diff(before.get(name, "").splitlines(),
                                         now[name].splitlines(), path + " (committed)",
                                         path + " (this build)", lineterm=""))
        print(f"{path}: {'not committed' if name not in before else 'differs'}:")
        print("\n".join(diff[:DIFF_LINES]))
        if len(diff) > DIFF_LINES:
            print(f"... {len(diff) - DIFF_LINES} more lines of diff")
    if differ:
        print(f"{differ} of {len(set(before) | set(now))} golden files differ. A change of "
              "behaviour rewrites them with make goldens and commits them with it.")
        return 1
    print(f"{len(now)} golden files as committed")
    return 0


def main():
    args = sys.argv[1:]
    writing = args[:1] == ["--write"]
    if writing:
        args = args[1:]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    root, command = os.path.abspath(args[0]), args[1:]
    now = played(root, command)
    if writing:
        write(root, now)
        return 0
    return compare(root, now)


if __name__ == "__main__":
    sys.exit(main())

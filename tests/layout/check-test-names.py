#!/usr/bin/env python3
"""Holds every ctest name to the file it runs: the folder's name, then the file's name in
lower case with its words joined by `_`, less what marks a test file (Test, Fuzz,
check-, test_, -test), its extension and a first word that repeats the folder; a
variant (a shard, a code page, a check's test of itself) adds words after it. So a red
name leads to one file (docs/testing.md, "The test layout").

    check-test-names.py SOURCE_ROOT BUILD_DIR CTEST   checks the build's ctest names
    check-test-names.py --self-test                   shows each kind of name refused

A C++ file counts only as a test file (NameTest.cpp, NameFuzz.cpp), never a helper that
programs share (SimRun.cpp); every script in the folder counts.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

SCRIPT_ENDINGS = (".py", ".sh")
TEST_FILE = re.compile(r"^(.+)(Test|Fuzz)\.cpp$")


def words(stem):
    """A file's name as a test's name: lower case, words joined by `_`."""
    stem = re.sub(r"^(check-|test_)|-test$", "", stem)
    stem = re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", stem)
    return stem.replace("-", "_").lower()


def names_of_files(root):
    """{folder: {name: file}} for the test files of each folder of tests/."""
    found = {}
    tests = os.path.join(root, "tests")
    for folder in sorted(os.listdir(tests)):
        if not os.path.isdir(os.path.join(tests, folder)):
            continue
        for file in sorted(os.listdir(os.path.join(tests, folder))):
            cpp = TEST_FILE.match(file)
            if cpp:
                name = words(cpp.group(1))
            elif file.endswith(SCRIPT_ENDINGS):
                name = words(os.path.splitext(file)[0])
            else:
                continue
            if name.startswith(folder + "_"):
                name = name[len(folder) + 1:]
            found.setdefault(folder, {})[name] = file
    return found


def problems(root, test_names):
    """One line for each name that leads to no file."""
    files = names_of_files(root)
    out, folders = [], []
    for test in test_names:
        folder, _, rest = test.partition("_")
        if folder not in files:
            out.append(f"{test}: does not begin with the name of a folder of tests/ and a _")
        elif not any(rest == n or rest.startswith(n + "_") for n in files[folder]):
            out.append(f"{test}: no test file of tests/{folder}/ gives this name")
            folders += [] if folder in folders else [folder]
    for folder in folders:
        out.append(f"the names that tests/{folder}/ gives: "
                   + ", ".join(folder + "_" + n for n in sorted(files[folder])))
    return out


def ctest_names(build, ctest):
    shown = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                           capture_output=True, text=True, check=True).stdout
    return [t["name"] for t in json.loads(shown)["tests"]]


def self_test():
    """Each row: the files of a tests/ folder, a ctest name, and whether it is refused."""
    rows = [
        ("a file's name", ["sim/WorldTest.cpp"], "sim_world", False),
        ("the folder's word left out", ["sim/SimCommandLineTest.cpp"], "sim_command_line",
         False),
        ("a check's test of itself", ["layout/check-includes.py"], "layout_includes_refused",
         False),
        ("a code page's run", ["settings/CodePageTest.cpp"], "settings_code_page_932", False),
        ("a script", ["mutation/test_slips.py"], "mutation_slips", False),
        ("one name for several files", ["sim/WorldTest.cpp", "sim/ScenarioTest.cpp"],
         "sim_units", True),
        ("a name outside its folder's", ["mutation/test_mutants.py"], "mutants_tool", True),
        ("a part of a file's name", ["behaviour/ActorSweepTest.cpp"], "behaviour_sweep", True),
        ("a file's name cut inside a word", ["settings/IniReadTest.cpp"], "settings_ini_r",
         True),
        ("a file's name run on", ["sim/WorldTest.cpp"], "sim_worlds", True),
        ("a shared helper", ["sim/SimRun.cpp", "sim/RunOutputsTest.cpp"], "sim_run", True),
    ]
    failures = 0
    for what, files, test, refused in rows:
        with tempfile.TemporaryDirectory() as root:
            for path in files:
                full = os.path.join(root, "tests", path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                open(full, "w").close()
            said = problems(root, [test])
        if bool(said) != refused:
            failures += 1
            print(f"FAIL: {what}: {test} was {'refused' if said else 'let through'}: {said}")
    print(f"layout_test_names_refused: {len(rows) - failures} of {len(rows)} rows as expected")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, build, ctest = argv[1:]
    names = ctest_names(build, ctest)
    if not names:
        print(f"check-test-names: ctest lists no test in {build}", file=sys.stderr)
        return 1
    said = problems(root, names)
    for line in said:
        print(line)
    wrong = sum(1 for line in said if not line.startswith("the names that"))
    print(f"{len(names) - wrong} of {len(names)} ctest names lead to their file")
    return 1 if said else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Holds the C++ files of the product, the simulator and the tests to the format of
.clang-format, as the major of clang-format that .clang-format names formats them.

    check-format.py SOURCE_ROOT     checks the tree; a diff for each file that drifts
    check-format.py --self-test     shows that a drifting file is caught, and when the
                                    check reports itself skipped

Exit 0 when every file is formatted, 1 when one drifts or .clang-format names no
major, 77 (skipped) when no clang-format of that major is here: other majors format
the same style otherwise. The files are those git knows (tracked, or new and not
ignored); outside a git checkout (the mutation run's worker trees are plain copies,
where a mutant's line may well break the format) the check reports itself skipped.
"""
import difflib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
FOLDERS = ["engine", "native", "settings", "behaviour", "plugin", "sim", "tests"]
SOURCE_ENDINGS = (".cpp", ".h", ".hpp", ".cc")
MAJOR_LINE = re.compile(r"^#\s*clang-format (\d+)\s*$", re.M)
VERSION = re.compile(r"clang-format version (\d+)\.")
DIFF_LINES = 40  # of each drifting file's diff


class Skip(Exception):
    pass


class Refusal(Exception):
    pass


def wanted_major(root):
    with open(os.path.join(root, ".clang-format"), encoding="utf-8") as f:
        m = MAJOR_LINE.search(f.read())
    if not m:
        raise Refusal(".clang-format names no major of clang-format (a line '# clang-format N')")
    return int(m.group(1))


def major_of(program):
    out = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
    m = VERSION.search(out)
    return int(m.group(1)) if m else None


def formatter(major):
    """The clang-format of that major: clang-format-N, or clang-format if it is that one."""
    found = []
    for name in (f"clang-format-{major}", "clang-format"):
        program = shutil.which(name)
        if program:
            have = major_of(program)
            if have == major:
                return program
            found.append(f"{name} {have}")
    raise Skip(f"layout_format: skipped: .clang-format is for clang-format {major}, and this "
               f"machine has {', '.join(found) if found else 'none'}")


def known_files(root):
    top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                         capture_output=True, text=True)
    if top.returncode != 0 or os.path.realpath(top.stdout.strip()) != os.path.realpath(root):
        raise Skip("layout_format: skipped: not a git checkout, and it checks the files git knows")
    listed = subprocess.run(
        ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard", "--"]
        + FOLDERS, check=True, capture_output=True).stdout.decode().split("\0")
    return sorted(set(p for p in listed if p.endswith(SOURCE_ENDINGS)
                      and os.path.isfile(os.path.join(root, p))))


def drifting(root, program, files):
    """(file, diff lines) for each file that clang-format would change."""
    style = "--style=file:" + os.path.join(root, ".clang-format")
    # One --dry-run over all names which of them to format one by one for the diff.
    report = subprocess.run([program, style, "--dry-run"] + files, cwd=root,
                            capture_output=True, text=True).stderr
    named = {line.split(":", 1)[0] for line in report.splitlines()}
    found = []
    for path in files:
        if path not in named:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        formatted = subprocess.run([program, style, path], cwd=root, capture_output=True,
                                   check=True).stdout.decode("utf-8", "surrogateescape")
        if formatted != text:
            diff = difflib.unified_diff(text.splitlines(), formatted.splitlines(),
                                        path, path + " (formatted)", lineterm="")
            found.append((path, list(diff)))
    return found


def check(root):
    """Returns (exit code, lines to print)."""
    try:
        major = wanted_major(root)
        program = formatter(major)
        files = known_files(root)
    except Skip as e:
        return SKIPPED, [str(e)]
    except Refusal as e:
        return 1, [f"layout_format: {e}"]
    found = drifting(root, program, files)
    lines = []
    for path, diff in found:
        lines.append(f"{path}: not as clang-format {major} formats it")
        lines += diff[:DIFF_LINES]
        if len(diff) > DIFF_LINES:
            lines.append(f"... {len(diff) - DIFF_LINES} more lines of diff")
    if found:
        names = " ".join(path for path, _ in found)
        lines.append(f"{len(found)} of {len(files)} files drift; this mends them: "
                     f"{os.path.basename(program)} -i {names}")
        return 1, lines
    return 0, [f"{len(files)} files as clang-format {major} formats them"]


NO_GIT = "(no git checkout)"
FORMATTED = '#include "sim/A.h"\n#include "sim/B.h"\n\nint Twice(int x) {\n    return 2 * x;\n}\n'


def self_test():
    """Each row: files to write in a fresh git checkout, and what the check must say."""
    program = shutil.which("clang-format")
    have = major_of(program) if program else None
    if have is None:
        print("layout_format_refused: skipped: no clang-format here")
        return SKIPPED
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                           ".clang-format"), encoding="utf-8") as f:
        style = MAJOR_LINE.sub("", f.read())
    ours = f"# clang-format {have}\n{style}"
    drift = '#include "sim/B.h"\n#include "sim/A.h"\n\nint Twice(int x) {\n  return 2*x;\n}\n'
    rows = [
        # (name, files (a name marked ! is not added to git), exit code, words the output
        # must hold)
        ("a drifting file in sim/", {"sim/Bad.cpp": drift}, 1,
         ["sim/Bad.cpp: not as clang-format", '+#include "sim/A.h"', "-  return 2*x;",
          "1 of 2 files drift", "-i sim/Bad.cpp"]),
        ("a drifting header in tests/", {"tests/Bad.h": drift}, 1, ["tests/Bad.h: not as"]),
        ("a drifting file not yet added", {"!behaviour/New.cpp": drift}, 1,
         ["behaviour/New.cpp: not as"]),
        ("formatted files", {"plugin/Good.cpp": FORMATTED}, 0, ["2 files as clang-format"]),
        ("a drifting file outside the folders checked", {"scripts/Tool.cpp": drift}, 0,
         ["1 files as clang-format"]),
        ("a drifting file git ignores", {".gitignore": "sim/made/\n", "!sim/made/Gen.cpp": drift},
         0, ["1 files as"]),
        ("another major named", {".clang-format": f"# clang-format {have + 1}\n{style}",
                                 "sim/Bad.cpp": drift}, SKIPPED,
         [f"skipped: .clang-format is for clang-format {have + 1}"]),
        ("no major named", {".clang-format": style}, 1, ["names no major"]),
        ("outside a git checkout", {NO_GIT: "", "sim/Bad.cpp": drift}, SKIPPED,
         ["skipped: not a git checkout"]),
    ]
    failures = 0
    for name, files, code, words in rows:
        with tempfile.TemporaryDirectory() as root:
            files = {".clang-format": ours, "sim/Good.cpp": FORMATTED, **files}
            for path, text in files.items():
                if path != NO_GIT:
                    full = pathlib.Path(root, path.lstrip("!"))
                    full.parent.mkdir(parents=True, exist_ok=True)
                    full.write_text(text)
            if NO_GIT not in files:
                subprocess.run(["git", "init", "-q", root], check=True)
                subprocess.run(["git", "-C", root, "add", "--"] +
                               [p for p in files if not p.startswith("!")], check=True)
            got_code, lines = check(root)
            out = "\n".join(lines)
            missing = [w for w in words if w not in out]
            if got_code != code or missing or (code == SKIPPED and len(lines) != 1):
                print(f"self-test: {name}: expected exit {code} with {words}, got {got_code}:\n{out}")
                failures += 1
    if failures == 0:
        print(f"self-test: {len(rows)} cases with clang-format {have}, each as expected")
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    code, lines = check(sys.argv[1])
    for line in lines:
        print(line)
    return code


if __name__ == "__main__":
    sys.exit(main())

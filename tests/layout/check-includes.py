#!/usr/bin/env python3
"""Holds the layering to the build: every #include of every source file against the
directions the code may depend in.

    check-includes.py SOURCE_ROOT     checks the tree; one line per wrong include, per
                                      folder of the table without a file and per
                                      platform file that is not there
    check-includes.py --self-test     shows that each kind of wrong include is caught

Exit 0 when every include goes an allowed way, 1 otherwise.
"""
import os
import re
import sys
import tempfile

# Folder -> the folders its files may include from, besides their own. A file
# belongs to the longest folder of this table that holds it. The product is a stack:
# engine/ at the bottom, plugin/ at the top; nothing includes plugin/. The simulator
# runs one way, host -> engine -> run -> world and scenario -> events, and the
# account and the report learn everything from the events: never from the world.
# sim/input, beneath them all, holds the limits on input and how it is echoed back.
MAY_INCLUDE = {
    "engine": [],
    "native": ["engine"],
    "settings": ["engine"],
    "behaviour": ["engine", "native", "settings"],
    "plugin": ["engine", "native", "settings", "behaviour"],
    "sim/input": [],
    "sim/events": ["sim/input"],
    "sim/world": ["sim/events", "sim/input"],
    "sim/scenario": ["sim/events", "sim/input"],
    "sim/account": ["sim/events", "sim/input"],
    "sim/report": ["sim/events", "sim/account"],
    "sim/run": ["sim/events", "sim/world", "sim/scenario", "sim/account", "sim/report", "sim/input"],
    "sim/engine": ["engine", "sim/run", "sim/input"],
    "sim/host": ["engine", "sim/engine", "sim/input"],
    "sim": ["engine"],
    "tests": ["engine", "native", "settings", "behaviour", "sim", "tests"],
}

# The files that talk to the platform: the only ones outside tests/ that include a
# Win32 header.
PLATFORM_FILES = {
    "plugin/PluginEntry.cpp",
    "native/PrintNote.cpp",
    "settings/IniRead.cpp",
    "settings/IniWrite.cpp",
    "settings/ReadBack.cpp",
    "behaviour/KeyState.cpp",
    "sim/input/Console.cpp",
    "sim/input/FilePath.cpp",
    "sim/input/OutputFile.cpp",
    "sim/input/ReadFile.cpp",
    "sim/input/Sha256.cpp",
    "sim/world/WorldKeys.cpp",
    "sim/world/GameFolder.cpp",
    "sim/run/WallClock.cpp",
    "sim/run/ProcessMemory.cpp",
    "sim/engine/ScriptDragon.cpp",
    "sim/host/CheckInput.cpp",
    "sim/host/ConsoleControl.cpp",
    "sim/host/HostCapture.cpp",
    "sim/host/Host.cpp",
}
WIN32_HEADERS = {"windows.h", "psapi.h", "winbase.h", "winuser.h", "windef.h", "winnt.h"}

SOURCE_ENDINGS = (".cpp", ".h", ".hpp", ".cc")
SKIPPED_TOP = {"build", "dist", ".git"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def owner(path):
    """The folder of the table that a path belongs to: the longest that holds it."""
    best = None
    for folder in MAY_INCLUDE:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def allowed(source, target):
    """Whether a file of folder `source` may include from folder `target`."""
    return target == source or any(
        target == f or target.startswith(f + "/") for f in MAY_INCLUDE[source])


def source_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        if rel == ".":
            dirs[:] = [d for d in dirs if d not in SKIPPED_TOP and not d.startswith("build")]
            continue
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield f"{rel}/{name}"


def target_of(path, target, root):
    """The tree path an include names: one that begins with ./ or ../, or that lies
    beside the including file, is taken from that file's folder, as the compiler looks
    there first; any other from the root of the tree."""
    beside = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
    if target.startswith(("./", "../")) or os.path.isfile(os.path.join(root, beside)):
        return beside
    return target


def problems(root):
    found = []
    owned = set()
    for path in source_files(root):
        top = owner(path)
        if top is None:
            continue
        owned.add(top)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quote, target = m.groups()
                where = f"{path}:{number}"
                # A Win32 header is one however it is named; "windows.h" finds it too.
                if os.path.basename(target).lower() in WIN32_HEADERS:
                    if top != "tests" and path not in PLATFORM_FILES:
                        shown = f"<{target}>" if quote == "<" else f'"{target}"'
                        found.append(f"{where}: includes {shown} but is not one of the platform files")
                    continue
                # <sim/world/World.h> finds our header through the include path as well.
                to = owner(target_of(path, target, root) if quote == '"' else target)
                if to == "plugin" and top != "plugin":
                    found.append(f"{where}: includes {target}: nothing includes plugin/")
                elif to is not None and not allowed(top, to):
                    found.append(f"{where}: includes {target}: {top}/ may not depend on {to}/")
    # A folder of the table that holds no file (a wrong root, a folder renamed) would
    # be checked against nothing; so would a platform file that is no longer there.
    leaves = [f for f in MAY_INCLUDE if not any(g.startswith(f + "/") for g in MAY_INCLUDE)]
    for folder in sorted(set(leaves) - owned):
        found.append(f"{folder}/: no source file here: the table or the root is wrong")
    for path in sorted(PLATFORM_FILES):
        if not os.path.isfile(os.path.join(root, path)):
            found.append(f"{path}: listed as a platform file, but there is no such file")
    return found


def self_test():
    """Each row: a file and a line that must be refused, with a word of the reason."""
    rows = [
        ("native/Bad.cpp", '#include "behaviour/ControlLoop.h"', "native/ may not depend on behaviour/"),
        ("engine/Bad.cpp", '#include "settings/Settings.h"', "engine/ may not depend on settings/"),
        ("behaviour/Bad.cpp", '#include "plugin/PluginEntry.h"', "nothing includes plugin/"),
        ("settings/Bad.cpp", '#include "sim/world/World.h"', "settings/ may not depend on sim/"),
        ("behaviour/Bad.cpp", '#include "tests/support/TestPaths.h"', "may not depend on tests/"),
        ("native/NativeCall.cpp", "#include <windows.h>", "not one of the platform files"),
        ("native/NativeCall.cpp", '#include "windows.h"', "not one of the platform files"),
        ("sim/Bad.cpp", '#  include "plugin/PluginEntry.h"', "nothing includes plugin/"),
        ("sim/account/Bad.cpp", '#include "sim/world/World.h"', "sim/account/ may not depend on sim/world/"),
        ("sim/report/Bad.cpp", '#include "sim/run/Run.h"', "sim/report/ may not depend on sim/run/"),
        ("sim/world/Bad.cpp", '#include "sim/account/Account.h"', "sim/world/ may not depend on sim/account/"),
        ("sim/engine/Bad.cpp", '#include "sim/world/World.h"', "sim/engine/ may not depend on sim/world/"),
        ("sim/account/Bad.cpp", "#include <windows.h>", "not one of the platform files"),
        ("native/Bad.cpp", "#include <behaviour/ControlLoop.h>", "native/ may not depend on behaviour/"),
        ("sim/account/Bad.cpp", '#include "../world/World.h"', "sim/account/ may not depend on sim/world/"),
        ("engine/Bad.cpp", '#include "./../settings/Settings.h"', "engine/ may not depend on settings/"),
    ]
    good = [
        ("behaviour/Good.cpp", '#include "native/NativeCall.h"'),
        ("tests/Good.cpp", "#include <windows.h>"),
        ("settings/IniWrite.cpp", "#include <windows.h>"),
        ("plugin/Good.cpp", '#include "behaviour/ControlLoop.h"'),
        ("sim/report/Good.cpp", '#include "sim/account/Account.h"'),
        ("sim/run/Good.cpp", '#include "sim/world/World.h"'),
        ("tests/sim/Good.cpp", '#include "sim/world/World.h"'),
        ("sim/account/Beside.cpp", '#include "Good.h"'),
        ("sim/report/Up.cpp", '#include "../account/Account.h"'),
        ("engine/Good.cpp", "#include <cstdint>"),
    ]
    # A tree whose every folder and platform file is there, so that each row's one
    # refusal is the row's own.
    whole = [(f"{folder}/Whole.cpp", "// here") for folder in MAY_INCLUDE if folder != "sim"]
    whole += [(path, "#include <windows.h>") for path in PLATFORM_FILES]
    failures = 0
    for path, line, reason in rows:
        with tempfile.TemporaryDirectory() as root:
            for p, text in whole:
                write(root, p, text)
            write(root, path, line)
            got = problems(root)
            if len(got) != 1 or reason not in got[0]:
                print(f"self-test: {path} with {line!r}: expected one refusal naming '{reason}', got {got}")
                failures += 1
    with tempfile.TemporaryDirectory() as root:
        for p, text in whole + good:
            write(root, p, text)
        got = problems(root)
        if got:
            print(f"self-test: allowed includes refused: {got}")
            failures += 1
    # A tree that lacks a folder or a platform file: each is named.
    for leave_out, reason in [("sim/host/", "sim/host/: no source file here"),
                              ("behaviour/KeyState.cpp", "listed as a platform file")]:
        with tempfile.TemporaryDirectory() as root:
            for p, text in whole:
                if not p.startswith(leave_out):
                    write(root, p, text)
            got = problems(root)
            if not any(reason in g for g in got):
                print(f"self-test: a tree without {leave_out}: expected '{reason}', got {got}")
                failures += 1
    with tempfile.TemporaryDirectory() as root:
        if len(problems(root)) < len(MAY_INCLUDE) - 1:
            print("self-test: an empty tree was not refused folder by folder")
            failures += 1
    if failures == 0:
        print(f"self-test: {len(rows)} wrong includes refused, {len(good)} allowed ones kept, "
              "a tree lacking a folder or a platform file refused")
    return 1 if failures else 0


def write(root, path, line):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(f"// fixture\n{line}\n")


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = problems(sys.argv[1])
    for p in found:
        print(p)
    if not found:
        print("every include goes an allowed way")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

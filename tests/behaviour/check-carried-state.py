#!/usr/bin/env python3
"""The behaviour's carried state is its list, and nothing else: every variable that the
behaviour's library keeps in writable memory (.data, .bss) must be an entry of
behaviour/CarriedStateList.h, so that the tests' reset, made from that list, puts all
of it back between cases. A variable defined beside the list would carry over from one
case into the next unseen.

    check-carried-state.py NM LIBRARY LIST

NM is the toolchain's nm, LIBRARY the behaviour's static library. Exit 0 when the
library's writable variables are the list's, 1 with one line for each that differs.
"""
import re
import subprocess
import sys

ENTRY = re.compile(r"^\s*CARRIED(?:_ARRAY)?\(\s*[\w:]+\s*,\s*(\w+)\s*,", re.M)
# nm's letters for writable data: initialized, zero-filled, common, small, weak object.
WRITABLE = set("bBdDCGgSsVv")


def listed(path):
    with open(path, encoding="utf-8") as f:
        return set(ENTRY.findall(f.read()))


# nm's posix form, demangled: "name type value [size]"; a demangled name may hold blanks.
SYMBOL = re.compile(r"^(?P<name>.+) (?P<type>\S) [0-9a-fA-F]+(?: [0-9a-fA-F]+)?\s*$")


def writable_symbols(nm, library):
    out = subprocess.run([nm, "--format=posix", "--defined-only", "--demangle", library],
                         check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        m = SYMBOL.match(line)
        if m and m["type"] in WRITABLE and not m["name"].startswith("."):
            names.add(m["name"])
    return names


def main(argv):
    if len(argv) != 4:
        print("usage: check-carried-state.py NM LIBRARY LIST", file=sys.stderr)
        return 2
    nm, library, list_path = argv[1:]
    names = listed(list_path)
    found = writable_symbols(nm, library)
    problems = [f"{n}: a variable of the behaviour that is not in {list_path}"
                for n in sorted(found - names)]
    problems += [f"{n}: listed, but the library keeps no such variable" for n in sorted(names - found)]
    for p in problems:
        print(p)
    if not names:
        print(f"{list_path}: no entries read")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""`make help`, the one list of targets that the pages point to, held to the Makefile:
every line within a terminal's 80 columns, every phony target but `all` listed, every
setting it names one the Makefile reads, and every default it gives in parentheses
after a setting the one the Makefile sets.

    check-make-help.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

COLUMNS = 80
# Words in capitals that are not settings.
NOT_SETTINGS = {"HEAD"}


def makefile_facts(text):
    """The phony targets, the settings read as $(NAME), and each `NAME ?= value`."""
    code = "\n".join(line for line in text.splitlines() if not line.startswith("##"))
    phony = re.search(r"^\.PHONY:((?:.*\\\n)*.*)$", code, re.M).group(1)
    targets = set(phony.replace("\\\n", " ").split()) - {"all"}
    read = set(re.findall(r"\$\((?:or |call as_typed,)?\$?\(?([A-Z][A-Z0-9_]*)\)", code))
    read |= set(re.findall(r"call as_typed,([A-Z][A-Z0-9_]*)\)", code))
    defaults = dict(re.findall(r"^([A-Z][A-Z0-9_]*)\s*\?=\s*(.*?)\s*$", code, re.M))
    return targets, read, defaults


def expanded(value, defaults):
    """A default with the simple settings it names filled in; None for a shell's."""
    if "$(shell" in value:
        return None
    return re.sub(r"\$\(([A-Z][A-Z0-9_]*)\)", lambda m: defaults.get(m.group(1), m.group(0)),
                  value)


def problems(help_text, makefile_text):
    targets, read, defaults = makefile_facts(makefile_text)
    found = []
    for number, line in enumerate(help_text.splitlines(), 1):
        if len(line) > COLUMNS:
            found.append(f"make help, line {number}: {len(line)} columns: {line!r}")
    listed = set(re.findall(r"^make (\S+)", help_text, re.M))
    for target in sorted(targets - listed):
        found.append(f"make help does not list the target {target}")
    for target in sorted(listed - targets):
        found.append(f"make help lists {target}, which is no target of the Makefile")
    words = " ".join(help_text.split())
    for name in sorted(set(re.findall(r"\b[A-Z][A-Z0-9_]{2,}\b", words)) - NOT_SETTINGS):
        if name not in read:
            found.append(f"make help names {name}, which the Makefile does not read")
    for name, given in re.findall(r"\b([A-Z][A-Z0-9_]{2,}) \(([^)]*)\)", words):
        value = expanded(defaults.get(name, ""), defaults)
        if name in defaults and value is not None and not given.startswith(value):
            found.append(f"make help gives {name}'s default as {given!r}; the Makefile: {value!r}")
    return found


def main():
    source = sys.argv[1]
    with open(os.path.join(source, "Makefile")) as f:
        makefile = f.read()
    run = subprocess.run(["make", "-s", "-C", source, "help"], capture_output=True, text=True)
    if run.returncode != 0 or not run.stdout.strip():
        print(f"FAILED: make help ended with {run.returncode}: {run.stderr}")
        return 1
    found = problems(run.stdout, makefile)
    for problem in found:
        print("FAILED:", problem)
    if not found:
        print(f"make help: {len(run.stdout.splitlines())} lines, within {COLUMNS} columns, "
              "every target and setting the Makefile's")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

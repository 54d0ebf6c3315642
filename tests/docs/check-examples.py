#!/usr/bin/env python3
"""Runs the commands that the documentation pages show as examples, and compares their
output with what the pages show, so that a page cannot go stale unseen.

    check-examples.py SOURCE_DIR BUILD_DIR [--dist DIR]   checks every page of the tree
    check-examples.py --self-test                        shows that each kind of stale
                                                         or broken example is caught

The pages are README.md and every Markdown file at the top of the tree and under docs/.
What is run, and how it is compared, is written down in docs/testing.md ("Examples that
are run"): a fenced block whose info string is `console` holds commands (`$ ` lines)
and their output; `[...]` in an output line stands for any text, a line `...` for any
lines. A fenced block whose info string is a language and a file name (`toml
example.toml`) is written to that file before the page's commands run.

The commands run from a scratch folder that looks like the source tree (each of its
entries linked there), with `build` linked to BUILD_DIR and `dist` to DIR, so that a
page's paths are the ones a reader types at the root of a checkout. The blocks of a
page run in order in one bash, as in one terminal. Exit 0 when every example gives
what its page shows, 1 otherwise.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# A command that starts so runs without the start: this check already runs inside the
# Wine environment of the test suite, and a second wine-env.sh on the same prefix
# would end that prefix's wineserver, and with it the tests running beside this one.
WINE_ENV_START = "xvfb-run -a scripts/wine-env.sh build/wineprefix "
# What a sub-make or the Makefile would take from the environment of `make test`.
MAKE_ENVIRONMENT = ("MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES", "BUILD", "PRESET",
                    "JOBS", "WINE_SERVERS", "REF", "ADDR", "BASE", "SYMBOLS")
PAGE_TIMEOUT_S = 300
FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})(.*)$")
FILE_NAME = re.compile(r"^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*$")


def pages(root):
    """The Markdown pages of the tree, as paths relative to it."""
    found = [name for name in os.listdir(root) if name.endswith(".md")]
    for folder, dirs, files in os.walk(os.path.join(root, "docs")):
        dirs.sort()
        rel = os.path.relpath(folder, root)
        found += [os.path.join(rel, name) for name in files if name.endswith(".md")]
    return sorted(found)


def blocks(text):
    """The fenced blocks of a Markdown text: (first line number, info string, lines).
    A closing fence is of the opening one's character and at least as long, as in
    CommonMark, so that a page can show a fenced block inside a longer fence."""
    lines = text.split("\n")
    found, problems = [], []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m or (m.group(2)[0] == "`" and "`" in m.group(3)):
            i += 1
            continue
        indent, fence, info = len(m.group(1)), m.group(2), m.group(3).strip()
        close = re.compile(r"^ {0,3}" + re.escape(fence[0]) + "{" + str(len(fence)) + r",}\s*$")
        body, j = [], i + 1
        while j < len(lines) and not close.match(lines[j]):
            body.append(re.sub(r"^ {0,%d}" % indent, "", lines[j]))
            j += 1
        if j == len(lines):
            problems.append(f"line {i + 1}: a code block that is never closed")
        found.append((i + 1, info, body))
        i = j + 1
    return found, problems


def commands(first_line, body):
    """A console block's commands: (line number, command, expected output lines)."""
    found, problems = [], []
    k = 0
    while k < len(body):
        line, number = body[k], first_line + 1 + k
        if not line.startswith("$ "):
            if line.strip():
                problems.append(f"line {number}: output before any command in a console block")
            k += 1
            continue
        command = line[2:]
        while command.endswith("\\") and k + 1 < len(body):
            k += 1
            command += "\n" + body[k]
        expected = []
        while k + 1 < len(body) and not body[k + 1].startswith("$ "):
            k += 1
            expected.append(body[k])
        if not command.strip():
            problems.append(f"line {number}: an empty command")
        found.append((number, command, expected))
        k += 1
    return found, problems


def line_matches(pattern, line):
    parts = [re.escape(p) for p in pattern.split("[...]")]
    return re.fullmatch(".*".join(parts), line, re.DOTALL) is not None


def output_matches(expected, actual):
    """Whether the output lines match the page's: `...` alone stands for any lines, `[...]`
    for any text within a line; trailing spaces, line ends and blank lines at the end are
    not compared."""
    def tidy(lines):
        lines = [line.rstrip() for line in lines]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    expected, actual = tidy(expected), tidy(actual)
    # The places in the output at which the page's lines so far can end.
    ends = {0}
    for pattern in expected:
        if not ends:
            return False
        if pattern == "...":
            ends = set(range(min(ends), len(actual) + 1))
        else:
            ends = {a + 1 for a in ends if a < len(actual) and line_matches(pattern, actual[a])}
    return len(actual) in ends


def scratch_tree(root, build, dist):
    """A folder that looks like the source tree, with build and dist where the pages say."""
    scratch = tempfile.mkdtemp(prefix="zarvok-docs-")
    root = os.path.abspath(root)
    for name in os.listdir(root):
        if name in ("build", "dist", ".git") or name.startswith("build"):
            continue
        os.symlink(os.path.join(root, name), os.path.join(scratch, name))
    if build:
        os.symlink(os.path.abspath(build), os.path.join(scratch, "build"))
    if dist:
        os.symlink(os.path.abspath(dist), os.path.join(scratch, "dist"))
    return scratch


def check_page(root, page, scratch, environment):
    """Every example of one page; the problems found, each naming the page and line."""
    with open(os.path.join(root, page), encoding="utf-8") as f:
        found, problems = blocks(f.read())
    runs = []
    for first_line, info, body in found:
        words = info.split()
        if words[:1] == ["console"]:
            cmds, more = commands(first_line, body)
            runs += cmds
            problems += more
        elif len(words) == 2 and FILE_NAME.match(words[1]) and ".." not in words[1]:
            target = os.path.join(scratch, words[1])
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "w", encoding="utf-8") as out:
                out.write("\n".join(body) + "\n")
    problems = [f"{page}:{p}" for p in problems]
    if not runs:
        return problems, 0
    marker = "@@docs-example-%d@@" % os.getpid()
    # pipefail: a command that fails inside a pipe ("zarvok-sim ... | tail -4") fails its
    # example, as it would go unseen behind the status of the last command.
    script = ["exec 2>&1 </dev/null", "set -o pipefail", f"cd '{scratch}' || exit 99"]
    for _, command, _ in runs:
        if command.startswith(WINE_ENV_START):
            command = command[len(WINE_ENV_START):]
        script += [command, f"printf '\\n{marker} %d\\n' $?"]
    try:
        done = subprocess.run(["bash", "-c", "\n".join(script)], stdout=subprocess.PIPE,
                              env=environment, timeout=PAGE_TIMEOUT_S)
        output = done.stdout.decode("utf-8", errors="replace")
    except subprocess.TimeoutExpired:
        return problems + [f"{page}: its commands took more than {PAGE_TIMEOUT_S} s"], len(runs)
    pieces = re.split(r"\n" + re.escape(marker) + r" (\d+)\n", output)
    for k, (number, command, expected) in enumerate(runs):
        where = f"{page}:{number}: $ {command}"
        if 2 * k + 1 >= len(pieces):
            problems.append(f"{where}: the page's shell ended before this command ran")
            break
        actual, status = pieces[2 * k].split("\n"), int(pieces[2 * k + 1])
        if status != 0:
            problems.append(f"{where}: exited {status} (a page shows a failing command's "
                            f"status with '; echo \"exit $?\"'):\n" + indent(actual))
        elif not output_matches(expected, actual):
            problems.append(f"{where}: the output differs from the page's\n"
                            + first_difference(expected, actual) + "\n  the page shows:\n"
                            + indent(expected) + "\n  this build gives:\n" + indent(actual))
    return problems, len(runs)


def first_difference(expected, actual):
    """A hint for the reader of a failure: the first line of the page that the output does
    not match, taking each `...` to end at the first line that the next one matches."""
    a = 0
    for e, pattern in enumerate(expected):
        if pattern.rstrip() == "...":
            following = expected[e + 1].rstrip() if e + 1 < len(expected) else None
            while a < len(actual) and following is not None and not line_matches(following, actual[a].rstrip()):
                a += 1
            continue
        got = actual[a].rstrip() if a < len(actual) else "(no more output)"
        if not line_matches(pattern.rstrip(), got):
            return f"  first difference: the page shows '{pattern.rstrip()}', this build gives '{got}'"
        a += 1
    return f"  first difference: this build gives more: '{actual[a].rstrip() if a < len(actual) else ''}'"


def indent(lines):
    return "\n".join("    | " + line.rstrip() for line in lines[:60])


def check_tree(root, build, dist, quiet=False):
    environment = {k: v for k, v in os.environ.items() if k not in MAKE_ENVIRONMENT}
    scratch = scratch_tree(root, build, dist)
    problems, ran = [], 0
    try:
        for page in pages(root):
            more, count = check_page(root, page, scratch, environment)
            problems += more
            ran += count
            if count and not quiet:
                print(f"{page}: {count} command{'s' if count > 1 else ''} run")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if ran == 0:
        problems.append("no page shows a console block: the pages or this check are broken")
    return problems


# Pages that must pass and pages that must be refused, with a word of the reason.
GOOD_PAGE = """# A page

```console
$ printf 'one\\ntwo  \\nthree\\nfour\\n'
one
two
...
four
...
$ echo "a path Z:\\\\tmp\\\\x.toml here"
a path [...]x.toml here
$ printf 'first\\nlast\\n' | tail -1
last
$ cat made.txt; word=kept
made from the page
$ echo $word \\
  again
kept again
$ false; echo "exit $?"
exit 1
```

```text made.txt
made from the page
```

````markdown
```console
$ false
```
````
"""
BAD_PAGES = [
    ("stale output", "```console\n$ echo new\nold\n```\n", "the output differs"),
    ("missing line", "```console\n$ printf 'a\\nb\\n'\na\n```\n", "the output differs"),
    ("extra line", "```console\n$ echo a\na\nb\n```\n", "the output differs"),
    ("elision beyond the end", "```console\n$ printf 'a\\nb\\nc\\n'\na\n...\nb\n```\n",
     "the output differs"),
    ("mask across lines", "```console\n$ printf 'a\\nb\\n'\na[...]b\n```\n", "the output differs"),
    ("failing command", "```console\n$ false\n```\n", "exited 1"),
    ("failing command in a pipe", "```console\n$ (echo shown; exit 3) | tail -1\nshown\n```\n",
     "exited 3"),
    ("output first", "```console\nstray\n$ true\n```\n", "output before any command"),
    ("unclosed block", "```console\n$ true\n", "never closed"),
    ("shell ends", "```console\n$ exit 3\n$ true\n```\n", "shell ended"),
]


def self_test():
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "docs"))
        write(root, "docs/good.md", GOOD_PAGE)
        got = check_tree(root, None, None, quiet=True)
        if got:
            print("self-test: a page whose examples hold was refused:\n" + "\n".join(got))
            failures += 1
    for name, page, reason in BAD_PAGES:
        with tempfile.TemporaryDirectory() as root:
            write(root, "README.md", page)
            got = check_tree(root, None, None, quiet=True)
            if not any(reason in p for p in got):
                print(f"self-test: {name}: expected a problem naming '{reason}', got {got}")
                failures += 1
    if failures == 0:
        print(f"self-test: {len(BAD_PAGES)} broken pages refused, a sound one kept")
    return 1 if failures else 0


def write(root, path, text):
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)


def main():
    args = sys.argv[1:]
    if args == ["--self-test"]:
        return self_test()
    dist = None
    if len(args) == 4 and args[2] == "--dist":
        dist = args[3]
        args = args[:2]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if "ZARVOK_WINE_PREFIXES" not in os.environ:
        print("check-examples: run inside scripts/wine-env.sh, as make test runs ctest", file=sys.stderr)
        return 2
    problems = check_tree(args[0], args[1], dist)
    for p in problems:
        print(p)
    if not problems:
        print("every example gives what its page shows")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

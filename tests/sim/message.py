"""A message on stderr as the simulator and its launcher tell it: lines of at most 80
columns, each after the first indented by two spaces, but for one that holds a path
alone (or a word with one in it), which may be longer; and the progress line's shape."""

COLUMNS = 80


def one_message(err, paths=()):
    """Returns the message with its lines joined again at their breaks, and what is wrong
    with it (empty when nothing)."""
    lines = [line.rstrip("\r") for line in err.rstrip("\r\n").split("\n")] if err else []
    if not lines or not lines[0] or lines[0][0] == " ":
        return "", f"no message begins stderr: {err!r}"
    joined = []
    for i, line in enumerate(lines):
        if i > 0 and (not line.startswith("  ") or line[2:3] in ("", " ")):
            return "", f"a line that does not go on the message: {line!r}"
        text = line if i == 0 else line[2:]
        alone = any(p and p in text and " " not in text.replace(p, "", 1) for p in paths)
        if len(line) > COLUMNS and not alone:
            return "", f"a line wider than the terminal: {line!r}"
        joined.append(text)
    return " ".join(joined), ""


def last_message(err):
    """The last message on stderr, with the lines it goes on to."""
    lines = err.rstrip("\r\n").split("\n")
    first = len(lines) - 1
    while first > 0 and lines[first].startswith("  "):
        first -= 1
    return "\n".join(lines[first:])


def is_progress(line):
    """Whether the line is the progress line of a run, in any of its forms."""
    return line.startswith("zarvok-sim: ") and "% done" in line

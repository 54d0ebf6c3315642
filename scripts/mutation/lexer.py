"""C++ source as tokens for the mutant generator.

The lexer knows just enough C++ for the product's own code, which clang-format keeps
in one shape: comments and literals are recognised so that no change falls inside
them, and each token keeps its offsets so that a mutant is one replaced span of the
original text. Tokens on preprocessor lines, in static_asserts and in code that only
a debug build compiles are marked `skipped`: no mutant touches them.
"""
import re
from dataclasses import dataclass

# Longest first, so that "<<=" is not read as "<" "<=".
PUNCTUATORS = sorted(
    """<<= >>= ... -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= ::
    { } [ ] ( ) ; : , . ? ~ ! + - * / % ^ & | = < > #""".split(),
    key=len, reverse=True)

IDENT = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")
NUMBER = re.compile(r"(0[xX][0-9A-Fa-f']+|[0-9][0-9']*\.?[0-9']*(?:[eE][+-]?[0-9]+)?|\.[0-9]+"
                    r"(?:[eE][+-]?[0-9]+)?)([uUlLfF]*)")
STRING = re.compile(r'(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"')
# A raw string, R"delimiter(...)delimiter", may span lines and hold quotes and
# backslashes: a style sheet's numbers in one are text, not code.
RAW_STRING = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\((?:.|\n)*?\)\1"')
CHAR = re.compile(r"(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)+'")

# Conditions under which a block is compiled only without NDEBUG (or with _DEBUG).
DEBUG_ONLY = re.compile(r"^(ifndef\s+NDEBUG|if\s+!\s*defined\s*\(?\s*NDEBUG\s*\)?|"
                        r"ifdef\s+_DEBUG|if\s+defined\s*\(?\s*_DEBUG\s*\)?)\s*$")
RELEASE_ONLY = re.compile(r"^(ifdef\s+NDEBUG|if\s+defined\s*\(?\s*NDEBUG\s*\)?)\s*$")


@dataclass
class Token:
    kind: str  # ident, number, string, char, punct
    text: str
    start: int
    end: int
    line: int  # 1-based line of its first character
    skipped: bool = False


def _line_starts(text):
    starts = [0]
    for i, c in enumerate(text):
        if c == "\n":
            starts.append(i + 1)
    return starts


def _directive_end(text, at):
    """The offset of the newline that ends the directive beginning at `at`."""
    while True:
        nl = text.find("\n", at)
        if nl < 0:
            return len(text)
        if nl > 0 and text[nl - 1] == "\\":
            at = nl + 1
            continue
        return nl


def tokenize(text):
    """The tokens of `text`, and the spans [start, end) of its comments."""
    tokens, comments = [], []
    starts = _line_starts(text)
    line = 1
    at = 0
    conditions = []  # one entry per open #if (see _track_condition)
    at_line_start = True
    while at < len(text):
        while line < len(starts) and starts[line] <= at:
            line += 1
        c = text[at]
        if c == "\n":
            at_line_start = True
            at += 1
            continue
        if c in " \t\r\f\v":
            at += 1
            continue
        if text.startswith("//", at):
            end = text.find("\n", at)
            end = len(text) if end < 0 else end
            comments.append((at, end))
            at = end
            continue
        if text.startswith("/*", at):
            end = text.find("*/", at + 2)
            end = len(text) if end < 0 else end + 2
            comments.append((at, end))
            at = end
            continue
        if c == "#" and at_line_start:
            end = _directive_end(text, at)
            _track_condition(text[at + 1:end].strip(), conditions)
            at = end
            continue
        at_line_start = False
        token = _one_token(text, at, line)
        token.skipped = "debug" in conditions
        tokens.append(token)
        at = token.end
    _mark_static_asserts(tokens)
    return tokens, comments


def _track_condition(directive, conditions):
    """Keeps `conditions`, one entry per open #if: "debug" for a block that only a
    debug build compiles, "release" for one whose #else is such a block, "" else."""
    words = directive.split(None, 1)
    if not words:
        return
    keyword = words[0]
    if keyword in ("if", "ifdef", "ifndef"):
        if DEBUG_ONLY.match(directive):
            conditions.append("debug")
        elif RELEASE_ONLY.match(directive):
            conditions.append("release")
        else:
            conditions.append("")
    elif keyword in ("else", "elif") and conditions:
        flipped = {"debug": "", "release": "debug"}
        conditions[-1] = flipped.get(conditions[-1], "") if keyword == "else" else ""
    elif keyword == "endif" and conditions:
        conditions.pop()


def _one_token(text, at, line):
    for kind, pattern in (("string", RAW_STRING), ("string", STRING), ("char", CHAR)):
        m = pattern.match(text, at)
        if m:
            return Token(kind, m.group(0), at, m.end(), line)
    m = IDENT.match(text, at)
    if m:
        return Token("ident", m.group(0), at, m.end(), line)
    m = NUMBER.match(text, at)
    if m and m.end() > at:
        return Token("number", m.group(0), at, m.end(), line)
    for p in PUNCTUATORS:
        if text.startswith(p, at):
            return Token("punct", p, at, at + len(p), line)
    return Token("punct", text[at], at, at + 1, line)


def _mark_static_asserts(tokens):
    """static_assert(...) and every assert(...) statement: compile-time checks, and
    checks that a release build drops."""
    i = 0
    while i < len(tokens):
        if tokens[i].kind == "ident" and tokens[i].text in ("static_assert", "assert"):
            j = i
            while j < len(tokens) and tokens[j].text != ";":
                tokens[j].skipped = True
                j += 1
            if j < len(tokens):
                tokens[j].skipped = True
            i = j
        i += 1

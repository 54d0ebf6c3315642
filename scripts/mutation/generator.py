"""The single-change faults of one C++ file, each a Mutant: one span of the original
text replaced. The mechanical operators (mutation/operators.py) change an operator,
a constant, a statement, a call's result or its arguments; the slips
(mutation/slips.py) are the faults developers make: a failure left unchecked, a
member of a set left out, a neighbouring Win32 call or flag, a term of a printed
formula, an early return.
"""
import bisect
import hashlib
from dataclasses import dataclass

from mutation import operators, slips
from mutation.lexer import tokenize
from mutation.structure import contexts, functions

MECHANICAL_KINDS = ("relational", "arithmetic", "constant", "drop", "call", "swap")
SLIP_KINDS = slips.KINDS
KINDS = MECHANICAL_KINDS + SLIP_KINDS
OUTSIDE_FUNCTIONS = "-"


@dataclass
class Mutant:
    path: str         # relative to the source root, with forward slashes
    start: int        # the replaced span [start, end) of the original text
    end: int
    replacement: str
    line: int         # 1-based line of the span's start
    kind: str         # one of KINDS
    change: str       # what it does, as shown to people and in the equivalents list
    fingerprint: str  # of the content of the lines the span touches
    occurrence: int = 1  # among the file's mutants of the same fingerprint and change
    function: str = OUTSIDE_FUNCTIONS  # the function whose body holds the span
    in_function: int = 1  # among the function's mutants of the same fingerprint and change

    @property
    def key(self):
        """The key of the equivalents list's older lines: the occurrence counts in
        the whole file."""
        change = self.change if self.occurrence == 1 else f"{self.change} @{self.occurrence}"
        return (self.path, self.fingerprint, change)

    @property
    def function_key(self):
        """The key of its lines now: the function, and the occurrence in it."""
        change = self.change if self.in_function == 1 else f"{self.change} @{self.in_function}"
        return (self.path, self.function, self.fingerprint, change)

    def where(self):
        return f"{self.path}:{self.line}"

    def apply(self, text):
        return text[:self.start] + self.replacement + text[self.end:]


def fingerprint(text, start, end):
    """A hash of the whole lines that [start, end) touches, blanks collapsed, so that
    it stays the same when lines move or are re-indented."""
    first = text.rfind("\n", 0, start) + 1
    last = text.find("\n", end)
    last = len(text) if last < 0 else last
    content = " ".join(text[first:last].split())
    return hashlib.sha1(content.encode()).hexdigest()[:10]


def mutants_of(path, text, text_makers=None):
    """Every mutant of one file, in the order of their places in it. `text_makers`:
    the names of the calls that make text of their arguments (slips.text_makers);
    by default those this file declares."""
    tokens, _ = tokenize(text)
    inside = contexts(tokens)
    owners, in_lambda = functions(tokens)
    if text_makers is None:
        text_makers = slips.text_makers([text])
    found = operators.mechanical(text, tokens, inside)
    found += slips.slips(text, tokens, inside, owners, in_lambda, text_makers)
    starts = [t.start for t in tokens]
    made, seen, seen_in = [], {}, {}
    for start, end, replacement, kind, change in sorted(found, key=lambda m: (m[0], m[1], m[4])):
        fp = fingerprint(text, start, end)
        n = seen[(fp, change)] = seen.get((fp, change), 0) + 1
        at = bisect.bisect_right(starts, start) - 1
        owner = owners[at] if at >= 0 else None
        function = owner.name if owner else OUTSIDE_FUNCTIONS
        k = seen_in[(function, fp, change)] = seen_in.get((function, fp, change), 0) + 1
        made.append(Mutant(path, start, end, replacement, text.count("\n", 0, start) + 1,
                           kind, change, fp, n, function, k))
    return made

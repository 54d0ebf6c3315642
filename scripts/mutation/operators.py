"""The single-change faults of one C++ file.

Each mutant replaces one span of the original text: an operator, a constant, a
statement (dropped), a call taken as succeeding, or two neighbouring arguments of a
call (swapped). The product's code is clang-formatted, and the generator leans on
that: a binary operator stands between spaces, so `a < b` is a comparison while
`static_cast<T>(x)`, `template <typename T>`, `const char* p` and `-x` are not.
"""
import hashlib
from dataclasses import dataclass
from decimal import Decimal

from mutation.lexer import CHAR, NUMBER, tokenize

RELATIONAL = {"<": ["<=", ">="], "<=": ["<", ">"], ">": [">=", "<="], ">=": [">", "<"],
              "==": ["!="], "!=": ["=="]}
ARITHMETIC = {"+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"],
              "+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="]}
BOOLEANS = {"true": "false", "false": "true"}
KEYWORDS = set("""if for while do switch return break continue else case default goto const
    static constexpr auto unsigned signed int char bool float double void long short struct
    class enum using typedef namespace template typename extern volatile register inline
    sizeof alignof decltype new delete throw try catch operator static_cast const_cast
    reinterpret_cast dynamic_cast true false nullptr this""".split())
ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
STATEMENT_AFTER = {";", "{", "}", ")", "else", ":"}
OPENERS = {"(": ")", "[": "]", "{": "}"}


@dataclass
class Mutant:
    path: str         # relative to the source root, with forward slashes
    start: int        # the replaced span [start, end) of the original text
    end: int
    replacement: str
    line: int         # 1-based line of the span's start
    kind: str         # relational, arithmetic, constant, drop, call, swap
    change: str       # what it does, as shown to people and in the equivalents list
    fingerprint: str  # of the content of the lines the span touches
    occurrence: int = 1  # among the file's mutants of the same fingerprint and change

    @property
    def key(self):
        change = self.change if self.occurrence == 1 else f"{self.change} @{self.occurrence}"
        return (self.path, self.fingerprint, change)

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


def one_line(text, limit=60):
    text = " ".join(text.split())
    return text if len(text) <= limit else text[:limit - 3] + "..."


def mutants_of(path, text):
    """Every mutant of one file, in the order of their places in it."""
    tokens, _ = tokenize(text)
    contexts = _contexts(tokens)
    found = []
    found += _operator_mutants(text, tokens)
    found += _constant_mutants(tokens)
    found += _statement_mutants(text, tokens, contexts)
    found += _call_mutants(text, tokens, contexts)
    made = []
    seen = {}
    for start, end, replacement, kind, change in sorted(found, key=lambda m: (m[0], m[1], m[4])):
        fp = fingerprint(text, start, end)
        n = seen[(fp, change)] = seen.get((fp, change), 0) + 1
        made.append(Mutant(path, start, end, replacement, text.count("\n", 0, start) + 1,
                           kind, change, fp, n))
    return made


def _contexts(tokens):
    """For each token, whether it lies in a function body (and not in a braced
    initializer there)."""
    stack, inside = [], []
    for i, t in enumerate(tokens):
        if t.text == "{" and t.kind == "punct":
            stack.append(_brace_kind(tokens, i, stack))
        elif t.text == "}" and t.kind == "punct" and stack:
            stack.pop()
        inside.append(bool(stack) and stack[-1] in ("func", "block"))
    return inside


def _brace_kind(tokens, i, stack):
    prev = tokens[i - 1].text if i > 0 else ""
    if stack and stack[-1] == "init":
        return "init"
    if any(kind in ("func", "block") for kind in stack):
        return "block" if prev in STATEMENT_AFTER | {"do"} else "init"
    if prev == ")" or (prev in ("const", "noexcept") and tokens[i - 2].text == ")"):
        return "func"
    if prev == "namespace" or (i > 1 and tokens[i - 2].text == "namespace") or prev == '"C"':
        return "ns"
    return "other"


def _spaced(text, t):
    return t.start > 0 and text[t.start - 1] in " \t\n" and text[t.end:t.end + 1] in (
        " ", "\t", "\n")


def _operator_mutants(text, tokens):
    out = []
    for t in tokens:
        if t.skipped or t.kind != "punct" or not _spaced(text, t):
            continue
        for table, kind in ((RELATIONAL, "relational"), (ARITHMETIC, "arithmetic")):
            for other in table.get(t.text, []):
                out.append((t.start, t.end, other, kind, f"`{t.text}` -> `{other}`"))
    return out


def constant_changes(literal):
    """The replacements of a number literal: 0 and 1 swapped (1 also to 2), any other
    integer one more and one less, a decimal fraction one more and one less in its
    last digit."""
    m = NUMBER.fullmatch(literal)
    if not m:
        return []
    body, suffix = m.group(1).replace("'", ""), m.group(2)
    if body[:2] in ("0x", "0X"):
        value = int(body, 16)
        digits = len(body) - 2
        alternatives = [v for v in (value + 1, value - 1) if 0 <= v <= 0xFFFFFFFF]
        return [f"{body[:2]}{v:0{digits}X}{suffix}" for v in alternatives]
    if "e" in body.lower():
        return []
    if "." in body:
        value = Decimal(body)
        if value == 0:
            return ["1.0" + suffix]
        if value == 1:
            return ["0.0" + suffix]
        places = len(body.split(".")[1])
        step = Decimal(1).scaleb(-places) if places else Decimal(1)
        return [f"{v:.{places}f}{'.' if not places else ''}{suffix}"
                for v in (value + step, value - step) if v >= 0]
    if len(body) > 1 and body.startswith("0"):
        return []  # octal: none in our code
    value = int(body)
    alternatives = {0: [1], 1: [0, 2]}.get(value, [value + 1, value - 1])
    return [f"{v}{suffix}" for v in alternatives]


ESCAPES = {"\\0": 0, "\\n": 10, "\\r": 13, "\\t": 9, "\\v": 11, "\\f": 12, "\\'": 39,
           "\\\\": 92}


def char_changes(literal):
    """A plain character literal one code more and one less."""
    if not CHAR.fullmatch(literal) or not literal.startswith("'"):
        return []
    inner = literal[1:-1]
    if len(inner) == 1:
        value = ord(inner)
    elif inner in ESCAPES:
        value = ESCAPES[inner]
    elif inner.startswith("\\x"):
        value = int(inner[2:], 16)
    else:
        return []
    out = []
    for v in (value + 1, value - 1):
        if 0 <= v < 128:
            c = chr(v)
            out.append(f"'{c}'" if c.isprintable() and c not in "'\\" else f"'\\x{v:02X}'")
    return out


def _constant_mutants(tokens):
    out = []
    for t in tokens:
        if t.skipped:
            continue
        if t.kind == "number":
            changes = constant_changes(t.text)
        elif t.kind == "char":
            changes = char_changes(t.text)
        elif t.kind == "ident" and t.text in BOOLEANS:
            changes = [BOOLEANS[t.text]]
        else:
            continue
        out += [(t.start, t.end, c, "constant", f"`{t.text}` -> `{c}`") for c in changes]
    return out


def _closing(tokens, i):
    """The index of the bracket that closes the one at i."""
    depth = 0
    for j in range(i, len(tokens)):
        if tokens[j].text in OPENERS:
            depth += 1
        elif tokens[j].text in OPENERS.values():
            depth -= 1
            if depth == 0:
                return j
    return len(tokens) - 1


def _statement_end(tokens, i):
    """The index of the ';' that ends the statement beginning at i, or None where a
    brace comes first (a compound or control statement)."""
    j = i
    while j < len(tokens):
        text = tokens[j].text
        if text == ";":
            return j
        if text == "{" or text == "}":
            return None
        j = _closing(tokens, j) + 1 if text in ("(", "[") else j + 1
    return None


def _chain_end(tokens, i):
    """After a name such as a::b.c->d beginning at i: the index of the token after it."""
    j = i + 1
    while j + 1 < len(tokens) and tokens[j].text in ("::", ".", "->") and \
            tokens[j + 1].kind == "ident":
        j += 2
    return j


def _expression_statement(tokens, i, end):
    """Whether tokens[i:end+1] is a statement that can go without a trace: a call, an
    assignment, an increment, a break, a continue or a bare return."""
    first = tokens[i]
    if first.text in ("++", "--"):
        return "statement"
    if first.text in ("break", "continue") or (first.text == "return" and end == i + 1):
        return "statement"
    if first.kind != "ident" or first.text in KEYWORDS:
        return None
    j = _chain_end(tokens, i)
    follow = tokens[j].text if j < len(tokens) else ""
    if follow == "(" and _closing(tokens, j) == end - 1:
        return "call"
    if follow in ("(", "[", "++", "--") or follow in ASSIGNMENTS:
        return "statement"
    return None


def _statement_mutants(text, tokens, contexts):
    out = []
    for i, t in enumerate(tokens):
        if t.skipped or not contexts[i] or i == 0:
            continue
        if tokens[i - 1].line == t.line or tokens[i - 1].text not in STATEMENT_AFTER:
            continue
        end = _statement_end(tokens, i)
        if end is None or any(x.skipped for x in tokens[i:end + 1]):
            continue
        what = _expression_statement(tokens, i, end)
        if what is None:
            continue
        start, stop = t.start, tokens[end].end
        source = text[start:stop]
        # An empty block in its place: no empty-body warning, and the lines stay.
        replacement = "{}" + "\n" * source.count("\n")
        kind = "drop"
        out.append((start, stop, replacement, kind, f"drop {what} `{one_line(source)}`"))
    return out


def _call_mutants(text, tokens, contexts):
    out = []
    for i, t in enumerate(tokens):
        if t.skipped or not contexts[i] or t.kind != "ident" or t.text in KEYWORDS:
            continue
        if i + 1 >= len(tokens) or tokens[i + 1].text != "(":
            continue
        # The whole name, as in EngineApi.WaitMs or std::memcpy.
        first = i
        while first > 1 and tokens[first - 1].text in (".", "->", "::") and \
                tokens[first - 2].kind == "ident":
            first -= 2
        before = tokens[first - 1]
        if before.kind == "ident" and before.text not in KEYWORDS:
            continue  # a declaration
        close = _closing(tokens, i + 1)
        if any(x.skipped for x in tokens[first:close + 1]):
            continue
        out += _as_true(text, tokens, first, close)
        out += _swaps(text, tokens, first, i, close)
    return out


def _as_true(text, tokens, i, close):
    """A call whose result is a condition, taken as true without calling it."""
    before = tokens[i - 1].text
    after = tokens[close + 1].text if close + 1 < len(tokens) else ""
    condition = before == "(" and after == ")" and i > 1 and tokens[i - 2].text in (
        "if", "while") and _closing(tokens, i - 1) == close + 1
    # Only where the call's value is itself the operand: not in `f(x) == y`.
    if after not in ("&&", "||", ")", ";", "?"):
        return []
    if not (before in ("&&", "||", "!") or condition or
            (before in ("(", "=", "return") and after in ("&&", "||"))):
        return []
    call = text[tokens[i].start:tokens[close].end]
    return [(tokens[i].start, tokens[close].end, "true", "call",
             f"`{one_line(call)}` -> `true`")]


def _arguments(tokens, open_at, close):
    """The token index ranges [first, last] of the call's arguments."""
    args, first, j = [], open_at + 1, open_at + 1
    while j < close:
        if tokens[j].text in OPENERS:
            j = _closing(tokens, j) + 1
            continue
        if tokens[j].text == ",":
            args.append((first, j - 1))
            first = j + 1
        j += 1
    if first < close:
        args.append((first, close - 1))
    return args


def _literal_kind(tokens, first, last):
    if first != last:
        return None
    t = tokens[first]
    if t.kind in ("string", "char"):
        return t.kind
    return "null" if t.text == "nullptr" else None


def _swaps(text, tokens, first, i, close):
    out = []
    args = _arguments(tokens, i + 1, close)
    name = text[tokens[first].start:tokens[i].end]
    for (a0, a1), (b0, b1) in zip(args, args[1:]):
        a = text[tokens[a0].start:tokens[a1].end]
        b = text[tokens[b0].start:tokens[b1].end]
        # A text, a character or a null pointer swapped with something else would
        # not compile (or would say nothing): the same kind of literal on both sides.
        literal = [_literal_kind(tokens, a0, a1), _literal_kind(tokens, b0, b1)]
        if a == b or literal[0] != literal[1]:
            continue
        between = text[tokens[a1].end:tokens[b0].start]
        out.append((tokens[a0].start, tokens[b1].end, b + between + a, "swap",
                    f"swap `{one_line(a, 30)}`, `{one_line(b, 30)}` of {name}"))
    return out

"""The mechanical single-change faults of one C++ file: an operator, a constant, a
statement (dropped), a call taken as succeeding, or two neighbouring arguments of a
call (swapped).
"""
from decimal import Decimal

from mutation.lexer import CHAR, NUMBER
from mutation.structure import (KEYWORDS, arguments, closing, expression_statement, name_start,
                                one_line, spaced, statement_end, statement_starts)

RELATIONAL = {"<": ["<=", ">="], "<=": ["<", ">"], ">": [">=", "<="], ">=": [">", "<"],
              "==": ["!="], "!=": ["=="]}
ARITHMETIC = {"+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"],
              "+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="]}
BOOLEANS = {"true": "false", "false": "true"}


def mechanical(text, tokens, inside):
    """The mechanical mutants of a file's tokens, as (start, end, replacement, kind,
    change); `inside` tells for each token whether it lies in a function body."""
    return (_operator_mutants(text, tokens) + _constant_mutants(tokens) +
            _statement_mutants(text, tokens, inside) + _call_mutants(text, tokens, inside))


def _operator_mutants(text, tokens):
    out = []
    for t in tokens:
        if t.skipped or t.kind != "punct" or not spaced(text, t):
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


def _statement_mutants(text, tokens, inside):
    out = []
    for i in statement_starts(tokens, inside):
        t = tokens[i]
        end = statement_end(tokens, i)
        if end is None or any(x.skipped for x in tokens[i:end + 1]):
            continue
        what = expression_statement(tokens, i, end)
        if what is None:
            continue
        start, stop = t.start, tokens[end].end
        source = text[start:stop]
        # An empty block in its place: no empty-body warning, and the lines stay.
        replacement = "{}" + "\n" * source.count("\n")
        kind = "drop"
        out.append((start, stop, replacement, kind, f"drop {what} `{one_line(source)}`"))
    return out


def _call_mutants(text, tokens, inside):
    out = []
    for i, t in enumerate(tokens):
        if t.skipped or not inside[i] or t.kind != "ident" or t.text in KEYWORDS:
            continue
        if i + 1 >= len(tokens) or tokens[i + 1].text != "(":
            continue
        first = name_start(tokens, i)  # the whole name, as in EngineApi.WaitMs
        before = tokens[first - 1]
        if before.kind == "ident" and before.text not in KEYWORDS:
            continue  # a declaration
        close = closing(tokens, i + 1)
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
        "if", "while") and closing(tokens, i - 1) == close + 1
    # Only where the call's value is itself the operand: not in `f(x) == y`.
    if after not in ("&&", "||", ")", ";", "?"):
        return []
    if not (before in ("&&", "||", "!") or condition or
            (before in ("(", "=", "return") and after in ("&&", "||"))):
        return []
    call = text[tokens[i].start:tokens[close].end]
    return [(tokens[i].start, tokens[close].end, "true", "call",
             f"`{one_line(call)}` -> `true`")]


def _literal_kind(tokens, first, last):
    if first != last:
        return None
    t = tokens[first]
    if t.kind in ("string", "char"):
        return t.kind
    return "null" if t.text == "nullptr" else None


def _swaps(text, tokens, first, i, close):
    out = []
    args = arguments(tokens, i + 1, close)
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

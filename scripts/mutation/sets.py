"""Two slips over chains of operands (mutation/structure.py's `chain`):

- member: one member left out of a set of alternatives, an `||` or `&&` chain, a
  mask of flags (`A | B | C`), a switch's cases that share a body, or a character
  of a string that a call searches (`strchr(" \\t", c)`);
- printed: one term changed in a formula whose result is printed: a term dropped, a
  variable of a neighbouring formula for one of its own, or the result one off.

A formula counts as printed when it is an argument (at any depth) of a call that
makes text, of a call that is given a stream, or of a `<<` chain into a stream; or
when it sets a variable that is later printed so in the same function. A value
written into a markup attribute (`x="..."`) is a coordinate drawn, not printed.
"""
import re

from mutation.structure import (CLOSERS, OPENERS, arguments, chain, closing, one_line, spaced,
                                statement_end, statement_starts)

SET_OPERATORS = ("||", "&&", "|")
CHARACTER_SEARCHES = {"strchr", "wcschr", "strpbrk", "wcspbrk", "strspn", "wcsspn", "strcspn",
                      "wcscspn", "find_first_of", "find_first_not_of", "find_last_of",
                      "find_last_not_of"}
ESCAPED = re.compile(r"\\x[0-9A-Fa-f]+|\\[0-7]{1,3}|\\.|.", re.DOTALL)

ARITHMETIC = ("+", "-", "*", "/", "%")
# Calls that make text of their arguments, beside those the code declares so.
BUILTIN_MAKERS = {"snprintf", "sprintf", "printf", "fprintf", "fputs", "to_string",
                  "to_wstring", "string", "wstring"}
BUILTIN_STREAMS = {"stdout", "stderr", "cout", "cerr"}
STREAM_WORDS = {"ostream", "ofstream", "ostringstream", "stringstream", "wostream", "FILE"}
ATTRIBUTE_OPENS = re.compile(r'=\\"')
RETURNS_TEXT = re.compile(
    r"^\s*(?:static\s+|inline\s+|virtual\s+)*(?:const\s+)?"
    r"(?:std::w?string|Json|nlohmann::(?:ordered_)?json)\s+(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\(",
    re.MULTILINE)


def text_makers(texts):
    """The names of the calls that make text: the functions that `texts` declare as
    returning a string or a JSON value, and the C library's and std's own."""
    names = set(BUILTIN_MAKERS)
    for text in texts:
        names.update(RETURNS_TEXT.findall(text))
    return frozenset(names)


def members(text, tokens):
    out, grouped = [], set()
    for i, t in enumerate(tokens):
        if t.skipped:
            continue
        if t.text in SET_OPERATORS:
            out += _chain_members(text, tokens, i)
        elif t.text == "case" and i not in grouped:
            labels = _case_group(tokens, i)
            grouped.update(first for first, _ in labels)
            # Each label goes with the blanks after it: the next label or the body
            # takes its place.
            for a, b in labels if len(labels) > 1 else []:
                label = one_line(text[tokens[a].start:tokens[b].end], 40)
                out.append((tokens[a].start, tokens[b + 1].start, "", "member",
                            f"`{label}` left out of its cases"))
        elif t.kind == "string":
            out += _searched_characters(tokens, i)
    return out


def _left_out(text, tokens, parts, kind, change, keep_first=False):
    """Each of `parts` ([first, last] token ranges, one after another) left out."""
    out = []
    for n, (a, b) in enumerate(parts):
        if n == 0 and keep_first:
            continue
        if n == 0:
            start, end = tokens[a].start, tokens[parts[1][0]].start
        else:
            start, end = tokens[parts[n - 1][1]].end, tokens[b].end
        member = one_line(text[tokens[a].start:tokens[b].end], 40)
        out.append((start, end, "", kind, change.format(member)))
    return out


def _chain_members(text, tokens, i):
    found = chain(text, tokens, i)
    if found is None or found[1][0] != i:
        return []
    operands = found[0]
    if any(t.skipped for t in tokens[operands[0][0]:operands[-1][1] + 1]):
        return []
    return _left_out(text, tokens, operands, "member",
                     "`{}` left out of a `" + tokens[i].text + "` chain")


def _case_group(tokens, i):
    """The labels `case X:` that follow one another from i, as [case, colon] ranges."""
    labels = []
    while i < len(tokens) and tokens[i].text == "case" and not tokens[i].skipped:
        j = i
        while j < len(tokens) and tokens[j].text != ":":
            j = closing(tokens, j) + 1 if tokens[j].text in OPENERS else j + 1
        labels.append((i, j))
        i = j + 1
    return labels


def _searched_characters(tokens, i):
    """A string that a call searches for any of its characters: each character
    left out."""
    t = tokens[i]
    if tokens[i - 1].text not in ("(", ","):
        return []
    j, depth = i - 1, 0
    while j > 0:
        if tokens[j].text in CLOSERS:
            depth += 1
        elif tokens[j].text in OPENERS:
            if depth == 0:
                break
            depth -= 1
        j -= 1
    if j <= 0 or tokens[j].text != "(" or tokens[j - 1].text not in CHARACTER_SEARCHES:
        return []
    quote = t.text.index('"')
    units = ESCAPED.findall(t.text[quote + 1:-1])
    out = []
    for n, unit in enumerate(units if len(units) > 1 else []):
        rest = "".join(units[:n] + units[n + 1:])
        out.append((t.start, t.end, f'{t.text[:quote + 1]}{rest}"', "member",
                    f"`{unit}` left out of `{t.text}`"))
    return out


def printed(text, tokens, inside, owners, makers):
    printing = _printing(text, tokens, inside, owners, makers)
    formulas = []
    for i, t in enumerate(tokens):
        if t.text not in ARITHMETIC or t.skipped or not inside[i]:
            continue
        found = chain(text, tokens, i)
        if found is None or found[1][0] != i:
            continue
        operands, ops = found
        a, b = operands[0][0], operands[-1][1]
        if _makes_text(tokens, a, b, makers) or any(x.skipped for x in tokens[a:b + 1]):
            continue
        if a in printing or _sets_printed(tokens, a, owners, printing):
            formulas.append((operands, ops))
    variables = [(a, text[tokens[a].start:tokens[b].end], owners[a])
                 for operands, _ in formulas for a, b in operands if _is_variable(tokens, a, b)]
    out = []
    for operands, ops in formulas:
        out += _formula_changes(text, tokens, operands, ops, variables, owners)
    return out


def _formula_changes(text, tokens, operands, ops, variables, owners):
    a, b = operands[0][0], operands[-1][1]
    formula = one_line(text[tokens[a].start:tokens[b].end], 40)
    additive = tokens[ops[0]].text in ("+", "-")
    out = _left_out(text, tokens, operands, "printed",
                    "term `{}` dropped from `" + formula + "`",
                    keep_first=tokens[ops[0]].text not in ("+", "*"))
    for first, last in operands:
        if not _is_variable(tokens, first, last):
            continue
        own = text[tokens[first].start:tokens[last].end]
        others = [(abs(at - first), name) for at, name, owner in variables
                  if owner is owners[first] and name != own]
        if others:
            other = min(others)[1]
            out.append((tokens[first].start, tokens[last].end, other, "printed",
                        f"`{own}` -> `{other}` in `{formula}`"))
    inner = (tokens[a - 1].text in ("+", "-") and spaced(text, tokens[a - 1])) or \
        (tokens[b + 1].text in ("+", "-") and spaced(text, tokens[b + 1]))
    if additive or not inner:
        for step in ("+ 1", "- 1"):
            out.append((tokens[b].start, tokens[b].end, f"{tokens[b].text} {step}", "printed",
                        f"`{formula}` {step}"))
    return out


def _is_variable(tokens, a, b):
    words = tokens[a:b + 1]
    return words[0].kind == "ident" and all(
        t.kind == "ident" or t.text in (".", "->", "::") for t in words) and \
        not words[0].text.isupper()


def _makes_text(tokens, a, b, makers):
    """Whether the chain is one of text (a string joined to others), not of numbers."""
    return any(t.kind in ("string", "char") or
               (t.text in makers and j + 1 <= b and tokens[j + 1].text == "(")
               for j, t in enumerate(tokens[a:b + 1], a))


def _printing(text, tokens, inside, owners, makers):
    """The indices of the tokens whose value is printed: those inside a call that
    makes text or is given a stream, and those of a `<<` chain into a stream."""
    streams = set(BUILTIN_STREAMS)
    for i, t in enumerate(tokens):
        if t.text in STREAM_WORDS:
            j = i + 1
            while j < len(tokens) and tokens[j].text in ("&", "*", "const"):
                j += 1
            if j < len(tokens) and tokens[j].kind == "ident":
                streams.add(tokens[j].text)
    # The functions here that draw markup: a stream given to one is no printing.
    drawers = {owners[i].name.split("::")[-1] for i, t in enumerate(tokens)
               if t.kind == "string" and owners[i] and ATTRIBUTE_OPENS.search(t.text)}
    printing, stack = set(), []
    for i, t in enumerate(tokens):
        if t.text in CLOSERS and stack:
            stack.pop()
        if stack and stack[-1]:
            printing.add(i)
        if t.text in OPENERS:
            callee = tokens[i - 1].text if i > 0 else ""
            here = t.text == "(" and (callee in makers or callee not in drawers and any(
                a == b and tokens[a].text in streams
                for a, b in arguments(tokens, i, closing(tokens, i))))
            stack.append(here or bool(stack and stack[-1]))
    drawn = set()
    for i in statement_starts(tokens, inside):
        if tokens[i].text in streams or tokens[i].text == "std" and \
                tokens[i + 2].text in streams:
            end = statement_end(tokens, i)
            if end is not None and any(x.text == "<<" for x in tokens[i:end]):
                printing.update(range(i, end))
                drawn.update(_attribute_values(tokens, i, end))
    return printing - drawn


def _attribute_values(tokens, first, end):
    """In a `<<` chain: the tokens of each item written inside a markup attribute
    (after `"<line x1=\\""` and before its closing quote), a coordinate drawn."""
    drawn, inside, start, j = [], False, first, first
    while j <= end:
        if tokens[j].text in ("(", "["):
            j = closing(tokens, j)
        elif tokens[j].text in ("<<", ";"):
            item = tokens[start:j]
            if len(item) == 1 and item[0].kind in ("string", "char"):
                inside ^= item[0].text.count('\\"') % 2 == 1
            elif inside:
                drawn += range(start, j)
            start = j + 1
        j += 1
    return drawn


def _sets_printed(tokens, a, owners, printing):
    """Whether the formula at `a` sets a variable (`v = ...`, `T v = ...`, `v += ...`)
    that is printed later in the same function."""
    j, depth = a - 1, 0
    while j > 0 and not (depth == 0 and tokens[j].text in (";", "{", "}")):
        if tokens[j].text in CLOSERS:
            depth += 1
        elif tokens[j].text in OPENERS:
            depth = max(0, depth - 1)
        j -= 1
    k = j + 1
    while k < a and tokens[k].text not in ("=", "+=", "-="):
        k += 1
    if k >= a or tokens[k - 1].kind != "ident":
        return False
    name = tokens[k - 1].text
    return any(tokens[x].text == name and owners[x] is owners[a] for x in printing if x > a)

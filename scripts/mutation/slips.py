"""The faults developers slip into, beside the mechanical ones:

- unchecked: a check of a platform call's failure dropped (the call still made), or
  the flag its failure branch sets, or its way out, left out;
- member: one member left out of a set of alternatives (mutation/sets.py);
- neighbour: a Win32 call or flag written for a near neighbour that compiles too;
- printed: one term of a formula whose result is printed changed (mutation/sets.py);
- early: a return before a statement that does something.
"""
from mutation import sets
from mutation.platform import (CALL_NEIGHBOURS, FAILURE_METHODS, FAILURE_VALUES, INCLUDES_WINDOWS,
                               STREAM_TYPES, flag_neighbours, platform_calls)
from mutation.structure import (KEYWORDS, arguments, chain_end, closing, expression_statement,
                                name_start, one_line, statement_end, statement_starts)

KINDS = ("unchecked", "member", "neighbour", "printed", "early")
text_makers = sets.text_makers


def slips(text, tokens, inside, owners, in_lambda, makers):
    """The slips of a file's tokens, as (start, end, replacement, kind, change)."""
    found = (_unchecked(text, tokens, inside, owners) + sets.members(text, tokens) +
             _neighbours(text, tokens, inside) +
             sets.printed(text, tokens, inside, owners, makers) +
             _early_returns(text, tokens, inside, owners, in_lambda))
    seen, out = set(), []
    for m in found:
        if m[:3] not in seen:
            seen.add(m[:3])
            out.append(m)
    return out


def _calls_in(text, tokens, first, last, is_platform):
    """The platform calls among tokens[first:last+1], as (name start, name, close)."""
    found = []
    for j in range(first, last + 1):
        t = tokens[j]
        if t.kind != "ident" or j + 1 > last or tokens[j + 1].text != "(":
            continue
        start = name_start(tokens, j)
        if tokens[start - 1].text in (".", "->"):
            continue
        name = "".join(x.text for x in tokens[start:j + 1])
        if is_platform(name):
            found.append((start, name, closing(tokens, j + 1)))
    return found


def _watched(text, tokens, inside, owners, is_platform):
    """Per function: the variables that hold a platform call's result, or a file
    stream, from the statement that sets them on."""
    watched = {}
    for i in statement_starts(tokens, inside):
        end = statement_end(tokens, i)
        if end is None:
            continue
        names = watched.setdefault(id(owners[i]), {})
        eq = next((j for j in range(i, end) if tokens[j].text == "="), None)
        if eq is not None and tokens[eq - 1].kind == "ident":
            if _calls_in(text, tokens, eq + 1, end, is_platform):
                target = tokens[name_start(tokens, eq - 1):eq]
                names.setdefault("".join(x.text for x in target), i)
            continue
        for j in range(i, min(end, i + 4)):
            if tokens[j].text in STREAM_TYPES and tokens[j + 1].kind == "ident":
                names.setdefault(tokens[j + 1].text, i)
    return watched


def _mentions(tokens, first, last, names, since):
    """The watched variables that tokens[first:last+1] read, set before `since`."""
    found = []
    for j in range(first, last + 1):
        if tokens[j].kind != "ident" or tokens[j - 1].text in (".", "->", "::"):
            continue
        end = chain_end(tokens, j)
        name = "".join(x.text for x in tokens[j:end])
        if names.get(name, len(tokens)) < since and tokens[end].text != "(":
            found.append(name)
    return found


def _polarity(tokens, first, last):
    """Whether a condition holds on failure ("failure"), on success ("success"), or
    neither can be told: from how its parts compare, outside the calls' arguments."""
    parts, start, j = [], first, first
    while j <= last:
        if tokens[j].text in ("(", "["):
            j = closing(tokens, j)
        elif tokens[j].text in ("&&", "||"):
            parts.append((start, j - 1))
            start = j + 1
        j += 1
    parts.append((start, last))
    seen = set()
    for a, b in parts:
        words = _outside_calls(tokens, a, b)
        if words[0] == "!" or FAILURE_METHODS & set(words) or \
                any(w in ("==", "<", "<=") for w in words) and any(w in FAILURE_VALUES for w in words):
            seen.add("failure")
        elif "!=" in words and any(w in FAILURE_VALUES for w in words):
            seen.add("success")
        elif not any(w in ("==", "!=", "<", "<=", ">", ">=") for w in words):
            seen.add("success")
    return "failure" if "failure" in seen else "success" if seen else None


def _outside_calls(tokens, a, b):
    words, j = [], a
    while j <= b:
        words.append(tokens[j].text)
        j = closing(tokens, j) if tokens[j].text == "(" and tokens[j - 1].kind == "ident" else j
        j += 1
    return words


def _branch(tokens, after):
    """The statements of the branch that begins at `after`: [first, last] ranges."""
    if tokens[after].text != "{":
        end = statement_end(tokens, after)
        return [(after, end)] if end is not None else []
    close, found, j = closing(tokens, after), [], after + 1
    while j < close:
        end = statement_end(tokens, j)
        if end is None or end > close:
            return found
        found.append((j, end))
        j = end + 1
    return found


def _unchecked(text, tokens, inside, owners):
    is_platform = platform_calls(text, {f.name for f in owners if f is not None})
    watched = _watched(text, tokens, inside, owners, is_platform)
    out, conditions = [], set()
    for i, t in enumerate(tokens):
        if t.text not in ("if", "while") or t.skipped or not inside[i] or \
                tokens[i + 1].text != "(":
            continue
        close = closing(tokens, i + 1)
        conditions.update(range(i + 1, close + 1))
        first, last = i + 2, close - 1
        if t.text == "while" or any(x.text == ";" or x.skipped for x in tokens[first:close]):
            continue
        calls = _calls_in(text, tokens, first, last, is_platform)
        outer = [name for start, name, _ in calls
                 if not any(a < start <= b for a, _, b in calls)]
        what = outer + _mentions(
            tokens, first, last, watched.get(id(owners[i]), {}), i)
        polarity = _polarity(tokens, first, last) if what else None
        if polarity is None:
            continue
        cond = text[tokens[first].start:tokens[last].end]
        holds = "false" if polarity == "failure" else "true"
        whose = ", ".join(dict.fromkeys(what))
        out.append((tokens[first].start, tokens[last].end,
                    f"(static_cast<void>({cond}), {holds})", "unchecked",
                    f"check of {whose} dropped: `{one_line(cond, 40)}` taken as {holds}"))
        if polarity == "failure":
            out += _left_out(text, tokens, _branch(tokens, close + 1), whose)
    for start, name, close in _calls_in(text, tokens, 0, len(tokens) - 1, is_platform):
        if start in conditions or not inside[start]:
            continue
        before, after = tokens[start - 1].text, tokens[close + 1].text
        if (before in ("&&", "||", "!") and after in ("&&", "||", ")", ";", "?")) or \
                after in ("&&", "||"):
            call = text[tokens[start].start:tokens[close].end]
            out.append((tokens[start].start, tokens[close].end, f"({call}, true)", "unchecked",
                        f"failure of {name} unchecked: `{one_line(call, 40)}` taken as done"))
    return out


def _left_out(text, tokens, statements, whose):
    """In a failure branch: each flag it sets to a value, and its way out where it
    does more, left out."""
    out = []
    for first, end in statements:
        words = [x.text for x in tokens[first:end]]
        flag = len(words) >= 3 and words[-2] == "=" and tokens[first].kind == "ident"
        way_out = words[0] in ("return", "break", "continue") and len(statements) > 1
        if flag or way_out:
            source = text[tokens[first].start:tokens[end].end]
            out.append((tokens[first].start, tokens[end].end, "{}" + "\n" * source.count("\n"),
                        "unchecked", f"failure of {whose}: `{one_line(source, 40)}` left out"))
    return out


def _neighbours(text, tokens, inside):
    if not INCLUDES_WINDOWS.search(text):
        return []
    out = []
    for i, t in enumerate(tokens):
        if t.skipped or t.kind != "ident" or tokens[i - 1].text in (".", "->", "::"):
            continue
        if t.text in CALL_NEIGHBOURS and tokens[i + 1].text == "(" and inside[i] and \
                not (tokens[i - 1].kind == "ident" and tokens[i - 1].text not in KEYWORDS):
            close = closing(tokens, i + 1)
            args = [text[tokens[a].start:tokens[b].end] for a, b in arguments(tokens, i + 1, close)]
            call = text[t.start:tokens[close].end]
            for form in CALL_NEIGHBOURS[t.text]:
                try:
                    other = form.format(*args)
                except IndexError:
                    continue
                out.append((t.start, tokens[close].end, other, "neighbour",
                            f"`{one_line(call, 40)}` -> `{one_line(other, 40)}`"))
        for other in flag_neighbours(t.text):
            out.append((t.start, t.end, other, "neighbour", f"`{t.text}` -> `{other}`"))
    return out


def _early_returns(text, tokens, inside, owners, in_lambda):
    out = []
    for i in statement_starts(tokens, inside):
        owner = owners[i]
        if owner is None or in_lambda[i] or owner.returns == "unknown" or owner.noreturn:
            continue
        if tokens[i - 1].text not in (";", "{", "}", ":"):
            continue  # the body of an if, a loop or an else: a return there is no slip
        end = statement_end(tokens, i)
        if end is None or tokens[i].text in ("return", "break", "continue") or \
                expression_statement(tokens, i, end) is None:
            continue
        back = "return;" if owner.returns == "void" else "return {};"
        source = text[tokens[i].start:tokens[end].end]
        out.append((tokens[i].start, tokens[i].end, f"{back} {tokens[i].text}", "early",
                    f"`{back}` before `{one_line(source, 40)}`"))
    return out

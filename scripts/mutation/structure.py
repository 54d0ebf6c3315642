"""What the mutant generator knows of a C++ file's shape, over its tokens: brackets,
statements, calls, the function each token lies in, and the chains of one binary
operator (`a || b || c`, `A | B`, `x + y - z`).

The product's code is clang-formatted, and the helpers lean on that: a binary
operator stands between spaces, so `a < b` is a comparison while
`static_cast<T>(x)`, `template <typename T>`, `const char* p` and `-x` are not.
"""
from dataclasses import dataclass

KEYWORDS = set("""if for while do switch return break continue else case default goto const
    static constexpr auto unsigned signed int char bool float double void long short struct
    class enum using typedef namespace template typename extern volatile register inline
    sizeof alignof decltype new delete throw try catch operator static_cast const_cast
    reinterpret_cast dynamic_cast true false nullptr this""".split())
ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
STATEMENT_AFTER = {";", "{", "}", ")", "else", ":"}
OPENERS = {"(": ")", "[": "]", "{": "}"}
CLOSERS = set(OPENERS.values())
# Words between a function's return type and its name.
CALLING_CONVENTIONS = {"WINAPI", "CALLBACK", "APIENTRY", "__cdecl", "__stdcall", "__fastcall"}

# How tightly each binary operator binds (more binds tighter), as in C++.
PRECEDENCE = {"*": 13, "/": 13, "%": 13, "+": 12, "-": 12, "<<": 11, ">>": 11,
              "<": 9, "<=": 9, ">": 9, ">=": 9, "==": 8, "!=": 8, "&": 7, "^": 6, "|": 5,
              "&&": 4, "||": 3}
# Ends of any expression above the conditional operator.
EXPRESSION_ENDS = {";", ",", "?", ":", "{", "}", "return", "case"} | ASSIGNMENTS


def one_line(text, limit=60):
    text = " ".join(text.split())
    return text if len(text) <= limit else text[:limit - 3] + "..."


def closing(tokens, i):
    """The index of the bracket that closes the one at i."""
    return _match(tokens, i, 1, OPENERS, CLOSERS, len(tokens) - 1)


def opening(tokens, i):
    """The index of the bracket that opens the one closing at i."""
    return _match(tokens, i, -1, CLOSERS, OPENERS, 0)


def _match(tokens, i, step, deeper, shallower, otherwise):
    depth = 0
    for j in range(i, len(tokens) if step > 0 else -1, step):
        if tokens[j].text in deeper:
            depth += 1
        elif tokens[j].text in shallower:
            depth -= 1
            if depth == 0:
                return j
    return otherwise


def spaced(text, t):
    return t.start > 0 and text[t.start - 1] in " \t\n" and text[t.end:t.end + 1] in (
        " ", "\t", "\n")


def statement_end(tokens, i):
    """The index of the ';' that ends the statement beginning at i, or None where a
    brace comes first (a compound or control statement)."""
    j = i
    while j < len(tokens):
        text = tokens[j].text
        if text == ";":
            return j
        if text == "{" or text == "}":
            return None
        j = closing(tokens, j) + 1 if text in ("(", "[") else j + 1
    return None


def chain_end(tokens, i):
    """After a name such as a::b.c->d beginning at i: the index of the token after it."""
    j = i + 1
    while j + 1 < len(tokens) and tokens[j].text in ("::", ".", "->") and \
            tokens[j + 1].kind == "ident":
        j += 2
    return j


def name_start(tokens, i):
    """The index of the first token of the name such as a::b.c->d that ends at i."""
    first = i
    while first > 1 and tokens[first - 1].text in (".", "->", "::") and \
            tokens[first - 2].kind == "ident":
        first -= 2
    return first


def arguments(tokens, open_at, close):
    """The token index ranges [first, last] of the call's arguments."""
    args, first, j = [], open_at + 1, open_at + 1
    while j < close:
        if tokens[j].text in OPENERS:
            j = closing(tokens, j) + 1
            continue
        if tokens[j].text == ",":
            args.append((first, j - 1))
            first = j + 1
        j += 1
    if first < close:
        args.append((first, close - 1))
    return args


def expression_statement(tokens, i, end):
    """Whether tokens[i:end+1] is a statement that can go without a trace: a call, an
    assignment, an increment, a break, a continue or a bare return."""
    first = tokens[i]
    if first.text in ("++", "--"):
        return "statement"
    if first.text in ("break", "continue") or (first.text == "return" and end == i + 1):
        return "statement"
    if first.kind != "ident" or first.text in KEYWORDS:
        return None
    j = chain_end(tokens, i)
    follow = tokens[j].text if j < len(tokens) else ""
    if follow == "(" and closing(tokens, j) == end - 1:
        return "call"
    if follow in ("(", "[", "++", "--") or follow in ASSIGNMENTS:
        return "statement"
    return None


def statement_starts(tokens, contexts):
    """The indices of the tokens that begin a statement on a line of its own inside a
    function body."""
    for i, t in enumerate(tokens):
        if i == 0 or t.skipped or not contexts[i]:
            continue
        if tokens[i - 1].line != t.line and tokens[i - 1].text in STATEMENT_AFTER:
            yield i


def contexts(tokens):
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


@dataclass
class Function:
    name: str        # as written, with its class: "Run::Abandon"
    returns: str     # "void" (also a constructor), "value", or "unknown" (deduced)
    noreturn: bool


def functions(tokens):
    """For each token, the function whose body holds it (None outside any), and
    whether it lies in a lambda's body there."""
    stack, owner, in_lambda = [], [], []
    for i, t in enumerate(tokens):
        if t.text == "{" and t.kind == "punct":
            kinds = [k for k, _, _ in stack]
            kind = _brace_kind(tokens, i, kinds)
            if kind == "func":
                stack.append((kind, _function_at(tokens, i), False))
            else:
                enclosing = stack[-1][1] if stack else None
                lam = bool(stack) and (stack[-1][2] or _lambda_body(tokens, i))
                stack.append((kind, enclosing, lam))
        elif t.text == "}" and t.kind == "punct" and stack:
            stack.pop()
        owner.append(stack[-1][1] if stack else None)
        in_lambda.append(bool(stack) and stack[-1][2])
    return owner, in_lambda


def _lambda_body(tokens, i):
    prev = tokens[i - 1].text
    if prev in ("]", "mutable"):
        return True
    return prev == ")" and opening(tokens, i - 1) > 0 and \
        tokens[opening(tokens, i - 1) - 1].text == "]"


def _function_at(tokens, brace):
    """The function whose body opens at `brace`: its name from the parameter list,
    past a constructor's initializers and a trailing return type."""
    j = brace - 1
    while tokens[j].text in ("const", "noexcept", "override", "final"):
        j -= 1
    while True:
        open_at = opening(tokens, j)
        before = open_at - 1
        if tokens[before].text == "decltype" and tokens[before - 1].text == "->":
            j = before - 2
            continue
        first = name_start(tokens, before)
        if tokens[first - 1].text in (",", ":") and tokens[first - 1].text != "::":
            j = first - 2  # an initializer of a constructor: the one before, or the list
            continue
        break
    if tokens[before].kind == "punct" and tokens[before - 1].text == "operator":
        name = "operator" + tokens[before].text
        first = name_start(tokens, before - 1)
        name = "".join(t.text for t in tokens[first:before - 1]) + name
    else:
        name = "".join(t.text for t in tokens[first:before + 1])
    k = first - 1
    while k > 0 and tokens[k].text in CALLING_CONVENTIONS:
        k -= 1
    header = []
    h = k
    while h >= 0 and tokens[h].text not in (";", "}", "{") and not \
            (tokens[h].text == ":" and h > 0 and tokens[h - 1].text in ("public", "private")):
        header.append(tokens[h].text)
        h -= 1
    typed = k >= 0 and tokens[k].text not in (";", "}", "{", ":", "~") and \
        "::~" not in name and not _constructor(name)
    if any(t in ("->",) for t in tokens[open_at:brace]) or (typed and tokens[k].text == "auto"):
        returns = "unknown"
    elif not typed or tokens[k].text == "void":
        returns = "void"
    else:
        returns = "value"
    return Function(name, returns, "noreturn" in header)


def _constructor(name):
    parts = name.split("::")
    return len(parts) >= 2 and parts[-1] == parts[-2]


def chain(text, tokens, at):
    """The chain of the binary operator at `at` and the others of its precedence that
    stand beside it: (operands as [first, last] token index ranges, operator indices),
    or None when `at` is no spaced binary operator."""
    op = tokens[at]
    level = PRECEDENCE.get(op.text)
    if level is None or op.skipped or not spaced(text, op):
        return None

    def boundary(t):
        if t.text in EXPRESSION_ENDS or t.skipped:
            return True
        p = PRECEDENCE.get(t.text)
        return p is not None and p < level and spaced(text, t)

    first = at - 1
    while first >= 0:
        t = tokens[first]
        if t.text in CLOSERS:
            first = opening(tokens, first) - 1
            continue
        if t.text in OPENERS or boundary(t):
            break
        first -= 1
    last = at + 1
    while last < len(tokens):
        t = tokens[last]
        if t.text in OPENERS:
            last = closing(tokens, last) + 1
            continue
        if t.text in CLOSERS or boundary(t):
            break
        last += 1
    operands, ops, start, depth = [], [], first + 1, 0
    for j in range(first + 1, last):
        t = tokens[j]
        if t.text in OPENERS:
            depth += 1
        elif t.text in CLOSERS:
            depth -= 1
        elif depth == 0 and PRECEDENCE.get(t.text) == level and spaced(text, t):
            operands.append((start, j - 1))
            ops.append(j)
            start = j + 1
    operands.append((start, last - 1))
    if any(a > b for a, b in operands):
        return None
    return operands, ops


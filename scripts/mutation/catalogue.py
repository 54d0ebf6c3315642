"""Which mutants there are, which are run, and which are marked equivalent."""
import os
import random
import re

from mutation.generator import KINDS, MECHANICAL_KINDS, SLIP_KINDS, mutants_of
from mutation.slips import text_makers

PRODUCT_FOLDERS = ("engine", "native", "settings", "behaviour", "plugin")
# The simulator's parts whose verdicts modders trust: its account, report, run and host.
SIMULATOR_FOLDERS = ("sim/account", "sim/report", "sim/run", "sim/host")
SAMPLED_FOLDERS = PRODUCT_FOLDERS + SIMULATOR_FOLDERS
# Where the calls that make text are declared: the sampled code and what it includes.
DECLARING_FOLDERS = PRODUCT_FOLDERS + ("sim",)
SOURCE_ENDINGS = (".cpp", ".h")
EQUIVALENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "equivalent.txt")
# The default draw of make mutants.
DEFAULT_STRATA = "product=50,simulator=50,new=50"


def source_files(root, folders):
    """The C++ files of `folders` under `root`, as sorted relative paths."""
    found = []
    for folder in folders:
        for where, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith(SOURCE_ENDINGS):
                    found.append(os.path.relpath(os.path.join(where, name), root))
    return sorted(p.replace(os.sep, "/") for p in found)


def product_files(root):
    return source_files(root, PRODUCT_FOLDERS)


def sampled_files(root):
    return source_files(root, SAMPLED_FOLDERS)


def read_source(path):
    # newline="" keeps CR LF as it is, so that offsets are those of the file's bytes.
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def all_mutants(root, files=None):
    makers = text_makers(read_source(os.path.join(root, p))
                         for p in source_files(root, DECLARING_FOLDERS))
    made = []
    for path in files or sampled_files(root):
        made += mutants_of(path, read_source(os.path.join(root, path)), makers)
    return made


def area(path):
    """The folder a file counts under: engine, ..., plugin, sim/account, ..."""
    parts = path.split("/")
    return "/".join(parts[:2]) if parts[0] == "sim" else parts[0]


# What each stratum holds, and what its draw is spread over.
STRATA = {
    "product": (lambda m: m.kind in MECHANICAL_KINDS and area(m.path) in PRODUCT_FOLDERS,
                lambda m: area(m.path)),
    "simulator": (lambda m: m.kind in MECHANICAL_KINDS and area(m.path) in SIMULATOR_FOLDERS,
                  lambda m: area(m.path)),
    "new": (lambda m: m.kind in SLIP_KINDS, lambda m: m.kind),
    "all": (lambda m: True, lambda m: area(m.path)),
}
for _kind in KINDS:
    STRATA[_kind] = (lambda m, k=_kind: m.kind == k, lambda m: area(m.path))


def parse_strata(spec):
    """"product=50,simulator=50,new=50" as [(name, count)]; "kinds=10" stands for ten
    of each kind. Raises ValueError on anything else."""
    strata = []
    for part in filter(None, (p.strip() for p in spec.split(","))):
        name, _, count = part.partition("=")
        if not count.isdigit():
            raise ValueError(f"{part!r}: not NAME=COUNT")
        names = KINDS if name == "kinds" else (name,)
        for n in names:
            if n not in STRATA:
                raise ValueError(f"{n!r}: not one of kinds, {', '.join(STRATA)}")
            strata.append((n, int(count)))
    if not strata:
        raise ValueError("no stratum")
    return strata


def sample(mutants, strata, seed):
    """From each stratum in turn its count of the mutants not drawn yet, with `seed`,
    spread over the stratum's groups (folders, or kinds): to each group a share in
    proportion to its mutants, at least one. The drawn, in a shuffled order."""
    rng = random.Random(seed)
    chosen, taken = [], set()
    for name, count in strata:
        holds, group_of = STRATA[name]
        pool = [m for m in mutants if holds(m) and id(m) not in taken]
        drawn = spread(pool, count, group_of, rng)
        taken.update(id(m) for m in drawn)
        chosen += drawn
    rng.shuffle(chosen)
    return chosen


def spread(mutants, count, group_of, rng):
    if count >= len(mutants):
        return list(mutants)
    groups = {}
    for m in mutants:
        groups.setdefault(group_of(m), []).append(m)
    if count < len(groups):
        return rng.sample(mutants, count)
    shares = {name: 1 for name in groups}
    rest = count - len(groups)
    if rest > 0:
        wanted = {n: rest * len(g) / len(mutants) for n, g in groups.items()}
        for n in groups:
            shares[n] += int(wanted[n])
        left = count - sum(shares.values())
        for n in sorted(groups, key=lambda n: (int(wanted[n]) - wanted[n], n))[:left]:
            shares[n] += 1
    # A group smaller than its share gives the rest to the largest groups.
    spare = sum(max(0, shares[n] - len(g)) for n, g in groups.items())
    for n in sorted(groups, key=lambda n: (-len(groups[n]), n)):
        shares[n] = min(shares[n], len(groups[n]))
        extra = min(spare, len(groups[n]) - shares[n])
        shares[n] += extra
        spare -= extra
    chosen = []
    for name in sorted(groups):
        chosen += rng.sample(groups[name], shares[name])
    return chosen


FP = r"[0-9a-f]{10}"
# file | function | fingerprint | change | reason, and the older file | fingerprint |
# change | reason, whose occurrence counts in the whole file.
# A change quotes code between backticks, which may hold a "|" (an `||` chain, a mask);
# the reason after it may hold one too.
CHANGE = r"(?P<change>(?:`[^`]*`|[^|`])+?)"
LIST_LINE = re.compile(rf"^(?P<path>[^|]+?)\s*\|\s*(?P<function>[^|]+?)\s*\|\s*(?P<fp>{FP})\s*\|"
                       rf"\s*{CHANGE}\s*\|\s*(?P<reason>.+)$")
OLD_LIST_LINE = re.compile(rf"^(?P<path>[^|]+?)\s*\|\s*(?P<fp>{FP})\s*\|\s*{CHANGE}"
                           r"\s*\|\s*(?P<reason>.+)$")


def load_equivalents(path=EQUIVALENTS):
    """The hand-made list: key -> reason, a key being a mutant's function_key, or its
    key for a line of the older form. Raises ValueError on a line that is no entry."""
    marked = {}
    if not os.path.exists(path):
        return marked
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = LIST_LINE.match(line)
            if m:
                marked[(m["path"].strip(), m["function"], m["fp"], m["change"])] = m["reason"]
                continue
            m = OLD_LIST_LINE.match(line)
            if not m:
                raise ValueError(f"{path}:{number}: not 'file | function | fingerprint | "
                                 "change | reason'")
            marked[(m["path"].strip(), m["fp"], m["change"])] = m["reason"]
    return marked


def marked_key(mutant, marked):
    """The key by which the list marks the mutant, or None."""
    for key in (mutant.function_key, mutant.key):
        if key in marked:
            return key
    return None


def list_line(mutant, reason="REASON"):
    """The mutant as a line of the equivalents list."""
    path, function, fp, change = mutant.function_key
    return f"{path} | {function} | {fp} | {change} | {reason}"


def rekey(mutants, path=EQUIVALENTS):
    """Rewrites the list's lines of the older form in the form of now, where they
    match a mutant; returns (rewritten, left as they were)."""
    by_key = {m.key: m for m in mutants}
    lines, rewritten, left = [], 0, 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = None if LIST_LINE.match(line.rstrip("\n")) else OLD_LIST_LINE.match(line.rstrip("\n"))
            if m and (m["path"].strip(), m["fp"], m["change"]) in by_key:
                line = list_line(by_key[(m["path"].strip(), m["fp"], m["change"])], m["reason"]) + "\n"
                rewritten += 1
            elif m:
                left += 1
            lines.append(line)
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(lines)
    return rewritten, left


def select(mutants, wanted):
    """The mutants that one of `wanted` names: FILE (all of its mutants), FILE:LINE or
    FILE:LINE:TEXT (TEXT a piece of the change, backticks left out)."""
    chosen = []
    for m in mutants:
        for name in wanted:
            parts = name.split(":", 2)
            if parts[0] != m.path or len(parts) > 1 and parts[1] != str(m.line):
                continue
            if len(parts) == 3 and parts[2].replace("`", "") not in m.key[2].replace("`", ""):
                continue
            chosen.append(m)
            break
    return chosen

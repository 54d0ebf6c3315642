"""Which mutants there are, which are run, and which are marked equivalent."""
import os
import random
import re

from mutation.operators import mutants_of

PRODUCT_FOLDERS = ("engine", "native", "settings", "behaviour", "plugin")
SOURCE_ENDINGS = (".cpp", ".h")
EQUIVALENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "equivalent.txt")


def product_files(root):
    """The product's C++ files under `root`, as sorted relative paths."""
    found = []
    for folder in PRODUCT_FOLDERS:
        for where, _, files in os.walk(os.path.join(root, folder)):
            for name in files:
                if name.endswith(SOURCE_ENDINGS):
                    found.append(os.path.relpath(os.path.join(where, name), root))
    return sorted(p.replace(os.sep, "/") for p in found)


def read_source(path):
    # newline="" keeps CR LF as it is, so that offsets are those of the file's bytes.
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def all_mutants(root, files=None):
    made = []
    for path in files or product_files(root):
        made += mutants_of(path, read_source(os.path.join(root, path)))
    return made


def sample(mutants, count, seed):
    """`count` of the mutants, drawn with `seed`: from each product folder a share in
    proportion to its mutants, at least one, so that every folder is in a run."""
    rng = random.Random(seed)
    if count >= len(mutants):
        return list(mutants)
    groups = {}
    for m in mutants:
        groups.setdefault(m.path.split("/")[0], []).append(m)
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
    chosen = []
    for name in sorted(groups):
        chosen += rng.sample(groups[name], min(shares[name], len(groups[name])))
    rng.shuffle(chosen)
    return chosen


LIST_LINE = re.compile(r"^(?P<path>[^|]+?)\s*\|\s*(?P<fp>[0-9a-f]{10})\s*\|\s*(?P<change>.+?)"
                       r"\s*\|\s*(?P<reason>.+)$")


def load_equivalents(path=EQUIVALENTS):
    """The hand-made list: mutant key -> reason. Raises ValueError on a line that is
    not an entry."""
    marked = {}
    if not os.path.exists(path):
        return marked
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            m = LIST_LINE.match(line)
            if not m:
                raise ValueError(f"{path}:{number}: not 'file | fingerprint | change | reason'")
            marked[(m["path"].strip(), m["fp"], m["change"])] = m["reason"]
    return marked


def list_line(mutant, reason="REASON"):
    """The mutant as a line of the equivalents list."""
    path, fp, change = mutant.key
    return f"{path} | {fp} | {change} | {reason}"


def select(mutants, wanted):
    """The mutants that one of `wanted`, each FILE:LINE or FILE:LINE:TEXT, names (TEXT
    a piece of the change, backticks left out)."""
    chosen = []
    for m in mutants:
        for name in wanted:
            parts = name.split(":", 2)
            if len(parts) < 2 or parts[0] != m.path or parts[1] != str(m.line):
                continue
            if len(parts) == 3 and parts[2].replace("`", "") not in m.key[2].replace("`", ""):
                continue
            chosen.append(m)
            break
    return chosen

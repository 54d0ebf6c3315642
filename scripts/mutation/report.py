"""The score of a run, by kind of mutant and by part of the code, and its survivors."""
from mutation.catalogue import PRODUCT_FOLDERS, area, list_line
from mutation.generator import KINDS, SLIP_KINDS


def score(results):
    """(killed, survived, timeouts, stillborn) of a run's results."""
    outcomes = [r["outcome"] for _, r in results]
    timeouts = outcomes.count("timeout")
    killed = outcomes.count("killed") + timeouts
    return killed, outcomes.count("survived"), timeouts, outcomes.count("stillborn")


def ratio(killed, survived):
    return f"{100 * killed / (killed + survived):.0f}%" if killed + survived else "-"


def stratum(mutant):
    if mutant.kind in SLIP_KINDS:
        return "new"
    return "product" if area(mutant.path) in PRODUCT_FOLDERS else "simulator"


def table(results, marked, group_of, names):
    """Lines of a table: per group, its mutants' outcomes and the seconds each took."""
    lines = [f"  {'':11} {'run':>4} {'killed':>6} {'survived':>8} {'stillborn':>9} "
             f"{'equivalent':>10} {'score':>5} {'s each':>6}"]
    for name in names:
        mine = [(m, r) for m, r in results if group_of(m) == name]
        equivalent = sum(1 for m, _ in marked if group_of(m) == name)
        if not mine and not equivalent:
            continue
        killed, survived, _, stillborn = score(mine)
        each = sum(r["seconds"] for _, r in mine) / len(mine) if mine else 0
        lines.append(f"  {name:11} {len(mine):4} {killed:6} {survived:8} {stillborn:9} "
                     f"{equivalent:10} {ratio(killed, survived):>5} {each:6.0f}")
    return lines


def print_summary(results, marked, source, seed, drawn, of, seconds):
    """`marked`: (mutant, reason) of the drawn mutants that the equivalents list holds."""
    killed, survived, timeouts, stillborn = score(results)
    print()
    print(f"Mutation score {ratio(killed, survived)}: {killed} killed of {killed + survived} "
          f"(killed / (killed + survived)); {source}, seed {seed}, {drawn} of {of} mutants, "
          f"{seconds / 60:.0f} min")
    print(f"  killed     {killed:4}" + (f"  ({timeouts} by a timeout)" if timeouts else ""))
    print(f"  survived   {survived:4}")
    print(f"  stillborn  {stillborn:4}  (did not build; neither killed nor survived)")
    print(f"  equivalent {len(marked):4}  (marked in scripts/mutation/equivalent.txt; not run)")
    not_run = drawn - len(marked) - len(results)
    if not_run:
        print(f"  not run    {not_run:4}  (the workers stopped)")
    print("By stratum (product and simulator: their mechanical mutants; new: the slips):")
    print("\n".join(table(results, marked, stratum, ("product", "simulator", "new"))))
    print("By kind:")
    print("\n".join(table(results, marked, lambda m: m.kind, KINDS)))
    survivors = sorted((m for m, r in results if r["outcome"] == "survived"),
                       key=lambda m: (m.path, m.line, m.start))
    if survivors:
        print("Survivors (file:line, function, the change; below it, its line for the "
              "equivalents list):")
        for m in survivors:
            print(f"  {m.where()}  {m.function}  {m.kind}: {m.change}")
            print(f"      {list_line(m)}")
    if marked:
        print("Equivalent, not run:")
        for m, reason in sorted(marked, key=lambda x: (x[0].path, x[0].line)):
            print(f"  {m.path}  {m.function}  {m.change}: {reason}")

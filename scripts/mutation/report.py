"""The score of a run and its survivors."""
from mutation.catalogue import list_line


def score(results):
    """(killed, survived, timeouts, stillborn) of a run's results."""
    outcomes = [r["outcome"] for _, r in results]
    timeouts = outcomes.count("timeout")
    killed = outcomes.count("killed") + timeouts
    return killed, outcomes.count("survived"), timeouts, outcomes.count("stillborn")


def print_summary(results, marked, source, seed, drawn, of, seconds):
    """`marked`: key -> reason of the drawn mutants that the equivalents list holds."""
    killed, survived, timeouts, stillborn = score(results)
    judged = killed + survived
    ratio = f"{100 * killed / judged:.0f}%" if judged else "none"
    print()
    print(f"Mutation score {ratio}: {killed} killed of {judged} "
          f"(killed / (killed + survived)); {source}, seed {seed}, {drawn} of {of} mutants, "
          f"{seconds / 60:.0f} min")
    print(f"  killed     {killed:4}" + (f"  ({timeouts} by a timeout)" if timeouts else ""))
    print(f"  survived   {survived:4}")
    print(f"  stillborn  {stillborn:4}  (did not build; neither killed nor survived)")
    print(f"  equivalent {len(marked):4}  (marked in scripts/mutation/equivalent.txt; not run)")
    not_run = drawn - len(marked) - len(results)
    if not_run:
        print(f"  not run    {not_run:4}  (the workers stopped)")
    survivors = sorted((m for m, r in results if r["outcome"] == "survived"),
                       key=lambda m: (m.path, m.line, m.start))
    if survivors:
        print("Survivors (file:line, the change; below it, its line for the equivalents list):")
        for m in survivors:
            print(f"  {m.where()}  {m.key[2]}")
            print(f"      {list_line(m)}")
    if marked:
        print("Equivalent, not run:")
        for key, reason in sorted(marked.items()):
            print(f"  {key[0]}  {key[2]}: {reason}")

#!/usr/bin/env python3
"""A mutation run over the product's code and the simulator's (make mutants).

Makes single-change faults of engine/, native/, settings/, behaviour/, plugin/ and
of the simulator's account, report, run and host: mechanical ones, and the slips
developers make (scripts/mutation/slips.py). Draws a seeded sample of them, stratum
by stratum, and runs the test suite against each in worker trees of its own (copies
of this tree in a temporary folder, each with a release build and Wine prefixes of
its own), several side by side. Prints each mutant's outcome, then the score and
every survivor. The tree it is run from is only read; the worker trees are removed at
the end, also when the run is interrupted.

    scripts/mutants.py [--strata S] [--seed S] [--jobs J]   a sampled run
    scripts/mutants.py --only FILE[:LINE[:CHANGE]] ...      just these mutants
    scripts/mutants.py --list [FILE...]                     the mutants, not run
    scripts/mutants.py --dry-run [--strata S] [--seed S]    the mutants a run would draw
    scripts/mutants.py --rekey                              the equivalents list's older
                                                            lines rewritten with functions

A mutant is killed when a test fails, also by running out of time (a mutant may loop
for ever); it survives when the whole suite passes; it is stillborn when it does not
build, and counts then neither way. The mutants listed with a reason in
scripts/mutation/equivalent.txt change nothing a test could observe: they are not
run, and count neither way either.
"""
import argparse
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from mutation import catalogue, worker  # noqa: E402
from mutation.generator import KINDS  # noqa: E402
from mutation.report import print_summary  # noqa: E402


def arguments():
    env = os.environ.get
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--strata", default=env("MUTANTS_STRATA") or catalogue.DEFAULT_STRATA,
                   help="mutants drawn from each stratum, as NAME=COUNT,...: product and "
                        "simulator (their mechanical mutants), new (the slips), all, a kind, "
                        "or kinds (COUNT of each kind) (MUTANTS_STRATA, default "
                        f"{catalogue.DEFAULT_STRATA})")
    p.add_argument("--seed", type=int, default=int(env("MUTANTS_SEED") or 1),
                   help="seed of the draw (MUTANTS_SEED, default 1)")
    p.add_argument("--jobs", type=int, default=int(env("MUTANTS_JOBS") or 6),
                   help="processes at once (MUTANTS_JOBS, default 6): jobs/2 worker trees "
                        "that build and test two at a time")
    p.add_argument("--timeout", type=int, default=120,
                   help="seconds a single test may take (default 120; the longest takes about 25 the first time, when it makes a Wine prefix of its own)")
    p.add_argument("--source", default=os.path.dirname(HERE), help="the tree to mutate")
    p.add_argument("--workdir", default=env("MUTANTS_DIR") or tempfile.gettempdir(),
                   help="where the worker trees are made (MUTANTS_DIR)")
    p.add_argument("--only", action="append", metavar="FILE[:LINE[:CHANGE]]",
                   help="run just the mutants named, not a sample")
    p.add_argument("--kind", action="append", choices=KINDS,
                   help="with --only or --list: just the mutants of this kind")
    p.add_argument("--run-equivalent", action="store_true",
                   help="run mutants of the equivalents list too (they should survive)")
    p.add_argument("--list", nargs="*", metavar="FILE",
                   help="print the mutants (of the files given, else of all) and stop")
    p.add_argument("--dry-run", action="store_true",
                   help="print the mutants that the run would draw, and stop")
    p.add_argument("--rekey", action="store_true",
                   help="rewrite the equivalents list's lines of the older form (file | "
                        "fingerprint | change | reason) with their functions, and stop")
    p.add_argument("--serve", metavar="TREE", help=argparse.SUPPRESS)
    p.add_argument("--serve-jobs", type=int, default=2, help=argparse.SUPPRESS)
    args = p.parse_args()
    try:
        args.strata = catalogue.parse_strata(args.strata)
    except ValueError as e:
        p.error(f"--strata: {e}")
    return args


class Tree:
    """One worker tree and its worker process."""

    def __init__(self, root, index, jobs, test_timeout):
        self.dir = os.path.join(root, f"w{index}")
        self.src = os.path.join(self.dir, "src")
        self.prefix = os.path.join(self.dir, "wineprefix")
        self.log = os.path.join(self.dir, "worker.log")
        self.name = f"w{index}"
        self.jobs = jobs
        self.test_timeout = test_timeout
        self.proc = None
        self.state = "waiting"

    def start(self):
        """Builds the tree, starts its worker and returns the suite's first run."""
        if not worker.build_tree(self.src, self.jobs, self.log, self.tell):
            return {"baseline": "stillborn", "note": f"the build failed (see {self.log})"}
        self.tell("running the suite once as it is")
        cmd = [os.path.join(self.src, "scripts", "wine-env.sh"), self.prefix, sys.executable,
               os.path.abspath(__file__), "--serve", self.src, "--serve-jobs", str(self.jobs),
               "--timeout", str(self.test_timeout)]
        env = dict(os.environ, ZARVOK_WINE_SERVERS=str(self.jobs))
        with open(self.log, "ab") as log:
            self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=log, env=env, text=True,
                                         start_new_session=True)
        return self.receive()

    def tell(self, state):
        self.state = state

    def ask(self, job):
        self.proc.stdin.write(json.dumps(job) + "\n")
        self.proc.stdin.flush()
        return self.receive()

    def receive(self):
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError(f"worker {self.name} ended (see {self.log})")
        return json.loads(line)

    def stop(self, now=False):
        """Ends the worker, everything it started and its wineservers: once it has
        finished its mutant, or `now`."""
        if self.proc is None:
            return
        try:
            if now:
                os.killpg(self.proc.pid, signal.SIGTERM)
            else:
                self.proc.stdin.close()
            self.proc.wait(timeout=10 if now else 30)
        except (OSError, subprocess.TimeoutExpired):
            pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()
        for i in range(1, self.jobs + 1):
            prefix = self.prefix if i == 1 else f"{self.prefix}.{i}"
            if os.path.isdir(prefix):
                subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                               capture_output=True)
        self.proc = None


def describe_source(source):
    def git(*args):
        return subprocess.run(["git", "-C", source, *args], capture_output=True,
                              text=True).stdout.strip()
    commit = git("rev-parse", "--short", "HEAD") or "no commit"
    return commit + (" with uncommitted changes" if git("status", "--porcelain") else "")


def choose(args, mutants):
    if args.only:
        return [m for m in catalogue.select(mutants, args.only)
                if not args.kind or m.kind in args.kind]
    return catalogue.sample(mutants, args.strata, args.seed)


class Run:
    """The results, printed as they come."""

    def __init__(self, total):
        self.total = total
        self.results = []
        self.lock = threading.Lock()

    def record(self, mutant, result, tree):
        with self.lock:
            self.results.append((mutant, result))
            tests = ", ".join(result["failed"][:3])
            extra = "; ".join(x for x in (tests, result["note"]) if x)
            print(f"[{len(self.results):3}/{self.total}] {result['outcome']:9} {mutant.kind:10} "
                  f"{mutant.where()}  {mutant.key[2]}  "
                  f"({tree}, {result['seconds']:.0f} s{'; ' + extra if extra else ''})",
                  flush=True)


# The room the worker trees leave on their disk, which other work on the machine
# shares: below it the run stops rather than fill the disk.
DISK_FREE_LEAST = 8 << 30


def work(tree, jobs, run, failures, least=DISK_FREE_LEAST):
    while True:
        free = shutil.disk_usage(tree.dir).free
        if free < least:
            failures.append(f"{tree.name}: stopped, with {free / (1 << 30):.1f} GiB left on the "
                            f"disk of {tree.dir} (it leaves {least / (1 << 30):.0f} GiB)")
            return
        try:
            mutant = jobs.get_nowait()
        except queue.Empty:
            return
        job = {"id": id(mutant), "path": mutant.path, "start": mutant.start, "end": mutant.end,
               "replacement": mutant.replacement,
               "expect": catalogue.read_source(os.path.join(tree.src, mutant.path))[
                   mutant.start:mutant.end]}
        try:
            run.record(mutant, tree.ask(job), tree.name)
        except (RuntimeError, OSError, ValueError) as e:
            jobs.put(mutant)
            failures.append(str(e))
            return


def start_trees(trees, failures, every=20):
    """Builds every tree and starts its worker, side by side, saying every `every`
    seconds how far each has got; the trees whose suite passes as it is."""
    ready = []
    began = time.monotonic()

    def one(tree):
        try:
            first = tree.start()
        except (RuntimeError, OSError) as e:
            tree.tell("failed")
            failures.append(str(e))
            return
        if first.get("baseline") == "survived":
            tree.tell("ready")
            print(f"{tree.name}: built in {(time.monotonic() - began) / 60:.0f} min; the suite "
                  f"passes in {first['seconds']:.0f} s", flush=True)
            ready.append(tree)
        else:
            tree.tell("failed")
            failed = ", ".join(first.get("failed", [])) or first.get("note", "")
            failures.append(f"{tree.name}: the suite does not pass without a mutant: {failed}")

    print(f"Building {len(trees)} worker trees (a release build and a first run of the suite "
          "each; some minutes)", flush=True)
    threads = [threading.Thread(target=one, args=(t,), daemon=True) for t in trees]
    for t in threads:
        t.start()

    def say():
        states = ", ".join(f"{t.name} {t.state}" for t in trees)
        print(f"  {time.monotonic() - began:4.0f} s: {states}", flush=True)
    wait_all(threads, every, say)
    return ready


def wait_all(threads, every=None, say=None):
    # Joined a second at a time, so that an interrupt reaches the main thread.
    last = time.monotonic()
    for t in threads:
        while t.is_alive():
            t.join(1)
            if say and time.monotonic() - last >= every:
                last = time.monotonic()
                say()


def main():
    args = arguments()
    if args.serve:
        worker.serve(args.serve, args.serve_jobs, args.timeout)
        return 0
    if args.list is not None:
        for m in catalogue.all_mutants(args.source, args.list or None):
            if args.kind and m.kind not in args.kind:
                continue
            print(f"{m.where():32} {m.kind:10} {catalogue.list_line(m, '')}")
        return 0
    if args.dry_run:
        for m in sorted(choose(args, catalogue.all_mutants(args.source)),
                        key=lambda m: (m.kind, m.path, m.line)):
            print(f"{m.where():32} {m.kind:10} {m.function:28} {m.key[2]}")
        return 0
    if args.rekey:
        done, left = catalogue.rekey(catalogue.all_mutants(args.source))
        print(f"mutants: {done} lines of {catalogue.EQUIVALENTS} rewritten with their functions; "
              f"{left} of the older form match no mutant of this code and stay as they are")
        return 0
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    began = time.monotonic()
    workers = max(1, args.jobs // 2)
    per_tree = max(1, args.jobs // workers)
    root = tempfile.mkdtemp(prefix="zarvok-mutants.", dir=args.workdir)
    trees = [Tree(root, i + 1, per_tree, args.timeout) for i in range(workers)]
    interrupted = False
    try:
        # One snapshot of the sources, then copies of it: every tree holds the same bytes.
        source = describe_source(args.source)
        worker.copy_tree(args.source, trees[0].src)
        for t in trees[1:]:
            shutil.copytree(trees[0].src, t.src, symlinks=True)
        mutants = catalogue.all_mutants(trees[0].src)
        chosen = choose(args, mutants)
        marked = catalogue.load_equivalents()
        stale = set(marked) - {m.key for m in mutants} - {m.function_key for m in mutants}
        if stale:
            print(f"mutants: {len(stale)} entries of the equivalents list match no mutant of "
                  f"this code (their lines changed): {sorted(stale)}", file=sys.stderr)
        skipped = [] if args.run_equivalent else [
            m for m in chosen if catalogue.marked_key(m, marked)]
        to_run = [m for m in chosen if m not in skipped]
        drawn = "the mutants named" if args.only else ", ".join(f"{n} {c}" for n, c in args.strata)
        print(f"Mutation run of {source}: {len(chosen)} of {len(mutants)} mutants ({drawn}; "
              f"seed {args.seed}), {len(skipped)} marked equivalent; {workers} worker trees of "
              f"{per_tree} jobs in {root}", flush=True)
        failures = []
        ready = start_trees(trees, failures)
        run = Run(len(to_run))
        jobs = queue.Queue()
        for m in to_run:
            jobs.put(m)
        threads = [threading.Thread(target=work, args=(t, jobs, run, failures), daemon=True)
                   for t in ready]
        for t in threads:
            t.start()
        wait_all(threads)
        for line in failures:
            print(f"mutants: {line}", file=sys.stderr)
        print_summary(run.results, [(m, marked[catalogue.marked_key(m, marked)]) for m in skipped],
                      source, args.seed, len(chosen), len(mutants), time.monotonic() - began)
        return 0 if ready and len(run.results) == len(to_run) else 2
    except KeyboardInterrupt:
        interrupted = True
        print("mutants: interrupted; removing the worker trees", file=sys.stderr)
        return 130
    finally:
        for t in trees:
            t.stop(now=interrupted)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

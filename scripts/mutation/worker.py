"""A worker tree: a copy of the sources with a configured build of its own, in which
mutants are applied one at a time, built by ninja (which rebuilds only what the
changed file reaches), tested by ctest and taken out again.

The worker process runs inside scripts/wine-env.sh, so that its Wine prefixes and
their wineservers stay up across mutants; it reads one mutant a line on stdin and
answers each with a line of JSON on stdout.
"""
import glob
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import time
from dataclasses import dataclass, field

from mutation.catalogue import read_source

PRESET = "win32"
BUILD = "build"
# Tests that no change to the product can fail: one compares two builds of the same
# sources with each other (two builds of the plugin a mutant), the others test this
# tool, and read the product's files only as text.
BLIND_TESTS = ["release_reproducible", "mutation_tool", "mutation_slips"]
FAILED_TEST = re.compile(r"^\s*\d+ - (\S+) \((.+)\)\s*$")
# The largest file a build or a test may write. The suite writes none above 512 MiB; a
# mutant may make the simulator write a trace without end (a loop that never waits),
# which would fill the disk that other work shares: its writer is ended instead
# (SIGXFSZ), and the test fails.
FILE_SIZE_LIMIT = 1 << 30


def copy_tree(source, dest):
    """The files git knows in `source` (tracked, or new and not ignored), as they are
    in the working tree now, copied to `dest`."""
    listed = subprocess.run(
        ["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout.decode().split("\0")
    for name in sorted(set(n for n in listed if n)):
        origin = os.path.join(source, name)
        if not os.path.lexists(origin):
            continue  # deleted in the working tree
        target = os.path.join(dest, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(origin, target, follow_symlinks=False)


NINJA_STEP = re.compile(r"^\[(\d+)/(\d+)\]")


def build_tree(tree, jobs, log, tell=lambda state: None):
    """Configures and builds the tree's release build; False on failure. Tells how far
    it has got, as "configuring" and "building 120/452", as it goes."""
    steps = (("configuring", ["cmake", "--preset", PRESET, "-B", BUILD]),
             ("building", ["cmake", "--build", BUILD, "-j", str(jobs)]))
    with open(log, "ab") as out:
        for state, cmd in steps:
            tell(state)
            if run_told(cmd, tree, out, lambda step: tell(f"{state} {step}")):
                return False
    return True


def run_told(cmd, cwd, out, tell):
    """Runs cmd with its output into `out`, telling each ninja step ("12/452") it
    prints; returns its exit code."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    for line in proc.stdout:
        out.write(line)
        m = NINJA_STEP.match(line.decode(errors="replace"))
        if m:
            tell(f"{m[1]}/{m[2]}")
    return proc.wait()


@dataclass
class Result:
    outcome: str  # killed, timeout (killed too), survived, stillborn
    seconds: float = 0.0
    failed: list = field(default_factory=list)
    note: str = ""


# The process groups of the commands running now, for end_running.
RUNNING = set()


def end_running(*_):
    """On SIGTERM: the running commands ended with all they started, then the worker."""
    for group in list(RUNNING):
        try:
            os.killpg(group, signal.SIGKILL)
        except ProcessLookupError:
            pass
    os._exit(1)


def limit_file_size(limit=FILE_SIZE_LIMIT):
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))


def run_group(cmd, cwd, timeout, file_limit=FILE_SIZE_LIMIT):
    """Runs cmd in a process group of its own, writing no file larger than
    `file_limit`; afterwards nothing of that group is left, whatever the command
    started. Returns (returncode or None on timeout, output)."""
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            start_new_session=True, preexec_fn=lambda: limit_file_size(file_limit))
    RUNNING.add(proc.pid)
    try:
        output, _ = proc.communicate(timeout=timeout)
        code = proc.returncode
    except subprocess.TimeoutExpired:
        code = None
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        RUNNING.discard(proc.pid)
    if code is None:
        output, _ = proc.communicate()
    return code, output.decode(errors="replace")


def first_failure(output):
    """GoogleTest's first failed check in a test's output, else its first error."""
    lines = output.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Failure"):
            detail = next((x.strip() for x in lines[i + 1:i + 4] if x.strip()), "")
            return f"{line.strip().rsplit('/', 1)[-1]} {detail}"[:160]
    return first_error(output)


def first_error(output):
    for line in output.splitlines():
        if "error:" in line or "Error " in line:
            return line.strip()[:200]
    return output.strip().splitlines()[-1][:200] if output.strip() else ""


class Runner:
    """Applies, builds and tests one mutant at a time in one tree."""

    def __init__(self, tree, build_cmd, test_cmd, timeout, after_timeout=None,
                 file_limit=FILE_SIZE_LIMIT):
        self.tree = tree
        self.build_cmd = build_cmd
        self.test_cmd = test_cmd
        self.timeout = timeout
        self.after_timeout = after_timeout or (lambda: None)
        self.file_limit = file_limit

    def run(self, path, start, end, replacement, expect):
        file = os.path.join(self.tree, path)
        with open(file, "rb") as f:
            original = f.read()
        began = time.monotonic()
        try:
            text = read_source(file)
            if text[start:end] != expect:
                raise RuntimeError(f"{path}: the mutant's place holds other text")
            with open(file, "w", encoding="utf-8", newline="") as f:
                f.write(text[:start] + replacement + text[end:])
            return self._build_and_test(began)
        finally:
            with open(file, "wb") as f:
                f.write(original)

    def baseline(self):
        began = time.monotonic()
        return self._build_and_test(began)

    def _build_and_test(self, began):
        code, output = run_group(self.build_cmd, self.tree, 900, self.file_limit)
        if code != 0:
            return Result("stillborn", time.monotonic() - began, note=first_error(output))
        result = self._suite(self.test_cmd)
        if result.failed:
            # On a loaded machine a test may fail or run out of time for the machine's
            # sake: that counts when the failed tests fail again on their own, else the
            # whole suite is run once more and its outcome stands.
            names = "^(" + "|".join(re.escape(n) for n in result.failed) + ")$"
            again = self._suite(self.test_cmd + ["-R", names])
            if again.outcome == "survived":
                whole = self._suite(self.test_cmd)
                note = f"{', '.join(result.failed)} failed once, then passed"
                result = Result(whole.outcome, failed=whole.failed,
                                note="; ".join(x for x in (note, whole.note) if x))
        result.seconds = time.monotonic() - began
        return result

    def _suite(self, cmd):
        code, output = run_group(cmd, self.tree, self.timeout, self.file_limit)
        failed = [(m[1], m[2]) for m in map(FAILED_TEST.match, output.splitlines()) if m]
        names = [n for n, _ in failed]
        if code is None or any(why == "Timeout" for _, why in failed):
            self.after_timeout()
            note = "the run passed its time" if code is None else "a test passed its time"
            return Result("timeout", failed=names, note=note)
        if code != 0:
            return Result("killed", failed=names, note=first_failure(output))
        return Result("survived")


def wine_prefixes():
    listed = os.environ.get("ZARVOK_WINE_PREFIXES") or os.environ.get("WINEPREFIX", "")
    return [p for p in listed.split(":") if p]


def restart_wineservers():
    """After a run was cut off: every Windows process of this worker's prefixes
    ended, and each prefix made ready again as scripts/wine-env.sh makes it, a
    persistent wineserver and the prefix's own processes started with no output of
    any test's to hold open (a test's output stays open while they run)."""
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL}
    for prefix in wine_prefixes():
        env = dict(os.environ, WINEPREFIX=prefix)
        subprocess.run(["wineserver", "-k"], env=env, **quiet)
        subprocess.run(["wineserver", "-w"], env=env, **quiet)
        # What the tests cut off left in their temporary folders goes with them.
        for left in set(glob.glob(os.path.join(prefix, "drive_c", "users", "*", "Temp", "*"))):
            if os.path.isdir(left) and not os.path.islink(left):
                shutil.rmtree(left, ignore_errors=True)
            elif os.path.lexists(left):
                os.remove(left)
        subprocess.Popen(["wineserver", "-p"], env=env, **quiet).wait()
        subprocess.run(["wine", "wineboot"], env=env, **quiet)


def suite_commands(jobs, test_timeout):
    build = ["cmake", "--build", BUILD, "-j", str(jobs)]
    test = ["ctest", "--test-dir", BUILD, "-j", str(jobs), "--stop-on-failure", "--output-on-failure",
            "--no-tests=error", "--timeout", str(test_timeout),
            "-E", "^(" + "|".join(BLIND_TESTS) + ")$"]
    return build, test


def serve(tree, jobs, test_timeout):
    """The worker's loop: the suite once as it is, then one mutant a line."""
    signal.signal(signal.SIGTERM, end_running)
    build, test = suite_commands(jobs, test_timeout)
    first = Runner(tree, build, test, 3600).baseline()
    say({"baseline": first.outcome, "seconds": first.seconds, "failed": first.failed,
         "note": first.note})
    # A mutant's build and suite may take three times as long as the suite took here,
    # and a minute more; then the run is cut off and counted as killed by a timeout.
    runner = Runner(tree, build, test, 3 * first.seconds + 60, restart_wineservers)
    for line in sys.stdin:
        job = json.loads(line)
        result = runner.run(job["path"], job["start"], job["end"], job["replacement"],
                            job["expect"])
        say({"id": job["id"], **result.__dict__})


def say(message):
    sys.stdout.write(json.dumps(message) + "\n")
    sys.stdout.flush()

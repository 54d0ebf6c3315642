#!/usr/bin/env python3
"""The mutation run's own tool (scripts/mutants.py): what its generator makes of the
sampled code and of small fixtures (the mechanical mutants and the slips), the
functions it keys mutants by, the seeded draw by strata, the equivalents list, and a
worker's outcomes, progress and restored files, with stand-in build and test
commands instead of the real ones.

    test_tool.py SOURCE_ROOT
"""
import contextlib
import hashlib
import io
import os
import pathlib
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.dont_write_bytecode = True

from mutation import catalogue, generator, lexer, report, worker  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_slips import changes  # noqa: E402


def body(*lines):
    return "void f() {\n" + "".join(f"    {line}\n" for line in lines) + "}\n"


class Generator(unittest.TestCase):
    def test_what_each_kind_changes_and_leaves(self):
        rows = [
            # (fixture, changes it must give, changes it must not give)
            (body("if (a < b)", "    g();"), {("if (a < b)", "`<` -> `<=`"),
                                             ("if (a < b)", "`<` -> `>=`")}, set()),
            (body("x = static_cast<uint32_t>(y) >> 2;"), set(),
             {("x = static_cast<uint32_t>(y) >> 2;", "`<` -> `<=`")}),
            ("template <typename T> void f(T* p, const char* q) {\n    p = -q;\n}\n",
             set(), {("p = -q;", "`-` -> `+`")}),
            (body("x = a - b * c;"), {("x = a - b * c;", "`-` -> `+`"),
                                      ("x = a - b * c;", "`*` -> `/`")}, set()),
            (body("size += got;"), {("size += got;", "`+=` -> `-=`"),
                                    ("size += got;", "drop statement `size += got;`")}, set()),
            (body("v = 0.35 + 0xFF + 1u + 'A' + true;"),
             {("v = 0.35 + 0xFF + 1u + 'A' + true;", c) for c in (
                 "`0.35` -> `0.34`", "`0.35` -> `0.36`", "`0xFF` -> `0xFE`", "`0xFF` -> `0x100`",
                 "`1u` -> `0u`", "`1u` -> `2u`", "`'A'` -> `'@'`", "`'A'` -> `'B'`",
                 "`true` -> `false`")}, set()),
            (body("Release(handle);", "int32_t n = 2;", "Line line;"),
             {("Release(handle);", "drop call `Release(handle);`")},
             {("int32_t n = 2;", "drop statement `int32_t n = 2;`")}),
            (body("if (!Read(file))", "    return;", "ok = Write(a) && Flush(b) && n == Count(c);"),
             {("if (!Read(file))", "`Read(file)` -> `true`"),
              ("ok = Write(a) && Flush(b) && n == Count(c);", "`Write(a)` -> `true`"),
              ("ok = Write(a) && Flush(b) && n == Count(c);", "`Flush(b)` -> `true`"),
              ("return;", "drop statement `return;`")},
             {("ok = Write(a) && Flush(b) && n == Count(c);", "`Count(c)` -> `true`")}),
            (body('Put(out, "[", count, total);'),
             {('Put(out, "[", count, total);', "swap `count`, `total` of Put")},
             {('Put(out, "[", count, total);', 'swap `out`, `"["` of Put')}),
        ]
        for source, wanted, unwanted in rows:
            with self.subTest(source=source):
                got = changes(source)
                self.assertLessEqual(wanted, got)
                self.assertFalse(unwanted & got)

    def test_no_change_in_comments_strings_directives_asserts_or_debug_code(self):
        source = ("// if (a < b) x = 1;\n/* y = 2 * 3; */\n#define LIMIT (4 + 5)\n"
                  'const char* const Css = R"CSS(\na { gap: 12px; }\n"q" \\ )" b { x: 2 + 3 }\n)CSS";\n'
                  'static_assert(sizeof(int) == 4, "ints");\n'
                  "void f() {\n    assert(n == 6);\n#ifndef NDEBUG\n    Check(a < b);\n#endif\n"
                  "#ifdef NDEBUG\n    kept = 7;\n#else\n    debugOnly = 8;\n#endif\n}\n")
        lines = {line for line, _ in changes(source)}
        self.assertEqual(lines, {"kept = 7;"})

    def test_every_mutant_of_the_sampled_code_is_one_place_outside_comments(self):
        kinds, areas = set(), set()
        for m in catalogue.all_mutants(ROOT):
            kinds.add(m.kind)
            areas.add(catalogue.area(m.path))
        self.assertEqual(kinds, set(generator.KINDS))
        self.assertEqual(areas, set(catalogue.SAMPLED_FOLDERS))
        for path in catalogue.sampled_files(ROOT):
            text = catalogue.read_source(os.path.join(ROOT, path))
            tokens, comments = lexer.tokenize(text)
            for m in generator.mutants_of(path, text):
                with self.subTest(mutant=f"{m.where()} {m.change}"):
                    self.assert_one_place(text, tokens, comments, m)

    def assert_one_place(self, text, tokens, comments, m):
        self.assertNotEqual(text[m.start:m.end], m.replacement)
        self.assertEqual(m.line, text.count("\n", 0, m.start) + 1)
        for start, end in comments:
            self.assertTrue(m.end <= start or m.start >= end, "inside a comment")
        # The mutated text's tokens are the original's, but for those of the one span:
        # from the span's line to five lines past it, where a stray comment or quote
        # that the change opened would show.
        first = text.rfind("\n", 0, m.start) + 1
        last = m.end
        for _ in range(6):
            last = text.find("\n", last + 1) if last < len(text) and last >= 0 else len(text)
        last = len(text) if last < 0 else last
        shift = len(m.replacement) - (m.end - m.start)
        window, _ = lexer.tokenize(text[first:last])
        after, _ = lexer.tokenize(m.apply(text)[first:last + shift])
        before = [t.text for t in window if first + t.end <= m.start]
        behind = [t.text for t in window if first + t.start >= m.end]
        self.assertEqual([t.text for t in after[:len(before)]], before)
        self.assertEqual([t.text for t in after[len(after) - len(behind):]], behind)
        self.assertFalse(any(t.skipped for t in tokens if m.start <= t.start < m.end))

    def test_a_mutant_keeps_its_key_when_lines_move(self):
        path = "settings/StateRewrite.cpp"
        text = catalogue.read_source(os.path.join(ROOT, path))
        moved = "// a new first line\n\n" + text.replace("\n", "\n\n", 3)
        for key in ("key", "function_key"):
            with self.subTest(key=key):
                keys = [getattr(m, key) for m in generator.mutants_of(path, text)]
                self.assertTrue(keys, "no mutants: nothing to compare")
                self.assertEqual(keys, [getattr(m, key) for m in generator.mutants_of(path, moved)])
                self.assertEqual(len(keys), len(set(keys)))

    def test_a_function_key_holds_when_a_like_line_comes_before_it(self):
        later = "int Later() {\n    return 0;\n}\n"
        before = "int Before() {\n    return 0;\n}\n"

        def zero_to_one(source):
            return [m for m in generator.mutants_of("x.cpp", source)
                    if m.function == "Later" and m.change == "`0` -> `1`"][0]
        alone, after = zero_to_one(later), zero_to_one(before + later)
        self.assertEqual(alone.function_key, after.function_key)
        self.assertEqual(alone.key[2], "`0` -> `1`")
        self.assertEqual(after.key[2], "`0` -> `1` @2")  # the older key counts in the file


class Draw(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.mutants = catalogue.all_mutants(ROOT)

    def test_a_seed_gives_the_same_draw_of_each_stratum(self):
        strata = catalogue.parse_strata("product=20,simulator=20,new=20")
        first = [m.key for m in catalogue.sample(self.mutants, strata, 7)]
        again = catalogue.sample(catalogue.all_mutants(ROOT), strata, 7)
        self.assertEqual(first, [m.key for m in again])
        self.assertNotEqual(first, [m.key for m in catalogue.sample(self.mutants, strata, 8)])
        self.assertEqual(len(set(first)), 60)
        by_stratum = {}
        for m in again:
            by_stratum.setdefault(
                "new" if m.kind in generator.SLIP_KINDS else catalogue.area(m.path).split("/")[0],
                []).append(m)
        self.assertEqual(len(by_stratum["new"]), 20)
        self.assertEqual(len(by_stratum["sim"]), 20)
        self.assertEqual(sum(len(v) for k, v in by_stratum.items() if k not in ("new", "sim")), 20)
        # Each stratum is spread: the product's draw over its folders, the simulator's
        # over its parts, the new one over the slips' kinds.
        self.assertEqual({catalogue.area(m.path) for m in again if m.kind not in
                          generator.SLIP_KINDS}, set(catalogue.SAMPLED_FOLDERS))
        self.assertEqual({m.kind for m in by_stratum["new"]}, set(generator.SLIP_KINDS))

    def test_the_strata_as_written(self):
        self.assertEqual(catalogue.parse_strata("product=3, new=0"), [("product", 3), ("new", 0)])
        self.assertEqual(catalogue.parse_strata("kinds=2"), [(k, 2) for k in generator.KINDS])
        for bad in ("", "product", "product=x", "products=3", "product=-1"):
            with self.subTest(spec=bad):
                self.assertRaises(ValueError, catalogue.parse_strata, bad)
        drawn = catalogue.sample(self.mutants, catalogue.parse_strata("kinds=3,all=5"), 1)
        self.assertEqual(len({id(m) for m in drawn}), len(generator.KINDS) * 3 + 5)
        for kind in generator.KINDS:
            self.assertGreaterEqual(sum(m.kind == kind for m in drawn), 3, kind)

    def test_the_source_tree_is_only_read(self):
        def state():
            return {p: hashlib.sha1(pathlib.Path(ROOT, p).read_bytes()).hexdigest()
                    for p in catalogue.sampled_files(ROOT)}
        before = state()
        catalogue.sample(catalogue.all_mutants(ROOT), catalogue.parse_strata("all=30"), 1)
        self.assertEqual(state(), before)


class Equivalents(unittest.TestCase):
    SOURCE = "int Later() {\n    return 0;\n}\n"

    def test_the_list_reads_and_matches_by_function_or_file(self):
        marked = catalogue.load_equivalents()
        self.assertTrue(marked)
        self.assertTrue(all(reason.strip() for reason in marked.values()))
        m = [m for m in generator.mutants_of("x.cpp", self.SOURCE) if m.change == "`0` -> `1`"][0]
        with tempfile.TemporaryDirectory() as d:
            listed = os.path.join(d, "list.txt")
            for line in (catalogue.list_line(m, "why"), f"x.cpp | {m.fingerprint} | `0` -> `1` | why"):
                with self.subTest(line=line):
                    with open(listed, "w") as f:
                        f.write("# a comment\n\n" + line + "\n")
                    marked = catalogue.load_equivalents(listed)
                    self.assertEqual(marked[catalogue.marked_key(m, marked)], "why")
            # A change that quotes a "|" of the code, and a reason with one.
            chain = [m for m in generator.mutants_of("x.cpp", "int F(int a, int b) {\n    return a || b;\n}\n")
                     if m.change == "`a` left out of a `||` chain"][0]
            with open(listed, "w") as f:
                f.write(catalogue.list_line(chain, "why, with | in it") + "\n")
            marked = catalogue.load_equivalents(listed)
            self.assertEqual(marked.get(catalogue.marked_key(chain, marked)), "why, with | in it")
            for bad in ("engine/FormatText.cpp | 123 | no reason",
                        f"x.cpp | Later | {m.fingerprint} | `0` -> `1`"):
                with open(listed, "w") as f:
                    f.write(bad + "\n")
                self.assertRaises(ValueError, catalogue.load_equivalents, listed)

    def test_rekey_writes_the_older_lines_with_their_functions(self):
        mutants = generator.mutants_of("x.cpp", self.SOURCE)
        m = [m for m in mutants if m.change == "`0` -> `1`"][0]
        lines = ["# kept\n", f"x.cpp | {m.fingerprint} | `0` -> `1` | why, with | in it\n",
                 "x.cpp | 0123456789 | `1` -> `2` | matches nothing\n",
                 catalogue.list_line(m, "already new") + "\n"]
        with tempfile.TemporaryDirectory() as d:
            listed = os.path.join(d, "list.txt")
            with open(listed, "w") as f:
                f.writelines(lines)
            self.assertEqual(catalogue.rekey(mutants, listed), (1, 1))
            with open(listed) as f:
                self.assertEqual(f.readlines(), [lines[0], catalogue.list_line(m, "why, with | in it") +
                                                 "\n", lines[2], lines[3]])


class Summary(unittest.TestCase):
    def test_the_score_by_stratum_and_kind_with_survivors_and_equivalents(self):
        source = ("#include <windows.h>\nint F(int a, int b) {\n    if (!CloseHandle(h))\n"
                  "        return a < b;\n    return a + b;\n}\n")
        made = {m.change: m for m in generator.mutants_of("engine/x.cpp", source)}
        results = [(made["`<` -> `<=`"], {"outcome": "killed", "seconds": 10}),
                   (made["`+` -> `-`"], {"outcome": "survived", "seconds": 30}),
                   (made["check of CloseHandle dropped: `!CloseHandle(h)` taken as false"],
                    {"outcome": "timeout", "seconds": 50})]
        marked = [(made["`<` -> `>=`"], "no test can see it")]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            report.print_summary(results, marked, "abc1234", 5, 4, 10, 120)
        text = out.getvalue()
        self.assertIn("Mutation score 67%: 2 killed of 3 (killed / (killed + survived)); "
                      "abc1234, seed 5, 4 of 10 mutants, 2 min", text)
        self.assertIn("  killed        2  (1 by a timeout)", text)
        rows = {line.split()[0]: line.split()[1:] for line in text.splitlines()
                if line.startswith("  ") and len(line.split()) == 8}
        self.assertEqual(rows["product"], ["2", "1", "1", "0", "1", "50%", "20"])
        self.assertEqual(rows["new"], ["1", "1", "0", "0", "0", "100%", "50"])
        self.assertEqual(rows["relational"], ["1", "1", "0", "0", "1", "100%", "10"])
        self.assertIn("      " + catalogue.list_line(made["`+` -> `-`"]), text)
        self.assertIn("  engine/x.cpp  F  `<` -> `>=`: no test can see it", text)


# Stand-ins for ninja and ctest: the "build" refuses a file holding STILLBORN, the
# "suite" fails on KILL, loops on LOOP, fails once only on FLAKY, runs out of time once
# only on SLOW, and passes anything else.
BUILD = [sys.executable, "-c", "import sys; sys.exit('STILLBORN' in open('code.cpp').read())"]
SUITE = [sys.executable, "-c", """
import os, sys, time
text = open('code.cpp').read()
if 'LOOP' in text:
    time.sleep(60)
once = ('FLAKY' in text or 'SLOW' in text) and not os.path.exists('flaked')
if once:
    open('flaked', 'w').close()
if 'KILL' in text or once:
    print('x.cpp:12: Failure\\nExpected equality of these values:')
    why = 'Timeout' if 'SLOW' in text else 'Failed'
    print(f'The following tests FAILED:\\n\\t  3 - some_test ({why})')
sys.exit('KILL' in text or once)
"""]


class Worker(unittest.TestCase):
    def test_each_outcome_and_the_file_restored_after_it(self):
        original = b"int f() {\r\n    return 0;\r\n}\r\n"
        place = original.decode().index("0")
        timeouts = []
        with tempfile.TemporaryDirectory() as tree:
            path = os.path.join(tree, "code.cpp")
            with open(path, "wb") as f:
                f.write(original)
            runner = worker.Runner(tree, BUILD, SUITE, 1, lambda: timeouts.append(1))
            for replacement, outcome, note in (
                    ("1", "survived", ""), ("KILL", "killed", "x.cpp:12: Failure Expected"),
                    ("STILLBORN", "stillborn", ""), ("LOOP", "timeout", "passed its time"),
                    ("FLAKY", "survived", "some_test failed once, then passed"),
                    ("SLOW", "survived", "some_test failed once, then passed")):
                with self.subTest(replacement=replacement):
                    result = runner.run("code.cpp", place, place + 1, replacement, "0")
                    self.assertEqual(result.outcome, outcome)
                    self.assertIn(note, result.note)
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), original)
                    if os.path.exists(os.path.join(tree, "flaked")):
                        os.remove(os.path.join(tree, "flaked"))
            self.assertEqual(runner.run("code.cpp", place, place + 1, "KILL", "0").failed,
                             ["some_test"])
            self.assertEqual(len(timeouts), 2)  # LOOP and SLOW: the wineservers made ready again
            self.assertRaises(RuntimeError, runner.run, "code.cpp", place, place + 1, "1", "x")
            with open(path, "rb") as f:
                self.assertEqual(f.read(), original)

    def test_a_file_past_the_limit_ends_its_writer(self):
        writes = [sys.executable, "-c", "open('big', 'wb').write(b'x' * (3 << 20))"]
        with tempfile.TemporaryDirectory() as tree:
            with open(os.path.join(tree, "code.cpp"), "w") as f:
                f.write("0")
            runner = worker.Runner(tree, BUILD, writes, 10, file_limit=1 << 20)
            self.assertEqual(runner.run("code.cpp", 0, 1, "1", "0").outcome, "killed")
            self.assertEqual(os.path.getsize(os.path.join(tree, "big")), 1 << 20)
            runner.file_limit = 4 << 20
            self.assertEqual(runner.run("code.cpp", 0, 1, "1", "0").outcome, "survived")

    def test_a_worker_stops_short_of_filling_the_disk(self):
        import mutants
        with tempfile.TemporaryDirectory() as d:
            tree = mutants.Tree(d, 1, 2, 10)
            os.makedirs(tree.dir)
            jobs, failures = mutants.queue.Queue(), []
            jobs.put("a mutant")
            mutants.work(tree, jobs, mutants.Run(1), failures, least=1 << 62)
            self.assertEqual(jobs.qsize(), 1)
            self.assertIn("w1: stopped, with", failures[0])

    def test_a_build_tells_how_far_it_has_got(self):
        printed = "[1/3] one\nwarning: x\n[2/3] two\n[3/3] three\n"
        told = []
        with tempfile.TemporaryDirectory() as tree, tempfile.TemporaryFile() as log:
            code = worker.run_told([sys.executable, "-c", f"print({printed!r}, end='')"], tree,
                                   log, told.append)
            log.seek(0)
            self.assertEqual((code, log.read().decode()), (0, printed))
        self.assertEqual(told, ["1/3", "2/3", "3/3"])

    def test_every_mutant_of_a_file_taken_out_again(self):
        path = "settings/StateRewrite.cpp"
        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, "settings"))
            with open(os.path.join(ROOT, path), "rb") as f:
                original = f.read()
            with open(os.path.join(tree, path), "wb") as f:
                f.write(original)
            # The build checks that the mutant is in place; the suite passes.
            target = os.path.join(tree, path)
            runner = worker.Runner(tree, None, [sys.executable, "-c", "pass"], 10)
            text = original.decode()
            taken = generator.mutants_of(path, text)[::25]
            self.assertTrue(taken, "no mutants: nothing was put in and taken out")
            for m in taken:
                check = f"import sys; sys.exit(open({target!r}, newline='').read() != {m.apply(text)!r})"
                runner.build_cmd = [sys.executable, "-c", check]
                result = runner.run(path, m.start, m.end, m.replacement, text[m.start:m.end])
                self.assertEqual(result.outcome, "survived", m.change)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), original)


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""The mutation run's own tool (scripts/mutants.py): what its generator makes of the
product's code and of small fixtures, the seeded draw, and a worker's outcomes and
restored files, with stand-in build and test commands instead of the real ones.

    test_mutants.py SOURCE_ROOT
"""
import hashlib
import os
import pathlib
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.dont_write_bytecode = True

from mutation import catalogue, lexer, operators, worker  # noqa: E402


def changes(source):
    """The changes the generator makes of a fixture, as (line text, change)."""
    lines = source.split("\n")
    return {(lines[m.line - 1].strip(), m.key[2]) for m in operators.mutants_of("x.cpp", source)}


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

    def test_no_change_in_comments_directives_asserts_or_debug_code(self):
        source = ("// if (a < b) x = 1;\n/* y = 2 * 3; */\n#define LIMIT (4 + 5)\n"
                  'static_assert(sizeof(int) == 4, "ints");\n'
                  "void f() {\n    assert(n == 6);\n#ifndef NDEBUG\n    Check(a < b);\n#endif\n"
                  "#ifdef NDEBUG\n    kept = 7;\n#else\n    debugOnly = 8;\n#endif\n}\n")
        lines = {line for line, _ in changes(source)}
        self.assertEqual(lines, {"kept = 7;"})

    def test_every_mutant_of_the_product_is_one_place_outside_comments(self):
        kinds = set()
        for path in catalogue.product_files(ROOT):
            text = catalogue.read_source(os.path.join(ROOT, path))
            tokens, comments = lexer.tokenize(text)
            for m in operators.mutants_of(path, text):
                kinds.add(m.kind)
                with self.subTest(mutant=f"{m.where()} {m.change}"):
                    self.assert_one_place(text, tokens, comments, m)
        self.assertEqual(kinds, {"relational", "arithmetic", "constant", "drop", "call", "swap"})

    def assert_one_place(self, text, tokens, comments, m):
        self.assertNotEqual(text[m.start:m.end], m.replacement)
        self.assertEqual(m.line, text.count("\n", 0, m.start) + 1)
        for start, end in comments:
            self.assertTrue(m.end <= start or m.start >= end, "inside a comment")
        # The mutated file's tokens are the original's, but for those of the one span.
        after, _ = lexer.tokenize(m.apply(text))
        before = [t.text for t in tokens if t.end <= m.start]
        behind = [t.text for t in tokens if t.start >= m.end]
        self.assertEqual([t.text for t in after[:len(before)]], before)
        self.assertEqual([t.text for t in after[len(after) - len(behind):]], behind)
        self.assertFalse(any(t.skipped for t in tokens if m.start <= t.start < m.end))

    def test_a_mutant_keeps_its_key_when_lines_move(self):
        path = "settings/StateRewrite.cpp"
        text = catalogue.read_source(os.path.join(ROOT, path))
        moved = "// a new first line\n\n" + text.replace("\n", "\n\n", 3)
        keys = [m.key for m in operators.mutants_of(path, text)]
        self.assertEqual(keys, [m.key for m in operators.mutants_of(path, moved)])
        self.assertEqual(len(keys), len(set(keys)))


class Draw(unittest.TestCase):
    def test_a_seed_gives_the_same_sample_from_every_folder(self):
        mutants = catalogue.all_mutants(ROOT)
        first = [m.key for m in catalogue.sample(mutants, 60, 7)]
        self.assertEqual(first, [m.key for m in catalogue.sample(catalogue.all_mutants(ROOT), 60, 7)])
        self.assertNotEqual(first, [m.key for m in catalogue.sample(mutants, 60, 8)])
        self.assertEqual(len(set(first)), 60)
        self.assertEqual({k[0].split("/")[0] for k in first}, set(catalogue.PRODUCT_FOLDERS))

    def test_the_source_tree_is_only_read(self):
        def state():
            return {p: hashlib.sha1(pathlib.Path(ROOT, p).read_bytes()).hexdigest()
                    for p in catalogue.product_files(ROOT)}
        before = state()
        catalogue.sample(catalogue.all_mutants(ROOT), 30, 1)
        self.assertEqual(state(), before)

    def test_the_equivalents_list_reads_and_matches_by_content(self):
        marked = catalogue.load_equivalents()
        self.assertTrue(marked)
        self.assertTrue(all(reason.strip() for reason in marked.values()))
        with tempfile.TemporaryDirectory() as d:
            bad = os.path.join(d, "list.txt")
            with open(bad, "w") as f:
                f.write("engine/FormatText.cpp | 123 | no reason\n")
            self.assertRaises(ValueError, catalogue.load_equivalents, bad)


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
            for m in operators.mutants_of(path, text)[::25]:
                check = f"import sys; sys.exit(open({target!r}, newline='').read() != {m.apply(text)!r})"
                runner.build_cmd = [sys.executable, "-c", check]
                result = runner.run(path, m.start, m.end, m.replacement, text[m.start:m.end])
                self.assertEqual(result.outcome, "survived", m.change)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), original)


if __name__ == "__main__":
    unittest.main()

"""The mutation run's slips (scripts/mutation/slips.py, sets.py, platform.py) on small
fixtures: what each makes, what it leaves alone, the text it leaves in place, and the
functions that mutants are keyed by. test_tool.py shares its `changes`.

    test_slips.py SOURCE_ROOT
"""
import os
import sys
import unittest

if __name__ == "__main__":
    ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), "..", ".."))
    sys.path.insert(0, os.path.join(ROOT, "scripts"))
    sys.dont_write_bytecode = True

from mutation import generator, lexer, structure  # noqa: E402


def changes(source, kinds=None):
    """The changes the generator makes of a fixture, as (line text, change), of the
    kinds given (else of all)."""
    lines = source.split("\n")
    return {(lines[m.line - 1].strip(), m.key[2]) for m in generator.mutants_of("x.cpp", source)
            if kinds is None or m.kind in kinds}


def applied(source, change):
    """The fixture with the one mutant of that change in place."""
    found = [m for m in generator.mutants_of("x.cpp", source) if m.key[2] == change]
    assert len(found) == 1, (change, found)
    return found[0].apply(source)


UNCHECKED = """#include <windows.h>

int Read(HANDLE file, char* buffer, DWORD room, HMODULE image) {
    int ok = 1;
    while (room > 0) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, room, &got, nullptr)) {
            ok = 0;
            break;
        }
        room -= got;
    }
    const HANDLE copy = CreateFileW(L"x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (copy == INVALID_HANDLE_VALUE)
        return 0;
    ok = CloseHandle(copy) && ok;
    if (!Parse(buffer))
        return 0;
    if (image != nullptr)
        FreeLibrary(image);
    std::ifstream in(Path());
    if (!in) {
        Complain();
        return 0;
    }
    return ok;
}
"""

MEMBERS = r"""bool IsBlank(uint32_t c) {
    return c == ' ' || c == '\t' || c == 0x1A;
}

DWORD Share(int k) {
    switch (k) {
    case 1:
    case 2:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case 3:
        return 0;
    }
    return std::strchr(" \t", k) != nullptr && k > 0 ? 1 : 2;
}
"""

NEIGHBOURS = """#include <windows.h>

void Bind() {
    HMODULE library = LoadLibraryA("x.dll");
    if (library == nullptr)
        ExitProcess(1);
    MoveFileExW(a, b, f);
    HANDLE h = CreateFileW(p, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
}
"""

PRINTED = r"""std::string WallTime(double seconds);

std::string Line(double done, double wall, uint64_t passes, uint64_t limit, std::ostream& out) {
    const double left = wall * (1 - done) / done;
    std::string line = "pass " + std::to_string(passes) + " of " + std::to_string(limit);
    char share[16];
    std::snprintf(share, sizeof share, "%d%%", static_cast<int>(done * 100));
    const double speed = passes / wall;
    Store(passes - limit, speed);
    out << "<rect x=\"" << Fixed(wall - 1) << "\">" << Fixed(passes + limit) << "</rect>";
    return line + share + WallTime(left);
}
"""

EARLY = """void Save(int value) {
    Count = value;
    if (value > 0)
        Write(value);
    auto f = [&](int x) {
        Log(x);
    };
    Flush();
}

int Load() {
    Read();
    return 1;
}

[[noreturn]] void Fail() {
    Report();
    ExitProcess(1);
}
"""


class Slips(unittest.TestCase):
    """What each slip makes of a small fixture, and what it leaves alone."""

    def test_what_each_slip_changes_and_leaves(self):
        rows = [
            # (kind, fixture, changes it must give, changes it must not give)
            ("unchecked", UNCHECKED, {
                ("if (!ReadFile(file, buffer, room, &got, nullptr)) {",
                 "check of ReadFile dropped: `!ReadFile(file, buffer, room, &got, n...` "
                 "taken as false"),
                ("ok = 0;", "failure of ReadFile: `ok = 0;` left out"),
                ("break;", "failure of ReadFile: `break;` left out"),
                ("if (copy == INVALID_HANDLE_VALUE)",
                 "check of copy dropped: `copy == INVALID_HANDLE_VALUE` taken as false"),
                ("ok = CloseHandle(copy) && ok;",
                 "failure of CloseHandle unchecked: `CloseHandle(copy)` taken as done"),
                ("if (!in) {", "check of in dropped: `!in` taken as false"),
                ("return 0;", "failure of in: `return 0;` left out"),
            }, {
                ("if (!Parse(buffer))", "check of Parse dropped: `!Parse(buffer)` taken as false"),
                ("if (image != nullptr)",
                 "check of image dropped: `image != nullptr` taken as true"),
                ("Complain();", "failure of in: `Complain();` left out"),
            }),
            ("member", MEMBERS, {
                ("return c == ' ' || c == '\\t' || c == 0x1A;", f"`{member}` left out of a `||` chain")
                for member in ("c == ' '", "c == '\\t'", "c == 0x1A")} | {
                ("return FILE_SHARE_READ | FILE_SHARE_WRITE;",
                 "`FILE_SHARE_WRITE` left out of a `|` chain"),
                ("case 1:", "`case 1:` left out of its cases"),
                ("case 2:", "`case 2:` left out of its cases"),
                ('return std::strchr(" \\t", k) != nullptr && k > 0 ? 1 : 2;',
                 '`\\t` left out of `" \\t"`'),
                ('return std::strchr(" \\t", k) != nullptr && k > 0 ? 1 : 2;',
                 "`k > 0` left out of a `&&` chain"),
            }, {
                ("case 3:", "`case 3:` left out of its cases"),
            }),
            ("neighbour", NEIGHBOURS, {
                ('HMODULE library = LoadLibraryA("x.dll");',
                 '`LoadLibraryA("x.dll")` -> `GetModuleHandleA("x.dll")`'),
                ("ExitProcess(1);", "`ExitProcess(1)` -> `TerminateProcess(GetCurrentProcess(), 1)`"),
                ("ExitProcess(1);", "`ExitProcess(1)` -> `ExitThread(1)`"),
                ("MoveFileExW(a, b, f);",
                 "`MoveFileExW(a, b, f)` -> `ReplaceFileW(b, a, nullptr, 0, nullpt...`"),
                ("MoveFileExW(a, b, f);",
                 "`MoveFileExW(a, b, f)` -> `(static_cast<void>(f), MoveFileW(a, b))`"),
                ("HANDLE h = CreateFileW(p, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);",
                 "`CREATE_NEW` -> `CREATE_ALWAYS`"),
            }, set()),
            ("printed", PRINTED, {
                ("const double left = wall * (1 - done) / done;",
                 "term `(1 - done)` dropped from `wall * (1 - done) / done`"),
                ("const double left = wall * (1 - done) / done;",
                 "`wall` -> `done` in `wall * (1 - done) / done`"),
                ("const double left = wall * (1 - done) / done;",
                 "`wall * (1 - done) / done` + 1"),
                ('std::snprintf(share, sizeof share, "%d%%", static_cast<int>(done * 100));',
                 "`done * 100` - 1"),
                ('out << "<rect x=\\"" << Fixed(wall - 1) << "\\">" << Fixed(passes + limit) << '
                 '"</rect>";', "term `limit` dropped from `passes + limit`"),
            }, {
                ("Store(passes - limit, speed);", "term `limit` dropped from `passes - limit`"),
                ("const double speed = passes / wall;", "term `wall` dropped from `passes / wall`"),
                ('out << "<rect x=\\"" << Fixed(wall - 1) << "\\">" << Fixed(passes + limit) << '
                 '"</rect>";', "`wall - 1` + 1"),
            }),
            ("early", EARLY, {
                ("Count = value;", "`return;` before `Count = value;`"),
                ("Flush();", "`return;` before `Flush();`"),
                ("Read();", "`return {};` before `Read();`"),
            }, {
                ("Write(value);", "`return;` before `Write(value);`"),
                ("Log(x);", "`return;` before `Log(x);`"),
                ("Report();", "`return;` before `Report();`"),
            }),
        ]
        for kind, source, wanted, unwanted in rows:
            with self.subTest(kind=kind):
                got = changes(source, {kind})
                self.assertLessEqual(wanted, got)
                self.assertFalse(unwanted & got)

    def test_what_a_slip_leaves_in_place(self):
        rows = [
            (UNCHECKED, "check of ReadFile dropped: `!ReadFile(file, buffer, room, &got, n...` "
             "taken as false",
             "if ((static_cast<void>(!ReadFile(file, buffer, room, &got, nullptr)), false)) {"),
            (UNCHECKED, "failure of CloseHandle unchecked: `CloseHandle(copy)` taken as done",
             "ok = (CloseHandle(copy), true) && ok;"),
            (MEMBERS, "`c == ' '` left out of a `||` chain", "return c == '\\t' || c == 0x1A;"),
            (MEMBERS, "`c == 0x1A` left out of a `||` chain", "return c == ' ' || c == '\\t';"),
            (MEMBERS, "`case 2:` left out of its cases", "case 1:\n    return FILE_SHARE"),
            (MEMBERS, "`case 1:` left out of its cases", "(k) {\n    case 2:\n        return"),
            (MEMBERS, '`\\t` left out of `" \\t"`', 'std::strchr(" ", k)'),
            (PRINTED, "`wall * (1 - done) / done` - 1", "left = wall * (1 - done) / done - 1;"),
            (EARLY, "`return {};` before `Read();`", "    return {}; Read();\n"),
        ]
        for source, change, text in rows:
            with self.subTest(change=change):
                self.assertIn(text, applied(source, change))

    def test_no_platform_slips_without_windows_h(self):
        for source in (UNCHECKED, NEIGHBOURS):
            with self.subTest(source=source[:40]):
                bare = source.replace("#include <windows.h>\n", "")
                got = {change for _, change in changes(bare, {"neighbour"})}
                got |= {c for _, c in changes(bare, {"unchecked"}) if "ReadFile" in c or
                        "CloseHandle" in c}
                self.assertEqual(got, set())

    def test_the_functions_mutants_are_keyed_by(self):
        source = ("void Run::Abandon() {\n    x = 1;\n}\n"
                  "Panel::Panel(int a) : l(a), top(a + 1) {\n    y = 2;\n}\n"
                  "bool operator==(const A& a, const A& b) {\n    return a.v == b.v;\n}\n"
                  "extern \"C\" BOOL WINAPI DllMain(HINSTANCE m, DWORD r, LPVOID) {\n"
                  "    return TRUE;\n}\n"
                  "template <typename Fn> auto Guarded(Fn fn) -> decltype(fn()) {\n"
                  "    return fn();\n}\nint v = 3;\n")
        tokens, _ = lexer.tokenize(source)
        owners, _ = structure.functions(tokens)
        found = {(f.name, f.returns) for f in owners if f}
        self.assertEqual(found, {("Run::Abandon", "void"), ("Panel::Panel", "void"),
                                 ("operator==", "value"), ("DllMain", "value"),
                                 ("Guarded", "unknown")})
        self.assertEqual({m.function for m in generator.mutants_of("x.cpp", source)
                          if m.line == 16}, {generator.OUTSIDE_FUNCTIONS})


if __name__ == "__main__":
    unittest.main()

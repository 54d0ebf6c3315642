#!/usr/bin/python3
"""scripts/pe_info.py, the reader that the binary checks, the pages and symbolize.sh
share: its own symbol table reader against what python3-pefile reads (the export
`main` is the function PluginMain, the entry point is the C runtime's DllMain start,
every function lies in .text), long section names read from the string table, and a
seeded fuzz of damaged copies of the module: every command ends with 0 or 1, or with
2 and one line on stderr, never with a Python error.

    check-pe-info.py ZARVOK_ASI

Exit 0 when all holds, 1 otherwise.
"""
import contextlib
import io
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import pe_info  # noqa: E402

COMMANDS = ["imports", "exports", "sections", "functions", "debuglink", "headers", "version"]
FUZZ_ROWS = 150


def agreement(asi_path):
    problems = []
    asi, debug = pe_info.load(asi_path), pe_info.load(asi_path + ".debug")
    base = debug.OPTIONAL_HEADER.ImageBase
    functions = pe_info.functions(debug)
    exported = {name: base + address for name, _, address in pe_info.exports(asi)}
    if exported.get("main") != pe_info.function_address(debug, "_PluginMain"):
        problems.append(f"the export main is not at the symbol _PluginMain: {exported}")
    entry = base + asi.OPTIONAL_HEADER.AddressOfEntryPoint
    if entry != pe_info.function_address(debug, "_DllMainCRTStartup@12"):
        problems.append(f"the entry point 0x{entry:x} is not at the symbol _DllMainCRTStartup@12")
    text = pe_info.section(debug, ".text")
    start, end = base + text.VirtualAddress, base + text.VirtualAddress + text.Misc_VirtualSize
    outside = [f"{name} 0x{address:x}" for address, name, _ in functions if not start <= address < end]
    if len(functions) < 50 or outside:
        problems.append(f"{len(functions)} functions, outside .text: {outside[:5]}")
    for path, pe in ((asi_path, asi), (asi_path + ".debug", debug)):
        raw = [name for name, *_ in pe_info.sections(pe) if name.startswith("/")]
        if raw:
            problems.append(f"{os.path.basename(path)}: section names not read from the string table: {raw}")
    if ".gnu_debuglink" not in [name for name, *_ in pe_info.sections(asi)]:
        problems.append("Zarvok.asi: no section .gnu_debuglink among its long names")
    return problems


def damaged(data, rng):
    data = bytearray(data)
    kind = rng.choice(["truncated", "bytes changed", "bytes zeroed"])
    if kind == "truncated":
        return kind, bytes(data[:rng.randrange(len(data))])
    # Most changes go into the headers and tables at the start, where a reader decides.
    for _ in range(rng.randrange(1, 40)):
        at = rng.randrange(1024 if rng.random() < 0.8 else len(data))
        data[at] = rng.randrange(256) if kind == "bytes changed" else 0
    return kind, bytes(data)


def fuzz(asi_path):
    problems = []
    rng = random.Random(24)
    sources = [pe_info.load(p).__data__ for p in (asi_path, asi_path + ".debug")]
    with tempfile.TemporaryDirectory(prefix="zarvok-pe-info-") as folder:
        path = os.path.join(folder, "module")
        for row in range(FUZZ_ROWS):
            kind, data = damaged(sources[1 if row % 3 == 0 else 0], rng)
            with open(path, "wb") as f:
                f.write(data)
            for command in COMMANDS:
                out, err = io.StringIO(), io.StringIO()
                try:
                    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                        status = pe_info.main([command, path])
                except Exception as e:
                    problems.append(f"row {row} ({kind}): {command} raised {type(e).__name__}: {e}")
                    continue
                lines = err.getvalue().splitlines()
                if status not in (0, 1, 2) or (status == 2 and len(lines) != 1) or (status == 0 and lines):
                    problems.append(f"row {row} ({kind}): {command} ended {status} with stderr {lines}")
    return problems


def main(args):
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    problems = agreement(args[0]) + fuzz(args[0])
    for p in problems[:20]:
        print(f"FAIL: {p}")
    if not problems:
        print(f"pe_info: the symbol table agrees with the export table and the entry point; "
              f"{FUZZ_ROWS} damaged modules read without a Python error")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

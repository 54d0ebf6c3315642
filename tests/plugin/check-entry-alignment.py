#!/usr/bin/python3
"""The engine's call of main and the loader's call of DllMain promise the stack only
4-byte alignment: each entry point of the built Zarvok.asi aligns its own frame to 16
bytes before it does anything else (GCC's `and $-16,%esp` in the prologue). The entry
points' addresses come from the symbol table of Zarvok.asi.debug beside it, their bytes
from Zarvok.asi, the file that ships (the debug file keeps no code).

    check-entry-alignment.py ZARVOK_ASI            checks the module
    check-entry-alignment.py --refused ZARVOK_ASI  shows that copies of it whose
                                                   prologue does not realign are refused

Exit 0 when both entry points realign, 1 otherwise.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pe_faults  # noqa: E402
from pe_faults import pe_info  # noqa: E402

ENTRY_POINTS = ["_DllMain@12", "_PluginMain"]
REALIGN = bytes.fromhex("83e4f0")  # and esp, -16
# What GCC puts before the realignment: the instructions that save registers and set up
# the frame, by their encodings. Anything else before it (a call above all) runs on the
# caller's alignment.
PROLOGUE = [
    bytes.fromhex("8d4c2404"),  # lea ecx, [esp+4]: the caller's frame, for the arguments
    bytes.fromhex("ff71fc"),    # push dword [ecx-4]: the return address, again
    bytes.fromhex("89e5"),      # mov ebp, esp
] + [bytes([0x50 + r]) for r in range(8)]  # push r32
PROLOGUE_BYTES = 32


def prologue(code):
    """(the instructions before the realignment, the realignment found)."""
    seen, at = [], 0
    while at < len(code):
        if code.startswith(REALIGN, at):
            return seen, True
        step = next((p for p in PROLOGUE if code.startswith(p, at)), None)
        if step is None:
            break
        seen.append(step.hex())
        at += len(step)
    return seen + [code[at:at + 6].hex() + "..."], False


def check(path):
    try:
        asi, debug = pe_info.load(path), pe_info.load(path + ".debug")
    except pe_info.NotPe as e:
        return [str(e)]
    # The debug file's addresses are those of this Zarvok.asi only if both were made by
    # one link: the same image base and sections.
    layout = [s[:3] for s in pe_info.sections(asi) if not s[0].startswith((".debug", ".gnu_debuglink"))]
    debug_layout = [s[:3] for s in pe_info.sections(debug) if not s[0].startswith(".debug")]
    if (asi.OPTIONAL_HEADER.ImageBase, layout) != (debug.OPTIONAL_HEADER.ImageBase, debug_layout):
        return [f"{path}.debug is not the debug file of {path}: their image bases or sections differ"]
    problems = []
    for entry in ENTRY_POINTS:
        address = pe_info.function_address(debug, entry)
        if address is None:
            problems.append(f"no symbol {entry} in {path}.debug")
            continue
        code = asi.get_data(address - asi.OPTIONAL_HEADER.ImageBase, PROLOGUE_BYTES)
        seen, realigns = prologue(code)
        if not realigns:
            problems.append(f"{entry} does not realign the stack before it runs: its prologue is {' '.join(seen)}")
    return problems


def rows(real):
    """(refused rows, kept rows) for pe_faults.run_rows."""
    data = pe_faults.read(real)
    debug = pe_info.load(real + ".debug")

    def patched(entry, new):
        def make(folder):
            out = os.path.join(folder, "Zarvok.asi")
            shutil.copyfile(real + ".debug", out + ".debug")
            address = pe_info.function_address(debug, entry)
            code = pe_info.load(real).get_data(address - debug.OPTIONAL_HEADER.ImageBase, PROLOGUE_BYTES)
            at = code.find(REALIGN)
            return pe_faults.write(out, pe_faults.with_bytes(data, address + at, REALIGN, new))
        return make

    def changed_debug(change):
        def make(folder):
            out = pe_faults.write(os.path.join(folder, "Zarvok.asi"), data)
            pe_faults.write(out + ".debug", change(pe_faults.read(real + ".debug")))
            return out
        return make

    def renamed(d):
        # The symbol's name, in the string table of the debug file only.
        old, new = b"\0_DllMain@12\0", b"\0_DllMain@16\0"
        if d.count(old) != 1:
            raise RuntimeError(f"the debug file names _DllMain@12 {d.count(old)} times")
        return d.replace(old, new)

    def rebased(d):
        pe = pe_faults.pefile.PE(data=d)
        pe.OPTIONAL_HEADER.ImageBase += 0x10000
        return bytes(pe.write())

    refused = [
        ("main without its realignment", patched("_PluginMain", bytes.fromhex("909090")),
         "_PluginMain does not realign the stack before it runs: its prologue is 55 89e5 909090"),
        ("DllMain aligning to 8 only", patched("_DllMain@12", bytes.fromhex("83e4f8")),
         "_DllMain@12 does not realign the stack before it runs"),
        ("DllMain under another name", changed_debug(renamed), "no symbol _DllMain@12"),
        ("the debug file of another link", changed_debug(rebased), "is not the debug file of"),
    ]
    return refused, []


def summary(path):
    return f"{' and '.join(ENTRY_POINTS)} realign the stack to 16 bytes in their prologues"


if __name__ == "__main__":
    sys.exit(pe_faults.main(__doc__, check, summary, rows, sys.argv[1:]))

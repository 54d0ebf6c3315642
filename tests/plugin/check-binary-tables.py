#!/usr/bin/python3
"""Zarvok.asi is a 32-bit DLL that imports only what every Windows has and exports
exactly "main", undecorated, read from its PE structure (scripts/pe_info.py).

    check-binary-tables.py ZARVOK_ASI            checks the module
    check-binary-tables.py --refused ZARVOK_ASI  shows that copies of it with an export,
                                                 an import or a header changed are refused

Exit 0 when the module holds, 1 otherwise.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pe_faults  # noqa: E402
from pe_faults import pe_info  # noqa: E402

IMPORTS = ["KERNEL32.dll", "msvcrt.dll", "USER32.dll"]
EXPORTS = ["main"]


def check(path):
    try:
        pe = pe_info.load(path)
    except pe_info.NotPe as e:
        return [str(e)]
    problems = []
    headers = pe_info.headers(pe)
    kind = f"{headers['format']} {headers['machine']} {headers['kind']}"
    if kind != "PE32 i386 DLL":
        problems.append(f"module: expected a PE32 i386 DLL, got {kind}")
    # Windows finds a DLL by its name in any case; the names are kept as the link wrote them.
    imports = pe_info.imports(pe)
    if sorted(i.lower() for i in imports) != sorted(i.lower() for i in IMPORTS):
        problems.append(f"imports: expected {' '.join(IMPORTS)}, got {' '.join(imports)}")
    exports = [name if name is not None else f"(ordinal {ordinal})" for name, ordinal, _ in pe_info.exports(pe)]
    if exports != EXPORTS:
        problems.append(f"exports: expected {' '.join(EXPORTS)}, got {' '.join(exports) or 'none'}")
    return problems


def rows(real):
    """(refused rows, kept rows) for pe_faults.run_rows."""
    data = pe_faults.read(real)

    def copy(change):
        return lambda folder: pe_faults.write(os.path.join(folder, "Zarvok.asi"), change(data))

    refused = [
        ("an export more", copy(lambda d: pe_faults.with_exports(d, ["main", "DllMain@12"])), "exports: expected main, got DllMain@12 main"),
        ("a decorated export", copy(lambda d: pe_faults.with_exports(d, ["_PluginMain"])), "exports: expected main, got _PluginMain"),
        ("no export", copy(lambda d: pe_faults.set_directory(d, 0, 0, 0)), "exports: expected main, got none"),
        ("an import more", copy(lambda d: pe_faults.with_import(d, "ADVAPI32.dll", "RegOpenKeyExW")), "imports: expected"),
        ("the C++ runtime's DLL", copy(lambda d: pe_faults.with_import(d, "libstdc++-6.dll", "_ZdlPv")), "libstdc++-6.dll"),
        ("a program, not a DLL", copy(lambda d: pe_faults.with_headers(d, Characteristics=0x010E)), "got PE32 i386 EXE"),
        ("another machine", copy(lambda d: pe_faults.with_headers(d, Machine=0x8664)), "got PE32 0x8664 DLL"),
        ("not a PE file", lambda folder: pe_faults.write(os.path.join(folder, "Zarvok.asi"), data[:64]), "not a PE file"),
    ]
    return refused, []


def summary(path):
    pe = pe_info.load(path)
    return (f"Zarvok.asi: PE32 i386 DLL, imports {' '.join(pe_info.imports(pe))}, "
            f"exports {' '.join(n for n, _, _ in pe_info.exports(pe))}")


if __name__ == "__main__":
    sys.exit(pe_faults.main(__doc__, check, summary, rows, sys.argv[1:]))

#!/usr/bin/python3
"""The Zarvok.asi that ships carries no debug information and no symbol table, and its
debug link names the Zarvok.asi.debug built beside it: that file's name and CRC-32. The
debug file holds the debug information and the symbols of both entry points. Neither
carries a time stamp. Read from the PE structure (scripts/pe_info.py).

    check-stripped-binary.py ZARVOK_ASI                    checks the module
    check-stripped-binary.py --refused OBJCOPY ZARVOK_ASI  shows that copies of it with
        debug sections, a time stamp, no debug link or a wrong one, and debug files that
        lack what they must hold, are refused, and that links to debug files whose CRC
        holds zero bytes, made on purpose, are kept

Exit 0 when the module holds, 1 otherwise.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pe_faults  # noqa: E402
from pe_faults import pe_info  # noqa: E402

DEBUG_NAME = "Zarvok.asi.debug"
ENTRY_POINTS = ["_DllMain@12", "_PluginMain"]
LINE_INFORMATION = [".debug_info", ".debug_line"]


def check(path):
    debug_path = path + ".debug"
    try:
        asi, debug = pe_info.load(path), pe_info.load(debug_path)
    except pe_info.NotPe as e:
        return [str(e)]
    problems = []
    names = [s[0] for s in pe_info.sections(asi)]
    carried = [n for n in names if n.startswith(".debug")]
    if carried:
        problems.append(f"Zarvok.asi carries debug sections: {' '.join(carried)}")
    if asi.FILE_HEADER.NumberOfSymbols:
        problems.append(f"Zarvok.asi carries a symbol table of {asi.FILE_HEADER.NumberOfSymbols} symbols")
    # The link writes no build time, and objcopy would stamp its own: two builds of one
    # commit, even seconds apart, give the same bytes.
    for name, pe in (("Zarvok.asi", asi), (DEBUG_NAME, debug)):
        if pe.FILE_HEADER.TimeDateStamp:
            problems.append(f"{name} carries the time stamp {pe.FILE_HEADER.TimeDateStamp}")
    try:
        link = pe_info.debug_link(asi)
    except pe_info.BadLink as e:
        problems.append(f"Zarvok.asi's debug link is malformed: {e}")
        link = None
    else:
        if link is None:
            problems.append("Zarvok.asi has no debug link")
    if link is not None:
        name, crc = link
        if name != DEBUG_NAME:
            problems.append(f"the debug link names '{name}'")
        actual = pe_info.crc32(debug_path)
        if crc != actual:
            problems.append(f"the debug link's CRC is 0x{crc:08x}, {DEBUG_NAME}'s is 0x{actual:08x}")
    debug_names = [s[0] for s in pe_info.sections(debug)]
    missing = [n for n in LINE_INFORMATION if n not in debug_names]
    if missing:
        problems.append(f"{DEBUG_NAME} lacks line information: no {' '.join(missing)}")
    external = {name for _, name, is_external in pe_info.functions(debug) if is_external}
    for entry in ENTRY_POINTS:
        if entry not in external:
            problems.append(f"{DEBUG_NAME} has no symbol {entry}")
    return problems


def rows(objcopy, real):
    """(refused rows, kept rows) for pe_faults.run_rows."""
    asi, debug = pe_faults.read(real), pe_faults.read(real + ".debug")

    def plain(module, debug_file):
        """A Zarvok.asi and a Zarvok.asi.debug beside it, as given."""
        def make(folder):
            out = pe_faults.write(os.path.join(folder, "Zarvok.asi"), module)
            pe_faults.write(out + ".debug", debug_file)
            return out
        return make

    def linked(debug_file, link_name=DEBUG_NAME, crc=None):
        """The real Zarvok.asi with its link rewritten by objcopy, as the build writes
        it, to name this debug file (by `link_name`), which lies beside it as
        Zarvok.asi.debug too. With `crc`, the link written must hold that CRC."""
        def make(folder):
            named = pe_faults.write(os.path.join(folder, link_name), debug_file)
            out = pe_faults.relinked(objcopy, real, named, os.path.join(folder, "Zarvok.asi"))
            if link_name != DEBUG_NAME:
                shutil.copyfile(named, out + ".debug")
            link = pe_info.debug_link(pe_info.load(out)) if crc is not None else None
            if crc is not None and link != (DEBUG_NAME, crc):
                raise RuntimeError(f"the link that objcopy wrote reads as {link}, not as the CRC 0x{crc:08x}")
            return out
        return make

    def objcopied(data, *args):
        return pe_faults.objcopied(objcopy, data, *args)

    refused = [
        ("debug information left in Zarvok.asi",
         plain(objcopied(asi, "--add-section=.debug_info=" + os.path.abspath(__file__)), debug),
         "Zarvok.asi carries debug sections: .debug_info"),
        ("the debug file in Zarvok.asi's place", plain(debug, debug), "Zarvok.asi carries a symbol table"),
        ("a time stamp", plain(pe_faults.with_headers(asi, TimeDateStamp=1700000000), debug),
         "Zarvok.asi carries the time stamp 1700000000"),
        ("no debug link", plain(objcopied(asi, "--remove-section=.gnu_debuglink"), debug),
         "Zarvok.asi has no debug link"),
        ("a link that names another file", linked(debug, link_name="Zarvok.asi.debu"),
         "the debug link names 'Zarvok.asi.debu'"),
        ("a link to another build's debug file", plain(asi, debug + b"x"), "the debug link's CRC is"),
        ("a link that ends before its CRC", plain(pe_faults.with_section_size(asi, ".gnu_debuglink", 20), debug),
         "debug link is malformed: it ends after 20 bytes, before its CRC"),
        ("a link without a name", plain(pe_faults.with_section_size(asi, ".gnu_debuglink", 0), debug),
         "debug link is malformed: its name is empty"),
        ("a debug file without lines", linked(objcopied(debug, "--remove-section=.debug_line")),
         f"{DEBUG_NAME} lacks line information: no .debug_line"),
        ("a debug file without main", linked(objcopied(debug, "--strip-symbol=_PluginMain")),
         f"{DEBUG_NAME} has no symbol _PluginMain"),
    ]
    # Debug files whose CRC holds a zero byte in each place, one of zeros only and one
    # with a single bit: the link's name ends at its first NUL, whatever the CRC after
    # the padding holds.
    kept = [(f"a debug file whose CRC is 0x{crc:08x}", linked(pe_faults.with_crc(debug, crc), crc=crc))
            for crc in (0x00C0FFEE, 0xC000FFEE, 0xC0FF00EE, 0xC0FFEE00, 0x00000000, 0x00000100)]
    return refused, kept


def summary(path):
    _, crc = pe_info.debug_link(pe_info.load(path))
    return f"Zarvok.asi: no debug sections, no symbols, debug link to {DEBUG_NAME} (CRC 0x{crc:08x})"


if __name__ == "__main__":
    sys.exit(pe_faults.main(__doc__, check, summary, rows, sys.argv[1:]))

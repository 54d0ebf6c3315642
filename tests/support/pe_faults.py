"""Broken copies of a real module, for the rows that show a binary checker refusing
what it is for: an export or an import more, a header flag or a time stamp changed,
bytes of a function replaced, and a debug file whose CRC-32 is any wanted value. The
copies are made from the built Zarvok.asi with python3-pefile and by the byte, each
change checked against what was there, so that a row cannot quietly test nothing.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import pe_info  # noqa: E402

import pefile  # noqa: E402

SECTION_HEADER = struct.Struct("<8sIIIIIIHHI")
READ_ONLY_DATA = 0x40000040  # initialised data, readable
EXPORT_DIRECTORY = struct.Struct("<IIHHIIIIIII")
IMPORT_DESCRIPTOR = struct.Struct("<IIIII")


def align(value, to):
    return (value + to - 1) // to * to


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    return path


def append_section(data, name, build):
    """The module with a section added after its last: build(rva) gives the section's
    bytes, which may hold addresses inside it. Returns (bytes, rva)."""
    pe = pefile.PE(data=data)
    last = pe.sections[-1]
    header_at = last.get_file_offset() + SECTION_HEADER.size
    if header_at + SECTION_HEADER.size > pe.OPTIONAL_HEADER.SizeOfHeaders or any(
            data[header_at:header_at + SECTION_HEADER.size]):
        raise RuntimeError("no room for another section header")
    rva = align(last.VirtualAddress + max(last.Misc_VirtualSize, 1), pe.OPTIONAL_HEADER.SectionAlignment)
    payload = build(rva)
    pe.FILE_HEADER.NumberOfSections += 1
    pe.OPTIONAL_HEADER.SizeOfImage = align(rva + len(payload), pe.OPTIONAL_HEADER.SectionAlignment)
    out = bytearray(pe.write())
    # After the file's end: a COFF string table there stays where its pointer says.
    raw_at = align(len(out), pe.OPTIONAL_HEADER.FileAlignment)
    raw_size = align(len(payload), pe.OPTIONAL_HEADER.FileAlignment)
    out[header_at:header_at + SECTION_HEADER.size] = SECTION_HEADER.pack(
        name.encode(), len(payload), rva, raw_size, raw_at, 0, 0, 0, 0, READ_ONLY_DATA)
    out += bytes(raw_at - len(out)) + payload + bytes(raw_size - len(payload))
    return bytes(out), rva


def set_directory(data, index, rva, size):
    pe = pefile.PE(data=data)
    pe.OPTIONAL_HEADER.DATA_DIRECTORY[index].VirtualAddress = rva
    pe.OPTIONAL_HEADER.DATA_DIRECTORY[index].Size = size
    return bytes(pe.write())


def with_exports(data, names):
    """The module with an export table, in a section of its own, that exports these
    names, each at the address of its first export now."""
    target = pe_info.exports(pefile.PE(data=data))[0][2]
    names = sorted(names)
    count = len(names)

    def build(rva):
        functions_at = EXPORT_DIRECTORY.size
        names_at = functions_at + 4 * count
        ordinals_at = names_at + 4 * count
        strings = b"Zarvok.asi\0"
        name_rvas = []
        strings_at = ordinals_at + 2 * count
        for name in names:
            name_rvas.append(rva + strings_at + len(strings))
            strings += name.encode() + b"\0"
        return (EXPORT_DIRECTORY.pack(0, 0, 0, 0, rva + strings_at, 1, count, count,
                                      rva + functions_at, rva + names_at, rva + ordinals_at)
                + struct.pack(f"<{count}I", *[target] * count)
                + struct.pack(f"<{count}I", *name_rvas)
                + struct.pack(f"<{count}H", *range(count)) + strings)

    data, rva = append_section(data, ".zedata", build)
    size = pefile.PE(data=data).sections[-1].Misc_VirtualSize
    return set_directory(data, pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"], rva, size)


def with_import(data, dll, function):
    """The module with an import table, in a section of its own, that names one DLL
    more than its own, importing one function from it."""
    pe = pefile.PE(data=data)
    own = b"".join(data[e.struct.get_file_offset():e.struct.get_file_offset() + IMPORT_DESCRIPTOR.size]
                   for e in pe.DIRECTORY_ENTRY_IMPORT)
    count = len(pe.DIRECTORY_ENTRY_IMPORT) + 1

    def build(rva):
        table_at = IMPORT_DESCRIPTOR.size * (count + 1)
        hint_at = table_at + 16  # the lookup table and the address table, two entries each
        dll_at = hint_at + align(2 + len(function) + 1, 2)
        lookup = struct.pack("<II", rva + hint_at, 0)
        return (own + IMPORT_DESCRIPTOR.pack(rva + table_at, 0, 0, rva + dll_at, rva + table_at + 8)
                + bytes(IMPORT_DESCRIPTOR.size) + lookup + lookup
                + struct.pack("<H", 0) + function.encode().ljust(dll_at - hint_at - 2, b"\0")
                + dll.encode() + b"\0")

    data, rva = append_section(data, ".zidata", build)
    return set_directory(data, pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"], rva,
                         IMPORT_DESCRIPTOR.size * (count + 1))


def with_headers(data, **fields):
    """The module with fields of its file header changed (Machine, Characteristics,
    TimeDateStamp, ...)."""
    pe = pefile.PE(data=data)
    for name, value in fields.items():
        setattr(pe.FILE_HEADER, name, value)
    return bytes(pe.write())


def with_bytes(data, address, old, new):
    """The module with the bytes `old` at a virtual address replaced by `new`."""
    pe = pefile.PE(data=data)
    at = pe.get_offset_from_rva(address - pe.OPTIONAL_HEADER.ImageBase)
    if data[at:at + len(old)] != old:
        raise RuntimeError(f"expected {old.hex()} at 0x{address:x}, found {data[at:at + len(old)].hex()}")
    return data[:at] + new + data[at + len(new):]


def with_section_size(data, name, size):
    """The module with a section's size in memory changed (its bytes in the file stay)."""
    pe = pefile.PE(data=data)
    pe_info.section(pe, name).Misc_VirtualSize = size
    return bytes(pe.write())


# The table of the reflected CRC-32 (polynomial 0xEDB88320) of zlib and the debug link.
CRC_TABLE = []
for n in range(256):
    c = n
    for _ in range(8):
        c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
    CRC_TABLE.append(c)
CRC_INDEX_OF_TOP_BYTE = {entry >> 24: index for index, entry in enumerate(CRC_TABLE)}


def with_crc(data, crc):
    """The bytes with four appended that make their CRC-32 `crc`. The CRC is linear:
    each step shifts the register a byte and adds a table entry chosen by the byte, and
    the entries' top bytes differ, so the four entries that end at `crc` can be read
    back from it, and then the bytes that choose them."""
    register = crc ^ 0xFFFFFFFF
    indices = []
    for _ in range(4):
        index = CRC_INDEX_OF_TOP_BYTE[register >> 24]
        indices.append(index)
        register = ((register ^ CRC_TABLE[index]) << 8) & 0xFFFFFFFF
    register = zlib.crc32(data) ^ 0xFFFFFFFF
    tail = bytearray()
    for index in reversed(indices):
        tail.append((register ^ index) & 0xFF)
        register = (register >> 8) ^ CRC_TABLE[index]
    forced = data + bytes(tail)
    if zlib.crc32(forced) != crc:
        raise RuntimeError(f"could not force the CRC 0x{crc:08x}")
    return forced


def objcopy(tool, *args):
    """objcopy as the build runs it: SOURCE_DATE_EPOCH=0 keeps the zero time stamps."""
    done = subprocess.run([tool, *args], env=dict(os.environ, SOURCE_DATE_EPOCH="0"),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{os.path.basename(tool)} {' '.join(args)}: {done.stdout.strip()}")


def objcopied(tool, data, *args):
    """The bytes of a module after objcopy ARGS."""
    with tempfile.TemporaryDirectory(prefix="zarvok-objcopy-") as folder:
        source, out = write(os.path.join(folder, "in"), data), os.path.join(folder, "out")
        objcopy(tool, *args, source, out)
        return read(out)


def relinked(tool, asi, debug, out):
    """A copy of the module whose debug link names `debug` (its file name and CRC-32),
    written by objcopy, as the build writes the link."""
    unlinked = out + ".unlinked"
    objcopy(tool, "--remove-section=.gnu_debuglink", asi, unlinked)
    objcopy(tool, f"--add-gnu-debuglink={debug}", unlinked, out)
    os.remove(unlinked)
    return out


def run_rows(check, real, refused, kept=()):
    """The checker's own test: check(path) gives the problems of a module. The real one
    and each of `kept` (name, make) pass; each of `refused` (name, make, reason) is
    refused with a problem naming the reason. make(folder) writes a module into an empty
    folder and returns its path. Exit status 0 when all hold."""
    failures = 0
    rows = [("the real one", lambda folder: real, None)] + [(n, m, None) for n, m in kept] + list(refused)
    for name, make, reason in rows:
        with tempfile.TemporaryDirectory(prefix="zarvok-pe-") as folder:
            try:
                path = make(folder)
            except Exception as e:  # a row that cannot be made is a failure of the test
                print(f"FAIL: {name}: {e}")
                failures += 1
                continue
            problems = check(path)
        if reason is None and problems:
            print(f"FAIL: {name}: refused: {problems}")
            failures += 1
        elif reason is not None and not any(reason in p for p in problems):
            print(f"FAIL: {name}: expected a problem naming '{reason}', got {problems}")
            failures += 1
        else:
            print(f"{name}: {'refused: ' + '; '.join(problems) if reason else 'kept'}")
    if failures == 0:
        print(f"{len(refused)} broken modules refused, the real one and {len(kept)} more kept")
    return 1 if failures else 0


def main(doc, check, summary, rows, args):
    """A binary checker's command line: `MODULE` checks the module, printing each problem
    or summary(MODULE); `--refused [TOOL...] MODULE` runs its own test, whose rows
    rows(TOOL..., MODULE) gives as (refused, kept)."""
    if len(args) >= 2 and args[0] == "--refused":
        refused, kept = rows(*args[1:])
        return run_rows(check, args[-1], refused, kept)
    if len(args) != 1:
        print(doc, file=sys.stderr)
        return 2
    problems = check(args[0])
    for p in problems:
        print(f"FAIL: {p}")
    if not problems:
        print(summary(args[0]))
    return 1 if problems else 0

#!/usr/bin/python3
"""What a Windows module (Zarvok.asi, Zarvok.asi.debug) holds, read from its PE structure
with Debian's python3-pefile rather than from a tool's text, so that the answer is the
same with every binutils release:

    scripts/pe_info.py imports FILE     the DLLs it imports from, in the table's order
    scripts/pe_info.py exports FILE     the names it exports, in the table's order
    scripts/pe_info.py sections FILE    each section: name, address, size in memory and in the file
    scripts/pe_info.py functions FILE   the symbol table's functions: address and name, in address order
    scripts/pe_info.py debuglink FILE   the debug link: the debug file's name and CRC-32
    scripts/pe_info.py crc32 FILE       the CRC-32 of a file, as a debug link holds it
    scripts/pe_info.py headers FILE     machine, kind, image base, entry point, time stamp, symbols
    scripts/pe_info.py version FILE     the version resource's strings

Addresses are virtual addresses (the image base added), in hexadecimal. Exit 0; 1 when
FILE has no such table (no debug link, no version resource); 2 with one line on stderr
when FILE cannot be read as a PE file; 3 when python3-pefile is missing. The tests
import this file for the same facts.
"""
import os
import struct
import sys
import zlib

try:
    import pefile
except ImportError:
    pefile = None

MACHINE_I386 = 0x14C
MAGIC_PE32 = 0x10B
# One record of the COFF symbol table: the name (or a string table offset), the value,
# the section number, the type, the storage class and the count of auxiliary records.
SYMBOL = struct.Struct("<8sIhHBB")
STORAGE_EXTERNAL, STORAGE_STATIC = 2, 3
SECTION_CODE = 0x20


class NotPe(Exception):
    """FILE is not a PE file, or one too damaged to read."""


def load(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
        return pefile.PE(data=data)
    except OSError as e:
        raise NotPe(f"{path}: {e.strerror}") from None
    except pefile.PEFormatError as e:
        raise NotPe(f"{path}: not a PE file ({e.value})") from None


def _string_table(pe):
    """The COFF string table, which follows the symbol table: long section names and
    long symbol names are offsets into it. Empty when the file has none."""
    header = pe.FILE_HEADER
    if header.PointerToSymbolTable == 0:
        return b""
    start = header.PointerToSymbolTable + SYMBOL.size * header.NumberOfSymbols
    data = pe.__data__
    if start + 4 > len(data):
        return b""
    (size,) = struct.unpack_from("<I", data, start)
    return bytes(data[start:start + size])


def _string_at(strings, offset):
    end = strings.find(b"\0", offset)
    return strings[offset:end if end >= 0 else len(strings)].decode("latin-1")


def section_name(pe, section, strings=None):
    """A section's name; one longer than eight bytes is "/OFFSET" in the header, its
    text in the string table."""
    raw = section.Name.rstrip(b"\0").decode("latin-1")
    if raw.startswith("/") and raw[1:].isdigit():
        strings = _string_table(pe) if strings is None else strings
        if int(raw[1:]) < len(strings):
            return _string_at(strings, int(raw[1:]))
    return raw


def sections(pe):
    """(name, relative address, size in memory, size in the file, the section) of each section."""
    strings = _string_table(pe)
    return [(section_name(pe, s, strings), s.VirtualAddress, s.Misc_VirtualSize, s.SizeOfRawData, s)
            for s in pe.sections]


def section(pe, name):
    """The section of that name, or None."""
    return next((s for n, _, _, _, s in sections(pe) if n == name), None)


def imports(pe):
    """The names of the DLLs that the import table names, in its order."""
    return [entry.dll.decode("latin-1") for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]


def exports(pe):
    """(name or None, ordinal, relative address) of each exported function, in the table's order."""
    directory = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    if directory is None:
        return []
    return [(e.name.decode("latin-1") if e.name is not None else None, e.ordinal, e.address)
            for e in directory.symbols]


def functions(pe):
    """The functions of the COFF symbol table (the debug file keeps it, a stripped module
    has none): (virtual address, name, external) in address order. A function is an
    external or static symbol in a code section, other than a section's own symbol. In a
    PE image a symbol's value is its offset in its section."""
    header, data = pe.FILE_HEADER, pe.__data__
    strings = _string_table(pe)
    image_base = pe.OPTIONAL_HEADER.ImageBase
    found, i = [], 0
    while i < header.NumberOfSymbols:
        at = header.PointerToSymbolTable + SYMBOL.size * i
        if at + SYMBOL.size > len(data):
            break
        name, value, number, _, storage, aux = SYMBOL.unpack_from(data, at)
        i += 1 + aux
        if storage not in (STORAGE_EXTERNAL, STORAGE_STATIC) or not 1 <= number <= len(pe.sections):
            continue
        home = pe.sections[number - 1]
        if not home.Characteristics & SECTION_CODE:
            continue
        if name[:4] == b"\0\0\0\0":
            text = _string_at(strings, struct.unpack_from("<I", name, 4)[0])
        else:
            text = name.rstrip(b"\0").decode("latin-1")
        if not text.startswith("."):
            found.append((image_base + home.VirtualAddress + value, text, storage == STORAGE_EXTERNAL))
    return sorted(found)


def function_address(pe, name):
    """The virtual address of the function of that symbol name, or None."""
    return next((address for address, text, _ in functions(pe) if text == name), None)


class BadLink(Exception):
    """The .gnu_debuglink section is there but does not hold a name and a CRC."""


def debug_link(pe):
    """The .gnu_debuglink section as its format is: the debug file's name up to its first
    NUL, zero padding to a multiple of four bytes, then the CRC-32 of the debug file,
    little-endian. (name, crc), or None when there is no such section."""
    link = section(pe, ".gnu_debuglink")
    if link is None:
        return None
    # The file holds the section padded to the file alignment; its own length is its
    # size in memory.
    data = link.get_data()[:link.Misc_VirtualSize]
    end = data.find(b"\0")
    if end <= 0:
        raise BadLink("its name is empty or has no terminating NUL")
    crc_at = (end + 1 + 3) // 4 * 4
    if crc_at + 4 > len(data):
        raise BadLink(f"it ends after {len(data)} bytes, before its CRC")
    (crc,) = struct.unpack_from("<I", data, crc_at)
    return data[:end].decode("latin-1"), crc


def crc32(path):
    """The CRC-32 of a file's bytes, the one a debug link holds."""
    with open(path, "rb") as f:
        return zlib.crc32(f.read())


def version_strings(pe):
    """The strings of the version resource (FileVersion, ProductVersion, ...)."""
    found = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    found[key.decode("utf-8")] = value.decode("utf-8")
    return found


def headers(pe):
    """The file header's and optional header's facts that the checks and tools read."""
    file, optional = pe.FILE_HEADER, pe.OPTIONAL_HEADER
    return {
        "machine": "i386" if file.Machine == MACHINE_I386 else f"0x{file.Machine:x}",
        "format": "PE32" if optional.Magic == MAGIC_PE32 else f"0x{optional.Magic:x}",
        "kind": "DLL" if pe.is_dll() else "EXE" if pe.is_exe() else "other",
        "image_base": f"0x{optional.ImageBase:x}",
        "entry": f"0x{optional.ImageBase + optional.AddressOfEntryPoint:x}",
        "time_stamp": str(file.TimeDateStamp),
        "symbols": str(file.NumberOfSymbols),
    }


def main(argv):
    commands = ("imports", "exports", "sections", "functions", "debuglink", "crc32", "headers", "version")
    if len(argv) != 2 or argv[0] not in commands:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    command, path = argv
    if pefile is None:
        print("pe_info: python3-pefile is missing: run scripts/setup.sh", file=sys.stderr)
        return 3
    try:
        if command == "crc32":
            print(f"0x{crc32(path):08x}")
            return 0
        pe = load(path)
        if command == "imports":
            print("\n".join(imports(pe)))
        elif command == "exports":
            print("\n".join(name or f"(ordinal {ordinal})" for name, ordinal, _ in exports(pe)))
        elif command == "sections":
            base = pe.OPTIONAL_HEADER.ImageBase
            print(f"{'section':<15} {'address':<10} {'memory':>7} {'file':>7}")
            for name, address, size, file_size, _ in sections(pe):
                print(f"{name:<15} 0x{base + address:08x} {size:>7} {file_size:>7}")
        elif command == "functions":
            for address, name, _ in functions(pe):
                print(f"{address:08x} {name}")
        elif command == "debuglink":
            link = debug_link(pe)
            if link is None:
                print(f"pe_info: {path} has no debug link", file=sys.stderr)
                return 1
            print(f"{link[0]} 0x{link[1]:08x}")
        elif command == "headers":
            for key, value in headers(pe).items():
                print(key, value)
        elif command == "version":
            strings = version_strings(pe)
            if not strings:
                print(f"pe_info: {path} has no version resource", file=sys.stderr)
                return 1
            for key, value in strings.items():
                print(key, value)
    except (NotPe, BadLink) as e:
        print(f"pe_info: {path}: {e}" if isinstance(e, BadLink) else f"pe_info: {e}", file=sys.stderr)
        return 2
    except BrokenPipeError:
        # A reader that stopped early, as `| head` does: the rest goes nowhere.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    except OSError as e:
        print(f"pe_info: {path}: {e.strerror}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

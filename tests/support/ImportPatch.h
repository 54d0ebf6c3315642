// Failure injection at the platform edge: a test program points its own imports of a
// system function at a replacement of its own. Only the code linked into the program
// calls through its import table, so the product's libraries that a test links are
// reached, and the shipped plugin carries nothing for it.
#pragma once

#include <cstdint>

// Points every import of `function` from `dll` (as the import table names it, such as
// "msvcrt.dll" or "KERNEL32.dll") in this program at `replacement`; `original` gets
// the address the first slot held, unless it holds one already. Returns the number of
// slots patched: 0 when the program does not import the function by name.
int PatchImportSlots(const char* dll, const char* function, uintptr_t replacement,
                     uintptr_t& original);

template <typename Fn>
int PatchImport(const char* dll, const char* function, Fn replacement, Fn& original) {
    uintptr_t was = reinterpret_cast<uintptr_t>(original);
    const int patched =
        PatchImportSlots(dll, function, reinterpret_cast<uintptr_t>(replacement), was);
    original = reinterpret_cast<Fn>(was);
    return patched;
}

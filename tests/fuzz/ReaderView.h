// A settings file as the profile reader sees it, for the fuzz target of the state
// rewrite: the file decoded into characters, cut into lines at every CR and LF, and
// read into sections and entries. It follows what the reader is known to do (the
// byte-order marks, lead bytes, blanks, names without case, a NUL ending a name)
// and shares no code with the rewrite, so that the two can be held against each other.
#pragma once

#include "settings/StateRewrite.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using Chars = std::vector<uint32_t>;

enum class Encoding { Ansi, Utf8, Utf16Little, Utf16Big };

// The characters of a file: UTF-16 units after a UTF-16 mark (an odd last byte is
// none), bytes after a UTF-8 mark (no UTF-8 sequence holds an ASCII byte), else ANSI
// text in which a lead byte and the byte after it are one character, lead << 8 |
// second, unless that byte is a NUL or there is none.
struct Text {
    Encoding encoding = Encoding::Ansi;
    size_t markSize = 0;
    Chars codes;
    std::vector<size_t> offsets; // the byte at which each character begins
};

Text Decode(const std::string& bytes, const LeadByteTable& leadBytes);

// A line that is neither blank nor a section header. Names and values are trimmed
// of blanks; `line` is the whole line as the reader delimits it, [start, stop) in
// characters, stop at its CR or LF or the end.
struct Entry {
    Chars name;
    bool hasEquals = false;
    Chars value;
    Chars line;
    size_t start = 0, stop = 0;
};

// The entries under one header, or before the first (header false).
struct Section {
    bool header = false;
    Chars name;
    std::vector<Entry> entries;
    size_t afterHeader = 0; // where the line after the header line begins
};

struct View {
    Text text;
    std::vector<Section> sections;
    int main = -1;  // the first section named "main", or -1
    int state = -1; // its first entry named "state", or -1
};

View Read(const std::string& bytes, const LeadByteTable& leadBytes);

// Whether the characters name `lowercase` as the reader compares names: up to a NUL,
// ASCII letters without case.
bool Names(const Chars& name, const char* lowercase);

// The line end of the file's first line ("\r\n", "\n" or "\r"); "\r\n" where that
// line has none.
std::string FirstLineEnd(const Text& text);

Chars ToChars(const std::string& ascii);
// Characters written out for a message: printable ASCII as it is, others as \x or \u.
std::string Shown(const Chars& chars);
std::string ShownBytes(const std::string& bytes);

} // namespace fuzz

// Settings files as players write them: the shipped settings with a note in Japanese,
// Chinese, Korean or French at one of five places, saved the ways editors save.
#pragma once

#include <string>
#include <vector>

struct PlayerFile {
    std::string name; // language, place of the note, encoding
    std::string bytes;
};

// Every file has "state=1" (off) and "key=75" in [main]. Notes are on lines of their
// own (above the state line, first in the file, last), after the header, or after the
// state's value; encodings: the note's own ANSI code page (932, 936, 949, 1252) with
// CRLF, UTF-8 with CRLF and with LF, UTF-8 with a byte-order mark, UTF-16 little- and
// big-endian with their marks.
std::vector<PlayerFile> PlayerFiles();

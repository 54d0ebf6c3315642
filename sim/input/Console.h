// Text for a person, written as the other end can show it. Inside the simulator text is
// UTF-8. A console decodes the bytes written to it in its own code page (437 or 1252,
// never UTF-8 by default), which garbles every letter outside ASCII, so a console is
// given the text in UTF-16; a pipe or a file gets the UTF-8 bytes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace sim {

// Writes the text to the stream (stdout or stderr) and flushes it.
void Print(std::FILE* stream, std::string_view utf8);

// Whether the stream is a console (in place of a pipe or a file).
bool IsConsole(std::FILE* stream);

// Tells a person on stderr: one message, whatever the text holds (its controls escaped,
// sim/input/Echo.h), in lines of at most 80 columns, the lines after the first indented
// by two spaces. A path that KeepWhole named is never broken: one longer than a line
// stands alone on its line, whole. Any other word longer than a line is cut.
void Tell(std::string_view text);
// Names a path, as given, that the messages keep whole wherever they name it.
void KeepWhole(const std::string& path);

// The columns of the console's window that the stream writes to; 0 for a pipe or a
// file. Under Wine, a console on a terminal is as wide as the terminal is now.
size_t ConsoleColumns(std::FILE* stream);

} // namespace sim

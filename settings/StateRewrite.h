// The rewrite computes the settings file's new content after a toggle from its old
// bytes. It needs no platform: a test or a fuzzer drives it directly.
#pragma once

#include <cstdint>

// The table holds 1 for each byte value that begins a two-byte character in the
// process's ANSI code page (932, 936, 949, 950...) and 0 for the others; it is all 0
// in a single-byte code page. The profile reader takes such a lead byte and the byte
// after it as one character, whatever that byte is, except a NUL or the end of the
// file.
using LeadByteTable = uint8_t[256];

// A rewrite adds at most this much to a file: the line ends that a last line lacked,
// "[main]", the longest state line and their line ends take 60 bytes at two bytes a
// character in UTF-16, and the room leaves some to spare.
constexpr uint32_t StateRewriteRoom = 64;

// Computes the bytes of a settings file with the "state" of section "main" set to
// `state`. It finds that entry as the profile reader finds it: it reads UTF-16 after
// its byte-order mark, UTF-8 after its mark and any other file as text of the ANSI
// code page that `leadBytes` describes; it compares names without regard to case
// with blanks trimmed, and takes the first "main" section and its first "state"
// entry.
//
// That entry's line becomes exactly "state= N" with its line end kept: a comment
// or anything else after the value goes with the old value, since the reader would
// take it as part of the new one. Where the reader ran the line on past a line end
// byte that it took as the second byte of a character, only the line as an editor
// shows it is replaced; the lines after it stay, and the reader then sees them.
// Where the section has no entry, "state= N" goes right after the section's header
// line (as the reader delimits it); where there is no section (or no file, given as
// no bytes), "[main]" and the state line are added at the end. Every other byte
// stays, and added lines end as the file's lines do.
//
// The new bytes go into `out`, which holds outSize bytes. Returns their count, or 0
// where they do not fit (never when outSize is fileSize + StateRewriteRoom or more).
uint32_t RewriteState(const char* fileBytes, uint32_t fileSize, int32_t state,
                      const LeadByteTable& leadBytes, char* out, uint32_t outSize);

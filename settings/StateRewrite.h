// The settings file's new content after a toggle, computed from its old bytes.
#pragma once

#include <cstdint>

// For each byte value, 1 when it begins a two-byte character in the process's ANSI
// code page (932, 936, 949, 950...), 0 otherwise; all 0 in a single-byte code page.
// The profile reader takes such a lead byte and the byte after it as one character,
// whatever that byte is, except a NUL or the end of the file.
using LeadByteTable = uint8_t[256];

// The table of the process's ANSI code page, from the platform.
void GetAnsiLeadBytes(LeadByteTable& leadBytes);

// The most that a rewrite adds to a file: the line ends that a last line lacked,
// "[main]", the longest state line and their line ends, two bytes a character in
// UTF-16 (60 bytes), with room to spare.
constexpr uint32_t StateRewriteRoom = 64;

// The bytes of a settings file with the "state" of section "main" set to `state`,
// found as the profile reader finds it: UTF-16 after its byte-order mark, UTF-8 after
// its mark, any other file as text of the ANSI code page that `leadBytes` describes;
// names without regard to case, blanks trimmed, the first "main" section and its
// first "state" entry.
//
// That entry's line becomes exactly "state= N" with its line end kept: a comment
// or anything else after the value goes with the old value, since the reader would
// take it as part of the new one. Where the reader ran the line on past a line end
// byte that it took as the second byte of a character, only the line as an editor
// shows it is replaced; the lines after it stay, and the reader then sees them.
// With no entry, "state= N" goes right after the section's header line (as the
// reader delimits it); with no section (or no file: no bytes), "[main]" and the
// state line are added at the end. Every other byte stays, and added lines end as
// the file's lines do.
//
// The new bytes go into `out`, which holds outSize bytes; returns their count, or 0
// where they do not fit (never when outSize is fileSize + StateRewriteRoom or more).
uint32_t RewriteState(const char* fileBytes, uint32_t fileSize, int32_t state,
                      const LeadByteTable& leadBytes, char* out, uint32_t outSize);

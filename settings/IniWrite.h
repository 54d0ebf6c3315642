// The state writer: it stores the on/off state in the settings file that the reader
// reads.
#pragma once

#include "settings/StateRewrite.h"

#include <cstdint>

// Fills the table of the process's ANSI code page from the platform.
void GetAnsiLeadBytes(LeadByteTable& leadBytes);

// Stores the on/off state in the settings file that IniReadInt reads. Returns 1 only
// when the platform's reader reads `state` from the file afterwards; returns 0 when
// the file was left as it was (as it is when it, or the file the rewrite would make,
// is larger than MaxSettingsFileSize).
int32_t IniWriteState(int32_t state);

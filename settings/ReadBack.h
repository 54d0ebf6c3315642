// The read-back tells the state as the settings reader will read it from a given
// file.
#pragma once

#include <cstdint>

// Returns "state" of section "main" in the file at `path` (a full path) as the
// platform's profile reader reads it, with the default the control loop reads with,
// and leaves the file out of the reader's cache afterwards. The writer asks this
// before it reports a state as stored. The function is alone in its file
// (ReadBack.cpp), so that a test program can link a reader of its own in its place.
int32_t ReadBackState(const wchar_t* path);

// "warning draw": a one-line text that scrolls from right to left across a dark translucent band
// and ends by itself once it has scrolled out.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 DNG_WARNING_TEXT = 256;  // bytes kept of the text, its zero included

// The band at (x, y), 512 x 16 pixels; the text is copied (cut to 255 bytes). 0 when no memory is
// left.
ProcessRecord* k_createWarning(ProcessRecord* parent, s32 x, s32 y, const char* text);
// The text of the last warning made ("" before the first).
const char* k_lastWarningText();
// The scroll offset of a warning (512 at its start), -1000 for a process that is no warning.
s32 k_warningScroll(ProcessRecord* warning);

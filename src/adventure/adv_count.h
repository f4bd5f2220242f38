// Frame counts and ranges from scene and effect scripts (any integer) as the 16-bit counters of the
// works that step them can reach them.
#pragma once
#include "platform/types.h"

// A count held to 32767, the most a 16-bit counter passes; smaller ones (0 and below too) as given.
inline s32 adv_frames16(s32 n) { return n < 0x7FFF ? n : 0x7FFF; }
// The same, and at least 1, as a 16-bit work keeps it: it cannot wrap to 0 (a division by zero) or
// below.
inline s16 adv_count16(s32 n) { return s16(n < 1 ? 1 : adv_frames16(n)); }

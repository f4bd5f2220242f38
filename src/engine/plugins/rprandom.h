// The one pseudo-random source of the system: an engine module owning a 31-word additive feedback
// generator (x^31 + x^3 + 1) seeded by a multiplicative congruence, values 0 to 0x7FFFFFFF.
#pragma once
#include "engine/core/rwtypes.h"

constexpr RwUInt32 rwID_RANDOMPLUGIN = 0x10C;
constexpr RwUInt32 rpRANDOMDEFAULTSEED = 0x9A319039;

struct rpRandomGlobalVars {
  RwUInt32* state;  // 31 words, allocated when the engine opens
  RwUInt32* front;  // the word the next draw updates and returns
  RwUInt32* rear;   // the word added into the front one, 3 words behind it
  RwUInt32* end;    // one past the last word of state
};

RwBool RpRandomPluginAttach();
void RpRandomSeed(RwUInt32 seed);
RwUInt32 RpRandom();
void RpRandomSeedMT(RwUInt32 seed);

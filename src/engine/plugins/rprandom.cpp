// The random-number module.
#include "engine/plugins/rprandom.h"

#include "core/memory.h"
#include "engine/core/rwplugin.h"

namespace {

constexpr RwInt32 rpRANDOMSTATEWORDS = 31;
constexpr RwInt32 rpRANDOMMTWORDS = 624;

RwInt32 rpRandomGlobalsOffset = -1;

// A second table seeded the way MT19937 seeds its state; nothing draws from it.
RwUInt32 state[rpRANDOMMTWORDS + 1];
RwInt32 left = 0;

// Draws made while the engine has no open module (before it opens, after it closes: tools and
// tests that run game rules without an engine) use a table of their own, from the default seed,
// rather than a table that does not exist.
RwUInt32 closedState[rpRANDOMSTATEWORDS];
rpRandomGlobalVars closedGlobals{nullptr, nullptr, nullptr, nullptr};
// The module's block in the engine globals while the engine has it open.
rpRandomGlobalVars* openGlobals = nullptr;

rpRandomGlobalVars& RandomGlobals() {
  if (openGlobals) return *openGlobals;
  if (!closedGlobals.state) {
    closedGlobals = {closedState, closedState + 3, closedState, closedState + rpRANDOMSTATEWORDS};
    RpRandomSeed(rpRANDOMDEFAULTSEED);
  }
  return closedGlobals;
}

void* RandomOpen(void* instance, RwInt32 offset, RwInt32) {
  rpRandomGlobalVars& g = *RWPLUGINOFFSET(rpRandomGlobalVars, instance, offset);
  g.state = static_cast<RwUInt32*>(custom_malloc(rpRANDOMSTATEWORDS * sizeof(RwUInt32), 0x40000 | rwID_RANDOMPLUGIN,
                                                 "rprandom", 168));
  if (!g.state) return nullptr;
  g.front = g.state + 3;
  g.rear = g.state;
  g.end = g.state + rpRANDOMSTATEWORDS;
  openGlobals = &g;
  RpRandomSeed(rpRANDOMDEFAULTSEED);
  return instance;
}

void* RandomClose(void* instance, RwInt32 offset, RwInt32) {
  rpRandomGlobalVars& g = *RWPLUGINOFFSET(rpRandomGlobalVars, instance, offset);
  if (g.state) custom_free(g.state);
  g.state = nullptr;
  openGlobals = nullptr;
  return instance;
}

}  // namespace

RwBool RpRandomPluginAttach() {
  rpRandomGlobalsOffset =
      RwEngineRegisterPlugin(sizeof(rpRandomGlobalVars), rwID_RANDOMPLUGIN, RandomOpen, RandomClose);
  return rpRandomGlobalsOffset >= 0 ? TRUE : FALSE;
}

void RpRandomSeed(RwUInt32 seed) {
  rpRandomGlobalVars& g = RandomGlobals();
  g.state[0] = seed;
  for (RwInt32 i = 1; i < rpRANDOMSTATEWORDS; ++i) g.state[i] = g.state[i - 1] * 1103515245u + 12345u;
  g.front = g.state + 3;
  g.rear = g.state;
  for (RwInt32 i = 0; i < 10 * rpRANDOMSTATEWORDS; ++i) RpRandom();
}

RwUInt32 RpRandom() {
  rpRandomGlobalVars& g = RandomGlobals();
  *g.front += *g.rear;
  RwUInt32 result = *g.front >> 1;
  // The front wraps first and the rear follows without a test: the sequence depends on this order.
  if (++g.front >= g.end) {
    g.front = g.state;
    ++g.rear;
  } else if (++g.rear >= g.end) {
    g.rear = g.state;
  }
  return result;
}

void RpRandomSeedMT(RwUInt32 seed) {
  left = 0;
  RwUInt32 x = seed | 1u;
  state[0] = x;
  for (RwInt32 i = 1; i < rpRANDOMMTWORDS; ++i) {
    x *= 69069u;
    state[i] = x;
  }
}

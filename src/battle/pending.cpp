/*
 * Holds the single set of battle call counters, zero at program start, and hands out its address.
 */
#include "battle/pending.h"

#include "platform/notbuilt.h"
#include "engine/plugins/rprandom.h"

#include <cstdio>

#include "state/vost_dat.h"




#include "core/vosttask.h"
#include "core/hh_pad.h"
#include "core/memory.h"


namespace {
D_BTLWK_Calls g_btlwk_calls;
}  // namespace
D_BTLWK_Calls* D_BTLWK_PendingCalls() { return &g_btlwk_calls; }

#include "battle/d_btltrg.h"

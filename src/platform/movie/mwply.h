// The movie kit's player set-up and its idle switch.
#pragma once
#include "platform/types.h"

struct MwsfdInitPrm {
  f32 vhz;        // refresh rate
  s32 disp_cycle;
  s32 disp_latency;
  s32 dec_svr;
  s32 rsv[4];
};

void mwPlyInitSfdFx(const MwsfdInitPrm* param);
// Waits for the next vertical sync; lower-priority threads run while the caller waits.
void mwPlySwitchToIdle();

#include "platform/movie/mwply.h"

#include "platform/kernel/kernel.h"

namespace {
MwsfdInitPrm g_param;
}

void mwPlyInitSfdFx(const MwsfdInitPrm* param) {
  if (param) g_param = *param;
}

void mwPlySwitchToIdle() { ee_wait_vsync(); }

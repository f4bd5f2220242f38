#include "platform/adx/adxm.h"

#include <cstring>

#include "platform/adx/adxt.h"
#include "platform/kernel/kernel.h"
#include "platform/sound/mixer.h"

namespace {
AdxErrFunc g_err;
void* g_err_obj;
}  // namespace

// The kit runs the main thread at its own priority; its server threads are host code here.
void ADXM_SetupThrd(void*) { ChangeThreadPriority(GetThreadId(), ADXM_MAIN_THREAD_PRIORITY); }
s32 ADXM_ExecVint(s32) { return 0; }
void ADXM_ExecMain() {}
void ADXPS2_SetupVoice(s32, s32) {}
// The players mix into the console's output from the first vertical blank on.
void ADXT_Init() {
  adxt_reset();
  snd_add_source(adxt_mix);
  snd_mixer_start();
}
void ADXM_SetCbErr(AdxErrFunc func, void* obj) {
  g_err = func;
  g_err_obj = obj;
}
void adxm_report_error(const char* message) {
  if (!g_err) return;
  char buf[256];
  std::strncpy(buf, message, sizeof buf - 1);
  buf[sizeof buf - 1] = 0;
  g_err(g_err_obj, buf);
}

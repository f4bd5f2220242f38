// Scene files come from the disc: any message-text and branch-file pair must be refused by the
// check or run without reading outside its files, stepped for a bounded number of frames with the
// controller driven from the input.
//
// Input: a 2-byte little-endian length of the message text, the message text, then the branch file.
// The last byte of the message text is kept as the input gives it, so unterminated texts are tried.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "adventure/h_fade.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "state/vost_dat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = vostHarnessUp({.what = VOST_HARNESS_ENGINE, .fonts = true});
  if (!up || size < 2 || size > (1u << 20)) return 0;
  const size_t mtxSize = data[0] | (data[1] << 8);
  if (mtxSize > size - 2) return 0;
  const size_t qzfSize = size - 2 - mtxSize;
  // The files live in tracked blocks, as disc requests' buffers do.
  u8* mtx = static_cast<u8*>(custom_malloc(u32(mtxSize ? mtxSize : 1), MEM_CATEGORY_GAME, "fuzz", __LINE__));
  u8* qzf = static_cast<u8*>(custom_malloc(u32(qzfSize ? qzfSize : 1), MEM_CATEGORY_GAME, "fuzz", __LINE__));
  if (mtx && qzf) {
    std::memcpy(mtx, data + 2, mtxSize);
    std::memcpy(qzf, data + 2 + mtxSize, qzfSize);
    if (!Y_AdvCheckScenePair(mtx, u32(mtxSize), qzf, u32(qzfSize))) {
      Init_StBuff();
      Y_AdvScenarioAnalyze_Init();
      Y_AdvMessageProcInit();
      Y_AdvCharaNameInit();
      Y_ASWORK* w = Y_ASWork;
      w->mtxData = mtx;
      w->mtxSize = u32(mtxSize);
      w->qzfData = qzf;
      w->qzfSize = u32(qzfSize);
      w->phaseCount = u16(qzf[0] | (qzf[1] << 8));
      w->qzfReadState = 2;
      w->readState = 3;
      w->text = GetMtxTopPtr(0);
      Y_AdvFlagChange();
      static const u16 kPads[8] = {0, PAD_CIRCLE, PAD_LEFT, PAD_RIGHT, PAD_CIRCLE, 0, PAD_SELECT, PAD_CIRCLE};
      for (int frame = 0; frame < 3000 && !w->sceneEnded; ++frame) {
        padinfo[0].pressed = padinfo[0].held = kPads[(frame + size) & 7];
        QzfAnalyzeWork(nullptr);
        // The presentation's part, done at once: pages finish, choices appear, the backdrop shows.
        if (w->pageState == 2) w->pageState = 3;
        if (w->phaseState == 7) w->phaseState = 8;
        if (w->backdropState == 2) w->backdropState = 3;
        if (w->logState != 1) w->logState = 1;
        if (w->placeState == 6) w->placeState = 12;
        const char* t = w->text;
        if (t < reinterpret_cast<const char*>(mtx) || t >= reinterpret_cast<const char*>(mtx) + mtxSize)
          __builtin_trap();
      }
      padinfo[0] = PadInfo{};
      vost_task_reset();
      Y_AdvCharaNameFree();
      Y_AdvMessageProcFree();
      Y_AdvScenarioAnalyze_Free();
    }
  }
  custom_free(mtx);
  custom_free(qzf);
  return 0;
}

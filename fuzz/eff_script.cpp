// Effect scripts come from the disc: any script text and label index must be refused by the check
// or run without reading outside the text or writing outside the work, stepped for a bounded number
// of frames with the controller driven from the input, in a scene's effect process and, for odd
// inputs, as the dungeon's global work.
//
// Input: a 2-byte little-endian length of the label index, the label index, then the script text
// (its last byte as the input gives it, so texts without a closing 0 byte are tried).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "scripts/y_effscript.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

// Every billboard group reads as loaded, so that the objects' statements make sprites; the references
// stay far from 0, so that no release destroys anything.
void groups_ready() {
  for (BlbrdGroupSlot& g : h_blbrd_file) {
    g.state = BLBRD_READY;
    g.ref = 10000;
  }
}

void in_text(const EffectScriptWork* w) {
  const char* s = w->stmtStart;
  if (!w->textBase || !s) return;
  if (s < w->textBase || s > w->textBase + w->textSize) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = vostHarnessUp({.what = VOST_HARNESS_ENGINE, .fonts = true});
  if (!up || size < 2 || size > (1u << 13)) return 0;
  const size_t esfSize = data[0] | (data[1] << 8);
  if (esfSize > size - 2) return 0;
  const size_t qzeSize = size - 2 - esfSize;
  u8* esf = static_cast<u8*>(custom_malloc(u32(esfSize ? esfSize : 1), MEM_CATEGORY_GAME, "fuzz", __LINE__));
  u8* qze = static_cast<u8*>(custom_malloc(u32(qzeSize ? qzeSize : 1), MEM_CATEGORY_GAME, "fuzz", __LINE__));
  if (esf && qze) {
    std::memcpy(esf, data + 2, esfSize);
    std::memcpy(qze, data + 2 + esfSize, qzeSize);
    groups_ready();
    Init_StBuff();
    Y_AdvScenarioAnalyze_Init();
    EffSrand(u32(size));
    static const u16 kPads[8] = {0, PAD_CIRCLE, 0, PAD_START, PAD_TRIANGLE, 0, PAD_SELECT, PAD_R1};
    if (size & 1) {
      Y_AdvEffectScriptInit(1000 + s32(size % 256));
      EffectScriptWork* w = EffType;
      if (w && Y_EffCheckFiles(w, qze, u32(qzeSize), esf, u32(esfSize))) {
        w->runState = 3;
        for (int run = 0; run < 2; ++run) {
          Y_AdvEffectScriptStartCom();
          for (int frame = 0; frame < 60 && Y_AdvEffectScriptMainLoop() == 4; ++frame) {
            padinfo[0].pressed = kPads[(frame + size) & 7];
            in_text(w);
          }
        }
      }
      Y_AdvEffectScriptFree();
    } else {
      ProcessRecord* p = start_Y_AdvEffectScriptProc(nullptr, 1);
      auto* w = p ? static_cast<EffectScriptWork*>(p->data) : nullptr;
      if (w && Y_EffCheckFiles(w, qze, u32(qzeSize), esf, u32(esfSize))) {
        w->readStep = 4;
        w->status = 1;
        w->procState = 4;
        for (int frame = 0; frame < 120 && w->procState == 4; ++frame) {
          padinfo[0].pressed = kPads[(frame + size) & 7];
          w->stmtStart = Y_AdvEffectScriptCommandAnalyze(p, w->stmtStart);
          in_text(w);
        }
      }
      if (p) Y_ScriptCompulsoryEnd(p);
    }
    padinfo[0] = PadInfo{};
    vost_task_reset();
    std::memset(blbrd_block, 0, sizeof blbrd_block);
    h_blbrd_ptr = h_blbrd_last_ptr = h_blbrd2_ptr = h_blbrd2_last_ptr = nullptr;
    Y_AdvScenarioAnalyze_Free();
  }
  custom_free(esf);
  custom_free(qze);
  return 0;
}

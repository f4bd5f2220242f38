// Effect scripts come from the disc: any script text and label index must be refused by the check
// or run without reading outside the text or writing outside the work, stepped for a bounded number
// of frames with the controller driven from the input, in a scene's effect process and, for odd
// inputs, as the dungeon's global work in a small area of its own (an 8 x 8 hit map with a wall row,
// battles unlinked), restarted for events injected from the input as the dungeon's observer does.
//
// Input: a 2-byte little-endian length of the label index, the label index, then the script text
// (its last byte as the input gives it, so texts without a closing 0 byte are tried).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "adventure/y_advscript.h"
#include "core/dbgmenu.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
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

// The small area: one 8 x 8 layer of map 62 whose first row is wall.
Hit2DMap* small_area() {
  static u8 bytes[8 + 16 + 64 * 16];
  u8* b = bytes;
  auto put16 = [&](u32 v) { *b++ = u8(v), *b++ = u8(v >> 8); };
  auto put32 = [&](u32 v) { put16(v & 0xFFFF), put16(v >> 16); };
  put16(0), put16(257), put16(62), put16(1);
  put32(0), put16(8), put16(8), put16(0), put16(0), put16(0), put16(0);
  for (int i = 0; i < 64; ++i) put32(i < 8 ? 1 : 0), put32(0), put32(0), put32(0);
  char why[64];
  return k_decodeHit2D(bytes, u32(sizeof bytes), why, sizeof why);
}

// An examination record from four bytes of the input.
CheckupEvent event_of(const uint8_t* d) {
  CheckupEvent e{};
  e.kind = d[0] % 10;
  e.modelId = d[1] % 16 + (d[1] & 0x80 ? 100 : 0);
  e.userNo = d[2] % 4;
  e.swNew = d[3] & 3;
  e.swOld = (d[3] >> 2) & 3;
  e.dirAfter = (d[3] >> 4) & 3;
  e.dirBefore = d[3] >> 6;
  e.item = d[2] >> 4 | (d[3] & 7) << 16;
  return e;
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
      DngWk* dng = k_getDngWk();
      k_clearDngWkAll();
      dng->hit2d = small_area();
      dng->worldSlot = 0;
      dng->areaCtl = startProcess("fuzz area", 10, nullptr, nullptr, nullptr);
      vostBattle_debug = 1;
      Y_AdvEffectScriptInit(1000 + s32(size % 256));
      EffectScriptWork* w = EffType;
      if (w && Y_EffCheckFiles(w, qze, u32(qzeSize), esf, u32(esfSize))) {
        w->runState = 3;
        for (int run = 0; run < 4; ++run) {
          dng->event = size >= 4 ? event_of(data + (run * 4) % (size - 3)) : CheckupEvent{};
          Y_AdvEffectScriptStartCom();
          for (int frame = 0; frame < 60 && Y_AdvEffectScriptMainLoop() == 4; ++frame) {
            padinfo[0].pressed = kPads[(frame + size) & 7];
            in_text(w);
          }
        }
      }
      Y_AdvEffectScriptFree();
      // The models and particles a script placed go with their area.
      k_destroyDngDffAll(0);
      k_clearImpass();
      k_deleteHit2D(dng->hit2d);
      k_clearDngWkAll();
      vostBattle_debug = 0;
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

// The effect-script test: a developer picks a scene script's number with the pad, runs it over a
// plain coloured backdrop and can show a cursor with its coordinates to line objects up.
#include <cstdio>

#include "adventure/pending.h"
#include "adventure/y_advscript.h"
#include "battle/pending.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "scripts/y_effscript.h"
#include "ui2d/s_numfont.h"

namespace {
const char kSrc[] = "y_efftest.c";

// The state goes from 0 (set up) to 1 (pick a number), 2 (start the script), 4 (wait until it can
// run) and 5 (running), then back to 1. effect keeps the last script process after it ends, so
// state 2 can kill one that still exists before starting another.
struct EffTestWork {
  s32 state;
  s32 number;
  ProcessRecord* effect;
};

// custom_calloc hands this over zeroed, so the cursor and its coordinates start hidden and the
// backdrop starts with row 0 of kColours.
struct EffTestDrawWork {
  s32 state;
  ProcessRecord* backdrop;
  u8 colour;
  u8 r, g, b, a;
  f32 x, y;
  u8 cursor;
  u8 point;
};

const u8 kColours[8][3] = {{0, 0, 0},   {60, 0, 0},  {0, 60, 0},  {0, 0, 60},
                           {60, 60, 0}, {60, 0, 60}, {0, 60, 60}, {60, 60, 60}};

ProcWord Y_EffectTestRootProc(ProcessRecord* self) {
  auto* t = static_cast<EffTestWork*>(self->data);
  switch (t->state) {
    case 0:
      vostBattle_debug = 1;
      // Paired with Y_AdvScenarioAnalyze_Free in the root's destructor.
      Y_AdvScenarioAnalyze_Init();
      t->state = 1;
      break;
    case 1: {
      S_NumFontPrint(1, 0xFFFFFFFFu, "ADV EFFECT NUMBER = %03d", t->number, 40.0f, 40.0f, 10.0f, 1.0f);
      const u16 rep = padinfo[0].repeat;
      if (rep & PAD_RIGHT) t->number += 1;
      if (rep & PAD_UP) t->number += 50;
      if (rep & PAD_DOWN) t->number -= 50;
      if (rep & PAD_LEFT) t->number -= 1;
      // Steps below zero stop at 0: from 30, PAD_DOWN gives -20 and so 0. There is no upper limit
      // here.
      if (t->number < 0) t->number = 0;
      S_NumFontPrint(1, 0xFFFFFFFFu, "1P: L1 OR R1 COLOR-CHANGE", 40.0f, 380.0f, 10.0f, 1.0f);
      S_NumFontPrint(1, 0xFFFFFFFFu, "2P: SQUARE   BOTTON    POINT DISP", 40.0f, 396.0f, 10.0f, 1.0f);
      S_NumFontPrint(1, 0xFFFFFFFFu, "2P: TRIANGLE BOTTON    CURSOR DISP", 40.0f, 412.0f, 10.0f, 1.0f);
      if (padinfo[1].pressed & PAD_R1) std::printf("QRT604 MALLOC=%08X\n", gnAllocSize);
      if (padinfo[0].pressed & PAD_CIRCLE) t->state = 2;
      break;
    }
    case 2:
      if (existProcess(t->effect)) killProcess(t->effect);
      t->effect = start_Y_AdvEffectScriptProc(self, t->number);
      // A script that reports no command status goes straight back to the picker, which still
      // shows the same number.
      if (ScriptCommandStat(t->effect)) {
        Y_ScriptReadCommand(t->effect);
        t->state = 4;
      } else {
        t->state = 1;
      }
      break;
    case 4:
      // Both conditions must hold before the start command goes out. If the process ends by itself
      // first, the picker returns instead of waiting for ever.
      if (Y_ReScriptReadStat(t->effect) == 2 && Y_ReScriptStartStat(t->effect)) {
        Y_ScriptStartCommand(t->effect);
        t->state = 5;
      } else if (!existProcess(t->effect)) {
        t->state = 1;
      }
      break;
    case 5:
      // The same status that allowed the start in state 4 now makes this proc force the script's
      // end.
      if (Y_ReScriptStartStat(t->effect)) {
        Y_ScriptCompulsoryEnd(t->effect);
        t->state = 1;
      } else if (!existProcess(t->effect)) {
        t->state = 1;
      }
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_EffectTestRootProcDell(ProcessRecord* self) {
  Y_AdvScenarioAnalyze_Free();
  custom_free(self->data);
  self->data = nullptr;
}

ProcWord Y_EffectTestDrawProc(ProcessRecord* self) {
  auto* d = static_cast<EffTestDrawWork*>(self->data);
  switch (d->state) {
    case 0: {
      static const s32 rect[4] = {0, 0, 512, 512};
      d->backdrop = Y_SimpleBackGroundProcess(0.0f, 0.0f, rect, 499.0f);
      d->x = d->y = 100.0f;
      d->a = 255;
      d->state = 1;
      break;
    }
    // States 1 and 2 each let one step pass between making the backdrop and first colouring it.
    case 1: d->state = 2; break;
    case 2: d->state = 3; break;
    case 3: {
      if (d->cursor) S_NumFontPrint(2, 0xFFFFFFFFu, "><", d->x, d->y, 10.0f, 1.0f);
      // The numbers are 10 more than the position the cursor text is drawn at, so the starting
      // 100, 100 reads (110 , 110).
      if (d->point)
        S_NumFontPrint(1, 0xFFFFFFFFu, "(%d , %d)", s32(d->x + 10.0f), s32(d->y + 10.0f), d->x - 46.0f, d->y + 30.0f,
                       10.0f, 1.0f);
      const PadInfo& p1 = padinfo[1];
      // A toggle takes the whole step: the cursor does not move in the step that shows or hides
      // something.
      if (p1.pressed & PAD_TRIANGLE) {
        d->cursor ^= 1;
      } else if (p1.pressed & PAD_SQUARE) {
        d->point ^= 1;
      } else {
        // R1 is tested first, so holding both shoulder buttons moves by 10, not 100.
        const f32 step = (p1.held & PAD_R1) ? 10.0f : (p1.held & PAD_L1) ? 100.0f : 1.0f;
        if (p1.repeat & PAD_LEFT) d->x -= step;
        if (p1.repeat & PAD_UP) d->y -= step;
        if (p1.repeat & PAD_RIGHT) d->x += step;
        if (p1.repeat & PAD_DOWN) d->y += step;
      }
      // The mask wraps the eight colours both ways: 7 + 1 gives 0, and adding 7 steps back by one,
      // so 0 gives 7.
      if (padinfo[0].repeat & PAD_R1) d->colour = u8((d->colour + 1) & 7);
      if (padinfo[0].repeat & PAD_L1) d->colour = u8((d->colour + 7) & 7);
      d->r = kColours[d->colour][0], d->g = kColours[d->colour][1], d->b = kColours[d->colour][2];
      // Red is the low byte and alpha the high one: row 4 (60, 60, 0) with alpha 255 gives
      // 0xFF003C3C. The casts keep the shift of 255 by 24 out of signed int.
      Y_SimpleBackGroundColor(d->backdrop, u32(d->r) | u32(d->g) << 8 | u32(d->b) << 16 | u32(d->a) << 24);
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_EffectTestDrawProcDell(ProcessRecord* self) {
  auto* d = static_cast<EffTestDrawWork*>(self->data);
  // The backdrop was started without this process being passed to it, so it is ended here, before
  // the record holding its pointer is freed.
  if (d && existProcess(d->backdrop)) killProcess(d->backdrop);
  custom_free(d);
  self->data = nullptr;
}

}  // namespace

// Both records are allocated before any process exists, so a failure up to the first registration
// just frees the two. After a registration succeeds, that process's destructor owns its record.
ProcessRecord* start_Y_AdvEffectTestProc() {
  auto* t = static_cast<EffTestWork*>(custom_calloc(1, sizeof(EffTestWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  auto* d = static_cast<EffTestDrawWork*>(custom_calloc(1, sizeof(EffTestDrawWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!t || !d) {
    custom_free(t);
    custom_free(d);
    return nullptr;
  }
  ProcessRecord* p = regProcess__(nullptr, 10, "Adv Effect Test proc", Y_EffectTestRootProc, Y_EffectTestRootProcDell, t);
  if (!p) {
    custom_free(t);
    custom_free(d);
    return nullptr;
  }
  // On failure d still belongs to this function, while t belongs to the root: killProcess leaves
  // it to Y_EffectTestRootProcDell, and freeing t here too would free it twice.
  if (!regProcess__(p, 2113, "Adv Effect Test Draw", Y_EffectTestDrawProc, Y_EffectTestDrawProcDell, d)) {
    custom_free(d);
    killProcess(p);
    return nullptr;
  }
  return p;
}

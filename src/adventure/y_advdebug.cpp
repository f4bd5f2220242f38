// Developer tools of the staff debug menu: the scenario selector, which plays any scene as a real
// one, and the font test.
#include "adventure/y_advdebug.h"

#include <cstdio>

#include "adventure/pending.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

namespace {

// Runs two small task trees, each a root task holding the state and a child task doing the
// drawing. In the selector, the root sets up the scene work and waits, the child loads the font
// and raises selectorReady, and only then does the root take pad input. Once a scene is chosen,
// the root reads it step by step while the child draws it, and sceneEnded in the shared Y_ASWork
// stops both. The font test prints a text, kills it on a button and waits until it is gone before
// it starts over.
constexpr const char* kSrc = "y_advdebug.c";
const char* const kKindName[7] = {"MS", "FD", "FN", "ID", "IN", "DG", "QUIB'S AREA"};

struct SelectorWork {
  s32 state;
  s16 chapter;
  s16 scene;
  // Index into kKindName, held within 0 to 6 by the pad handling.
  s8 kind;
};
struct SelectorDrawWork {
  s32 state;
  // Kept between frames because Y_AdvScenarioDrawDuties gets its address on each call.
  u32 logValue;
};

ProcWord Y_AdvSelectorProc(ProcessRecord* self) {
  auto* s = static_cast<SelectorWork*>(self->data);
  switch (s->state) {
    case 0:
      Y_AdvScenarioAnalyze_Init();
      Y_AdvMessageProcInit();
      s->scene = 0;
      // Without both the scene work and the message work there is nothing to play, so the selector
      // goes straight to its teardown state.
      s->state = Y_ASWork && AdvMes ? 1 : 3;
      break;
    case 1: {
      Y_ASWORK* w = Y_ASWork;
      if (!w->selectorReady) break;
      // The last kind has no numbers in its name, yet chapter and scene keep their values and are
      // still passed on. Any other kind shows them, so kind 0, chapter 3, scene 7 reads MS03 - 07.
      if (s->kind == 6)
        S_NumFontPrint(2, 0xFFFFFFFFu, "SCENARIO NUMBER = %s", kKindName[6], 180.0f, 70.0f, 0.0f, 0.0f);
      else
        S_NumFontPrint(2, 0xFFFFFFFFu, "SCENARIO NUMBER = %s%02d - %02d", kKindName[s->kind], s->chapter, s->scene,
                       180.0f, 70.0f, 0.0f, 0.0f);
      const u16 r = padinfo[0].repeat;
      // The chain takes one button per frame, the first match winning, so right beats up when both
      // are held. The limits keep chapter in 0 to 13 and scene in 0 to 45, without wrapping.
      if (r & PAD_RIGHT) {
        if (s->chapter < 13) ++s->chapter;
      } else if (r & PAD_UP) {
        if (s->scene < 45) ++s->scene;
      } else if (r & PAD_LEFT) {
        if (s->chapter > 0) --s->chapter;
      } else if (r & PAD_DOWN) {
        if (s->scene > 0) --s->scene;
      } else if (r & PAD_CIRCLE) {
        s->state = 2;
      } else if (r & PAD_TRIANGLE) {
        if (s->kind < 6) ++s->kind;
      } else if (r & PAD_CROSS) {
        if (s->kind > 0) --s->kind;
      }
      // Copied on every frame of the choice, including the one where circle is pressed, so the
      // shared work already holds the final choice when state 2 starts reading.
      w->kind = u8(s->kind);
      w->chapter = u8(s->chapter);
      w->scene = u8(s->scene);
      break;
    }
    case 2:
      // Called again each frame until the scene reports its end; the choice can no longer change
      // here.
      Y_AdvScenarioRead(self, s->kind, s->chapter, s->scene);
      if (Y_ASWork->sceneEnded == 1) s->state = 3;
      break;
    default:
      // The scene is torn down before the selector ends, while its tasks still run.
      Y_AdvScenarioTeardown(true);
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void Y_AdvSelectorDell(ProcessRecord* self) {
  // Covers a selector killed before it reached its own teardown state; with no scene work there is
  // nothing to tear down.
  if (Y_ASWork) Y_AdvScenarioTeardown(true);
  custom_free(self->data);
}

ProcWord Y_AdvSelectorDraw(ProcessRecord* self) {
  auto* d = static_cast<SelectorDrawWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  switch (d->state) {
    case 0:
      OriginalFontDatInit(1);
      d->state = 1;
      break;
    case 1:
      // The scene work is made by the parent's first step, so both it and the loaded font are
      // awaited. Raising selectorReady is what lets the parent leave its wait.
      if (OriginalFontEntryStat() == 1 && w) {
        OrigianlFontDatFree();
        w->selectorReady = 1;
        d->state = 3;
      }
      break;
    case 3:
      if (!w) break;
      Y_AdvScenarioCreateTasks(self);
      d->state = 4;
      break;
    case 4:
      if (!w) break;
      Y_AdvScenarioDrawDuties(self, &d->logValue);
      if (w->sceneEnded == 1) {
        Y_MLIconDispCom();
        // No case handles 7, so the task idles until it goes away with its parent.
        d->state = 7;
      }
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void free_work(ProcessRecord* self) { custom_free(self->data); }

// ---- font test ----

struct FontTestDrawWork {
  s32 state;
  ProcessRecord* canvas[2];
};

ProcWord Y_FontTestRootProc(ProcessRecord* self) {
  auto* s = static_cast<s32*>(self->data);
  if (*s == 0) *s = 1;
  return PROC_CONTINUE;
}

ProcWord Y_FontTestDrawProc(ProcessRecord* self) {
  auto* d = static_cast<FontTestDrawWork*>(self->data);
  const u16 p = padinfo[0].pressed;
  switch (d->state) {
    case 0:
      std::printf(existProcess(d->canvas[0]) ? "0: ALIVE!!\n" : "0: DEATH!!\n");
      d->canvas[0] = Y_AdvSjisInstantPrint(self, 2, 0xFFFFFFFFu, "%s", "うおをぉ"_sj.c_str(), 100.0f, 100.0f, 0.0f,
                                           100.0f, 1.0f);
      d->state = 1;
      break;
    case 1:
      if (p & PAD_CIRCLE) {
        if (existProcess(d->canvas[0])) killProcess(d->canvas[0]);
        d->state = 2;
      }
      break;
    case 2:
      // The kill is confirmed on a later frame before the second text is made and the cycle
      // returns to state 0.
      if (!existProcess(d->canvas[0])) {
        std::printf("1: DEATH!!\n");
        d->state = 0;
        d->canvas[1] = Y_AdvSjisInstantPrint(self, 2, 0xFFFFFFFFu, "%s", "だみぃ～"_sj.c_str(), 200.0f, 100.0f, 0.0f,
                                             100.0f, 1.0f);
      } else {
        std::printf("1: ALIVE!!\n");
      }
      break;
    case 3:
      if (p & PAD_CIRCLE) d->state = 1;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

}  // namespace

// Returns both tasks or null. Until regProcess__ succeeds the work is freed by hand; afterwards
// the task's delete callback owns it, which is why a failed draw task frees only d and kills p.
ProcessRecord* start_Y_AdvScenarioProc(ProcessRecord* parent) {
  auto* s = static_cast<SelectorWork*>(custom_calloc(1, sizeof(SelectorWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!s) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "adv scenario proc", Y_AdvSelectorProc, Y_AdvSelectorDell, s);
  if (!p) {
    custom_free(s);
    return nullptr;
  }
  auto* d = static_cast<SelectorDrawWork*>(custom_calloc(1, sizeof(SelectorDrawWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!d || !regProcess__(p, 2113, "adv scenario draw", Y_AdvSelectorDraw, free_work, d)) {
    custom_free(d);
    killProcess(p);
    return nullptr;
  }
  return p;
}

ProcessRecord* start_Y_FontTestProc() {
  auto* s = static_cast<s32*>(custom_calloc(1, sizeof(s32), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!s) return nullptr;
  ProcessRecord* p = regProcess__(nullptr, 10, "Font Test proc", Y_FontTestRootProc, free_work, s);
  if (!p) {
    custom_free(s);
    return nullptr;
  }
  auto* d = static_cast<FontTestDrawWork*>(custom_calloc(1, sizeof(FontTestDrawWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!d || !regProcess__(p, 2113, "Font Test Draw", Y_FontTestDrawProc, free_work, d)) {
    custom_free(d);
    killProcess(p);
    return nullptr;
  }
  return p;
}

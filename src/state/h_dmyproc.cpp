// The day-part launcher: plays the day's scene for the modes that run a script (the introduction,
// the morning, the afternoon, the return from the dungeon and the fourth script), waits for it to
// end and for the fade, and ends. The scene itself chooses the next game mode.
#include <cstdio>

#include "adventure/h_fade.h"
#include "adventure/y_advscript.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "state/h_myroom.h"
#include "state/screen_proc.h"
#include "state/vost_dat.h"

namespace {

struct DmyProcWork {
  ProcessRecord* scenario;  // the scene started
  s16 state;
  s16 kind;                 // the day-part kind
};

DmyProcWork* work_of(ProcessRecord* p) { return static_cast<DmyProcWork*>(p->data); }

}  // namespace

// The scene of the day's chapter each kind starts; -1 for a kind the game sequence never passes.
s32 H_DmyProcScene(s32 kind) {
  switch (kind) {
    case 0:
    case 3: return 0;
    case 4: return 1;
    case 5: return 2;
    case 7: return 3;
    default: return -1;
  }
}

ProcWord H_DmyProc(ProcessRecord* self) {
  DmyProcWork* w = work_of(self);
  switch (w->state) {
    case 0: {
      if (self->parent != rootProcessId) H_ReqFadeIn();
      const s32 scene = H_DmyProcScene(w->kind);
      const s32 day = GetGeneralGameDataPtr()->day;
      w->scenario = scene >= 0 ? start_Y_ScenarioScriptProc(self, 0, day, scene) : nullptr;
      // A scene that cannot be started would leave the day waiting for it for good: the launcher
      // says so and goes on as after an ended scene (the next mode stays as it was chosen).
      if (!w->scenario) {
        std::fprintf(stderr, "vost: day part: the scene of kind %d (chapter %d) could not be started\n", w->kind, day);
        w->state = 3;
        break;
      }
      w->state = 4;
      break;
    }
    case 4:
      if (Y_ScenarioScriptEndCheck(w->scenario) == 1) {
        Y_ScenarioScriptDellProc(w->scenario);
        w->scenario = nullptr;
        w->state = 3;
      }
      break;
    case 3:
      if (H_SyncFade() == 1) return PROC_END;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_DmyProcDell(ProcessRecord* self) { custom_free(self->data); }

ProcessRecord* start_H_DmyProc(ProcessRecord* parent, s32 kind) {
  DmyProcWork* w = nullptr;
  ProcessRecord* p = startScreenProcess(parent, 2113, "H_DmyProc", H_DmyProc, H_DmyProcDell, "h_dmyproc", __LINE__, &w);
  if (!p) return nullptr;
  w->kind = s16(kind);
  return p;
}

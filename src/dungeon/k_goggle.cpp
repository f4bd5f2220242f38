// The 3D goggles.
#include "dungeon/k_goggle.h"

#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fog.h"
#include "items/h_shops.h"
#include "state/vost_dat.h"

namespace {

constexpr u16 kHero = 0x8000;
constexpr s32 kEmptySe = 151;

// State 0 burns battery; state 1 takes the filter down, and two more calls pass before the process
// ends.
ProcWord goggle(ProcessRecord* self) {
  auto* w = static_cast<GoggleWork*>(self->data);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0:
      if (vostGameTickCount - w->lastTick >= GOGGLE_TICKS_PER_UNIT) {
        // The battery is looked at when a unit is taken: goggles switched on free with an empty
        // battery still light one period.
        if (k_goggleBatteryDec(1) <= 0) {
          ReqSe(kEmptySe);
          w->state = 1;
        }
        // Restarts from now, so a late call still costs one unit and the excess ticks are dropped.
        w->lastTick = vostGameTickCount;
      }
      break;
    case 1:
      if (w->filter) endM_GogglesDraw(w->filter);
      // Cleared because k_switchGoggle can set state 1 again during the shutdown, and the filter
      // must not be ended twice.
      w->filter = nullptr;
      w->state = 2;
      break;
    case 2: w->state = 3; break;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void goggleDell(ProcessRecord* self) {
  // Back to the fog level's own view, whatever the goggles did to it.
  k_fogSetStage(St_GetGlobalMapId(0), 4);
  DngWk* wk = k_getDngWk();
  // The slot stays taken until here, so a switch during the shutdown cannot start a second pair.
  if (wk->goggle == self) wk->goggle = nullptr;
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

s32 k_goggleBatteryDec(s32 units) {
  s32 b = s16(St_GetBattery(kHero) - units);
  // Taking 5 units from 3 gives -2, which is stored as 0.
  if (b < 0) b = 0;
  St_SetBattery(kHero, s16(b));
  return b;
}

GoggleWork* k_goggleWork() {
  ProcessRecord* p = k_getDngWk()->goggle;
  // The proc comparison keeps another process's data from being read as GoggleWork.
  return p && existProcess(p) && p->proc == goggle ? static_cast<GoggleWork*>(p->data) : nullptr;
}

s32 k_switchGoggle(s32 free) {
  DngWk* wk = k_getDngWk();
  if (wk->goggle) {
    if (GoggleWork* w = k_goggleWork()) w->state = 1;
    return 0;
  }
  if (!free) {
    // A charge exactly equal to the minimum is refused too.
    if (St_GetBattery(kHero) <= GOGGLE_MIN_BATTERY) {
      ReqSe(kEmptySe);
      return 0;
    }
    k_goggleBatteryDec(GOGGLE_SWITCH_COST);
  }
  auto* w = static_cast<GoggleWork*>(custom_calloc(1, sizeof(GoggleWork), 0x40000, "k_goggle.c", __LINE__));
  if (!w) return 0;
  ProcessRecord* p = regProcess__(wk->areaCtl, 10, "3d goggle", goggle, goggleDell, w);
  if (!p) {
    // No process owns the work yet; once registered, goggleDell frees it.
    custom_free(w);
    return 0;
  }
  wk->goggle = p;
  w->filter = startM_GogglesDraw(p);
  k_fogSetStage(St_GetGlobalMapId(0), 3);
  w->lastTick = vostGameTickCount;
  return 1;
}

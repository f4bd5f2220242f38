// The scene commands that change what the scene shows behind and around its text: full-screen
// flashes through the global fade, the roses, the black dungeon view and the wait for the snow.
#include <cstdio>

#include "adventure/h_bara.h"
#include "adventure/h_fade.h"
#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advscript.h"
#include "adventure/y_advweather.h"
#include "core/vost.h"
#include "core/vosttask.h"

namespace {

ProcessRecord* proc(void* p) { return static_cast<ProcessRecord*>(p); }

// The flash commands wait for the global fade, then move past their analysed arguments.
void fade_wait(Y_ASWORK* w) {
  if (H_SyncFade()) Y_AdvCmdFinish(w, w->argCursor);
}

}  // namespace

// ---- flashes ----

void Y_ADV_CMDFUNC_FLASH(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    H_ReqFadeOut();
    H_SetFadeType(w->flashR == 0 && w->flashG == 0 && w->flashB == 0 ? 1 : 3);
    H_SetFadeRGB(w->flashR, w->flashG, w->flashB);
    H_SetFadeFrame(w->flashFrames);
    w->cmdStep = 2;
    return;
  }
  fade_wait(w);
}

void Y_ADV_CMDFUNC_FLASHOUT(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    H_ReqFadeIn();
    H_SetFadeType(3);
    H_SetFadeRGB(w->flashR, w->flashG, w->flashB);
    H_SetFadeFrame(w->flashFrames);
    w->cmdStep = 2;
    return;
  }
  fade_wait(w);
}

// ---- stand-alone effects ----

void Y_ADV_EFFCMDFUNC_ROSE(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    if (existProcess(proc(w->cmdTask))) killProcess(proc(w->cmdTask));
    w->cmdTask = startH_BaraEffectDraw(nullptr);
    w->cmdStep = 2;
  } else if (step == 2) {
    // Roses that could not be started are not waited for.
    if (!existProcess(proc(w->cmdTask)) || H_SyncBara(proc(w->cmdTask))) w->cmdStep = 3;
  } else {
    Y_AdvCmdFinish(w, nullptr);
    w->cmdStep = 0;
  }
}

void Y_ADV_EFFCMDFUNC_END_ROSE(Y_ASWORK* w, s8 step) {
  if (step == 0) {
    // The handle holds another effect (the falling rocks): it is not the roses' to end, and waiting
    // for it to end would hold the text for good.
    if (existProcess(proc(w->cmdTask)) && H_BaraState(proc(w->cmdTask)) < 0) {
      std::fprintf(stderr, "vost: scene: enbara with no roses running (another effect is), continued\n");
      Y_AdvCmdFinish(w, nullptr);
      return;
    }
    if (existProcess(proc(w->cmdTask))) H_FadeOutBara(proc(w->cmdTask));
    w->cmdStep = 5;
  } else if (!existProcess(proc(w->cmdTask))) {
    w->cmdTask = nullptr;
    Y_AdvCmdFinish(w, nullptr);
  }
}

void Y_ADV_EFFCMDFUNC_DG_BLACK(Y_ASWORK* w, s8) {
  vost3dDrawFlag(0);
  setVostCameraABg(0, 0, 0, 0);
  vostWorldFogColorR = vostWorldFogColorG = vostWorldFogColorB = vostWorldFogColorA = 0;
  Y_AdvCmdFinish(w, nullptr);
  w->cmdStep = 0;
}

// The scene's presentation clears the active byte once the snow has ended.
void Y_ADV_CMDFUNC_SNOW_END_WAIT(Y_ASWORK* w, s8) {
  if (w->snowActive == 0) {
    Y_AdvCmdFinish(w, nullptr);
  } else if (!Y_SnowDropEndRequested(w->snowTask)) {
    // Only the scene's "ef2ie" asks the snow to end, and it cannot come while the text is held here:
    // snow not asked to end falls for good.
    std::fprintf(stderr, "vost: scene: ensnow waits for snow that was not asked to end, continued\n");
    Y_AdvCmdFinish(w, nullptr);
  }
}

// Adventure-scene services of the other scene Parts that are not built yet (pictures in scenes,
// backgrounds and panoramas, weather, the message backdrop and log, effect scripts): each does the
// least its callers rely on and says once that it is not built. The built services are declared in
// their own headers, which this one brings in for the callers that include it.
#pragma once
#include "adventure/h_fade.h"
#include "adventure/y_advicon.h"
#include "adventure/y_advmes.h"
#include "adventure/h_chardisp.h"
#include "adventure/y_advqtvr.h"
#include "adventure/y_advweather.h"
#include "platform/notbuilt.h"
#include "platform/types.h"

struct ProcessRecord;
struct Y_ASWORK;

// The pictures of a scene, the backdrop boxes and the message log are built; their
// headers stand here for the callers of this header.
#include "adventure/y_advchara.h"
#include "adventure/y_advlog.h"
#include "adventure/y_sysfog.h"

// 2D background of a scene.
void Y_AdvNormalBgInit();
ProcessRecord* Y_AdvNormalBgDisp(ProcessRecord* parent);
void Y_NormalBgComplusionFree();
void Y_AdvNormalBgFree();
// The 2D background task's record and requests: read, fade (1 out, 3 out under a panorama), the
// busy test (1 while working or missing) and the 2D background process it shows.
struct AdvNBgRecord {
  ProcessRecord* task;
  u8 created;
};
extern AdvNBgRecord* AdvNBg;
void Y_AdvNormaBgReadCom(ProcessRecord* task);
void Y_AdvNormalBgFadeCommand(ProcessRecord* task, s32 kind);
s32 Y_AdvNormalBgCommandSearch(ProcessRecord* task);
ProcessRecord* Y_ReAdvBgTask(ProcessRecord* task);

// Effect scripts of a scene.
#include "scripts/y_effscript.h"

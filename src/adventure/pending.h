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

// The scene's character-display work and background work, written by the "ds" key parse.
struct AdvChBgRecord {
  s32 character;
  s32 pose;
  s32 effect;
  u16 slot;
};
extern AdvChBgRecord* AdvChBg;

// Pictures, panorama and 2D background of a scene.
void Y_AdvCharaDispInit();
ProcessRecord* Y_AdvCharaDisp(ProcessRecord* parent);
void Y_AdvCharaDispFree();
void Y_AdvNormalBgInit();
ProcessRecord* Y_AdvNormalBgDisp(ProcessRecord* parent);
void Y_NormalBgComplusionFree();
void Y_AdvNormalBgFree();

// The message backdrop box: the placeholder reaches a requested level at once.
ProcessRecord* Y_SystemFogProcess(ProcessRecord* parent, f32 x, f32 y, const s32* rect, f32 depth);
void Y_AdvMessageFogDispSecond(ProcessRecord* box, s32 kind);
void Y_SystemFogRect(ProcessRecord* box, const s32* rect);

// The message log: records nothing; a requested opening closes again at once.
u32 Y_AdvMessageLogDisp(ProcessRecord* process, u32 value);
void Y_AdvMesLogRecord(const char* text, s32 kind);
void Y_AdvQuestionSelectLogRecord(s32 n, const char* text);
void Y_AdvSelectLogRecord(s32 n);
void Y_AdvGoodFeelRecord(s32 sum);
s8 Y_CharaNameSearchNumber(const char* name);
u8 Y_CharaNameSearchKind(const char* name);
s8 Y_ReCharaSex(s32 id);

// Effect scripts of a scene.
#include "scripts/y_effscript.h"

// The plain coloured backdrop ("Simple BackGround proc"): the placeholder draws nothing.
ProcessRecord* Y_SimpleBackGroundProcess(f32 x, f32 y, const s32* rect, f32 depth);
void Y_SimpleBackGroundColor(ProcessRecord* process, u32 rgba);

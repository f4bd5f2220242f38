// The vitals panel of the dungeon's heads-up display ("H_BtlVitalDraw"): the player's name, HP, AP,
// level, experience, battery, armour, bad status and the heartbeat line. It also keeps the stored
// maximum HP to its rule every frame and speaks the low-HP warnings.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct RwTexture;

constexpr s32 VITAL_SPRITES = 55;

struct BtlVitalWork {
  BlbrdSprite* sprite[VITAL_SPRITES];  // 0-36 by layout index; 37-54 never filled
  ProcessRecord* name;                 // the given name's canvas
  RwIm2DVertex expVtx[4];
  RwIm2DVertex lineVtx[8];
  f32 x, y, depth;
  s16 state, phase;
  s32 slide;     // 1 in, 0 out
  u32 shownExp, realExp;
  s32 visible;
  s32 builtColour, colour;  // 0 normal, 1 danger
  s16 lastHp, lastMaxHp;
};

// The heartbeat lines (normal, below 40 % HP, at 0 HP) and the voice meter's line, read once by
// InitBtlBlbTexture from "BLBRD/B_GP002.BIN".
extern RwTexture* LifeLineTexture;
extern RwTexture* LifeLineTexture1;
extern RwTexture* LifeLineTexture2;
extern RwTexture* VoiceLineTexture;
void InitBtlBlbTexture();

ProcessRecord* startH_BtlVitalDraw(ProcessRecord* parent);
void SetVisibleH_PcVaital(ProcessRecord* vital, s32 on);
// 1 slides the panel in from the left edge, 0 out to x = -200.
void H_PopBtlVitalDraw(ProcessRecord* vital, s32 in);
void H_ChgColorPcVaital(ProcessRecord* vital, s32 colour);
// The panel's work, or null when the process is no vitals panel (any more).
BtlVitalWork* H_BtlVitalWork(ProcessRecord* vital);

// The panel's rules, each on its own.
// The battery gauge's level 0-3 for the battery and its maximum, and its animation.
s32 H_VitalBatteryLevel(s32 battery, s32 max);
s32 H_VitalBatteryAnim(s32 level);
// The armour bars for current points c of maximum m (0-10).
s32 H_VitalArmourBars(u32 c, u32 m);
// The sprites of a four-digit number: animation 60 + digit, or -1 where a leading zero stays empty.
void H_VitalDigits(s32 value, s32 out[4]);
// The experience gauge's fill (0-80 pixels) and the counting step of the level of `exp`.
s32 H_VitalExpGauge(u32 exp);
u32 H_VitalExpStep(u32 exp);
// The bad-status animations of the low and high halves of the status word, or -1 for none.
s32 H_VitalBadStatusLow(u32 word);
s32 H_VitalBadStatusHigh(u32 word);
// The heartbeat texture for the HP and the maximum: 2 flat (0 HP), 1 below 40 %, else 0.
s32 H_VitalLineKind(s32 hp, s32 max);

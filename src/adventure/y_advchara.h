// The scene's picture task "adv chara disp": the two picture banks of a scene (picture slots 0 and
// 1 of the picture layer), read, faded, cross-faded, slid and tinted on request of the scene commands.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 ADV_CHARA_BANKS = 2;

// Bank states.
enum : u8 {
  ADV_BANK_EMPTY = 0,
  ADV_BANK_LOADING = 1,
  ADV_BANK_FADED = 2,  // faded out; the picture is still held by its slot
  ADV_BANK_SHOWN = 3,
};

// The order of the colour pairs: target and start of red, green and blue, one byte per bank each.
enum : s32 { ADV_COL_TR, ADV_COL_SR, ADV_COL_TG, ADV_COL_SG, ADV_COL_TB, ADV_COL_SB, ADV_COL_PAIRS };

struct AdvChBgRecord {
  ProcessRecord* task;  // "adv chara disp"
  u8 created;
  s32 chara[ADV_CHARA_BANKS];  // what was last read into the bank
  s32 pose[ADV_CHARA_BANKS];
  u8 bankState[ADV_CHARA_BANKS];
  s8 bank;          // the working bank
  s32 reqChara;     // the display command's "ch" key
  s32 reqPose;
  s32 fadeFrames;   // the "ci" and "co" keys
  s32 chosenBank;   // the free bank the fade-in command picked (the movie player fades it too)
  s16 effect;       // the number that opens the display command
  s16 bankOnScreen; // the bank a slide-off acts on
  u8 entry;         // the picture waits off the right edge to be slid in
  u8 colour[ADV_COL_PAIRS][ADV_CHARA_BANKS];
  s32 lastChara;    // 0xFFFF for none; whole, as the display command compares its own with them
  s32 lastPose;
};
extern AdvChBgRecord* AdvChBg;

// Tint rows of display effects 50-89 (row = effect - 50) and 150-189 (row = effect - 150).
constexpr s32 CH_EFF_COLOR_ROWS = 40;
extern const u8 ch_eff_color[CH_EFF_COLOR_ROWS][3];
// The tint of a display effect number: its row for 50-89 and 150-189, else white.
const u8* Y_AdvEffectTint(s32 effect);

void Y_AdvCharaDispInit();
ProcessRecord* Y_AdvCharaDisp(ProcessRecord* parent);
void Y_AdvCharaDispFree();
s32 Y_AdvCharaRead(ProcessRecord* task, s32 bank);
void Y_AdvCharaFadeProc(ProcessRecord* task, s32 kind);
void Y_AdvCharaWayMove(ProcessRecord* task, s32 kind);
void Y_AdvCharaColorEffectCommand(ProcessRecord* task);
s32 Y_AdvCharaProcStat(ProcessRecord* task);
s16 Y_ReAdvChBankNumberOnSreen();
// The task's state byte (tests).
s32 Y_AdvCharaTaskState(ProcessRecord* task);

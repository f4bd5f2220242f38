// The scene's panoramic background: the shared background record of both background tasks, the view
// table of the panoramas, and the VR task "QTVR DISP" that reads panoramas into the two background
// slots, fades and cross-fades them, and turns, zooms and scales the view.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BGHandle;

constexpr s32 QTVR_PANORAMAS = 251;

// Slot states and kinds of the shared background record.
enum : u8 { ADV_BG_EMPTY = 0, ADV_BG_READ = 1, ADV_BG_SHOWN = 3 };
enum : u8 { ADV_BG_PANORAMA = 0, ADV_BG_2D = 1 };

struct AdvBgDatRecord {
  ProcessRecord* vrTask;
  u8 vrCreated;
  s16 effect;       // the number that opens the display command
  s32 fadeFrames;   // "bi" / "bo"
  s32 bgNumber;     // "bg": below 4000 a panorama, else a 2D background
  u8 slotState[2];
  u8 slotKind[2];
  s8 curSlot;
  s8 newSlot;
  u8 turnSide;      // 1: the preset turn goes left
  u8 viewPreset;    // 0-8
};
extern AdvBgDatRecord* AdvBgDat;

// The VR task's work.
struct AdvQtvrWork {
  u32 state;
  BGHandle* handle[2];
  s16 frame;
  u8 alpha;
  s16 tableIndex[2];
  s8 loadSlot;
};

// Backdrop level (word 2), eight view presets (words 3-10) per panorama.
extern const s16 (&qtvr_coord)[QTVR_PANORAMAS][12];

void Y_AdvQtvrInit();
void Y_AdvQtvrFree();
ProcessRecord* Y_AdvQtvrProcess(ProcessRecord* parent);
void Y_AdvQtvrReadCommand(ProcessRecord* task, s32 number, s32 slot);
void Y_AdvQtvrFadeCommand(ProcessRecord* task, s32 kind);
void QtvrAndNormalBgCorssFadeCommand(ProcessRecord* task, s32 kind);
void Y_AdvQtvrCommandProc(ProcessRecord* task, s32 kind);
s32 Y_AdvBackGroundComEndSearch(ProcessRecord* task);
s32 Y_AdvQtvrFadeStat(ProcessRecord* task);
s16 Y_ReAdvQtvrCoordinate(s32 number, s32 preset);
void Y_AdvQtvrGraphFree(ProcessRecord* task);
// The handle of a background slot (null when the slot has none): for the scene's tests and viewers.
BGHandle* Y_AdvQtvrHandle(ProcessRecord* task, s32 slot);

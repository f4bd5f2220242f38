// The command icon panel ("H_CmdIconDraw"): the ring of six command icons at the right of the dungeon
// screen, three on its front at a time. Page 0 shows examine, item and jump; page 1 the three weapon
// slots with their names, icons and ammunition. A page change turns the ring by half a turn. Each icon
// is a child process "H_CmdIconDrawSub".
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct RwRaster;
struct ItemTblRow;
struct ItemData;

constexpr s32 CMDICON_ICONS = 6;

struct CmdIconWork {
  ProcessRecord* icon[CMDICON_ICONS];  // icons 1-6
  BlbrdSprite* base;
  f32 x, y;  // the ring's centre
  u16 state;  // 0 start, 1 wait for the group, 2 slide in, 3 idle, 5 slide out
  u16 page;
  s32 visible;
  s16 colour[CMDICON_ICONS];
  s32 dbl[CMDICON_ICONS];
};

// The five words an icon is made from; the panel writes the centre every frame.
struct CmdIconBlock {
  f32 cx, cy;
  u16 kind;
  u16 zero;
  f32 angle;
};

struct CmdIconSubWork {
  s16 state;  // 0 build, 1-2 build steps, 3 settled, 4 turn asked, 5 turning
  f32 angleStart, target;
  CmdIconBlock block;
  BlbrdSprite* slot[30];  // row 0 plate base and rim, row 1 symbol, row 2 ammunition
  BlbrdSprite* button;
  BlbrdSprite* dblMark;
  s32 front;
  s16 tamaMax, tamaNow, tamaAll;
  s16 lastShown[3];
  u16 item;  // 0xFFFF none
  u16 labelW, labelH;
  RwRaster* label;
  f32 scroll;
  s16 built, colour;
  s32 flicker;
  BlbrdSprite* flickerSprite;
  s32 visible;
  s32 dbl;
  RwIm2DVertex labelVtx[4];
};

// The key choice's answer.
struct CmdIconKey {
  u16 command;
  u16 item;
  const ItemTblRow* row;
  ItemData* data;
};

ProcessRecord* startH_CmdIconDraw(ProcessRecord* parent);
void SetVisibleH_CmdIconDraw(ProcessRecord* panel, s32 on);
// The page change: 0 when refused (not idle, hidden or an icon still moving).
s32 H_R1ChgCmdIconDraw(ProcessRecord* panel);
// The command key 0-2 selects on the page shown (0 while the ring is not idle).
u16 H_GetKeyCmdIconDraw(ProcessRecord* panel, s32 key, CmdIconKey* result);
void H_ChgColorCmdIconDraw(ProcessRecord* panel, s32 icon, s32 colour);
void H_ChgFlickerCmdIconDraw(ProcessRecord* panel, s32 icon, s32 on);
void H_DblCmdIconDraw(ProcessRecord* panel, s32 icon, s32 on);
s32 H_SrideInCmdIconDraw(ProcessRecord* panel);
s32 H_SrideOutCmdIconDraw(ProcessRecord* panel);
CmdIconWork* H_CmdIconWork(ProcessRecord* panel);
// The colour last asked for an icon of the visit's panel (-1 without one).
s32 H_lastCmdIconColour(s32 icon);

ProcessRecord* startH_CmdIconDrawSub(ProcessRecord* parent, const CmdIconBlock* block);
f32* GetIconPanelPtr(ProcessRecord* icon);
s32 SyncHCmdIconDrawSub(ProcessRecord* icon);
void RotHCmdIconDrawSub(ProcessRecord* icon);
void H_ChgColorCmdIconDrawSub(ProcessRecord* icon, s32 colour);
void H_ChgFlikerCmdIconDrawSub(ProcessRecord* icon, s32 on);
void H_SetDblCmdIconDrawSub(ProcessRecord* icon, s32 on);
void SetVisibleH_CmdIconDrawSub(ProcessRecord* icon, s32 on);
void SetVisibleH_CmdIconDrawSub2(ProcessRecord* icon, s32 on);
CmdIconSubWork* H_CmdIconSubWork(ProcessRecord* icon);

// The label window's columns for a scroll offset o and label width w: the window's first pixel
// that shows the label (0-32), and the label's columns from `first` to `last`.
struct CmdIconLabelSpan {
  f32 inset, first, last;
};
CmdIconLabelSpan H_CmdIconLabelSpan(f32 o, f32 w);
// The cost number an icon of the kind shows (in or outside a battle).
s32 H_CmdIconCost(u16 kind);

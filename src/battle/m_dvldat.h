// The enemy data display ("M_DvlDatDraw") near each enemy in battle: a ring gauge whose right half
// shows the enemy's HP and whose left half its WHP, both values as numbers ("???" while the player
// does not know them), status icons, and beside it the enemy icon with its AP. Changes are animated:
// the gauge moves a tenth of the pending amount a frame.
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 DVLHP_SEGMENTS = 16;

struct DvlHpWork {
  s32 state;  // 0 set-up, 1 loading sprites, 2 waiting for sprites, 3 creating sprites, 4 shown, 5 hidden, 7 ending
  f32 x, y;
  f32 depth;  // 259
  RwIm2DVertex seg[DVLHP_SEGMENTS][4];
  f32 outer[DVLHP_SEGMENTS + 1][2];  // the ring's points (the first again at the end)
  f32 inner[DVLHP_SEGMENTS + 1][2];
  u8 rgb[DVLHP_SEGMENTS][3];
  s32 picture;
  s32 hp, maxHp, maxHp8;
  s32 whp, maxWhp, maxWhp8;
  s32 level;  // 0 nothing known, 1 HP known, 2 both
  s32 status, statusChanged;
  s32 visible;
  s32 hpDec, hpInc, whpDec, whpInc;
  s32 hpDecStep, hpIncStep, whpDecStep, whpIncStep;
  BlbrdSprite* frame[2];  // animations 107 and 108
  BlbrdSprite* back;      // 115
  BlbrdSprite* icon[2];
  s32 endRequest;  // 2: end
};

struct DvlDatWork {
  ProcessRecord* icon;
  ProcessRecord* gauge;
  u16 ended;
};

// The status icons: the first bit of the status found in each table (0 none).
s32 M_DvlHpStatusIcon1(s32 status);
s32 M_DvlHpStatusIcon2(s32 status);
extern const f32 arrM_DvlHp_bstIcn[2][2];
// The angle (degrees, 0-359) that a half's filled part reaches; HP on the right half, WHP on the left.
s32 M_DvlHpFillAngle(s32 value, s32 max, s32 left);
// The whole segments a half fills from its bottom (0-8).
s32 M_DvlHpWholeSegments(s32 value, s32 max);

ProcessRecord* startM_DvlHpProc(ProcessRecord* parent, s32 picture, s32 level, const RwV2d* pos, s32 hp, s32 maxHp,
                                s32 whp, s32 maxWhp);
void M_DecDvlHp(ProcessRecord* gauge, s32 amount);
void M_AddDvlHp(ProcessRecord* gauge, s32 amount);
void M_DecDvlWHp(ProcessRecord* gauge, s32 amount);
void M_AddDvlWHp(ProcessRecord* gauge, s32 amount);
void M_DispDvlHp(ProcessRecord* gauge, s32 visible);
void M_MoveDvlHp(ProcessRecord* gauge, const RwV2d* pos);
void M_ChgStatusDvlHp(ProcessRecord* gauge, s32 status);
void M_ChgDispIdDvlHp(ProcessRecord* gauge, s32 level);
void endM_DvlHp(ProcessRecord* gauge);
DvlHpWork* M_DvlHpGetWork(ProcessRecord* gauge);

ProcessRecord* startM_DvlDatDraw(ProcessRecord* parent, s32 picture, s32 slot, s32 level, const RwV2d* pos, s32 hp,
                                 s32 maxHp, s32 whp, s32 maxWhp, s32 icon1, s32 icon2, s32 ap);
void M_DvlDat_DecDvlHp(ProcessRecord* display, s32 amount);
void M_DvlDat_AddDvlHp(ProcessRecord* display, s32 amount);
void M_DvlDat_DecDvlWHp(ProcessRecord* display, s32 amount);
void M_DvlDat_AddDvlWHp(ProcessRecord* display, s32 amount);
void M_DvlDat_Disp(ProcessRecord* display, s32 visible);
void M_DvlDat_Move(ProcessRecord* display, const RwV2d* pos);
void M_DvlDat_ChgStatus(ProcessRecord* display, s32 status);
void M_DvlDat_ChgDispId(ProcessRecord* display, s32 level);
void M_DvlDat_ChgAp(ProcessRecord* display, s32 ap);
void M_DvlDat_End(ProcessRecord* display);
DvlDatWork* M_DvlDatGetWork(ProcessRecord* display);

// The staff test of the display: pad 0 drives one display over a grey background.
ProcessRecord* startM_TestProc(ProcessRecord* parent);

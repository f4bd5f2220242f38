// Enemy status icons of the battles: a picture of the enemy's kind whose fill shows its remaining hit
// points, an optional action-point counter and the active-target marker. HP changes run over 10 frames.
#pragma once
#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct RwTexture;
struct RwWrapReq;
struct CDvdReadReq;
struct BlbrdSprite;

constexpr s32 DVLICON_KINDS = 7;
constexpr s32 DVLICON_TEXTURES = DVLICON_KINDS * 3;  // per kind: base picture, fill, frame
constexpr s32 DVLICON_STEPS = 10;                    // frames of an HP change
constexpr s32 DVLICON_GAUGE = 31;

enum : u8 { DVLICON_NOT_LOADED = 0, DVLICON_LOADING = 1, DVLICON_READY = 2 };
enum : u32 { DVLICON_NEW = 0, DVLICON_IDLE = 1, DVLICON_DEC = 2, DVLICON_INC = 3 };
enum : s32 { DVLICON_QUAD_BASE = 0, DVLICON_QUAD_LEFT = 1, DVLICON_QUAD_LOST = 2, DVLICON_QUAD_RED = 3,
             DVLICON_QUAD_FRAME = 4 };

extern const char* const H_DvlIconTexName[DVLICON_TEXTURES];
extern RwTexture* H_DvlIconTexture[DVLICON_TEXTURES];
extern RwWrapReq* H_DvlIconCb[DVLICON_TEXTURES];
extern CDvdReadReq* H_DvlIconPack;
extern u8 H_DvlIconMode;
extern s32 H_DvlIconNum;

struct DvlIconWork {
  u32 state;
  s32 kind;
  f32 x, y;
  BlbrdSprite* sprite[10];  // main sprite, three AP digits, six spare
  BlbrdSprite* marker;
  s32 anim;
  s32 apFlag;
  s32 ap;
  s32 maxHp;
  s32 hp;
  s32 red;
  s32 decPending;
  s32 incPending;
  s32 decCounter, decTotal, decApplied;
  s32 incCounter, incTotal, incApplied;
  RwIm2DVertex quad[5][4];  // base picture, remaining HP, lost HP, red amount, frame
  s32 gaugeW, gaugeH;
  s32 visible;
  s32 active;
  s32 apChanged;
  u8 made;  // the first frame's sprites exist
};

void H_SetupDvlIcon();
s32 H_ChkSetupEndDvlIcon();
void H_FreeDvlIcon();
ProcessRecord* startH_DvlIconProc(ProcessRecord* parent, f32 x, f32 y, s32 kind, s32 maxHp, s32 hp, s32 red, s32 anim,
                                  s32 apFlag, s32 ap);
void H_DecDevilIcon(ProcessRecord* icon, s32 amount);
void H_AddDevilIcon(ProcessRecord* icon, s32 amount);
void H_SetPosDevilIcon(ProcessRecord* icon, f32 x, f32 y);
void H_ChgApDevilIcon(ProcessRecord* icon, s32 ap);
s32* H_VisibleDevilIcon(ProcessRecord* icon);
void H_SetActiveDevilIcon(ProcessRecord* icon, s32 flag);
void H_DevilIconDell(ProcessRecord* icon);

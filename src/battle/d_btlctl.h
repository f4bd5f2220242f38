// Battle control: the work every battle unit reaches, the list of targets on the current area, and
// the board: cells of the dungeon's hit map in their normal form and the area shapes grown over them.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct Hit2DCell;
struct BtlTarget;
struct BtlWork;
struct RwFrame;

constexpr s32 BTL_AREA_MAX = 196;
constexpr s32 BTL_SLOT_NUM = 12;

// Flags of the control work.
enum : u32 {
  BTLCTL_PAUSED = 0x2,
  BTLCTL_RUNNING = 0x10,
  BTLCTL_RES_LOADING = 0x100,
  BTLCTL_RES_LOADED = 0x200,
  BTLCTL_DESTROYING = 0x400,
  BTLCTL_START_REQ = 0x800,
  BTLCTL_ACTIONS = 0x1000,
  BTLCTL_RES_REQ = 0x4000,
  BTLCTL_ADV_SCRIPT = 0x10000,
};

struct BtlAreaCell {
  u8 lmap, x, y, step;
};

struct BtlTargetNode {
  BtlTarget* target;
  BtlTargetNode* prev;
  BtlTargetNode* next;
};

struct BtlCtlWork {
  u32 flags;
  u32 phase;
  void* actQueue;
  void* collis;
  BtlTargetNode* head;  // sentinels
  BtlTargetNode* tail;
  BtlTarget* slot[BTL_SLOT_NUM];
  s32 kind;
  ProcessRecord* btlWk;  // the turn process while a battle runs
  BtlTarget* hero;
  ProcessRecord* resProc;
  void* res;
  BtlAreaCell area[BTL_AREA_MAX];
  s32 areaNum;
  RwFrame* cameraFrame;
  u32 skillBits;
  s32 gmap;
  ProcessRecord* shadow;
  ProcessRecord* effDmg;
  u32 upstatBits;
  s32 upstatMode;
};

struct BtlCellPosition {
  s32 lmap, x, y;
};

// Cell information: in the cell to look at, out its normal form, its hit cell (0 off the map) and
// the target covering it.
enum : u32 { BTLCELL_TARGET = 0x1, BTLCELL_IMPASS = 0x2 };
struct BtlCellInfo {
  u32 flags;
  s32 lmap, x, y;
  Hit2DCell* cell;
  BtlTarget* target;
};

// A step's origin for the drop-aware normal form.
enum : u32 { BTLREQ_DROPPED = 0x1, BTLREQ_CLIMBED = 0x2, BTLREQ_NO_CLIMB = 0x4 };
struct BtlCellRequest {
  u32 flags;
  s32 lmap, x, y;  // the cell the step comes from
  s32 dir;
};

// The control process "D_BTLCTL" and its work.
ProcessRecord* D_BTLCTL_StartProc(ProcessRecord* parent);
ProcessRecord* D_BTLCTL_GetProcess();
BtlCtlWork* D_BTLCTL_GetCtlWork();
RwFrame* D_BTLCTL_CameraFrontFrame();
s32 D_BTLCTL_RunningBattle();
BtlWork* D_BTLCTL_GetBtlWork();
// The running battle's turn count (0 while none runs).
s32 D_BTLCTL_GetTurnCount();
#include "core/vosttask.h"
ProcWord D_BTLCTL_Proc(ProcessRecord* self);
ProcWord D_BTLCTL_DrawProc(ProcessRecord* self);

// Battles: requests (a trap room's kind from the area's map), the start once no area read is
// pending, the end, and the area's abandonment.
void D_BTLCTL_StartBattle();
void D_BTLCTL_StartTrap();
void D_BTLCTL_CanselTrap();
void D_BTLCTL_FinishHeroTurn();
void D_BTLCTL_InitBattle();
void D_BTLCTL_EndBattle();
void D_BTLCTL_ExitBattle();
void D_BTLCTL_SleepBattle();
void D_BTLCTL_WakeupBattle();
void D_BTLCTL_EnterDungeon();
void D_BTLCTL_ExitDungeon();
void D_BTLCTL_ChangeDungeon();
void D_BTLCTL_LoadResourcesExtra(s32 number);
void D_BTLCTL_ReleaseResources();
s32 D_BTLCTL_SystemSync();
void D_BTLCTL_ActionUpdate();
void D_BTLCTL_RunAdventureScript();
void D_BTLCTL_UpdateHeroPosition();
void D_BTLCTL_OutputTargetBuffer(ProcessRecord* control);
void D_BTLCTL_OutputBuffer();

// The target list.
void D_BTLCTL_RegistTarget(BtlTarget* target);
void D_BTLCTL_RemoveTarget(BtlTarget* target);
void D_BTLCTL_ReleaseTarget(BtlTarget* target);
BtlTarget* D_BTLCTL_SearchTarget(u8 id);
s32 D_BTLCTL_ExistEnemy();
s32 D_BTLCTL_ExistTrap();
void D_BTLCTL_UpdateTargets(ProcessRecord* control);
// Placement by the dungeon's script: a kind beyond its table is refused with a trace.
void D_BTLCTL_SetEnemy(s32 id, s32 kind, s32 lmap, s32 x, s32 y, s32 dir);
void D_BTLCTL_EnterEnemy(s32 id, s32 kind, s32 lmap, s32 x, s32 y, s32 dir);
void D_BTLCTL_SetTrap(s32 id, s32 kind, s32 lmap, s32 x, s32 y, s32 dir);
void D_BTLCTL_SetFocusAllEnemys();
void D_BTLCTL_SetFocusAreaEnemys();
void D_BTLCTL_ClearFocusEnemys();
void D_BTLCTL_OutFocusAllTarget();
// The current area on the radar (red 200, blue 64, alpha 96) round the hero, or the radar cleared.
void D_BTLCTL_SetRadarArea();
void D_BTLCTL_ClearRadarArea();
s32 D_BTLCTL_IsStableTargets();
s32 D_BTLCTL_HeroIsStable();
s32 D_BTLCTL_HeroIsDead();

// Cells. A position off the hit map has no hit cell and is a blocked cell for every search.
// Each returns 1 when the normal form lies on the map.
s32 D_BTLCTL_GetRegularCellPosition(BtlCellPosition* pos);
s32 D_BTLCTL_GetRegularCellPosition_Drop(BtlCellPosition* pos, BtlCellRequest* req);
void D_BTLCTL_GetCellInfo(BtlCellInfo* info, BtlCellRequest* req);
s32 D_BTLCTL_IsEnableSearchCell(const BtlCellInfo* info);
void D_BTLCTL_GetGlobalPos(s32* gx, s32* gy, s32 lmap, s32 x, s32 y);
BtlTarget* D_BTLCTL_SearchTargetPosition(s32 lmap, s32 x, s32 y);
// The cells of the enemy in the slot (1-11), rows outer: room for 9. No such enemy: count 0.
struct BtlCellPos {
  u16 lmap, x, y;
};
void D_BTLCTL_GetEnemyPositionList(u16 slot, BtlCellPos* list, s32* count);
s32 D_BTLCTL_GetTargetCells(const BtlTarget* target, BtlCellPosition* list, s32 room);
s32 D_BTLCTL_GetAttackDir(const BtlTarget* target, s32 lmap, s32 x, s32 y);
// 1 when the area's broken-wall flag is set.
s32 D_BTLCTL_WallBroken();

// Areas.
BtlAreaCell* D_BTLCTL_GetArea(s32 lmap, s32 x, s32 y, s32 dir, s32 shape, s32 range, s32* count);
BtlAreaCell* D_BTLCTL_GetArea2(s32 lmap, s32 x, s32 y, s32 dir, s32 shape, s32 min, s32 max, s32* count);
void D_BTLCTL_AddArea(BtlAreaCell* list, s32* count, s32 lmap, s32 x, s32 y, s32 step);
void D_BTLCTL_ClearArea();

// Facing offsets.
constexpr s32 BTL_DIR_X[4] = {0, -1, 0, 1};
constexpr s32 BTL_DIR_Y[4] = {-1, 0, 1, 0};

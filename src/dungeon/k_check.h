// Examination: what stands in a cell, the object information entries, the process "checkup object"
// that shows the object-detail screen and acts on the chosen entry by its examine kind (doors,
// locks, levers, movable objects, item use, boxes, saving, the exit), and the door opening.
#pragma once
#include "items/h_shops.h"
#include "platform/types.h"

struct ProcessRecord;
struct DngObjectInfo;

struct CheckupNode {
  u32 id;  // status id: 1-12 enemies, 13-76 objects
  CheckupNode* prev;
  CheckupNode* next;
};

struct CheckupWork {
  s32 state;
  CheckupNode* node;
  s32 cursor[4];
  s32 lockKind;  // 1 an object lock, 2 a door lock
  ProcessRecord* detail;
  ProcessRecord* unlock;
  ProcessRecord* chooser;
  ProcessRecord* itemShow;
  ProcessRecord* sub;
  ProcessRecord* fade;
  s16 itemType, itemIndex;
  ProcessRecord* model;
  s16 previous;
  s32 firstShow;
};

// 1: levers show their position in a warning.
extern s32 k_debug_switchpos;

ProcessRecord* k_createCheckup(ProcessRecord* parent);
// The circular list of what stands on the cell (the last node appended, whose next is the first),
// or 0 for an empty cell.
CheckupNode* createCheckupList(u16 map, u16 x, u16 y);
void deleteCheckupList(CheckupNode* node);
// The entry of status id into out; the info id it was taken from (enemies: 0).
u32 k_getCheckupObjectTable(DngObjectInfo* out, u32 id);
// 1 when an object stands in the cell in front of the player.
s32 k_checkPutItem();
s32 k_getMapDeps(s32 map, s32 k);
// The grab arrows of the current object: 1 back and 2 forward on the up-down axis, 4 and 8 on the
// left-right axis.
s32 updateSwitch(CheckupWork* w);
void drawTargetCursor(ProcessRecord* process);
void openDoor();
// The cursor box {x, y, width, height} as the object screens take it.
inline ObjDtlRect k_cursorRect(const s32* box) { return ObjDtlRect{box[0], box[1], box[2], box[3]}; }
// The cursor box of an entry (objects by their model row, enemies by their kind's row).
void k_checkupCursor(s32* out, u32 id);

// The dungeon work: the one record through which every dungeon component, the dungeon HUD, the
// battle units and the dungeon script commands find each other during a visit, and the services
// over it (the leave bits, the object buffer, the impassable cells).
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct Hit2DMap;
struct RpClump;

constexpr s32 DNG_WORLD_SLOTS = 2;
constexpr s32 DNG_PACK_MODEL_MAX = 10;
constexpr s32 DNG_OBJECT_MAX = 64;
constexpr s32 DNG_DOOR_MAX = 20;
constexpr s32 DNG_WALL_MAX = 2;
constexpr s32 DNG_PARTICLE_MAX = 80;

// The object buffer: the status entities that stand for doors, objects and clones.
constexpr u16 DNG_CBUFF_FIRST = 13;
constexpr u16 DNG_CBUFF_LAST = 76;

// Leave requests of the status word.
enum : u32 {
  DNG_LEAVE_SCHOOL = 1,  // back to the school (the episode's end on global map 65)
  DNG_LEAVE_HOME = 2,
  DNG_LEAVE_TITLE = 4,
};

// Object ids of the object buffer's entities.
enum : u32 {
  DNG_OBJID_DOOR = 0x80000000u,   // the entry is in the door list
  DNG_OBJID_CLONE = 0x40000000u,  // a clone of the entry's model; clone index in bits 24-27
  DNG_OBJID_INDEX = 0x00FFFFFFu,  // the list entry
};

// An object or door of a world slot: its model and the optional second model hung under it.
struct DngObjEntry {
  ProcessRecord* first;
  ProcessRecord* second;
};

// The examination record: what examining an object, or using an item on it, came to. The event
// observer and the dungeon script read it and clear it; kind 0 means nothing is pending.
struct CheckupEvent {
  s32 kind;       // 2 door opened ... 9 object examined
  s32 modelId;
  s32 userNo;     // the first word of the model's user data
  s32 dirAfter;   // the object's facing after a turn
  s32 dirBefore;  // its facing before a push, pull or turn
  s32 swNew;      // a lever's new position
  s32 swOld;      // and its previous one
  s32 item;       // item type (low half) and item index (high half)
  s32 abort;      // set by the script to end a grab
};

// The rope's two posts: kept across visits, so that a rope shot stays until the visit ends.
struct DngRopeState {
  u32 startPost;  // packed cell (map id bits 20-31, layer 16-19, y 8-15, x 0-7); 0 = no rope
  f32 startPos[3];
  u32 endPost;
  f32 endPos[3];
  f32 delta[3];
  s32 dir;        // the facing the rope was shot in
};

struct Impass;

struct DngWk {
  u32 status;               // leave requests
  Hit2DMap* hit2d;          // the current area's hit map
  ProcessRecord* nego;      // "3d negotiater"
  ProcessRecord* radar;
  ProcessRecord* radarCursor;
  ProcessRecord* vital;
  ProcessRecord* cmdIcon;
  ProcessRecord* buddyPanel;
  ProcessRecord* voice;
  ProcessRecord* nowLoad;   // while an area loads
  ProcessRecord* heroEffect;
  ProcessRecord* arms;
  ProcessRecord* cmdPanel;
  ProcessRecord* buddyCtl;
  ProcessRecord* goggle;    // 0 while the goggles are off
  ProcessRecord* roomName;  // the room-name banner
  ProcessRecord* wire;      // the rope gun and its two post models
  ProcessRecord* pin;
  ProcessRecord* hook;
  ProcessRecord* ropeDraw;  // "rope draw"
  ProcessRecord* breakWall; // the wall-break debris model and its dust
  ProcessRecord* breakDust;

  // The area's models, per world slot.
  s32 packNum[DNG_WORLD_SLOTS];
  ProcessRecord* pack[DNG_WORLD_SLOTS][DNG_PACK_MODEL_MAX];
  s32 objectNum[DNG_WORLD_SLOTS];
  DngObjEntry object[DNG_WORLD_SLOTS][DNG_OBJECT_MAX];
  s32 doorNum[DNG_WORLD_SLOTS];
  DngObjEntry door[DNG_WORLD_SLOTS][DNG_DOOR_MAX];
  s32 wallNum[DNG_WORLD_SLOTS];
  ProcessRecord* wall[DNG_WORLD_SLOTS][DNG_WALL_MAX];  // intact, broken
  s32 ptNum[DNG_WORLD_SLOTS];
  ProcessRecord* pt[DNG_WORLD_SLOTS][DNG_PARTICLE_MAX];

  ProcessRecord* areaCtl;   // "dungeon area CTL"
  ProcessRecord* frameCtl;  // "frame controler"
  ProcessRecord* cameraCtl; // "camera controler"
  ProcessRecord* observer;  // the event observer
  ProcessRecord* pad;       // "dungeon pad proc"
  s32 worldSlot;            // of the current area
  CheckupEvent event;
  s32 fogLevel;             // 0-3; 1 once an area's world is in place
  s32 skipScript;           // skip the next start of the event script
  s32 shakeCamera;          // a camera shake of the dungeon script runs
  s32 panelAction;
  Impass* impass;           // the impassable cells, in insertion order
  ProcessRecord* splineCtl; // the entry ride (first maps 1, 112 and 62)
  ProcessRecord* exitSpline;
  // What a "SYNC_" command of the dungeon script waits for; also the door being opened.
  ProcessRecord* waitProc;
  s32 failedModels[DNG_WORLD_SLOTS];  // models of the slot that failed to load
  s32 ambientSe;            // ambient sound of the current map (low half), 0 = none

  // Everything above is cleared when a visit starts; the rope only when it ends.
  DngRopeState rope;
};

// One impassable cell; the list is owned by the dungeon work.
struct Impass {
  u16 lmap;
  u16 x;
  u16 y;
  u16 temporary;
  Impass* prev;
  Impass* next;
};

DngWk* k_getDngWk();
// The count of the current world slot's models that failed to load: the model controller takes its
// screen line from it and counts itself in.
s32* k_dngDffFailCounter();
// Clears the record up to the rope state (the start of a visit) or whole (its end).
void k_clearDngWkVisit();
// 1 while the room-name banner of dngWk is on show. The banner ends by itself and its record may then
// be taken by another process, so the record must still be the banner's.
s32 k_roomNameShown();
void k_clearDngWkAll();

u32 k_dngeonGetStatus();
// Freezes the dungeon (negotiator mode 0) and ORs the leave bits in.
void k_dngeonSetStatus(u32 bits);

// The first object entity that does not exist, or -1 (listed on the console) when all do.
s32 k_searchEmptyObjectCbuff();
RpClump* k_getCBufObjectClump(u16 entity);
s32 k_getDungeonObjectNum();
s32 k_getDungeonObjectCloneNum();
s32 k_checkTempCbuffImpass(u16 entity);

s32 k_AddImpass(u16 lmap, u16 x, u16 y, s32 temporary);
s32 k_deleteImpass(u16 lmap, u16 x, u16 y);
void k_clearImpass();
// Mode 1 passes over temporary cells.
Impass* k_searchImpass(u16 lmap, u16 x, u16 y, s32 mode);
s32 k_getImpassNum();
Impass* k_searchImpass2(s32 n);

// 1 when an existing enemy occupies the cell.
s32 searchEnemyArea(u16 lmap, u16 x, u16 y);

// The processes and the fog level (0-3) the dungeon work holds.
ProcessRecord* k_dngGetCameraCtrl();
ProcessRecord* k_dngGetFrameCtrl();
ProcessRecord* k_dngGetGoggleProc();  // 0 while the goggles are off
ProcessRecord* k_dngGetRadarProc();
ProcessRecord* k_dngGetCmdIconProc();
s32 k_dngGetFogLevel();
void k_dngSetFogLevel(s32 level);

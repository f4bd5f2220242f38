// Item-screen services that are not built yet.
#pragma once
#include "platform/types.h"

// The item icon texture cache: cleared by the billboard layer's start-up, stepped once a frame ahead
// of its group loader.
#include "items/h_item.h"

// Screens of the house and the shop; each is a child of its caller, who waits until it has ended.
struct ProcessRecord;
ProcessRecord* start_H_PcStuDraw(ProcessRecord* parent, u16 character);
ProcessRecord* startH_ZudiDraw(ProcessRecord* parent);
ProcessRecord* startM_CollectDraw(ProcessRecord* parent);
void M_Collect_Intermission(ProcessRecord* collection);
// The item-get screen: moves the pending get-item entries into the bag or the room.
ProcessRecord* _startH_ItemGetDraw(ProcessRecord* parent, s32 mode);

// The item hand-over screen of scenes ("H_ItermDropDraw"); its sync gives 1 once it has ended, with
// the chosen item (65535 none), and then kills it.
ProcessRecord* startH_ItermDropDraw(ProcessRecord* parent, s32 listMode);
s32 H_SyncItermDropDraw(ProcessRecord* screen, u16* item);
// The profile entry form, the trade shop and the shop, opened by scene commands.
ProcessRecord* start_H_PcStatusInput(ProcessRecord* parent);
ProcessRecord* startM_TradeProc(ProcessRecord* parent);
ProcessRecord* startM_StoreDraw(ProcessRecord* parent);

// Test screens of the debug menu.
ProcessRecord* startM_ObjDtlDraw_test(ProcessRecord* parent);
ProcessRecord* startM_UnlockDraw_test(ProcessRecord* parent);
ProcessRecord* startM_DngItemUseDraw2_test(ProcessRecord* parent);
ProcessRecord* startM_ObjDtlTrgProc_test(ProcessRecord* parent);

// The start-up marker of a dungeon visit ("M_ObjDtlTrgProc") over screen rectangles {x, y, width,
// height}: it ends after one frame until the object detail screens are built.
struct ObjDtlRect {
  s32 x, y, w, h;
};
ProcessRecord* startM_ObjDtlTrgProc(ProcessRecord* parent, const ObjDtlRect* rects, s32 count, s32 grid);

// The item id of an item chosen for use in the dungeon: type 1 the carried item of player slot
// `index`, type 0 event item `index` (ids 401-445); 0xFFFF for none.
u16 M_DngItemUse_GetItemId(s32 type, s32 index);

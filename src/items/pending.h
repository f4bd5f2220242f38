// Item-screen services that are not built yet.
#pragma once
#include "platform/types.h"

// The item icon texture cache: cleared by the billboard layer's start-up, stepped once a frame ahead
// of its group loader.
#include "items/h_item.h"
#include "items/h_shops.h"

// Screens of the house and the shop; each is a child of its caller, who waits until it has ended.
struct ProcessRecord;
// The item-get screen: moves the pending get-item entries into the bag or the room.
ProcessRecord* _startH_ItemGetDraw(ProcessRecord* parent, s32 mode);

// The item hand-over screen of scenes ("H_ItermDropDraw"); its sync gives 1 once it has ended, with
// the chosen item (65535 none), and then kills it.
ProcessRecord* startH_ItermDropDraw(ProcessRecord* parent, s32 listMode);
s32 H_SyncItermDropDraw(ProcessRecord* screen, u16* item);
// The profile entry form, the trade shop and the shop, opened by scene commands.

// Test screens of the debug menu.
ProcessRecord* startM_ObjDtlDraw_test(ProcessRecord* parent);
ProcessRecord* startM_UnlockDraw_test(ProcessRecord* parent);
ProcessRecord* startM_DngItemUseDraw2_test(ProcessRecord* parent);
ProcessRecord* startM_ObjDtlTrgProc_test(ProcessRecord* parent);

// The start-up marker of a dungeon visit ("M_ObjDtlTrgProc") over screen rectangles {x, y, width,
// height}: it ends after one frame until the object detail screens are built.
ProcessRecord* startM_ObjDtlTrgProc(ProcessRecord* parent, const ObjDtlRect* rects, s32 count, s32 grid);

// The item id of an item chosen for use in the dungeon: type 1 the carried item of player slot
// `index`, type 0 event item `index` (ids 401-445); 0xFFFF for none.
u16 M_DngItemUse_GetItemId(s32 type, s32 index);

// ---- the screens of the dungeon's examination and item use ----
// The object-detail screen ("M_ObjDtlDraw"): shown in full at once; it stays until it is ended and
// records what it was asked to show.
ProcessRecord* startM_ObjDtlDraw(ProcessRecord* parent, s32 enemy, s32 kind, s32 info, const s32* cursor, s32 multi);
s32 M_ObjDtlDraw_ChkAllDisp(ProcessRecord* screen);
void M_ObjDtlDraw_Change(ProcessRecord* screen, s32 enemy, s32 kind, s32 info, const s32* cursor);
void M_ObjDtlDraw_SetEnd(ProcessRecord* screen);
void M_ObjDtlDraw_SetGrab(ProcessRecord* screen, s32 mode);
void M_ObjDtlDraw_InputGrab(ProcessRecord* screen, s32 arrow);
void M_ObjDtlDraw_UpdateGrab(ProcessRecord* screen, s32 arrows);
struct M_ObjDtlShown {
  s32 opened, kind, info, enemy, multi, cursor[4], grab, lastInput, arrows, changes;
};
M_ObjDtlShown* M_ObjDtlDraw_Pending();
// The item chooser ("M_DngItemUseDraw"): the choice a test set (type, index; index -1 cancelled,
// the default) after one frame. syncM_DngItemUseDraw: 1 once chosen.
ProcessRecord* startM_DngItemUseDraw(ProcessRecord* parent);
void M_DngItemUse_SetInitType(ProcessRecord* chooser, s32 type);
s32 syncM_DngItemUseDraw(ProcessRecord* chooser, s16* type, s16* index);
void M_DngItemUse_SetPendingChoice(s16 type, s16 index);
s32 M_DngItemUse_LastInitType();
// The chosen item shown over the object ("M_DngItemUseDraw2"): it stays until it is ended.
ProcessRecord* startM_DngItemUseDraw2(ProcessRecord* parent, s32 item, const s32* cursor, s32 accepted, s32 multi);
void updateM_DngItemUseDraw2(ProcessRecord* show, const s32* cursor, s32 accepted);

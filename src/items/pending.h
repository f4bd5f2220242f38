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

// Item-screen services that are not built yet.
#pragma once
#include "platform/types.h"

// The item icon texture cache: cleared by the billboard layer's start-up, stepped once a frame ahead
// of its group loader.
void H_InitItemPanelTexture();
void H_SeqItemPanelTexture();

// Screens of the house and the shop; each is a child of its caller, who waits until it has ended.
struct ProcessRecord;
ProcessRecord* startH_HouseItemScreen(ProcessRecord* parent);
ProcessRecord* start_H_PcStuDraw(ProcessRecord* parent, u16 character);
ProcessRecord* startH_ZudiDraw(ProcessRecord* parent);
ProcessRecord* startM_CollectDraw(ProcessRecord* parent);
void M_Collect_Intermission(ProcessRecord* collection);
// The item-get screen: moves the pending get-item entries into the bag or the room.
ProcessRecord* _startH_ItemGetDraw(ProcessRecord* parent, s32 mode);

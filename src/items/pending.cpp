#include "items/pending.h"

#include "platform/notbuilt.h"

// No item icons are cached yet.
void H_InitItemPanelTexture() { vostNotBuilt("H_InitItemPanelTexture"); }
void H_SeqItemPanelTexture() { vostNotBuilt("H_SeqItemPanelTexture"); }

// The screens close as soon as they open; the item-get screen leaves the get-item entries pending.
#include "core/vosttask.h"
ProcessRecord* startH_HouseItemScreen(ProcessRecord* parent) {
  vostNotBuilt("startH_HouseItemScreen");
  return vostClosedScreen(parent, "H_HouseItemScreen");
}
ProcessRecord* start_H_PcStuDraw(ProcessRecord* parent, u16) {
  vostNotBuilt("start_H_PcStuDraw");
  return vostClosedScreen(parent, "H_PcStuDraw");
}
ProcessRecord* startH_ZudiDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_ZudiDraw");
  return vostClosedScreen(parent, "H_ZudiDraw");
}
ProcessRecord* startM_CollectDraw(ProcessRecord* parent) {
  vostNotBuilt("startM_CollectDraw");
  return vostClosedScreen(parent, "M_CollectDraw");
}
void M_Collect_Intermission(ProcessRecord*) { vostNotBuilt("M_Collect_Intermission"); }
ProcessRecord* _startH_ItemGetDraw(ProcessRecord* parent, s32) {
  vostNotBuilt("_startH_ItemGetDraw");
  return vostClosedScreen(parent, "H_ItemGetDraw");
}
// Nothing is handed over: the screen closes with no item chosen.
ProcessRecord* startH_ItermDropDraw(ProcessRecord* parent, s32) {
  vostNotBuilt("startH_ItermDropDraw");
  return vostClosedScreen(parent, "H_ItermDropDraw");
}
s32 H_SyncItermDropDraw(ProcessRecord* screen, u16* item) {
  if (existProcess(screen)) return 0;
  if (item) *item = 0xFFFF;
  return 1;
}
ProcessRecord* start_H_PcStatusInput(ProcessRecord* parent) {
  vostNotBuilt("start_H_PcStatusInput");
  return vostClosedScreen(parent, "H_PcStatusInput");
}
ProcessRecord* startM_TradeProc(ProcessRecord* parent) {
  vostNotBuilt("startM_TradeProc");
  return vostClosedScreen(parent, "M_TradeProc");
}
ProcessRecord* startM_StoreDraw(ProcessRecord* parent) {
  vostNotBuilt("startM_StoreDraw");
  return vostClosedScreen(parent, "M_StoreDraw");
}

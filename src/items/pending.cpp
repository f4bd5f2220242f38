#include "items/pending.h"

#include "platform/notbuilt.h"

// The screens close as soon as they open.
#include "core/vosttask.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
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

// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.
ProcessRecord* startM_ObjDtlDraw_test(ProcessRecord* parent) {
  vostNotBuilt("startM_ObjDtlDraw_test");
  return vostClosedScreen(parent, "M_ObjDtlDraw");
}
ProcessRecord* startM_UnlockDraw_test(ProcessRecord* parent) {
  vostNotBuilt("startM_UnlockDraw_test");
  return vostClosedScreen(parent, "M_UnlockDraw");
}
ProcessRecord* startM_DngItemUseDraw2_test(ProcessRecord* parent) {
  vostNotBuilt("startM_DngItemUseDraw2_test");
  return vostClosedScreen(parent, "M_DngItemUseDraw2");
}
ProcessRecord* startM_ObjDtlTrgProc_test(ProcessRecord* parent) {
  vostNotBuilt("startM_ObjDtlTrgProc_test");
  return vostClosedScreen(parent, "M_ObjDtlTrgProc");
}

ProcessRecord* startM_ObjDtlTrgProc(ProcessRecord* parent, const ObjDtlRect*, s32, s32) {
  vostNotBuilt("startM_ObjDtlTrgProc");
  return regProcess__(
      parent, 2113, "M_ObjDtlTrgProc",
      [](ProcessRecord* self) -> ProcWord { return self->frameCount >= 1 ? PROC_END : PROC_CONTINUE; }, nullptr, nullptr);
}

u16 M_DngItemUse_GetItemId(s32 type, s32 index) {
  vostNotBuilt("M_DngItemUse_GetItemId");
  if (type == 1) return index >= 0 && index < 20 ? St_GetItemId(index) : u16(0xFFFF);
  if (type == 0) return index >= 0 && index < 45 ? u16(401 + index) : u16(0xFFFF);
  return 0xFFFF;
}

#include "items/pending.h"

#include "platform/notbuilt.h"

// The screens close as soon as they open.
#include "core/vosttask.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"


// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.
ProcessRecord* startM_ObjDtlDraw_test(ProcessRecord* parent) {
  vostNotBuilt("startM_ObjDtlDraw_test");
  return vostClosedScreen(parent, "M_ObjDtlDraw");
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

// ---- the screens of the dungeon's examination and item use ----
namespace {
M_ObjDtlShown g_dtl;
ProcWord stays_open(ProcessRecord*) { return PROC_CONTINUE; }
s16 g_choice_type = 0, g_choice_index = -1;
s32 g_init_type = -1;
void keep_cursor(const s32* cursor) {
  for (s32 i = 0; i < 4; ++i) g_dtl.cursor[i] = cursor ? cursor[i] : 0;
}
}  // namespace

ProcessRecord* startM_ObjDtlDraw(ProcessRecord* parent, s32 enemy, s32 kind, s32 info, const s32* cursor, s32 multi) {
  vostNotBuilt("startM_ObjDtlDraw");
  ++g_dtl.opened;
  g_dtl.enemy = enemy;
  g_dtl.kind = kind;
  g_dtl.info = info;
  g_dtl.multi = multi;
  g_dtl.grab = -1;
  keep_cursor(cursor);
  return regProcess__(parent, 2113, "M_ObjDtlDraw", stays_open, nullptr, nullptr);
}
s32 M_ObjDtlDraw_ChkAllDisp(ProcessRecord*) { return 1; }
void M_ObjDtlDraw_Change(ProcessRecord*, s32 enemy, s32 kind, s32 info, const s32* cursor) {
  ++g_dtl.changes;
  g_dtl.enemy = enemy;
  g_dtl.kind = kind;
  g_dtl.info = info;
  keep_cursor(cursor);
}
void M_ObjDtlDraw_SetEnd(ProcessRecord* screen) {
  if (screen && existProcess(screen)) killProcess(screen);
}
void M_ObjDtlDraw_SetGrab(ProcessRecord*, s32 mode) { g_dtl.grab = mode; }
void M_ObjDtlDraw_InputGrab(ProcessRecord*, s32 arrow) { g_dtl.lastInput = arrow; }
void M_ObjDtlDraw_UpdateGrab(ProcessRecord*, s32 arrows) { g_dtl.arrows = arrows; }
M_ObjDtlShown* M_ObjDtlDraw_Pending() { return &g_dtl; }


ProcessRecord* startM_DngItemUseDraw(ProcessRecord* parent) {
  vostNotBuilt("startM_DngItemUseDraw");
  return regProcess__(parent, 2113, "M_DngItemUseDraw", stays_open, nullptr, nullptr);
}
void M_DngItemUse_SetInitType(ProcessRecord*, s32 type) { g_init_type = type; }
s32 syncM_DngItemUseDraw(ProcessRecord* chooser, s16* type, s16* index) {
  if (chooser && existProcess(chooser)) {
    if (chooser->frameCount < 1) return 0;
    killProcess(chooser);
  }
  if (type) *type = g_choice_type;
  if (index) *index = g_choice_index;
  return 1;
}
void M_DngItemUse_SetPendingChoice(s16 type, s16 index) {
  g_choice_type = type;
  g_choice_index = index;
}
s32 M_DngItemUse_LastInitType() { return g_init_type; }
ProcessRecord* startM_DngItemUseDraw2(ProcessRecord* parent, s32, const s32* cursor, s32 accepted, s32) {
  vostNotBuilt("startM_DngItemUseDraw2");
  keep_cursor(cursor);
  g_dtl.grab = accepted;
  return regProcess__(parent, 2113, "M_DngItemUseDraw2", stays_open, nullptr, nullptr);
}
void updateM_DngItemUseDraw2(ProcessRecord*, const s32* cursor, s32 accepted) {
  keep_cursor(cursor);
  g_dtl.grab = accepted;
}

#include "ui2d/pending.h"

#include "core/h_task.h"
#include "core/memory.h"

// The sprite layer owns the light task list: it starts it and runs one pass per 2D sprite pass.
void H_InitBlbrd() {
  InitTask();
  TaskLoop();
  Set_Root_Task();
}
void Set_Root_Task() {
  TaskRecord* t = SetRootTask([](TaskRecord*, u8) {}, nullptr);
  if (!t) return;
  t->buffers[0] = custom_calloc(1, 4, MEM_CATEGORY_GAME, "h_blbrd", 1);
  if (!t->buffers[0]) KillTask(t);
}
void H_SeqBlbrd() { TaskLoop(); }
void H_SeqBlbrd2() {}
void H_SeqBlbrd3D() {}
void H_SeqNearBlbrd() {}
void S_NumFontInitialize() {}
void S_NumFontFlush() {}
void S_CHRFNT_Init() {}
void H_DbgPrtSetup(RwCamera*) {}
void H_DbgPrtCls() {}
void H_DbgPrintDraw() {}
void Y_FirstPlayerNameEntryInit() {}
RwImage* UtTMXImageRead(const char*) { return nullptr; }
RwImage* UtTMXImageWrite(RwImage* image, const char*) { return image; }

// Groups are ready as soon as they are requested.
namespace {
s32 g_blbrd_refs[110];
}
s32 _H_SetupBlbrdFile(s32 group, const char*, s32) {
  if (group >= 0 && group < 110) ++g_blbrd_refs[group];
  return 1;
}
s32 H_ChkSetupEndBlbrd(s32 group) { return group >= 0 && group < 110 && g_blbrd_refs[group] > 0 ? 1 : 0; }

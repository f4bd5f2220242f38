// Placeholders for the PDA, quests and guild.
#include "pda/pending.h"

#include "platform/notbuilt.h"
#include "state/vost_dat.h"

// The animation is over as soon as it starts.
#include "core/vosttask.h"
ProcessRecord* startM_GldAccsProc(ProcessRecord* parent) {
  vostNotBuilt("startM_GldAccsProc");
  return regProcess__(parent, 2113, "M_GldAccsProc", [](ProcessRecord*) -> ProcWord { return PROC_CONTINUE; }, nullptr,
                      nullptr);
}
s32 M_SyncGldAccsEnd(ProcessRecord*) { return 1; }
ProcessRecord* startM_PDAProc(ProcessRecord* parent) {
  vostNotBuilt("startM_PDAProc");
  return vostClosedScreen(parent, "M_PDAProc");
}
ProcessRecord* startM_QstChkProc(ProcessRecord* parent) {
  vostNotBuilt("startM_QstChkProc");
  return vostClosedScreen(parent, "M_QstChkProc");
}
ProcessRecord* startM_QstSelProc(ProcessRecord* parent, s32) {
  vostNotBuilt("startM_QstSelProc");
  return vostClosedScreen(parent, "M_QstSelProc");
}
ProcessRecord* startM_GldTopProc(ProcessRecord* parent) {
  vostNotBuilt("startM_GldTopProc");
  return vostClosedScreen(parent, "M_GldTopProc");
}

ProcessRecord* startM_PDA_AutoProc(ProcessRecord* parent, s32, s32, s32) {
  vostNotBuilt("startM_PDA_AutoProc");
  return vostClosedScreen(parent, "M_PDA_AutoProc");
}

// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.
ProcessRecord* startM_QstSelTestProc(ProcessRecord* parent) {
  vostNotBuilt("startM_QstSelTestProc");
  return vostClosedScreen(parent, "M_QstSelProc");
}
ProcessRecord* startM_PDAProc_test(ProcessRecord* parent) {
  vostNotBuilt("startM_PDAProc_test");
  return vostClosedScreen(parent, "M_PDAProc");
}
ProcessRecord* startM_PDA_AutoProc_Test(ProcessRecord* parent) {
  vostNotBuilt("startM_PDA_AutoProc_Test");
  return vostClosedScreen(parent, "M_PDA_AutoProc");
}
ProcessRecord* startM_PDA_MemoGetProc_Test(ProcessRecord* parent) {
  vostNotBuilt("startM_PDA_MemoGetProc_Test");
  return vostClosedScreen(parent, "M_PDA_MemoGetProc");
}

ProcessRecord* startM_PDA_MemoGetProc(ProcessRecord* parent, s32) {
  vostNotBuilt("startM_PDA_MemoGetProc");
  return vostClosedScreen(parent, "M_PDA_MemoGetProc");
}
// The tips window closes as soon as it opens.
ProcessRecord* startM_GldTipsProc(ProcessRecord* parent, const char* const*, s32, BlbrdSprite*) {
  vostNotBuilt("startM_GldTipsProc");
  return vostClosedScreen(parent, "M_GldTipsProc");
}

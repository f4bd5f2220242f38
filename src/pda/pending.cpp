// Placeholders for the PDA, quests and guild.
#include "pda/pending.h"

#include "core/vosttask.h"
#include "pda/m_gldtop_child.h"
#include "platform/notbuilt.h"
#include "state/vost_dat.h"

ProcessRecord* startM_QstSelProc(ProcessRecord* parent, s32) {
  vostNotBuilt("startM_QstSelProc");
  return vostClosedScreen(parent, "M_QstSelProc");
}
// The guild's quest list and report page: they close at once, so the top page comes back.
ProcessRecord* startM_GldLstProc(ProcessRecord* parent) {
  vostNotBuilt("startM_GldLstProc");
  return vostClosedScreen(parent, "M_GldLstProc");
}
ProcessRecord* startM_GldRfsProc(ProcessRecord* parent) {
  vostNotBuilt("startM_GldRfsProc");
  return vostClosedScreen(parent, "M_GldRfsProc");
}

// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.
ProcessRecord* startM_QstSelTestProc(ProcessRecord* parent) {
  vostNotBuilt("startM_QstSelTestProc");
  return vostClosedScreen(parent, "M_QstSelProc");
}
ProcessRecord* startM_PDA_MemoGetProc_Test(ProcessRecord* parent) {
  vostNotBuilt("startM_PDA_MemoGetProc_Test");
  return vostClosedScreen(parent, "M_PDA_MemoGetProc");
}

ProcessRecord* startM_PDA_MemoGetProc(ProcessRecord* parent, s32) {
  vostNotBuilt("startM_PDA_MemoGetProc");
  return vostClosedScreen(parent, "M_PDA_MemoGetProc");
}

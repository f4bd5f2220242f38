// Placeholders for the PDA, quests and guild.
#include "pda/pending.h"

#include "core/vosttask.h"
#include "pda/m_gldtop_child.h"
#include "platform/notbuilt.h"
#include "state/vost_dat.h"

// The quest detail board: it closes at once, so the screen that opened it comes back.
ProcessRecord* startM_QstDtlProc(ProcessRecord* parent, s32, s32, QstWork*) {
  vostNotBuilt("startM_QstDtlProc");
  return vostClosedScreen(parent, "M_QstDtlProc");
}
// The guild's quest list: it closes at once, so the top page comes back.
ProcessRecord* startM_GldLstProc(ProcessRecord* parent) {
  vostNotBuilt("startM_GldLstProc");
  return vostClosedScreen(parent, "M_GldLstProc");
}

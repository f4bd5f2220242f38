// Placeholders for the PDA, quests and guild.
#include "pda/pending.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "pda/m_gldtop_child.h"
#include "pda/m_pda.h"
#include "pda/m_pda_page.h"
#include "pda/m_pda_util.h"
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
// The tips window closes as soon as it opens.
ProcessRecord* startM_GldTipsProc(ProcessRecord* parent, const char* const*, s32, BlbrdSprite*) {
  vostNotBuilt("startM_GldTipsProc");
  return vostClosedScreen(parent, "M_GldTipsProc");
}
// The pages not built yet keep to the page protocol and no more: a title, ready for input at once,
// and CROSS or TRIANGLE leaves with the access animation.
namespace {

struct PendingPageWork {
  void* keyLink;
  s32 page;
  s32 started;
};

ProcWord pending_page(ProcessRecord* p) {
  auto* w = static_cast<PendingPageWork*>(getProcessData(p));
  if (!w->started) {
    startM_PDA_TitleDraw(p, w->page);
    w->started = 1;
  }
  ProcessRecord* key = M_PDA_KeyOf(w->keyLink);
  PadInfo* pad = M_PDA_PadInfo(key);
  if (pad && !M_PDA_KeyInvalid(key) && (pad->pressed & (PAD_CROSS | PAD_TRIANGLE))) {
    startM_PDA_AccessRandomDraw(p);
    return PROC_END;
  }
  return PROC_CONTINUE;
}

void pending_page_del(ProcessRecord* p) { custom_free(getProcessData(p)); }

ProcessRecord* start_pending_page(ProcessRecord* pda, void* keyLink, s32 page, const char* name) {
  auto* w = static_cast<PendingPageWork*>(custom_calloc(1, sizeof(PendingPageWork), MEM_CATEGORY_GAME, "pda", __LINE__));
  if (!w) return nullptr;
  w->keyLink = keyLink;
  w->page = page;
  ProcessRecord* p = regProcess__(pda, 2113, name, pending_page, pending_page_del, w);
  if (!p) custom_free(w);
  return p;
}

s32 pending_ready(ProcessRecord* page) { return page && existProcess(page) ? 1 : 0; }

}  // namespace

ProcessRecord* startM_PDA_MemoProc(ProcessRecord* pda, void* keyLink) {
  vostNotBuilt("startM_PDA_MemoProc");
  return start_pending_page(pda, keyLink, 3, "M_PDA_MemoProc");
}
s32 M_PDA_Memo_SyncWait(ProcessRecord* page) { return pending_ready(page); }

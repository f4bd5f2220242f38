// Calls into the PDA, quests and guild that are not built yet.
#pragma once
#include "pda/m_gldaccs.h"
#include "pda/m_gldtop.h"
#include "pda/m_pda.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_dic.h"
#include "pda/m_pda_saver.h"
#include "pda/m_qstchk.h"
#include "platform/types.h"

struct ProcessRecord;
// The accepted quests, in report mode (0) from the hub.
ProcessRecord* startM_QstSelProc(ProcessRecord* parent, s32 mode);

// Test screens of the debug menu.
ProcessRecord* startM_QstSelTestProc(ProcessRecord* parent);
ProcessRecord* startM_PDA_MemoGetProc_Test(ProcessRecord* parent);
// The memo-get popup of the dungeon script ("M_PDA_MemoGetProc"): it closes at once.
ProcessRecord* startM_PDA_MemoGetProc(ProcessRecord* parent, s32 memo);
// The tips window (built).
#include "pda/m_gldtips.h"

// Calls into the PDA, quests and guild that are not built yet.
#pragma once
#include "pda/m_gldaccs.h"
#include "pda/m_gldtop.h"
#include "pda/m_pda.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_dic.h"
#include "pda/m_pda_saver.h"
#include "pda/m_qstchk.h"
#include "pda/m_qstsel.h"
#include "platform/types.h"

struct ProcessRecord;
struct QstWork;
// The quest detail board of a quest slot: layout 0 stand-alone, 1 guild; mode 0 view, 2 completion.
ProcessRecord* startM_QstDtlProc(ProcessRecord* parent, s32 layout, s32 mode, QstWork* quest);

#include "pda/m_pda_memo.h"
// The tips window (built).
#include "pda/m_gldtips.h"

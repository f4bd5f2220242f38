// What the other subsystems call of the PDA, the quests and the guild site.
#pragma once
#include "pda/m_gldaccs.h"
#include "pda/m_gldtop.h"
#include "pda/m_pda.h"
#include "pda/m_pda_dat.h"
#include "pda/m_pda_dic.h"
#include "pda/m_pda_saver.h"
#include "pda/m_qstchk.h"
#include "pda/m_qstsel.h"
#include "pda/m_gldtips.h"
#include "pda/m_pda_memo.h"
#include "pda/m_qstdtl.h"
#include "platform/types.h"

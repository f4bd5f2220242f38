// The PDA's help page: the help topics under three category tabs, with the glossary's list.
#pragma once
#include "pda/m_pda_dic.h"

extern const char* const m_pda_help_cate_str[3];
extern const PDAListPageDef m_pda_help_def;

ProcessRecord* startM_PDA_HelpProc(ProcessRecord* pda, void* keyLink);
s32 M_PDA_Help_SyncWait(ProcessRecord* page);

// The six PDA pages as the shell starts them: (PDA process, key-task link) -> the page process, and
// the ready test of pages 0-4 (1 while the page takes list input).
#pragma once
#include "platform/types.h"

struct ProcessRecord;

ProcessRecord* startM_PDA_MailProc(ProcessRecord* pda, void* keyLink);
ProcessRecord* startM_PDA_DicProc(ProcessRecord* pda, void* keyLink);
ProcessRecord* startM_PDA_EnemyProc(ProcessRecord* pda, void* keyLink);
ProcessRecord* startM_PDA_MemoProc(ProcessRecord* pda, void* keyLink);
ProcessRecord* startM_PDA_HelpProc(ProcessRecord* pda, void* keyLink);
ProcessRecord* startM_PDA_ConfigProc(ProcessRecord* pda, void* keyLink);
s32 M_PDA_Mail_SyncWait(ProcessRecord* page);
s32 M_PDA_Dic_SyncWait(ProcessRecord* page);
s32 M_PDA_Enemy_SyncWait(ProcessRecord* page);
s32 M_PDA_Memo_SyncWait(ProcessRecord* page);
s32 M_PDA_Help_SyncWait(ProcessRecord* page);

// The screen saver, under the key task; asked to end, it goes once its picture is up.
ProcessRecord* startM_PDA_ScreenSaverDraw(ProcessRecord* parent);
void endM_PDA_ScreenSaverDraw(ProcessRecord* saver);

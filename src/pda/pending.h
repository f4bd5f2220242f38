// Calls into the PDA, quests and guild that are not built yet.
#pragma once
#include "platform/types.h"

// Rival rankers of the guild ranking: base points (0 = takes no part) and random range of ranker
// 0..23 on a day.
s32 GetRankerBase(s16 day, s32 ranker);
s32 GetRankerRand(s16 day, s32 ranker);

// Counts the mail delivery queue down by one frame; a mail whose delay runs out arrives.
void CntMailWork();

struct ProcessRecord;
// The guild's connecting animation at the start of the name entry ("M_GldAccsProc"); 1 once it has
// reached its end.
ProcessRecord* startM_GldAccsProc(ProcessRecord* parent);
s32 M_SyncGldAccsEnd(ProcessRecord* task);
// The PDA ("M_PDAProc"), the quest screen and the guild site; the caller waits until each has ended.
ProcessRecord* startM_PDAProc(ProcessRecord* parent);
ProcessRecord* startM_QstChkProc(ProcessRecord* parent);
ProcessRecord* startM_GldTopProc(ProcessRecord* parent);

// Calls into the PDA, quests and guild that are not built yet.
#pragma once
#include "platform/types.h"

// Rival rankers of the guild ranking: base points (0 = takes no part) and random range of ranker
// 0..23 on a day.
s32 GetRankerBase(s16 day, s32 ranker);
s32 GetRankerRand(s16 day, s32 ranker);

// Counts the mail delivery queue down by one frame; a mail whose delay runs out arrives.
void CntMailWork();

// The guild's quest list: the offered quests as client panels, the viewing fee, and the refill
// after the detail board closes.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The viewing fee of a quest: 5 % of its reward in single precision, truncated.
s32 M_GldLst_Fee(s32 reward);
// Charges the fee of the selected quest when fewer than six quests are accepted and the money
// reaches it: 1 charged, 0 short of money, -1 six quests already accepted.
s32 M_GldLst_Charge(s32 reward);
// After a detail view: the viewed quest leaves the list and, when the count stays, a new one joins.
void M_GldLst_Refill(ProcessRecord* p);

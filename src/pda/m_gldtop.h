// The guild site's top page and the hunter ranking's rival table.
#pragma once
#include "platform/types.h"

constexpr s32 GLD_RANKERS = 24;
constexpr s32 GLD_RANK_DAYS = 24;  // days 0..13 have records; later days rank as day 13

struct GldRankRec {
  s32 base;   // 0 leaves the ranker out
  s32 range;  // points are base + a random number below range (when above 0)
};

extern const GldRankRec* const m_gld_rank[GLD_RANK_DAYS];
extern const char* const m_ranker_name[GLD_RANKERS];

// The rival's base points and random range on a day; a ranker outside the table takes no part.
s32 GetRankerBase(s16 day, s32 ranker);
s32 GetRankerRand(s16 day, s32 ranker);
// The display name of a ranker id (the empty text outside the table).
const char* M_GldRankerName(s32 ranker);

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

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 GLDTOP_PAGE_SPRITES = 7;
constexpr s32 GLDTOP_CONTENT_SPRITES = 23;
constexpr s32 GLDTOP_RANK_ROWS = 11;

extern const char* const strM_Gld_Dialog[3];

struct GldTopWork {
  ProcessRecord* child;
  ProcessRecord* dialog;
  ProcessRecord* bar;  // never set by this page
  BlbrdSprite* page[GLDTOP_PAGE_SPRITES];
  BlbrdSprite* content[GLDTOP_CONTENT_SPRITES];
  ProcessRecord* name[GLDTOP_RANK_ROWS];
  s16 state;    // 0-6
  s16 cursor;   // 0-4
  s16 open;     // -1 none, 0-4
  s16 sub;      // index into m_gldtop_func
  s16 variant;  // 1 first opening, 2 back from a child page, 3 back from a content or the tips
  s32 frame;
  s32 pointsShown;
};

// The guild site's top page: the quest list, the report page, the tips, the ranking and the mail.
ProcessRecord* startM_GldTopProc(ProcessRecord* parent);
// The ranking's row r (0-9 the guild's places, 10 the player's run): its name text.
const char* M_GldTop_RankName(s32 row);

// Quest tables (clients, riddle words, letters, placements, gifts) and the generation of the guild's
// offered quests.
#pragma once
#include "platform/types.h"
#include "state/vost_dat.h"

struct ProcessRecord;

constexpr s32 QST_CLIENTS = 10;
constexpr s32 QST_WORDS = 32;
constexpr s32 QST_WORD_CLASSES = 3;
constexpr s32 QST_SENT_KINDS = 4;
constexpr s32 QST_SENT_VARIANTS = 16;
constexpr s32 QST_CHK_RECORDS = 173;
constexpr s32 QST_GIFT_TIERS = 16;
constexpr s32 QST_GIFT_ITEMS = 8;
constexpr s32 QST_LIST_MAX = 10;
constexpr s32 QST_ITEM_LAST = 400;  // requested items are ordinary items 0..400
constexpr u16 QST_ITEM_NONE = 0xFFFF;

struct QstClnt {
  s16 rate;  // reward rate in percent
  s16 rank;  // 0 always offers; r once the player's best place is r or better (1 = first)
};

struct QstWordRec {
  const char* const* text;
  s16 day;       // offered from this day on
  s16 japanese;  // offered only from this Japanese parameter on
  s32 reward;
  s16 levelLow;
  s16 levelRange;
};

// A placement: the key pair, then the eight fields a quest takes over as they stand.
struct QstChkRec {
  s16 place;
  s16 word;
  s16 gmap;
  s16 lmap;
  s16 x;
  s16 y;
  s16 dir;
  s16 enemy;
  s16 pad[2];
};

struct QstGiftRec {
  s16 trust;
  s16 gift;
  s16 item[QST_GIFT_ITEMS];  // -1 none; an id listed twice gives two pieces
};

extern const QstClnt m_qst_clnt[QST_CLIENTS];
extern const QstGiftRec* const m_qst_gift[QST_CLIENTS];

const QstClnt* GetQstClnt(s32 client);
const char* GetQstSent(s32 client, s32 kind, s32 variant);
const QstWordRec* GetQstWord(s32 cls, s32 no);
const char* GetQstWord_word(s32 cls, s32 no);
const QstChkRec* AddrQstChkWork(s32 n);
void CopyQstDataWork(QstWork* dst, s32 n);

// Generation work, part of the guild quest list's work record.
struct QstGenWork {
  QstWork qst[QST_LIST_MAX];
  s32 qstNum;
  s16 rankLimit;
  s32 column;
  s32 clnt[QST_CLIENTS];
  s32 clntNum;
  s32 word[QST_WORD_CLASSES][QST_WORDS];
  s32 wordNum[QST_WORD_CLASSES];
  s32 select[QST_WORD_CLASSES];
  s32 sel;  // the list's selected index
};

// The process's data starts with the generation work.
void M_QuestGeneration_init(ProcessRecord* p);
void M_QuestGeneration(ProcessRecord* p);
void M_QuestGeneration_main(ProcessRecord* p, s32 index);
s32 M_QuestGeneration_word(ProcessRecord* p, s32 index);
void M_QuestGeneration_sort(ProcessRecord* p);

// Checks the quest slots and the guild's values of a save record just loaded: an unusable quest is
// dropped and the slots packed again, other values outside their tables become their "none".
void M_Qst_ChkLoadData();

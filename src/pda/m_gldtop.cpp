// The guild site's top page and the hunter ranking's rival table.
//
// SAMPLE CONTENT: the rivals' names other than the first and the two placeholders.
#include "pda/m_gldtop.h"

#include <array>

#include "platform/text/sjis.h"

namespace {

// Each rival joins on a day of its own and keeps its pair from then on; before that it stands at
// 100 points. Rivals 22 and 23 never join.
struct Ranker {
  s16 first;  // -1 never
  s32 base;
  s32 range;
};
constexpr Ranker kRankers[GLD_RANKERS] = {
    {0, 101318, 0},  {12, 85000, 195}, {12, 84000, 661}, {11, 81000, 25},  {11, 77000, 242}, {10, 77000, 354},
    {10, 74000, 387}, {9, 71000, 953},  {8, 69000, 888},  {7, 68000, 622},  {6, 67000, 247},  {5, 66000, 487},
    {4, 65000, 623},  {0, 73000, 89},   {0, 70000, 729},  {0, 69000, 282},  {0, 66000, 842},  {0, 64900, 90},
    {0, 64000, 441},  {0, 32000, 211},  {0, 8000, 366},   {0, 4000, 166},   {-1, 100, 0},     {-1, 100, 0},
};

using RankDay = std::array<GldRankRec, GLD_RANKERS>;

constexpr RankDay make_day(s32 day) {
  RankDay d{};
  for (s32 r = 0; r < GLD_RANKERS; ++r) {
    const Ranker& k = kRankers[r];
    d[size_t(r)] = k.first >= 0 && day >= k.first ? GldRankRec{k.base, k.range} : GldRankRec{100, 0};
  }
  return d;
}

constexpr RankDay m_gld_rank_00 = make_day(0), m_gld_rank_01 = make_day(1), m_gld_rank_02 = make_day(2),
                  m_gld_rank_03 = make_day(3), m_gld_rank_04 = make_day(4), m_gld_rank_05 = make_day(5),
                  m_gld_rank_06 = make_day(6), m_gld_rank_07 = make_day(7), m_gld_rank_08 = make_day(8),
                  m_gld_rank_09 = make_day(9), m_gld_rank_10 = make_day(10), m_gld_rank_11 = make_day(11),
                  m_gld_rank_12 = make_day(12), m_gld_rank_13 = make_day(13);

constexpr s32 GLD_RANK_LAST_DAY = 13;

const GldRankRec* rank_rec(s16 day, s32 ranker) {
  if (ranker < 0 || ranker >= GLD_RANKERS) return nullptr;
  s32 d = day < 0 ? 0 : day > GLD_RANK_LAST_DAY ? GLD_RANK_LAST_DAY : day;
  return &m_gld_rank[d][ranker];
}

}  // namespace

const GldRankRec* const m_gld_rank[GLD_RANK_DAYS] = {
    m_gld_rank_00.data(), m_gld_rank_01.data(), m_gld_rank_02.data(), m_gld_rank_03.data(), m_gld_rank_04.data(),
    m_gld_rank_05.data(), m_gld_rank_06.data(), m_gld_rank_07.data(), m_gld_rank_08.data(), m_gld_rank_09.data(),
    m_gld_rank_10.data(), m_gld_rank_11.data(), m_gld_rank_12.data(), m_gld_rank_13.data(), nullptr,
    nullptr,              nullptr,              nullptr,              nullptr,              nullptr,
    nullptr,              nullptr,              nullptr,              nullptr,
};

const char* const m_ranker_name[GLD_RANKERS] = {
    "zadazad",        "銀の旋風"_sj,   "カナリア"_sj,   "鉄腕ゴロー"_sj, "ミスト"_sj,       "夜明けの鐘"_sj,
    "ハヤブサ"_sj,    "赤い手袋"_sj,   "ノクターン"_sj, "砂漠の狐"_sj,   "ポンコツ探検隊"_sj, "月読"_sj,
    "三毛猫団"_sj,    "グレイ"_sj,     "風来坊"_sj,     "ラピス"_sj,     "たんぽぽ"_sj,     "黒曜石"_sj,
    "モグラ兄弟"_sj,  "見習いケン"_sj, "ひよこ組"_sj,   "迷子のタロ"_sj, "２３"_sj,         "２４"_sj,
};

// Days past the table (the game's last day and beyond) rank as its last day.
s32 GetRankerBase(s16 day, s32 ranker) {
  const GldRankRec* r = rank_rec(day, ranker);
  return r ? r->base : 0;
}

s32 GetRankerRand(s16 day, s32 ranker) {
  const GldRankRec* r = rank_rec(day, ranker);
  return r ? r->range : 0;
}

const char* M_GldRankerName(s32 ranker) {
  return ranker >= 0 && ranker < GLD_RANKERS ? m_ranker_name[ranker] : "";
}

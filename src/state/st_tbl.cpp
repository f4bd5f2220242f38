// Master tables of buddies, levels, call names, relations and the free-move placement.
//
// The buddy modifiers, buddy profiles and level thresholds are the game's own values. The call-name
// forms, relation tables, relation texts, placement tables and flag lists below are SAMPLE CONTENT:
// generated in one place per table, within every range the rules rely on, until the real data is
// written.
#include "state/st_tbl.h"

#include <array>
#include <cstdio>

#include "platform/text/sjis.h"

const BuddyParam _BuddyDataTbl[26] = {
    {-10, 10, -5, 10, 0, 40, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 5}},  // 0x8001
    {0, 0, 0, 0, 15, 0, 20, {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, -5, 0, 0}},  // 0x8002
    {10, -5, 10, 0, 0, 10, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, -5, 0, 0, 0}},  // 0x8003
    {0, 15, 0, -10, 10, 0, 0, {0, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0}},  // 0x8004
    {15, 0, 20, 0, -10, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 10, 0, 0, 0, 0}},  // 0x8005
    {0, 15, -5, 0, 10, 0, 0, {0, 5, 0, 0, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, -5}},  // 0x8006
    {-10, 10, 0, 0, 15, 0, 0, {0, 0, 0, 0, 10, 0, -5, 0, 0, 0, 0, 0, 0, 0, 5, 0}},  // 0x8007
    {0, -10, 0, -10, 0, 0, 30, {0, 0, 0, 0, 0, 0, -10, 0, 0, 0, 0, 0, 0, 0, 5, -5}},  // 0x8008
    {15, 0, 15, 0, 0, 0, -10, {0, 5, 5, 0, 0, 0, 0, 0, 0, -20, 0, 0, 5, 0, 0, 0}},  // 0x8009
    {25, 0, 0, 10, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5, -5, 0, 0, 0, 0, 5}},  // 0x800A
    {0, -15, 0, 0, 30, 0, 0, {0, -5, 0, -5, 5, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0}},  // 0x800B
    {0, 15, 0, 10, 0, 10, 0, {0, 10, 0, 0, 5, 0, 0, -10, 0, 0, 0, 0, 5, 0, 0, 0}},  // 0x800C
    {0, 10, 0, 10, 0, 25, 0, {0, 0, 10, -5, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10}},  // 0x800D
    {0, 25, -10, 0, 0, 0, -5, {5, 0, 0, 15, 0, 0, 0, 0, 0, -10, 0, 0, 0, 0, 0, 5}},  // 0x800E
    {10, 0, 0, 20, 10, 0, 0, {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 5, 0, -5}},  // 0x800F
    {-10, 10, -5, 0, 0, 15, 5, {0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 5, 10, 0, 0}},  // 0x8010
    {15, 0, 0, 0, 10, -10, 10, {0, 5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, -10, -5}},  // 0x8011
    {10, 15, 0, 10, 0, 0, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, -10, 0, 0, 10}},  // 0x8012
    {10, -20, 10, 0, 15, 10, 0, {0, -10, 0, 0, 0, 0, 5, -5, 0, 5, 5, 5, 0, 0, 0, 5}},  // 0x8013
    {-10, 0, 0, 0, 5, 15, -5, {0, 5, 0, 10, 5, 0, 0, 5, 0, 0, 0, 10, 0, 0, 5, 0}},  // 0x8014
    {15, 15, 0, 15, 15, 15, 0, {0, 0, 5, 5, 0, 0, 0, 0, 0, 0, 5, 5, 0, 5, 0, 0}},  // 0x8015
    {0, -10, 0, 0, 0, 10, 5, {0, -5, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 10, 0, -5, 0}},  // 0x8016
    {0, 30, 0, 0, 0, 0, 0, {10, 5, 5, 5, 0, 0, 5, 0, 0, 0, 0, 0, 5, 0, 0, 5}},  // 0x8017
    {0, 0, 0, 10, 20, 0, 25, {0, 5, 0, 10, 5, 0, 0, 0, 10, 5, 0, 0, 0, 0, 15, 0}},  // 0x8018
    {0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // 0x8019
    {0, 0, 0, 0, 10, 0, 20, {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, -5, 0, 0}},  // 0x801A
};

const BuddyProfile _BuddyProfileTbl[26] = {
    {1, 26, 1, 1, 43, 6, 0, 11, 14, 21},  // 0x8001
    {4, 12, 0, 12, 55, 21, 1, 19, 6, 15},  // 0x8002
    {4, 29, 1, 28, 45, 10, 2, 11, 9, 3},  // 0x8003
    {3, 3, 0, 19, 68, 31, 0, 7, 13, 2},  // 0x8004
    {9, 1, 0, 47, 68, 39, 3, 11, 11, 11},  // 0x8005
    {9, 14, 1, 27, 31, 2, 0, 9, 7, 18},  // 0x8006
    {11, 2, 0, 35, 51, 16, 2, 3, 4, 16},  // 0x8007
    {9, 30, 0, 42, 57, 19, 2, 19, 14, 8},  // 0x8008
    {7, 22, 0, 0, 59, 139, 2, 14, 12, 25},  // 0x8009
    {7, 28, 0, 45, 56, 24, 1, 7, 15, 9},  // 0x800A
    {1, 23, 0, 13, 58, 27, 1, 14, 11, 10},  // 0x800B
    {10, 10, 0, 48, 62, 30, 2, 14, 1, 26},  // 0x800C
    {1, 24, 0, 1, 57, 22, 1, 2, 2, 12},  // 0x800D
    {4, 23, 1, 31, 40, 8, 0, 1, 3, 14},  // 0x800E
    {11, 5, 1, 13, 48, 15, 1, 7, 10, 7},  // 0x800F
    {10, 13, 0, 30, 43, 11, 0, 7, 13, 22},  // 0x8010
    {6, 18, 0, 14, 47, 17, 3, 11, 1, 5},  // 0x8011
    {2, 9, 1, 49, 51, 14, 1, 7, 16, 27},  // 0x8012
    {12, 25, 0, 46, 62, 26, 1, 11, 16, 27},  // 0x8013
    {7, 25, 0, 7, 43, 14, 2, 14, 16, 27},  // 0x8014
    {8, 7, 0, 12, 66, 32, 0, 11, 16, 27},  // 0x8015
    {9, 3, 1, 25, 42, 9, 1, 7, 16, 27},  // 0x8016
    {9, 20, 1, 4, 46, 12, 2, 9, 16, 27},  // 0x8017
    {10, 25, 0, 12, 56, 22, 0, 19, 16, 27},  // 0x8018
    {0, 0, 0, 48, 50, 16, 0, 15, 16, 27},  // 0x8019
    {4, 12, 0, 12, 55, 21, 1, 19, 6, 15},  // 0x801A
};

// SAMPLE CONTENT: the buddies' note texts (at most ten characters, for the status screens' note box).
const char* const _BuddyNoteTbl[26] = {
    "明るいクラスの人気者"_sj, "無口だが頼れる"_sj,     "図書室の常連"_sj,     "走るのが大好き"_sj,
    "料理が得意"_sj,           "いつも眠そう"_sj,       "生徒会の書記"_sj,     "機械いじりが趣味"_sj,
    "占いに夢中"_sj,           "剣道部の主将"_sj,       "絵を描くのが好き"_sj, "噂話に詳しい"_sj,
    "花の世話をしている"_sj,   "歌がとても上手"_sj,     "古い本を集めている"_sj, "朝が苦手"_sj,
    "弓の名手"_sj,             "売店の常連"_sj,         "星を見るのが好き"_sj, "実は怖がり"_sj,
    "遺跡に詳しい"_sj,         "いつも元気"_sj,         "猫が好き"_sj,         "写真部の部長"_sj,
    "謎の多い先輩"_sj,         "無口だが頼れる"_sj,
};

const u32 LVUP_TABLE[98] = {
    50,     100,    200,    300,    450,    600,    800,    1000,   1300,   1700,   2300,   3000,   3800,   4700,
    5700,   6800,   8000,   9300,   10700,  12300,  14000,  15800,  17700,  19700,  21800,  24000,  26300,  28700,
    31200,  34000,  37000,  40000,  44000,  48000,  53000,  58000,  64000,  70000,  77000,  84000,  92000,  100000,
    109000, 118000, 120000, 130000, 140000, 150000, 160000, 170000, 180000, 190000, 200000, 210000, 220000, 230000,
    240000, 250000, 265000, 280000, 295000, 310000, 335000, 350000, 370000, 390000, 410000, 430000, 450000, 470000,
    490000, 510000, 530000, 550000, 570000, 590000, 610000, 630000, 650000, 670000, 690000, 710000, 730000, 750000,
    770000, 790000, 810000, 830000, 850000, 870000, 890000, 910000, 930000, 950000, 970000, 990000, 995000, 999999,
};

const s16 _InitKanjoTbl[30][5] = {
#define K5 {1000, 1000, 1000, 1000, 1000}
    K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5,
    K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5, K5,
#undef K5
};

// ---- SAMPLE CONTENT from here on ----
namespace {

struct CallNameTables {
  CallNameRow t[3][30];
};

// How a character calls the player, most to least familiar: table 0 for any name, tables 1 and 2
// for the two names the game knows (汐坂澪司 and 霞丘透真). Each row picks one of three ways of a
// table, so that characters differ.
CallNameTables build_call_names() {
  CallNameTables c{};
  struct Way {
    const char *most, *middle, *least;
  };
  static const Way kWays[3][3] = {
      {{"相棒"_sj, "きみ"_sj, "転校生さん"_sj}, {"友よ"_sj, "あなた"_sj, "新入りさん"_sj},
       {"頼れる人"_sj, "そっち"_sj, "転校生"_sj}},
      {{"澪司"_sj, "汐坂くん"_sj, "汐坂さん"_sj}, {"澪ちゃん"_sj, "澪司くん"_sj, "汐坂"_sj},
       {"澪司どの"_sj, "汐坂どの"_sj, "汐坂先輩"_sj}},
      {{"透真"_sj, "霞丘くん"_sj, "霞丘さん"_sj}, {"透ちゃん"_sj, "透真くん"_sj, "霞丘"_sj},
       {"透真どの"_sj, "霞丘どの"_sj, "霞丘先輩"_sj}},
  };
  for (int k = 0; k < 3; ++k) {
    for (int n = 0; n < 30; ++n) {
      CallNameRow& r = c.t[k][n];
      const Way& w = kWays[k][n % 3];
      std::snprintf(r.most, sizeof r.most, "%s", w.most);
      std::snprintf(r.middle, sizeof r.middle, "%s", w.middle);
      std::snprintf(r.least, sizeof r.least, "%s", w.least);
      r.thresholdA = 1500 + 10 * (n % 5);  // most familiar from here on
      r.thresholdB = 1100 + 10 * (n % 5);  // least familiar below this
    }
  }
  return c;
}

const CallNameTables g_call_names = build_call_names();

struct RelationTables {
  KankeiBlock kankei[30][30];
  PcKankeiRow pc[30];
  char msg[256][16];
  const char* msgp[256];
};

RelationTables build_relations() {
  RelationTables r{};
  for (int a = 0; a < 30; ++a)
    for (int b = 0; b < 30; ++b)
      for (int eb = 0; eb < 2; ++eb)
        for (int ea = 0; ea < 2; ++ea) {
          KankeiRec& k = r.kankei[a][b].rec[eb][ea];
          k.msg = u8((a * 30 + b + eb * 2 + ea) % 256);
          k.aisho = a == b ? 0 : u8((a * 7 + b * 13 + eb * 3 + ea * 5) % 10);
        }
  for (int a = 0; a < 30; ++a)
    for (int ea = 0; ea < 2; ++ea) {
      r.pc[a].rec[0][ea] = {u8((200 + a * 2 + ea) % 256), u16(1500)};
      r.pc[a].rec[1][ea] = {u8((100 + a * 2 + ea) % 256), u16(1100)};
      r.pc[a].rec[2][ea] = {u8((a * 2 + ea) % 256), u16(0)};
    }
  // The place panel writes a relation in two columns of three, one column of six or one row: every
  // label is at most three characters, so that it stands in one column. Texts 0-99 are the cool ones
  // (below the middle threshold about the player), 100-199 the middle ones and 200-255 the warm ones;
  // the relations between characters take any of them.
  static const char* const kLabels[3][10] = {
      {"様子見"_sj, "無関心"_sj, "警戒"_sj, "宿敵"_sj, "遠慮"_sj, "冷淡"_sj, "苦手"_sj, "微妙"_sj, "不信"_sj, "反発"_sj},
      {"知人"_sj, "友達"_sj, "仲間"_sj, "相談役"_sj, "同級生"_sj, "興味"_sj, "普通"_sj, "級友"_sj, "好印象"_sj,
       "頼れる"_sj},
      {"大好き"_sj, "親友"_sj, "憧れ"_sj, "信頼"_sj, "相棒"_sj, "大切"_sj, "尊敬"_sj, "恋心"_sj, "支え"_sj, "一番"_sj},
  };
  for (int i = 0; i < 256; ++i) {
    std::snprintf(r.msg[i], sizeof r.msg[i], "%s", kLabels[i < 100 ? 0 : i < 200 ? 1 : 2][i % 10]);
    r.msgp[i] = r.msg[i];
  }
  return r;
}

const RelationTables g_relations = build_relations();

struct PlacementTables {
  u8 pri[30][44];
  s16 flags[28][25];
};

PlacementTables build_placement() {
  PlacementTables p{};
  for (int c = 0; c < 30; ++c)
    for (int q = 0; q < 44; ++q) p.pri[c][q] = u8((c * 11 + q * 7) % 50);
  // Each (day, part) opens the places of its part, one place fewer each day; the last day's
  // afternoon opens nothing.
  for (int d = 0; d < 14; ++d)
    for (int part = 0; part < 2; ++part) {
      s16* list = p.flags[d * 2 + part];
      int n = 0;
      if (!(d == 13 && part == 1)) {
        int first = part == 0 ? 0 : 20, count = part == 0 ? 20 : 24;
        for (int q = 0; q < count; ++q)
          if (q != d % count) list[n++] = s16(700 + first + q);
      }
      list[n] = -1;
    }
  return p;
}

const PlacementTables g_placement = build_placement();

constexpr s8 pop_entry(int d, int part, int c) {
  if (c == 29) return -3;
  if (c % 5 == 0) return -1;
  if (c % 7 == 3) return -2;
  return part == 0 ? s8((c * 3 + d) % 20) : s8(20 + (c * 5 + d) % 24);
}

constexpr std::array<std::array<std::array<s8, 30>, 2>, 14> make_pop() {
  std::array<std::array<std::array<s8, 30>, 2>, 14> t{};
  for (int d = 0; d < 14; ++d)
    for (int part = 0; part < 2; ++part)
      for (int c = 0; c < 30; ++c) t[d][part][c] = pop_entry(d, part, c);
  return t;
}

constexpr auto kPop = make_pop();

}  // namespace

const CallNameRow* const _CallnameDataTbl = g_call_names.t[0];
const CallNameRow* const _ShiosakaDataTbl = g_call_names.t[1];
const CallNameRow* const _SumaDataTbl = g_call_names.t[2];

#define ROW(d, p) \
  {kPop[d][p][0], kPop[d][p][1], kPop[d][p][2], kPop[d][p][3], kPop[d][p][4], kPop[d][p][5], kPop[d][p][6],       \
   kPop[d][p][7], kPop[d][p][8], kPop[d][p][9], kPop[d][p][10], kPop[d][p][11], kPop[d][p][12], kPop[d][p][13],   \
   kPop[d][p][14], kPop[d][p][15], kPop[d][p][16], kPop[d][p][17], kPop[d][p][18], kPop[d][p][19], kPop[d][p][20], \
   kPop[d][p][21], kPop[d][p][22], kPop[d][p][23], kPop[d][p][24], kPop[d][p][25], kPop[d][p][26], kPop[d][p][27], \
   kPop[d][p][28], kPop[d][p][29]}
#define DAY(d) {ROW(d, 0), ROW(d, 1)}
const s8 _CharPopTbl[14][2][30] = {DAY(0), DAY(1), DAY(2),  DAY(3),  DAY(4),  DAY(5),  DAY(6),
                                   DAY(7), DAY(8), DAY(9), DAY(10), DAY(11), DAY(12), DAY(13)};
#undef DAY
#undef ROW

const KankeiBlock (*const Kankei_Tbl)[30] = g_relations.kankei;
const PcKankeiRow* const PC_Kankei_Tbl = g_relations.pc;
const char* const* const Kankei_Msg = g_relations.msgp;
const u8 (*const _CharPopPriTbl)[44] = g_placement.pri;
const s16* const _FreeMoveAreaFlgPTr[28] = {
    g_placement.flags[0],  g_placement.flags[1],  g_placement.flags[2],  g_placement.flags[3],
    g_placement.flags[4],  g_placement.flags[5],  g_placement.flags[6],  g_placement.flags[7],
    g_placement.flags[8],  g_placement.flags[9],  g_placement.flags[10], g_placement.flags[11],
    g_placement.flags[12], g_placement.flags[13], g_placement.flags[14], g_placement.flags[15],
    g_placement.flags[16], g_placement.flags[17], g_placement.flags[18], g_placement.flags[19],
    g_placement.flags[20], g_placement.flags[21], g_placement.flags[22], g_placement.flags[23],
    g_placement.flags[24], g_placement.flags[25], g_placement.flags[26], g_placement.flags[27],
};

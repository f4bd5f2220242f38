// Quest tables and the generation of the guild's offered quests.
//
// SAMPLE CONTENT: the letters' sentences and the cells, facings and enemy kinds of the placements
// are ours; the clients, words, the placement pairs and the gift tiers are the guild's own.
#include "pda/m_qst.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/plugins/rprandom.h"
#include "platform/text/sjis.h"
#include "state/st_tbl.h"

namespace {

// Internal errors of generation are the quest list's; the tables below never cause one.
void gen_fault(s32 line) { vostAssertFunc_("m_gldlst", line); }

}  // namespace

// Indexed by client number. The rate is the percentage of the words' reward that the client pays;
// the rank decides when the client makes offers, with rank 0 meaning at any time.
const QstClnt m_qst_clnt[QST_CLIENTS] = {
    {90, 7}, {150, 2}, {60, 0}, {110, 4}, {10, 0}, {30, 0}, {40, 0}, {80, 9}, {100, 5}, {130, 3},
};

// The index is the place number: kPlaces, m_qst_word_place and word[0] of a quest all use it, so
// the order must not change on its own.
const char* const m_qst_word0[QST_WORDS] = {
    "五対の土偶"_sj,
    "貝が眠りし地"_sj,
    "支えし腕の埠頭"_sj,
    "十二の巨人の庭"_sj,
    "神官の集う所"_sj,
    "地を繋ぐ部屋"_sj,
    "青き至聖の池"_sj,
    "嘆きと炎の部屋"_sj,
    "赤き至聖の池"_sj,
    "四季の柱"_sj,
    "二十四の坐像"_sj,
    "閉ざされし岩戸"_sj,
    "汚れをみそぎし所"_sj,
    "八つの酒瓶"_sj,
    "大蛇の坂"_sj,
    "大蛇の部屋"_sj,
    "兎の岬"_sj,
    "川で裂かれし間"_sj,
    "水と大樹の路"_sj,
    "光と鏡の森"_sj,
    "鳥の集う場所"_sj,
    "深き森の下"_sj,
    "凍えし小浜"_sj,
    "氷の礼拝堂"_sj,
    "力を生みだす柱"_sj,
    "鋼の誕生の間"_sj,
    "黄金の二神"_sj,
    "三つの宮"_sj,
    "烏が見下ろす砂"_sj,
    "砂の墓室"_sj,
    "灼熱の玄室"_sj,
    "黄泉の墓"_sj,
};
// Each row holds the address of an entry in the text table, not the text itself, so a reader
// dereferences twice, as GetQstWord_word does.
const QstWordRec m_qst_word_place[QST_WORDS] = {
    {&m_qst_word0[0], 1, 0, 10000, 0, 0},
    {&m_qst_word0[1], 1, 0, 10000, 0, 0},
    {&m_qst_word0[2], 1, 0, 10000, 0, 0},
    {&m_qst_word0[3], 1, 0, 10000, 0, 0},
    {&m_qst_word0[4], 1, 0, 10000, 0, 0},
    {&m_qst_word0[5], 1, 0, 10000, 0, 0},
    {&m_qst_word0[6], 3, 0, 20000, 0, 0},
    {&m_qst_word0[7], 3, 0, 20000, 0, 0},
    {&m_qst_word0[8], 3, 0, 20000, 0, 0},
    {&m_qst_word0[9], 4, 0, 30000, 0, 0},
    {&m_qst_word0[10], 4, 0, 30000, 0, 0},
    {&m_qst_word0[11], 4, 0, 30000, 0, 0},
    {&m_qst_word0[12], 4, 0, 30000, 0, 0},
    {&m_qst_word0[13], 5, 0, 40000, 0, 5},
    {&m_qst_word0[14], 5, 0, 40000, 0, 5},
    {&m_qst_word0[15], 5, 0, 40000, 0, 5},
    {&m_qst_word0[16], 6, 0, 50000, 0, 5},
    {&m_qst_word0[17], 6, 0, 50000, 0, 5},
    {&m_qst_word0[18], 6, 0, 50000, 0, 5},
    {&m_qst_word0[19], 7, 0, 60000, 0, 10},
    {&m_qst_word0[20], 7, 0, 60000, 0, 10},
    {&m_qst_word0[21], 7, 0, 60000, 0, 10},
    {&m_qst_word0[22], 8, 0, 70000, 0, 10},
    {&m_qst_word0[23], 8, 0, 70000, 0, 10},
    {&m_qst_word0[24], 9, 0, 80000, 0, 15},
    {&m_qst_word0[25], 9, 0, 80000, 0, 15},
    {&m_qst_word0[26], 10, 0, 90000, 0, 15},
    {&m_qst_word0[27], 10, 0, 90000, 0, 15},
    {&m_qst_word0[28], 11, 0, 100000, 0, 20},
    {&m_qst_word0[29], 11, 0, 100000, 0, 20},
    {&m_qst_word0[30], 12, 0, 120000, 0, 20},
    {&m_qst_word0[31], 12, 0, 120000, 0, 20},
};
// Split in two halves: words 0-15 name an enemy, words 16-31 a door or spot to search from.
// Generation tests e < 16 to tell the two kinds of quest apart.
const char* const m_qst_word1[QST_WORDS] = {
    "羽ばたくものは"_sj,
    "八つの足は"_sj,
    "鋭き尾針は"_sj,
    "牙持つ縄は"_sj,
    "再生を待つ者は"_sj,
    "浮遊し祈る者は"_sj,
    "刃を持つ骨人は"_sj,
    "漂う機神は"_sj,
    "切り裂く女神は"_sj,
    "巨大な腕は"_sj,
    "踊りし不死は"_sj,
    "血塗れし花は"_sj,
    "叫びしものは"_sj,
    "鋼の兵は"_sj,
    "二重のものは"_sj,
    "荒ぶるものは"_sj,
    "朽ち逝く壁より"_sj,
    "北の扉より"_sj,
    "夕闇の扉より"_sj,
    "南の扉より"_sj,
    "日出の扉より"_sj,
    "魂の扉より"_sj,
    "坂の下より"_sj,
    "梯子の下より"_sj,
    "棺の北より"_sj,
    "南西の像より"_sj,
    "蛇の前より"_sj,
    "水辺の北西より"_sj,
    "女神の前より"_sj,
    "戦士の前より"_sj,
    "獣の前より"_sj,
    "大樹の前より"_sj,
};
// Rows 16-31 add no reward and no item level, so a search quest is paid for its place and its
// closing word only.
const QstWordRec m_qst_word_enemy[QST_WORDS] = {
    {&m_qst_word1[0], 1, 0, 5000, 0, 0},
    {&m_qst_word1[1], 1, 0, 5000, 0, 0},
    {&m_qst_word1[2], 1, 0, 5000, 0, 0},
    {&m_qst_word1[3], 1, 0, 5000, 0, 0},
    {&m_qst_word1[4], 1, 0, 10000, 0, 0},
    {&m_qst_word1[5], 1, 0, 10000, 0, 0},
    {&m_qst_word1[6], 1, 0, 10000, 0, 0},
    {&m_qst_word1[7], 1, 0, 20000, 0, 0},
    {&m_qst_word1[8], 1, 0, 20000, 0, 0},
    {&m_qst_word1[9], 1, 0, 20000, 0, 0},
    {&m_qst_word1[10], 1, 0, 30000, 0, 0},
    {&m_qst_word1[11], 1, 0, 30000, 0, 0},
    {&m_qst_word1[12], 1, 0, 30000, 0, 0},
    {&m_qst_word1[13], 1, 0, 40000, 0, 0},
    {&m_qst_word1[14], 1, 0, 40000, 0, 0},
    {&m_qst_word1[15], 1, 0, 50000, 0, 0},
    {&m_qst_word1[16], 1, 0, 0, 0, 0},
    {&m_qst_word1[17], 1, 0, 0, 0, 0},
    {&m_qst_word1[18], 1, 0, 0, 0, 0},
    {&m_qst_word1[19], 1, 0, 0, 0, 0},
    {&m_qst_word1[20], 1, 0, 0, 0, 0},
    {&m_qst_word1[21], 1, 0, 0, 0, 0},
    {&m_qst_word1[22], 1, 0, 0, 0, 0},
    {&m_qst_word1[23], 1, 0, 0, 0, 0},
    {&m_qst_word1[24], 1, 0, 0, 0, 0},
    {&m_qst_word1[25], 1, 0, 0, 0, 0},
    {&m_qst_word1[26], 1, 0, 0, 0, 0},
    {&m_qst_word1[27], 1, 0, 0, 0, 0},
    {&m_qst_word1[28], 1, 0, 0, 0, 0},
    {&m_qst_word1[29], 1, 0, 0, 0, 0},
    {&m_qst_word1[30], 1, 0, 0, 0, 0},
    {&m_qst_word1[31], 1, 0, 0, 0, 0},
};
// Split at 16 like the enemy words: 0-15 say how a foe is beaten, 16-31 what to do at a spot.
// Generation pairs halves of the same number, so a new word has to go into the right half.
const char* const m_qst_word2[QST_WORDS] = {
    "剣で討たれん"_sj,
    "蜂の巣とならん"_sj,
    "炎と化さん"_sj,
    "砕け散らん"_sj,
    "前に倒れん"_sj,
    "右手を失わん"_sj,
    "左手を失わん"_sj,
    "かみのはりせん"_sj,
    "鞭で打たれん"_sj,
    "文具に屈さん"_sj,
    "拳撃を求めん"_sj,
    "矢に貫かれん"_sj,
    "鋼に屈せん"_sj,
    "木に倒されん"_sj,
    "刹那に消えん"_sj,
    "命を零にせん"_sj,
    "辛さを求めん"_sj,
    "麺を食らわん"_sj,
    "その身を清めん"_sj,
    "太陽を追わん"_sj,
    "風と化さん"_sj,
    "風で流れん"_sj,
    "その地へ降りん"_sj,
    "時と踊らん"_sj,
    "過去へと廻らん"_sj,
    "北風を見つめん"_sj,
    "黄昏に涙せん"_sj,
    "南風を見つめん"_sj,
    "暁に祈らん"_sj,
    "戦いに備えん"_sj,
    "剣を収めん"_sj,
    "心入れ替えん"_sj,
};
// Rows 0 and 1 and rows 25-31 are open from the first day, which leaves both halves with something
// to draw from the start.
const QstWordRec m_qst_word_kill[QST_WORDS] = {
    {&m_qst_word2[0], 1, 0, 10000, 0, 10},
    {&m_qst_word2[1], 1, 0, 10000, 0, 10},
    {&m_qst_word2[2], 4, 0, 30000, 0, 20},
    {&m_qst_word2[3], 1, 0, 20000, 0, 20},
    {&m_qst_word2[4], 1, 0, 20000, 0, 20},
    {&m_qst_word2[5], 1, 0, 20000, 0, 20},
    {&m_qst_word2[6], 1, 0, 20000, 0, 20},
    {&m_qst_word2[7], 3, 0, 50000, 0, 50},
    {&m_qst_word2[8], 3, 0, 20000, 0, 20},
    {&m_qst_word2[9], 3, 0, 50000, 0, 40},
    {&m_qst_word2[10], 4, 0, 30000, 0, 30},
    {&m_qst_word2[11], 4, 0, 70000, 0, 40},
    {&m_qst_word2[12], 5, 0, 40000, 0, 40},
    {&m_qst_word2[13], 6, 0, 50000, 0, 60},
    {&m_qst_word2[14], 7, 0, 150000, 40, 80},
    {&m_qst_word2[15], 8, 0, 400000, 60, 100},
    {&m_qst_word2[16], 3, 0, 5000, 0, 5},
    {&m_qst_word2[17], 3, 0, 5000, 0, 5},
    {&m_qst_word2[18], 3, 0, 5000, 0, 5},
    {&m_qst_word2[19], 7, 0, 16000, 0, 10},
    {&m_qst_word2[20], 6, 0, 15000, 0, 10},
    {&m_qst_word2[21], 5, 0, 12500, 0, 10},
    {&m_qst_word2[22], 4, 0, 10000, 0, 10},
    {&m_qst_word2[23], 3, 0, 7500, 0, 5},
    {&m_qst_word2[24], 3, 0, 7500, 0, 5},
    {&m_qst_word2[25], 1, 0, 0, 0, 0},
    {&m_qst_word2[26], 1, 0, 0, 0, 0},
    {&m_qst_word2[27], 1, 0, 0, 0, 0},
    {&m_qst_word2[28], 1, 0, 0, 0, 0},
    {&m_qst_word2[29], 1, 0, 0, 0, 0},
    {&m_qst_word2[30], 1, 0, 0, 0, 0},
    {&m_qst_word2[31], 1, 0, 0, 0, 0},
};

// The order place, enemy, kill is also the order of word[] in a quest, so one class number indexes
// both.
const QstWordRec* const m_qst_word[QST_WORD_CLASSES] = {m_qst_word_place, m_qst_word_enemy, m_qst_word_kill};

namespace {

// Letters: what the item is, whom it is for, what it stands for, and the request. The first three
// kinds share one stock of phrases that each client turns to its own order; the requests are in the
// client's own voice.
const char* const kSentItem[QST_SENT_VARIANTS] = {
    "この命より大切な"_sj, "祖母から受け継いだ"_sj, "夢にまで見た"_sj,   "遠い国からとどいた"_sj,
    "ずっと探していた"_sj, "誰にも言えない"_sj,     "あの日失くした"_sj, "光り輝く"_sj,
    "小さな"_sj,           "古びた"_sj,             "とても珍しい"_sj,   "噂に聞いた"_sj,
    "手になじんだ"_sj,     "一度は触れてみたい"_sj, "ふしぎな力を持つ"_sj, "店では買えない"_sj,
};
const char* const kSentFor[QST_SENT_VARIANTS] = {
    "亜麻色の女神への"_sj, "びょうきの母への"_sj,   "おさない弟への"_sj,     "遠くの友への"_sj,
    "研究のための"_sj,     "たびだつ君への"_sj,   "師匠への"_sj,       "自分へのごほうびの"_sj,
    "店の看板になる"_sj,   "村の祭りのための"_sj, "仲間たちへの"_sj, "みらいの自分への"_sj,
    "思い出の人への"_sj,   "好敵手への"_sj,     "恩人への"_sj,       "家宝にするための"_sj,
};
const char* const kSentMeans[QST_SENT_VARIANTS] = {
    "愛の証"_sj,   "感謝の印"_sj, "やくそくの品"_sj, "ゆうきの源"_sj, "友情の証"_sj, "再会の鍵"_sj,
    "研究の成果"_sj, "たびのお守り"_sj, "決意の印"_sj, "幸運の品"_sj, "誇りの証"_sj, "きねんの品"_sj,
    "償いの品"_sj, "挑戦の証"_sj, "きぼうの灯"_sj, "最後ののぞみ"_sj,
};
// Only four requests per client; make_sent repeats them to fill the sixteen variants.
const char* const kSentAsk[QST_CLIENTS][4] = {
    {"探してくれたまえ。"_sj, "見つけてくれたまえ。"_sj, "たのんだぞ、君。"_sj, "持ってきてくれたまえ。"_sj},
    {"お願いしますわ。"_sj, "探してくださいな。"_sj, "とどけてくださる？"_sj, "期待していますわ。"_sj},
    {"よろしくお願いします。"_sj, "探してください。"_sj, "お待ちしています。"_sj, "見つけてください。"_sj},
    {"たのむぜ。"_sj, "探してきてくれ。"_sj, "持ってきてくれよ。"_sj, "待ってるぜ。"_sj},
    {"おねがい！"_sj, "さがしてね！"_sj, "まってるよ！"_sj, "もってきてね！"_sj},
    {"探してほしいの。"_sj, "見つけてくれる？"_sj, "お願いね。"_sj, "待ってるから。"_sj},
    {"何卒お願い申し上げます。"_sj, "お探しいただけますか。"_sj, "お待ち申し上げます。"_sj,
     "おとどけください。"_sj},
    {"探してくれないか。"_sj, "見つけてほしい。"_sj, "たよりにしている。"_sj, "持ってきてほしい。"_sj},
    {"探すがよい。"_sj, "見つけてまいれ。"_sj, "期待しておるぞ。"_sj, "持ってまいれ。"_sj},
    {"探してくれると嬉しい。"_sj, "見つけてくれないかな。"_sj, "よろしくたのむよ。"_sj,
     "待っているよ。"_sj},
};

using SentTable = std::array<const char*, QST_SENT_KINDS * QST_SENT_VARIANTS>;

// Computes one client's 4 x 16 phrases at compile time. The three shared stocks are rotated by 3,
// 5 and 7 places per client: variant 0 of client 1 is item phrase 3, recipient phrase 5 and
// meaning phrase 7. All three shifts are odd, so no two of the ten clients share a rotation.
constexpr SentTable make_sent(s32 client) {
  SentTable t{};
  for (s32 v = 0; v < QST_SENT_VARIANTS; ++v) {
    s32 turn = (v + 3 * client) % QST_SENT_VARIANTS;
    t[0 * QST_SENT_VARIANTS + v] = kSentItem[turn];
    t[1 * QST_SENT_VARIANTS + v] = kSentFor[(v + 5 * client) % QST_SENT_VARIANTS];
    t[2 * QST_SENT_VARIANTS + v] = kSentMeans[(v + 7 * client) % QST_SENT_VARIANTS];
    // Not rotated, since the requests already belong to the client; variants 0, 4, 8 and 12 read
    // the same.
    t[3 * QST_SENT_VARIANTS + v] = kSentAsk[client][v % 4];
  }
  return t;
}

}  // namespace

const SentTable m_qst_sent_0 = make_sent(0), m_qst_sent_1 = make_sent(1), m_qst_sent_2 = make_sent(2),
                m_qst_sent_3 = make_sent(3), m_qst_sent_4 = make_sent(4), m_qst_sent_5 = make_sent(5),
                m_qst_sent_6 = make_sent(6), m_qst_sent_7 = make_sent(7), m_qst_sent_8 = make_sent(8),
                m_qst_sent_9 = make_sent(9);
// In client order; GetQstSent indexes it directly.
const SentTable* const m_qst_sent[QST_CLIENTS] = {&m_qst_sent_0, &m_qst_sent_1, &m_qst_sent_2, &m_qst_sent_3,
                                                  &m_qst_sent_4, &m_qst_sent_5, &m_qst_sent_6, &m_qst_sent_7,
                                                  &m_qst_sent_8, &m_qst_sent_9};

namespace {

// Where each place word's quests are: its map, the local maps its cells use, the enemies that wait
// there and the doors or marks that search quests start from.
struct PlaceSrc {
  // Number of the place word, equal to the row's position in kPlaces.
  s16 place;
  s16 gmap;
  // How many of lmap are used. It is the divisor when the maps are dealt out, so it must be at
  // least 1.
  s16 nlmap;
  s16 lmap[4];
  s16 nenemy;
  // Enemy words, below 16; each one becomes a kill placement.
  s16 enemy[3];
  s16 ndir;
  // Enemy words of 16 and above; each one becomes a search placement.
  s16 dir[6];
};
// The lists add up to 58 enemies and 115 directions, one placement record each. Every place has at
// least two directions, so a search quest is possible anywhere, while places with an empty enemy
// list, such as 0 and 2, can never give a kill quest.
constexpr PlaceSrc kPlaces[QST_WORDS] = {
    {0, 3, 1, {0}, 0, {}, 5, {16, 18, 19, 20, 25}},
    {1, 13, 2, {0, 1}, 3, {0, 4, 5}, 3, {20, 23, 24}},
    {2, 5, 1, {0}, 0, {}, 5, {16, 17, 18, 20, 26}},
    {3, 10, 1, {0}, 0, {}, 4, {18, 20, 22, 25}},
    {4, 14, 1, {0}, 3, {0, 4, 5}, 3, {16, 18, 24}},
    {5, 6, 1, {0}, 3, {0, 4, 5}, 3, {16, 18, 19}},
    {6, 18, 2, {0, 1}, 0, {}, 4, {19, 20, 22, 23}},
    {7, 24, 1, {0}, 3, {1, 6, 7}, 6, {16, 18, 19, 20, 21, 22}},
    {8, 23, 1, {0}, 0, {}, 3, {18, 22, 27}},
    {9, 27, 2, {0, 1}, 3, {2, 8, 9}, 4, {18, 19, 23, 25}},
    {10, 29, 2, {0, 1}, 0, {}, 4, {17, 19, 23, 25}},
    {11, 31, 1, {0}, 3, {2, 8, 9}, 6, {16, 17, 18, 19, 20, 21}},
    {12, 32, 1, {0}, 3, {2, 8, 9}, 2, {16, 17}},
    {13, 37, 1, {2}, 0, {}, 4, {17, 20, 23, 25}},
    {14, 38, 2, {0, 1}, 0, {}, 4, {16, 17, 19, 21}},
    {15, 39, 1, {0}, 3, {3, 4, 10}, 2, {16, 19}},
    {16, 43, 1, {0}, 2, {1, 5}, 3, {16, 18, 20}},
    {17, 45, 1, {0}, 0, {}, 4, {16, 18, 20, 28}},
    {18, 46, 1, {0}, 2, {1, 5}, 4, {17, 18, 27, 29}},
    {19, 54, 2, {0, 1}, 3, {0, 8, 11}, 3, {17, 18, 23}},
    {20, 55, 1, {0}, 3, {0, 8, 11}, 3, {17, 20, 25}},
    {21, 57, 2, {0, 1}, 3, {0, 8, 11}, 2, {17, 18}},
    {22, 66, 2, {0, 1}, 3, {2, 6, 12}, 3, {16, 18, 23}},
    {23, 67, 1, {0}, 0, {}, 4, {16, 17, 19, 20}},
    {24, 72, 4, {0, 1, 2, 4}, 0, {}, 5, {16, 18, 19, 21, 23}},
    {25, 77, 1, {0}, 2, {7, 13}, 4, {16, 18, 19, 26}},
    {26, 83, 1, {0}, 3, {3, 9, 14}, 3, {16, 19, 20}},
    {27, 85, 1, {0}, 3, {3, 9, 14}, 3, {16, 18, 19}},
    {28, 95, 1, {0}, 2, {11, 15}, 2, {17, 19}},
    {29, 97, 2, {0, 1}, 2, {11, 15}, 4, {16, 18, 19, 23}},
    {30, 104, 1, {0}, 3, {0, 10, 15}, 2, {18, 20}},
    {31, 106, 1, {0}, 3, {0, 10, 15}, 4, {16, 17, 20, 25}},
};

// The target enemy kind that each enemy word names.
constexpr s16 kEnemyWordKind[16] = {11, 3, 5, 7, 14, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 47};

using ChkTable = std::array<QstChkRec, QST_CHK_RECORDS + 1>;

// Kill placements first, by place word; then search placements by place and direction word. Local
// maps go round the place's list.
constexpr ChkTable make_chk() {
  // n runs on through both loops, so it serves as the record index and also as the seed that
  // spreads the cells.
  ChkTable t{};
  s32 n = 0;
  // Counts the records made per place and is not reset between the loops. Place 1, with maps 0 and
  // 1, gives its three enemies maps 0, 1, 0 and its first direction map 1.
  s32 used[QST_WORDS] = {};
  for (const PlaceSrc& p : kPlaces)
    for (s32 i = 0; i < p.nenemy; ++i, ++n) {
      QstChkRec& r = t[size_t(n)];
      // Cells fall in 1-24 and 2-21 and facings in 0-3. Record 10, for example, gets 1 + 50 % 24 =
      // 3, 2 + 30 % 20 = 12 and facing 13 % 4 = 1.
      r = {p.place, p.enemy[i], p.gmap, p.lmap[used[p.place]++ % p.nlmap], s16(1 + (5 * n) % 24),
           s16(2 + (3 * n) % 20), s16((3 + n) % 4), kEnemyWordKind[p.enemy[i]], {0, 0}};
    }
  for (const PlaceSrc& p : kPlaces)
    for (s32 i = 0; i < p.ndir; ++i, ++n) {
      // Position among the search records, 58 being the number of kill records before them. If the
      // enemy lists in kPlaces change length, this number and the assertion on records 57 and 58
      // have to follow.
      s32 j = n - 58;
      QstChkRec& r = t[size_t(n)];
      // Search placements have no foe, so facing and enemy kind stay 0. The first one, with j = 0,
      // gets cell 17, 6.
      r = {p.place, p.dir[i], p.gmap, p.lmap[used[p.place]++ % p.nlmap], s16(1 + (16 + 5 * j) % 24),
           s16(2 + (4 + 3 * j) % 20), 0, 0, {0, 0}};
    }
  // A negative place marks the end; find_chk and callers that walk the records stop there.
  t[size_t(n)] = {-1, -1, -1, -1, -1, -1, -1, -1, {0, 0}};
  return t;
}

}  // namespace

// Being constexpr lets the assertions below inspect the records, and turns a write past the array
// during construction into a compile error.
constexpr ChkTable m_qst_chk = make_chk();
// Holds only if kPlaces yields exactly QST_CHK_RECORDS records: with fewer, the last record would
// not be a real one.
static_assert(m_qst_chk[QST_CHK_RECORDS].place < 0 && m_qst_chk[QST_CHK_RECORDS - 1].place >= 0);
// Checks that the change from kill to search placements falls between records 57 and 58.
static_assert(m_qst_chk[57].word < 16 && m_qst_chk[58].word >= 16);

namespace {

using GiftTable = std::array<QstGiftRec, QST_GIFT_TIERS>;

// Only the odd tiers bring items, so row tier / 2 serves tiers 1, 3, 5 and 7. Unused places hold
// -1.
struct GiftItems {
  s16 item[4][4];  // tiers 1, 3, 5, 7
};
constexpr GiftItems kGiftItems[QST_CLIENTS] = {
    {{{37, -1, -1, -1}, {117, -1, -1, -1}, {170, 205, -1, -1}, {48, -1, -1, -1}}},
    {{{26, -1, -1, -1}, {101, -1, -1, -1}, {288, -1, -1, -1}, {115, -1, -1, -1}}},
    {{{141, 141, 141, -1}, {241, -1, -1, -1}, {147, 148, 149, -1}, {355, -1, -1, -1}}},
    {{{334, 341, 338, -1}, {112, -1, -1, -1}, {304, -1, -1, -1}, {9, -1, -1, -1}}},
    {{{339, -1, -1, -1}, {130, 130, 130, -1}, {349, -1, -1, -1}, {150, 154, 142, 156}}},
    {{{358, -1, -1, -1}, {15, -1, -1, -1}, {212, -1, -1, -1}, {352, -1, -1, -1}}},
    {{{133, 133, 133, -1}, {207, 207, -1, -1}, {35, -1, -1, -1}, {378, -1, -1, -1}}},
    {{{68, 68, 68, -1}, {45, -1, -1, -1}, {46, -1, -1, -1}, {348, 372, -1, -1}}},
    {{{364, -1, -1, -1}, {247, -1, -1, -1}, {100, -1, -1, -1}, {350, -1, -1, -1}}},
    {{{157, -1, -1, -1}, {146, -1, -1, -1}, {347, -1, -1, -1}, {354, -1, -1, -1}}},
};
// Trust needed for gift tiers 0-7, in rising order. The last value, 20, is also the limit that
// M_Qst_ChkLoadData puts on trust.
constexpr s16 kGiftTrust[8] = {1, 3, 5, 7, 10, 13, 16, 20};

// Only the first eight tiers are real; the remaining ones are filled with -1 throughout.
constexpr GiftTable make_gift(s32 client) {
  GiftTable t{};
  for (s32 tier = 0; tier < QST_GIFT_TIERS; ++tier) {
    QstGiftRec& g = t[size_t(tier)];
    g.trust = tier < 8 ? kGiftTrust[tier] : s16(-1);
    // Gift numbers run on from client to client, eight each: client 3, tier 5 is gift 29.
    g.gift = tier < 8 ? s16(8 * client + tier) : s16(-1);
    // Client 2, tier 5 reads row 2 and gets items 147, 148 and 149; an even tier gets none. The
    // test k < 4 keeps the read inside the four-item rows whatever QST_GIFT_ITEMS is.
    for (s32 k = 0; k < QST_GIFT_ITEMS; ++k)
      g.item[k] = tier < 8 && tier % 2 == 1 && k < 4 ? kGiftItems[client].item[tier / 2][k] : s16(-1);
  }
  return t;
}

}  // namespace

const GiftTable m_qst_gift_clnt_0 = make_gift(0), m_qst_gift_clnt_1 = make_gift(1),
                m_qst_gift_clnt_2 = make_gift(2), m_qst_gift_clnt_3 = make_gift(3),
                m_qst_gift_clnt_4 = make_gift(4), m_qst_gift_clnt_5 = make_gift(5),
                m_qst_gift_clnt_6 = make_gift(6), m_qst_gift_clnt_7 = make_gift(7),
                m_qst_gift_clnt_8 = make_gift(8), m_qst_gift_clnt_9 = make_gift(9);
const QstGiftRec* const m_qst_gift[QST_CLIENTS] = {
    m_qst_gift_clnt_0.data(), m_qst_gift_clnt_1.data(), m_qst_gift_clnt_2.data(), m_qst_gift_clnt_3.data(),
    m_qst_gift_clnt_4.data(), m_qst_gift_clnt_5.data(), m_qst_gift_clnt_6.data(), m_qst_gift_clnt_7.data(),
    m_qst_gift_clnt_8.data(), m_qst_gift_clnt_9.data()};

const QstClnt* GetQstClnt(s32 client) { return client >= 0 && client < QST_CLIENTS ? &m_qst_clnt[client] : nullptr; }

// Uses the layout that make_sent writes, kind * 16 + variant, so kind 2, variant 5 is element 37.
// Arguments out of range give null, not an empty text.
const char* GetQstSent(s32 client, s32 kind, s32 variant) {
  if (client < 0 || client >= QST_CLIENTS || kind < 0 || kind >= QST_SENT_KINDS || variant < 0 ||
      variant >= QST_SENT_VARIANTS)
    return nullptr;
  return (*m_qst_sent[client])[size_t(kind * QST_SENT_VARIANTS + variant)];
}

const QstWordRec* GetQstWord(s32 cls, s32 no) {
  if (cls < 0 || cls >= QST_WORD_CLASSES || no < 0 || no >= QST_WORDS) return nullptr;
  return &m_qst_word[cls][no];
}

// The record holds the address of a text pointer, hence the extra dereference; a bad class or
// number gives null.
const char* GetQstWord_word(s32 cls, s32 no) {
  const QstWordRec* w = GetQstWord(cls, no);
  return w ? *w->text : nullptr;
}

// Callers walk from record 0 to the terminator; n is theirs to keep in range.
const QstChkRec* AddrQstChkWork(s32 n) { return &m_qst_chk[size_t(n)]; }

// Copies only the placement part of a record. Number, client, words, reward and item are left
// alone, so the caller can fill them before or after. On a bad argument it reports the fault and
// changes nothing in dst.
void CopyQstDataWork(QstWork* dst, s32 n) {
  if (!dst) {
    vostAssertFunc_("m_qst_ngchk", __LINE__);
    return;
  }
  if (n < 0 || n > QST_CHK_RECORDS) {
    vostAssertFunc_("m_qst_ngchk", __LINE__);
    return;
  }
  const QstChkRec& r = m_qst_chk[size_t(n)];
  dst->gmap = r.gmap;
  dst->lmap = r.lmap;
  dst->x = r.x;
  dst->y = r.y;
  dst->dir = r.dir;
  dst->enemy = r.enemy;
  dst->target = 0;  // the two zero fields of the record
}

namespace {

QstGenWork* gen(ProcessRecord* p) { return static_cast<QstGenWork*>(getProcessData(p)); }

// Looks for the first record with this place and word, or gives -1. Whether a pair has a record is
// what decides if generation may combine the two.
s32 find_chk(s32 place, s32 word) {
  for (s32 n = 0; m_qst_chk[size_t(n)].place >= 0; ++n)
    if (m_qst_chk[size_t(n)].place == place && m_qst_chk[size_t(n)].word == word) return n;
  return -1;
}

// Day 0 counts as day 1, because the words' lowest opening day is 1 and nothing would be eligible
// otherwise.
s32 gen_day() {
  s16 day = GetGeneralGameDataPtr()->day;
  return day == 0 ? 1 : day;
}
s32 gen_japanese() { return s16(St_GetRealParamJapanese(ST_PC_ID)); }

// Another list entry (not `index`, and in use) already has this value.
template <class F>
bool other_has(const QstGenWork* w, s32 index, F&& has) {
  // An entry with number 0 is empty and never blocks a value, which is why failed entries are
  // zeroed.
  for (s32 j = 0; j < QST_LIST_MAX; ++j)
    if (j != index && w->qst[j].no != 0 && has(w->qst[j])) return true;
  return false;
}

}  // namespace

// Collects the eligible clients and words and fixes how many quests can be offered. It has to run
// before M_QuestGeneration, which only draws from these lists. The entries in qst are not cleared
// here; M_QuestGeneration_main does that one by one.
void M_QuestGeneration_init(ProcessRecord* p) {
  QstGenWork* w = gen(p);
  if (!w) return;
  w->qstNum = 0;
  std::memset(w->clnt, 0, sizeof w->clnt);
  std::memset(w->word, 0, sizeof w->word);
  std::memset(w->wordNum, 0, sizeof w->wordNum);
  std::memset(w->select, 0, sizeof w->select);
  w->clntNum = 0;
  s32 day = gen_day(), j = gen_japanese();

  // A ranked client joins once rankLimit has come down to its rank or below: rank 7 is in at a
  // limit of 7 and out at 8.
  for (s32 c = 0; c < QST_CLIENTS; ++c)
    if (m_qst_clnt[c].rank == 0 || m_qst_clnt[c].rank >= w->rankLimit) w->clnt[w->clntNum++] = c;
  if (w->clntNum == 0) gen_fault(__LINE__);
  // Starts at the number of clients and is lowered to the shortest word list. This keeps enough
  // clients and places for each entry to have its own. On day 1 with no accepted quest only six
  // place words are open, so at most six quests are offered.
  s32 n = w->clntNum;

  for (s32 cls = 0; cls < QST_WORD_CLASSES; ++cls) {
    for (s32 no = 0; no < QST_WORDS; ++no) {
      const QstWordRec& r = m_qst_word[cls][no];
      if (day < r.day || j < r.japanese) continue;
      // Only places are reserved by accepted quests; enemy and kill words may appear in several
      // quests at once.
      bool held = false;
      if (cls == 0)
        for (s32 s = 0; s < ST_QST_SLOTS; ++s)
          if (ChkSetQstWork(s) && GetQstWork(s)->word[0] == no) held = true;
      if (!held) w->word[cls][w->wordNum[cls]++] = no;
    }
    // An empty class is reported and also brings n to 0, so the list ends up without offers.
    if (w->wordNum[cls] == 0) gen_fault(__LINE__);
    if (w->wordNum[cls] < n) n = w->wordNum[cls];
  }
  w->qstNum = n;
  w->column = n < 4 ? n : 4;
}

// Goes upwards because each entry's item draw excludes the items of the entries below it.
void M_QuestGeneration(ProcessRecord* p) {
  QstGenWork* w = gen(p);
  if (!w) return;
  for (s32 i = 0; i < w->qstNum; ++i) M_QuestGeneration_main(p, i);
}

// Draws a combination that has a placement record: first a place no other entry uses, then an
// enemy word with a record at that place, then a kill word from the same half. Returns 1 with
// placement, type and words filled in, or 0 on a fault, in which case the caller clears the entry.
s32 M_QuestGeneration_word(ProcessRecord* p, s32 index) {
  QstGenWork* w = gen(p);
  if (!w || index < 0 || index >= QST_LIST_MAX || w->wordNum[0] <= 0) {
    gen_fault(__LINE__);
    return 0;
  }
  QstWork& q = w->qst[index];

  // Every place word taken by the other entries is drawn again; there are never fewer place words
  // than entries, so the draw ends.
  s32 place;
  do place = w->word[0][RpRandom() % u32(w->wordNum[0])];
  while (other_has(w, index, [&](const QstWork& o) { return o.word[0] == place; }));

  // First index 0 is the kill half, 1 the search half; each half can hold a whole class of words.
  s32 enemy[2][QST_WORDS], nenemy[2] = {0, 0}, kill[2][QST_WORDS], nkill[2] = {0, 0};
  for (s32 i = 0; i < w->wordNum[1]; ++i) {
    s32 e = w->word[1][i], g = e < 16 ? 0 : 1;
    // Drops words with no record at this place, so the later lookup of the drawn pair succeeds.
    if (find_chk(place, e) >= 0) enemy[g][nenemy[g]++] = e;
  }
  for (s32 i = 0; i < w->wordNum[2]; ++i) {
    // Kill words depend only on the half, not on the place.
    s32 k = w->word[2][i], g = k < 16 ? 0 : 1;
    kill[g][nkill[g]++] = k;
  }
  bool usable[2] = {nenemy[0] > 0 && nkill[0] > 0, nenemy[1] > 0 && nkill[1] > 0};
  if (nenemy[0] == 0 && nenemy[1] == 0) {
    gen_fault(__LINE__);
    return 0;
  }
  // When the place offers both halves, one random bit decides, so kill and search quests are
  // equally likely however many words each half has.
  s32 g;
  if (nenemy[0] == 0)
    g = 1;
  else if (nenemy[1] == 0)
    g = 0;
  else
    g = s32(RpRandom() & 1);
  // A group without eligible kill words cannot make a quest (never with these tables): the other
  // group makes it instead, when it can.
  if (!usable[g]) {
    gen_fault(__LINE__);
    if (!usable[1 - g]) return 0;
    g = 1 - g;
  }
  s32 e = enemy[g][RpRandom() % u32(nenemy[g])];
  s32 k = kill[g][RpRandom() % u32(nkill[g])];
  s32 rec = find_chk(place, e);
  if (rec < 0) {
    gen_fault(__LINE__);
    return 0;
  }
  CopyQstDataWork(&q, rec);
  // Two words of the same half are at most 15 apart, so a larger distance means the halves were
  // mixed, as with e = 3 and k = 20.
  if (e - k < -15 || e - k > 15) gen_fault(__LINE__);
  // The half becomes the quest type: 0 for a kill, 1 for a search.
  q.type = u16(g);
  q.word[0] = u16(place);
  q.word[1] = u16(e);
  q.word[2] = u16(k);
  // Holds the words of the latest draw only; the next entry overwrites them.
  w->select[0] = place;
  w->select[1] = e;
  w->select[2] = k;
  return 1;
}

// Fills one list entry: client, words and placement, number, reward, item and letter, in that
// order. The words must be known before the reward and the item, since both are worked out from
// the three word records.
void M_QuestGeneration_main(ProcessRecord* p, s32 index) {
  QstGenWork* w = gen(p);
  if (!w || index < 0 || index >= QST_LIST_MAX || w->clntNum <= 0) {
    gen_fault(__LINE__);
    return;
  }
  QstWork& q = w->qst[index];
  // Also sets the number to 0, so the entry counts as empty until it gets a real one further down.
  std::memset(&q, 0, sizeof q);

  // Fewer entries than eligible clients, so the draw ends.
  s32 c;
  do c = w->clnt[RpRandom() % u32(w->clntNum)];
  while (other_has(w, index, [&](const QstWork& o) { return o.client == c; }));
  q.client = u16(c);

  // The words failed, so the client drawn above is wiped too and other entries can use it again.
  if (!M_QuestGeneration_word(p, index)) {
    std::memset(&q, 0, sizeof q);
    return;
  }

  // Numbers run 1..999 and round again; one held by any slot or another entry is passed over. At
  // most 15 numbers are held, so the walk ends.
  GldWork* gld = GetGldWork();
  // Continues after the last number given out, so a finished quest's number comes back only after
  // a full round.
  s32 no = gld->qstCounter;
  for (;;) {
    // Skips 0 on wrapping, because 0 marks an empty entry or slot.
    if (++no >= 1000) no = 1;
    bool held = other_has(w, index, [&](const QstWork& o) { return o.no == no; });
    for (s32 s = 0; s < ST_QST_SLOTS && !held; ++s)
      if (GetQstWork(s)->no == no) held = true;
    if (!held) break;
  }
  q.no = s16(no);
  // Stored at once, so the next entry's search starts behind this number.
  gld->qstCounter = s16(no);

  // Rewards and both item level limits are sums over the three words of the quest.
  s32 share = 0;
  s16 low = 0, range = 0;
  for (s32 cls = 0; cls < QST_WORD_CLASSES; ++cls) {
    const QstWordRec& r = m_qst_word[cls][q.word[cls]];
    share += r.reward;
    low = s16(low + r.levelLow);
    range = s16(range + r.levelRange);
  }
  s32 j = gen_japanese();
  // The Japanese value acts as a percentage on top. Word rewards of 10000, 5000 and 10000 give 250
  // hundreds, a client rate of 90 makes that 225, and Japanese 20 gives 225 * 120 = 27000.
  // Dividing by 100 early keeps the products small at the cost of dropping remainders.
  q.reward = ((share / 100) * m_qst_clnt[c].rate / 100) * (j + 100);

  // Items already asked for by accepted quests and by earlier entries of this list; the size
  // covers both groups in full.
  u16 excluded[ST_QST_SLOTS + QST_LIST_MAX];
  s32 nex = 0;
  for (s32 s = 0; s < ST_QST_SLOTS; ++s)
    if (ChkSetQstWork(s) && GetQstWork(s)->item != QST_ITEM_NONE) excluded[nex++] = GetQstWork(s)->item;
  for (s32 i = 0; i < index; ++i)
    if (w->qst[i].item != QST_ITEM_NONE) excluded[nex++] = w->qst[i].item;
  // Room for every id from 0 to QST_ITEM_LAST, in case none is ruled out.
  u16 cand[QST_ITEM_LAST + 1];
  s32 ncand = 0;
  for (s32 id = 0; id <= QST_ITEM_LAST; ++id) {
    s32 level = GetItemTblPtr(u16(id))->level;
    // Japanese widens the range at the top only: a low sum of 40, a range sum of 90 and Japanese
    // 20 admit levels 40 to 110.
    if (level < low || level > range + j) continue;
    bool out = false;
    for (s32 x = 0; x < nex && !out; ++x) out = excluded[x] == id;
    if (!out) cand[ncand++] = u16(id);
  }
  // Only a negative Japanese parameter can empty the range: the quest then asks for no item.
  q.item = ncand > 0 ? cand[RpRandom() % u32(ncand)] : QST_ITEM_NONE;

  // The mask gives 0-15, one of the sixteen variants of each phrase kind.
  for (s32 kind = 0; kind < QST_SENT_KINDS; ++kind) q.sentence[kind] = u16(RpRandom() & 15);
}

// Takes the selected entry out of the list by moving the later ones up one place; nothing is
// reordered. With entry 1 of 4 selected, 2 and 3 move to 1 and 2, and entry 3 is cleared. qstNum
// itself is not changed, and a selection outside the list does nothing.
void M_QuestGeneration_sort(ProcessRecord* p) {
  QstGenWork* w = gen(p);
  if (!w) return;
  s32 s = w->sel, n = w->qstNum;
  if (n > QST_LIST_MAX) n = QST_LIST_MAX;
  if (s < 0 || s >= n) return;
  for (s32 i = s + 1; i < n; ++i) w->qst[i - 1] = w->qst[i];
  std::memset(&w->qst[n - 1], 0, sizeof(QstWork));
}

namespace {

// Both numbers are passed every time. A message with a single placeholder ignores the second, as
// printf formats do with surplus arguments, so callers give 0 there.
void load_fault(const char* what, s32 a, s32 b) {
  std::fprintf(stderr, "vost: pda: save record: ");
  std::fprintf(stderr, what, a, b);
  std::fprintf(stderr, "\n");
}

// Checks the values that index the client, sentence and word tables, plus number and type. The
// item is left out because the caller can repair it without giving up the quest.
bool quest_usable(const QstWork& q) {
  if (q.no < 1 || q.no > 999 || q.type > 1 || q.client >= QST_CLIENTS) return false;
  for (u16 s : q.sentence)
    if (s >= QST_SENT_VARIANTS) return false;
  for (u16 w : q.word)
    if (w >= QST_WORDS) return false;
  return true;
}

s16 clamp16(s16 v, s16 lo, s16 hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// Brings a loaded save record back within the limits the quest code relies on, reporting each
// change on stderr. Quests that cannot be used are removed, while single values out of range are
// corrected in place. It is meant to run before anything uses these fields as table indices or
// counts.
void M_Qst_ChkLoadData() {
  QstWork kept[ST_QST_SLOTS];
  s32 n = 0;
  // Means that the slots have to be rewritten, either because a quest was removed or because there
  // was a gap.
  bool dropped = false;
  for (s32 s = 0; s < ST_QST_SLOTS; ++s) {
    // A copy, so that rewriting the slots at the end cannot disturb the quests gathered in kept.
    QstWork q = *GetQstWork(s);
    if (q.no == 0) continue;
    if (!quest_usable(q)) {
      load_fault("quest slot %d (number %d) is outside the quest tables and is dropped", s, q.no);
      dropped = true;
      continue;
    }
    if (q.item != QST_ITEM_NONE && q.item > QST_ITEM_LAST) {
      load_fault("quest %d asks for item %d, which no quest asks for: none", q.no, q.item);
      q.item = QST_ITEM_NONE;
      // The slot is corrected as well as the copy, because the copies are written back only when
      // the slots need repacking.
      GetQstWork(s)->item = QST_ITEM_NONE;
    }
    // n counts the quests kept so far, so a difference means an empty slot came before: with slots
    // 0 and 2 in use, slot 2 is reached with n = 1. Once a rewrite is due, further gaps are not
    // reported.
    if (s != n && !dropped) {
      load_fault("quest slot %d follows an empty slot: the slots are packed again", s, 0);
      dropped = true;
    }
    kept[n++] = q;
  }
  // Slots stay packed from slot 0; a record whose slots are packed and usable is left as it came.
  if (dropped)
    for (s32 s = 0; s < ST_QST_SLOTS; ++s) *GetQstWork(s) = s < n ? kept[s] : QstWork{};
  GldWork* g = GetGldWork();
  if (g->qstNum != n) load_fault("accepted quest count %d, slots hold %d", g->qstNum, n);
  // The count is taken from the slots themselves, never from the saved value.
  g->qstNum = s16(n);
  // 0 is allowed here, unlike in a quest: it means no number has been given out, and the next
  // quest gets 1.
  if (g->qstCounter < 0 || g->qstCounter > 999) {
    load_fault("last quest number %d: 0", g->qstCounter, 0);
    g->qstCounter = 0;
  }
  // Ranking places are 0-9, so 10 stands for never having been ranked.
  if (g->bestPlace < 0 || g->bestPlace > 10) {
    load_fault("best ranking place %d: never ranked", g->bestPlace, 0);
    g->bestPlace = 10;
  }
  for (s32 c = 0; c < QST_CLIENTS; ++c) {
    // A gift value equal to QST_GIFT_TIERS is accepted, one beyond the last tier index.
    s16 trust = clamp16(g->trust[c], 0, 20), gift = clamp16(g->gift[c], 0, QST_GIFT_TIERS);
    if (trust != g->trust[c]) load_fault("trust %d of client %d kept within 0..20", g->trust[c], c);
    if (gift != g->gift[c]) load_fault("gift tier %d of client %d kept within 0..16", g->gift[c], c);
    g->trust[c] = trust;
    g->gift[c] = gift;
  }
  if (g->teamNum < 0 || g->teamNum > 10) {
    load_fault("team ranking count %d kept within 0..10", g->teamNum, 0);
    g->teamNum = clamp16(g->teamNum, 0, 10);
  }
  if (g->runCount < 0 || g->runCount > 6) {
    load_fault("run quest counter %d kept within 0..6", g->runCount, 0);
    g->runCount = clamp16(g->runCount, 0, 6);
  }
  for (s32 p = 0; p < 10; ++p) {
    RankEntry& e = g->total[p];
    // Only the player, an empty place or an id below 24 may stand in the ranking.
    if (e.id == ST_PC_ID || e.id == ST_NONE || e.id < 24) continue;
    load_fault("ranking place %d holds ranker %d: an empty place", p, e.id);
    // The companions and the last value are reset with the id, so nothing of the rejected entry
    // remains.
    e = {ST_NONE, {ST_NONE, ST_NONE}, 0};
  }
}

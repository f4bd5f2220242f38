// The buddy panel's texts: SAMPLE CONTENT (ours). The talks of the dungeon script (a few; every other
// talk number plays the placeholder talk 1) and the active skill's name of each buddy number.
#include "dungeon/h_talkbuddy.h"

#include <array>

#include "platform/text/sjis.h"

namespace {

const TalkBuddyRecord kPlaceholder = {{{1, 0, "……。"_sj, nullptr}}};

const TalkBuddyRecord kTalks[] = {
    {},
    kPlaceholder,
    {{{1, 2, "足元に気をつけて。"_sj, "この先は暗いよ。"_sj}, {1, 2, "明かりを絶やさないでね。"_sj, nullptr}}},
    {{{1, 2, "何か聞こえなかった？"_sj, nullptr}, {1, 3, "風の音だろう。"_sj, "先へ進もう。"_sj}}},
    {{{1, 3, "扉の向こうに気配がする。"_sj, "準備はいいか？"_sj}}},
    {{{1, 25, "ここが遺跡の入口……。"_sj, "一緒に行こう。"_sj}}},
};

std::array<TalkBuddyRecord, TALKBDY_TALKS> build() {
  std::array<TalkBuddyRecord, TALKBDY_TALKS> t{};
  for (s32 i = 0; i < TALKBDY_TALKS; ++i) t[size_t(i)] = kPlaceholder;
  for (size_t i = 0; i < sizeof kTalks / sizeof kTalks[0]; ++i) t[i] = kTalks[i];
  return t;
}

}  // namespace

const std::array<TalkBuddyRecord, TALKBDY_TALKS> h_talk_buddy_data_tbl = build();

const char* const buddy_skill_name[TALKBDY_SKILL_NAMES] = {
    nullptr,
    "癒しの風"_sj,     "鋭い眼差し"_sj,   "鉄の守り"_sj,     "軽い足取り"_sj,   "炎の息吹"_sj,
    "氷の盾"_sj,       "雷の矢"_sj,       "静かな祈り"_sj,   "影走り"_sj,       "大地の鼓動"_sj,
    "星読み"_sj,       "力の歌"_sj,       "月の雫"_sj,       "風切り"_sj,       "岩砕き"_sj,
    "光の帳"_sj,       "眠りの霧"_sj,     "勇気の声"_sj,     "水の加護"_sj,     "獣の勘"_sj,
    "夜明けの鐘"_sj,   "花の香り"_sj,     "鏡の心"_sj,       "古の知恵"_sj,     "灯火"_sj,
    "守りの誓い"_sj,
};

// The PDA's glossary page.
//
// SAMPLE CONTENT: the word names are ours, made in this one place from a stock of syllables and
// things; every row keeps its count of named words, and the slots no word uses hold the row's
// placeholder names ("あ行　６３").
#include "pda/m_pda_dic.h"

#include <cstdio>

#include "core/hh_pad.h"
#include "platform/text/sjis.h"

const s32 m_pda_dic_size[PDA_DIC_ROWS] = {64, 32, 32, 32, 16, 32, 32, 32, 16, 8};
const s32 m_pda_dic_named[PDA_DIC_ROWS] = {62, 30, 22, 25, 9, 28, 12, 13, 6, 1};
const char* const m_pda_dic_cate_str[PDA_DIC_ROWS] = {"あ"_sj, "か"_sj, "さ"_sj, "た"_sj, "な"_sj,
                                                      "は"_sj, "ま"_sj, "や"_sj, "ら"_sj, "わ"_sj};

namespace {

constexpr s32 kNameBytes = 32;
constexpr s32 kSlots = 296;

// Each row's kana in full-width katakana, and the things a word can name.
const char* const kRowKana[PDA_DIC_ROWS][5] = {
    {"ア"_sj, "イ"_sj, "ウ"_sj, "エ"_sj, "オ"_sj}, {"カ"_sj, "キ"_sj, "ク"_sj, "ケ"_sj, "コ"_sj},
    {"サ"_sj, "シ"_sj, "ス"_sj, "セ"_sj, "ソ"_sj}, {"タ"_sj, "チ"_sj, "ツ"_sj, "テ"_sj, "ト"_sj},
    {"ナ"_sj, "ニ"_sj, "ヌ"_sj, "ネ"_sj, "ノ"_sj}, {"ハ"_sj, "ヒ"_sj, "フ"_sj, "ヘ"_sj, "ホ"_sj},
    {"マ"_sj, "ミ"_sj, "ム"_sj, "メ"_sj, "モ"_sj}, {"ヤ"_sj, "ユ"_sj, "ヨ"_sj, "ヤ"_sj, "ユ"_sj},
    {"ラ"_sj, "リ"_sj, "ル"_sj, "レ"_sj, "ロ"_sj}, {"ワ"_sj, "ワ"_sj, "ワ"_sj, "ワ"_sj, "ワ"_sj},
};
const char* const kSecond[8] = {"ル"_sj, "ナ"_sj, "ト"_sj, "ミ"_sj, "カ"_sj, "ロ"_sj, "サ"_sj, "ノ"_sj};
const char* const kThing[12] = {"壺"_sj,   "石板"_sj, "神殿"_sj, "王朝"_sj, "文字"_sj, "神"_sj,
                                "遺跡"_sj, "仮面"_sj, "祭壇"_sj, "鉱石"_sj, "儀式"_sj, "地図"_sj};
const char* const kDigit[10] = {"０"_sj, "１"_sj, "２"_sj, "３"_sj, "４"_sj,
                                "５"_sj, "６"_sj, "７"_sj, "８"_sj, "９"_sj};

struct Names {
  char text[kSlots][kNameBytes];
  const char* row[PDA_DIC_ROWS];
};

const Names& names() {
  static Names n{};
  static bool built = false;
  if (built) return n;
  s32 at = 0;
  for (s32 r = 0; r < PDA_DIC_ROWS; ++r) {
    n.row[r] = n.text[at];
    for (s32 s = 0; s < m_pda_dic_size[r]; ++s, ++at) {
      char* t = n.text[at];
      if (s < m_pda_dic_named[r]) {
        std::snprintf(t, kNameBytes, "%s%s%s", kRowKana[r][s % 5], kSecond[(s / 5) % 8], kThing[(s + r) % 12]);
      } else {
        s32 no = s + 1;
        std::snprintf(t, kNameBytes, "%s%s%s%s", m_pda_dic_cate_str[r], "行　"_sj.c_str(), no >= 10 ? kDigit[no / 10] : "",
                      kDigit[no % 10]);
      }
    }
  }
  built = true;
  return n;
}

}  // namespace

const char* M_PDA_DicMenuStr(s32 row, s32 slot) {
  if (row < 0 || row >= PDA_DIC_ROWS || slot < 0 || slot >= m_pda_dic_size[row]) return "";
  return names().row[row] + slot * kNameBytes;
}

void M_PDA_ListWin_Set(PDAListWin* w, s32 count) {
  if (!w) return;
  w->count = count < 0 ? 0 : count;
  w->visible = w->count < 10 ? w->count : 10;
  w->index = w->line = w->top = 0;
}

s32 M_PDA_ListWin_Move(PDAListWin* w, u16 pressed, u16 repeat) {
  if (!w || w->count <= 0) return 0;
  const s32 count = w->count, visible = w->visible;
  if ((pressed & PAD_UP) && w->index == 0) {
    w->index = count - 1;
    w->line = visible - 1;
    w->top = count - visible;
    return 1;
  }
  if (!(pressed & PAD_UP) && (pressed & PAD_DOWN) && w->index == count - 1) {
    w->index = w->line = w->top = 0;
    return 1;
  }
  if (repeat & PAD_UP) {
    if (--w->index < 0) {
      w->index = w->line = w->top = 0;
    } else {
      if (w->line == 0 && visible == 10 && --w->top < 0) w->top = count - 1;
      if (--w->line < 0) w->line = visible == 10 ? 0 : visible - 1;
    }
    return 1;
  }
  if (repeat & PAD_DOWN) {
    if (++w->index >= count) {
      w->index = count - 1;
      w->line = visible - 1;
      w->top = count - visible;
    } else {
      if (w->line == 9 && visible == 10 && ++w->top >= count) w->top = 0;
      if (++w->line >= visible) w->line = visible == 10 ? 9 : 0;
    }
    return 1;
  }
  return 0;
}

s32 M_PDA_ListWin_Entry(const PDAListWin* w, s32 k) { return w && w->count > 0 ? (w->top + k) % w->count : 0; }

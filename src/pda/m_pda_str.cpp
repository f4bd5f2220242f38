// The PDA's compiled-in texts.
//
// SAMPLE CONTENT: every text here is ours, built in this one place by rules that keep the counts the
// pages rely on (mails of 7-73 lines, enemy entries of exactly 20 lines, lines of at most 21
// full-width characters).
#include "pda/m_pda_str.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "pda/m_pda_dic.h"
#include "platform/text/sjis.h"

// Builds the PDA's texts from stock phrases and hands them out as arrays of line pointers, each
// closed by kPDA_EOF. AddrM_PDA_ContString chooses the source by kind: the mail, glossary and help
// tables are filled on the first request and then reused, while the enemy texts are set up with
// the program's statics. Everything handed out lives in static storage, so a page may keep a
// returned address and must not free it. Mails take their subject lines from the same table that
// serves the mail list, which keeps the two in step.
const char kPDA_EOF[] = "EOF";

namespace {
// Shift-JIS full-width digits, indexed by value. Numbers are put together digit by digit, and the
// tens digit is replaced by an empty string below 10.
const char* const kDigits[10] = {"０"_sj, "１"_sj, "２"_sj, "３"_sj, "４"_sj, "５"_sj, "６"_sj, "７"_sj, "８"_sj, "９"_sj};
}  // namespace

namespace {

// Has to equal the number of rows in kEnemies: a missing row would be filled with null pointers,
// which M_PDA_ContLines would then dereference.
constexpr s32 kEnemyTypes = 50;

// Enemy entries: name, class, vital spot, attack; the rest are the headings of the page.
struct EnemySrc {
  const char* name;
  const char* cls;
  // The vital spot and the attack carry their own leading full-width space, because make_enemy
  // uses them unchanged as whole indented lines.
  const char* vital;
  const char* attack;
};
// The row index is the enemy's type number, and kEnemyListTypes refers to it. Inserting a row in
// the middle shifts every later type; row 46, for instance, is the one that list 1 shows first.
const EnemySrc kEnemies[kEnemyTypes] = {
    {"コウモリ"_sj, "飛行型"_sj, "　翼の付け根"_sj, "　噛みつき"_sj},
    {"オオグモ"_sj, "節足型"_sj, "　腹部"_sj, "　糸吐き"_sj},
    {"サソリ"_sj, "節足型"_sj, "　尾の先"_sj, "　毒針"_sj},
    {"ヘビ"_sj, "爬虫型"_sj, "　頭"_sj, "　巻きつき"_sj},
    {"ミイラ"_sj, "不死型"_sj, "　胸の護符"_sj, "　包帯打ち"_sj},
    {"祈祷師の霊"_sj, "霊体型"_sj, "　額の宝石"_sj, "　呪文"_sj},
    {"骨の剣士"_sj, "不死型"_sj, "　頭蓋"_sj, "　斬りつけ"_sj},
    {"浮遊機械"_sj, "機械型"_sj, "　中央の眼"_sj, "　光線"_sj},
    {"刃の像"_sj, "像型"_sj, "　首"_sj, "　回転斬り"_sj},
    {"石の腕"_sj, "像型"_sj, "　手首"_sj, "　叩きつけ"_sj},
    {"踊る骸"_sj, "不死型"_sj, "　背骨"_sj, "　乱舞"_sj},
    {"人喰い花"_sj, "植物型"_sj, "　花芯"_sj, "　花粉"_sj},
    {"叫ぶ顔"_sj, "霊体型"_sj, "　口"_sj, "　叫び声"_sj},
    {"鉄の兵"_sj, "機械型"_sj, "　背中の栓"_sj, "　槍突き"_sj},
    {"双子の影"_sj, "霊体型"_sj, "　繋ぐ糸"_sj, "　挟み撃ち"_sj},
    {"暴れ獣"_sj, "獣型"_sj, "　鼻先"_sj, "　突進"_sj},
    {"大ネズミ"_sj, "獣型"_sj, "　尻尾"_sj, "　かじりつき"_sj},
    {"土の人形"_sj, "像型"_sj, "　胸の紋"_sj, "　体当たり"_sj},
    {"火の玉"_sj, "霊体型"_sj, "　芯"_sj, "　火の粉"_sj},
    {"大蛇"_sj, "爬虫型"_sj, "　喉"_sj, "　丸呑み"_sj},
    {"巨像"_sj, "像型"_sj, "　膝"_sj, "　踏みつけ"_sj},
    {"番人"_sj, "機械型"_sj, "　動力炉"_sj, "　鉄拳"_sj},
    {"氷の王"_sj, "霊体型"_sj, "　冠"_sj, "　吹雪"_sj},
    {"炎の王"_sj, "霊体型"_sj, "　心臓"_sj, "　火柱"_sj},
    {"森の主"_sj, "植物型"_sj, "　根"_sj, "　枝打ち"_sj},
    {"鋼の竜"_sj, "機械型"_sj, "　顎"_sj, "　噛み砕き"_sj},
    {"双頭の鳥"_sj, "飛行型"_sj, "　胸"_sj, "　急降下"_sj},
    {"砂の巨人"_sj, "像型"_sj, "　額"_sj, "　砂嵐"_sj},
    {"墓守"_sj, "不死型"_sj, "　鍵束"_sj, "　鎌"_sj},
    {"黄泉の番犬"_sj, "獣型"_sj, "　真ん中の首"_sj, "　三連噛み"_sj},
    {"大ガニ"_sj, "節足型"_sj, "　甲羅の継ぎ目"_sj, "　はさみ"_sj},
    {"泥の主"_sj, "霊体型"_sj, "　核"_sj, "　泥流"_sj},
    {"影の王"_sj, "霊体型"_sj, "　仮面"_sj, "　影縫い"_sj},
    {"盗賊"_sj, "人間"_sj, "　利き腕"_sj, "　短剣"_sj},
    {"盗賊の頭"_sj, "人間"_sj, "　兜の隙間"_sj, "　二刀"_sj},
    {"傭兵"_sj, "人間"_sj, "　脚"_sj, "　銃撃"_sj},
    {"狙撃手"_sj, "人間"_sj, "　眼鏡"_sj, "　狙い撃ち"_sj},
    {"爆弾魔"_sj, "人間"_sj, "　鞄"_sj, "　投擲"_sj},
    {"黒服"_sj, "人間"_sj, "　襟元"_sj, "　警棒"_sj},
    {"密猟者"_sj, "人間"_sj, "　罠袋"_sj, "　網"_sj},
    {"偽学者"_sj, "人間"_sj, "　本"_sj, "　目くらまし"_sj},
    {"用心棒"_sj, "人間"_sj, "　顎"_sj, "　掌底"_sj},
    {"鞭使い"_sj, "人間"_sj, "　手元"_sj, "　鞭"_sj},
    {"鎧の男"_sj, "人間"_sj, "　兜"_sj, "　大槌"_sj},
    {"謎の女"_sj, "人間"_sj, "　扇"_sj, "　舞"_sj},
    {"双子の兄"_sj, "人間"_sj, "　左肩"_sj, "　連携"_sj},
    {"古の守護者"_sj, "像型"_sj, "　眼"_sj, "　封印"_sj},
    {"双子の弟"_sj, "人間"_sj, "　右肩"_sj, "　連携"_sj},
    {"仮面の男"_sj, "人間"_sj, "　仮面"_sj, "　幻術"_sj},
    {"黒幕"_sj, "人間"_sj, "　胸元"_sj, "　全力"_sj},
};

using EnemyText = std::array<const char*, 21>;

// Fills all 21 slots, 20 lines and the terminator, so every entry has the same headings at the
// same line numbers. The line under the HP heading and the two under the last heading are blank
// but still count as lines.
EnemyText make_enemy(const EnemySrc& e) {
  return {"●敵情報"_sj, e.name,           "【分類】"_sj,   e.cls,  "【ＨＰ／弱点ＨＰ】"_sj,
          ""_sj,        "【急所】"_sj,   e.vital,          "【攻撃方法】"_sj, e.attack,
          "【解説】"_sj, "　遺跡の奥に棲む。"_sj, "　群れることがある。"_sj, "　油断は禁物だ。"_sj,
          "　弱点を狙え。"_sj, "【特記事項】"_sj, "　特になし"_sj, "【宝物】"_sj, "",
          "",           kPDA_EOF};
}

// Expands to make_enemy(kEnemies[0]), make_enemy(kEnemies[1]) and so on in one braced list, which
// lets the finished table be const.
template <size_t... I>
std::array<EnemyText, kEnemyTypes> make_enemies(std::index_sequence<I...>) {
  return {make_enemy(kEnemies[I])...};
}
// Must stay below kEnemies: statics of one source file are initialised from top to bottom, and
// make_enemy copies the pointers out of those rows.
const std::array<EnemyText, kEnemyTypes> kEnemyTexts = make_enemies(std::make_index_sequence<kEnemyTypes>{});

// The enemy page's lists by category, as type numbers.
constexpr s32 kEnemyListTypes[3][19] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
    {46, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
    {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 47, 48, 49},
};

// Mails: the header lines, then a body of 3 to 69 lines.
const char* const kSenders[6] = {"ギルド事務局"_sj, "母"_sj, "先輩"_sj, "教授"_sj, "幼なじみ"_sj, "謎の人物"_sj};
const char* const kSubjects[8] = {"お知らせ"_sj, "元気？"_sj,     "調査の件"_sj, "明日のこと"_sj,
                                  "届け物"_sj,   "ありがとう"_sj, "気をつけて"_sj, "新しい曲"_sj};
// The last phrase is empty on purpose of layout: it gives a blank line once in every twelve body
// lines.
const char* const kBody[12] = {
    "こんにちは。"_sj,           "遺跡の調査は順調ですか。"_sj, "無理はしないでください。"_sj,
    "また連絡します。"_sj,       "例の件、覚えていますか。"_sj, "地下の扉に気をつけて。"_sj,
    "新しい情報が入りました。"_sj, "夕方には戻ります。"_sj,       "今度、話を聞かせてね。"_sj,
    "よろしくお願いします。"_sj, "それでは、また。"_sj,         ""_sj,
};

// Subjects of mails 0-103 (101-103 have no text): the stock above in turn, numbered after its first
// round; mails 51-58 bring a ring melody.
struct Subjects {
  // 42 bytes hold 21 double-byte characters; the extra byte is for the terminating zero.
  char text[PDA_MAIL_SUBJECTS][PDA_LINE_BYTES + 1];
  // Points into text of the same object, so a copied Subjects would still refer to the original's
  // buffers. That is why subjects() returns a reference.
  const char* ptr[PDA_MAIL_SUBJECTS];
};
// Mails 51-58 get the melody title with digits 1-8. The others repeat the eight subjects, numbered
// from the second round on: mail 10 is subject 2 with number 10 / 8 + 1 = 2, and mail 103 is
// subject 7 with number 13.
const Subjects& subjects() {
  static Subjects t{};
  static bool built = false;
  if (built) return t;
  for (s32 m = 0; m < PDA_MAIL_SUBJECTS; ++m) {
    if (m >= 51 && m <= 58)
      std::snprintf(t.text[m], sizeof t.text[m], "%s%s", "新しい着メロ"_sj.c_str(), kDigits[m - 50]);
    else if (m < 8)
      std::snprintf(t.text[m], sizeof t.text[m], "%s", kSubjects[m]);
    else
      std::snprintf(t.text[m], sizeof t.text[m], "%s%s%s%s", kSubjects[m % 8], "その"_sj.c_str(),
                    m / 8 + 1 >= 10 ? kDigits[(m / 8 + 1) / 10] : "", kDigits[(m / 8 + 1) % 10]);
    t.ptr[m] = t.text[m];
  }
  built = true;
  return t;
}

// The longest result of the length formula in make_mail, 7 + 66; the two must change together.
constexpr s32 kMailMaxLines = 73;
struct MailText {
  const char* line[kMailMaxLines + 1];
};

// The sender and subject lines sit in static buffers with one row per mail, because the returned
// MailText only points at them. m must be 0 to PDA_MAIL_TEXTS - 1.
MailText make_mail(s32 m) {
  static char from[PDA_MAIL_TEXTS][PDA_LINE_BYTES + 1];
  static char subject[PDA_MAIL_TEXTS][PDA_LINE_BYTES + 1];
  MailText t{};
  // Gives 7 to 73 lines: mail 0 has 7, mail 1 has 36, mail 2 has 65 and mail 3 has 7 + 87 % 67 =
  // 27.
  s32 lines = 7 + (m * 29) % 67;
  // Joins two texts and cuts them at PDA_LINE_BYTES, so the closing zero lands at index 42 at the
  // latest, the last byte of the buffer. The limit is even and these texts are purely double-byte,
  // so a cut cannot split a character.
  auto join = [](char* out, const char* a, const char* b) {
    s32 n = 0;
    for (const char* p = a; *p && n < PDA_LINE_BYTES; ++p) out[n++] = *p;
    for (const char* p = b; *p && n < PDA_LINE_BYTES; ++p) out[n++] = *p;
    out[n] = 0;
  };
  join(from[m], "送信者："_sj, kSenders[m % 6]);
  join(subject[m], "件　名："_sj, subjects().ptr[m]);
  t.line[0] = "受信日："_sj;
  t.line[1] = from[m];
  t.line[2] = subject[m];
  // The rule under the header, of a bar the system font has ("─" is not in it and would print as
  // its fallback glyph).
  t.line[3] = "――――――――――――――――――"_sj;
  for (s32 i = 4; i < lines; ++i) t.line[i] = kBody[(m + i) % 12];
  t.line[lines] = kPDA_EOF;
  return t;
}

// Copying each MailText into the table is fine because its pointers lead to make_mail's static
// buffers and string constants, not into the struct itself.
const MailText* mails() {
  static MailText t[PDA_MAIL_TEXTS];
  static bool built = false;
  if (!built) {
    for (s32 m = 0; m < PDA_MAIL_TEXTS; ++m) t[m] = make_mail(m);
    built = true;
  }
  return t;
}

// A text of zero lines. Returning it instead of null lets callers count and walk the result
// without a special case.
const char* const kEmpty[1] = {kPDA_EOF};

// Glossary: ten lists of 64 entries. A word's text is its heading ("●" and the name) and an
// explanation of up to 34 lines; every other slot holds one line naming its row and slot.
constexpr s32 kDicLists = 10, kDicEntries = 64, kDicMaxLines = 35;
const char* const kDicBody[8] = {
    "　遺跡で見つかった記録に"_sj, "　たびたび現れる名前。"_sj, "　古い言い伝えによれば、"_sj,
    "　祭りの日に用いられた。"_sj, "　詳しいことは分かって"_sj, "　いない。"_sj,
    "　学者の間でも意見が"_sj,     "　分かれている。"_sj,
};
struct DicText {
  char head[40];
  const char* line[kDicMaxLines + 1];
};

// The table is flat, list * 64 + entry: list 2, entry 5 is element 133.
const DicText* dic() {
  static DicText t[kDicLists * kDicEntries];
  static bool built = false;
  if (built) return t;
  for (s32 r = 0; r < kDicLists; ++r)
    for (s32 e = 0; e < kDicEntries; ++e) {
      DicText& d = t[r * kDicEntries + e];
      // Three cases follow: named words get a bullet and an explanation, other entries within the
      // row's size repeat their menu name, and slots beyond it get a made-up row and number.
      bool word = e < m_pda_dic_named[r];
      if (word) {
        std::snprintf(d.head, sizeof d.head, "%s%s", "●"_sj.c_str(), M_PDA_DicMenuStr(r, e));
      } else if (e < m_pda_dic_size[r]) {
        std::snprintf(d.head, sizeof d.head, "%s", M_PDA_DicMenuStr(r, e));
      } else {
        s32 no = e + 1;  // slots past the row's size are named the same way
        std::snprintf(d.head, sizeof d.head, "%s%s%s%s", m_pda_dic_cate_str[r], "行　"_sj.c_str(),
                      no >= 10 ? kDigits[no / 10] : "", kDigits[no % 10]);
      }
      // A word has 1 to 35 lines including its heading: in list 0, entry 6 gets 31 and entry 7
      // wraps round to the heading alone.
      s32 lines = word ? 1 + (e * 5 + r) % kDicMaxLines : 1;
      d.line[0] = d.head;
      for (s32 i = 1; i < lines; ++i) d.line[i] = kDicBody[(i - 1) % 8];
      d.line[lines] = kPDA_EOF;
    }
  built = true;
  return t;
}

// Help: three lists (adventure, dungeon, other) of 20 entries; the named topics come first, the
// rest hold one filler line.
constexpr s32 kHelpLists = 3, kHelpEntries = 20, kHelpMaxLines = 71;
// Must match the number of names given in each kHelpTopic row. The rest of a row is null, so both
// readers compare the entry with this count before they touch the name.
const s32 kHelpNamed[kHelpLists] = {5, 20, 15};
const char* const kHelpTopic[kHelpLists][kHelpEntries] = {
    {"会話の進め方"_sj, "感情入力"_sj, "質問に答える"_sj, "ログを見る"_sj, "場所を選ぶ"_sj},
    {"歩き方"_sj,       "カメラ"_sj,       "扉を開ける"_sj,   "スイッチ"_sj,     "調べる"_sj,
     "罠"_sj,           "レーダー"_sj,     "全体マップ"_sj,   "ゴーグル"_sj,     "ロープガン"_sj,
     "戦闘の始まり"_sj, "行動ポイント"_sj, "銃で撃つ"_sj,     "剣で斬る"_sj,     "爆弾を投げる"_sj,
     "仲間のスキル"_sj, "状態異常"_sj,     "宝物"_sj,         "地上へ脱出"_sj,   "ランキング"_sj},
    {"ＰＤＡの使い方"_sj, "メール"_sj,   "用語辞典"_sj,   "敵情報"_sj,   "メモ"_sj,
     "コンフィグ"_sj,     "ギルド"_sj,   "依頼の受け方"_sj, "依頼の報告"_sj, "信頼"_sj,
     "お店"_sj,           "アイテム"_sj, "合成"_sj,       "セーブ"_sj,   "部屋"_sj},
};
const char* const kHelpBody[6] = {
    "　方向キーで選び、"_sj, "　○ボタンで決定します。"_sj, "　×ボタンで戻ります。"_sj,
    "　詳しくは画面の案内を"_sj, "　見てください。"_sj, ""_sj,
};
struct HelpText {
  char head[40];
  const char* line[kHelpMaxLines + 1];
};

const HelpText* help() {
  static HelpText t[kHelpLists * kHelpEntries];
  static bool built = false;
  if (built) return t;
  for (s32 l = 0; l < kHelpLists; ++l)
    for (s32 e = 0; e < kHelpEntries; ++e) {
      HelpText& h = t[l * kHelpEntries + e];
      bool named = e < kHelpNamed[l];
      if (named)
        std::snprintf(h.head, sizeof h.head, "%s%s", "●"_sj.c_str(), kHelpTopic[l][e]);
      else
        std::snprintf(h.head, sizeof h.head, "%s", "　準備中"_sj.c_str());
      // Named topics get 1 to 71 lines, for example 1 + (26 + 7) % 71 = 34 for list 1, entry 2.
      s32 lines = named ? 1 + (e * 13 + l * 7) % kHelpMaxLines : 1;
      h.line[0] = h.head;
      for (s32 i = 1; i < lines; ++i) h.line[i] = kHelpBody[(i - 1) % 6];
      h.line[lines] = kPDA_EOF;
    }
  built = true;
  return t;
}

}  // namespace

const char* M_PDA_MailTitleStr(s32 mail) {
  return mail >= 0 && mail < PDA_MAIL_SUBJECTS ? subjects().ptr[mail] : "";
}

const char* M_PDA_HelpMenuStr(s32 list, s32 entry) {
  if (list < 0 || list >= kHelpLists || entry < 0 || entry >= kHelpEntries) return "";
  return entry < kHelpNamed[list] ? kHelpTopic[list][entry] : "準備中"_sj.c_str();
}

const char* const* AddrM_PDA_ContString(s32 kind, s32 list, s32 entry) {
  switch (kind) {
    case 0:
      return entry >= 0 && entry < PDA_MAIL_TEXTS ? mails()[entry].line : kEmpty;
    case 1:
      return list >= 0 && list < kDicLists && entry >= 0 && entry < kDicEntries ? dic()[list * kDicEntries + entry].line
                                                                             : kEmpty;
    case 2:
      // 19, 15 and 16 are the filled lengths of the kEnemyListTypes rows. The shorter rows are
      // padded with zeros, so without these limits entry 15 of list 1 would show enemy type 0.
      if (list >= 0 && list < 3 && entry >= 0 && entry < (list == 0 ? 19 : list == 1 ? 15 : 16))
        return kEnemyTexts[size_t(kEnemyListTypes[list][entry])].data();
      return kEmpty;
    case 4:
      return list >= 0 && list < kHelpLists && entry >= 0 && entry < kHelpEntries ? help()[list * kHelpEntries + entry].line
                                                                               : kEmpty;
    default:
      return kEmpty;
  }
}

// The terminator is recognised by address first and by its characters second, so texts closed by
// another "EOF" literal work too. Blank lines count; an enemy text gives 20 and kEmpty gives 0.
// The array must hold a terminator and no null before it.
s32 M_PDA_ContLines(const char* const* text) {
  s32 n = 0;
  while (text[n] != kPDA_EOF && !(text[n][0] == 'E' && text[n][1] == 'O' && text[n][2] == 'F' && !text[n][3])) ++n;
  return n;
}

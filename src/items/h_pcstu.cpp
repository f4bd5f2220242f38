// The status screen ("H_StatusDraw"): one character's profile page, the player's with bonus points to
// spend on the body parameters and subjects, a buddy's with the skill panel; and the painter of the
// page with the profile vocabulary that the profile form shares.
#include <cstdio>
#include <cstring>

#include "adventure/h_fade.h"
#include "adventure/y_advlog.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "items/h_shops.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

// ---- Vocabulary ----

const char* const sex_msg[2] = {"男"_sj, "女"_sj};
// The profile page draws entry 3 with the number font instead of reading it here; entries 0 to 2
// go through cached_text.
const char* const blood_msg[4] = {"Ａ"_sj, "Ｂ"_sj, "Ｏ"_sj, "AB"};
// Indexed by the character's stored place: 0 to 46 are the prefectures, 47 to 49 foreign
// countries, 50 unknown. The order is tied to the stored bytes, so a new entry cannot be slipped
// in between, and the bound of 51 in profile_fields has to follow the size.
const char* const chimei_msg[51] = {
    "北海道"_sj, "青森県"_sj, "岩手県"_sj, "宮城県"_sj, "秋田県"_sj, "山形県"_sj,   "福島県"_sj, "茨城県"_sj,
    "栃木県"_sj, "群馬県"_sj, "埼玉県"_sj, "千葉県"_sj, "東京都"_sj, "神奈川県"_sj, "新潟県"_sj, "富山県"_sj,
    "石川県"_sj, "福井県"_sj, "山梨県"_sj, "長野県"_sj, "岐阜県"_sj, "静岡県"_sj,   "愛知県"_sj, "三重県"_sj,
    "滋賀県"_sj, "京都府"_sj, "大阪府"_sj, "兵庫県"_sj, "奈良県"_sj, "和歌山県"_sj, "鳥取県"_sj, "島根県"_sj,
    "岡山県"_sj, "広島県"_sj, "山口県"_sj, "徳島県"_sj, "香川県"_sj, "愛媛県"_sj,   "高知県"_sj, "福岡県"_sj,
    "佐賀県"_sj, "長崎県"_sj, "熊本県"_sj, "大分県"_sj, "宮崎県"_sj, "鹿児島県"_sj, "沖縄県"_sj, "アメリカ"_sj,
    "エジプト"_sj, "中国"_sj, "不明"_sj,
};
// Entries 0 to 15 stand in the same order as the subject rows of aca_real, aca_eff and aca_set;
// entry 16 is the unknown one.
const char* const tokui_msg[17] = {
    "国語"_sj, "数学"_sj, "物理"_sj, "歴史"_sj, "地学"_sj, "政経"_sj, "生物"_sj, "化学"_sj, "英語"_sj,
    "体育"_sj, "保健"_sj, "技術"_sj, "生活"_sj, "音楽"_sj, "美術"_sj, "倫理"_sj, "不明"_sj,
};
const char* const bukatu_msg[28] = {
    "サッカー部"_sj, "野球部"_sj,     "バスケ部"_sj,   "テニス部"_sj,   "バレーボール部"_sj, "ボクシング部"_sj,
    "卓球部"_sj,     "水泳部"_sj,     "陸上部"_sj,     "剣道部"_sj,     "ＧＵＮ部"_sj,       "柔道部"_sj,
    "弓道部"_sj,     "体操部"_sj,     "文学部"_sj,     "帰宅部"_sj,     "遺跡研究会"_sj,     "茶道部"_sj,
    "リカ研究会"_sj, "吹奏楽部"_sj,   "漫画研究会"_sj, "美術部"_sj,     "演劇部"_sj,         "囲碁部"_sj,
    "光画部"_sj,     "デジタル部"_sj, "タロット研究会"_sj, "不明"_sj,
};
// Entry 0 is the healthy word and entry b + 1 belongs to status bit b, which is how
// H_PcStuConditionIndex picks from this table.
const char* const bad_status_msg[15] = {
    "良好"_sj, "耳鳴"_sj, "風邪"_sj, "頭痛"_sj, "吐気"_sj, "悪寒"_sj, "失明"_sj, "睡眠"_sj,
    "呪い"_sj, "加護"_sj, "麻痺"_sj, "火傷"_sj, "凍傷"_sj, "捻挫"_sj, "骨折"_sj,
};
// Grades for subject values 0 to 30: 0 is a dash, 1 to 9 the C grades, 10 to 18 the B grades, 19
// to 27 the A grades, then AA, S and SS. A value of 12 reads B3. Both the clamp in H_PcStuAcaDraw
// and the limit of 30 in allot depend on this length.
const char* const h_stu_param[31] = {
    "--", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "B1", "B2", "B3", "B4", "B5", "B6",
    "B7", "B8", "B9", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "AA", " S", "SS",
};

namespace {

// SAMPLE CONTENT: the buddy skills. Each skill's level text is its effect at the level (a label and a
// value that grows by level), padded with full-width blanks to 13 characters, then the line break
// and the skill's description. Row 1's active skill is the example row, word for word.
struct SkillSource {
  const char* name;
  const char* label;
  // The value shown at level n is base + step * (n - 1): with 30 and 5, level 1 shows 30 and level
  // 8 shows 65.
  s16 base, step;
  const char* unit;
  const char* detail;
};
// The row is the buddy number less one; column 0 holds the active skill and column 1 the second
// one.
const SkillSource skill_source[26][2] = {
    {{"魂振"_sj, "ＨＰ回復量"_sj, 30, 5, "％"_sj, "「魂振（たまふり）」の儀式を＠改行行って、魂の輝きを増すことに＠改行より、生命力を回復させる。"_sj},
     {"道反之祝詞"_sj, "呪い回避率"_sj, 20, 10, "％"_sj, "祝詞を唱えて、＠改行災いを遠ざける。"_sj}},
    {{"アロマを吸う"_sj, "集中力上昇"_sj, 1, 1, ""_sj, "香りで心を静め、＠改行狙いを研ぎ澄ます。"_sj},
     {"うとうとする"_sj, "ＡＰ回復"_sj, 1, 1, ""_sj, "うたた寝をして、＠改行少しだけ元気を取り戻す。"_sj}},
    {{"スマッシュ"_sj, "攻撃力"_sj, 10, 5, ""_sj, "ラケットで力いっぱい＠改行打ち込む。"_sj},
     {"リターン"_sj, "反撃率"_sj, 10, 5, "％"_sj, "飛んできた攻撃を＠改行打ち返す。"_sj}},
    {{"フォルツァンド"_sj, "音波攻撃"_sj, 12, 4, ""_sj, "強い音で敵を＠改行ひるませる。"_sj},
     {"回転"_sj, "回避率"_sj, 5, 5, "％"_sj, "くるりと回って、＠改行攻撃をかわす。"_sj}},
    {{"月の波動"_sj, "ＨＰ回復量"_sj, 20, 5, "％"_sj, "月の光を集めて、＠改行傷を癒す。"_sj},
     {"救命措置"_sj, "復活率"_sj, 10, 10, "％"_sj, "倒れた仲間に＠改行手当てをする。"_sj}},
    {{"可愛げ投げ"_sj, "投擲攻撃"_sj, 8, 4, ""_sj, "手近な物を＠改行可愛く投げつける。"_sj},
     {"爆発物の知識"_sj, "爆発物威力"_sj, 5, 5, "％"_sj, "爆発物の扱いに＠改行詳しい。"_sj}},
    {{"謎の石"_sj, "状態回復率"_sj, 30, 10, "％"_sj, "不思議な石をかざして、＠改行身体の異常を払う。"_sj},
     {"ほくそ笑む"_sj, "命中率"_sj, 5, 5, "％"_sj, "不敵に笑って、＠改行敵の隙をうかがう。"_sj}},
    {{"ブルズアイ"_sj, "射撃攻撃"_sj, 15, 5, ""_sj, "狙いすました一撃で＠改行急所を撃ち抜く。"_sj},
     {"俊足のオカマ"_sj, "移動力"_sj, 1, 1, ""_sj, "素早い足で＠改行駆け回る。"_sj}},
    {{"吸い取る"_sj, "吸収量"_sj, 10, 5, ""_sj, "敵の力を＠改行吸い取る。"_sj},
     {"肉布団"_sj, "被ダメージ減"_sj, 5, 5, "％"_sj, "身を挺して＠改行仲間をかばう。"_sj}},
    {{"原子刀"_sj, "斬撃攻撃"_sj, 20, 5, ""_sj, "光る刃で＠改行敵を斬り裂く。"_sj},
     {"剣術指南"_sj, "剣攻撃力"_sj, 5, 5, "％"_sj, "剣の扱いを＠改行手ほどきする。"_sj}},
    {{"三点バースト"_sj, "射撃回数"_sj, 1, 1, ""_sj, "三発ずつ＠改行撃ち込む。"_sj},
     {"練弾術"_sj, "弾薬節約率"_sj, 10, 5, "％"_sj, "弾を無駄なく＠改行使いこなす。"_sj}},
    {{"魔の磁界"_sj, "拘束率"_sj, 20, 5, "％"_sj, "磁力で敵の動きを＠改行封じる。"_sj},
     {"砂鉄の壁"_sj, "防御力"_sj, 5, 5, ""_sj, "砂鉄を集めて＠改行壁を作る。"_sj}},
    {{"立ち引き"_sj, "攻撃力"_sj, 10, 5, ""_sj, "素早く間合いを＠改行詰めて打つ。"_sj},
     {"口寄せ"_sj, "探知範囲"_sj, 1, 1, ""_sj, "見えない者の声を＠改行聞き取る。"_sj}},
    {{"知識の重み"_sj, "打撃攻撃"_sj, 10, 4, ""_sj, "分厚い本で＠改行敵を打つ。"_sj},
     {"豊富な知識"_sj, "解析能力"_sj, 1, 1, ""_sj, "敵の弱点を＠改行言い当てる。"_sj}},
    {{"甘美な香り"_sj, "魅了率"_sj, 10, 5, "％"_sj, "甘い香りで＠改行敵を惑わせる。"_sj},
     {"危険な香り"_sj, "敵出現率減"_sj, 5, 5, "％"_sj, "近づきがたい空気を＠改行まとう。"_sj}},
    {{"やめてー！"_sj, "混乱率"_sj, 10, 5, "％"_sj, "大声で叫んで＠改行敵を驚かせる。"_sj},
     {"来ないでー！"_sj, "後退距離"_sj, 1, 1, ""_sj, "敵を押し返す。"_sj}},
    {{"凍拳"_sj, "冷気攻撃"_sj, 15, 5, ""_sj, "凍える拳で＠改行敵を打つ。"_sj},
     {"カウンター"_sj, "反撃率"_sj, 10, 5, "％"_sj, "攻撃に合わせて＠改行打ち返す。"_sj}},
    {{"螺旋掌"_sj, "打撃攻撃"_sj, 15, 5, ""_sj, "渦を巻く掌打で＠改行敵を吹き飛ばす。"_sj},
     {"活勁"_sj, "ＨＰ回復量"_sj, 5, 5, "％"_sj, "気を巡らせて＠改行体力を戻す。"_sj}},
    {{"Ｇキャノン"_sj, "砲撃攻撃"_sj, 25, 5, ""_sj, "重い一撃を＠改行撃ち込む。"_sj},
     {"Ｃクロス"_sj, "防御力"_sj, 5, 5, ""_sj, "十字に構えて＠改行攻撃を受け止める。"_sj}},
    {{"磨かれし技"_sj, "命中率"_sj, 10, 5, "％"_sj, "鍛えた技で＠改行確実に当てる。"_sj},
     {"万全の備え"_sj, "状態防御率"_sj, 10, 5, "％"_sj, "備えを怠らず＠改行異常を防ぐ。"_sj}},
    {{"神撫手"_sj, "ＨＰ回復量"_sj, 25, 5, "％"_sj, "優しい手で＠改行傷をなでる。"_sj},
     {"魂鎮"_sj, "呪い回避率"_sj, 10, 10, "％"_sj, "荒ぶる魂を＠改行鎮める。"_sj}},
    {{"あつあつピザ"_sj, "ＨＰ回復量"_sj, 15, 5, "％"_sj, "焼きたてのピザで＠改行元気を出す。"_sj},
     {"特製ドリンク"_sj, "ＡＰ回復"_sj, 1, 1, ""_sj, "怪しい飲み物で＠改行疲れを吹き飛ばす。"_sj}},
    {{"チョーク投げ"_sj, "投擲攻撃"_sj, 10, 4, ""_sj, "正確な一投で＠改行敵を打つ。"_sj},
     {"個人レッスン"_sj, "経験値"_sj, 5, 5, "％"_sj, "放課後に＠改行補習をする。"_sj}},
    {{"奥義・瀧遡刃"_sj, "斬撃攻撃"_sj, 25, 5, ""_sj, "滝をさかのぼる＠改行鋭い一太刀。"_sj},
     {"水流尖の術"_sj, "回避率"_sj, 5, 5, "％"_sj, "流れる水のように＠改行攻撃をいなす。"_sj}},
    {{"石を投げる"_sj, "投擲攻撃"_sj, 5, 3, ""_sj, "拾った石を＠改行投げつける。"_sj},
     {"癒しの水"_sj, "ＨＰ回復量"_sj, 5, 5, "％"_sj, "清らかな水で＠改行体を清める。"_sj}},
    {{"上段蹴り"_sj, "打撃攻撃"_sj, 12, 4, ""_sj, "高い蹴りで＠改行敵を倒す。"_sj},
     {"見切り"_sj, "回避率"_sj, 10, 5, "％"_sj, "攻撃の筋を＠改行見切る。"_sj}},
};

// Bytes for one finished text, terminator included.
constexpr size_t SKILL_TEXT = 200;
// Storage for the level texts: indices 0 to 7 are levels 1 to 8 of the first skill, 8 to 15 those
// of the second. skill_rows points into it, so it has to stay in place for as long as a row is in
// use.
char skill_text[26][16][SKILL_TEXT];
// Layout of a row: 0 is the first skill's name, 1 to 8 its level texts, 9 the second skill's name,
// 10 to 17 its level texts, 18 a closing entry. A level from 1 to 8 is therefore the index itself
// for the first skill, and 9 + level for the second.
const char* skill_rows[26][19];
bool skill_built = false;

// Full-width Shift-JIS digits of v (0-999).
size_t wide_number(char* out, s32 v) {
  // Negative values are written as zero. The bytes are not terminated; the caller ends them with
  // the returned length.
  char d[8];
  const s32 n = std::snprintf(d, sizeof d, "%d", v < 0 ? 0 : v);
  size_t k = 0;
  // Full-width digits are the byte 0x82 followed by 0x4F plus the digit, so 35 becomes 82 52 82
  // 54, four bytes for two characters.
  for (s32 i = 0; i < n; ++i) out[k++] = char(0x82), out[k++] = char(0x4F + (d[i] - '0'));
  return k;
}
// Characters of a Shift-JIS text (lead bytes count for two).
s32 sjis_chars(const char* s) {
  s32 n = 0;
  // A byte in the lead ranges takes its trail byte along, so a two-byte character adds one to the
  // count. Bytes outside those ranges, half-width kana among them, add one by themselves.
  for (const u8* p = reinterpret_cast<const u8*>(s); *p; ++p, ++n)
    if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) ++p;
  return n;
}

// Fills the text storage and the row pointers in one pass over the source table; buddy_skill runs
// it on the first valid request.
void build_skills() {
  static const char* const blank = "　"_sj;
  static const char* const br = "＠改行"_sj;
  for (s32 r = 0; r < 26; ++r) {
    for (s32 k = 0; k < 2; ++k) {
      const SkillSource& s = skill_source[r][k];
      skill_rows[r][k * 9] = s.name;
      for (s32 lv = 0; lv < 8; ++lv) {
        char* out = skill_text[r][k * 8 + lv];
        size_t n = 0;
        auto put = [&](const char* t) {
          const size_t l = std::strlen(t);
          // A piece that does not fit is left out whole, so a two-byte character is never cut in
          // half; the strict comparison keeps one byte for the terminator.
          if (n + l < SKILL_TEXT) std::memcpy(out + n, t, l), n += l;
        };
        put(s.label);
        char num[16];
        const size_t nl = wide_number(num, s.base + s.step * lv);
        num[nl] = 0;
        put(num);
        put(s.unit);
        // Counts characters, not bytes, since a full-width character takes two bytes. A
        // five-character label with 30 and a percent sign makes 5 + 2 + 1 = 8, so five blanks
        // follow. A line already 13 long or longer gets none.
        for (s32 c = sjis_chars(s.label) + sjis_chars(num) + sjis_chars(s.unit); c < 13; ++c) put(blank);
        put(br);
        put(s.detail);
        out[n] = 0;
        // The extra 1 steps over the skill's name, so that level lv + 1 lands on its own number
        // within the row.
        skill_rows[r][k * 9 + 1 + lv] = out;
      }
    }
    skill_rows[r][18] = "";
  }
  skill_built = true;
}

}  // namespace

// Takes buddy numbers from 1 to 26 and gives null for others, which callers test before they read
// a row. The returned pointers refer to static storage and are not to be freed.
const char* const* buddy_skill(s32 n) {
  if (n < 1 || n > 26) return nullptr;
  if (!skill_built) build_skills();
  return skill_rows[n - 1];
}

// When several conditions are set the lowest bit wins: 0x6 has bits 1 and 2, the loop stops at bit
// 1 and returns 2. Bits 14 and 15 have no word and, alone, give 0 like a healthy state.
s32 H_PcStuConditionIndex(u32 bad) {
  if ((bad & 0xFFFF) == 0) return 0;
  for (s32 b = 0; b < 14; ++b)
    if (bad & (1u << b)) return b + 1;
  return 0;
}

u32 H_PcStuColour(s32 which, s32 fade) {
  // The fade runs from 0 to 30 and becomes the alpha in the top byte. Multiplying before the
  // integer division keeps the steps: 15 gives 127, whereas dividing first would give 0 up to 29.
  // Values outside 0 to 30 would not fit the byte.
  const u32 a = u32(255 * fade / 30) << 24;
  switch (which) {
    case 1: return a | 0x0000FF;
    case 2: return a | 0x00FF00;
    case 3: return a | 0xFF0000;
    case 4: return a | 0xFFFFFF;
    default: return a;
  }
}

// ---- The page painter ----

namespace {

constexpr u16 PC = ST_PC_ID;

// Turns a position on the page drawing into a screen position relative to the panel's centre. With
// the panel at rest at 256, 224, an x of 309 becomes 310 and a y of 192 becomes 190.
f32 lx(const PcStuWork* w, f32 x) { return w->px + x - 255; }
f32 ly(const PcStuWork* w, f32 y) { return w->py + y - 226; }

// A cached profile text: created the first time, afterwards only its colour follows the fade.
void cached_text(ProcessRecord* self, PcStuWork* w, s32 slot, const char* text, f32 x, f32 y) {
  // The text is fixed when the slot is first filled; later calls with other words only recolour
  // the old ones. A slot whose process has ended is filled afresh, and a null text leaves an empty
  // slot empty.
  const u32 black = H_PcStuColour(0, w->fade);
  if (!w->cached[slot] || !existProcess(w->cached[slot])) {
    if (!text) return;
    w->cached[slot] = S_CHRFNT_SjisPrint(self, 0, black, "%s", text, x, y, 0.0f, 188.0f, 1.0f);
  }
  M_CHRFNT_SetRgba(w->cached[slot], black);
}

// Colour of a shown value: green while points are allotted, else by the modifier's sign.
u32 value_colour(s32 modifier, s32 highlighted, s32 fade) {
  // Allotted points take precedence over the modifier, so a row with both shows green.
  if (highlighted) return H_PcStuColour(2, fade);
  return H_PcStuColour(modifier > 0 ? 3 : modifier < 0 ? 1 : 0, fade);
}

void modifier_text(f32 x, f32 y, s32 modifier, s32 fade) {
  if (!modifier) return;
  // A one-digit modifier is moved 7 to the right so that it lines up with the last digit of
  // two-digit ones. The sign comes from the format, which is why negative values are passed
  // negated.
  const f32 mx = x + 21 + ((modifier > -10 && modifier < 10) ? 7.0f : 0.0f);
  if (modifier > 0) S_NumFontPrint(0, H_PcStuColour(3, fade), "+%d", modifier, mx, y + 5, 188.0f, 0.0f);
  else S_NumFontPrint(0, H_PcStuColour(1, fade), "-%d", -modifier, mx, y + 5, 188.0f, 0.0f);
}

// A buddy's numbers are shown as signed additions, not as totals, and zero draws nothing.
void buddy_value(f32 x, f32 y, s32 v, s32 fade) {
  if (v > 0) S_NumFontPrint(1, H_PcStuColour(3, fade), "+%2d", v, x, y, 188.0f, 0.0f);
  else if (v < 0) S_NumFontPrint(1, H_PcStuColour(1, fade), "-%2d", -v, x, y, 188.0f, 0.0f);
}

// Draws the upper and lower profile fields. Positions here are fixed on the screen and do not go
// through lx and ly, which works because the page is painted only while the panel rests in the
// middle. The number font is printed anew on each call; the Shift-JIS texts are kept in slots 0 to
// 6.
void profile_fields(ProcessRecord* self, PcStuWork* w) {
  const u16 id = w->chara;
  const s32 fade = w->fade;
  const u32 black = H_PcStuColour(0, fade);
  S_NumFontPrint(0, black, "%2d", s32(St_GetBarthMonth(id)), 151.0f, 78.0f, 188.0f, 0.0f);
  S_NumFontPrint(0, black, "%2d", s32(St_GetBarthDay(id)), 176.0f, 78.0f, 188.0f, 0.0f);
  const u8 sex = St_GetSex(id);
  cached_text(self, w, 0, sex < 2 ? sex_msg[sex] : nullptr, 237, 73);
  const u8 place = St_GetDominics(id);
  cached_text(self, w, 1, place < 51 ? chimei_msg[place] : nullptr, 151, 98);
  const u8 h = St_GetHeight(id), wt = St_GetWeight(id), e = St_GetLeftEye(id);
  // 255 stands for unknown. Other heights are stored less 120, so 50 prints 170.
  if (h == 255) S_NumFontPrint(0, black, "???", 144.0f, 127.0f, 188.0f, 0.0f);
  else S_NumFontPrint(0, black, "%3d", s32(h) + 120, 144.0f, 127.0f, 188.0f, 0.0f);
  // Weights are stored less 40, with 255 again for unknown: 15 prints 55.
  if (wt == 255) S_NumFontPrint(0, black, "???", 220.0f, 126.0f, 188.0f, 0.0f);
  else S_NumFontPrint(0, black, "%3d", s32(wt) + 40, 220.0f, 126.0f, 188.0f, 0.0f);
  const u8 blood = St_GetBlood(id);
  if (blood == 3) S_NumFontPrint(0, black, "AB", 164.0f, 147.0f, 188.0f, 0.0f);
  else cached_text(self, w, 2, blood < 3 ? blood_msg[blood] : nullptr, 164, 147);
  // Eyesight is stored in tenths starting from 0.1, so 0 prints 0.1 and 14 prints 1.5; 255 prints
  // question marks.
  if (e == 255) S_NumFontPrint(0, black, "???", 226.0f, 150.0f, 188.0f, 0.0f);
  else S_NumFontPrint(0, black, "%.1f", double(0.1f + f32(e) / 10.0f), 226.0f, 150.0f, 188.0f, 0.0f);
  const u16 tokui = St_GetTokui(id), club = St_GetBukatu(id);
  cached_text(self, w, 3, tokui < 17 ? tokui_msg[tokui] : nullptr, 21, 374);
  cached_text(self, w, 4, club < 28 ? bukatu_msg[club] : nullptr, 108, 374);
  const char* note = St_GetNote(id);
  cached_text(self, w, 5, note && *note ? note : nullptr, 108, 412);
  // A buddy's status is not looked up, so a buddy's page shows the healthy word.
  const s32 cond = id == PC ? H_PcStuConditionIndex(St_GetBadStatus(0)) : 0;
  cached_text(self, w, 6, bad_status_msg[cond], 21, 412);
}

}  // namespace

void H_PcStuAcaDraw(f32 x, f32 y, s32 shown, s32 modifier, s32 highlighted, s32 fade) {
  // The clamp keeps the value within the 31 grades, whatever value and allotted points add up to.
  const s32 v = shown < 0 ? 0 : shown > 30 ? 30 : shown;
  S_NumFontPrint(1, value_colour(modifier, highlighted, fade), "%2s", h_stu_param[v], x, y, 188.0f, 0.0f);
  modifier_text(x, y, modifier, fade);
}

namespace {

// The player's subjects are drawn as grades including points not yet committed; a buddy's are
// drawn as signed numbers. Rows are 21 apart, so the last of the 16 stands at page height 345.
void H_PcStuAllAcaDraw(PcStuWork* w) {
  for (s32 i = 0; i < 16; ++i) {
    const f32 x = lx(w, 309), y = ly(w, f32(30 + 21 * i));
    if (w->chara == PC) H_PcStuAcaDraw(x, y, w->acaValue[i] + w->acaAllot[i], w->acaMod[i], w->acaAllot[i] != 0, w->fade);
    else buddy_value(x, y, w->acaValue[i], w->fade);
  }
}

// Body parameters are plain numbers, not grades. Row order is that of par_real, and the spacing of
// 23 is repeated in cur_y.
void H_PcStuAllParamDraw(PcStuWork* w) {
  for (s32 i = 0; i < 7; ++i) {
    const f32 x = lx(w, 52), y = ly(w, f32(192 + 23 * i));
    if (w->chara == PC) {
      S_NumFontPrint(1, value_colour(w->parMod[i], w->parAllot[i] != 0, w->fade), "%2d", w->parValue[i] + w->parAllot[i],
                     x, y, 188.0f, 0.0f);
      modifier_text(x, y, w->parMod[i], w->fade);
    } else {
      buddy_value(x, y, w->parValue[i], w->fade);
    }
  }
}

// Reads the pools afresh at every paint. Since allot and take_back change the pools at once, these
// figures follow the cursor keys before anything is committed.
void H_PcStuBonusDraw(PcStuWork* w) {
  const u32 black = H_PcStuColour(0, w->fade);
  S_NumFontPrint(0, black, "%3d", s32(St_GetBonus(PC)), lx(w, 381), ly(w, 404), 186.0f, 0.0f);
  S_NumFontPrint(0, black, "%3d", s32(St_GetSkillBonus(PC)), lx(w, 381), ly(w, 418), 186.0f, 0.0f);
}

void H_PcStuExpDraw(PcStuWork* w) {
  const u32 black = H_PcStuColour(0, w->fade);
  S_NumFontPrint(0, black, "%10d", St_GetExp(PC), lx(w, 325), ly(w, 375), 186.0f, 0.0f);
  // Asks for the experience figure of the level after the current one.
  S_NumFontPrint(0, black, "%10u", St_GetLvupExp(St_GetLv(PC) + 1), lx(w, 325), ly(w, 389), 186.0f, 0.0f);
}

void buddy_block(ProcessRecord* self, PcStuWork* w) {
  // The low 15 bits are the buddy number that buddy_skill expects; the top bit is masked off.
  const s32 n = w->chara & 0x7FFF;
  const char* const* row = buddy_skill(n);
  const u32 black = H_PcStuColour(0, w->fade);
  const s32 l0 = St_GetBuddySkillLv(w->chara, 0), l1 = St_GetBuddySkillLv(w->chara, 1);
  if (row) {
    const f32 xs[2] = {271, 386};
    for (s32 k = 0; k < 2; ++k) {
      // Same scheme as cached_text: create once, recreate if the process has gone, and recolour on
      // every paint.
      if (!w->skillName[k] || !existProcess(w->skillName[k]))
        w->skillName[k] = S_CHRFNT_SjisPrint(self, 0, black, "%s", row[k * 9], xs[k], 393.0f, 0.0f, 187.0f, 1.0f);
      M_CHRFNT_SetRgba(w->skillName[k], black);
    }
  }
  const u32 white = H_PcStuColour(4, w->fade);
  S_NumFontPrint(0, white, "%d", l0, 286.0f, 376.0f, 187.0f, 0.0f);
  S_NumFontPrint(0, white, "%d", l1, 402.0f, 376.0f, 187.0f, 0.0f);
  S_NumFontPrint(0, black, "%d", l0 + 1, 305.0f, 415.0f, 187.0f, 0.0f);
}

}  // namespace

// Paints one frame of the page. It does nothing when the record is not a live status screen,
// because H_PcStuWork then gives null. Apart from the kept texts, everything is printed again on
// each call, so the screen has to call it in every mode where the page should be visible.
void H_PcStuDrawCom(ProcessRecord* screen) {
  PcStuWork* w = H_PcStuWork(screen);
  if (!w) return;
  profile_fields(screen, w);
  H_PcStuAllAcaDraw(w);
  H_PcStuAllParamDraw(w);
  if (w->chara == PC) {
    H_PcStuBonusDraw(w);
    H_PcStuExpDraw(w);
  } else {
    buddy_block(screen, w);
  }
}

// ---- The cursor ----

namespace {

// The cursor's states are 0 for not yet shown, 1 for at rest and 2 for gliding. The sprite is made
// on the first run, not in the start function, so the cursor does not report rest before then.
ProcWord H_PcStuCurDraw(ProcessRecord* self) {
  auto* c = static_cast<PcStuCurWork*>(self->data);
  switch (c->state) {
    case 0:
      c->sprite = H_CreateBlbrd(3, 0, c->x, c->y, BLBRD_PLAY_LOOP, c->depth);
      c->state = 1;
      break;
    case 2: {
      ++c->frames;
      // Here left is the full length of the glide and frames counts up to it. With 10 frames, the
      // fifth puts the cursor halfway between start and target.
      const f32 k = f32(c->frames) / f32(c->left);
      c->x = c->sx + k * (c->tx - c->sx);
      c->y = c->sy + k * (c->ty - c->sy);
      // Sets the target exactly instead of trusting the rounded interpolation; H_MovePcStuCurDraw
      // later compares x for equality.
      if (c->frames >= c->left) c->x = c->tx, c->y = c->ty, c->state = 1;
      break;
    }
    default: break;
  }
  if (c->sprite) c->sprite->x = c->x, c->sprite->y = c->y;
  return PROC_CONTINUE;
}

// Clearing data after the free makes a second call return at the null test.
void H_PcStuCurDrawDell(ProcessRecord* self) {
  auto* c = static_cast<PcStuCurWork*>(self->data);
  if (!c) return;
  H_DestroyBlbrd(c->sprite);
  custom_free(c);
  self->data = nullptr;
}

// Checks the procedure as well as existence before the cast, so a record that runs something else
// is never read as a cursor.
PcStuCurWork* cur_work(ProcessRecord* p) {
  return p && existProcess(p) && p->proc == H_PcStuCurDraw ? static_cast<PcStuCurWork*>(p->data) : nullptr;
}

}  // namespace

ProcessRecord* start_H_PcStuCurDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth) {
  auto* c = static_cast<PcStuCurWork*>(custom_calloc(1, sizeof(PcStuCurWork), MEM_CATEGORY_GAME, "h_pcstu.c", __LINE__));
  if (!c) return nullptr;
  // Start and target equal the position, so the cursor is at rest where it was made; the zeroed
  // memory supplies state 0.
  c->x = c->sx = c->tx = x;
  c->y = c->sy = c->ty = y;
  c->depth = depth;
  ProcessRecord* p = regProcess__(parent, 2113, "H_PcStuCurDraw", H_PcStuCurDraw, H_PcStuCurDrawDell, c);
  // Without a process no destructor will run, so the work is freed here and null is returned.
  if (!p) custom_free(c);
  return p;
}

s32 H_SyncPcStuCurDraw(ProcessRecord* cursor) {
  PcStuCurWork* c = cur_work(cursor);
  return c && c->state == 1 ? 1 : 0;
}

void H_MovePcStuCurDraw(ProcessRecord* cursor, f32 x, f32 y) {
  PcStuCurWork* c = cur_work(cursor);
  if (!c) return;
  // The glide starts from the present position, even if an earlier one had not arrived.
  c->sx = c->x, c->sy = c->y;
  c->tx = x, c->ty = y;
  // A step within a column keeps x and takes 5 frames; a change of column takes 10.
  c->left = x == c->sx ? 5 : 10;
  c->frames = 0;
  c->state = 2;
}

// ---- The screen ----

namespace {

// The two dialog texts for leaving with uncommitted points: first the hint that START makes them
// effective, then the question whether to leave.
const char* const NoticeMsg = "＠改行割り振ったボーナスポイントを＠改行＠改行有効にするにはSTARTボタンを＠改行＠改行押してください。"_sj;
const char* const LeaveMsg = "＠改行このままプロフィール画面を＠改行＠改行抜けますか？"_sj;

// One sprite of the page layout, in page coordinates that build_page converts with lx and ly. A
// group of -1 ends a list.
struct LayRow {
  s32 group, anim;
  f32 depth, x, y;
};
const LayRow player_lay[] = {
    {3, 1, 188, 265, 370}, {3, 3, 187, 472, 374}, {0, 6, 187, 463, 374}, {0, 9, 187, 454, 395},
    {0, 7, 187, 479, 393}, {0, 4, 187, 466, 413}, {-1, 0, 0, 0, 0},
};
const LayRow buddy_lay[] = {{3, 2, 188, 265, 370}, {0, 3, 187, 396, 413}, {-1, 0, 0, 0, 0}};

using RealGet = s32 (*)(u16);
using Set = void (*)(u16, s32);
// The three subject tables run in parallel: index i is row i of the page, in aca_acaValue order
// throughout. Reordering one without the others would write one subject's points into another.
const RealGet aca_real[16] = {St_GetRealParamJapanese,   St_GetRealParamMathematical, St_GetRealParamPhysical,
                              St_GetRealParamHistory,    St_GetRealParamEarth,        St_GetRealParamNE,
                              St_GetRealParamBiology,    St_GetRealParamChemistry,    St_GetRealParamEnglish,
                              St_GetRealParamGymnastics, St_GetRealParamInsurance,    St_GetRealParamTechnology,
                              St_GetRealParamPreparation, St_GetRealParamMusic,       St_GetRealParamFineArt,
                              St_GetRealParamTheory};
const RealGet aca_eff[16] = {St_GetParamJapanese,   St_GetParamMathematical, St_GetParamPhysical, St_GetParamHistory,
                             St_GetParamEarth,      St_GetParamNE,           St_GetParamBiology,  St_GetParamChemistry,
                             St_GetParamEnglish,    St_GetParamGymnastics,   St_GetParamInsurance,
                             St_GetParamTechnology, St_GetParamPreparation,  St_GetParamMusic,    St_GetParamFineArt,
                             St_GetParamTheory};
const Set aca_set[16] = {St_SetParamJapanese,   St_SetParamMathematical, St_SetParamPhysical, St_SetParamHistory,
                         St_SetParamEarth,      St_SetParamNE,           St_SetParamBiology,  St_SetParamChemistry,
                         St_SetParamEnglish,    St_SetParamGymnastics,   St_SetParamInsurance, St_SetParamTechnology,
                         St_SetParamPreparation, St_SetParamMusic,       St_SetParamFineArt,  St_SetParamTheory};
// As with the subjects, the three parameter tables share one row order, which is also the order
// drawn by H_PcStuAllParamDraw.
const RealGet par_real[7] = {St_GetRealParamPower,   St_GetRealParamInteli,    St_GetRealParamHp,   St_GetRealParamMp,
                             St_GetRealParamInsight, St_GetRealParamIntuition, St_GetRealParamQuick};
const RealGet par_eff[7] = {St_GetParamPower,   St_GetParamInteli,    St_GetParamHp,   St_GetParamMp,
                            St_GetParamInsight, St_GetParamIntuition, St_GetParamQuick};
const Set par_set[7] = {St_SetParamPower,   St_SetParamInteli,    St_SetParamHp,   St_SetParamMp,
                        St_SetParamInsight, St_SetParamIntuition, St_SetParamQuick};

// Ends the process if it still runs and clears the caller's handle, so calling it again on the
// same handle is harmless.
void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

f32 cur_x(const PcStuWork* w) { return lx(w, w->column == 0 ? 96.0f : 352.0f); }
// Row spacing matches the painters, 23 for parameters and 21 for subjects. The cursor sits 14
// above a parameter and 16 above a subject: parameter row 2 gives 178 + 46 = 224 on the page.
f32 cur_y(const PcStuWork* w) {
  const s32 r = w->row[w->column];
  return ly(w, w->column == 0 ? f32(178 + 23 * r) : f32(14 + 21 * r));
}

void name_canvases(ProcessRecord* self, PcStuWork* w) {
  static const f32 pos[4][2] = {{129, 48}, {198, 48}, {116, 31}, {189, 31}};
  const u32 black = H_PcStuColour(0, w->fade);
  for (s32 k = 0; k < 4; ++k) {
    // Ends the previous canvas first, so the function can run again after the buddy screen without
    // leaving doubles. New canvases take the colour of the present fade.
    end_proc(w->name[k]);
    w->name[k] = S_CHRFNT_CreateCanvas(self, k < 2 ? 0 : 1, 0, black, lx(w, pos[k][0]), ly(w, pos[k][1]), 256, 256, 0, 0,
                                       186, 1, 1, 1, 1);
    if (w->chara == PC) {
      switch (k) {
        case 0: S_CHRFNT_AddLNamePrint(w->name[k]); break;
        case 1: S_CHRFNT_AddFNamePrint(w->name[k]); break;
        case 2: S_CHRFNT_AddLNameRubiPrint(w->name[k]); break;
        default: S_CHRFNT_AddFNameRubiPrint(w->name[k]); break;
      }
    } else {
      const s32 n = w->chara & 0x7FFF;
      // Pieces 0 and 1 are the name and 2 and 3 its reading. A number beyond the table, or a null
      // piece, leaves that canvas blank.
      if (n < CALL_CHARA_ROWS && CallCharaName[n][k]) S_CHRFNT_AddSjisPrint(w->name[k], "%s", CallCharaName[n][k]);
    }
  }
}
void end_names(PcStuWork* w) {
  for (auto& n : w->name) end_proc(n);
}
void names_colour(PcStuWork* w) {
  for (auto* n : w->name)
    if (n && existProcess(n)) M_CHRFNT_SetRgba(n, H_PcStuColour(0, w->fade));
}

void sprite_alpha(BlbrdSprite* s, s32 a) {
  if (!s) return;
  for (auto& c : s->fade) c.a = u8(a);
}

void build_page(ProcessRecord* self, PcStuWork* w) {
  const LayRow* rows = w->chara == PC ? player_lay : buddy_lay;
  // Slot 0 belongs to the panel, which is already on screen. Layout rows may use slots 1 to 19, as
  // 20 and 21 are filled below.
  s32 slot = 1;
  for (s32 i = 0; i < 20 && rows[i].group != -1 && slot < 20; ++i, ++slot)
    w->sprite[slot] = H_CreateBlbrd(rows[i].group, rows[i].anim, lx(w, rows[i].x), ly(w, rows[i].y), BLBRD_PLAY_LOOP,
                                    rows[i].depth);
  w->sprite[20] = H_CreateBlbrd(3, 4, lx(w, 49), ly(w, -10), BLBRD_PLAY_LOOP, 184.5f);
  const s32 n = w->chara & 0x7FFF;
  // The animation is 35 plus the buddy number, so buddy 5 gets 40; buddy 26 is the exception and
  // shares 37 with buddy 2.
  w->sprite[21] = H_CreateBlbrd(3, 35 + (n == 26 ? 2 : n), lx(w, 10), ly(w, 17), BLBRD_PLAY_LOOP, 185);
  name_canvases(self, w);
  // Starts at 1 so that the panel, already opaque, is not faded in a second time.
  for (s32 k = 1; k < PCSTU_SPRITES; ++k)
    if (w->sprite[k]) __startH_BlbrdFadeInDraw(self, w->sprite[k], 0);
}

// Uncommitted points go back to their pools.
void return_points(PcStuWork* w) {
  // Allotments are cleared while they are summed, so a second call, such as the one from the
  // destructor after leaving by the dialog, gives nothing back twice.
  s32 skill = 0, bonus = 0;
  for (s32 i = 0; i < 16; ++i) skill += w->acaAllot[i], w->acaAllot[i] = 0;
  for (s32 i = 0; i < 7; ++i) bonus += w->parAllot[i], w->parAllot[i] = 0;
  if (skill) St_SetSkillBonus(PC, s16(St_GetSkillBonus(PC) + skill));
  if (bonus) St_SetBonus(PC, s16(St_GetBonus(PC) + bonus));
}
bool any_allotted(const PcStuWork* w) {
  for (s32 i = 0; i < 16; ++i)
    if (w->acaAllot[i]) return true;
  for (s32 i = 0; i < 7; ++i)
    if (w->parAllot[i]) return true;
  return false;
}

void commit(PcStuWork* w) {
  // Has to be asked before the loops below clear the allotments; it decides whether the sound is
  // played.
  const bool any = any_allotted(w);
  // The pools were already charged by allot, so folding the points into the values completes the
  // purchase. With the allotments at zero, return_points can no longer refund them.
  for (s32 i = 0; i < 16; ++i) w->acaValue[i] = s16(w->acaValue[i] + w->acaAllot[i]), w->acaAllot[i] = 0;
  for (s32 i = 0; i < 7; ++i) w->parValue[i] += w->parAllot[i], w->parAllot[i] = 0;
  if (any) ReqSe(18);
  // The setters run for every row, changed or not, and receive the values without modifiers.
  for (s32 i = 0; i < 16; ++i) aca_set[i](PC, w->acaValue[i]);
  for (s32 i = 0; i < 7; ++i) par_set[i](PC, w->parValue[i]);
}

bool allot(PcStuWork* w) {
  const s32 r = w->row[w->column];
  if (w->column == 0) {
    // The limit of 99 counts committed and allotted points together, so it cannot be passed by
    // allotting in several goes.
    if (w->parValue[r] + w->parAllot[r] >= 99 || St_GetBonus(PC) <= 0) return false;
    // The point leaves the pool at once and is held in the allotment until commit keeps it or
    // return_points gives it back.
    St_SetBonus(PC, s16(St_GetBonus(PC) - 1));
    ++w->parAllot[r];
  } else {
    // A subject stops at 30, the last grade in h_stu_param.
    if (w->acaValue[r] + w->acaAllot[r] >= 30 || St_GetSkillBonus(PC) <= 0) return false;
    St_SetSkillBonus(PC, s16(St_GetSkillBonus(PC) - 1));
    ++w->acaAllot[r];
  }
  return true;
}
bool take_back(PcStuWork* w) {
  const s32 r = w->row[w->column];
  if (w->column == 0) {
    // Tests the allotment, not the value, so points already committed cannot be taken back.
    if (!w->parAllot[r]) return false;
    --w->parAllot[r];
    St_SetBonus(PC, s16(St_GetBonus(PC) + 1));
  } else {
    if (!w->acaAllot[r]) return false;
    --w->acaAllot[r];
    St_SetSkillBonus(PC, s16(St_GetSkillBonus(PC) + 1));
  }
  return true;
}

void browse_player(PcStuWork* w) {
  // Input waits until the cursor is at rest. This also holds back moves before its first run, when
  // its sprite does not exist yet.
  if (!H_SyncPcStuCurDraw(w->cursor)) return;
  // The chain below handles one action per frame, earlier branches first. Commands use fresh
  // presses; the direction keys use the repeat, so holding them goes on.
  const u16 prs = padinfo[0].pressed, rep = padinfo[0].repeat;
  bool moved = false;
  // Opens the buddy screen. Points still allotted stay so and are there on return.
  if (prs & PAD_R2) {
    ReqSe(39);
    w->mode = 20;
  } else if (prs & PAD_START) {
    commit(w);
  } else if (prs & PAD_CROSS) {
    ReqSe(2);
    // With uncommitted points the dialog comes first; otherwise the screen closes directly.
    w->mode = any_allotted(w) ? 11 : 9;
  } else if ((prs & PAD_R1) && w->column == 0) {
    w->column = 1, moved = true;
    ReqSe(0);
  } else if ((prs & PAD_L1) && w->column == 1) {
    w->column = 0, moved = true;
    ReqSe(0);
  } else if (rep & PAD_UP) {
    if (w->row[w->column] > 0) --w->row[w->column], moved = true, ReqSe(0);
  } else if (rep & PAD_DOWN) {
    // The last row is 6 for the parameters and 15 for the subjects. Each column remembers its own
    // row when the other is chosen.
    if (w->row[w->column] < (w->column == 0 ? 6 : 15)) ++w->row[w->column], moved = true, ReqSe(0);
  } else if (rep & PAD_LEFT) {
    if (take_back(w)) ReqSe(11);
  } else if (rep & PAD_RIGHT) {
    if (allot(w)) ReqSe(10);
  }
  if (moved) H_MovePcStuCurDraw(w->cursor, cur_x(w), cur_y(w));
}

void skill_panel_open(ProcessRecord* self, PcStuWork* w) {
  const char* const* row = buddy_skill(w->chara & 0x7FFF);
  const s32 l0 = St_GetBuddySkillLv(w->chara, 0), l1 = St_GetBuddySkillLv(w->chara, 1);
  w->skillPanel = H_CreateBlbrd(3, 34, 256, 224, BLBRD_PLAY_LOOP, 184);
  if (!row) return;
  // Levels are held within 1 to 8 because they serve as row indices: level 3 reads entry 3 for the
  // first skill and entry 12 for the second. An index of 0 would show the name in place of the
  // text.
  const s32 a = l0 < 1 ? 1 : l0 > 8 ? 8 : l0, p = l1 < 1 ? 1 : l1 > 8 ? 8 : l1;
  w->skillText[0] = S_CHRFNT_SjisPrint(self, 0, 0xFF000000u, "%s", row[0], 84.0f, 161.0f, 0.0f, 183.0f, 1.0f);
  w->skillText[1] = S_CHRFNT_SjisPrint(self, 0, 0xFF000000u, "%s", row[a], 203.0f, 135.0f, 0.0f, 183.0f, 1.0f);
  w->skillText[2] = S_CHRFNT_SjisPrint(self, 0, 0xFF000000u, "%s", row[9], 84.0f, 261.0f, 0.0f, 183.0f, 1.0f);
  w->skillText[3] = S_CHRFNT_SjisPrint(self, 0, 0xFF000000u, "%s", row[9 + p], 203.0f, 235.0f, 0.0f, 183.0f, 1.0f);
}
void skill_panel_close(PcStuWork* w) {
  for (auto& t : w->skillText) end_proc(t);
  H_DestroyBlbrd(w->skillPanel);
  w->skillPanel = nullptr;
}

// Modes in which the page is on screen. It is asked after the switch, so it sees the mode just
// entered: once a fade-out moves on to 18 or 22, the page is no longer painted. A new mode that
// shows the page has to be added here.
bool paints(u16 mode) {
  return (mode >= 6 && mode <= 9) || (mode >= 11 && mode <= 14) || mode == 16 || mode == 17 || mode == 20 ||
         mode == 21 || mode == 25 || mode == 26 || mode == 27;
}

// Modes 0 to 7 open the screen: load, slide, grow, build, fade in. Mode 8 takes input. From there
// 9 and 16 to 19 close it, 11 to 14 ask about uncommitted points, 20 to 25 visit the buddy screen,
// and 26 and 27 show the skill panel. Each run handles one mode, and a mode set in the switch is
// carried out on the next run.
ProcWord H_PcStuDraw(ProcessRecord* self) {
  auto* w = static_cast<PcStuWork*>(self->data);
  BlbrdSprite* panel = w->sprite[0];
  switch (w->mode) {
    case 0:
      for (s32 i = 0; i < 16; ++i) {
        w->acaValue[i] = s16(aca_real[i](w->chara));
        // The modifier is the effective value less the real one; for a buddy it stays at the zero
        // of the allocation. It is taken once here and is not worked out again after a commit.
        if (w->chara == PC) w->acaMod[i] = s16(aca_eff[i](PC) - w->acaValue[i]);
      }
      for (s32 i = 0; i < 7; ++i) {
        w->parValue[i] = par_real[i](w->chara);
        if (w->chara == PC) w->parMod[i] = par_eff[i](PC) - w->parValue[i];
      }
      _H_SetupBlbrdFile(0, "h_pcstu.c", __LINE__);
      _H_SetupBlbrdFile(3, "h_pcstu.c", __LINE__);
      // Tells the destructor that both sprite groups were requested and have to be released.
      w->groups = 1;
      w->mode = 1;
      break;
    case 1:
      // No sprite is made until both groups have finished loading.
      if (H_ChkSetupEndBlbrd(0) == 1 && H_ChkSetupEndBlbrd(3) == 1) w->mode = 2;
      break;
    case 2:
      w->px = 511, w->py = 224;
      w->sprite[0] = panel = H_CreateBlbrd(3, 5, w->px, w->py, BLBRD_PLAY_LOOP, 189);
      if (panel) panel->scaleX = panel->scaleY = 0.7f;
      sprite_alpha(panel, 0);
      w->timer = 0;
      w->mode = 3;
      break;
    case 3:
      ++w->timer;
      // Slides from 511 to 256 in ten runs. The division is in integers, so the first step moves
      // 25, to 486, and the tenth 255.
      w->px = 511.0f - f32(255 * w->timer / 10);
      sprite_alpha(panel, 255 * w->timer / 10);
      if (w->timer >= 10) w->px = 256, w->mode = 4;
      break;
    case 4:
      w->timer = 0;
      w->mode = 5;
      break;
    case 5:
      ++w->timer;
      if (panel) panel->scaleX = panel->scaleY = 0.7f + 0.3f * f32(w->timer) / 10.0f;
      if (w->timer >= 10) w->mode = 6, w->timer = 0;
      break;
    case 6:
      build_page(self, w);
      w->fade = 0;
      w->mode = 7;
      break;
    case 7:
      if (w->fade < 30) ++w->fade;
      names_colour(w);
      if (w->fade >= 30) {
        // The cursor appears once the fade-in is complete, and only on the player's page.
        if (w->chara == PC) w->cursor = start_H_PcStuCurDraw(self, cur_x(w), cur_y(w), 186);
        w->mode = 8;
      }
      break;
    case 8:
      if (w->chara == PC) browse_player(w);
      else if (padinfo[0].pressed & PAD_SQUARE) ReqSe(36), w->mode = 26;
      else if (padinfo[0].pressed & PAD_CROSS) ReqSe(2), w->mode = 9;
      break;
    case 9:
      w->mode = 16;
      break;
    case 11:
      w->dialog = startH_MsgDialogDraw(self, 0, 0, NoticeMsg, 159);
      w->mode = 12;
      break;
    case 12:
      if (H_SyncMsgDialog(w->dialog)) w->mode = 13;
      break;
    case 13:
      // Reuses the open dialog, replacing the hint with the question.
      H_ChgMsgMsgDialog(w->dialog, LeaveMsg, 1);
      w->mode = 14;
      break;
    case 14:
      if (!H_SyncMsgDialog(w->dialog)) break;
      // Choice 0 confirms leaving, so the points return to their pools before the screen closes.
      // The other choice goes back to browsing with the allotments untouched.
      if (H_GetCurMsgDialog(w->dialog) == 0) {
        return_points(w);
        w->mode = 9;
      } else {
        w->mode = 8;
      }
      H_FrameOutMsgDialog(w->dialog);
      w->dialog = nullptr;
      break;
    case 16:
      // Slot 0 is passed over because the panel leaves later, in mode 19.
      for (s32 k = 1; k < PCSTU_SPRITES; ++k)
        if (w->sprite[k]) __startH_BlbrdFadeInDraw(self, w->sprite[k], 1);
      end_proc(w->cursor);
      w->mode = 17;
      break;
    case 17:
      if (w->fade > 0) --w->fade;
      names_colour(w);
      if (w->fade <= 0) end_names(w), w->mode = 18;
      break;
    case 18:
      w->timer = 0;
      w->mode = 19;
      break;
    case 19:
      ++w->timer;
      // Ends on the tenth run without drawing it; the last position shown is that of the ninth,
      // 256 + 229 = 485.
      if (w->timer >= 10) return PROC_END;
      w->px = 256.0f + f32(255 * w->timer / 10);
      sprite_alpha(panel, 255 - 255 * w->timer / 10);
      if (panel) panel->scaleX = panel->scaleY = 1.0f - 0.3f * f32(w->timer) / 10.0f;
      break;
    case 20:
      // The cursor and names are ended here and made again in mode 25, whereas the sprites stay
      // and are merely made transparent.
      end_proc(w->cursor);
      end_names(w);
      w->mode = 21;
      break;
    case 21:
      if (w->fade > 0) --w->fade;
      // Alpha is set by hand from the fade, so the same sprites can be brought back the same way
      // in mode 25.
      for (s32 k = 1; k < PCSTU_SPRITES; ++k) sprite_alpha(w->sprite[k], 255 * w->fade / 30);
      if (w->fade <= 0) w->mode = 22;
      break;
    case 22:
      w->buddyScreen = startH_DispBuddyDraw(self);
      w->mode = 23;
      break;
    case 23:
      // Waits while the buddy screen lives and has not reported its end. A screen that failed to
      // start or has already gone does not hold this one up.
      if (w->buddyScreen && existProcess(w->buddyScreen) && !syncH_BuddyChoiceDraw(w->buddyScreen)) break;
      end_proc(w->buddyScreen);
      w->mode = 24;
      break;
    case 24:
      w->mode = 25;
      break;
    case 25:
      if (w->fade < 30) ++w->fade;
      for (s32 k = 1; k < PCSTU_SPRITES; ++k) sprite_alpha(w->sprite[k], 255 * w->fade / 30);
      if (w->fade >= 30) {
        // Names return after the fade is full, so they appear at once in full colour. The cursor
        // comes back at the remembered column and row.
        name_canvases(self, w);
        w->cursor = start_H_PcStuCurDraw(self, cur_x(w), cur_y(w), 186);
        w->mode = 8;
      }
      break;
    case 26:
      skill_panel_open(self, w);
      w->mode = 27;
      break;
    case 27: {
      const s32 l0 = St_GetBuddySkillLv(w->chara, 0), l1 = St_GetBuddySkillLv(w->chara, 1);
      S_NumFontPrint(1, 0xFF000000u, "%d", l0 + 1, 110.0f, 180.0f, 183.0f, 0.0f);
      S_NumFontPrint(0, 0xFFFFFFFFu, "%d", l0, 99.0f, 142.0f, 183.0f, 0.0f);
      S_NumFontPrint(0, 0xFFFFFFFFu, "%d", l1, 99.0f, 242.0f, 183.0f, 0.0f);
      if (padinfo[0].pressed & (PAD_CROSS | PAD_SQUARE)) {
        ReqSe(2);
        skill_panel_close(w);
        w->mode = 8;
      }
      break;
    }
    default: break;
  }
  // Applied after the switch so that a position set in this run shows in the same frame, including
  // for a panel just made in mode 2.
  if (panel) panel->x = w->px, panel->y = w->py;
  if (paints(w->mode)) H_PcStuDrawCom(self);
  return PROC_CONTINUE;
}

void H_PcStuDrawDell(ProcessRecord* self) {
  auto* w = static_cast<PcStuWork*>(self->data);
  if (!w) return;
  // A screen ended from outside keeps no point away from its pool.
  if (w->chara == PC) return_points(w);
  for (auto& s : w->sprite) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->skillPanel);
  // A screen ended before mode 0 ran has requested no groups and releases none.
  if (w->groups) {
    _H_ReleaseBlbrdFile(0, "h_pcstu.c", __LINE__);
    _H_ReleaseBlbrdFile(3, "h_pcstu.c", __LINE__);
  }
  H_SetFadeType(1);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Gives null for a null, ended or foreign record, so callers can pass a handle they have kept
// without knowing whether the screen still runs.
PcStuWork* H_PcStuWork(ProcessRecord* screen) {
  return screen && existProcess(screen) && screen->proc == H_PcStuDraw ? static_cast<PcStuWork*>(screen->data) : nullptr;
}

// Allocates zeroed work, which starts the screen in mode 0 with no points allotted; nothing is
// loaded until the process first runs. The work belongs to the process and is freed by
// H_PcStuDrawDell, or right here if registration fails.
ProcessRecord* start_H_PcStuDraw(ProcessRecord* parent, u16 character) {
  auto* w = static_cast<PcStuWork*>(custom_calloc(1, sizeof(PcStuWork), MEM_CATEGORY_GAME, "h_pcstu.c", __LINE__));
  if (!w) return nullptr;
  w->chara = character;
  w->px = 256, w->py = 224;
  ProcessRecord* p = regProcess__(parent, 2113, "H_StatusDraw", H_PcStuDraw, H_PcStuDrawDell, w);
  if (!p) custom_free(w);
  return p;
}

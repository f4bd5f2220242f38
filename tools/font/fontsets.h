// The character sets of the system's fonts: which Shift-JIS codes each code dictionary holds, in
// ascending order. Shared by the font generator; the counts and the places of the fallback glyph and
// of the vertical forms are fixed by the text system:
//   system 5,146 codes (glyph 6 is "："), ruby 319, adventure 2,560 (vertical forms of glyphs 1-33 at
//   349-381), name entry 5,155 (vertical forms of glyphs 1-38 at 372-409); every other font's glyph 6
//   is "；", and every dictionary starts with the full-width space.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fontsets {

struct Pair {
  std::uint32_t cp;
  std::uint16_t code;
};
inline const Pair kTable[] = {
#include "platform/text/cp932_table.inc"
};

// Shift-JIS code -> Unicode code point for every double-byte code of the table.
inline const std::map<std::uint16_t, std::uint32_t>& sjis_to_cp() {
  static const std::map<std::uint16_t, std::uint32_t> m = [] {
    std::map<std::uint16_t, std::uint32_t> r;
    for (const Pair& p : kTable)
      if (p.code > 0xFF) r.emplace(p.code, p.cp);
    return r;
  }();
  return m;
}

inline std::vector<std::uint16_t> range(std::uint16_t lo, std::uint16_t hi) {
  std::vector<std::uint16_t> v;
  for (auto& [code, cp] : sjis_to_cp())
    if (code >= lo && code <= hi) v.push_back(code);
  return v;
}

// Kanji the system's own texts use (default names, control words, dialogs, menus), kept in every
// font that has kanji whatever their place in the code order.
inline const char* const kRequiredKanji =
    "汐坂澪司苗読全名漢改行終端虚字前半空読"
    "一二三四五六七八九十百千万円日月火水木金土年時分秒今回次前後左右上下中外内大小"
    "新続開始終了決定取消戻保存記録読込削除選択確認設定変更入力出力名前苗字性別男女"
    "道具武器防装備薬品素材合成調合売買店主所持金額数量価格体力気精神攻撃守速運命中"
    "回避状態異常毒麻痺睡眠混乱石化死亡戦闘勝利敗北逃走経験値階層地図扉鍵宝箱罠敵味方"
    "仲間依頼報酬信頼評価順位掲示板手紙文書用語辞典情報助言部屋自由移動話会見聞感情"
    "私僕俺君彼彼女先生学校教室授業放課家族父母兄弟姉妹友達朝昼夜夕方明暗光影闇色赤青"
    "黄緑白黒何誰所事物人心思想言葉声音楽歌夢現実世界空海山川森街町村駅電車車道路";

// Decodes UTF-8 into code points.
inline std::vector<std::uint32_t> utf8(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    std::uint32_t cp = n ? (c & (0x3F >> n)) : c;
    ++i;
    for (int k = 0; k < n && i < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

inline std::uint16_t code_of(std::uint32_t cp) {
  for (const Pair& p : kTable)
    if (p.cp == cp) return p.code;
  return 0;
}

struct Layout {
  std::vector<std::uint16_t> codes;  // ascending
  int vert_first = -1;               // glyph index of the first vertical form, -1 for none
  int vert_count = 0;
  std::vector<std::uint16_t> vert_codes;  // the codes whose glyphs are vertical forms
};

// Punctuation of row 1 after the space; without "．" in the fonts whose glyph 6 is "；".
inline std::vector<std::uint16_t> punctuation(bool with_period) {
  std::vector<std::uint16_t> v;
  for (std::uint16_t c : range(0x8141, 0x81FC))
    if (with_period || c != 0x8144) v.push_back(c);
  return v;
}

// Rare kanji of the first rows that the adventure font leaves out, so that the small forms of the
// message texts fit in its fixed count and the kanji after them stay in.
inline const char* const kRareKanji = "唖娃姶逢穐渥葦芦鯵斡姐虻飴絢鮎或粟袷按鞍庵夷畏";

inline std::vector<std::uint16_t> kanji(size_t want, bool leave_rare = false) {
  std::set<std::uint16_t> chosen, rare;
  for (std::uint32_t cp : utf8(kRequiredKanji))
    if (std::uint16_t c = code_of(cp); c >= 0x889F) chosen.insert(c);
  if (leave_rare)
    for (std::uint32_t cp : utf8(kRareKanji)) rare.insert(code_of(cp));
  for (std::uint16_t c : range(0x889F, 0xEAA4)) {
    if (chosen.size() >= want) break;
    if (!rare.count(c)) chosen.insert(c);
  }
  if (chosen.size() != want) throw std::runtime_error("not enough kanji");
  return {chosen.begin(), chosen.end()};
}

// The codes the message texts turn their small kana and bars into before they print them (the small
// kana of a message line become lowercase Cyrillic, those of a ruby reading uppercase Greek), with the
// character each one is drawn as. `vertical` marks the small kana, which stand at the upper right of
// their cell in a column.
struct SmallForm {
  std::uint16_t code;
  std::uint32_t cp;
  bool vertical;
};
inline std::vector<SmallForm> small_forms(bool ruby) {
  static const std::uint32_t kKana[22] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085,
                                          0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                                          0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6};
  // а б в г д е ё ж з и й к л м н о п р с т у ф, and Β to Ψ (U+03A2 is no letter).
  static const std::uint32_t kCyrillic[22] = {0x430, 0x431, 0x432, 0x433, 0x434, 0x435, 0x451, 0x436,
                                              0x437, 0x438, 0x439, 0x43A, 0x43B, 0x43C, 0x43D, 0x43E,
                                              0x43F, 0x440, 0x441, 0x442, 0x443, 0x444};
  static const std::uint32_t kGreek[22] = {0x392, 0x393, 0x394, 0x395, 0x396, 0x397, 0x398, 0x399,
                                           0x39A, 0x39B, 0x39C, 0x39D, 0x39E, 0x39F, 0x3A0, 0x3A1,
                                           0x3A3, 0x3A4, 0x3A5, 0x3A6, 0x3A7, 0x3A8};
  std::vector<SmallForm> out;
  for (int i = 0; i < 22; ++i) out.push_back({code_of(ruby ? kGreek[i] : kCyrillic[i]), kKana[i], true});
  // The bars: a message line's "─" and "―" become "│"; a reading's "｜", "ー" and "│" become "Ω".
  if (ruby) out.push_back({code_of(0x3A9), 0xFF5C, false});
  else out.push_back({code_of(0x2502), 0x2502, false});
  for (const SmallForm& f : out)
    if (!f.code) throw std::runtime_error("a small form's code is not in the table");
  return out;
}

// A font of `total` codes: the space, `slots` punctuation marks at glyphs 1.., kana and Latin, row 1
// symbols up to `before` codes, then `slots` codes of row 4 (Cyrillic, unused by the texts) that hold
// the vertical forms, then the small forms of the message texts (`small`: those of the lines, or with
// `ruby` those of the readings, which stand before the row 1 symbols), then kanji.
inline Layout build(size_t total, size_t before, size_t slots, bool with_period, bool with_kanji = true,
                    bool small = false, bool ruby = false) {
  Layout L;
  std::set<std::uint16_t> head;
  head.insert(0x8140);
  std::vector<std::uint16_t> punct = punctuation(with_period);
  for (size_t i = 0; i < slots && i < punct.size(); ++i) head.insert(punct[i]);
  for (auto r : {range(0x824F, 0x8258), range(0x8260, 0x8279), range(0x829F, 0x82F1), range(0x8340, 0x8396),
                 std::vector<std::uint16_t>{0x839F}, range(0x8281, 0x829A)})
    for (std::uint16_t c : r)
      if (head.size() < before) head.insert(c);
  if (ruby)
    for (const SmallForm& f : small_forms(true)) head.insert(f.code);
  for (std::uint16_t c : punct)
    if (head.size() < before) head.insert(c);
  for (std::uint16_t c : range(0x83A0, 0x83D6))
    if (head.size() < before) head.insert(c);
  if (head.size() != before) throw std::runtime_error("head set too small");
  L.codes.assign(head.begin(), head.end());
  if (slots) {
    std::vector<std::uint16_t> cyr = range(0x8440, 0x8491);
    L.vert_first = int(L.codes.size());
    L.vert_count = int(slots);
    for (size_t i = 0; i < slots; ++i) {
      L.codes.push_back(cyr[i]);
      L.vert_codes.push_back(cyr[i]);
    }
  }
  if (small && !ruby) {
    const size_t at = L.codes.size();
    for (const SmallForm& f : small_forms(false)) L.codes.push_back(f.code);
    std::sort(L.codes.begin() + std::ptrdiff_t(at), L.codes.end());
  }
  if (with_kanji && L.codes.size() < total) {
    std::vector<std::uint16_t> k = kanji(total - L.codes.size(), small && !ruby);
    L.codes.insert(L.codes.end(), k.begin(), k.end());
  }
  if (L.codes.size() != total) throw std::runtime_error("font size mismatch");
  if (!std::is_sorted(L.codes.begin(), L.codes.end())) throw std::runtime_error("codes out of order");
  return L;
}

inline Layout system_font() { return build(5146, 400, 0, true); }
inline Layout ruby_font() { return build(319, 319, 0, false, false, true, true); }
inline Layout adventure_font() { return build(2560, 349, 33, false, true, true); }
inline Layout name_entry_font() { return build(5155, 372, 38, false); }

}  // namespace fontsets

// Text codes: normalisation of raw Shift-JIS strings, control words, glyph look-up and the
// conversions the printers apply before a text is laid out.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/s_font.h"

// Searched in this order: a keyword that is the beginning of a longer one comes after it.
const CtrlCodeRow S_CHRFNT_CtrlCodes[15] = {
    {"苗読全"_sj, S_CODE_LNAME_READ}, {"名読全"_sj, S_CODE_FNAME_READ}, {"苗読１"_sj, S_CODE_LREAD_1ST},
    {"名読１"_sj, S_CODE_FREAD_1ST},  {"苗漢１"_sj, S_CODE_LNAME_1ST},  {"名漢１"_sj, S_CODE_FNAME_1ST},
    {"苗漢読１"_sj, S_CODE_LNAME_1READ}, {"名漢読１"_sj, S_CODE_FNAME_1READ}, {"半空"_sj, S_CODE_HALF_SPACE},
    {"全空"_sj, S_CODE_FULL_SPACE},   {"苗字"_sj, S_CODE_LNAME},      {"名前"_sj, S_CODE_FNAME},
    {"改行"_sj, S_CODE_NEWLINE},      {"終端"_sj, S_CODE_END},        {"虚"_sj, S_CODE_VOID},
};

namespace {

constexpr u16 SJ(const char* s) { return u16((u8(s[0]) << 8) | u8(s[1])); }

bool is_lead(u8 b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

constexpr u16 kAtSign = 0x8197;
constexpr u16 kFullSpace = 0x8140;

// Normalised working copies: a formatted text is at most 256 bytes and a kept text 510, each of
// which at most doubles.
constexpr u32 kNormMax = 1040;

s32 convert(s32 font, u16* out, const char* text, u32 outMax) {
  if (!out || !outMax) return 0;
  u8 norm[kNormMax];
  u32 len = S_SJIS_Str2SjisCodes(text ? text : "", norm, sizeof norm);
  u32 o = 0;
  s32 count = 0;
  const u32 room = outMax - 1;  // the end code always fits
  u32 i = 0;
  while (i + 1 < len + 2 && norm[i] && o < room) {
    u16 unit = u16((norm[i] << 8) | norm[i + 1]);
    if (norm[i + 1] == 0xFF) {
      u16 code = u16(0xFF00 | norm[i]);
      out[o++] = code;
      ++count;
      i += 2;
      for (u32 k = 0; k < S_CtrlParamCount(code) && i + 1 < len && o < room; ++k, i += 2)
        out[o++] = u16(norm[i] | (norm[i + 1] << 8));
      continue;
    }
    if (unit == kFullSpace) {
      out[o++] = S_CODE_FULL_SPACE;
      ++count;
      i += 2;
      continue;
    }
    if (unit == kAtSign) {
      u16 next = i + 3 < len ? u16((norm[i + 2] << 8) | norm[i + 3]) : 0;
      if (next == kAtSign) {
        out[o++] = getFontCode(font, norm + i);
        ++count;
        i += 4;
        continue;
      }
      s32 kw = 0;
      u16 code = i + 2 < len ? sarchCtrlCode(norm + i + 2, &kw) : 0;
      if (code) {
        out[o++] = code;
        ++count;
        i += 2 + u32(kw);
        continue;
      }
      // An at-sign before no keyword prints itself; the rest is read as ordinary characters.
    }
    out[o++] = getFontCode(font, norm + i);
    ++count;
    i += 2;
  }
  // The end code fills the rest: a control code the text cut off before its parameters, skipped
  // with them by a reader, lands on the end again and never on stale codes.
  std::fill(out + o, out + outMax, u16(S_CODE_END));
  return count;
}

}  // namespace

// Full-width forms of the printable ASCII bytes, indexed by byte - 0x20 (entry 0, the space, is
// handled before the table). Lower-case letters and the brackets get their own full-width forms.
const u16 str2SjisConvertDataTable[96] = {
    SJ("　"_sj), SJ("！"_sj), SJ("”"_sj), SJ("＃"_sj), SJ("＄"_sj), SJ("％"_sj), SJ("＆"_sj), SJ("’"_sj),
    SJ("（"_sj), SJ("）"_sj), SJ("＊"_sj), SJ("＋"_sj), SJ("，"_sj), 0x817C,      SJ("．"_sj), SJ("／"_sj),
    SJ("０"_sj), SJ("１"_sj), SJ("２"_sj), SJ("３"_sj), SJ("４"_sj), SJ("５"_sj), SJ("６"_sj), SJ("７"_sj),
    SJ("８"_sj), SJ("９"_sj), SJ("："_sj), SJ("；"_sj), SJ("＜"_sj), SJ("＝"_sj), SJ("＞"_sj), SJ("？"_sj),
    SJ("＠"_sj), SJ("Ａ"_sj), SJ("Ｂ"_sj), SJ("Ｃ"_sj), SJ("Ｄ"_sj), SJ("Ｅ"_sj), SJ("Ｆ"_sj), SJ("Ｇ"_sj),
    SJ("Ｈ"_sj), SJ("Ｉ"_sj), SJ("Ｊ"_sj), SJ("Ｋ"_sj), SJ("Ｌ"_sj), SJ("Ｍ"_sj), SJ("Ｎ"_sj), SJ("Ｏ"_sj),
    SJ("Ｐ"_sj), SJ("Ｑ"_sj), SJ("Ｒ"_sj), SJ("Ｓ"_sj), SJ("Ｔ"_sj), SJ("Ｕ"_sj), SJ("Ｖ"_sj), SJ("Ｗ"_sj),
    SJ("Ｘ"_sj), SJ("Ｙ"_sj), SJ("Ｚ"_sj), SJ("［"_sj), SJ("￥"_sj), SJ("］"_sj), SJ("＾"_sj), SJ("＿"_sj),
    SJ("｀"_sj), SJ("ａ"_sj), SJ("ｂ"_sj), SJ("ｃ"_sj), SJ("ｄ"_sj), SJ("ｅ"_sj), SJ("ｆ"_sj), SJ("ｇ"_sj),
    SJ("ｈ"_sj), SJ("ｉ"_sj), SJ("ｊ"_sj), SJ("ｋ"_sj), SJ("ｌ"_sj), SJ("ｍ"_sj), SJ("ｎ"_sj), SJ("ｏ"_sj),
    SJ("ｐ"_sj), SJ("ｑ"_sj), SJ("ｒ"_sj), SJ("ｓ"_sj), SJ("ｔ"_sj), SJ("ｕ"_sj), SJ("ｖ"_sj), SJ("ｗ"_sj),
    SJ("ｘ"_sj), SJ("ｙ"_sj), SJ("ｚ"_sj), SJ("｛"_sj), SJ("｜"_sj), SJ("｝"_sj), SJ("～"_sj), 0,
};

u32 S_SJIS_Str2SjisCodes(const char* text, u8* out, u32 outSize) {
  if (!out || outSize < 2) return 0;
  const u8* s = reinterpret_cast<const u8*>(text ? text : "");
  u32 o = 0;
  const u32 room = outSize - 2;  // the zero unit always fits
  auto put = [&](u8 a, u8 b) {
    if (o + 2 > room) return false;
    out[o++] = a;
    out[o++] = b;
    return true;
  };
  while (*s) {
    if (s[1] == 0xFF) {
      u8 lo = s[0];
      if (!put(lo, 0xFF)) break;
      s += 2;
      // Parameter units may hold a zero byte; a zero first byte is the string's end, and a unit whose
      // second byte is the terminator is the last one the string holds.
      bool ended = false;
      for (u32 k = 0; k < ((lo >> 6) & 3u); ++k) {
        if (!s[0]) {
          ended = true;
          break;
        }
        if (!put(s[0], s[1])) return o;
        bool last = s[1] == 0;
        s += 2;
        if (last) {
          ended = true;
          break;
        }
      }
      if (ended) break;
      continue;
    }
    if (is_lead(*s)) {
      if (!s[1]) break;  // a lead byte cut off by the end of the string
      if (!put(s[0], s[1])) break;
      s += 2;
      continue;
    }
    u8 b = *s++;
    u16 code = 0;
    if (b == 0x20)
      code = S_CODE_HALF_SPACE;
    else if (b == 0x0A)
      code = S_CODE_NEWLINE;
    else if (b >= 0x21 && b <= 0x7E)
      code = str2SjisConvertDataTable[b - 0x20];
    if (!code) continue;
    bool ok = code >= 0xFF00 ? put(u8(code & 0xFF), 0xFF) : put(u8(code >> 8), u8(code & 0xFF));
    if (!ok) break;
  }
  out[o] = 0;
  out[o + 1] = 0;
  return o;
}

s32 S_SJIS_IsSjisCode(const char* text, s32 n) {
  if (!text || n < 1) return 0;
  const u8* s = reinterpret_cast<const u8*>(text);
  for (s32 i = 1; *s; ++i, ++s) {
    if (is_lead(*s) && s[1]) {
      if (i == n) return 1;
      if (i + 1 == n) return 2;
      ++s;
      ++i;
      continue;
    }
    if (i == n) return 0;
  }
  return 0;
}

u16 sarchCtrlCode(const u8* text, s32* len) {
  for (const CtrlCodeRow& row : S_CHRFNT_CtrlCodes) {
    size_t k = std::strlen(row.keyword);
    if (std::strncmp(reinterpret_cast<const char*>(text), row.keyword, k) == 0) {
      if (len) *len = s32(k);
      return row.code;
    }
  }
  if (len) *len = 0;
  return 0;
}

const u16* const S_FNTUTL_sjisDicData[8] = {
    S_FNTUTL_sys16x18_sjisDicData, S_FNTUTL_rub12x12_sjisDicData, S_FNTUTL_adv24x26_sjisDicData,
    S_FNTUTL_adv24x26_sjisDicData, S_FNTUTL_adv24x26_sjisDicData, S_FNTUTL_adv24x26_sjisDicData,
    S_FNTUTL_sys16x18_sjisDicData, S_FNTUTL_AdvNameEntry_sjisDicData,
};

u16 getFontCode(s32 font, const u8* sjis) {
  if (font < 0 || font > 7) return 0;
  const u16* dic = S_FNTUTL_sjisDicData[font];
  s32 n = dic[0];
  if (!n) return 0;
  const u16* codes = dic + 1;
  u16 key = u16((sjis[0] << 8) | sjis[1]);
  s32 lo = 0, hi = n - 1;
  while (lo <= hi) {
    s32 mid = (lo + hi) / 2;
    if (key == codes[mid]) return u16(mid);
    if (key < codes[mid])
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return 6;
}

u16 cnvertHtoVCode(s32 font, u16 code) {
  if (font >= 2 && font <= 5 && code >= 1 && code <= 33) return u16(349 + code - 1);
  if (font == 7 && code >= 1 && code <= 38) return u16(372 + code - 1);
  return code;
}

s32 S_FONTUTIL_Sjis2IFCode(s32 font, u16* out, const char* text, u32 outMax) {
  return convert(font, out, text, outMax);
}
s32 Y_FONT_SjisCodeConversion(s32 font, u16* out, const char* text, u32 outMax) {
  return convert(font, out, text, outMax);
}

char* S_FONTUTIL_GetRubiNameN(s32 which, char* out, s32 n, u32 outSize) {
  if (!out || !outSize) return out;
  out[0] = 0;
  const char* reading = which == 0 ? St_GetRubiName(0x8000) : St_GetRubi1StName(0x8000);
  if (!reading) return out;
  if (which == 0) std::printf("p=%s\n", reading);
  const u8* r = reinterpret_cast<const u8*>(reading);
  const size_t len = std::strlen(reading);
  auto at = [&](size_t i) { return i + 1 < len && r[i] == 0x81 && r[i + 1] == 0x97; };
  // Part 0 runs from the start, part n from the n-th at-sign; each to the next at-sign or the end.
  size_t start = 0;
  if (n > 0) {
    s32 seen = 0;
    size_t i = 0;
    while (i + 1 < len && !(at(i) && ++seen == n)) i += 2;
    if (i + 1 >= len) return out;
    start = i;
  }
  size_t end = n > 0 ? start + 2 : 0;
  while (end < len && !at(end)) end += 2;
  if (end > len) end = len;
  size_t cnt = end - start;
  if (cnt > outSize - 1) cnt = outSize - 1;
  std::memcpy(out, reading + start, cnt);
  out[cnt] = 0;
  return out;
}

char* Y_ReSpecialRubiFontCheck(char* text) {
  if (!text) return text;
  const char* bar = "ー"_sj;
  const char* alpha = "Α"_sj;
  while (ReAppointWordCheck(text, bar)) {
    size_t len = std::strlen(text);
    size_t i = 0;
    bool found = false;
    while (i < len) {
      const u8 b = u8(text[i]);
      if (is_lead(b) && i + 1 < len) {
        if (text[i] == bar[0] && text[i + 1] == bar[1]) {
          found = true;
          break;
        }
        i += 2;
      } else {
        ++i;
      }
    }
    // A bar at an even byte that the character walk never meets (single bytes shifted it) would
    // otherwise loop for ever.
    if (!found) break;
    text[i] = alpha[0];
    text[i + 1] = alpha[1];
  }
  return text;
}

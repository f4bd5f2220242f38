// The sphinx riddles: the inscription beside the statue, the answer with hidden letters filled in from
// a kana grid, the right answer's reward and the wrong answer's trap.
#include <cstdio>
#include <cstring>

#include "core/hh_pad.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

// Runs a riddle as a small state machine stepped by rf_ProcWordInput. rf_SetWordInput stores the
// event and sets _wicode to 0; the next step loads the word record and moves to 1, where the
// player reads the riddle or fills in hidden letters. The last letter is followed by the
// comparison, which leads to 2 for a right answer or 3 for a wrong one. The step returns 0 while
// the riddle runs or a gift event takes over, 1 when it ends, and 2 after the trap.
s32 _wicode;

namespace {

// Six grid rows of three blocks with five columns each, so columns run from 0 to 14. Half-width
// kana take one byte each in Shift-JIS, from A1 to DF, so a search for the separator byte cannot
// hit part of a letter.
const char* const kRows[18] = {
    "ｱ|ｲ|ｳ|ｴ|ｵ"_sj,      "ﾏ|ﾐ|ﾑ|ﾒ|ﾓ"_sj,      "ｶﾞ|ｷﾞ|ｸﾞ|ｹﾞ|ｺﾞ"_sj, "ｶ|ｷ|ｸ|ｹ|ｺ"_sj,      "ﾔ|_|ﾕ|_|ﾖ"_sj,
    "ｻﾞ|ｼﾞ|ｽﾞ|ｾﾞ|ｿﾞ"_sj, "ｻ|ｼ|ｽ|ｾ|ｿ"_sj,      "ﾗ|ﾘ|ﾙ|ﾚ|ﾛ"_sj,      "ﾀﾞ|ﾁﾞ|ﾂﾞ|ﾃﾞ|ﾄﾞ"_sj, "ﾀ|ﾁ|ﾂ|ﾃ|ﾄ"_sj,
    "ﾜ|_|ｦ|_|ﾝ"_sj,      "ﾊﾞ|ﾋﾞ|ﾌﾞ|ﾍﾞ|ﾎﾞ"_sj, "ﾅ|ﾆ|ﾇ|ﾈ|ﾉ"_sj,      "ｬ|_|ｭ|_|ｮ"_sj,      "ﾊﾟ|ﾋﾟ|ﾌﾟ|ﾍﾟ|ﾎﾟ"_sj,
    "ﾊ|ﾋ|ﾌ|ﾍ|ﾎ"_sj,      "ｧ|ｨ|ｩ|ｪ|ｫ"_sj,      "ｯ|ｰ"_sj};

// The grid cell's text (one kana, or a kana and its mark); empty for a gap or an empty cell.
void grid_cell(s32 col, s32 row, char out[3]) {
  out[0] = out[1] = out[2] = 0;
  const char* t = kRows[3 * row + col / 5];
  s32 k = col % 5;
  // Skips k separators and stops just behind the last one. Column 7 of row 2 reads string 7 with k
  // 2, the third cell. If the string ends first, as in the short last block, the cell stays empty.
  for (s32 i = 0; i < k && *t; ++t)
    if (*t == '|') ++i;
  s32 n = 0;
  while (*t && *t != '|' && n < 2) out[n++] = *t++;
  if (out[0] == '_') out[0] = 0;
}

// These are the cells written as _ in strings 4, 10 and 13; the two have to change together, or
// the cursor could stop on a gap.
bool is_gap(s32 col, s32 row) { return (col == 6 || col == 8) && (row == 1 || row == 3 || row == 4); }

// Stops at a zero, at srcCap or one byte short of cap, so a source field without a terminator
// still gives a terminated text. cap must be at least 1.
void copy_bounded(char* dst, size_t cap, const char* src, size_t srcCap) {
  size_t n = 0;
  while (n + 1 < cap && n < srcCap && src[n]) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
}

}  // namespace

// Counts letters, not bytes, because the voicing marks DE and DF share a cell with the letter
// before them: B6 DE BD is 2 letters. The u8 cast matters where char is signed.
s32 _GetAnswerLength(const char* answer) {
  s32 n = 0;
  for (s32 i = 0; i < 12 && answer[i]; ++i)
    if (u8(answer[i]) != 0xDE && u8(answer[i]) != 0xDF) ++n;
  return n;
}

void rf_SetWordInput(s32 mode, s32 event) {
  rf->mode = 768;
  rf_ClearMessage();
  _wicode = 0;
  rf->kanaCol = rf->kanaRow = 0;
  rfmon->pos = 0;
  rfmon->letters = 6;
  rfmon->reveal = 0;
  rfmon->event = event;
  rfmon->mode = u8(mode);
  rf_ClearMessage();
  rf->timer[10] = 0;
}

void _WordInputDraw(s32 cursor) {
  RfRiddleState* m = rfmon;
  const s32 ox = rf->offX, oy = rf->offY;
  // The 1 is added because an opening of 0 means fully open and would show the whole window at
  // once. Timer 0 draws 2 rows, and at timer 5 all 12 rows and the grid appear.
  if (!rf_WindowPut(8 + ox, 121 + oy, 30, 12, 1, s32(rf->timer[10]) + 1)) {
    for (s32 row = 0; row < 6; ++row)
      for (s32 b = 0; b < 3; ++b) rf_FontBlt(ox + (b == 0 ? 23 : b == 1 ? 99 : 174), oy + 129 + 14 * row, 0, "%s", kRows[3 * row + b]);
    if (m->mode == 1 && cursor && rf->timer[1] % 30 < 15)
      rf_BltRect(98, ox + 20 + 76 * (rf->kanaCol / 5) + 12 * (rf->kanaCol % 5), oy + 127 + 14 * rf->kanaRow, 214, 242,
                 14, 14);
  }
  bool open = !rf_WindowPut(136 + ox, 10 + oy, 14, 10, 1, s32(rf->timer[10]) + 1);
  rf_BltRect_NT(146 + ox, 10 + oy, 44, 5, 0, 0, 0, 255);
  rf_BltRect_NT(146 + ox, 12 + oy, 44, 5, 0, 0, 32, 255);
  rf_FontBlt(ox + 148, oy + 7, 0, "ﾓﾝﾀﾞｲ"_sj);
  if (open) {
    ++m->reveal;
    rf_FontBlt_Hint(ox + 143, oy + 19, m->reveal, "%s", m->question);
    rf_FontBlt(ox + 148, oy + 90, 0, "ｺﾀｴ"_sj);
    for (s32 i = 0; i < m->letters && i < 12; ++i) {
      // Bit 0x80 belongs to letter 0. From letter 8 on the shift gives 0, so only the first eight
      // letters can be hidden.
      if (m->mask & (0x80 >> i)) {
        rf_BltRect(98, ox + 148 + 15 * i, oy + 102, 200, 242, 14, 14);
        if (i == m->pos && cursor && rf->timer[0] % 30 < 15) rf_BltRect(98, ox + 148 + 15 * i, oy + 102, 214, 242, 14, 14);
      }
      rf_FontBlt(ox + 150 + 15 * i, oy + 104, 0, "%s", m->cell[i]);
    }
  }
  rf_BltRect(96, ox + 31, oy + 40, 0, 48, 68, 44);
  rf_FontBlt(ox + 18, oy + 90, 0, "%s", m->caption);
}

static void setup() {
  RfRiddleState* m = rfmon;
  // The event field is signed; the cast turns it into 0 to 255, which leaves -1 free to mean that
  // there is no record.
  s32 w = m->event >= 0 ? u8(rf_eve_s8(m->event, 60)) : 0;
  // A word number beyond the records the word file delivered would read and write outside its area.
  if (w >= rf->wrdCount) w = -1;
  std::memset(m->question, 0, sizeof m->question);
  std::memset(m->answer, 0, sizeof m->answer);
  std::memset(m->caption, 0, sizeof m->caption);
  std::memset(m->cell, 0, sizeof m->cell);
  m->mask = 0;
  if (w >= 0) {
    m->word = u8(w);
    const u32 base = rf_wrd_off(w);
    rf_put8(rf->wrd, base + 115, 1);
    // These copies read the area directly, without the bounds checks of the accessors, and depend
    // on the test of w against wrdCount.
    copy_bounded(m->question, sizeof m->question, reinterpret_cast<const char*>(rf->wrd + base + 1), 100);
    copy_bounded(m->answer, sizeof m->answer, reinterpret_cast<const char*>(rf->wrd + base + 101), 12);
    copy_bounded(m->caption, sizeof m->caption, reinterpret_cast<const char*>(rf->wrd + base + 116), 48);
    m->mask = rf_u8(rf->wrd, base + 114);
  }
  m->letters = _GetAnswerLength(m->answer);
  m->pos = -1;
  m->lastBlank = 0;
  s32 k = 0;
  const u8* a = reinterpret_cast<const u8*>(m->answer);
  for (s32 i = 0; i < 12 && a[i] && k < 12; ++i) {
    if (a[i] == 0xDE || a[i] == 0xDF) continue;
    m->cell[k][0] = char(a[i]);
    // The mark goes into the second byte of its letter's cell; the third stays 0 from the memset
    // and ends the text.
    if (i + 1 < 12 && (a[i + 1] == 0xDE || a[i + 1] == 0xDF)) m->cell[k][1] = char(a[i + 1]);
    ++k;
  }
  if (m->mode != 0) {
    // Blanks the hidden letters and notes the first and last. Mask 0x50 with four letters hides
    // letters 1 and 3, so pos is 1 and lastBlank is 3.
    for (s32 i = 0; i < m->letters && i < 8; ++i)
      if (m->mask & (0x80 >> i)) {
        m->lastBlank = i;
        if (m->pos < 0) m->pos = i;
        std::memset(m->cell[i], 0, 3);
      }
  }
  _wicode = 1;
}

s32 rf_ProcWordInput() {
  RfRiddleState* m = rfmon;
  const u16 neu = rf_pad_new(), rep = rf_pad_rep();
  switch (_wicode) {
    case 0:
      setup();
      return 0;
    case 1:
      if (m->mode == 0 || m->pos < 0) {
        // A riddle without a hidden letter can only be read.
        _WordInputDraw(0);
        if (neu & PAD_CIRCLE) return rfPLAY_SE(1, 0), 1;
        if (neu & PAD_CROSS) return rfPLAY_SE(2, 0), 1;
        return 0;
      }
      if (rep & (PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT)) {
        // Left and right win over up and down, so a step changes one coordinate only. The wrap
        // tests below, a single else-if chain, rely on that.
        const s32 dc = (rep & PAD_LEFT) ? -1 : (rep & PAD_RIGHT) ? 1 : 0;
        const s32 dr = dc ? 0 : (rep & PAD_UP) ? -1 : 1;
        rfPLAY_SE(0, 0);
        rf->timer[1] = 0;
        // Repeats the same step until it leaves the gaps: right from column 5 in row 1 passes 6
        // and lands on 7.
        do {
          rf->kanaCol += dc;
          rf->kanaRow += dr;
          if (rf->kanaRow < 0) rf->kanaRow = 5;
          else if (rf->kanaRow > 5) rf->kanaRow = 0;
          else if (rf->kanaCol < 0) rf->kanaCol = 14;
          else if (rf->kanaCol > 14) rf->kanaCol = 0;
        } while (is_gap(rf->kanaCol, rf->kanaRow));
      } else if (neu & PAD_CIRCLE) {
        rfPLAY_SE(1, 0);
        grid_cell(rf->kanaCol, rf->kanaRow, m->cell[m->pos]);
        if (m->pos < m->lastBlank) {
          // The search ends at lastBlank at the latest, since its mask bit is set.
          s32 i = m->pos + 1;
          while (i <= m->lastBlank && !(m->mask & (0x80 >> i))) ++i;
          m->pos = i;
        } else {
          // The cells joined: each holds up to two bytes (a letter and its voicing mark) or nothing yet.
          size_t len = 0;
          for (s32 i = 0; i < m->letters && i < 12; ++i) {
            const size_t add = strnlen(m->cell[i], 2);
            std::memcpy(rf->text + len, m->cell[i], add);
            len += add;
          }
          rf->text[len] = 0;
          rf_PushAnyKeyFlagSet();
          const size_t n = std::strlen(m->answer);
          const bool right = std::strlen(rf->text) == n && std::memcmp(rf->text, m->answer, n) == 0;
          if (right) rfPLAY_SE(15, 0);
          _wicode = right ? 2 : 3;
          rf->timer[8] = 0;
        }
      } else if (neu & PAD_CROSS) {
        // Empties the current cell and steps back to the previous hidden letter, which keeps its
        // content until it is overwritten or emptied too. On the first one the cursor stays and no
        // sound plays.
        std::memset(m->cell[m->pos], 0, 3);
        s32 i = m->pos - 1;
        while (i >= 0 && !(m->mask & (0x80 >> i))) --i;
        if (i >= 0) {
          m->pos = i;
          rfPLAY_SE(2, 0);
        }
      }
      _WordInputDraw(1);
      return 0;
    case 2: {
      _WordInputDraw(0);
      if (rf_WindowPut(54 + rf->offX, 150 + rf->offY, 19, 5, 1, s32(rf->timer[8]) + 1)) return 0;
      rf_FontBlt(70 + rf->offX, 160 + rf->offY, 0, "ﾋﾌﾞﾝ ｦ ｶｲﾄﾞｸ ｼﾀ!!"_sj);
      rf_PushAnyKeyPut(190, 174);
      if (!(neu & (PAD_CIRCLE | PAD_CROSS))) return 0;
      rfPLAY_SE((neu & PAD_CIRCLE) ? 1 : 2, 0);
      s32 si = rf_HitCheckSphinxInfo();
      if (si >= 0) rf->sph[si].state = 1;
      const s32 e = m->event;
      if (e >= 0 && rf_GiftItemKnown(rf_eve_s8(e, 63))) {
        rf_InitItemGetEvent(rf_eve_s8(e, 63), rf_eve_s8(e, 64), rf_eve_s8(e, 65), e);
        rf_SetEventNo(e);
        return 0;
      }
      // No reward item, or one the item file does not hold: back to walking (a gift of nothing would
      // not take the game mode).
      return 1;
    }
    case 3: {
      _WordInputDraw(0);
      // The test for equality ties the loss to a single timer value; a test for 5 or more would
      // take HP on each later frame.
      if (rf->timer[8] == 5) rfDamageHPMAX(10, 20);
      if (rf->timer[8] < 30) {
        rf->offX = s32(RpRandom() % 8) - 4;
        rf->offY = s32(RpRandom() % 8) - 4;
      } else {
        rf->offX = rf->offY = 0;
      }
      if (rf_WindowPut(54 + rf->offX, 150 + rf->offY, 19, 5, 1, s32(rf->timer[8]) + 1)) return 0;
      rf_FontBlt(66 + rf->offX, 160 + rf->offY, 0, "@kﾄﾗｯﾌﾟ@h ｶﾞ ﾊﾂﾄﾞｳｼﾀ!!"_sj);
      if (rf->timer[8] < 31) return 0;
      rf_PushAnyKeyPut(190, 174);
      if (!(neu & (PAD_CIRCLE | PAD_CROSS))) return 0;
      rfPLAY_SE((neu & PAD_CIRCLE) ? 1 : 2, 0);
      // The offsets are shared by the drawing code, so they are put back to zero before the riddle
      // ends.
      rf->offX = rf->offY = 0;
      return 2;
    }
    default: return 0;
  }
}

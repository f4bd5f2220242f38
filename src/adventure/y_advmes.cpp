// The message window: page analysis, the printer and its page advance, the player-name codes and the
// speaker and place plates.
#include "adventure/y_advmes.h"

#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "adventure/y_advscript.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/s_chrfnt.h"

namespace {

constexpr const char* kSrc = "y_advmes.c";

// A byte of 0x81 or more starts a two-byte character; one whose second byte is the end is taken alone,
// so that no walk steps over a 0 byte.
s32 chlen(const char* p) { return (u8(p[0]) >= 0x81 && p[1]) ? 2 : 1; }

// Bounded copy of n bytes into a field of `size` bytes (terminated), never splitting a character.
void copy_bytes(char* dst, size_t size, const char* src, size_t n) {
  size_t o = 0;
  while (o < n && src[o]) {
    s32 l = chlen(src + o);
    // A character is copied only when all its bytes lie inside n and room is left for the closing
    // 0. With size 3, one two-byte character fits (0 + 2 + 1 = 3) and a second does not.
    if (o + size_t(l) > n || o + size_t(l) + 1 > size) break;
    std::memcpy(dst + o, src + o, size_t(l));
    o += size_t(l);
  }
  dst[o] = 0;
}

// Offset of the first ASCII byte `c` at a character boundary, or -1.
s32 find_ascii(const char* t, char c) {
  // The walk goes by whole characters because the second byte of a Shift-JIS character can have
  // the same value as an ASCII letter such as "l", "r" or "c"; a plain byte search would find
  // marks inside kanji.
  for (s32 i = 0; t[i]; i += chlen(t + i))
    if (t[i] == c) return i;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Page analysis

const s32 FontTypeSize[3] = {16, 12, 26};

namespace {

struct Swap {
  const char* from;
  const char* to;
};
// Each row replaces two bytes by two bytes, so lengths and ruby offsets measured before the
// conversion still hold after it. No replacement is itself a source in this table, so the row
// order does not matter.
const Swap kSmall[24] = {
    {"ぁ"_sj, "а"_sj}, {"ぃ"_sj, "б"_sj}, {"ぅ"_sj, "в"_sj}, {"ぇ"_sj, "г"_sj}, {"ぉ"_sj, "д"_sj},
    {"っ"_sj, "е"_sj}, {"ゃ"_sj, "ё"_sj}, {"ゅ"_sj, "ж"_sj}, {"ょ"_sj, "з"_sj}, {"ゎ"_sj, "и"_sj},
    {"ァ"_sj, "й"_sj}, {"ィ"_sj, "к"_sj}, {"ゥ"_sj, "л"_sj}, {"ェ"_sj, "м"_sj}, {"ォ"_sj, "н"_sj},
    {"ッ"_sj, "о"_sj}, {"ャ"_sj, "п"_sj}, {"ュ"_sj, "р"_sj}, {"ョ"_sj, "с"_sj}, {"ヮ"_sj, "т"_sj},
    {"ヵ"_sj, "у"_sj}, {"ヶ"_sj, "ф"_sj}, {"─"_sj, "│"_sj}, {"―"_sj, "│"_sj},
};
const Swap kSmallRubi[25] = {
    {"ぁ"_sj, "Β"_sj}, {"ぃ"_sj, "Γ"_sj}, {"ぅ"_sj, "Δ"_sj}, {"ぇ"_sj, "Ε"_sj}, {"ぉ"_sj, "Ζ"_sj},
    {"っ"_sj, "Η"_sj}, {"ゃ"_sj, "Θ"_sj}, {"ゅ"_sj, "Ι"_sj}, {"ょ"_sj, "Κ"_sj}, {"ゎ"_sj, "Λ"_sj},
    {"ァ"_sj, "Μ"_sj}, {"ィ"_sj, "Ν"_sj}, {"ゥ"_sj, "Ξ"_sj}, {"ェ"_sj, "Ο"_sj}, {"ォ"_sj, "Π"_sj},
    {"ッ"_sj, "Ρ"_sj}, {"ャ"_sj, "Σ"_sj}, {"ュ"_sj, "Τ"_sj}, {"ョ"_sj, "Υ"_sj}, {"ヮ"_sj, "Φ"_sj},
    {"ヵ"_sj, "Χ"_sj}, {"ヶ"_sj, "Ψ"_sj}, {"｜"_sj, "Ω"_sj}, {"ー"_sj, "Ω"_sj}, {"│"_sj, "Ω"_sj},
};

// Both converters return this one static buffer, so a result lasts only until the next call of
// either; callers copy it out at once. Input beyond ADV_LINE_BYTES is cut at a character boundary,
// and text must not be null.
const char* convert(const char* text, const Swap* rows, s32 n) {
  static char buf[ADV_LINE_BYTES + 1];
  copy_bytes(buf, sizeof buf, text, ADV_LINE_BYTES);
  for (s32 r = 0; r < n; ++r)
    for (s32 i = 0; buf[i]; i += chlen(buf + i))
      if (chlen(buf + i) == 2 && buf[i] == rows[r].from[0] && buf[i + 1] == rows[r].from[1]) {
        buf[i] = rows[r].to[0];
        buf[i + 1] = rows[r].to[1];
      }
  return buf;
}

// Moves the rubies of a line (or a plate) into a table.
void extract_rubies(char* line, s32 index, AdvRuby* table, s8* count, s32 room) {
  // Markup is "l", base text, "(", reading, ")". Each turn takes out one ruby completely, so the
  // offsets of the next are measured in text that is already free of earlier markup.
  while (find_ascii(line, 'l') >= 0) {
    s32 d = find_ascii(line, 'l');
    // The length taken from line + d, before the "l" goes, also covers the closing 0 of the
    // shifted text.
    std::memmove(line + d, line + d + 1, std::strlen(line + d));
    s32 o = find_ascii(line, '(');
    s32 e = find_ascii(line, ')');
    if (o < 0 || e < 0 || e < o || o < d) break;  // a ruby without its reading is left as text
    // When the table is full the ruby is dropped, but its markup is still cut out below, so the
    // reading never shows up in the line.
    if (*count < room) {
      AdvRuby& r = table[*count];
      char reading[ADV_LINE_BYTES + 1];
      copy_bytes(reading, sizeof reading, line + o + 1, size_t(e - o - 1));
      copy_bytes(r.reading, sizeof r.reading, Y_AdvSmallFontCheckRubi(reading), sizeof r.reading - 1);
      r.line = u8(index);
      // Example: a two-character base at the line's start with a three-character reading gives d =
      // 0, o = 4, e = 11 after the "l" is gone. So baseLen = 4 / 2 = 2 and readLen = 7 / 2 = 3;
      // the odd byte of the parenthesis falls away in the division.
      r.baseLen = u8((o - d) / 2);
      r.baseOffset = u8(d);
      r.readLen = u8((e - o) / 2);
      ++*count;
    }
    std::memmove(line + o, line + e + 1, std::strlen(line + e + 1) + 1);
  }
}

// Turns count bytes of script text into one display line. The order matters: names are expanded
// first so that ruby offsets count the characters really shown, rubies come out next, and small
// kana are converted last because the readings need their own table and would no longer match it
// after the line's conversion.
void finish_line(s32 index, const char* start, s32 count) {
  Y_ASWORK* w = Y_ASWork;
  // A line past the third is neither stored nor logged, though the caller still counts it and
  // reads on to the page's end.
  if (index >= ADV_PAGE_LINES) {
    std::fprintf(stderr, "vost: scene: a page holds more than three lines; the rest is not shown\n");
    return;
  }
  char raw[ADV_LINE_BYTES + 1];
  copy_bytes(raw, sizeof raw, start, size_t(count));
  char* line = w->pageText[index];
  std::memcpy(line, raw, sizeof raw);
  Y_AdvOriginalNameChangeProc(line);
  if (find_ascii(line, 'l') >= 0) Y_AdvMessageRubiCheck(line, index);
  copy_bytes(line, ADV_LINE_BYTES + 1, Y_AdvSmallFontCheck(line), ADV_LINE_BYTES);
  // The log gets the raw script pointer, not the finished line, and keeps it without copying. The
  // script text must therefore stay in memory as long as the log can be opened; the codes are
  // expanded again when the log is displayed.
  Y_AdvMesLogRecord(start, 0);
}

// Tells how many bytes the character at p adds to its line. A name code is counted whole at its
// first letter, and its other letters then add 0, so "pm1" gives 3 + 0 + 0. Longer codes stand
// first, or "pm1" would match "pm" and come out one byte short.
s32 element_size(const char* p) {
  static const struct {
    const char* code;
    s32 n;
  } kCodes[] = {{"pmyh", 4}, {"pnyh", 4}, {"pm1", 3}, {"pn1", 3}, {"pm", 2}, {"pn", 2}, {"px", 2}};
  for (const auto& c : kCodes)
    if (std::strncmp(p, c.code, std::strlen(c.code)) == 0) return c.n;
  if (*p == 'l' || *p == '(' || *p == ')') return 1;
  if (chlen(p) == 2) return 2;
  return 0;
}

}  // namespace

const char* Y_AdvSmallFontCheck(const char* text) { return convert(text, kSmall, 24); }
const char* Y_AdvSmallFontCheckRubi(const char* text) { return convert(text, kSmallRubi, 25); }

void Y_AdvMessageRubiCheck(char* line, s32 index) {
  Y_ASWORK* w = Y_ASWork;
  extract_rubies(line, index, w->rubyTable, &w->rubyCount, ADV_RUBY_TABLE);
}

// The page ends at its "c"; a text without one ends the page at its 0 byte instead of walking on, and
// says so, naming the file.
const char* Y_AdvMessageAnalyze(const char* text) {
  Y_ASWORK* w = Y_ASWork;
  std::memset(w->pageText, 0, sizeof w->pageText);
  // Reset once per page, not per line: the rubies of all its lines collect in the same table, told
  // apart by their line field.
  w->rubyCount = 0;
  const char* start = text;
  const char* p = text;
  s32 count = 0, index = 0;
  for (;;) {
    if (*p == 0) {
      // The page mark is missing: what was read is shown as the page, and the scene ends after it.
      std::fprintf(stderr, "vost: adv: %s: a page runs into the end of its text without its page mark\n", w->mtxName);
      if (count) finish_line(index++, start, count);
      break;
    }
    count += element_size(p);
    if (count > ADV_LINE_BYTES) count = ADV_LINE_BYTES;
    // The marks are looked for behind the character just counted, so the first character of a page
    // or line is never tested as a mark itself.
    const char* next = p + chlen(p);
    // An "r" followed by a digit is not a line break and stays in the text walk.
    if (next[0] == 'r' && !(next[1] >= '0' && next[1] <= '9')) {
      finish_line(index++, start, count);
      count = 0;
      ++next;
      start = next;
    }
    if (next[0] == 'c') {
      finish_line(index++, start, count);
      // The result points at the "c", not past it, because Y_AdvFontProc still examines what
      // follows the mark.
      start = next;
      p = next;
      break;
    }
    p = next;
  }
  // index also counts the lines that finish_line refused, so it is limited here; pageLine is later
  // used to index arrays of three.
  w->pageLine = u8(index > ADV_PAGE_LINES ? ADV_PAGE_LINES : index);
  return p;
}

// Answers 1 when a ruby mark comes before the first "r" or the end of the text; the next function
// does the same up to the page's "c".
s32 Y_AdvRubiCheckForParagraph(const char* text) {
  for (s32 i = 0; text[i] && text[i] != 'r'; i += chlen(text + i))
    if (text[i] == 'l') return 1;
  return 0;
}
s32 Y_AdvRubiCheckForClear(const char* text) {
  for (s32 i = 0; text[i] && text[i] != 'c'; i += chlen(text + i))
    if (text[i] == 'l') return 1;
  return 0;
}
s32 Y_AdvRubiCounter(const char* text) {
  s32 n = 0;
  for (s32 i = 0; text[i]; i += chlen(text + i))
    if (text[i] == 'l') ++n;
  return n;
}
s32 Y_AdvRubiCommandDistance(const char* text) { return find_ascii(text, 'l'); }

// Compares in steps of two bytes from the start, so it works only on text made of two-byte
// characters; one single-byte character would put all later steps out of line.
s32 ReAppointWordCheck(const char* text, const char* character) {
  if (!text || !character) return 0;
  for (size_t i = 0; text[i] && text[i + 1]; i += 2)
    if (text[i] == character[0] && text[i + 1] == character[1]) return 1;
  return 0;
}

// Glyph count of a line, taken as bytes / 2. Each of the three name tags found adds one glyph,
// once however often it occurs: 10 bytes holding one tag give (10 + 2) / 2 = 6. The printer passes
// this count to the line's fade.
s32 ReControlCodeUnLockNum(const char* text) {
  s32 n = s32(std::strlen(text));
  for (const char* code : {"＠名漢１"_sj.c_str(), "＠苗字"_sj.c_str(), "＠名前"_sj.c_str()})
    if (std::strstr(text, code)) n += 2;
  return n / 2;
}

s8 ReWordArrangement(const char* text) { return s8(std::strlen(text) / 2); }

// Centres a run of readCount glyphs on a run of baseCount glyphs. axis has two uses: 0 shifts x
// and other values shift y, and it also picks the reading's font size, with 2 meaning the base
// font.
void Y_ReCenterCoordinate(f32* out, f32 x, f32 y, s32 axis, s32 baseFont, s32 readCount, s32 baseCount) {
  s32 af = axis == 2 ? baseFont : axis;
  if (baseFont < 0 || baseFont > 2) baseFont = 2;
  if (af < 0 || af > 2) af = 2;
  // Example with axis 1 and baseFont 2: two base glyphs and three reading glyphs give 2 * 26 / 2 -
  // 3 * 12 / 2 = 8. A reading longer than its base gives a negative shift, for one base glyph 13 -
  // 18 = -5, so it starts before the base.
  s32 shift = (baseCount * FontTypeSize[baseFont]) / 2 - (readCount * FontTypeSize[af]) / 2;
  if (axis == 0)
    x += f32(shift);
  else
    y += f32(shift);
  out[0] = x;
  out[1] = y;
}

// Looks for a "_" among the single-byte characters from text onward: 2 when one is found, 1 when a
// two-byte character or the end comes first. Y_AdvFontProc calls it with the page mark.
s32 Y_CheckChapLastMessage(const char* text) {
  for (const char* p = text;; ++p) {
    if (*p == '_') return 2;
    if (*p == 0 || u8(*p) >= 0x80) return 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Printing

AdvMesRecord* AdvMes;
// The alpha byte is 0 here; Y_AdvMessageFadeProcess adds it, and uses entry 0 for a colour number
// outside the table.
const u32 AdvMessageColorData[3] = {0x00FFFFFFu, 0x00FF0000u, 0x000000FFu};
// Runs of the printer that a finished page waits in auto mode, indexed by autoSpeed. Speeds 5 to 7
// do not wait; 7 also skips the fade-in.
const s16 AutoMesWaitCnt[8] = {400, 320, 240, 160, 80, 0, 0, 0};

namespace {

// The printer's state runs 0 print, 1 start a line's fade, 2 fading, 7 end the fades, 8 wait for
// the player or a timer, 12 done. Slots without a line or ruby have their printed flag preset to
// 1, so state 0 passes over them.
struct AdvPrintWork {
  s32 state;
  ProcessRecord* lineFade[3];
  ProcessRecord* lineCanvas[3];
  ProcessRecord* rubyCanvas[ADV_RUBY_MAX];
  ProcessRecord* rubyFade[ADV_RUBY_MAX];
  u8 linePrinted[3];
  u8 rubyPrinted[ADV_RUBY_MAX];
  s16 counter;
  u8 rubyGlyphs[ADV_RUBY_MAX];
};

constexpr f32 MES_DEPTH = 200.0f;

AdvPrintWork* print_work() {
  return AdvMes && existProcess(AdvMes->print) ? static_cast<AdvPrintWork*>(AdvMes->print->data) : nullptr;
}

void kill_if(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

// The fades work on the canvases, so they are killed first.
void AdvMessageTaskDell(ProcessRecord* self) {
  auto* pw = static_cast<AdvPrintWork*>(self->data);
  if (pw) {
    for (auto& p : pw->lineFade) kill_if(p);
    for (auto& p : pw->lineCanvas) kill_if(p);
    for (auto& p : pw->rubyFade) kill_if(p);
    for (auto& p : pw->rubyCanvas) kill_if(p);
  }
  custom_free(pw);
  // Cleared only when it still names this process, so that ending an old printer cannot wipe the
  // pointer to a newer one.
  if (AdvMes && AdvMes->print == self) AdvMes->print = nullptr;
}

void set_page_alpha(AdvPrintWork* pw, f32 a) {
  for (auto* c : pw->lineCanvas)
    if (c && existProcess(c)) M_CHRFNT_SetAlphaP(c, a);
  for (auto* c : pw->rubyCanvas)
    if (c && existProcess(c)) M_CHRFNT_SetAlphaP(c, a);
}

void end_fades(AdvPrintWork* pw) {
  for (auto* f : pw->lineFade)
    if (f && existProcess(f)) Y_FONT_AllFadeEndCom(f);
  for (auto* f : pw->rubyFade)
    if (f && existProcess(f)) Y_FONT_AllFadeEndCom(f);
}

// pageState 3 tells Y_AdvFontProc to take the page down and move on. State 12 has no case in the
// printer, so it then idles until it is killed.
void finish_page(Y_ASWORK* w, AdvPrintWork* pw) {
  if (w->pageState == 2) w->pageState = 3;
  w->endIconOn = 0;
  pw->state = 12;
}

// Runs one page from printing to release. The switch makes at most one state step per run, and the
// block after it can then jump straight to state 8 when a skip was asked for.
ProcWord AdvMessageProcessSecond(ProcessRecord* self) {
  auto* pw = static_cast<AdvPrintWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  if (!w || !AdvMes) return PROC_CONTINUE;
  const u16 pressed = padinfo[0].pressed, held = padinfo[0].held;
  switch (pw->state) {
    case 0: {
      for (s32 i = 0; i < 3; ++i) {
        if (pw->linePrinted[i] || !pw->lineCanvas[i]) continue;
        Y_FONT_SjisPrintf(pw->lineCanvas[i], "%s", w->pageText[i]);
        S_CHRFNT_SetShadow(pw->lineCanvas[i], ADV_SHADOW);
        pw->lineFade[i] = Y_FONT_AllFadeProc(pw->lineCanvas[i], w->lineGlyphs[i], 1, 7, 1.0f);
        pw->linePrinted[i] = 1;
      }
      if (w->rubyCount == 0) {
        pw->state = 1;
        break;
      }
      bool all = true;
      for (s32 r = 0; r < ADV_RUBY_MAX; ++r) {
        if (pw->rubyPrinted[r]) continue;
        if (pw->rubyCanvas[r]) {
          Y_FONT_SjisPrintf(pw->rubyCanvas[r], "%s", w->rubyTable[r].reading);
          S_CHRFNT_SetShadow(pw->rubyCanvas[r], ADV_SHADOW);
          pw->rubyFade[r] = Y_FONT_AllFadeProc(pw->rubyCanvas[r], pw->rubyGlyphs[r], 0, 0, 1.0f);
        }
        pw->rubyPrinted[r] = 1;
        all = all && pw->rubyPrinted[r];
      }
      if (all) pw->state = 1;
      break;
    }
    case 1:
      // Only the current line's fade is started; the later lines were printed in state 0 but wait
      // for their turn, so the page appears line by line.
      if (pw->lineFade[AdvMes->curLine]) Y_FONT_FadeStartCom(pw->lineFade[AdvMes->curLine]);
      pw->state = 2;
      break;
    case 2: {
      if (pressed & PAD_CIRCLE) {
        // autoKeyState is 2 while SQUARE is held, and CIRCLE is ignored then so that the auto-mode
        // key combination does not skip text.
        if (w->autoKeyState != 2) {
          AdvMes->skipRequest = 1;
          w->endIconOn = 1;
        }
      } else if (w->autoMode == 1 && w->autoSpeed == 7) {
        AdvMes->skipRequest = 1;
      }
      for (s32 r = 0; r < w->rubyCount && r < ADV_RUBY_MAX; ++r) {
        ProcessRecord* f = pw->rubyFade[r];
        const AdvRuby& rb = w->rubyTable[r];
        if (!f || !existProcess(f) || rb.line > AdvMes->curLine) continue;
        // A ruby starts once the line's fade has passed its first base character: baseOffset 4 is
        // column 2, so it starts when fadePos reaches 3. A finished line has fadePos 0x7FFF, which
        // releases all rubies still waiting on it.
        if (Y_FONT_ReAllFadeStat(f) == 1 && rb.baseOffset / 2 < AdvMes->fadePos[rb.line]) Y_FONT_FadeStartCom(f);
      }
      s32 l = AdvMes->curLine;
      ProcessRecord* f = pw->lineFade[l];
      // The fade process disappearing is the sign that the line is complete. State 1 then starts
      // the next line, or state 7 closes the page after the last.
      if (f && existProcess(f)) {
        AdvMes->fadePos[l] = Y_FONT_ReNowFadeNum(f);
      } else if (l + 1 < w->pageLine) {
        AdvMes->fadePos[l] = 0x7FFF;
        ++AdvMes->curLine;
        pw->state = 1;
      } else {
        AdvMes->fadePos[l] = 0x7FFF;
        pw->state = 7;
        w->endIconOn = 1;
      }
      break;
    }
    case 7:
      AdvMes->skipRequest = 0;
      // Rubies may still be fading when the last line ends; this completes them before the wait
      // begins.
      end_fades(pw);
      pw->state = 8;
      break;
    case 8:
      // The ways to close a page are tried in this order: the forced timer, which takes no button,
      // then auto mode, then fast skip, then the player's CIRCLE.
      if (w->forcedTextOn == 1) {
        if (pw->counter >= w->forcedText)
          finish_page(w, pw);
        else
          ++pw->counter;
      } else if (w->autoMode == 1) {
        s32 speed = w->autoSpeed < 0 ? 0 : w->autoSpeed > 7 ? 7 : w->autoSpeed;
        if (pw->counter >= AutoMesWaitCnt[speed])
          finish_page(w, pw);
        else
          ++pw->counter;
      } else if (w->fastSkip == 1) {
        finish_page(w, pw);
      } else {
        // The page is hidden while the log or the command hub opens over it and shown again in
        // logState 1. In the other log states the last alpha simply stays.
        bool open = w->logState == 2 || w->logState == 6;
        if (open) set_page_alpha(pw, 0.0f);
        if (w->logState == 1) set_page_alpha(pw, 1.0f);
        if (w->logState == 1 && w->autoKeyState != 2 && (pressed & PAD_CIRCLE)) {
          finish_page(w, pw);
          w->skipLatch = 0;
        } else if (w->autoKeyState == 0 || w->autoKeyState == 3) {
          // Once a page stands waiting without fast skip, the latch stops the update of fastSkip
          // below, so holding R2 and CIRCLE cannot close it. A fresh press of CIRCLE clears the
          // latch, and the held pair works again from the next page.
          w->skipLatch = 1;
        }
      }
      break;
    default: break;
  }
  // States 0 and 1 are left out because the canvases and the line's fade are not yet under way; a
  // skip asked for there stays pending until the next run reaches state 2. State 12 is left out so
  // that a released page is not brought back to 8.
  if (pw->state >= 2 && pw->state != 12) {
    if (w->skipLatch != 1) w->fastSkip = ((held & PAD_R2) && (held & PAD_CIRCLE)) ? 1 : 0;
    if (AdvMes->skipRequest == 1 || w->fastSkip == 1) {
      if (pw->state != 8) {
        end_fades(pw);
        // The fades of all lines were just ended, so curLine must name the last line; a page
        // without lines uses 0.
        AdvMes->curLine = s8(w->pageLine > 0 ? w->pageLine - 1 : 0);
        pw->state = 8;
        w->endIconOn = 1;
      }
      AdvMes->skipRequest = 0;
    }
  }
  return PROC_CONTINUE;
}

}  // namespace

void Y_AdvMessageProcInit() {
  AdvMes = static_cast<AdvMesRecord*>(custom_calloc(1, sizeof(AdvMesRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
}

void Y_AdvMessageProcFree() {
  if (AdvMes) {
    // The printer goes before the record, since its delete handler reads AdvMes.
    if (AdvMes->print && existProcess(AdvMes->print)) killProcess(AdvMes->print);
    custom_free(AdvMes);
  }
  AdvMes = nullptr;
}

s32 Y_AdvMessagePrintState() {
  AdvPrintWork* pw = print_work();
  return pw ? pw->state : -1;
}

// Builds the printer for the page that Y_AdvMessageAnalyze has just stored; pageText, pageLine and
// the ruby table must be filled first, and AdvMes must exist. It creates the canvases only, and
// the process prints into them on its first run.
ProcessRecord* Y_AdvMessageRootProc(ProcessRecord* parent, s32 font, s32 flag, u32 colour, f32 x, f32 y) {
  Y_ASWORK* w = Y_ASWork;
  auto* pw = static_cast<AdvPrintWork*>(custom_calloc(1, sizeof(AdvPrintWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!pw) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, 2113, "msg print", AdvMessageProcessSecond, AdvMessageTaskDell, pw);
  if (!p) {
    VOST_ASSERT_FAIL();
    // Without a process no delete handler will run, so the work block is freed here; after a
    // successful start it belongs to the process.
    custom_free(pw);
    return nullptr;
  }
  AdvMes->curLine = 0;
  AdvMes->skipRequest = 0;
  AdvMes->fadePos[0] = AdvMes->fadePos[1] = AdvMes->fadePos[2] = 0;
  // Y_AdvFontProc sets pageState to 2 after this call; set before it, the value would be lost
  // here.
  w->pageState = 0;
  w->endIconOn = 0;
  for (s32 i = 0; i < 3; ++i) w->lineGlyphs[i] = u8(ReControlCodeUnLockNum(w->pageText[i]));
  for (s32 i = 0; i < 3; ++i) {
    if (i < w->pageLine) {
      // Lines are columns that run from right to left, 39 apart: from x = 90 they stand at 90, 51
      // and 12.
      pw->lineCanvas[i] = Y_FONT_CreateCanvas(p, font, u8(flag), colour, x - 39.0f * f32(i), y, 512.0f, 448.0f, 0.0f,
                                              0.0f, MES_DEPTH, 1.0f, 1.0f, 1.0f, 1.0f);
    } else {
      pw->linePrinted[i] = 1;
    }
  }
  // All slots are marked as done first, and the loop below reopens only those that hold a ruby.
  for (s32 r = 0; r < ADV_RUBY_MAX; ++r) pw->rubyPrinted[r] = 1;
  for (s32 r = 0; r < w->rubyCount && r < ADV_RUBY_MAX; ++r) {
    const AdvRuby& rb = w->rubyTable[r];
    f32 at[2];
    // The ruby stands 24 to the right of its column (114 against 90). With baseOffset 4, two base
    // glyphs and three reading glyphs, y is 20 + 26 * 2 + 8 = 80.
    Y_ReCenterCoordinate(at, 114.0f - 39.0f * rb.line, 20.0f + 26.0f * f32(rb.baseOffset / 2), 1, 2, rb.readLen,
                         rb.baseLen);
    pw->rubyGlyphs[r] = u8(std::strlen(rb.reading) / 2);
    pw->rubyCanvas[r] = Y_FONT_CreateCanvas(p, 1, 1, colour, at[0], at[1], 512.0f, 448.0f, 0.0f, 0.0f, MES_DEPTH,
                                            1.0f, 1.0f, 1.0f, 1.0f);
    pw->rubyPrinted[r] = 0;
  }
  return p;
}

void Y_AdvMessageFadeProcess(ProcessRecord* process) {
  Y_ASWORK* w = Y_ASWork;
  u32 colour = AdvMessageColorData[w->msgColour < 3 ? w->msgColour : 0] | 0xFF000000u;
  AdvMes->print = Y_AdvMessageRootProc(process, 2, 1, colour, 90.0f, 20.0f);
}

// Called again and again with the same text while a page is up. It returns text itself as long as
// the page is not finished, and the page's end once it is: state 0 analyses and starts the
// printer, 2 waits, and 3, set by finish_page, clears up and returns.
const char* Y_AdvFontProc(ProcessRecord* process, const char* text) {
  Y_ASWORK* w = Y_ASWork;
  switch (w->pageState) {
    case 0:
      w->pageEnd = Y_AdvMessageAnalyze(text);
      if (w->backdropLevel != w->backdropTarget) w->backdropState = 2;
      Y_AdvMessageFadeProcess(process);
      w->pageState = 2;
      return text;
    case 3: {
      // The page stays on screen only when a "_" follows its mark and the look-ahead from curPhase
      // also answers 1.
      bool keep = Y_CheckChapLastMessage(w->pageEnd) == 2 && Y_AdvPrecedeAnalyze(w->curPhase) == 1;
      if (!keep && AdvMes && AdvMes->print && existProcess(AdvMes->print)) killProcess(AdvMes->print);
      // A request to hide the speaker plate is held back until here, so the name does not vanish
      // while its page is still being read.
      if (w->nameHideRequest == 1) {
        if (ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
        w->nameHideRequest = 0;
      }
      w->pageState = 0;
      w->skipLatch = 0;
      return w->pageEnd;
    }
    default: return text;
  }
}

// Works only while neither log nor hub is open and no input is pending. Holding SQUARE puts
// autoKeyState through 1 to 2 on each call; the first call after its release finds 2, sets 3 and
// toggles auto mode.
void AutoSkipKeyCommand() {
  Y_ASWORK* w = Y_ASWork;
  if (!w || w->logState != 1 || w->inputPending != 0) return;
  const u16 held = padinfo[0].held, pressed = padinfo[0].pressed;
  if (held & PAD_SQUARE) {
    w->autoKeyState = 1;
    // The speed can be changed only while auto mode is off, by LEFT and RIGHT with SQUARE held,
    // within 0 to 7.
    if (w->autoMode == 0) {
      if ((pressed & PAD_LEFT) && w->autoSpeed > 0) --w->autoSpeed;
      if ((pressed & PAD_RIGHT) && w->autoSpeed < 7) ++w->autoSpeed;
    }
  } else {
    const u16 any = PAD_UP | PAD_LEFT | PAD_DOWN | PAD_RIGHT | PAD_TRIANGLE | PAD_SQUARE | PAD_CROSS | PAD_CIRCLE |
                    PAD_L1 | PAD_R1 | PAD_L2 | PAD_R2 | PAD_START | PAD_SELECT;
    // Another button ends auto mode. This comes before the toggle below, so a button pressed on
    // the very call that sees SQUARE released does not cancel the mode just switched on.
    if (pressed & any) w->autoMode = 0;
  }
  if (w->autoKeyState == 1) {
    w->autoKeyState = 2;
  } else if (w->autoKeyState == 2) {
    w->autoKeyState = 3;
    w->autoMode ^= 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Player-name codes

namespace {

// Longer codes come first: if "pm" were replaced before "pm1", the "1" would be left behind in the
// text. AddPointer holds the length of each code in the same order.
const char* const kCodes[6] = {"pmyh", "pnyh", "pm1", "pn1", "pm", "pn"};
const s32 AddPointer[6] = {4, 4, 3, 3, 2, 2};

// Offset of the first code at a character boundary, or -1.
s32 find_code(const char* t, const char* code) {
  size_t n = std::strlen(code);
  for (s32 i = 0; t[i]; i += chlen(t + i))
    if (std::strncmp(t + i, code, n) == 0) return i;
  return -1;
}

// Replaces the code at offset `at` (of `len` bytes) by `with`; the text stays within 100 bytes, cut
// at a character boundary.
void replace_at(char* t, s32 at, s32 len, const char* with) {
  char out[ADV_LINE_BYTES + 1];
  char rest[ADV_LINE_BYTES + 1];
  // The rest is saved before t is overwritten at the end.
  copy_bytes(rest, sizeof rest, t + at + len, ADV_LINE_BYTES);
  std::memcpy(out, t, size_t(at));
  out[at] = 0;
  // The inserted text has priority over what follows it. At offset 98 only two bytes are left, so
  // one two-byte character goes in and the tail is dropped.
  size_t room = ADV_LINE_BYTES - size_t(at);
  char mid[ADV_LINE_BYTES + 1];
  copy_bytes(mid, sizeof mid, with, room);
  std::strcat(out, mid);
  room = ADV_LINE_BYTES - std::strlen(out);
  char tail[ADV_LINE_BYTES + 1];
  copy_bytes(tail, sizeof tail, rest, room);
  std::strcat(out, tail);
  std::memcpy(t, out, std::strlen(out) + 1);
}

void first_char(char* out, const char* name) {
  out[0] = 0;
  if (!name || !name[0]) return;
  // Three bytes hold one two-byte character and its closing 0.
  copy_bytes(out, 3, name, size_t(chlen(name)));
}

// The expansion shared by the three users; `passes` is how often the whole step runs.
void expand(char* t, const char* callName, s32 passes) {
  char repl[6][ADV_LINE_BYTES + 1];
  first_char(repl[0], St_GetRubiName(0x8000));
  first_char(repl[1], St_GetRubi1StName(0x8000));
  first_char(repl[2], GetPlayerName());
  first_char(repl[3], GetPlayer1StName());
  copy_bytes(repl[4], sizeof repl[4], GetPlayerName() ? GetPlayerName() : "", ADV_LINE_BYTES);
  copy_bytes(repl[5], sizeof repl[5], GetPlayer1StName() ? GetPlayer1StName() : "", ADV_LINE_BYTES);
  for (s32 pass = 0; pass < passes; ++pass) {
    // "px" comes first so that name codes inside the call name are expanded by the loop below.
    // Only one is replaced per pass, so a text with two of them needs two passes.
    s32 at = find_code(t, "px");
    if (at >= 0) replace_at(t, at, 2, callName ? callName : "");
    for (s32 c = 0; c < 6; ++c)
      for (s32 guard = 0; guard < ADV_LINE_BYTES; ++guard) {
        s32 k = find_code(t, kCodes[c]);
        if (k < 0) break;
        replace_at(t, k, AddPointer[c], repl[c]);
      }
  }
}

// How the speaker addresses the hero. Without a speaker that has a call name the system only warns;
// the hero's given name stands in, so the line still reads.
const char* call_name_of(s32 speaker, s32 form, bool appointed) {
  if (speaker < 1 || speaker > 30) {
    std::printf("%s\n", "呼び名テーブルに名前がありません"_sj.c_str());
    return GetPlayer1StName();
  }
  // Character numbers 1 to 30 are passed to the name functions with bit 0x8000 set.
  if (appointed) return St_AppointNumCallPcName(u16(speaker | 0x8000), form, Y_CheckMyName());
  return St_GetCallPcName(u16(speaker | 0x8000), Y_CheckMyName());
}

}  // namespace

// Answers 1 or 2 for two fixed pairs of family and given name and 0 for the rest, also when a name
// is missing. Both parts must match.
s32 Y_CheckMyName() {
  const char* fam = GetPlayerName();
  const char* giv = GetPlayer1StName();
  if (!fam || !giv) return 0;
  if (!std::strcmp(fam, "汐坂"_sj) && !std::strcmp(giv, "澪司"_sj)) return 1;
  if (!std::strcmp(fam, "霞丘"_sj) && !std::strcmp(giv, "透真"_sj)) return 2;
  return 0;
}

// Expands the codes in place for the current speaker and also returns a static copy, which lasts
// until the next call. text must have room for ADV_LINE_BYTES + 1 bytes, since a name can make it
// longer.
char* Y_AdvOriginalNameChangeProc(char* text) {
  static char buf[ADV_LINE_BYTES + 1];
  Y_ASWORK* w = Y_ASWork;
  char t[ADV_LINE_BYTES + 1];
  copy_bytes(t, sizeof t, text, ADV_LINE_BYTES);
  // The call name is looked up only when "px" occurs, because the lookup prints a warning for a
  // speaker without one.
  const char* call = find_code(t, "px") >= 0 ? call_name_of(w ? w->speakerId : -1, 0, false) : nullptr;
  expand(t, call, 2);
  std::memcpy(text, t, std::strlen(t) + 1);
  std::memcpy(buf, t, sizeof t);
  return buf;
}

// The variant for the log: it uses the speaker and form stored with the record, not the current
// speaker. An unknown speaker makes "px" vanish, where the variant above puts in the given name.
char* Y_OriginalNameChange(char* text, s32 speaker, s32 form) {
  static char buf[ADV_LINE_BYTES + 1];
  char t[ADV_LINE_BYTES + 1];
  copy_bytes(t, sizeof t, text, ADV_LINE_BYTES);
  const char* call = "";
  if (find_code(t, "px") >= 0 && speaker >= 1 && speaker <= 30) call = call_name_of(speaker, form, true);
  expand(t, call, 2);
  std::memcpy(text, t, std::strlen(t) + 1);
  std::memcpy(buf, t, sizeof t);
  return buf;
}

// Leaves text untouched and returns a static copy, valid until the next call. It makes a single
// pass, so at most one "px" is replaced; null gives an empty string.
char* ReFontChangeCode(s32 speaker, const char* text) {
  static char buf[ADV_LINE_BYTES + 1];
  copy_bytes(buf, sizeof buf, text ? text : "", ADV_LINE_BYTES);
  const char* call = nullptr;
  if (find_code(buf, "px") >= 0) call = speaker >= 1 && speaker <= 30 ? call_name_of(speaker, 0, false) : "";
  expand(buf, call, 1);
  return buf;
}

s32 ReAdvNameCommand(const char* text, s32 which) {
  static const char* const kAll[9] = {"pmyh", "pnyh", "pm1", "pn1", "pm", "pn", "px", "(", ")"};
  if (which < 0 || which > 8) return -1;
  return find_code(text, kAll[which]);
}

// ---------------------------------------------------------------------------------------------
// Speaker plate

ChNameRecord* ChName;
PlNameRecord* PlName;

namespace {

struct CharaPlateWork {
  u8 state;  // 0 idle, 1 build, 2 shown, 4 rebuild requested
  ProcessRecord* name;
  ProcessRecord* ruby[ADV_NAME_RUBY_MAX];
};

// A request sets state 4, which needs two runs to reach 2: one to 1, one to rebuild.
// Y_AdvCharaNameMainLoop holds the text until it sees that 2.
ProcWord Y_AdvCharaNameRootProc(ProcessRecord* self) {
  auto* pw = static_cast<CharaPlateWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  if (!w) return PROC_CONTINUE;
  switch (pw->state) {
    case 4: pw->state = 1; break;
    case 1: {
      kill_if(pw->name);
      pw->name = Y_AdvSjisInstantPrint(self, 2, 0xFFFFFFFFu, "%s", w->speakerName, 129.0f, 20.0f, 0.0f, MES_DEPTH, 1.0f);
      if (pw->name) S_CHRFNT_SetShadow(pw->name, ADV_SHADOW);
      for (auto& r : pw->ruby) kill_if(r);
      for (s32 i = 0; i < w->nameRubyCount && i < ADV_NAME_RUBY_MAX; ++i) {
        const AdvRuby& rb = w->nameRubyTable[i];
        f32 at[2];
        Y_ReCenterCoordinate(at, 153.0f, 20.0f + 26.0f * f32(rb.baseOffset / 2), 1, 2, rb.readLen, rb.baseLen);
        pw->ruby[i] = Y_AdvSjisInstantPrint(self, 1, 0xFFFFFFFFu, "%s", rb.reading, at[0], at[1], 0.0f, MES_DEPTH, 1.0f);
        if (pw->ruby[i]) S_CHRFNT_SetShadow(pw->ruby[i], ADV_SHADOW);
      }
      pw->state = 2;
      break;
    }
    case 2: {
      // -1 stands for the log states in which the alpha is left as it is.
      f32 a = (w->logState == 2 || w->logState == 6) ? 0.0f : w->logState == 1 ? 1.0f : -1.0f;
      if (a >= 0.0f) {
        if (pw->name && existProcess(pw->name)) M_CHRFNT_SetAlphaP(pw->name, a);
        for (auto* r : pw->ruby)
          if (r && existProcess(r)) M_CHRFNT_SetAlphaP(r, a);
      }
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvCharaNameRootProcDell(ProcessRecord* self) {
  auto* pw = static_cast<CharaPlateWork*>(self->data);
  if (pw) {
    kill_if(pw->name);
    for (auto& r : pw->ruby) kill_if(r);
  }
  custom_free(pw);
  if (ChName && ChName->plate == self) {
    ChName->plate = nullptr;
    ChName->active = 0;
  }
}

}  // namespace

void Y_AdvCharaNameInit() {
  ChName = static_cast<ChNameRecord*>(custom_calloc(1, sizeof(ChNameRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
  // 255 is the number of a name that is not in the table.
  if (ChName) ChName->newId = ChName->newKind = 255;
}

void Y_AdvCharaNameFree() {
  if (!ChName) return;
  // As with the printer, the process ends before the record that its delete handler looks at.
  if (ChName->active && existProcess(ChName->plate)) killProcess(ChName->plate);
  custom_free(ChName);
  ChName = nullptr;
}

ProcessRecord* Y_AdvCharaNameProc(ProcessRecord* parent) {
  auto* pw = static_cast<CharaPlateWork*>(custom_calloc(1, sizeof(CharaPlateWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!pw) return nullptr;
  ProcessRecord* p =
      regProcess__(parent, 2113, "adv chara name proc", Y_AdvCharaNameRootProc, Y_AdvCharaNameRootProcDell, pw);
  if (!p) custom_free(pw);
  return p;
}

s32 Y_AdvCharaNamePlateState() {
  if (!ChName || !existProcess(ChName->plate)) return -1;
  return static_cast<CharaPlateWork*>(ChName->plate->data)->state;
}

void Y_AdvCharaNameRubiProc(char* text) {
  Y_ASWORK* w = Y_ASWork;
  w->nameRubyCount = 0;
  extract_rubies(text, 0, w->nameRubyTable, &w->nameRubyCount, ADV_NAME_RUBY_MAX);
}

// The plate runs from "【" to the "r" after it; the copy stops at 100 bytes or the text's end.
const char* Y_AdvCharaNameAnalyze(const char* text) {
  Y_ASWORK* w = Y_ASWork;
  // speakerName is filled in the end with the converted text, because the name search compares it
  // with table names that went through the same conversion.
  std::memset(w->speakerName, 0, sizeof w->speakerName);
  const char* p = text;
  while (*p && *p != 'r') p += chlen(p);
  char copy[ADV_LINE_BYTES + 1];
  copy_bytes(copy, sizeof copy, text, size_t(p - text));
  if (find_ascii(copy, 'l') >= 0)
    Y_AdvCharaNameRubiProc(copy);
  else
    w->nameRubyCount = 0;
  copy_bytes(w->speakerName, sizeof w->speakerName, Y_AdvSmallFontCheck(copy), ADV_LINE_BYTES);
  w->speakerId = Y_CharaNameSearchNumber(w->speakerName);
  w->speakerKind = Y_CharaNameSearchKind(w->speakerName);
  if (ChName) {
    // A name not found gives -1, which becomes 255 here.
    ChName->newId = u8(w->speakerId);
    ChName->newKind = w->speakerKind;
  }
  w->speakerSex = Y_ReCharaSex(w->speakerId);
  // Logged only after speakerId is set, since the record takes its speaker from there. Kind 1
  // makes the log put an empty row after it.
  Y_AdvMesLogRecord(text, 1);
  return p;
}

// Steps the plate while the script stands on a name: returning text means wait, returning
// afterName means go on behind the plate. loopState 2 analyses the name once, 5 waits for the
// rebuild, and 1 is rest.
const char* Y_AdvCharaNameMainLoop(ProcessRecord* plate, const char* text) {
  Y_ASWORK* w = Y_ASWork;
  switch (ChName->loopState) {
    case 0: ChName->loopState = 1; return text;
    case 2: {
      w->afterName = Y_AdvCharaNameAnalyze(text);
      CharaPlateWork* pw = existProcess(plate) ? static_cast<CharaPlateWork*>(plate->data) : nullptr;
      // The same table row and column need no rebuild, but only if the plate is really in state 2;
      // one that was hidden or never built is in state 0 and must be printed even if the numbers
      // match.
      if (ChName->newId == ChName->shownId && ChName->newKind == ChName->shownKind && pw && pw->state == 2) {
        ChName->loopState = 1;
        return w->afterName;
      }
      if (!pw) {
        // Without a plate process nothing can be shown: the text goes on.
        ChName->loopState = 1;
        return w->afterName;
      }
      pw->state = 4;
      ChName->loopState = 5;
      return text;
    }
    case 5: {
      CharaPlateWork* pw = existProcess(plate) ? static_cast<CharaPlateWork*>(plate->data) : nullptr;
      // A plate process that has gone also ends the wait, so the scene cannot hang on it.
      if (!pw || pw->state == 2) {
        ChName->shownId = ChName->newId;
        ChName->shownKind = ChName->newKind;
        ChName->loopState = 1;
        return w->afterName;
      }
      return text;
    }
    default: return text;
  }
}

// Hides the plate without ending its process. State 0 and the 255s make the next name rebuild it,
// even for the same speaker.
void Y_AdvCharaNameTaskDellProc(ProcessRecord* plate) {
  if (plate && existProcess(plate)) {
    auto* pw = static_cast<CharaPlateWork*>(plate->data);
    if (pw->name && existProcess(pw->name)) M_CHRFNT_SetAlphaP(pw->name, 0.0f);
    for (auto* r : pw->ruby)
      if (r && existProcess(r)) M_CHRFNT_SetAlphaP(r, 0.0f);
    pw->state = 0;
  }
  if (ChName) ChName->shownId = ChName->shownKind = 255;
}

// ---------------------------------------------------------------------------------------------
// Place plate

namespace {

// state runs 1 print the name, 3 make the band, 8 fade in, 9 hold, 10 fade out, 12 done. 0 is
// idle, and counter is shared by the three timed states.
struct PlacePlateWork {
  u8 state;
  ProcessRecord* canvas;
  ProcessRecord* band;
  s16 counter;
};

// The name in white at alpha a over the band, which is black and darkens toward the right edge:
// its left corners stay clear, its right corners take a.
void place_colour(PlacePlateWork* pw, s32 a) {
  if (pw->canvas && existProcess(pw->canvas)) S_CHRFNT_SetRgba(pw->canvas, 255, 255, 255, a);
  // The alpha goes to the top byte: a = 128 gives 0x80000000, half-covering black.
  const u32 dark = u32(a) << 24;
  Y_SystemFogColor(pw->band, 0, dark, 0, dark);
}

ProcWord Y_AdvPlaceNameRootProc(ProcessRecord* self) {
  auto* pw = static_cast<PlacePlateWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  if (!w) return PROC_CONTINUE;
  switch (pw->state) {
    case 1:
      kill_if(pw->canvas);
      pw->canvas = Y_AdvSjisInstantPrint(self, 2, 0xFFFFFFFFu, "%s", w->placeName, 476.0f, 22.0f, 0.0f, MES_DEPTH, 1.0f);
      if (pw->canvas) S_CHRFNT_SetShadow(pw->canvas, ADV_SHADOW);
      place_colour(pw, 0);
      [[fallthrough]];
    case 3: {
      kill_if(pw->band);
      static const s32 kRect[4] = {0, 0, 62, 512};
      pw->band = Y_SystemFogProcess(self, 450.0f, 0.0f, kRect, 300.0f);
      pw->counter = 0;
      pw->state = 8;
      break;
    }
    case 8:
      if (pw->counter < 100) {
        ++pw->counter;
        // Alpha rises over 100 runs, for example 50 * 255 / 100 = 127 halfway, and state 10
        // mirrors it. With the run that changes state, each fade takes 101 runs and the hold 51.
        place_colour(pw, pw->counter * 255 / 100);
      } else {
        place_colour(pw, 255);
        pw->counter = 0;
        pw->state = 9;
      }
      break;
    case 9:
      place_colour(pw, 255);
      if (++pw->counter >= 51) {
        pw->counter = 0;
        pw->state = 10;
      }
      break;
    case 10:
      if (pw->counter < 100) {
        ++pw->counter;
        place_colour(pw, 255 - pw->counter * 255 / 100);
      } else {
        pw->counter = 0;
        pw->state = 12;
      }
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvPlaceNameRootProcDell(ProcessRecord* self) {
  auto* pw = static_cast<PlacePlateWork*>(self->data);
  if (pw) {
    kill_if(pw->canvas);
    kill_if(pw->band);
  }
  custom_free(pw);
  // Only the record that still names this process is reset, so a plate made later keeps its entry.
  if (PlName && PlName->plate == self) {
    PlName->plate = nullptr;
    PlName->active = 0;
  }
}

PlacePlateWork* place_work() {
  return PlName && existProcess(PlName->plate) ? static_cast<PlacePlateWork*>(PlName->plate->data) : nullptr;
}

}  // namespace

void Y_AdvPlaceNameDispInit() {
  PlName = static_cast<PlNameRecord*>(custom_calloc(1, sizeof(PlNameRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (Y_ASWork) Y_ASWork->placeState = 0;
}

void Y_AdvPlaceNameDispFree() {
  if (!PlName) return;
  if (PlName->active && existProcess(PlName->plate)) killProcess(PlName->plate);
  custom_free(PlName);
  PlName = nullptr;
}

ProcessRecord* Y_AdvPlaceNameDisp(ProcessRecord* parent) {
  auto* pw = static_cast<PlacePlateWork*>(custom_calloc(1, sizeof(PlacePlateWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!pw) return nullptr;
  ProcessRecord* p =
      regProcess__(parent, 2113, "adv place-name proc", Y_AdvPlaceNameRootProc, Y_AdvPlaceNameRootProcDell, pw);
  if (!p) custom_free(pw);
  return p;
}

s32 Y_AdvPlaceNamePlateState() {
  PlacePlateWork* pw = place_work();
  return pw ? pw->state : -1;
}

// The name after "{" up to "}", two bytes at a time, at most 100 bytes; a text that ends first ends
// the name there.
const char* Y_AdvPlaceNameAnalyze(const char* text) {
  Y_ASWORK* w = Y_ASWork;
  std::memset(w->placeName, 0, sizeof w->placeName);
  // text stands on the "{", which is stepped over without a check.
  const char* p = text + 1;
  const char* start = p;
  while (*p && *p != '}') p += chlen(p);
  char copy[ADV_LINE_BYTES + 1];
  copy_bytes(copy, sizeof copy, start, size_t(p - start));
  copy_bytes(w->placeName, sizeof w->placeName, Y_AdvSmallFontCheck(copy), ADV_LINE_BYTES);
  // Logged from behind the "{", so the log's own analysis can stop at the "}". The pointer into
  // the script is kept, not a copy.
  Y_AdvMesLogRecord(start, 1);
  return *p == '}' ? p + 1 : p;
}

// Holds the script on the place command until the plate has faded in and out: 0 reads the name, 1
// starts the plate, 6 waits for its state 12, and 12 resets for the next place and returns the
// text behind the "}".
const char* Y_AdvPlaceNameDispProc(const char* text) {
  Y_ASWORK* w = Y_ASWork;
  switch (w->placeState) {
    case 0:
      w->placeEnd = Y_AdvPlaceNameAnalyze(text);
      w->placeState = 1;
      return text;
    case 1:
      w->placeState = 6;
      if (PlacePlateWork* pw = place_work())
        pw->state = 1;
      else
        w->placeState = 12;  // no plate process: nothing to wait for
      return text;
    case 6: {
      PlacePlateWork* pw = place_work();
      // A plate that disappears while waiting counts as finished, so the text still goes on.
      if (!pw || pw->state == 12) w->placeState = 12;
      return text;
    }
    case 12: w->placeState = 0; return w->placeEnd;
    default: w->placeState = 0; return text;
  }
}

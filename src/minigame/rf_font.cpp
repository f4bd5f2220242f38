// The mini-game's own text: half-width kana shown as hiragana or katakana, narrow and wide Latin
// letters, inline "@" codes, a typewriter reveal; the numbered messages in the message window, the
// status line and the compass with the mini-map.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/vost_assert.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_work.h"
#include "platform/text/sjis.h"

// Text passes through two stages: a message number becomes a coded string in the buffer _message,
// and rf_FontDraw puts that string on the screen glyph by glyph. The functions that set a message
// only store a request; rf_MessagePut notices the change, has rf_MessageCompose build the text
// once and then reveals one step more per call. Composing does more than write text: it can draw
// random numbers, give ailments and empty the gain list, so it must not be repeated for the same
// message. The buffer has to be allocated by rf_MessageInitialize first. Status line and compass
// skip the message stage and draw directly.
const char _EnmOlderStr[9][10] = {"@zA@x", "@zB@x", "@zC@x", "@zD@x", "@zE@x", "@zF@x", "@zG@x", "@zH@x", "@zI@x"};

namespace {

// Null until rf_MessageInitialize. cat and set write to it without a test; rf_MessageCompose tests
// it once for everything it calls.
char* _message;

// A byte's position is the number of its glyph cell, 13 cells to a row. Five bytes occur twice and
// the search stops at the first, but the second set keeps the last entry at cell 25, so the table
// must not be shortened.
const u8 _dakuten[26] = {0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2,
                         0xC3, 0xC4, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xB3};
const u8 _handakuten[5] = {0xCA, 0xCB, 0xCC, 0xCD, 0xCE};

// Returns the first position of the byte, or -1.
s32 find(const u8* t, s32 n, u8 c) {
  for (s32 i = 0; i < n; ++i)
    if (t[i] == c) return i;
  return -1;
}

// Glyphs that look the same in every mode.
bool fixed_mark(u8 c, s32* sx, s32* sy) {
  // rf_FontDraw asks here before it looks at the kana and Latin branches, which would otherwise
  // claim these bytes as their own.
  switch (c) {
    case '~': *sx = 165; *sy = 0; return true;
    case 0xB0: *sx = 110; *sy = 0; return true;
    case '-': *sx = 154; *sy = 0; return true;
    case 0xA5: *sx = 143; *sy = 0; return true;
    case 0xA4: *sx = 110; *sy = 44; return true;
    case 0xA1: *sx = 121; *sy = 44; return true;
    case 0xDF: *sx = 99; *sy = 44; return true;
    case 0xDE: *sx = 88; *sy = 44; return true;
    default: return false;
  }
}

// Letters lie 13 to a row in cells of 11 pixels: 'p' is number 15, so x is 11 * 2 = 22 and y is
// 176 + 11 = 187. The digits continue that second row from x 143. False means the byte has no wide
// glyph; the positions are then left unset.
bool wide_glyph(u8 c, s32* sx, s32* sy) {
  if (c >= 'a' && c <= 'z') {
    s32 i = c - 'a';
    *sx = 11 * (i % 13);
    *sy = 176 + 11 * (i / 13);
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    s32 i = c - 'A';
    *sx = 11 * (i % 13);
    *sy = 154 + 11 * (i / 13);
    return true;
  }
  if (c >= '0' && c <= '9') {
    *sx = 143 + 11 * (c - '0');
    *sy = 187;
    return true;
  }
  static const struct {
    char c;
    s16 x, y;
  } kSpecial[] = {{'*', 132, 0},   {'%', 176, 0},   {'/', 143, 176}, {'{', 165, 176}, {'}', 176, 176},
                  {'[', 220, 176}, {']', 231, 176}, {'<', 187, 176}, {'>', 198, 176}, {'\'', 154, 176},
                  {'=', 209, 176}, {'!', 187, 0},   {'?', 198, 0}};
  for (const auto& s : kSpecial)
    if (s.c == char(c)) {
      *sx = s.x;
      *sy = s.y;
      return true;
    }
  return false;
}

// Everything outside the printable Latin range counts as kana, including bytes that have no glyph
// at all.
bool is_glyph_byte_kana(u8 c) { return c < 0x20 || c >= 0x7E; }

const char* ail_name(u32 bit) {
  switch (bit) {
    case 1: return "ﾄﾞｸ"_sj;
    case 2: return "ﾏﾋ"_sj;
    default: return "ﾈﾑﾘ"_sj;
  }
}

// Appends to the message with a format whose first "%s" takes the text so far.
void cat(const char* fmt, ...) {
  // The text so far is both an argument and the destination, and formatting a string into itself
  // is undefined, so the result is built in a second buffer. Text beyond 255 bytes is cut off. The
  // copy takes 256 bytes, which _message must therefore have.
  char tmp[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(tmp, sizeof tmp, fmt, ap);
  va_end(ap);
  std::memcpy(_message, tmp, sizeof tmp);
}

// Formats straight into _message, so no argument may point into it; cat is the one to use for
// that.
void set(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(_message, 256, fmt, ap);
  va_end(ap);
}

const char* pname() { return rf->pl->name; }

// Enemies without a letter get an empty string, so the result can go into any format.
const char* letter_of(const RfEnemySlot& s) { return s.letter >= 0 && s.letter < 9 ? _EnmOlderStr[s.letter] : ""; }

// Appends how well the attack suits the enemy and, if an ailment took hold, that it did. The
// higher tol is, the better the attack works; a negative tol adds nothing. The band decides how
// the two halves are joined: at 160 the ailment follows as a new sentence, at 100 there is no
// first half and it gets its own line, at 60 it is joined as a contrast.
void tol_message(s32 tol, s32 ail) {
  if (tol < 0) return;
  const char* first = nullptr;
  s32 band;  // 0: 120 and up, 1: 90-119, 2: 1-89, 3: 0
  if (tol >= 200) first = "%s\n@hﾄﾃﾓｺｳｶﾃｷﾀﾞ"_sj, band = 0;
  else if (tol >= 150) first = "%s\n@hﾖｸｷｲﾃｲﾙﾖｳﾀﾞ"_sj, band = 0;
  else if (tol >= 120) first = "%s\n@hｷｷﾒｶﾞｱﾙﾖｳﾀﾞ"_sj, band = 0;
  else if (tol >= 90) band = 1;
  else if (tol >= 50) first = "%s\n@hﾔﾔｷｷﾆｸｲﾖｳﾀﾞ"_sj, band = 2;
  else if (tol >= 1) first = "%s\n@hｱﾏﾘｷｲﾃｲﾅｲ"_sj, band = 2;
  else first = "%s\n@hﾏｯﾀｸｷｲﾃｲﾅｲ"_sj, band = 3;
  if (first) cat(first, _message);
  if (ail == 1 || ail == 2) {
    const char* n = ail_name(u32(ail));
    if (band == 0) cat(ail == 1 ? "%s｡ %sｦｱﾀｴﾀ@z!!@x"_sj : "%s｡ %sｻｾﾀ@z!!@x"_sj, _message, n);
    else if (band == 1) cat(ail == 1 ? "%s\n@h%sｦｱﾀｴﾀ@z!!@x"_sj : "%s\n@h%sｻｾﾀ@z!!@x"_sj, _message, n);
    else cat(ail == 1 ? "%sｶﾞ %sﾊｱﾀｴﾀ@z!!@x"_sj : "%sｶﾞ %sﾊｻｾﾀ@z!!@x"_sj, _message, n);
  } else if (ail == 4) {
    if (band == 0) cat("%s｡ ﾈﾑﾗｾﾀ@z!!@x"_sj, _message);
    else if (band == 1) cat("%s\n@hﾈﾑﾗｾﾀ@z!!@x"_sj, _message);
    else cat("%sｶﾞ ﾅﾝﾄｶ ﾈﾑﾗｾﾀ@z!!@x"_sj, _message);
  } else {
    // Without an ailment the first half still needs its ending: 160 or 0 gets the exclamation
    // marks, 60 a full stop, 30 a verb ending with a full stop. The middle band has no first half
    // and adds nothing.
    if (band == 0 || (band == 3)) cat("%s@z!!@x", _message);
    else if (tol >= 50 && tol <= 89) cat("%s｡"_sj, _message);
    else if (band == 2) cat("%sﾖｳﾀﾞ｡"_sj, _message);
  }
}

}  // namespace

// The text argument is ignored here and in the three functions below; they append to _message.
void _TolAddMessage(const char*, s32, s32 tol, s32 ail) { tol_message(tol, ail); }

// Tries to give one enemy an ailment and appends the outcome. Two draws must succeed: the enemy's
// tolerance out of 200, then the weapon's byte 39 out of 100. A tolerance of 100 and a byte of 30
// give 50% x 30% = 15%. The second number is drawn only if the first test passed. Returns 1 if the
// ailment took hold.
static s32 add_effect(s32 w, s32 s, s32 elem, u32 bit, s32 turns, bool tolTest) {
  RfEnemySlot& e = rf->bb->slot[s];
  bool took = true;
  if (tolTest) took = s32(RpRandom() % 200) < rf_CalcEnmTolerance(e.kind, elem);
  if (took) took = s32(RpRandom() % 100) < rf_itm_s8(w, 39);
  // The wording follows the weapon's own element in byte 38, not the element that the ailment was
  // tested against.
  s32 tol = rf_CalcEnmTolerance(e.kind, rf_itm_s8(w, 38));
  if (took) {
    rf_EnmStatusAdd(s, bit, turns);
    tol_message(tol, s32(bit));
    return 1;
  }
  tol_message(tol, 0);
  return 0;
}
s32 _PoisonAddMessage(const char*, s32 w, s32 s) { return add_effect(w, s, 8, 1, 20, true); }
s32 _ParalysAddMessage(const char*, s32 w, s32 s) { return add_effect(w, s, 9, 2, 20, true); }
// Sleep skips the tolerance test, so its element argument of 0 is not used; only the weapon's byte
// 39 counts.
s32 _SleepAddMessage(const char*, s32 w, s32 s) { return add_effect(w, s, 0, 4, 16, false); }

// ---- the renderer ---------------------------------------------------------------------------------------

s32 rf_FontDraw(s32 x, s32 y, s32 count, s32 kind, s32 r, s32 g, s32 b, s32 a, const char* text) {
  // Draws the text from its start on every call, up to count bytes; a count of 0 or less means all
  // of it. The typewriter effect comes from the caller raising count. Returns 1 once the end of
  // the text has been reached.
  const u8* t = reinterpret_cast<const u8*>(text);
  const s32 L = s32(std::strlen(text));
  s32 B = count > 0 ? (count < L ? count : L) : L;
  s32 p = 0, q = 0;
  // The code states start afresh with every call, so a text must switch them on itself; within a
  // text they carry over from line to line.
  bool kata = false, wide = false, drew = false;
  auto put = [&](s32 sx, s32 sy, s32 w, s32 h) {
    rf_BltRectRGBA(98, x + p, y + q, sx, sy, w, h, r, g, b, a);
  };
  for (s32 i = 0; i < B;) {
    u8 c = t[i], d = i + 1 < L ? t[i + 1] : 0;
    drew = false;
    // The limit is moved on by one so that codes, line breaks and lone marks do not hold up the
    // reveal: a two-byte code such as @k costs one count and a line break none. @w is left out on
    // purpose, which makes it a pause of two counts.
    if ((c == '@' && d != 'w') || c == 0x0A || c == 0xDE || c == 0xDF) B = B + 1 < L ? B + 1 : L;
    // A line wraps once it has reached 360 pixels. The two voicing marks and the two punctuation
    // bytes are exempt, so they stay with the character before them.
    if (p >= 360 && c != 0xDE && c != 0xDF && c != 0xA1 && c != 0xA4) {
      q += 13;
      p = 0;
    }
    s32 sx, sy;
    // A backslash followed by n breaks the line just like the byte 0x0A.
    if (c == '\\' && d == 'n') {
      q += 13;
      p = 0;
      i += 2;
      continue;
    }
    if (fixed_mark(c, &sx, &sy)) {
      put(sx, sy, 10, 10);
      p += 10;
      drew = true;
      ++i;
      continue;
    }
    // The seven glyphs $a to $g lie 11 pixels apart: $c is taken from x 142 + 22 = 164.
    if (c == '$' && d >= 'a' && d <= 'g') {
      put(142 + 11 * (d - 'a'), 199, 10, 10);
      p += 10;
      drew = true;
      i += 2;
      continue;
    }
    // Any letter after @ is swallowed, known or not, so @w draws nothing and acts only through the
    // time it takes.
    if (c == '@' && ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z'))) {
      if (d == 'k') kata = true;
      else if (d == 'h') kata = false;
      else if (d == 'z') wide = true;
      else if (d == 'x') wide = false;
      i += 2;
      continue;
    }
    if (c == '_' || c == ' ' || c == '|' || c == 0x0A) {
      if (c == '_') p += 10;
      else if (c == ' ') p += 5;
      else if (c == '|') p += 2;
      else {
        q += 13;
        p = 0;
      }
      ++i;
      continue;
    }
    if (is_glyph_byte_kana(c)) {
      s32 j;
      // A kana and the mark after it become one glyph, and both bytes are consumed. If the kana
      // has no such form it is drawn plain, and the mark gets its own cell on the next pass.
      if (d == 0xDE && (j = find(_dakuten, 26, c)) >= 0) {
        put(11 * (j % 13), (kata ? 132 : 55) + 11 * (j / 13), 10, 10);
        i += 2;
      } else if (d == 0xDF && (j = find(_handakuten, 5, c)) >= 0) {
        put(77 + 11 * j, kata ? 143 : 66, 10, 10);
        i += 2;
      } else {
        // Plain kana lie 12 to a row: 0xB2 is number 12 and so starts the second row at x 0, y 11.
        // The katakana set is the same grid 77 pixels lower. A byte outside the range draws
        // nothing but still takes 10 pixels.
        if (c >= 0xA6 && c <= 0xDD) {
          s32 k = c - 0xA6;
          put(11 * (k % 12), 11 * (k / 12) + (kata ? 77 : 0), 10, 10);
        }
        ++i;
      }
      p += 10;
      drew = true;
      continue;
    }
    // Narrow glyphs lie 18 to a row in cells of 6 x 12: 'A' is number 33, so x is 144 + 6 * 15 =
    // 234 and y is 54 + 12 = 66.
    if (!wide) {
      s32 k = c - 0x20;
      put(144 + 6 * (k % 18), 54 + 12 * (k / 18), 5, 11);
      p += 5;
    } else {
      if (wide_glyph(c, &sx, &sy)) put(sx, sy, 10, 10);
      p += 10;
    }
    drew = true;
    ++i;
  }
  // A typing sound needs a text still in progress, a count that has changed since the last draw
  // and a glyph as the last thing handled, so pauses and finished texts are silent. Kind 1 picks
  // from sounds 35-37, other kinds from 38-40.
  if (kind != 0 && B < L && count != rf->msgPrevReveal && drew) {
    s32 k = s32(RpRandom() % 3);
    rfPLAY_SE((kind == 1 ? 35 : 38) + k, 0);
  }
  // This value is shared by all texts, whatever their kind, so another text drawn in between
  // replaces it.
  rf->msgPrevReveal = count;
  return B == L ? 1 : 0;
}

// Formats into rf->text, while the three functions below use rf->plain. An argument must not point
// into the buffer that its own function writes.
s32 rf_FontBlt_Ex(s32 x, s32 y, s32 count, s32 kind, s32 r, s32 g, s32 b, s32 a, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(rf->text, sizeof rf->text, fmt, ap);
  va_end(ap);
  return rf_FontDraw(x, y, count, kind, r, g, b, a, rf->text);
}

// White and silent: kind 0 plays no typing sound.
s32 rf_FontBlt(s32 x, s32 y, s32 count, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(rf->plain, sizeof rf->plain, fmt, ap);
  va_end(ap);
  return rf_FontDraw(x, y, count, 0, 255, 255, 255, 255, rf->plain);
}

s32 rf_FontBltRGBA(s32 x, s32 y, s32 count, s32 r, s32 g, s32 b, s32 a, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(rf->plain, sizeof rf->plain, fmt, ap);
  va_end(ap);
  return rf_FontDraw(x, y, count, 0, r, g, b, a, rf->plain);
}

// Breaks the text into lines of about ten characters before drawing it. Codes and voicing marks do
// not count as characters, and a line break in the text starts the count again.
s32 rf_FontBlt_Hint(s32 x, s32 y, s32 count, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(rf->plain, sizeof rf->plain, fmt, ap);
  va_end(ap);
  const u8* s = reinterpret_cast<const u8*>(rf->plain);
  size_t n = std::strlen(rf->plain);
  // Only the first 100 bytes are used.
  if (n > 100) n = 100;
  size_t o = 0;
  s32 chars = 0;
  // One byte is kept back for the terminator, since inserted breaks make the copy longer than the
  // source.
  const size_t room = sizeof rf->hint - 1;
  for (size_t i = 0; i < n && o < room; ++i) {
    u8 c = s[i];
    // The code letter is copied together with its @, so that a break cannot fall between them.
    if (c == '@') {
      rf->hint[o++] = char(c);
      if (i + 1 < n && o < room) rf->hint[o++] = char(s[++i]);
      continue;
    }
    rf->hint[o++] = char(c);
    if (c == 0x0A) {
      chars = 0;
      continue;
    }
    if (c == 0xDE || c == 0xDF) continue;
    ++chars;
    u8 next = i + 1 < n ? s[i + 1] : 0;
    // No break is put before a voicing mark, which would part it from its kana. The break then
    // waits for the next character without a mark, which is why the test is for 10 or more and not
    // exactly 10.
    if (chars >= 10 && next != 0xDE && next != 0xDF && o < room) {
      rf->hint[o++] = 0x0A;
      chars = 0;
    }
  }
  rf->hint[o] = 0;
  // Halving the count reveals the hint at half speed. The + 1 keeps it above 0 for counts from 0
  // up, because 0 would show the whole text at once.
  return rf_FontDraw(x, y, count / 2 + 1, 0, 255, 255, 255, 255, rf->hint);
}

// ---- messages -------------------------------------------------------------------------------------------

void rf_MessageInitialize() {
  // Calling it again keeps the buffer already there.
  if (!_message) _message = static_cast<char*>(custom_calloc(1, 256, MEM_CATEGORY_GAME, "rf_font", __LINE__));
}
void rf_MessageTerminate() {
  custom_free(_message);
  // With the pointer cleared, rf_MessageCompose does nothing and rf_MessageText gives an empty
  // string.
  _message = nullptr;
}
const char* rf_MessageText() { return _message ? _message : ""; }

void rf_SetMessage(s32 n) {
  rf->msgReq = n;
  // Forgetting what is shown makes rf_MessagePut compose and reveal the message again even if the
  // number is the same.
  rf->msgShown = -1;
}
// Without that reset the message restarts only when the number changes, so this one can be called
// on every tick.
void rf_SetMessage2(s32 n) { rf->msgReq = n; }
void rf_SetMessageStr(const char* text) {
  // The text is copied, so the caller's buffer is free afterwards; text too long for freeMsg is
  // cut off. Since the number is 99999 for every free text, msgShown has to be reset for a new one
  // to appear.
  std::snprintf(rf->freeMsg, sizeof rf->freeMsg, "%s", text);
  rf->msgShown = -1;
  rf->msgReq = 99999;
}
void rf_ClearMessage() { rf->msgReq = -1; }

// Lists the gains and then empties them, so composing the message a second time would find no
// items. The third entry is shown only if the second holds something; entries have to be filled
// from the front.
static void items_gained() {
  RfPlayerPara* p = rf->pl;
  auto one = [&](s32 k, bool line) {
    const char* nm = rf_itm_name(p->gain[k][0]);
    // Each further line begins with a pause before its item appears.
    if (line) cat("%s\n@w@w@w@w", _message);
    if (p->gain[k][1] < 2) cat("%s%s @hｦ ﾃﾆｲﾚﾀ!"_sj, _message, nm);
    else cat("%s%s @hｦ @z%d@xｺ ﾃﾆｲﾚﾀ!"_sj, _message, nm, p->gain[k][1]);
  };
  _message[0] = 0;
  one(0, false);
  if (p->gain[1][1] > 0) {
    one(1, true);
    if (p->gain[2][1] > 0) one(2, true);
  }
  for (auto& g : p->gain) {
    g[0] = -1;
    g[1] = 0;
  }
}

// The number carries two digits: 20021 is range 2 with result 1. Result 0 is a hit, 1 a critical
// hit and 2 a miss. The weapon's effect is rolled here as well, so the text and the ailment come
// from the same draw.
static void player_attack(s32 n) {
  RfBattleBlock* bb = rf->bb;
  s32 code = n - 20000;
  s32 res = code % 10, range = code / 10;  // range 0 one, 1 group, 2 all first group, 3 all second group
  // A target outside the eight slots falls back to slot 0, which keeps the read inside the array.
  const RfEnemySlot& t = bb->slot[bb->target >= 0 && bb->target < 8 ? bb->target : 0];
  _message[0] = 0;
  if (n == 20002) {
    set("%s@h ﾉ ｺｳｹﾞｷ!\n@w@w@w@w@w@w@w@w@w@w@kﾐｽ@h!!"_sj, pname());
  } else {
    // Range 3 reports the second group and names no attacker again; only a critical hit gets an
    // opening line.
    if (range < 3) {
      if (res == 1) set("%s@h ﾉ @kｸﾘﾃｨｶﾙ@h!\n"_sj, pname());
      else set("%s@h ﾉ ｺｳｹﾞｷ!\n"_sj, pname());
    } else if (res == 1) {
      set("@kｸﾘﾃｨｶﾙ@h!\n"_sj);
    }
    if (range == 0) {
      if (t.letter >= 0) cat("%s%s%s@h ﾆ @z%d@x @kﾀﾞﾒｰｼﾞ!!"_sj, _message, t.name, letter_of(t), bb->damage);
      else cat("%s%s@h ﾆ @z%d@x @kﾀﾞﾒｰｼﾞ!!"_sj, _message, t.name, bb->damage);
    } else {
      // The target belongs to the second group if one exists and the target's slot is at or past
      // its first: with second at 3, slot 4 gives group 1. A group of one, or a single enemy in
      // all, is worded in the singular.
      s32 g = bb->second >= 0 && bb->target >= bb->second ? 1 : 0;
      bool plural = !(bb->count == 1 || bb->gsize[g] == 1);
      if (res == 2) cat(plural ? "%s%s@h ﾀﾁﾆ @w@w@w@w@w@w@w@kﾐｽ@h!!"_sj : "%s%s@h ﾆ @w@w@w@w@w@w@w@kﾐｽ@h!!"_sj, _message, t.name);
      else cat(plural ? "%s%s@h ﾀﾁﾆ @z%d@x @kﾀﾞﾒｰｼﾞ!!"_sj : "%s%s@h ﾆ @z%d@x @kﾀﾞﾒｰｼﾞ!!"_sj, _message, t.name, bb->damage);
    }
  }
  s32 w = rf->pl->weapon;
  if (res != 2) {
    // Effects 8, 5 and 4 try their ailment and write the tolerance text themselves; any other
    // effect gets only that text.
    s32 eff = rf_itm_s8(w, 33), took = 0;
    u32 bit = 0;
    s32 turns = 20;
    if (eff == 8) took = _SleepAddMessage(_message, w, bb->target), bit = 4, turns = 16;
    else if (eff == 5) took = _ParalysAddMessage(_message, w, bb->target), bit = 2;
    else if (eff == 4) took = _PoisonAddMessage(_message, w, bb->target), bit = 1;
    else tol_message(rf_CalcEnmTolerance(t.kind, rf_itm_s8(w, 38)), 0);
    // One successful roll on the target gives the ailment to its whole group. With group sizes 3
    // and 2, group 0 covers slots 0-2 and group 1 slots 3-4.
    if (took && range > 0) {
      s32 g = range == 1 ? bb->selGroup : range == 2 ? 0 : 1;
      s32 from = g == 0 ? 0 : bb->gsize[0], to = g == 0 ? bb->gsize[0] : bb->count;
      for (s32 s = from; s < to && s < 8; ++s) rf_EnmStatusAdd(s, bit, turns);
    }
  } else if (rf_CalcEnmTolerance(t.kind, rf_itm_s8(w, 38)) == 0) {
    // A miss against an enemy with tolerance 0 adds, after a pause, that the weapon has no effect
    // on it.
    cat("%s@w@w@w@w@w@w@w@w", _message);
    tol_message(0, 0);
  }
}

// Words an enemy's move. The ailment attacks in the default case also decide here whether they
// succeed, and change the player's status.
static void enemy_action(s32 n) {
  RfBattleBlock* bb = rf->bb;
  const RfEnemySlot& e = bb->slot[bb->actor >= 0 && bb->actor < 8 ? bb->actor : 0];
  const char* L = letter_of(e);
  RfPlayerPara* p = rf->pl;
  switch (n) {
    case 30000: set("%s%s@h ﾉ ｺｳｹﾞｷ!\n%s@h ﾊ @z%d@x @kﾀﾞﾒｰｼﾞ!"_sj, e.name, L, pname(), p->damage); break;
    case 30001: set("%s%s@h ﾉ @kｸﾘﾃｨｶﾙ@h!\n%s@h ﾊ @z%d@x @kﾀﾞﾒｰｼﾞ!"_sj, e.name, L, pname(), p->damage); break;
    case 30002: set("%s%s@h ﾉ ｺｳｹﾞｷ!\n@w@w@w@w@w@w@w@w@w@w@kﾐｽ@h!!"_sj, e.name, L); break;
    case 30010: set("%s%s@h ﾊ ｼﾋﾞﾚﾃ ｳｺﾞｹﾅｲ!"_sj, e.name, L); break;
    case 30011: set("%s%s@h ﾊ ﾈﾑｯﾃｲﾙ!"_sj, e.name, L); break;
    default: {
      // Every number in this branch other than 30003 and 30004 is treated as the sleep attack.
      u32 bit = n == 30003 ? 1 : n == 30004 ? 2 : 4;
      if (n == 30003) set("%s%s@h ﾊ\n%s@h ｦ ﾊｲﾀ!!\n"_sj, e.name, L, static_cast<const char*>("ﾄﾞｸ"_sj));
      else if (n == 30004) set("%s%s@h ﾊ\n%s@h ﾉ ｺｳｹﾞｷ!!\n"_sj, e.name, L, static_cast<const char*>("ﾏﾋ"_sj));
      else set("%s%s@h ﾊ\n%s@hﾉ@kｳﾀ@h ｦ ｳﾀｯﾀ!!\n"_sj, e.name, L, static_cast<const char*>("ﾈﾑﾘ"_sj));
      s32 ward = bit == 1 ? 81 : bit == 2 ? 82 : 83;
      // The attack works one time in three, and never on a player who already has the ailment or
      // holds the flag that wards it off. The random number is drawn first in any case.
      if (RpRandom() % 3 == 0 && !(p->status & bit) && !rf_ChkEventFlag(ward)) {
        if (bit == 4) cat("%s%s@h@w@w@w@w@w@w@w@w@w@w%s@h ﾊ ﾈﾑｯﾃ ｼﾏｯﾀ!"_sj, _message, pname());
        else cat("%s%s@h@w@w@w@w@w@w@w@w@w@w%s@h ﾊ %s@h ﾆ ｶｶｯﾀ!"_sj, _message, pname(), ail_name(bit));
        rf_MyStatusAdd(bit, bit == 4 ? 16 : 20);
      } else {
        cat("%s%s@h@w@w@w@w@w@w@w@w@w@w%s@h ﾆ ｺｳｶ ﾊ ﾅｶｯﾀ!"_sj, _message, ail_name(bit));
      }
    }
  }
}

// sum is made of the ailment bits 1, 2 and 4: message 20105 gives 5, so both waking up and the end
// of the poison are reported.
static void ailments_text(s32 sum, bool withName) {
  _message[0] = 0;
  if (withName) set("%s@h ﾊ\n"_sj, pname());
  if (sum & 4) cat("%sﾒｦ ｻﾏｼﾀ! "_sj, _message);
  if (sum & 1) cat("%s%s@h ｶﾞ ﾇｹﾀ! "_sj, _message, static_cast<const char*>("ﾄﾞｸ"_sj));
  if (sum & 2) cat("%s%s@h ｶﾞ ﾄｹﾀ!"_sj, _message, static_cast<const char*>("ﾏﾋ"_sj));
}

// Writes the text for one message number. A number without a branch, such as the -1 of a cleared
// message, leaves the old text in the buffer. Numbers in a series carry their argument as an
// offset, so 2007 shows the description of item 7.
void rf_MessageCompose(s32 n) {
  if (!_message) return;
  RfPlayerPara* p = rf->pl;
  RfBattleBlock* bb = rf->bb;
  rf->typeKind = 0;
  static const char* const kMenuHelp[5] = {"ﾏｴﾉ ﾄﾋﾞﾗｦ ｱｹﾙ"_sj, "ｺｺｦ ｼﾗﾍﾞﾙ"_sj, "@kｱｲﾃﾑ@hｦ ﾂｶｳ"_sj,
                                           "@kﾏｯﾌﾟ@hｦ ﾐﾙ"_sj, "@kｼｽﾃﾑ@h ﾒﾆｭｰ"_sj};
  static const char* const kSysHelp[10] = {"ｷﾛｸｾｽﾞﾆ @kﾀｲﾄﾙ@hﾍ ﾓﾄﾞﾙ"_sj, "ﾎﾞｳｹﾝｦ ｵﾜﾙ"_sj,
                                           "@zVRAM@x ｦ ﾐﾙ"_sj, "@kﾌﾗｸﾞ@hｦ ｶｴﾙ"_sj,
                                           "@kｴﾝｶｳﾝﾄ@hｦ ｶｴﾙ"_sj, "@kｲﾍﾞﾝﾄ@hｦ ｷﾘｶｴﾙ"_sj,
                                           "@kﾚﾍﾞﾙ@hｦ ｶｴﾙ"_sj, "@kﾌｧｲﾙ@hｦ ｶｸ"_sj,
                                           "@kﾌｧｲﾙ@hｦ ﾖﾑ"_sj, "@kﾜｰﾌﾟ"_sj};
  if (n == 0) {
    _message[0] = 0;
  } else if (n == 1) {
    set("@zOUCH!");
    // Takes the key prompt away for this message.
    rf->pushKey = 0;
  } else if (n >= 1000 && n <= 1004) {
    set("%s", kMenuHelp[n - 1000]);
  } else if (n >= 1010 && n <= 1019) {
    set("%s", kSysHelp[n - 1010]);
  } else if (n == 1030) {
    set("ｷﾛｸｾｽﾞﾆ @kﾀｲﾄﾙ@hﾍ\nﾓﾄﾞﾘﾏｽｶ@z?@x"_sj);
  } else if (n == 1031) {
    set("ﾎﾞｳｹﾝｦ ｵﾜﾘﾏｽｶ@z?@x"_sj);
  } else if (n >= 2000 && n <= 2099) {
    set("%s", rf_item_desc(n - 2000));
  } else if (n == 10000 || n == 10001) {
    set(n == 10000 ? "ﾏﾓﾉｶﾞ ｱﾗﾜﾚﾀ!\nﾏﾀﾞ ｺﾁﾗﾆ ｷﾂﾞｲﾃｲﾅｲ"_sj : "ﾏﾓﾉﾀﾁｶﾞ ｱﾗﾜﾚﾀ!\nﾏﾀﾞ ｺﾁﾗﾆ ｷﾂﾞｲﾃｲﾅｲ"_sj);
  } else if (n == 11000 || n == 11001) {
    set(n == 11000 ? "ﾏﾓﾉｶﾞ ｵｿｲｶｶｯﾃｷﾀ!"_sj : "ﾏﾓﾉﾀﾁｶﾞ ｵｿｲｶｶｯﾃｷﾀ!"_sj);
  } else if (n == 15000) {
    set("%s@h ﾉ @kﾚﾍﾞﾙ@hｶﾞ\n@z%d@x ﾆ ｱｶﾞｯﾀ!"_sj, pname(), p->level);
  } else if (n == 15001) {
    // The gains are the difference between the table rows of this level and the one before: level
    // 5 compares rows 4 and 3. A level outside 2-100 is taken as 2, which keeps both rows inside
    // the table. Only values that rose get a line.
    s32 L = p->level >= 2 && p->level <= 100 ? p->level : 2;
    s32 ds = rf_nExpHP_Data[L - 1][3] - rf_nExpHP_Data[L - 2][3];
    s32 dv = rf_nExpHP_Data[L - 1][4] - rf_nExpHP_Data[L - 2][4];
    s32 dh = rf_nExpHP_Data[L - 1][2] - rf_nExpHP_Data[L - 2][2];
    _message[0] = 0;
    if (ds > 0) cat("%sﾁｶﾗ ｶﾞ @z%3d@x ｱｶﾞｯﾀ@z!@x@z!@x\n"_sj, _message, ds);
    if (dv > 0) cat("%sﾊﾔｻ ｶﾞ @z%3d@x ｱｶﾞｯﾀ@z!@x@z!@x\n"_sj, _message, dv);
    if (dh > 0) cat("%s@zHP@x ｶﾞ @z%3d@x ｱｶﾞｯﾀ@z!@x@z!@x\n"_sj, _message, dh);
  } else if (n == 15010 || n == 15011) {
    set(n == 15010 ? "%s@h ﾊ ﾏﾓﾉﾀﾁｦ ﾀｵｼﾀ!"_sj : "%s@h ﾊ ﾏﾓﾉｦ ﾀｵｼﾀ!"_sj, pname());
  } else if (n == 15012 || n == 15013) {
    const RfEnemySlot& t = bb->slot[bb->target >= 0 && bb->target < 8 ? bb->target : 0];
    if (n == 15012) set("%s%s@h ｦ ﾀｵｼﾀ!"_sj, t.name, letter_of(t));
    else set("%s%s@h ﾊ %s@h ﾃﾞ ﾀｵﾚﾀ!"_sj, t.name, letter_of(t), static_cast<const char*>("ﾄﾞｸ"_sj));
  } else if (n == 15014) {
    // Enemies of the same kind share a sentence. The first beaten slot supplies its name, later
    // slots of that kind add their letters, and a slot of another kind closes the sentence and
    // begins one with its own name.
    s32 first = -1;
    for (s32 s = 0; s < 8; ++s)
      if (rf->btl.beaten[s]) {
        first = s;
        break;
      }
    if (first < 0) {
      // This message may be requested only when at least one slot is marked as beaten.
      vostAbortFunc_("rf_MessageCompose 15014", "rf_font", __LINE__);
      return;
    }
    set("%s", bb->slot[first].name);
    s32 lastKind = bb->slot[first].kind;
    for (s32 s = 0; s < 8; ++s) {
      if (!rf->btl.beaten[s]) continue;
      const RfEnemySlot& e = bb->slot[s];
      if (e.kind != lastKind) {
        cat("%s@h ｦ ﾀｵｼﾀ!!\n"_sj, _message);
        cat("%s%s", _message, e.name);
        lastKind = e.kind;
      } else if (e.letter >= 0) {
        cat("%s%s､"_sj, _message, letter_of(e));
      }
    }
    cat("%s@h ｦ ﾀｵｼﾀ!!\n"_sj, _message);
  } else if (n == 15020) {
    set("@z%d@x @kﾎﾟｲﾝﾄ@hﾉ @zEXP@x ｦ ｶｸﾄｸ!"_sj, s32(p->btlExp));
  } else if (n == 15030 || n == 41003) {
    // Both numbers empty the gain list once the text is built.
    items_gained();
  } else if ((n >= 20000 && n <= 20002) || (n >= 20010 && n <= 20012) || (n >= 20020 && n <= 20022) ||
             (n >= 20030 && n <= 20032)) {
    player_attack(n);
  } else if (n == 20050) {
    set("ｱﾄ @z%d@x ｶｲ ｺｳｹﾞｷ ﾃﾞｷﾙ"_sj, rf->btl.atkAllowed - rf->btl.atkMade);
  } else if (n == 20059) {
    set("@kﾀﾏ@hｶﾞ ﾅｲ!"_sj);
  } else if (n == 20100) {
    set("%s@h ﾊ ﾈﾑｯﾃｲﾙ!"_sj, pname());
  } else if (n >= 20101 && n <= 20107) {
    // The same ailment bits are used in both series; the second omits the line with the player's
    // name.
    ailments_text(n - 20100, true);
  } else if (n >= 20121 && n <= 20127) {
    ailments_text(n - 20120, false);
  } else if (n >= 20128 && n <= 20131) {
    set("%s@h ﾉ ｺｳｶｶﾞ ｷﾚﾀ"_sj, rf_itm_name(27));
    // The last two offsets act as bits: 20129 adds the end of the poison, 20130 the end of the
    // paralysis, and 20131 both.
    if (n == 20129 || n == 20131) cat("%s\n%s@h ｶﾞ ﾇｹﾀ!"_sj, _message, static_cast<const char*>("ﾄﾞｸ"_sj));
    if (n == 20130 || n == 20131) cat("%s\n%s@h ｶﾞ ﾄｹﾀ!"_sj, _message, static_cast<const char*>("ﾏﾋ"_sj));
  } else if (n == 20150) {
    set("%s@h ﾊ ｼﾋﾞﾚﾃ ｳｺﾞｹﾅｲ!"_sj, pname());
  } else if (n == 20200) {
    set("%s@h ﾊ ﾁｶﾗﾂｷﾀ..."_sj, pname());
  } else if (n >= 30000 && n <= 30011) {
    enemy_action(n);
  } else if (n == 39800 || n == 39801 || n == 39803) {
    s32 it = p->btlItem;
    if (n == 39803) set("%s@h ﾊ %s@h ｦ ｶﾏｴﾀ!"_sj, pname(), rf_itm_name(it));
    else set("%s@h ﾊ %s@h ｦ ﾂｶｯﾀ!"_sj, pname(), rf_itm_name(it));
    // The line for an item without effect follows after a pause, as an addition to the line that
    // it was used.
    if (n == 39801) cat("%s\n@w@w@w@w@w@w@w@wﾅﾆﾓ ｵｺﾗﾅｶｯﾀ"_sj, _message);
  } else if (n == 39810) {
    set("%s@h ﾊ ﾀﾀｶｲﾉ ﾄｷﾆ ﾂｶｳ"_sj, rf_itm_name(p->btlItem));
  } else if (n == 39990) {
    set("%s@h ﾊ ﾆｹﾞﾀﾞｿｳﾄｼﾀ!\nｼｶｼ ﾐﾁｦ ﾌｻｶﾞﾚﾀ!"_sj, pname());
  } else if (n == 39991 || n == 39992) {
    set(n == 39991 ? "%s@h ﾊ ﾏﾓﾉﾀﾁｶﾗ ﾆｹﾞﾀﾞｼﾀ"_sj : "%s@h ﾊ ﾏﾓﾉｶﾗ ﾆｹﾞﾀﾞｼﾀ"_sj, pname());
  } else if (n == 39999) {
    const RfEnemySlot& e = bb->slot[bb->actor >= 0 && bb->actor < 8 ? bb->actor : 0];
    set("%s%s@h ﾊ ﾆｹﾞﾀﾞｼﾀ"_sj, e.name, letter_of(e));
  } else if (n == 40000) {
    set("ｶｷﾞﾉ ｶｶｯﾀ ﾄﾋﾞﾗﾊ ﾅｲ"_sj);
  } else if (n >= 40001 && n <= 40004) {
    set("ｺﾉ ﾄﾋﾞﾗﾆﾊ %s@h ｶﾞ ｲﾙ\nﾂｶｲﾏｽｶ@z?@x"_sj, rf_itm_name(n - 39921));
  } else if (n == 40009) {
    set("ﾄﾋﾞﾗﾊ ｶﾀｸ ﾌｳｲﾝｻﾚﾃｲﾙ"_sj);
  } else if (n == 40012) {
    set("ﾋﾟｯﾀﾘﾉ @kｶｷﾞ@hｦ ﾓｯﾃｲﾅｲ"_sj);
  } else if (n >= 40031 && n <= 40034) {
    set("%s@h ﾃﾞ ｶｷﾞｦ ｱｹﾀ!"_sj, rf_itm_name(n - 39951));
  } else if (n == 40100) {
    set("ﾅﾆﾓ ﾐﾂｶﾗﾅｲ"_sj);
  } else if (n == 40200) {
    set("ﾂｶｴﾙ @kｱｲﾃﾑ@hｶﾞ ﾅｲ"_sj);
  } else if (n == 40201) {
    set("ｺﾚｲｼﾞｮｳ ﾓﾃﾅｲ"_sj);
  } else if (n == 40300) {
    set("@kﾏｯﾌﾟ@hｦ ﾓｯﾃｲﾅｲ"_sj);
  } else if (n == 40400 || n == 40401) {
    set(n == 40400 ? "@kﾊｼｺﾞ@hｶﾞ ｳｴﾍ ﾉﾋﾞﾃｲﾙ\nﾉﾎﾞﾘﾏｽｶ@z?@x"_sj : "@kﾊｼｺﾞ@hｶﾞ ｼﾀﾍ ﾉﾋﾞﾃｲﾙ\nｵﾘﾏｽｶ@z?@x"_sj);
  } else if (n == 40500 || n == 40505) {
    set(n == 40500 ? "@kｱﾝｸ@hｶﾞ ｱﾙ\nﾎﾞｳｹﾝｦ ｷﾛｸｼﾏｽｶ@z?@x"_sj
                   : "@kｱﾝｸ@hﾉ ﾁｶﾗﾃﾞ ｹﾞﾝｷｶﾞ ﾓﾄﾞｯﾀ\nﾎﾞｳｹﾝｦ ｷﾛｸｼﾏｽｶ@z?@x"_sj);
  } else if (n == 40501) {
    set("ｷﾛｸﾁｭｳ@w@w@w@w.@w@w@w@w.@w@w@w@w.@w@w@w@w.@w@w@w@w\nｷﾛｸｼﾏｼﾀ"_sj);
  } else if (n == 40510) {
    set("ﾎﾞｳｹﾝｦ ﾂﾂﾞｹﾏｽｶ@z?@x"_sj);
  } else if (n == 41001) {
    set("@kﾂﾎﾞ@hｶﾞ ｱﾙ\nｱｹﾏｽｶ@z?@x"_sj);
  } else if (n == 41002) {
    set("@kﾂﾎﾞ@hﾊ ｶﾗｯﾎﾟﾀﾞ"_sj);
  } else if (n == 41004) {
    set("@kﾂﾎﾞ@hﾉ ﾅｶﾊ ｶﾗｯﾎﾟﾀﾞｯﾀ"_sj);
  } else if (n == 41005 || n == 41006) {
    // The refused item is still in the first gain entry, where rf_OpenTreasure put it; it is not
    // emptied here.
    const char* nm = rf_itm_name(p->gain[0][0]);
    set(n == 41005 ? "%s@h ﾊ ｺﾚｲｼﾞｮｳ ﾓﾃﾅｲ\n@kﾂﾎﾞ@hﾆ ﾓﾄﾞｼﾀ"_sj : "%s@h ﾊ ﾋﾄﾂｼｶ ﾓﾃﾅｲ\n@kﾂﾎﾞ@hﾆ ﾓﾄﾞｼﾀ"_sj, nm);
  } else if (n == 41010) {
    set("ｱｯ! ｵﾄｼｱﾅﾀﾞ!"_sj);
  } else if (n == 41011) {
    set("ﾋﾄﾂ ｼﾀﾉ @kﾌﾛｱ@hﾍ ｵﾁﾃｼﾏｯﾀ"_sj);
  } else if (n == 41500 || n == 41501) {
    set(n == 41500 ? "@kｽﾌｨﾝｸｽ@hﾆ ﾋﾌﾞﾝｶﾞ ｱﾙ\nﾖﾐﾏｽｶ@z?@x"_sj : "ﾄｷｵﾜｯﾀ ﾋﾌﾞﾝﾀﾞ\nﾖﾐﾏｽｶ@z?@x"_sj);
  } else if (n >= 41510 && n <= 41513) {
    static const char* const kOrder[4] = {"ﾜﾀｼﾊ ﾊｼﾞﾒﾉ ｿﾞｳ"_sj, "ﾜﾀｼﾊ ﾆﾊﾞﾝﾒﾉ ｿﾞｳ"_sj, "ﾜﾀｼﾊ ｻﾝﾊﾞﾝﾒﾉ ｿﾞｳ"_sj,
                                          "ﾜﾀｼﾊ ｻｲｺﾞﾉ ｿﾞｳ"_sj};
    set("%s\nﾂﾞﾝﾊﾞﾝｦ ﾏｯﾃｲﾙ"_sj, kOrder[n - 41510]);
  } else if (n == 99999) {
    set("%s", rf->freeMsg);
  }
}

// Has to be called on every tick. A new request is composed once, then the window opens, then the
// text is revealed step by step.
void rf_MessagePut() {
  if (rf->msgReq != rf->msgShown) {
    // If the last call had a window fully open, its timer runs on and the new text appears in it
    // directly. Otherwise the timer restarts and the window opens first; a cleared message leads
    // to this for the one after it.
    if (!rf->winOpen) rf->timer[13] = 0;
    rf->winOpen = 0;
    rf->typeKind = 0;
    rf->msgReveal = 0;
    rf->msgShown = rf->msgReq;
    rf_MessageCompose(rf->msgShown);
  }
  // Tested after composing, so that a cleared message also resets winOpen and the reveal.
  if (rf->msgReq < 0) return;
  // While the window is still opening the reveal stands still, so no text is lost behind it.
  if (rf_WindowPut(rf->offX + 8, rf->offY + 130, 30, 7, 1, s32(rf->timer[13]) + 1)) return;
  // Raised before drawing because a count of 0 would show the whole text at once.
  ++rf->msgReveal;
  rf->winOpen = 1;
  s32 done = rf_FontDraw(rf->offX + 36, rf->offY + 138, rf->msgReveal, rf->typeKind, 255, 255, 255, 255,
                         rf_MessageText());
  // The key prompt waits for the last character, and the blank message 0 has none.
  if (done && rf->msgShown != 0) rf_PushAnyKeyPut(230, 172);
}

// ---- status line, compass ---------------------------------------------------------------------------

void rf_StatusPut() {
  // The shown HP and EXP run after the real values a little with every call, so the speed depends
  // on how often this is called.
  RfPlayerPara* p = rf->pl;
  s32 d = p->hp - p->showHp, ad = d < 0 ? -d : d;
  if (ad) {
    // The step is always smaller than or equal to the difference, so the shown value cannot
    // overshoot: 50 HP apart it moves by 3, and below 10 by 1.
    s32 st = ad >= 100 ? 33 : ad >= 10 ? 3 : 1;
    p->showHp = s16(p->showHp + (d > 0 ? st : -st));
  }
  if (p->exp != p->showExp) {
    // The values are unsigned, so the smaller is taken from the larger.
    u32 de = p->exp > p->showExp ? p->exp - p->showExp : p->showExp - p->exp;
    u32 st = de >= 10000 ? 3333 : de >= 1000 ? 333 : de >= 100 ? 33 : de >= 10 ? 3 : 1;
    p->showExp = p->exp > p->showExp ? p->showExp + st : p->showExp - st;
  }
  s32 r = 255, g = 255, b = 255;
  // The colour follows the real HP, not the shown one, and so changes at once. Multiplying avoids
  // rounding the quarter: with a maximum of 80, 20 HP gives 2000 >= 2000 and counts as low.
  if (p->hp < 1) r = 192, g = 32, b = 0;
  else if (s32(p->maxHp) * 25 >= s32(p->hp) * 100) r = 224, g = 160, b = 0;
  s32 ox = rf->offX, oy = rf->offY;
  rf_WindowPutRGBA(ox + 8, oy + 184, 30, 4, 1, 0, r, g, b, 255);
  rf_FontBltRGBA(ox + 17, oy + 190, 0, r, g, b, 255, "%s", p->name);
  // Counts the ailments drawn so far, so that they close up from the left 24 pixels apart
  // whichever of them are set.
  s32 n = 0;
  if (p->status & 1) rf_FontBltRGBA(ox + 21 + 24 * n++, oy + 200, 0, r, g, b, 255, "ﾄﾞｸ"_sj);
  if (p->status & 2) rf_FontBltRGBA(ox + 21 + 24 * n++, oy + 200, 0, r, g, b, 255, "ﾏﾋ"_sj);
  if (p->status & 4) rf_FontBltRGBA(ox + 21 + 24 * n++, oy + 200, 0, r, g, b, 255, "Zzz.");
  // The lines end at the window's right frame, each number filling its field. A save record's words
  // can hold numbers play never gives (a negative HP, strength or EXP, whose minus sign is a wide
  // glyph, an EXP of seven digits or more) that would draw the line on over the frame: such a number is
  // shown held to what its field holds. The numbers play gives are shown as they are.
  rf_FontBltRGBA(ox + 90, oy + 190, 0, r, g, b, 255, "@zHP@x%3d/%3d  ﾁｶﾗ%2d ﾊﾔｻ%2d"_sj,
                 std::clamp<s32>(p->showHp, 0, 999), p->maxHp, std::clamp<s32>(p->str, 0, 99),
                 std::clamp<s32>(p->spd, 0, 99));
  // The record's words read as signed; their difference in 64 bits.
  const s64 left = s64(s32(p->nextExp)) - s32(p->showExp);
  // Level 100 (a save record's; play stops at 99) takes the space after it, so the line ends in its window.
  const auto fmt = p->level >= 100 ? "@zLV@x%d@zEXP@x%6d ｱﾄ%6d"_sj : "@zLV@x%2d @zEXP@x%6d ｱﾄ%6d"_sj;
  rf_FontBltRGBA(ox + 90, oy + 200, 0, r, g, b, 255, fmt, p->level, std::clamp<s32>(s32(p->showExp), 0, 999999),
                 s32(std::clamp<s64>(left, 0, 999999)));
}

void rf_CompasMiniMapPut() {
  s32 ox = rf->offX, oy = rf->offY;
  rf_BltRect(98, ox + 200, oy + 24, 136, 24, 24, 24);
  rf_BltRect(98, ox + 209, oy + 17, 136, 16, 7, 8);
  rf_BltRect(98, ox + 225, oy + 33, 144, 16, 7, 8);
  rf_BltRect(98, ox + 209, oy + 49, 152, 16, 7, 8);
  rf_BltRect(98, ox + 193, oy + 33, 160, 16, 7, 8);
  static const s32 kNeedle[4] = {160, 184, 208, 232};
  // The direction picks one of four needle pictures; the mask keeps the index inside the table.
  rf_BltRect(98, ox + 200, oy + 25, kNeedle[rf->pl->dir & 3], 24, 23, 23);
  rf_WindowPut(ox + 176, oy + 60, 9, 9, 0, 0);
  // The map part is 7 x 7 cells, starting three cells left of and above the player, who is
  // therefore in the middle. Near the edge the start is negative: from (2, 5) it is (-1, 2), so
  // rf_MapPutSub is handed cells off the map.
  rf_MapPutSub(ox + 184, oy + 68, rf->pl->x - 3, rf->pl->y - 3, 7, 7);
  rf_MyAlwPutSub(ox + 184, oy + 68, 4, 4);
}

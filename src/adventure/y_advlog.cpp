// The message log of a scene: the record ring, the overlay that opens the log or the command hub,
// the log display with its rows, scrolling, blinking answers and scroll bar, and the name search.
#include "adventure/y_advlog.h"

#include <cstdio>
#include <cstring>

#include "adventure/y_advicon.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "adventure/y_sysfog.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "state/h_cmdsum.h"
#include "state/vost_dat.h"
#include "ui2d/s_chrfnt.h"
#include "platform/text/sjis.h"

// Sample content: row 0 is the player with the game's default names; rows 1 and 2 are the sample
// scenes' classmate and teacher; the other rows hold no names yet.
#define CALL_CHARA_EMPTY {"", "", "", "", "", "", ""}
const char* const CallCharaName[CALL_CHARA_ROWS][7] = {
    {"汐坂"_sj, "澪司"_sj, "しおさか"_sj, "れいじ"_sj, "宝探し屋"_sj, "", ""},
    {"岬"_sj, "千晴"_sj, "みさき"_sj, "ちはる"_sj, "級友"_sj, "隣の席の女子生徒の声"_sj, ""},
    {"榊"_sj, "剛"_sj, "さかき"_sj, "つよし"_sj, "先生"_sj, "気だるそうな男性教師の声"_sj, ""},
    CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY,
    CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY,
    CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY,
    CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY,
    CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY, CALL_CHARA_EMPTY,
    CALL_CHARA_EMPTY, CALL_CHARA_EMPTY,
};
#undef CALL_CHARA_EMPTY

// Sample content beside the names above: the classmate is female, the teacher male.
const u8 chicken_sexing[CALL_CHARA_ROWS] = {0, 1, 0};

const char* const pEmotionCom[10] = {"コマンドなし"_sj, "無"_sj, "愛"_sj, "憂"_sj, "悲"_sj,
                                     "燃"_sj,         "怒"_sj, "友"_sj, "寒"_sj, "喜"_sj};

namespace {

constexpr const char* kSrc = "y_advlog.c";
constexpr s32 kRows = 12;
constexpr f32 kRowStep = 39.0f;
constexpr f32 kFirstX = 12.0f;
constexpr f32 kRowY = 20.0f;
constexpr f32 kLogDepth = 1.0f;
constexpr s32 kBarFull = 465;
constexpr f32 kBarX = 26.0f, kBarY = 413.0f;
constexpr s32 kEmpty = -1;
constexpr s32 kLines = 2 * ADV_LOG_RECORDS;

bool alive(void* p) { return p && existProcess(static_cast<ProcessRecord*>(p)); }
void kill_if(void*& p) {
  if (alive(p)) killProcess(static_cast<ProcessRecord*>(p));
  p = nullptr;
}

// Bytes of the character at p: a byte of 0x81 or more starts a two-byte character.
s32 chlen(const char* p) { return u8(p[0]) >= 0x81 && p[1] ? 2 : 1; }

s32 records_kept(const Y_ASWORK* w) { return w->sceneLogCount < ADV_LOG_RECORDS ? w->sceneLogCount : ADV_LOG_RECORDS; }

// Ring index of the record `back` places before the newest.
s32 ring_back(const Y_ASWORK* w, s32 back) {
  s32 i = (s32(w->sceneLogCount) - 1 - back) % ADV_LOG_RECORDS;
  return i < 0 ? i + ADV_LOG_RECORDS : i;
}

LogRecord* next_record(Y_ASWORK* w) {
  LogRecord* r = &w->logRing[w->sceneLogCount % ADV_LOG_RECORDS];
  *r = LogRecord{};
  const s32 s = w->speakerId;
  if (s >= 1 && s <= 30) {
    r->speaker = s8(s);
    r->rank = s8(ReCallPcNameRank(u16(0x8000 | s), Y_CheckMyName()));
  } else {
    r->speaker = 1;
    r->rank = 0;
  }
  return r;
}

void count_record(Y_ASWORK* w) {
  // The counter is sixteen bits; it wraps on a whole number of rings so that it keeps naming the
  // record written next.
  if (w->sceneLogCount >= 0xFFFF - (0xFFFF % ADV_LOG_RECORDS) - ADV_LOG_RECORDS)
    w->sceneLogCount = u16(w->sceneLogCount % ADV_LOG_RECORDS + ADV_LOG_RECORDS);
  ++w->sceneLogCount;
  ++w->sceneLogTotal;
}

// ---------------------------------------------------------------------------------------------
// The log display

struct LogBlink {
  u8 active;
  s16 counter;
  s16 alpha;
  u8 direction;
  s16 period;
};

struct LogRow {
  ProcessRecord* canvas;
  s32 line;  // index in the line list
  f32 x;
};

struct LogView {
  s8 state;
  char line[ADV_LINE_BYTES + 1];
  LogRow row[kRows];
  LogBlink blink[kRows];
  s16 shown;
  s16 lineCount;
  s16 lines[kLines];  // ring indices, newest first; kEmpty for the gap after a plate or an answer
  s16 scroll;         // rows moved toward older records; negative while the page shift is used
  s16 scrollMin;
  s16 distance;       // the first row's distance from the page (0-2)
  f32 barX;
  s32 barLength;
  f32 barStep;
  u8 scrollable;
};

enum : s8 { LV_NEW = 0, LV_BUILD = 1, LV_BROWSE = 3 };

f32 line_x(const LogView* v, s32 k) { return kFirstX + kRowStep * f32(k - v->scroll); }

void kill_rows(LogView* v) {
  for (LogRow& r : v->row) {
    if (r.canvas && existProcess(r.canvas)) killProcess(r.canvas);
    r = LogRow{nullptr, kEmpty, 0.0f};
  }
  for (LogBlink& b : v->blink) b = LogBlink{};
}

s32 count_chars(const char* s) {
  s32 n = 0;
  for (const char* p = s; *p; p += chlen(p)) ++n;
  return n;
}

ProcessRecord* Y_AdvLogDisp(ProcessRecord* parent, u32 colour, const char* text, f32 x, f32 y) {
  static const s32 kFonts[3] = {5, 3, 4};
  Y_ASWORK* w = Y_ASWork;
  const s32 font = kFonts[w->logLineMode % 3];
  w->logLineMode = s16((w->logLineMode + 1) % 3);
  return Y_AdvSjisInstantPrint(parent, font, colour, "%s", text, x, y, 0.0f, kLogDepth, 1.0f);
}

// Prints record `ri` as a row at x; answers that raised a relationship blink.
void build_row(ProcessRecord* self, LogView* v, s32 slot, s32 ri, f32 x) {
  Y_ASWORK* w = Y_ASWork;
  const LogRecord& r = w->logRing[ri];
  LogBlink& b = v->blink[slot];
  b = LogBlink{};
  ProcessRecord* c = nullptr;
  if (r.answerCode == 0) {
    std::snprintf(v->line, sizeof v->line, "%s", Y_AdvMessageLogAnalyze(r.text, r.speaker, r.rank));
    c = Y_AdvLogDisp(self, 0xFFFFFFFFu, v->line, x, kRowY);
  } else {
    const char* t = r.answerCode < 10 ? pEmotionCom[r.answerCode] : r.answer;
    std::snprintf(v->line, sizeof v->line, "%s", Y_AdvSmallFontCheck(t));
    f32 at[2];
    Y_ReCenterCoordinate(at, x, kRowY, 2, 2, count_chars(v->line), 14);
    u32 colour = 0xFF0000FFu;
    if (r.gain > 0) {
      colour = 0xFF000000u;
      b.active = 1;
      b.period = s16(r.gain >= 50 ? 50 : 255 - 5 * r.gain);
    }
    c = Y_AdvLogDisp(self, colour, v->line, at[0], at[1]);
  }
  v->row[slot].canvas = c;
}

// The rows on screen for the current scroll: every line whose column lies on the screen.
void place_rows(ProcessRecord* self, LogView* v) {
  kill_rows(v);
  s32 slot = 0;
  for (s32 k = 0; k < v->lineCount && slot < kRows; ++k) {
    const f32 x = line_x(v, k);
    if (x < 0.0f || x >= 512.0f) continue;
    if (v->lines[k] == kEmpty) continue;
    build_row(self, v, slot, v->lines[k], x);
    v->row[slot].line = k;
    v->row[slot].x = x;
    ++slot;
  }
  v->shown = s16(slot);
}

void Y_AdvLogScrollBarInit(ProcessRecord* self) {
  auto* v = static_cast<LogView*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  const s32 kept = records_kept(w);
  s32 total = 0;
  for (s32 b = 0; b < kept; ++b) total += w->logRing[ring_back(w, b)].kind == 1 ? 2 : 1;
  total += w->pageLine == 2 ? 1 : w->pageLine == 1 ? 2 : 0;
  if (kept > 0 && w->logRing[ring_back(w, kept - 1)].kind == 1) --total;
  s32 onScreen = v->distance;
  for (s32 k = 0; k < v->lineCount; ++k) {
    const f32 x = line_x(v, k);
    if (v->lines[k] != kEmpty && x >= 0.0f && x <= 512.0f) onScreen += 1;
    if (v->lines[k] == kEmpty && x >= 0.0f && x < 480.0f) onScreen += 1;
  }
  if (total < 1) total = 1;
  v->barLength = onScreen < total ? kBarFull * onScreen / total : kBarFull;
  v->barStep = f32(kBarFull) / f32(total);
  v->barX = kBarX;
  v->scrollable = total >= 14 ? 1 : 0;
  Y_MessageScrollBarDisp(Y_AdvIconTask(), v->barX, kBarY, f32(v->barLength) / f32(kBarFull));
  std::printf("MesLineX = %d\n", s32(w->pageLine));
  std::printf("全体行数 = %d\n"_sj, total);
  std::printf("画面内行数 = %d\n"_sj, onScreen);
  std::printf("MesLogNum = %d\n", s32(w->sceneLogCount));
  std::printf("Far = %f\n", f64(v->barStep));
}

void Y_AdvLogScrollBarMove(ProcessRecord* self, s32 direction) {
  auto* v = static_cast<LogView*>(self->data);
  v->barX += direction ? -v->barStep : v->barStep;
  Y_MessageMoveProc(Y_AdvIconTask(), v->barX);
}

void Y_AdvEmotionUpLogFadeProc(ProcessRecord* self) {
  auto* v = static_cast<LogView*>(self->data);
  for (s32 i = 0; i < kRows; ++i) {
    LogBlink& b = v->blink[i];
    if (!b.active || !v->row[i].canvas) continue;
    const s32 period = b.period > 0 ? b.period : 1;
    b.alpha = s16(b.direction == 0 ? b.counter * 255 / period : 255 - b.counter * 255 / period);
    S_CHRFNT_SetRgba(v->row[i].canvas, 255, 0, 0, b.alpha);
    if (++b.counter >= period) {
      b.counter = 0;
      b.direction ^= 1;
    }
  }
}

// The last line's column (the oldest record shown on the far side).
f32 last_x(const LogView* v) { return v->lineCount ? line_x(v, v->lineCount - 1) : kFirstX; }

// One row toward older records; false when the oldest line is already on screen.
bool step_older(ProcessRecord* self, LogView* v) {
  if (last_x(v) < 512.0f) return false;
  ++v->scroll;
  Y_AdvLogScrollBarMove(self, 0);
  return true;
}

bool step_newer(ProcessRecord* self, LogView* v) {
  if (v->scroll <= v->scrollMin) return false;
  --v->scroll;
  Y_AdvLogScrollBarMove(self, 1);
  return true;
}

ProcWord Y_AdvLogProcess(ProcessRecord* self) {
  auto* v = static_cast<LogView*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  if (!w) return PROC_CONTINUE;
  switch (v->state) {
    case LV_NEW: {
      std::memset(v->line, 0, sizeof v->line);
      kill_rows(v);
      w->logLineMode = 0;
      // The lines of the log, newest first: a plate line or an answer is followed by an empty row.
      v->lineCount = 0;
      const s32 kept = records_kept(w);
      for (s32 b = 0; b < kept && v->lineCount < kLines - 1; ++b) {
        const s32 ri = ring_back(w, b);
        v->lines[v->lineCount++] = s16(ri);
        if (w->logRing[ri].kind == 1) v->lines[v->lineCount++] = kEmpty;
      }
      v->state = LV_BUILD;
      break;
    }
    case LV_BUILD:
      v->distance = s16(w->pageLine == 1 ? 2 : w->pageLine == 2 ? 1 : 0);
      v->scroll = s16(-v->distance);
      v->scrollMin = s16(-2 * v->distance);
      place_rows(self, v);
      Y_AdvLogScrollBarInit(self);
      v->state = LV_BROWSE;
      break;
    case LV_BROWSE: {
      const u16 rep = padinfo[0].repeat, held = padinfo[0].held, pressed = padinfo[0].pressed;
      const bool tri = held & PAD_TRIANGLE;
      bool moved = false;
      if ((rep & PAD_R1) || (tri && (pressed & PAD_RIGHT))) {
        if (v->scrollable) {
          for (s32 i = 0; i < 13 && step_older(self, v); ++i) moved = true;
          ReqSe(0);
        }
      } else if ((rep & PAD_L1) || (tri && (pressed & PAD_LEFT))) {
        for (s32 i = 0; i < 13 && step_newer(self, v); ++i) moved = true;
        ReqSe(0);
      } else if (rep & PAD_RIGHT) {
        if (step_older(self, v)) {
          moved = true;
          ReqSe(0);
        }
      } else if (rep & PAD_LEFT) {
        if (step_newer(self, v)) {
          moved = true;
          ReqSe(0);
        }
      }
      if (moved) place_rows(self, v);
      Y_AdvEmotionUpLogFadeProc(self);
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvLogDellProcess(ProcessRecord* self) {
  auto* v = static_cast<LogView*>(self->data);
  kill_rows(v);
  custom_free(v);
}

// ---------------------------------------------------------------------------------------------
// The command hub over a scene

struct HubTaskWork {
  ProcessRecord* hub;
};

ProcWord Y_AdvCommandSumProc(ProcessRecord* self) {
  auto* h = static_cast<HubTaskWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  if (!w) return PROC_END;
  switch (w->hubState) {
    case 0:
      h->hub = start2H_CmdSumDraw(self, w->kind == 5 ? 2 : 1);
      w->hubState = 1;
      break;
    case 1: {
      u16 chosen = 0;
      if (!h->hub || !existProcess(h->hub) || H_GetCmdSum(h->hub, &chosen)) {
        resetProcessFlag(h->hub, PROC_FLAG_NEUTRAL_PAD, 1);
        w->hubState = 2;
      }
      break;
    }
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void Y_AdvCommandSunDellProc(ProcessRecord* self) { custom_free(self->data); }

ProcessRecord* message_box() {
  return AdvMes ? AdvMes->backdrop : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Recording

void Y_AdvMesLogRecord(const char* text, s32 kind) {
  Y_ASWORK* w = Y_ASWork;
  if (!w) return;
  LogRecord* r = next_record(w);
  r->kind = u8(kind);
  r->text = text;
  count_record(w);
}

void Y_AdvSelectLogRecord(s32 code) {
  Y_ASWORK* w = Y_ASWork;
  if (!w) return;
  LogRecord* r = next_record(w);
  r->answerCode = s8(code < 1 || code > 9 ? 1 : code);
  r->kind = 1;
  count_record(w);
}

void Y_AdvQuestionSelectLogRecord(s32 code, const char* text) {
  Y_ASWORK* w = Y_ASWork;
  if (!w) return;
  LogRecord* r = next_record(w);
  r->answerCode = s8(code < 10 ? 10 : code > 127 ? 127 : code);
  r->kind = 1;
  // 28 bytes at most, cut before a two-byte character that would not fit.
  s32 n = 0;
  if (text)
    for (const char* p = text; *p;) {
      const s32 l = chlen(p);
      if (n + l > 28) break;
      std::memcpy(r->answer + n, p, size_t(l));
      n += l;
      p += l;
    }
  r->answer[n] = 0;
  count_record(w);
}

void Y_AdvGoodFeelRecord(s32 gain) {
  Y_ASWORK* w = Y_ASWork;
  if (!w || w->sceneLogCount == 0) return;
  w->logRing[(w->sceneLogCount - 1) % ADV_LOG_RECORDS].gain = s16(gain);
}

// ---------------------------------------------------------------------------------------------
// Overlay

u32 Y_AdvMessageLogDisp(ProcessRecord* process, u32 value) {
  Y_ASWORK* w = Y_ASWork;
  if (!w) return value;
  const u16 held = padinfo[0].held, pressed = padinfo[0].pressed;
  switch (w->logState) {
    case 0: w->logState = 1; break;
    case 1: {
      constexpr u16 kBlock = PAD_UP | PAD_LEFT | PAD_DOWN | PAD_TRIANGLE | PAD_SQUARE | PAD_CROSS | PAD_L1 | PAD_L2 |
                             PAD_R1 | PAD_R2;
      if (w->inputPending || w->autoMode || (held & kBlock)) break;
      if ((pressed & PAD_START) && w->logAllowed == 1) {
        ReqSe(1);
        static const s32 kDim[4] = {0, 0, 512, 448};
        w->logDim = Y_SystemFogProcess(process, 0.0f, 0.0f, kDim, 2.0f);
        w->logState = 2;
      } else if ((pressed & PAD_SELECT) && w->logAllowed == 1) {
        w->logReturn = 0;
        ReqSe(1);
        w->logState = 5;
      }
      break;
    }
    case 2:
      Y_SystemFogColor(static_cast<ProcessRecord*>(w->logDim), 0xC8000000u, 0xC8000000u, 0xC8000000u, 0xC8000000u);
      w->logTask = Y_AdvMessageLogDispProc(process);
      w->logAllowed = 0;
      w->logState = 3;
      break;
    case 3:
      if (!w->inputPending && (pressed & (PAD_START | PAD_CIRCLE | PAD_CROSS))) {
        w->logState = 4;
        w->logAllowed = 1;
        ReqSe(2);
      }
      break;
    case 4: {
      Y_SystemFogColor(static_cast<ProcessRecord*>(w->logDim), 0, 0, 0, 0);
      ProcessRecord* icons = Y_AdvIconTask();
      Y_AdvIconUnDisp(icons, 0);
      Y_AdvIconUnDisp(icons, 1);
      kill_if(w->logTask);
      kill_if(w->logDim);
      w->logState = 1;
      break;
    }
    case 5: {
      w->logTask = Y_AdvCommandSumProcess(process);
      w->logState = 6;
      w->logAllowed = 0;
      static const s32 kNone[4] = {0, 0, 0, 0};
      Y_SystemFogRect(message_box(), kNone);
      break;
    }
    case 6:
      if (!alive(w->logTask)) {
        w->logTask = nullptr;
        w->logState = 1;
        if (!w->logReturn) w->logAllowed = 1;
        static const s32 kWindow[4] = {0, 0, 250, 512};
        Y_SystemFogRect(message_box(), kWindow);
        Y_AdvRefreshIconCaches(w);
      }
      break;
    default: break;
  }
  return value;
}

ProcessRecord* Y_AdvMessageLogDispProc(ProcessRecord* parent) {
  auto* v = static_cast<LogView*>(custom_calloc(1, sizeof(LogView), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!v) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "ADV LOG PROC", Y_AdvLogProcess, Y_AdvLogDellProcess, v);
  if (!p) custom_free(v);
  return p;
}

ProcessRecord* Y_AdvCommandSumProcess(ProcessRecord* parent) {
  auto* h = static_cast<HubTaskWork*>(custom_calloc(1, sizeof(HubTaskWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!h) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "ADV COMMANDSUM", Y_AdvCommandSumProc, Y_AdvCommandSunDellProc, h);
  if (!p) {
    custom_free(h);
    return nullptr;
  }
  if (Y_ASWork) Y_ASWork->hubState = 0;
  return p;
}

// The printable text of a line kept by position: up to the first "r", "w" or "}" after its first
// character (or the page's "c", which ends a page's last line), the name codes passed over; the codes
// expanded for the recorded speaker, rubies reduced to their base text, small kana converted.
const char* Y_AdvMessageLogAnalyze(const char* text, s32 speaker, s32 rank) {
  static char out[ADV_LINE_BYTES + 1];
  out[0] = 0;
  if (!text) return out;
  static const char* const kCodes[] = {"pm1", "pm", "pn1", "pn", "pr"};
  s32 n = 0;
  const char* p = text;
  bool first = true;
  while (*p && n < ADV_LINE_BYTES) {
    if (!first && (*p == 'r' || *p == 'w' || *p == '}' || *p == 'c')) break;
    s32 l = chlen(p);
    for (const char* code : kCodes)
      if (std::strncmp(p, code, std::strlen(code)) == 0) {
        l = s32(std::strlen(code));
        break;
      }
    if (n + l > ADV_LINE_BYTES) break;
    n += l;
    p += l;
    first = false;
  }
  char line[ADV_LINE_BYTES + 1];
  std::memcpy(line, text, size_t(n));
  line[n] = 0;
  // Ruby only when its mark comes before the first "r" or "c" of the text.
  bool ruby = false;
  for (const char* q = text; *q && *q != 'r' && *q != 'c'; q += chlen(q))
    if (*q == 'l') ruby = true;
  Y_OriginalNameChange(line, speaker, rank);
  if (ruby) {
    // Each "l" goes; the reading in "(" ... ")" goes with its parentheses.
    char base[ADV_LINE_BYTES + 1];
    s32 m = 0;
    bool reading = false;
    for (const char* q = line; *q;) {
      const s32 l = chlen(q);
      if (l == 1 && *q == 'l' && !reading) {
      } else if (l == 1 && *q == '(') {
        reading = true;
      } else if (l == 1 && *q == ')') {
        reading = false;
      } else if (!reading) {
        std::memcpy(base + m, q, size_t(l));
        m += l;
      }
      q += l;
    }
    base[m] = 0;
    std::memcpy(line, base, size_t(m) + 1);
  }
  std::snprintf(out, sizeof out, "%s", Y_AdvSmallFontCheck(line));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Names

namespace {
// The first text of the name table equal to the plate text without its brackets: row and column.
bool search_name(const char* plate, s32* row, s32* col) {
  const size_t len = plate ? std::strlen(plate) : 0;
  if (len < 4) return false;
  char name[ADV_LINE_BYTES + 1];
  std::snprintf(name, sizeof name, "%.*s", s32(len - 4), plate + 2);
  for (s32 r = 0; r < CALL_CHARA_ROWS; ++r)
    for (s32 c = 0; c < 7; ++c) {
      char t[ADV_LINE_BYTES + 1];
      std::snprintf(t, sizeof t, "%s", Y_AdvSmallFontCheck(CallCharaName[r][c]));
      if (std::strcmp(t, name) == 0) {
        *row = r;
        *col = c;
        return true;
      }
    }
  return false;
}
}  // namespace

s8 Y_CharaNameSearchNumber(const char* plate) {
  s32 r = 0, c = 0;
  return search_name(plate, &r, &c) ? s8(r) : s8(-1);
}

u8 Y_CharaNameSearchKind(const char* plate) {
  s32 r = 0, c = 0;
  return search_name(plate, &r, &c) ? u8(c) : u8(255);
}

s8 Y_ReCharaSex(s32 character) {
  if (character == 255 || character < 0 || character >= CALL_CHARA_ROWS) return -1;
  return s8(chicken_sexing[character]);
}

bool Y_AdvLogViewInfo(ProcessRecord* view, LogViewInfo* out) {
  if (!view || !existProcess(view) || !out) return false;
  const auto* v = static_cast<const LogView*>(view->data);
  out->state = v->state;
  out->rows = v->shown;
  out->scroll = v->scroll;
  out->firstX = v->shown ? v->row[0].x : 0.0f;
  out->lastX = last_x(v);
  out->barLength = s16(v->barLength);
  out->scrollable = v->scrollable;
  return true;
}

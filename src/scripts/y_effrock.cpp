// Two self-contained screen effects of the scenes: falling rocks ("FALLING ROCK EFFECT"), eight rock
// sprites dropping from above the screen until told to stop; and the typewriter ("TYPE WRITER
// EFFECT"), a ten-line report typed as readings converted word by word, then a mail being sent.
#include <cmath>
#include <cstring>

#include "adventure/y_advse.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "platform/vmath.h"
#include "scripts/y_effscript.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

namespace {
// Runs two independent screen effects, each a process stepped through a state machine whose work
// record holds its state, sprites and text handles. A starter function allocates the record and
// registers a step function and a delete function with it. The step asks for a sprite group, waits
// until it is in, creates the sprites, plays the effect and returns PROC_END. The delete function
// destroys what the record still holds, gives the group back and frees the record, whatever state
// was reached. The rocks can also be queried and asked to end from outside, through functions that
// first check the handle.
const char kSrc[] = "y_effrock.c";
constexpr f32 kPi = 3.1415927f;
constexpr s32 ROCK_GROUP = 106;
constexpr s32 TYPE_GROUP = 94;

// ---------------------------------------------------------------------------------------------
// Falling rocks

struct Rock {
  BlbrdSprite* sprite;
  s16 fallCounter, fallFrames;
  u8 state;  // 0 new fall, 1 waiting, 2 falling, 3 finished
  s16 delay, delayCounter;
  f32 startRot, turn;
  u8 reverse;
};

// States: 0 asks for the group, 1 waits for it, 2 creates the sprites, 4 runs the falls, 5 ends.
// The record must start zeroed, since state 0, null sprites and a clear requested flag are relied
// on before anything sets them.
struct RockWork {
  u8 state;
  u8 created;
  u8 endRequested;
  u8 finished;
  Rock rock[8];
  u8 requested;  // the group was asked for: the delete function gives it back
};

ProcWord Y_FallingRockEffectProc(ProcessRecord* self) {
  auto* w = static_cast<RockWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(ROCK_GROUP, kSrc, __LINE__);
      w->requested = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(ROCK_GROUP) == 1) {
        w->created = 0;
        w->endRequested = 0;
        w->state = 2;
      }
      break;
    case 2:
      // Two rocks for each of the animations 1 to 4, so animation 3 fills slots 4 and 5. While no
      // sprite can be made the state stays 2 and the next frame tries again.
      for (s32 anim = 1, i = 0; anim <= 4; ++anim)
        for (s32 k = 0; k < 2; ++k, ++i) {
          Rock& r = w->rock[i];
          if (r.sprite || H_ChkSetupEndBlbrd(ROCK_GROUP) != 1) continue;
          r.sprite = H_CreateBlbrd(ROCK_GROUP, anim, 0.0f, -100.0f, 0, 1.0f);
          if (!r.sprite) continue;
          r.state = 0;
          for (BlbrdRGBA& c : r.sprite->colour) c.r = 120, c.g = 100, c.b = 60;
          ++w->created;
          // One sprite is enough to go on, and the loop still tries the remaining slots in this
          // call. A slot left null is stepped like the others, which is why state 4 tests s before
          // using it.
          w->state = 4;
        }
      break;
    case 4:
      // Counted afresh each frame, because a finished rock adds itself again on every pass; the
      // count reaches 8 only when all the rocks are finished.
      w->finished = 0;
      for (Rock& r : w->rock) {
        BlbrdSprite* s = r.sprite;
        switch (r.state) {
          case 0:
            if (s) {
              s->x = f32(EffRand() % 512);
              s->y = -100.0f;
              s->rotation = f32(EffRand() % 360);
            }
            r.startRot = s ? s->rotation : 0.0f;
            r.turn = f32(EffRand() % 30);
            (void)EffRand();  // drawn for a turn direction that is never used
            if (r.reverse) r.turn = -r.turn;
            {
              // Gives a scale from 0.2 to 0.6: a draw of 13 makes 13 % 5 + 2 = 5, so 0.5.
              const f32 sc = f32(EffRand() % 5 + 2) / 10.0f;
              if (s) s->scaleX = s->scaleY = sc;
            }
            r.fallFrames = s16(EffRand() % 40 + 40);
            r.fallCounter = 0;
            r.delay = s16(EffRand() % 250);
            r.delayCounter = 0;
            r.state = w->endRequested ? 3 : 1;
            break;
          case 1:
            if (r.delayCounter < r.delay)
              ++r.delayCounter;
            else
              r.state = 2;
            // A waiting rock is still above the screen, so it can finish at once; a falling one
            // completes its drop first.
            if (w->endRequested) r.state = 3;
            break;
          case 2:
            if (r.fallCounter < r.fallFrames) {
              const f32 c = f32(r.fallCounter);
              if (s) {
                // A quarter cosine, slow at the top and faster further down. With 40 fall frames,
                // counter 0 gives 600 - 700 = -100, 20 gives about 105 and the last, 39, about
                // 572.5.
                s->y = 600.0f - 700.0f * vm_cosf(c * kPi / (2.0f * f32(r.fallFrames)));
                s->rotation = r.startRot + c * r.turn / f32(r.fallFrames);
              }
              ++r.fallCounter;
            } else {
              r.state = w->endRequested ? 3 : 0;
            }
            break;
          default:
            if (++w->finished == 8) w->state = 5;
            break;
        }
      }
      break;
    case 5: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

// Sprites are destroyed before the group they were made from is given back. The requested flag
// keeps the release matched to the request when the process ends before its first step.
void Y_FallingRockEffectDellProc(ProcessRecord* self) {
  auto* w = static_cast<RockWork*>(self->data);
  if (!w) return;
  for (Rock& r : w->rock)
    if (r.sprite) H_DestroyBlbrd(r.sprite);
  // Ended before all rocks had fallen (a scene torn down), the effect still gives its group back.
  if (w->requested) _H_ReleaseBlbrdFile(ROCK_GROUP, kSrc, __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Typewriter

struct ReportWord {
  u8 frames;  // frames per typed character
  u8 hold;    // frames the reading stays before it is converted
  const char* converted;
  const char* reading;
};

// Sample content: a short field report with its sender. A line ends before the first word whose
// reading is "＠"; unused entries hold a full-width space.
#define W(f, h, c, r) {f, h, c##_sj.c_str(), r##_sj.c_str()}
#define END W(0, 0, "　", "＠")
#define FREE W(0, 0, "　", "　")
const ReportWord kReport[10][15] = {
    {W(4, 12, "本日", "ほんじつ"), W(4, 12, "地下", "ちか"), W(4, 12, "調査", "ちょうさ"), W(4, 16, "完了", "かんりょう"), END,
     FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE},
    {W(4, 12, "三階", "さんかい"), W(4, 12, "北側", "きたがわ"), W(4, 12, "異常", "いじょう"), W(4, 16, "無し", "なし"), END,
     FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE},
    {W(3, 10, "記録", "きろく"), W(3, 10, "送信", "そうしん"), W(3, 14, "予定", "よてい"), END, FREE, FREE, FREE, FREE,
     FREE, FREE, FREE, FREE, FREE, FREE, FREE},
    {W(3, 10, "観測班", "かんそくはん"), W(3, 14, "青空", "あおぞら"), END, FREE, FREE, FREE, FREE, FREE, FREE, FREE,
     FREE, FREE, FREE, FREE, FREE},
    {END, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE},
    {END, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE},
    {END, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE},
    {END, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE},
    {END, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE},
    {END, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE, FREE},
};
#undef FREE
#undef END
#undef W

// Fade-in of one character: delay counts down to 0 first, then step climbs to 8 and sets the
// alpha.
struct Fade9 {
  u8 step, delay;
  f32 alpha;
};

struct TypeWork {
  u8 state;
  u8 typing;
  BlbrdSprite* cursor[20];
  // One slot per word of the current line, used again by the next line.
  ProcessRecord* reading[15];
  ProcessRecord* converted[150];
  ProcessRecord* sending;
  ProcessRecord* sent;
  ProcessRecord* percent;
  u8 readChars, typed, word, line;
  f32 x;
  u8 offset;
  u8 charFrames, afterFrames;
  u8 counter;
  Fade9 fade[9];
  u8 rounds;
  s16 pct;
  u8 requested;
};

const char* sending_text() { return "メール送信中．．．"_sj.c_str(); }
const char* sent_text() { return "メールを送信しました"_sj.c_str(); }

// The mark "＠" is the bytes 81 97 in Shift-JIS, and only the second is searched for. Hiragana and
// the full-width space never contain 97, but some kanji do, so readings should stay in kana.
bool line_end(const ReportWord& w) { return std::strchr(w.reading, '\x97') != nullptr; }

// The process may already have ended, hence the existence test before the kill. Clearing the
// handle makes a second call harmless.
void hide(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

void set_alpha(BlbrdSprite* s, u8 a) {
  if (s)
    for (BlbrdRGBA& f : s->fade) f.a = a;
}

// A text printed with every character hidden.
ProcessRecord* print_hidden(const char* text, u32 colour, f32 x, f32 y, f32 depth) {
  ProcessRecord* p = S_CHRFNT_SjisPrint(nullptr, 0, colour, "%s", text, x, y, 0.0f, depth, 1.0f);
  // Counts two bytes per character, so the text must be full-width throughout: "本日" is 4 bytes, 2
  // characters.
  const s32 n = s32(std::strlen(text) / 2);
  for (s32 i = 0; i < n; ++i) S_CHRFNT_SetAlphaPN(p, i, 0.0f);
  return p;
}

void show_all(ProcessRecord* p, const char* text) {
  const s32 n = s32(std::strlen(text) / 2);
  for (s32 i = 0; i < n; ++i) S_CHRFNT_SetAlphaPN(p, i, 1.0f);
}

void reset_fades(TypeWork* w) {
  // Each character starts three frames after the one before it; the ninth waits 24.
  for (s32 i = 0; i < 9; ++i) w->fade[i] = {0, u8(3 * i), 0.0f};
}

// Takes one step per frame. A word goes through 0 (print hidden), then 1, 5 and 2 for each
// character, 6 (hold) and 3 (convert); after that comes 0 for the next word or 4 for the next
// line.
void typing(TypeWork* w) {
  const ReportWord* line = kReport[w->line];
  // The word index reaches 15 after a full line, so it is clamped to keep this reference inside
  // the table.
  const ReportWord& word = line[w->word < 15 ? w->word : 14];
  switch (w->typing) {
    case 0: {
      if (w->word >= 15 || line_end(word)) {
        w->typing = 4;
        break;
      }
      w->readChars = u8(std::strlen(word.reading) / 2);
      s32 off = 0;
      // The word starts after the converted forms of those before it, not their readings. On the
      // first line, word 2 follows two words of 2 characters: offset 4, x = 30 + 64 = 94.
      for (s32 i = 0; i < w->word; ++i) off += s32(std::strlen(line[i].converted) / 2);
      w->offset = u8(off);
      w->x = 30.0f + 16.0f * f32(off);
      const f32 y = 80.0f + 30.0f * f32(w->line);
      hide(w->reading[w->word]);
      hide(w->converted[w->line * 15 + w->word]);
      w->reading[w->word] = print_hidden(word.reading, 0xFF000000u, w->x, y, 200.0f);
      w->converted[w->line * 15 + w->word] = print_hidden(word.converted, 0xFF00FF00u, w->x, y, 200.0f);
      for (s32 i = 0; i < 20; ++i)
        if (BlbrdSprite* c = w->cursor[i]) {
          c->x = w->x + 16.0f * f32(i) - 8.0f, c->y = y - 7.0f;
          set_alpha(c, 0);
        }
      w->typed = 0;
      w->typing = 1;
      break;
    }
    case 1:
      Y_AdvSePlay(1004);
      S_CHRFNT_SetAlphaPN(w->reading[w->word], w->typed, 255.0f);
      // A reading longer than the 20 cursor sprites is still typed, without a cursor past the
      // twentieth character.
      if (w->typed < 20) set_alpha(w->cursor[w->typed], 255);
      w->counter = 0;
      w->typing = 5;
      break;
    case 5:
      // With frames = 4 a character takes 6 steps: one to show it, four here and one to advance.
      if (++w->counter >= word.frames) w->typing = 2;
      break;
    case 2:
      ++w->typed;
      if (w->typed < w->readChars) {
        w->typing = 1;
      } else {
        w->counter = 0;
        w->typing = 6;
      }
      break;
    case 6:
      if (++w->counter >= word.hold) w->typing = 3;
      break;
    case 3:
      Y_AdvSePlay(1004);
      hide(w->reading[w->word]);
      show_all(w->converted[w->line * 15 + w->word], word.converted);
      for (BlbrdSprite* c : w->cursor) set_alpha(c, 0);
      ++w->word;
      w->typing = (w->word >= 15 || line_end(line[w->word])) ? 4 : 0;
      break;
    case 4:
      ++w->line;
      if (w->line >= 10) w->state = 7;
      w->word = 0;
      w->typing = 0;
      break;
    default: w->typing = 0; break;
  }
}

// States run 0, 1, 2, 3 (typing), 7 (pause, then clear), 8 (set up the mail screen), 9 and 10 in
// turn for four rounds, then 4 (sent message), 5 and the end. The numbers do not follow the
// playing order.
ProcWord Y_TypeWriterEffectProc(ProcessRecord* self) {
  auto* w = static_cast<TypeWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(TYPE_GROUP, kSrc, __LINE__);
      w->requested = 1;
      Y_AdvSePlay(28);
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(TYPE_GROUP) == 1) {
        w->typing = w->word = w->line = 0;
        w->counter = 0;
        w->state = 2;
      }
      break;
    case 2: {
      bool all = true;
      // Creates only the cursors still missing, so a failed creation is tried again next frame;
      // typing waits for all twenty.
      for (BlbrdSprite*& c : w->cursor) {
        if (!c) c = H_CreateBlbrd(TYPE_GROUP, 5, -100.0f, -100.0f, 0, 299.0f);
        all = all && c;
      }
      if (all) w->state = 3;
      break;
    }
    case 3: typing(w); break;
    case 7:
      // The counter still holds the last word's hold count, 14 with this report, so this pause
      // lasts 36 frames.
      if (++w->counter >= 50) {
        w->state = 8;
        for (ProcessRecord*& p : w->reading) hide(p);
        for (ProcessRecord*& p : w->converted) hide(p);
      }
      break;
    case 8:
      w->counter = 0;
      w->sending = print_hidden(sending_text(), 0xFF00FF00u, 200.0f, 200.0f, 99.0f);
      reset_fades(w);
      w->rounds = 0;
      // The first typing cursor serves again as the progress bar, starting at zero width.
      if (BlbrdSprite* c = w->cursor[0]) {
        c->x = 185.0f, c->y = 220.0f;
        set_alpha(c, 255);
        c->scaleX = 0.0f;
      }
      w->percent = S_CHRFNT_SjisPrint(nullptr, 0, 0xFF00FF00u, "%s", "％"_sj.c_str(), 292.0f, 250.0f, 0.0f, 99.0f, 1.0f);
      w->pct = 0;
      w->state = 9;
      break;
    case 9: {
      for (s32 i = 0; i < 9; ++i) {
        Fade9& f = w->fade[i];
        if (f.delay > 0) {
          --f.delay;
        } else if (f.step < 8) {
          // Steps 0 to 7 give alphas from 0 to about 223, one step a frame.
          f.alpha = f32(f.step) * 255.0f / 8.0f;
          S_CHRFNT_SetAlphaPN(w->sending, i, f.alpha);
          ++f.step;
        }
      }
      if (BlbrdSprite* c = w->cursor[0]) {
        c->y = 220.0f;
        // The bar's x moves left as it widens: at 50 percent x is 145 and the scale 5.
        c->x = 185.0f - 80.0f * f32(w->pct) / 100.0f;
        c->scaleX = 10.0f * f32(w->pct) / 100.0f;
      }
      S_NumFontPrint(1, 0xFF00FF00u, "%d", s32(w->pct), 260.0f, 250.0f, 1.0f, 2.0f);
      // Rises once per frame in this state and is not reset between rounds. Four rounds of 32
      // frames make 128, so 100 is reached during the last one.
      if (w->pct < 100) ++w->pct;
      // The last character starts last, so its eighth step ends the round: 24 frames of delay plus
      // 8 steps.
      if (w->fade[8].step >= 8) w->state = 10;
      Y_AdvSePlay(43);
      break;
    }
    case 10:
      for (s32 i = 0; i < 9; ++i) S_CHRFNT_SetAlphaPN(w->sending, i, 0.0f);
      ++w->rounds;
      if (w->rounds < 4) {
        // State 9 does not run this frame, so the number is printed here too.
        S_NumFontPrint(1, 0xFF00FF00u, "%d", s32(w->pct), 260.0f, 250.0f, 1.0f, 2.0f);
        w->state = 9;
      } else {
        hide(w->percent);
        set_alpha(w->cursor[0], 0);
        w->sent = S_CHRFNT_SjisPrint(nullptr, 0, 0xFF00FF00u, "%s", sent_text(), 192.0f, 200.0f, 0.0f, 99.0f, 1.0f);
        Y_AdvSePlay(41);
        w->state = 4;
      }
      reset_fades(w);
      break;
    case 4:
      if (++w->counter >= 50) {
        hide(w->sent);
        Y_AdvSePlay(29);
        w->state = 5;
      }
      break;
    case 5: w->state = 6; return PROC_END;
    default: return PROC_END;
  }
  return PROC_CONTINUE;
}

void Y_TypeWriterEffectDellProc(ProcessRecord* self) {
  auto* w = static_cast<TypeWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite* c : w->cursor)
    if (c) H_DestroyBlbrd(c);
  // Ended early, the effect still gives its group back.
  if (w->requested) _H_ReleaseBlbrdFile(TYPE_GROUP, kSrc, __LINE__);
  // Text handles may be null or already ended at this point; hide copes with both.
  for (ProcessRecord*& p : w->reading) hide(p);
  for (ProcessRecord*& p : w->converted) hide(p);
  hide(w->sending);
  hide(w->sent);
  hide(w->percent);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* Y_FallingRockEffect(ProcessRecord* parent) {
  auto* w = static_cast<RockWork*>(custom_calloc(1, sizeof(RockWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p =
      regProcess__(parent, 2113, "FALLING ROCK EFFECT", Y_FallingRockEffectProc, Y_FallingRockEffectDellProc, w);
  // Without a process there is no delete function to free the record, so it is freed here.
  if (!p) custom_free(w);
  return p;
}

namespace {
// Only the rocks' own process: the scene keeps them in the handle that its other effects and screens
// use too, and another process's work is not the rocks'.
RockWork* rock_work(ProcessRecord* process) {
  // Existence is tested before the record's fields are read, and the delete function identifies
  // the effect before data is cast to RockWork.
  return process && existProcess(process) && process->dell == Y_FallingRockEffectDellProc
             ? static_cast<RockWork*>(process->data)
             : nullptr;
}
}  // namespace

// True only while the rocks are running, not while the group loads or after the last has finished.
s32 Y_FallingRockSync(ProcessRecord* process) {
  const RockWork* w = rock_work(process);
  return w && w->state == 4;
}

// A request made outside state 4 is dropped, so the caller should wait for Y_FallingRockSync
// first. The process ends later, once every rock has finished.
void Y_FallingRockEndCom(ProcessRecord* process) {
  if (Y_FallingRockSync(process)) rock_work(process)->endRequested = 1;
}

// Returns the raw state number, or -1 when the handle is not a live rock process.
s32 Y_FallingRockStat(ProcessRecord* process) {
  const RockWork* w = rock_work(process);
  return w ? w->state : -1;
}

ProcessRecord* Y_TypeWriterEffect(ProcessRecord* parent) {
  auto* w = static_cast<TypeWork*>(custom_calloc(1, sizeof(TypeWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p =
      regProcess__(parent, 2113, "TYPE WRITER EFFECT", Y_TypeWriterEffectProc, Y_TypeWriterEffectDellProc, w);
  // Once registered, the record belongs to the process and Y_TypeWriterEffectDellProc frees it;
  // only a failed registration leaves that to this function.
  if (!p) custom_free(w);
  return p;
}

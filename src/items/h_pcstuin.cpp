// The profile entry form ("H_PcStatusInput"): the hero's birthday, birthplace, height, weight, blood
// type, eyesight, favourite subject and club, asked one list after another on the status panel; the
// answers are stored and the hero's starting parameters and the others' starting feelings derived.
#include <cstring>

#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "items/h_shops.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"

// Runs the form as one process whose mode selects each frame's work: loading sprites, building a
// list, taking pad input, confirming, then fading out and storing. PcStatusInputWork carries the
// form's state between frames, and its step selects the row of fields, the list length and the
// answer being given. Answers are zero-based list positions, except month and day, which count
// from 1. Nothing is written to the hero's data until the confirmed form has faded out.
// H_InitParamSet then reads those stored values back and uses them to index the correction tables,
// so storing must come first.
const s8 hosei[12][12] = {
    {0, 2, 4, 0, 6, 2, 4, 0, 6, 0, 4, 2}, {2, 6, 2, 4, 0, 6, 2, 4, 0, 6, 0, 4}, {4, 2, 6, 2, 4, 0, 6, 2, 4, 0, 6, 0},
    {0, 4, 2, 6, 2, 4, 0, 6, 2, 4, 0, 6}, {6, 0, 4, 2, 6, 2, 4, 0, 6, 2, 4, 0}, {0, 6, 0, 4, 2, 6, 2, 4, 0, 6, 2, 4},
    {4, 0, 6, 0, 4, 2, 6, 2, 4, 0, 6, 2}, {2, 4, 0, 6, 0, 4, 2, 6, 2, 4, 0, 6}, {6, 2, 4, 0, 6, 0, 4, 2, 6, 2, 4, 0},
    {0, 6, 2, 4, 0, 6, 0, 4, 2, 6, 2, 4}, {4, 0, 6, 2, 4, 0, 6, 0, 4, 2, 6, 2}, {2, 4, 0, 6, 2, 4, 0, 6, 0, 4, 2, 6},
};
// The row is the blood type's list position and the column is the character number modulo 4.
const s8 hosei2[4][4] = {{4, 0, 6, 2}, {0, 2, 4, 6}, {6, 4, 2, 0}, {2, 6, 0, 4}};

// B gives a bonus to a body parameter and A to a skill parameter. E has kind -1 and ends a row
// early; a row with four bonuses has no end mark and stops at the array bound.
#define B(n, a) {0, n, a}
#define A(n, a) {1, n, a}
#define E {-1, 0, 0}
const ClubBonus hosei3[27][4] = {
    {B(7, 2), A(10, 2), E, E},          {B(4, 1), B(7, 1), A(3, 1), A(10, 1)}, {B(2, 1), B(6, 1), B(7, 1), A(3, 1)},
    {B(1, 1), B(6, 2), A(3, 1), E},     {B(4, 2), B(5, 2), E, E},              {B(1, 2), B(7, 2), E, E},
    {B(2, 1), B(5, 2), B(7, 2), E},     {B(1, 2), B(7, 2), E, E},              {B(7, 4), E, E, E},
    {B(1, 3), B(4, 1), E, E},           {B(5, 3), A(12, 1), E, E},             {B(1, 2), B(3, 2), E, E},
    {B(4, 1), B(5, 3), E, E},           {B(7, 1), A(10, 3), E, E},             {A(1, 2), B(2, 2), E, E},
    {A(6, 4), E, E, E},                 {A(4, 2), A(5, 2), E, E},              {B(2, 1), B(4, 2), A(15, 1), E},
    {B(5, 4), E, E, E},                 {A(14, 4), E, E, E},                   {A(15, 2), A(16, 2), E, E},
    {A(15, 4), E, E, E},                {A(1, 2), A(16, 2), E, E},             {B(2, 4), E, E, E},
    {B(2, 2), A(12, 2), E, E},          {B(2, 4), E, E, E},                    {B(6, 4), E, E, E},
};
#undef B
#undef A
#undef E

// Returns 1-12, so callers subtract 1 before indexing hosei. March 21 gives sign 1, while March 20
// still belongs to sign 12.
s32 H_GetSeiza(s32 month, s32 day) {
  // The first day of the sign that begins in each month.
  static const s8 first[12] = {21, 20, 21, 21, 22, 22, 24, 24, 24, 24, 23, 23};
  // The sign that begins in each month; days before the start take the previous month's entry.
  static const s8 sign[12] = {11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  if (month < 1 || month > 12) return 1;
  const s32 m = month - 1;
  // Adding 11 modulo 12 steps back one month and wraps January to December: January 5 is before
  // 21, so index 11 gives sign 10.
  return day >= first[m] ? sign[m] : sign[(m + 11) % 12];
}

namespace {

constexpr u16 PC = ST_PC_ID;

// Raises both feelings, 0 and 1, by the same amount on top of their present values.
void add_emotions(u16 id, s32 amount) {
  for (s32 e = 0; e < 2; ++e) St_SetEtcCharKanjo(id, e, St_GetEtcCharKanjo(id, e) + amount);
}
void add_body(s32 number, s32 amount) { St_SetParam(PC, number, St_GetRealParam(PC, number) + amount); }
void add_aca(s32 number, s32 amount) { St_SetSkillParam(PC, number, St_GetRealSkillParam(PC, number) + amount); }

}  // namespace

// Body parameters 1-7 restart from 10, but feelings and skill parameters are added to what is
// already there, so a second run would add those bonuses again.
void H_InitParamSet() {
  // This must come before the bonuses below, which read the current value and add to it.
  for (s32 n = 1; n <= 7; ++n) St_SetParam(PC, n, 10);
  const s32 s = H_GetSeiza(St_GetBarthMonth(PC), St_GetBarthDay(PC));
  // Thirty characters share twelve columns, so numbers 0, 12 and 24 get the same correction for a
  // given sign.
  for (s32 n = 0; n < 30; ++n) add_emotions(u16(0x8000 | n), hosei[s - 1][n % 12]);
  const u8 blood = St_GetBlood(PC);
  for (s32 n = 0; n < 30; ++n)
    if (blood < 4) add_emotions(u16(0x8000 | n), hosei2[blood][n % 4]);
  // The birthplace position picks one body and one skill parameter by remainder. Position 12 gives
  // 13 % 7 + 1 = 7 and 13 % 16 + 1 = 14, each raised by 2.
  const s32 d = St_GetDominics(PC);
  add_body((d + 1) % 7 + 1, 2);
  add_aca((d + 1) % 16 + 1, 2);
  // These are list positions, not centimetres, kilograms or acuity. Each one splits a fixed total
  // between two parameters: height position 50 (170 cm) gives 10 to power and 6 to MP, always 16
  // together. Eyesight splits 10 in the same way.
  const s32 h = St_GetHeight(PC), w = St_GetWeight(PC), e = St_GetLeftEye(PC);
  St_SetParamPower(PC, St_GetRealParamPower(PC) + h / 5);
  St_SetParamMp(PC, St_GetRealParamMp(PC) + 16 - h / 5);
  St_SetParamHp(PC, St_GetRealParamHp(PC) + w / 5);
  St_SetParamQuick(PC, St_GetRealParamQuick(PC) + 16 - w / 5);
  St_SetParamInsight(PC, St_GetRealParamInsight(PC) + e / 2);
  St_SetParamIntuition(PC, St_GetRealParamIntuition(PC) + 10 - e / 2);
  const s32 t = St_GetTokui(PC);
  // Subject positions start at 0 and skill parameters at 1. The bound skips a stored value outside
  // the sixteen subjects.
  if (t < 16) add_aca(t + 1, 10);
  const s32 c = St_GetBukatu(PC);
  if (c < 27) {
    // Each club has its own flag, 601 for the first up to 627 for the last.
    SetGameFlag(u16(601 + c), "h_pcstuin.c", __LINE__);
    for (const ClubBonus& b : hosei3[c]) {
      if (b.kind < 0) break;
      if (b.kind == 0) add_body(b.number, b.amount);
      else add_aca(b.number, b.amount);
    }
  }
}

// ---- The form ----

namespace {

// The order matters: these values index fields and answer, and drawing treats every step below the
// current one as answered. DONE lies past the end of fields, so no list may be built or drawn at
// that step.
enum : s16 { MONTH, DAY, SEX, PLACE, HEIGHT, WEIGHT, BLOOD, EYE, SUBJECT, CLUB, DONE };

struct SpriteAt {
  s32 anim;
  f32 depth;
};
// Layout of one list, indexed by step. The selector's place for a row is sy plus pitch times the
// row.
struct Field {
  s32 visible;
  const char* format;  // numeric lists; null for the text lists
  f32 lx, ly, pitch;   // the list's first text and row pitch
  f32 sx, sy;          // the selector's first place
  SpriteAt sprites[4];
  f32 px, py;  // where the field's sprites stand
  SpriteAt selector;
  f32 barX, barY, barDepth;  // a bar x of 0: the list does not scroll
  f32 textDepth;
};
// The third row only keeps the indices in line with the steps; the form goes from DAY straight to
// PLACE and never builds it.
const Field fields[10] = {
    {12, "%2d", 151, 100, 16, 150, 99, {{15, 188}, {22, 187}, {-1, 0}, {-1, 0}}, 147, 75, {9, 186}, 0, 0, 0, 186},
    {15, "%2d", 176, 100, 16, 175, 99, {{15, 188}, {22, 187}, {23, 185}, {-1, 0}}, 172, 75, {9, 186}, 192, 110, 184, 186},
    {0, nullptr, 0, 0, 0, 0, 0, {{-1, 0}}, 0, 0, {-1, 0}, 0, 0, 0, 186},
    {12, nullptr, 151, 120, 20, 150, 119, {{19, 188}, {29, 187}, {33, 187}, {-1, 0}}, 147, 95, {12, 186}, 215, 130, 184, 186},
    {15, "%3d", 144, 149, 16, 143, 148, {{16, 188}, {17, 187}, {26, 187}, {27, 186.5f}}, 140, 124, {11, 186}, 168, 159, 184, 186},
    {15, "%3d", 218, 149, 16, 217, 148, {{16, 188}, {17, 187}, {26, 187}, {27, 186.5f}}, 214, 124, {11, 186}, 242, 159, 184, 186},
    {4, nullptr, 164, 169, 20, 163, 168, {{15, 188}, {25, 187}, {-1, 0}, {-1, 0}}, 160, 144, {10, 186.5f}, 0, 0, 0, 186},
    {15, "%.1f", 218, 173, 16, 217, 172, {{16, 188}, {17, 187}, {26, 187}, {27, 187}}, 214, 148, {11, 186}, 242, 183, 184, 186},
    {12, nullptr, 21, 133, 20, 20, 132, {{16, 184}, {18, 183}, {32, 183}, {28, 183}}, 17, 372, {13, 182}, 53, 143, 180, 181},
    {12, nullptr, 108, 133, 20, 107, 132, {{20, 184}, {21, 183}, {30, 183}, {31, 182}}, 104, 372, {14, 181}, 236, 143, 179, 180},
};

const char* const ConfirmMsg = "\n\n記入内容はよろしいですか？"_sj;

void end_proc(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

// February always has 29 days, since no year is asked for.
s32 days_of(s32 month) {
  if (month == 2) return 29;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// The text of a text list's entry.
const char* entry_text(s32 step, s32 entry) {
  switch (step) {
    case PLACE: return chimei_msg[entry];
    case BLOOD: return entry < 3 ? blood_msg[entry] : nullptr;
    case SUBJECT: return tokui_msg[entry];
    case CLUB: return bukatu_msg[entry];
    default: return nullptr;
  }
}

// The numeric value of a numeric list's entry.
void print_entry(s32 step, s32 entry, u32 colour, f32 x, f32 y, f32 depth) {
  const Field& f = fields[step];
  if (step == EYE) S_NumFontPrint(0, colour, f.format, double(0.1f + f32(entry) / 10.0f), x, y, depth, 0.0f);
  else if (step == HEIGHT) S_NumFontPrint(0, colour, f.format, entry + 120, x, y, depth, 0.0f);
  else if (step == WEIGHT) S_NumFontPrint(0, colour, f.format, entry + 40, x, y, depth, 0.0f);
  else S_NumFontPrint(0, colour, f.format, entry + 1, x, y, depth, 0.0f);
}

void end_choices(PcStatusInputWork* w) {
  for (auto& c : w->choice) end_proc(c);
}
// Clearing the sprite pointers matters, because selector takes the last one that is set and the
// next field may use fewer slots.
void end_field(PcStatusInputWork* w) {
  for (auto& s : w->field) H_DestroyBlbrd(s), s = nullptr;
  end_choices(w);
}

// The answered fields whose answer is a cached text: birthplace, blood type, subject, club.
s32 answer_slot(s32 step) {
  switch (step) {
    case PLACE: return 1;
    case BLOOD: return 2;
    case SUBJECT: return 3;
    case CLUB: return 4;
    default: return -1;
  }
}

// The choice texts of a text list for the current top.
void build_choices(ProcessRecord* self, PcStatusInputWork* w) {
  end_choices(w);
  const Field& f = fields[w->step];
  if (f.format) return;
  const s32 n = H_PcStatusInputEntries(w, w->step);
  for (s32 r = 0; r < f.visible && r < 16 && w->top + r < n; ++r) {
    const char* t = entry_text(w->step, w->top + r);
    if (t) w->choice[r] = S_CHRFNT_SjisPrint(self, 0, 0xFF000000u, "%s", t, f.lx, f.ly + f.pitch * f32(r), 0.0f, f.textDepth, 1.0f);
  }
}

// Each field opens at its first entry, even when the player comes back to it. The selector goes in
// the slot after the field's own sprites, where selector expects it.
void build_field(ProcessRecord* self, PcStatusInputWork* w) {
  const Field& f = fields[w->step];
  w->row = w->top = 0;
  s32 k = 0;
  for (const SpriteAt& s : f.sprites)
    if (s.anim >= 0) w->field[k++] = H_CreateBlbrd(3, s.anim, f.px, f.py, BLBRD_PLAY_LOOP, s.depth);
  w->field[k] = H_CreateBlbrd(3, f.selector.anim, f.sx, f.sy, BLBRD_PLAY_LOOP, f.selector.depth);
  if (f.barX > 0) {
    const s32 n = H_PcStatusInputEntries(w, w->step);
    w->bar = startH_ScrBarDraw(self, f.barX, f.barY, 0xFFFFFFFFu, s16(w->step == PLACE ? 46 : n), 0, s16(f.visible), 217,
                               10, f.barDepth);
  }
  build_choices(self, w);
}

BlbrdSprite* selector(PcStatusInputWork* w) {
  // Searches from the end because the selector is the last sprite created.
  for (s32 k = 9; k >= 0; --k)
    if (w->field[k]) return w->field[k];
  return nullptr;
}

// Runs each frame in mode 5. The chosen row is white and the others black; text rows are only
// recoloured, while numbers and "AB" are printed again. The fixed 229 for "AB" is row 3 of the
// blood list: 169 + 3 * 20.
void draw_list(PcStatusInputWork* w) {
  const Field& f = fields[w->step];
  const s32 n = H_PcStatusInputEntries(w, w->step);
  for (s32 r = 0; r < f.visible && w->top + r < n; ++r) {
    const u32 colour = r == w->row ? 0xFFFFFFFFu : 0xFF000000u;
    const f32 y = f.ly + f.pitch * f32(r);
    if (f.format) print_entry(w->step, w->top + r, colour, f.lx, y, f.textDepth);
    else if (w->step == BLOOD && w->top + r == 3) S_NumFontPrint(0, colour, "AB", 164.0f, 229.0f, f.textDepth, 0.0f);
    else if (r < 16 && w->choice[r]) M_CHRFNT_SetRgba(w->choice[r], colour);
  }
}

// Makes four canvases: surname and first name, then their readings above them. With the form at
// 256, 224, the first one lands at 130, 46.
void name_canvases(ProcessRecord* self, PcStatusInputWork* w) {
  static const f32 pos[4][2] = {{129, 48}, {198, 48}, {116, 31}, {189, 31}};
  for (s32 k = 0; k < 4; ++k) {
    w->name[k] = S_CHRFNT_CreateCanvas(self, k < 2 ? 0 : 1, 0, 0xFF000000u, w->px + pos[k][0] - 255, w->py + pos[k][1] - 226,
                                       256, 256, 0, 0, 186, 1, 1, 1, 1);
    switch (k) {
      case 0: S_CHRFNT_AddLNamePrint(w->name[k]); break;
      case 1: S_CHRFNT_AddFNamePrint(w->name[k]); break;
      case 2: S_CHRFNT_AddLNameRubiPrint(w->name[k]); break;
      default: S_CHRFNT_AddFNameRubiPrint(w->name[k]); break;
    }
  }
}

// Saves list positions as they are, so height 170 is stored as 50. H_InitParamSet relies on this
// form. One eyesight answer serves both eyes, and sex keeps the zero it was allocated with.
void store(PcStatusInputWork* w) {
  const s16* a = w->answer;
  St_SetBarthMonth(PC, u8(a[MONTH]));
  St_SetBarthDay(PC, u8(a[DAY]));
  St_SetSex(PC, u8(a[SEX]));
  St_SetDominics(PC, u8(a[PLACE]));
  St_SetHeight(PC, u8(a[HEIGHT]));
  St_SetWeight(PC, u8(a[WEIGHT]));
  St_SetBlood(PC, u8(a[BLOOD]));
  St_SetLeftEye(PC, u8(a[EYE]));
  St_SetReftEye(PC, u8(a[EYE]));
  St_SetTokui(PC, u16(a[SUBJECT]));
  St_SetBukatu(PC, u16(a[CLUB]));
}

// Advances one mode at a time, mostly one per frame. Modes 4 and 5 alternate for each field, 6
// waits for the dialog, and 7 waits for the fade before ending.
ProcWord H_PcStatusInput(ProcessRecord* self) {
  auto* w = static_cast<PcStatusInputWork*>(self->data);
  switch (w->mode) {
    case 0:
      _H_SetupBlbrdFile(0, "h_pcstuin.c", __LINE__);
      _H_SetupBlbrdFile(3, "h_pcstuin.c", __LINE__);
      // Tells the destructor that both sprite groups were requested and must be released.
      w->groups = 1;
      w->px = 256, w->py = 224;
      w->answer[MONTH] = w->answer[DAY] = 1;
      w->mode = 1;
      break;
    case 1:
      // No sprite is created until both groups report that loading has ended.
      if (H_ChkSetupEndBlbrd(0) != 1 || H_ChkSetupEndBlbrd(3) != 1) break;
      w->sprite[0] = H_CreateBlbrd(3, 5, w->px, w->py, BLBRD_PLAY_LOOP, 189);
      if (w->sprite[0]) __startH_BlbrdFadeInDraw(self, w->sprite[0], 0);
      w->timer = 30;
      w->mode = 2;
      break;
    case 2:
      if (--w->timer <= 0) w->mode = 3;
      break;
    case 3:
      name_canvases(self, w);
      w->mode = 4;
      break;
    case 4:
      // The previous field's scroll bar is still running here. It ends before build_field, which
      // starts a new one only for lists that scroll.
      end_proc(w->bar);
      build_field(self, w);
      w->mode = 5;
      break;
    case 5: {
      const Field& f = fields[w->step];
      const s32 n = H_PcStatusInputEntries(w, w->step);
      const u16 prs = padinfo[0].pressed;
      if (prs & PAD_CIRCLE) {
        ReqSe(1);
        // Top 40 and row 10 give answer 50. Month and day add 1 so that they hold calendar
        // numbers.
        w->answer[w->step] = s16(w->top + w->row + (w->step <= DAY ? 1 : 0));
        end_field(w);
        if (w->step == CLUB) {
          w->step = DONE;
          w->dialog = startH_MsgDialogDraw2(self, 0, MSGDLG_KIND_YESNO, ConfirmMsg, 179);
          w->mode = 6;
        } else {
          // From DAY the step grows by 2 to pass over SEX; line by line, going back from PLACE
          // does the reverse. Since MONTH always leads to DAY, a changed month makes the day be
          // chosen again from a list of the right length.
          w->step = s16(w->step + (w->step == DAY ? 2 : 1));
          w->mode = 4;
        }
        // Leaves before draw_list, because the choice texts are gone and step may now be DONE.
        break;
      }
      if ((prs & PAD_CROSS) && w->step != MONTH) {
        ReqSe(2);
        end_field(w);
        w->step = s16(w->step - (w->step == PLACE ? 2 : 1));
        const s32 slot = answer_slot(w->step);
        // A birthplace, blood, subject or club text is only created when its slot is empty, so the
        // old one must end or it would stay after a new answer.
        if (slot >= 0) end_proc(w->answerText[slot]);
        w->mode = 4;
        break;
      }
      H_PcStatusInputSub(self, n - 1, f.visible - 1);
      draw_list(w);
      break;
    }
    case 6:
      if (!H_SyncMsgDialog(w->dialog)) break;
      // Result 0 accepts the form; any other result reopens the club list.
      if (H_GetCurMsgDialog(w->dialog) == 0) {
        H_FrameOutMsgDialog(w->dialog);
        w->dialog = nullptr;
        for (auto& n : w->name) end_proc(n);
        for (auto& t : w->answerText) end_proc(t);
        end_field(w);
        end_proc(w->bar);
        if (w->sprite[0]) __startH_BlbrdFadeInDraw(self, w->sprite[0], 1);
        w->timer = 30;
        w->mode = 7;
      } else {
        H_FrameOutMsgDialog(w->dialog);
        w->dialog = nullptr;
        // Removes the club text so that the next choice can be shown in its place.
        end_proc(w->answerText[answer_slot(CLUB)]);
        w->step = CLUB;
        w->mode = 4;
      }
      break;
    case 7:
      // The closing fade gets 30 frames before the answers are stored and the process ends.
      if (--w->timer > 0) break;
      store(w);
      H_InitParamSet();
      return PROC_END;
    default: break;
  }
  // Mode 7 is left out on purpose: on the frame the form is accepted, drawing would recreate the
  // answer texts that were just ended.
  if (w->mode >= 4 && w->mode <= 6) H_PcStatusInputSubDraw(self);
  return PROC_CONTINUE;
}

// Frees the work block that start_H_PcStatusInput allocated. Sprite groups are released after the
// sprites using them, and only if mode 0 ran.
void H_PcStatusInputDell(ProcessRecord* self) {
  auto* w = static_cast<PcStatusInputWork*>(self->data);
  if (!w) return;
  for (auto& s : w->sprite) H_DestroyBlbrd(s);
  for (auto& s : w->field) H_DestroyBlbrd(s);
  if (w->groups) {
    _H_ReleaseBlbrdFile(0, "h_pcstuin.c", __LINE__);
    _H_ReleaseBlbrdFile(3, "h_pcstuin.c", __LINE__);
  }
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// The day count depends on the month already answered, so MONTH has to be settled before DAY is
// built.
s32 H_PcStatusInputEntries(const PcStatusInputWork* w, s32 step) {
  switch (step) {
    case MONTH: return 12;
    case DAY: return days_of(w->answer[MONTH]);
    case PLACE: return 47;
    case HEIGHT: return 80;
    case WEIGHT: return 80;
    case BLOOD: return 4;
    case EYE: return 20;
    case SUBJECT: return 16;
    case CLUB: return 27;
    default: return 0;
  }
}

// Returns null unless the process is alive and runs this form's procedure, which keeps another
// process's data from being read as this type.
PcStatusInputWork* H_PcStatusInputWork(ProcessRecord* form) {
  return form && existProcess(form) && form->proc == H_PcStatusInput ? static_cast<PcStatusInputWork*>(form->data) : nullptr;
}

// Moves the selector inside the window first and scrolls only at its edge. With 47 birthplaces and
// 12 visible rows, row stops at 11 and top at 35, since 11 + 35 is the last entry, 46.
void H_PcStatusInputSub(ProcessRecord* form, s32 lastEntry, s32 lastRow) {
  PcStatusInputWork* w = H_PcStatusInputWork(form);
  if (!w) return;
  const u16 rep = padinfo[0].repeat;
  const s16 top = w->top;
  if (rep & PAD_UP) {
    ReqSe(0);
    if (w->row > 0) --w->row;
    else if (w->top > 0) --w->top;
  } else if (rep & PAD_DOWN) {
    ReqSe(0);
    if (w->row >= lastRow) {
      if (w->row + w->top < lastEntry) ++w->top;
    } else if (w->row < lastEntry) {
      ++w->row;
    }
  } else {
    // Without up or down nothing has moved, so the sprite, bar and texts stay as they are.
    return;
  }
  const Field& f = fields[w->step];
  if (BlbrdSprite* s = selector(w)) s->x = f.sx, s->y = f.sy + f.pitch * f32(w->row);
  if (s16* now = GetNowNumPtrH_ScrBarDraw(w->bar)) *now = w->top;
  // Texts are rebuilt only when the window scrolls; a move within it changes just the colours.
  if (w->top != top) build_choices(form, w);
}

// Shows every answer below the current step. Numbers are printed each frame, while texts are
// created once and kept, so whoever steps back must end the matching slot.
void H_PcStatusInputSubDraw(ProcessRecord* form) {
  PcStatusInputWork* w = H_PcStatusInputWork(form);
  if (!w) return;
  const u32 black = 0xFF000000u;
  auto text = [&](s32 slot, const char* t, f32 x, f32 y) {
    if (!t) return;
    if (!w->answerText[slot] || !existProcess(w->answerText[slot]))
      w->answerText[slot] = S_CHRFNT_SjisPrint(form, 0, black, "%s", t, x, y, 0.0f, 186.0f, 1.0f);
  };
  const s16* a = w->answer;
  if (w->step > MONTH) S_NumFontPrint(0, black, "%2d", s32(a[MONTH]), 151.0f, 78.0f, 186.0f, 0.0f);
  if (w->step > DAY) S_NumFontPrint(0, black, "%2d", s32(a[DAY]), 176.0f, 78.0f, 186.0f, 0.0f);
  text(0, sex_msg[0], 237, 73);
  if (w->step > PLACE) text(1, chimei_msg[a[PLACE]], 151, 98);
  if (w->step > HEIGHT) S_NumFontPrint(0, black, "%3d", a[HEIGHT] + 120, 144.0f, 127.0f, 186.0f, 0.0f);
  if (w->step > WEIGHT) S_NumFontPrint(0, black, "%3d", a[WEIGHT] + 40, 220.0f, 126.0f, 186.0f, 0.0f);
  if (w->step > BLOOD) {
    if (a[BLOOD] == 3) S_NumFontPrint(0, black, "AB", 164.0f, 147.0f, 186.0f, 0.0f);
    else text(2, blood_msg[a[BLOOD]], 164, 147);
  }
  if (w->step > EYE) S_NumFontPrint(0, black, "%.1f", double(0.1f + f32(a[EYE]) / 10.0f), 226.0f, 150.0f, 186.0f, 0.0f);
  if (w->step > SUBJECT) text(3, tokui_msg[a[SUBJECT]], 21, 374);
  if (w->step > CLUB) text(4, bukatu_msg[a[CLUB]], 108, 374);
}

// The zeroed block starts the form in mode 0 at MONTH with empty slots. The process owns the block
// once registered; if registration fails, it is freed here and null is returned.
ProcessRecord* start_H_PcStatusInput(ProcessRecord* parent) {
  auto* w = static_cast<PcStatusInputWork*>(
      custom_calloc(1, sizeof(PcStatusInputWork), MEM_CATEGORY_GAME, "h_pcstuin.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_PcStatusInput", H_PcStatusInput, H_PcStatusInputDell, w);
  if (!p) custom_free(w);
  return p;
}

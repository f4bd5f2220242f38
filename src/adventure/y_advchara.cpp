// The scene's picture task "adv chara disp": requests of the scene commands carried out on the two
// picture banks, one step per frame, and the display effect applied when a picture has faded in.
#include "adventure/y_advchara.h"

#include "adventure/adv_count.h"
#include "adventure/h_chardisp.h"
#include "adventure/y_advscript.h"
#include "core/memory.h"
#include "core/vosttask.h"

// Carries out one picture request at a time on two picture banks, as a state machine that does one
// step per frame. A request function checks that the task exists and is idle, then writes a new
// state; the root procedure acts on it from its next call and comes back to idle when done. A
// request made while the task is busy is dropped, so Y_AdvCharaProcStat should be asked first.
// Picture numbers, fade length and colours come from the shared record AdvChBg, positions and
// effect strengths from Y_ASWork. Y_AdvCharaDispInit has to run before Y_AdvCharaDisp, or the new
// task is not noted in the record.
AdvChBgRecord* AdvChBg;

// Each row is red, green, blue. Effects 62 and 162 share row 12, {230, 80, 80}, as 62 - 50 and 162
// - 150 both give 12.
const u8 ch_eff_color[CH_EFF_COLOR_ROWS][3] = {
    {255, 255, 255}, {200, 160, 0},   {201, 180, 160}, {226, 163, 114}, {134, 162, 189},
    {253, 218, 143}, {190, 170, 160}, {207, 192, 255}, {163, 255, 226}, {183, 255, 232},
    {255, 255, 255}, {255, 255, 255}, {230, 80, 80},   {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
    {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255},
};

namespace {

constexpr const char* kSrc = "y_advchara.c";
constexpr u8 kWhite[3] = {255, 255, 255};
constexpr f32 kDepth = 310.0f;

// The values 5 to 7 and 10 to 13 must stay consecutive and in this order: the fade and slide
// requests add their `kind` to the first of the run.
enum : u8 {
  ST_NEW = 0,
  ST_READ = 1,
  ST_READ_WAIT = 2,
  ST_IDLE = 4,
  ST_FADE_IN = 5,
  ST_FADE_OUT = 6,
  ST_CROSS = 7,
  ST_FADE_WAIT = 8,
  ST_OFF_RIGHT = 10,
  ST_OFF_LEFT = 11,
  ST_IN_RIGHT = 12,
  ST_IN_LEFT = 13,
  ST_COLOUR = 14,
};

// Allocated zeroed, so a new task starts in ST_NEW with its count at 0. The requests do not reset
// `counter`; each state that counts must leave it at 0 on its way back to idle.
struct CharaTaskWork {
  u8 state;
  s32 counter;
};

// The existence test comes before `data` is touched, because that block is freed when the task is
// deleted.
CharaTaskWork* task_work(ProcessRecord* task) {
  return task && existProcess(task) ? static_cast<CharaTaskWork*>(task->data) : nullptr;
}

// A request is taken only by an existing, idle task.
CharaTaskWork* idle_task(ProcessRecord* task) {
  CharaTaskWork* t = task_work(task);
  return t && t->state == ST_IDLE && AdvChBg ? t : nullptr;
}

// Keeps the lowest bit, so the result can index a two-entry array whatever comes in: 2 gives 0, -1
// gives 1.
s32 bank_of(s32 b) { return b & 1; }

void set_target_colour(s32 bank) {
  const AdvChBgRecord* c = AdvChBg;
  H_SetRGBCharDisp(bank, c->colour[ADV_COL_TR][bank], c->colour[ADV_COL_TG][bank], c->colour[ADV_COL_TB][bank]);
}

// A shaken picture slides with the shake going on about it: the shake would put it back every frame.
void set_x(s32 bank, f32 x) {
  H_MoveXCharDisp(Y_ASWork ? static_cast<ProcessRecord*>(Y_ASWork->chShakeTask) : nullptr, bank, x);
}

void set_depth(s32 bank) {
  if (f32* d = H_GetDepthPtrCharDisp(bank)) *d = kDepth;
}

// The display effect that the display command named, applied once the picture has started to fade in.
void apply_effect(ProcessRecord* self, s32 bank) {
  AdvChBgRecord* c = AdvChBg;
  Y_ASWORK* w = Y_ASWork;
  const s32 e = c->effect;
  // A tint only replaces the stored target. ST_FADE_IN has already set the picture's colour by
  // now, so the new target shows with a later colour request. This stands before the test of `w`
  // because it needs no scene work.
  if ((e >= 50 && e <= 89) || (e >= 150 && e <= 189)) {
    const u8* t = Y_AdvEffectTint(e);
    c->colour[ADV_COL_TR][bank] = t[0];
    c->colour[ADV_COL_TG][bank] = t[1];
    c->colour[ADV_COL_TB][bank] = t[2];
    return;
  }
  if (!w) return;
  (void)self;
  // Numbers 100 apart run the same effect: 6 and 106 both set raster kind 1. Strengths are those
  // the display command left in effW, effH and effS.
  switch (e) {
    case 3: case 103:
      // As the display effect command: the shake running is ended, not left without its handle.
      H_EndShakeCharDisp(static_cast<ProcessRecord*>(w->chShakeTask), true);
      w->chShakeTask = startH_ShakeCharDisp(nullptr, bank, w->effW, w->effH);
      break;
    case 6: case 106: H_SetRasterCharDisp(bank, 1, f32(w->effW), f32(w->effS)); break;
    case 7: case 107: H_SetRasterCharDisp(bank, 2, f32(w->effW), f32(w->effS)); break;
    case 9: case 109: startH_bokeCharDisp(nullptr, bank, w->effS, f32(w->effW)); break;
    case 10: case 110: startH_ZoomCharDisp(nullptr, bank, w->effS, f32(w->effW), f32(w->effH)); break;
    default: break;
  }
}

void remember_shown(s32 bank) {
  AdvChBg->lastChara = AdvChBg->chara[bank];
  AdvChBg->lastPose = AdvChBg->pose[bank];
}

// One state is handled per call, so even an instant read takes two frames: ST_READ issues it and
// ST_READ_WAIT sees it finished. Without the record nothing happens and the state is kept.
ProcWord Y_AdvCharaDispRootProc(ProcessRecord* self) {
  auto* t = static_cast<CharaTaskWork*>(self->data);
  AdvChBgRecord* c = AdvChBg;
  Y_ASWORK* w = Y_ASWork;
  if (!c) return PROC_CONTINUE;
  const s32 bank = bank_of(c->bank);
  const s32 other = bank ^ 1;
  const f32 x = w ? f32(w->effX) : 0.0f, y = w ? f32(w->effY) : 0.0f;
  switch (t->state) {
    case ST_NEW: t->state = ST_IDLE; break;
    case ST_READ:
      // A zoom or blur that still ran on the bank's last picture would go on with the new one.
      H_EndEffectsCharDisp(bank);
      H_ReadCharDisp(bank, c->chara[bank], c->pose[bank]);
      c->bankState[bank] = ADV_BANK_LOADING;
      set_depth(bank);
      // Raster settings belong to the bank and would carry over to the new picture, so they are
      // put back to zero with each read.
      H_SetRasterCharDisp(bank, 0, 0.0f, 0.0f);
      t->state = ST_READ_WAIT;
      break;
    case ST_READ_WAIT:
      if (H_ReadSyncDispCharDisp(bank)) t->state = ST_IDLE;
      break;
    case ST_IDLE:
      // Rewritten on every idle frame for shown banks, which also gives a cross-faded picture its
      // depth, as ST_CROSS does not set it.
      for (s32 b = 0; b < ADV_CHARA_BANKS; ++b)
        if (c->bankState[b] == ADV_BANK_SHOWN) set_depth(b);
      break;
    case ST_FADE_IN: {
      H_DispCharDisp(bank, 0);
      startH_FadeCharDisp(self, bank, 0, c->fadeFrames);
      // Position, depth and colour are set before apply_effect, so that a shake started there
      // finds the picture in its place.
      if (f32* p = H_GetPosPtrCharDisp(bank)) p[0] = x, p[1] = y;
      set_depth(bank);
      set_target_colour(bank);
      remember_shown(bank);
      c->bankState[bank] = ADV_BANK_SHOWN;
      t->state = ST_FADE_WAIT;
      apply_effect(self, bank);
      break;
    }
    case ST_FADE_OUT:
      H_DispCharDisp(bank, 0);
      startH_FadeCharDisp(self, bank, 1, c->fadeFrames);
      c->lastChara = c->lastPose = 0xFFFF;
      c->bankState[bank] = ADV_BANK_FADED;
      t->state = ST_FADE_WAIT;
      break;
    case ST_CROSS:
      // Both fades get the same length, so the single wait that follows covers the two. The
      // display effect is not applied on this path.
      H_DispCharDisp(other, 0);
      startH_FadeCharDisp(self, other, 1, c->fadeFrames);
      H_DispCharDisp(bank, 0);
      startH_FadeCharDisp(self, bank, 0, c->fadeFrames);
      if (f32* p = H_GetPosPtrCharDisp(bank)) p[0] = x, p[1] = y;
      c->bankState[bank] = ADV_BANK_SHOWN;
      c->bankState[other] = ADV_BANK_FADED;
      set_target_colour(bank);
      remember_shown(bank);
      t->state = ST_FADE_WAIT;
      break;
    case ST_FADE_WAIT:
      // As long as the picture's fade runs: a count past the 32767 frames it is held to is held to
      // them here too, or the wait would outlast the fade, and for the largest integer never end.
      if (++t->counter > adv_frames16(c->fadeFrames)) {
        // The count is raised before the test, so a fade of 30 frames returns to idle on the 31st
        // call of this state.
        t->state = ST_IDLE;
        t->counter = 0;
      }
      break;
    case ST_OFF_RIGHT:
    case ST_OFF_LEFT: {
      const s32 on = bank_of(c->bankOnScreen);
      // Whole-number steps over counts 0 to 15: count 1 gives 34, count 8 gives 273, count 15
      // gives 512, one full width.
      const s32 d = t->counter * 512 / 15;
      set_x(on, f32(t->state == ST_OFF_RIGHT ? d : -d));
      if (++t->counter >= 16) {
        set_x(on, t->state == ST_OFF_RIGHT ? 512.0f : -512.0f);
        t->state = ST_IDLE;
        t->counter = 0;
      }
      break;
    }
    case ST_IN_RIGHT:
    case ST_IN_LEFT: {
      const s32 d = t->counter * 512 / 15;
      // The same steps run inward, from 512 or -512 to 0. The slide ends at x = 0 and does not use
      // effX.
      set_x(bank, f32(t->state == ST_IN_RIGHT ? 512 - d : d - 512));
      if (t->counter < 15) {
        ++t->counter;
      } else {
        c->entry = 0;
        t->counter = 0;
        t->state = ST_IDLE;
      }
      break;
    }
    case ST_COLOUR: {
      const s32 s = w ? w->effS : 0;
      // A length of 0 or less jumps straight to the target, which also keeps the division below
      // from having a zero divisor. Count s still goes through the blend and gives the exact
      // target; the call after it ends the state.
      if (s <= 0 || t->counter > s) {
        set_target_colour(bank);
        t->state = ST_IDLE;
        t->counter = 0;
        break;
      }
      s32 ch[3];
      for (s32 k = 0; k < 3; ++k) {
        // Targets sit at even and starts at odd places of the colour pairs. From 0 to 255 with s =
        // 10, count 5 gives 255 * 5 / 10 = 127.
        const s32 target = c->colour[2 * k][bank], start = c->colour[2 * k + 1][bank];
        ch[k] = (start + (target - start) * t->counter / s) & 0xFF;
      }
      H_SetRGBCharDisp(bank, ch[0], ch[1], ch[2]);
      ++t->counter;
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvCharaDispProcDell(ProcessRecord* self) { custom_free(self->data); }

}  // namespace

const u8* Y_AdvEffectTint(s32 effect) {
  if (effect >= 50 && effect <= 89) return ch_eff_color[effect - 50];
  if (effect >= 150 && effect <= 189) return ch_eff_color[effect - 150];
  return kWhite;
}

void Y_AdvCharaDispInit() {
  AdvChBg = static_cast<AdvChBgRecord*>(custom_calloc(1, sizeof(AdvChBgRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!AdvChBg) return;
  *AdvChBg = AdvChBgRecord{};
  AdvChBg->lastChara = AdvChBg->lastPose = 0xFFFF;
}

// The work block passes to the task and is freed by its delete procedure; it is freed here only
// when registration fails.
ProcessRecord* Y_AdvCharaDisp(ProcessRecord* parent) {
  auto* t = static_cast<CharaTaskWork*>(custom_calloc(1, sizeof(CharaTaskWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!t) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "adv chara disp", Y_AdvCharaDispRootProc, Y_AdvCharaDispProcDell, t);
  if (!p) {
    custom_free(t);
    return nullptr;
  }
  if (AdvChBg) {
    AdvChBg->task = p;
    AdvChBg->created = 1;
  }
  return p;
}

void Y_AdvCharaDispFree() {
  H_AllReleaseCharDisp();
  if (!AdvChBg) return;
  // The task goes before the record, since its root procedure reads AdvChBg. Pictures are released
  // above even when there is no record.
  if (AdvChBg->created == 1 && AdvChBg->task && existProcess(AdvChBg->task)) killProcess(AdvChBg->task);
  AdvChBg->task = nullptr;
  AdvChBg->created = 0;
  custom_free(AdvChBg);
  AdvChBg = nullptr;
}

// The result tells whether the task exists, not whether the read was taken: a busy task also gives
// 1. The bank's `chara` and `pose` must be filled in before the task next runs.
s32 Y_AdvCharaRead(ProcessRecord* task, s32 bank) {
  if (CharaTaskWork* t = idle_task(task)) {
    AdvChBg->bank = s8(bank_of(bank));
    t->state = ST_READ;
  }
  return task && existProcess(task) ? 1 : 0;
}

void Y_AdvCharaFadeProc(ProcessRecord* task, s32 kind) {
  // Kinds 0, 1 and 2 are fade in, fade out and cross-fade; 3 would land on ST_FADE_WAIT without
  // any fade started. The fade acts on the working bank.
  if (kind < 0 || kind > 2) return;
  if (CharaTaskWork* t = idle_task(task)) t->state = u8(ST_FADE_IN + kind);
}

void Y_AdvCharaWayMove(ProcessRecord* task, s32 kind) {
  // Kinds 0 and 1 slide off the bank in `bankOnScreen`; 2 and 3 slide in the working bank.
  if (kind < 0 || kind > 3) return;
  if (CharaTaskWork* t = idle_task(task)) t->state = u8(ST_OFF_RIGHT + kind);
}

void Y_AdvCharaColorEffectCommand(ProcessRecord* task) {
  if (CharaTaskWork* t = idle_task(task)) t->state = ST_COLOUR;
}

// A missing or ended task reads as busy, so 0 means both that it exists and that it will take a
// request.
s32 Y_AdvCharaProcStat(ProcessRecord* task) {
  CharaTaskWork* t = task_work(task);
  return t && t->state == ST_IDLE ? 0 : 1;
}

s16 Y_ReAdvChBankNumberOnSreen() {
  if (!AdvChBg) return -1;
  // A shaken picture counts where the shake found it: the shake's offsets would take a picture at the
  // screen's edge off the screen and back.
  ProcessRecord* shake = Y_ASWork ? static_cast<ProcessRecord*>(Y_ASWork->chShakeTask) : nullptr;
  s16 on = -1;
  for (s32 b = 0; b < ADV_CHARA_BANKS; ++b) {
    if (!H_GetPosPtrCharDisp(b)) continue;
    const f32 x = H_RestXCharDisp(shake, b);
    // A picture at 512 or -512 has been slid off or waits to come in and is not counted. With both
    // banks on screen the later one, 1, is returned.
    if (AdvChBg->bankState[b] >= ADV_BANK_SHOWN && x >= 0.0f && x < 512.0f) on = s16(b);
  }
  return on;
}

s32 Y_AdvCharaTaskState(ProcessRecord* task) {
  CharaTaskWork* t = task_work(task);
  return t ? t->state : -1;
}

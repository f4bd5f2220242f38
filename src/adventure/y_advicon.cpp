// The scene icons (end of page, speed gauge, log scroll bar, glossary kinds), the mail and level icons
// that live for the whole game, and the item hand-over choice of a scene.
#include "adventure/y_advicon.h"

#include <cstdio>
#include <cstring>

#include "adventure/pending.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"
#include "platform/text/sjis.h"
#include "ui2d/s_numfont.h"

namespace {

// Keeps three groups of scene graphics, each run by its own task: the scene icons, the mail and
// level icons, and the item hand-over choice. For each group an init call allocates a small record
// that points to the live task, and the task's delete callback clears that pointer again. The
// tasks load files and create sprites or canvases over several frames through a state number,
// while the public functions only change sprite fields, positions or that state. The records must
// therefore outlive their tasks, so the free functions kill the task first and release the record
// last.
constexpr const char* kSrc = "y_advicon.c";

// Mode 0 draws at full brightness and any other mode dims the sprite to 70 of 255. Setting the
// fade alphas to 255 undoes an earlier hide. A null sprite is accepted because callers may ask
// before the sprites are made.
void show(BlbrdSprite* s, f32 x, f32 y, s32 mode, f32 depth) {
  if (!s) return;
  s->x = x;
  s->y = y;
  s->depth = depth;
  for (auto& c : s->colour) {
    if (mode == 0)
      c = {255, 255, 255, 255};
    else
      c = {70, 70, 70, 255};
  }
  for (auto& f : s->fade) f.a = 255;
}
// The draw recomputes the drawn alpha from the fade alphas, so a sprite is hidden through those; its
// drawn colours would only turn it into a black box.
void hide(BlbrdSprite* s) {
  if (s)
    for (auto& f : s->fade) f.a = 0;
}
// Takes the pointer by reference and clears it, so a second call on the same slot does nothing.
void destroy(BlbrdSprite*& s) {
  if (s) H_DestroyBlbrd(s);
  s = nullptr;
}
void kill_if(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

// ---- scene icons ----

struct AdvIconRecord {
  ProcessRecord* process;
  u8 active;
};
AdvIconRecord* AdvIcon;

struct IconWork {
  u8 state;
  // Slots 0 to 16 come from group 1 and 17 to 23 from group 0. The functions below rely on fixed
  // places: 0 and 1 log scroll bar, 2 to 5 gauge frame, 6 to 13 gauge steps, 14 to 16 end of page,
  // 19 to 23 glossary kinds.
  BlbrdSprite* spr[24];
  f32 pos[2];
};

// Each value is both the slot and the number passed to H_CreateBlbrd, so the order here changes
// only the order of creation. It must keep naming every slot from 0 to 16 once.
const s16 BlbrdPriNum[17] = {0, 1, 2, 3, 4, 5, 6, 13, 7, 12, 8, 11, 9, 10, 14, 15, 16};
// Entry i goes to slot 17 + i, so 78 lands in slot 19, the first glossary kind, and 82 in slot 23,
// the last.
const s16 BlbrdGrp0Num[7] = {17, 18, 78, 79, 80, 81, 82};

// Gives null for a task that is missing or ended. The data is cast unchecked, so the handle must
// be that of an icon task.
IconWork* icon_work(ProcessRecord* p) {
  return p && existProcess(p) ? static_cast<IconWork*>(p->data) : nullptr;
}

ProcWord Y_AdvIconDrawProc(ProcessRecord* self) {
  auto* w = static_cast<IconWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(0, kSrc, __LINE__);
      _H_SetupBlbrdFile(1, kSrc, __LINE__);
      w->state = 1;
      break;
    case 1:
      // Both groups must be ready, since state 2 creates sprites from the two of them in one step.
      if (H_ChkSetupEndBlbrd(0) == 1 && H_ChkSetupEndBlbrd(1) == 1) w->state = 2;
      break;
    case 2:
      for (s16 slot : BlbrdPriNum)
        if (!w->spr[slot]) w->spr[slot] = H_CreateBlbrd(1, slot, w->pos[0], w->pos[1], 0, 0.0f);
      for (s32 i = 0; i < 7; ++i)
        if (!w->spr[17 + i]) w->spr[17 + i] = H_CreateBlbrd(0, BlbrdGrp0Num[i], w->pos[0], w->pos[1], 0, 0.0f);
      for (auto* s : w->spr) {
        if (s) s->scaleX = s->scaleY = 1.0f;
        // Nothing may appear until a display call asks for it, so the sprites start hidden at the
        // zeroed position.
        hide(s);
      }
      w->state = 3;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvIconDrawDellProc(ProcessRecord* self) {
  auto* w = static_cast<IconWork*>(self->data);
  for (auto*& s : w->spr) destroy(s);
  // The files are requested in state 0, so a task killed before its first step has none to
  // release. The sprites made from them are destroyed first.
  if (w->state >= 1) {
    _H_ReleaseBlbrdFile(1, kSrc, __LINE__);
    _H_ReleaseBlbrdFile(0, kSrc, __LINE__);
  }
  custom_free(w);
  // The record is cleared only if it still names this task; a newer icon task may have taken its
  // place.
  if (AdvIcon && AdvIcon->process == self) {
    AdvIcon->process = nullptr;
    AdvIcon->active = 0;
  }
}

}  // namespace

void Y_AdvIconInit() {
  AdvIcon = static_cast<AdvIconRecord*>(custom_calloc(1, sizeof(AdvIconRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
}

void Y_AdvIconFree() {
  if (!AdvIcon) return;
  // The kill comes before the record is freed because the delete callback still reads AdvIcon.
  if (AdvIcon->active && existProcess(AdvIcon->process)) killProcess(AdvIcon->process);
  custom_free(AdvIcon);
  AdvIcon = nullptr;
}

ProcessRecord* Y_AdvIconProcess(ProcessRecord* parent) {
  auto* w = static_cast<IconWork*>(custom_calloc(1, sizeof(IconWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "Y-ADV-ICON", Y_AdvIconDrawProc, Y_AdvIconDrawDellProc, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  if (AdvIcon) {
    AdvIcon->process = p;
    AdvIcon->active = 1;
  }
  return p;
}

ProcessRecord* Y_AdvIconTask() { return AdvIcon ? AdvIcon->process : nullptr; }

// The task keeps ownership of the sprite. The result is null for a slot outside 0 to 23 and until
// the sprites have been created.
BlbrdSprite* Y_AdvIconSprite(ProcessRecord* process, s32 slot) {
  IconWork* w = icon_work(process);
  return w && slot >= 0 && slot < 24 ? w->spr[slot] : nullptr;
}

// A request made before the sprites exist is dropped, not stored, so it has to be repeated to take
// effect.
void Y_AdvIconDisp(ProcessRecord* process, s32 slot, f32 x, f32 y, s32 mode, f32 depth) {
  IconWork* w = icon_work(process);
  if (w && slot >= 0 && slot < 24) show(w->spr[slot], x, y, mode, depth);
}

void Y_AdvIconUnDisp(ProcessRecord* process, s32 slot) {
  IconWork* w = icon_work(process);
  if (w && slot >= 0 && slot < 24) hide(w->spr[slot]);
}

void Y_AutoMessageScrollBarDisp(ProcessRecord* process) {
  Y_ASWORK* a = Y_ASWork;
  if (a && a->inputPending != 1 && a->autoKeyState == 2 && a->autoMode == 0) {
    static const f32 kStepX[8] = {195, 228, 262, 295, 331, 365, 398, 430};
    // Step k is bright when autoSpeed is at least k: speed 3 lights slots 6 to 9 and dims 10 to
    // 13, and speed 0 still lights one.
    for (s32 k = 0; k < 8; ++k) Y_AdvIconDisp(process, 6 + k, kStepX[k], 360.0f, a->autoSpeed >= k ? 0 : 1, 1.0f);
    Y_AdvIconDisp(process, 2, 193.0f, 370.0f, 0, 5.0f);
    Y_AdvIconDisp(process, 3, 192.0f, 380.0f, 0, 5.0f);
    Y_AdvIconDisp(process, 5, 469.0f, 358.0f, 0, 1.0f);
    Y_AdvIconDisp(process, 4, 168.0f, 358.0f, 0, 1.0f);
  } else {
    // Covers the frame and the steps together, slots 2 to 13, so no part of the gauge is left
    // behind.
    for (s32 s = 2; s <= 13; ++s) Y_AdvIconUnDisp(process, s);
  }
}

void Y_AdvMessageEndIconDisp(ProcessRecord* process, s32 kind) {
  Y_ASWORK* a = Y_ASWork;
  // An unknown kind falls back to the first icon. Only the slot of the given kind is touched, so
  // an icon shown for another kind has to be hidden with that kind.
  if (kind < 0 || kind > 2) kind = 0;
  if (!a || a->screenClean || a->inputPending == 1)
    Y_AdvIconUnDisp(process, 14 + kind);
  else
    Y_AdvIconDisp(process, 14 + kind, 14.0f, 395.0f, 0, 0.0f);
}

void Y_AdvDicKindIconDisp(ProcessRecord* process, f32 x, f32 y, s32 kind, s32 on) {
  // Unlike the end of page icon, an unknown kind is ignored here, as 19 + kind would reach another
  // slot or leave the array.
  if (kind < 0 || kind > 4) return;
  if (on == 1)
    Y_AdvIconDisp(process, 19 + kind, x, y, 0, 0.0f);
  else
    Y_AdvIconUnDisp(process, 19 + kind);
}

void Y_MessageScrollBarDisp(ProcessRecord* process, f32 x, f32 y, f32 width) {
  IconWork* w = icon_work(process);
  if (!w) return;
  show(w->spr[0], x, y, 0, 0.0f);
  // show leaves the scale alone, so the bar is stretched here and keeps this width until the next
  // call.
  if (w->spr[0]) w->spr[0]->scaleX = width;
  show(w->spr[1], 17.0f, 399.0f, 0, 1.0f);
  std::printf("BarWidth = %f\n", width);
}

// Changes x alone; height on screen, width and depth stay as Y_MessageScrollBarDisp last set them.
void Y_MessageMoveProc(ProcessRecord* process, f32 x) {
  IconWork* w = icon_work(process);
  if (w && w->spr[0]) w->spr[0]->x = x;
}

// ---- mail and level icons ----

namespace {

struct MLIconRecord {
  ProcessRecord* process;
  u8 active;
};
MLIconRecord* MLIconDat;

struct MLIconWork {
  u8 state;  // 0 set up, 1 waiting, 2 create, 3 shown, 4 hidden, 5 freed
  // Slot 0 is the mail icon and 1 its swell, 2 the level icon and 3 its swell, 4 is shown along
  // with the mail icon, and 5 and 6 are the marks made anew on an arrival.
  BlbrdSprite* spr[7];
  // One row per sprite, plus row 7, which anchors the printed mail count.
  f32 pos[8][2];
  f32 depth;
  // Both timer and appear are indexed by 0 for mail and 1 for level.
  s16 timer[2];
  u8 appear[2];
};

// Slots 0 and 1 share a picture, as do 2 and 3, so the swell grows out of a copy while the icon
// itself stays in place.
const s16 kMLAnim[7] = {17, 17, 18, 18, 83, 101, 101};
const f32 kMLCreate[8][2] = {{41, 423}, {41, 423}, {94, 423}, {94, 423}, {38, 420}, {48, 423}, {101, 423}, {38, 420}};
const f32 kMLDefault[8][2] = {{41, 423}, {41, 423}, {94, 423}, {94, 423}, {38, 420}, {48, 429}, {104, 429}, {38, 420}};
// The default positions moved up by 30: 423 becomes 393, 429 becomes 399 and 420 becomes 390. A
// change to one table needs the same change in the other.
const f32 kMLRaised[8][2] = {{41, 393}, {41, 393}, {94, 393}, {94, 393}, {38, 390}, {48, 399}, {104, 399}, {38, 390}};

MLIconWork* ml_work() {
  return MLIconDat && existProcess(MLIconDat->process) ? static_cast<MLIconWork*>(MLIconDat->process->data) : nullptr;
}

s32 mail_count() { return s32(St_GetPDAWork()->mailRecv); }

void Y_MLIconDisp(MLIconWork* w, s32 slot, s32 mode) {
  BlbrdSprite* s = w->spr[slot];
  if (!s) return;
  // Here mode 1 hides the sprite, while in show and Y_AdvIconDisp it dims it.
  if (mode == 1) {
    hide(s);
    return;
  }
  show(s, w->pos[slot][0], w->pos[slot][1], 0, w->depth + 1.0f);
  if (slot == 0) {
    // With the default positions the count stands at 67, 424. The black copy is printed first, one
    // pixel right and down, as its shadow.
    const f32 x = w->pos[7][0] + 29.0f, y = w->pos[7][1] + 4.0f;
    S_NumFontPrint(2, 0xFF000000u, "%d", mail_count(), x + 1.0f, y + 1.0f, w->depth + 1.0f, 0.0f);
    S_NumFontPrint(2, 0xFFFFFFFFu, "%d", mail_count(), x, y, w->depth, 0.0f);
  }
}

// The swell of an arriving mail or a new level: 50 steps, linear.
void Y_MLIconGetEffect(MLIconWork* w, s32 slot, s32 which) {
  BlbrdSprite* s = w->spr[slot];
  if (w->timer[which] < 50) {
    // At timer 25, t is 0.5: the sprite sits 20 left and 12.5 up, at three times its size, with
    // colour and alpha 127.
    const f32 t = f32(w->timer[which]) / 50.0f;
    if (s) {
      s->x = w->pos[slot][0] - 40.0f * t;
      s->y = w->pos[slot][1] - 25.0f * t;
      s->scaleX = s->scaleY = 1.0f + 4.0f * t;
      s->depth = w->depth;
      const u8 c = u8(255.0f - 255.0f * t);
      for (auto& k : s->colour) k = {c, c, c, c};
      // The draw takes the drawn alpha from the fade alphas: the swell's alpha goes there too, or the
      // sprite, hidden since it was made, would never be seen.
      for (auto& f : s->fade) f.a = c;
    }
    // Counts even when the sprite could not be made, so the effect still ends and clears its
    // appear flag.
    ++w->timer[which];
  }
  if (w->timer[which] >= 50) {
    w->appear[which] = 0;
    hide(s);
  }
}

ProcWord Y_MailLevelIconRootProc(ProcessRecord* self) {
  auto* w = static_cast<MLIconWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(0, kSrc, __LINE__);
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(0) == 1) w->state = 2;
      break;
    case 2:
      for (s32 i = 0; i < 7; ++i) {
        w->spr[i] = H_CreateBlbrd(0, kMLAnim[i], w->pos[i][0], w->pos[i][1], s8(i >= 5 ? 4 : 0), w->depth);
        if (!w->spr[i]) continue;
        w->spr[i]->scaleX = w->spr[i]->scaleY = 1.0f;
        if (i >= 5)
          for (auto& c : w->spr[i]->colour) c = {255, 255, 255, 255};
        else
          hide(w->spr[i]);
      }
      // The icons start out hidden; only Y_MLIconDispCom moves them on to state 3.
      w->state = 4;
      break;
    case 3: {
      for (s32 i = 0; i < 7; ++i)
        if (w->spr[i]) w->spr[i]->x = w->pos[i][0], w->spr[i]->y = w->pos[i][1];
      const bool mail = mail_count() > 0;
      Y_MLIconDisp(w, 0, mail ? 0 : 1);
      if (w->appear[0]) Y_MLIconGetEffect(w, 1, 0);
      const bool level = St_GetBonus(0x8000) > 0 || St_GetSkillBonus(0x8000) > 0;
      Y_MLIconDisp(w, 2, level ? 0 : 1);
      if (w->appear[1]) Y_MLIconGetEffect(w, 3, 1);
      Y_MLIconDisp(w, 4, mail ? 0 : 1);
      break;
    }
    case 4:
      // While hidden, the swell timers stand still, so an arrival noted in this state plays once
      // the icons are shown.
      for (auto* s : w->spr) hide(s);
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_MailLevelIconDellProc(ProcessRecord* self) {
  auto* w = static_cast<MLIconWork*>(self->data);
  for (auto*& s : w->spr) destroy(s);
  if (w->state >= 3) _H_ReleaseBlbrdFile(0, kSrc, __LINE__);
  w->state = 5;
  custom_free(w);
  if (MLIconDat && MLIconDat->process == self) {
    MLIconDat->process = nullptr;
    MLIconDat->active = 0;
  }
}

// Restarts the swell from its first step, even if one is running. Before state 3 the call is
// dropped. The mark is remade only while the icons are shown, because its sprite slot belongs to
// what is on screen then.
void appear(s32 which, s32 markSlot) {
  MLIconWork* w = ml_work();
  if (!w || w->state < 3) return;
  w->appear[which] = 1;
  w->timer[which] = 0;
  if (w->state == 3) {
    destroy(w->spr[markSlot]);
    w->spr[markSlot] = H_CreateBlbrd(0, 101, w->pos[markSlot][0], w->pos[markSlot][1], 2, w->depth);
  }
}

}  // namespace

namespace {

ProcessRecord* ml_parent;

// The icon task is made when the icons are first asked to show: until then the screens of the game
// hold no sprite and no group for it.
ProcessRecord* Y_MailLevelIconDispProc(ProcessRecord* parent) {
  auto* w = static_cast<MLIconWork*>(custom_calloc(1, sizeof(MLIconWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  std::memcpy(w->pos, kMLCreate, sizeof w->pos);
  w->depth = 210.0f;
  ProcessRecord* p =
      regProcess__(parent, 2113, "mail & level icon task", Y_MailLevelIconRootProc, Y_MailLevelIconDellProc, w);
  if (!p) custom_free(w);
  return p;
}

}  // namespace

// Only prepares the record and remembers the parent. The result is always null, so it says nothing
// about success.
ProcessRecord* Y_MailLevelIconInit(ProcessRecord* parent) {
  MLIconDat = static_cast<MLIconRecord*>(custom_calloc(1, sizeof(MLIconRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
  ml_parent = parent;
  return nullptr;
}

void Y_MailLevelIconFree() {
  ml_parent = nullptr;
  if (!MLIconDat) return;
  // Killed while the record still exists, since the delete callback clears the fields of
  // MLIconDat.
  if (existProcess(MLIconDat->process)) killProcess(MLIconDat->process);
  custom_free(MLIconDat);
  MLIconDat = nullptr;
}

void Y_MLIconDispCom() {
  // Also makes a new task if the earlier one has ended, as its delete callback set process back to
  // null. The parent must still be running.
  if (MLIconDat && !MLIconDat->process && ml_parent && existProcess(ml_parent)) {
    MLIconDat->process = Y_MailLevelIconDispProc(ml_parent);
    MLIconDat->active = MLIconDat->process ? 1 : 0;
  }
  // A new task is in state 0, so the call that creates it does not show the icons. It loads, ends
  // up hidden in state 4, and needs a later call to appear.
  if (MLIconWork* w = ml_work(); w && w->state >= 3 && w->state != 5) w->state = 3;
}
void Y_MLIconUnDispCom() {
  if (MLIconWork* w = ml_work(); w && w->state >= 3 && w->state != 5) w->state = 4;
}
void Y_MailIconAppearCom() { appear(0, 5); }
void Y_LavelIconAppearCom() { appear(1, 6); }
void Y_MLIconDepth(f32 depth) {
  if (MLIconWork* w = ml_work()) w->depth = depth;
}
void H_ChgPosIcon(s32 raised) {
  // Without a task the move is lost, and a task made later starts from kMLCreate.
  if (MLIconWork* w = ml_work()) std::memcpy(w->pos, raised ? kMLRaised : kMLDefault, sizeof w->pos);
}

void Y_AdvMailLevelIconDisp() {
  Y_ASWORK* a = Y_ASWork;
  if (!a) return;
  // A cleared screen hides the icons even during a hold. Otherwise a hold leaves them as they are,
  // and without one they follow logState.
  if (a->screenClean) {
    Y_MLIconUnDispCom();
  } else if (!a->mailIconHold) {
    if (a->logState == 1)
      Y_MLIconDispCom();
    else
      Y_MLIconUnDispCom();
  }
}

s32 Y_MLIconState() {
  MLIconWork* w = ml_work();
  return w ? w->state : -1;
}

// ---- item hand-over choice ----

AdvFlagRecord* AdvFlag;

namespace {

struct TradeWork {
  u8 state;
  ProcessRecord* canvas[2];
  ProcessRecord* fade[2];
  f32 pos[2];
};

const char* const TradeMenu[2] = {"渡す"_sj, "渡さない"_sj};

// State 1 is the resting state and has no case. Y_ItemTradeSelectCom sets 2, and the steps then
// run through cursor, canvases, text and fade-in before returning to 1 with the choice left on
// screen.
ProcWord Y_AdvItemTradeProc(ProcessRecord* self) {
  auto* t = static_cast<TradeWork*>(self->data);
  switch (t->state) {
    case 0: t->state = 1; break;
    case 2:
      Y_ReCenterCoordinate(t->pos, 129.0f, 22.0f, 2, 2, 4, 14);
      if (AdvFlag) {
        AdvFlag->pos[0] = t->pos[0];
        AdvFlag->pos[1] = t->pos[1];
        // The cursor of an earlier choice is ended first, as its handle is about to be
        // overwritten.
        kill_if(AdvFlag->cursor);
        AdvFlag->cursor = startH_AdvCur(self, t->pos[0], t->pos[1], 4, 299.0f);
        AdvFlag->cursorAlive = 1;
      }
      t->state = 3;
      break;
    case 3:
      // With no record or no cursor there is nothing to wait for, so the text follows at once.
      if (!AdvFlag || !AdvFlag->cursor || H_SyncH_AdvCur(AdvFlag->cursor)) t->state = 4;
      break;
    case 4:
      for (s32 i = 0; i < 2; ++i) {
        kill_if(t->canvas[i]);
        // The first answer is placed at x 129 and the second at 129 - 39 = 90, both at the same
        // height.
        t->canvas[i] = Y_FONT_CreateCanvas(self, 2, 1, 0xFFFFFFFFu, 129.0f - 39.0f * f32(i), t->pos[1], 512.0f, 448.0f,
                                           0.0f, 0.0f, 299.0f, 1.0f, 1.0f, 1.0f, 1.0f);
      }
      t->state = 5;
      break;
    case 5:
      for (s32 i = 0; i < 2; ++i) {
        if (!t->canvas[i]) continue;
        Y_FONT_SjisPrintf(t->canvas[i], "%s", TradeMenu[i]);
        S_CHRFNT_SetShadow(t->canvas[i], ADV_SHADOW);
        // These Shift-JIS characters take two bytes each, so half the length is the character
        // count: 4 bytes give 2 and 8 bytes give 4. A single-byte character in the menu text would
        // make the count wrong.
        t->fade[i] = Y_FONT_AllFadeProc(t->canvas[i], s32(std::strlen(TradeMenu[i]) / 2), 0, 0, 0.0f);
      }
      t->state = 6;
      break;
    case 6:
      for (auto* f : t->fade) {
        if (!f || !existProcess(f)) continue;
        Y_FONT_FadeStartCom(f);
        if (Y_FONT_ReAllFadeStat(f) == 2) t->state = 7;
      }
      // If neither fade could be started, no report can come, so the wait is skipped.
      if (!t->fade[0] && !t->fade[1]) t->state = 7;
      break;
    case 7: {
      bool ended = false;
      // One missing or finished fade is enough to go on; state 8 then prints both answers in full.
      for (auto* f : t->fade) ended = ended || !f || !existProcess(f);
      if (ended) t->state = 8;
      break;
    }
    case 8:
      for (s32 i = 0; i < 2; ++i)
        if (t->canvas[i] && existProcess(t->canvas[i])) Y_FONT_SjisPrintf(t->canvas[i], "%s", TradeMenu[i]);
      t->state = 1;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvItemTradeDellProc(ProcessRecord* self) {
  auto* t = static_cast<TradeWork*>(self->data);
  for (auto& c : t->canvas) kill_if(c);
  for (auto& f : t->fade) kill_if(f);
  custom_free(t);
  if (AdvFlag && AdvFlag->task == self) {
    AdvFlag->task = nullptr;
    AdvFlag->active = 0;
  }
}

}  // namespace

void Y_AdvItemTradeInit() {
  AdvFlag = static_cast<AdvFlagRecord*>(custom_calloc(1, sizeof(AdvFlagRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
}

ProcessRecord* Y_AdvItemTradeProcess(ProcessRecord* parent) {
  auto* t = static_cast<TradeWork*>(custom_calloc(1, sizeof(TradeWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!t) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "ITEM TRADE PROC", Y_AdvItemTradeProc, Y_AdvItemTradeDellProc, t);
  if (!p) {
    custom_free(t);
    return nullptr;
  }
  if (AdvFlag) {
    AdvFlag->task = p;
    AdvFlag->active = 1;
  }
  return p;
}

void Y_AdvItemTradeAllFree() {
  if (!AdvFlag) return;
  // The cursor handle lives in the record, so it is ended here before the record goes; the task
  // follows, as its delete callback reads AdvFlag.
  if (AdvFlag->cursorAlive) kill_if(AdvFlag->cursor);
  if (AdvFlag->active && existProcess(AdvFlag->task)) killProcess(AdvFlag->task);
  custom_free(AdvFlag);
  AdvFlag = nullptr;
}

void Y_ItemTradeSelectCom(ProcessRecord* task) {
  // Works from whatever state the task is in; state 4 replaces canvases left over from an earlier
  // choice.
  if (task && existProcess(task)) static_cast<TradeWork*>(task->data)->state = 2;
}

// Clears the choice from the screen but keeps the task, which rests in state 1 and can be asked
// again.
void Y_AdvItemTradeFree(ProcessRecord* task) {
  if (!task || !existProcess(task)) return;
  auto* t = static_cast<TradeWork*>(task->data);
  for (auto& c : t->canvas) kill_if(c);
  if (AdvFlag && AdvFlag->cursorAlive) {
    kill_if(AdvFlag->cursor);
    AdvFlag->cursorAlive = 0;
  }
  t->state = 1;
}

void Y_ItemTradeLogRecord(ProcessRecord*, s32 answer) {
  // Answer 1 logs the refusal, and any other value logs the hand-over.
  Y_AdvQuestionSelectLogRecord(10, TradeMenu[answer == 1 ? 1 : 0]);
}

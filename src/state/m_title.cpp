// The title process, the boot logos and the title screen.
#include "state/m_title.h"

#include <cstdio>
#include <cstring>

#include "adventure/h_fade.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/pending.h"
#include "platform/text/sjis.h"
#include "state/h_gmseq.h"
#include "state/screen_proc.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/pending.h"
#include "ui2d/s_chrfnt.h"

// Runs the title as a chain of processes, each a state machine that does one small step per call
// and waits by polling or by counting calls. M_TitleProc loads the backdrop, runs M_LogoDraw
// unless the logos were already shown, then starts M_TitleDraw. M_TitleDraw plays the opening
// picture and the build-up, then runs the menu. It writes the choice through a pointer into its
// parent's work, and the parent follows it by reading its state: 9 means the menu is open, 11 that
// the choice has played out. M_TitleProc then hands the choice to the game sequence and, for a new
// game, plays a movie before it ends.
const char* const strM_Logo_TmxPath[4] = {"BLBRD/LOGO/VOLMI.TMX", "BLBRD/LOGO/VELKO.TMX", "BLBRD/LOGO/RW.TMX",
                                          "BLBRD/LOGO/CRI.TMX"};
// Matched by index to the paths above. A logo starts to fade out 30 counts after its value and
// gives way at 60 after it: 180 gives 210 and 240.
const s32 arrM_Logo_DispCnt[4] = {180, 180, 120, 120};

namespace {

constexpr u32 TITLE_PRIORITY = 2113;

struct TitleObjRow {
  s32 group, picture;
  f32 depth, x, y;
};
// A row's position is its index in TitleDrawWork::obj, and the code below picks objects by that
// number, so rows must not be reordered. Row 6 is the same picture, place and depth as the
// backdrop of M_TitleProc, which takes over from it at the end.
const TitleObjRow kTitleObj[TITLE_OBJECTS] = {
    {88, 0, 199.0f, 256.0f, 0.0f},   {88, 5, 198.0f, 127.0f, 55.0f},  {88, 6, 197.0f, 309.0f, 6.0f},
    {88, 1, 196.0f, 256.0f, 0.0f},   {88, 10, 194.0f, 256.0f, 0.0f},  {88, 2, 195.0f, 256.0f, 0.0f},
    {91, 0, 131.0f, 256.0f, 224.0f}, {88, 4, 130.0f, 256.0f, 224.0f}, {88, 7, 130.0f, 256.0f, 224.0f},
    {88, 9, 130.0f, 100.0f, 224.0f}, {88, 8, 130.0f, 412.0f, 224.0f}, {88, 12, 131.0f, 64.0f, 296.0f},
    {88, 12, 131.0f, 376.0f, 296.0f}, {88, 11, 131.0f, 0.0f, 423.0f}, {88, 13, 130.0f, 25.0f, 426.0f},
    {88, 14, 120.0f, 256.0f, 64.0f}, {88, 15, 120.0f, 256.0f, 224.0f},
};
// The first two lie 4 right of and 3 below objects 11 and 12, and the third lies on object 14, so
// a moved row in kTitleObj needs the same move here.
const f32 kCanvasPos[3][2] = {{68.0f, 299.0f}, {380.0f, 299.0f}, {25.0f, 426.0f}};
const char* const kTitleText[3] = {"初めから"_sj, "続きから"_sj, "ターゲットを撃って選んでください。"_sj};
constexpr u32 TITLE_TEXT_COLOUR = 0xFF3ACC12;

// The texture name of a picture file: the path without its extension.
void texture_name(char* out, size_t size, const char* path) {
  // A path longer than the buffer is cut, not overrun. "BLBRD/LOGO/RW.TMX" becomes
  // "BLBRD/LOGO/RW".
  std::snprintf(out, size, "%s", path);
  if (char* dot = std::strrchr(out, '.')) *dot = 0;
}

// Gives the whole button mask, so a caller can test one button or, as the opening picture does,
// accept any of them.
u16 newly() { return padinfo[0].pressed; }

// A process that never started counts as ended, so the states that wait on one move on instead of
// hanging.
bool ended(ProcessRecord* p) { return p == nullptr || getProcessStat(p) == PROC_STATE_ENDING; }

// Takes the pointer by reference and clears it, so a repeated call on the same slot does nothing.
void kill(ProcessRecord*& p) {
  if (p) killProcess(p);
  p = nullptr;
}

void set_scale(BlbrdSprite* s, f32 sx, f32 sy) {
  if (!s) return;
  s->scaleX = sx;
  s->scaleY = sy;
}

// The end scale for the zooms. It lives as long as the program, so its address stays valid for a
// zoom process that runs on after the call that started it.
f32 one[2] = {1.0f, 1.0f};

TitleDrawWork* title_work(ProcessRecord* p) { return p ? static_cast<TitleDrawWork*>(p->data) : nullptr; }

}  // namespace

// ---- boot logos ----

intptr_t M_LogoDraw(ProcessRecord* self) {
  // States: 0 drops the previous logo and asks for the next file, 1 waits for the disc, 2 waits
  // for the texture, 3 times the display.
  auto* w = static_cast<LogoWork*>(self->data);
  switch (w->state) {
    case 0:
      // The sprite goes before the texture it draws with. On the first pass all three pointers are
      // null. The last logo is not released here but in M_LogoDrawDel.
      H_DestroyBlbrd(w->sprite);
      w->sprite = nullptr;
      if (w->texture) RwTextureDestroy(w->texture);
      w->texture = nullptr;
      if (w->disc) H_CDvdFree(w->disc);
      w->disc = H_ReqCDvdRead(strM_Logo_TmxPath[w->index], 0);
      w->state = 1;
      break;
    case 1:
      if (w->disc && H_ReqCdvdReadSync(w->disc)) {
        char name[64];
        texture_name(name, sizeof name, strM_Logo_TmxPath[w->index]);
        w->read = __H_ReqRwWrapRead(0, name);
        w->state = 2;
      }
      break;
    case 2: {
      s32 done = 0;
      void* t = __H_SyncRwWrap(w->read, &done, nullptr);
      // The done flag, not the pointer, tells that the read is over; a null texture with done set
      // is a failed load.
      if (!done) break;
      // Cleared so that M_LogoDrawDel does not collect the same read a second time.
      w->read = nullptr;
      w->texture = static_cast<RwTexture*>(t);
      if (!w->texture) {
        // A logo that cannot be shown is passed over rather than waited for.
        std::printf("m_title : logo %s has no texture\n", strM_Logo_TmxPath[w->index]);
        // Puts the count at its end value, so the next call goes straight to the following logo.
        // The fade-out test needs exactly 30 less and cannot match.
        w->counter = arrM_Logo_DispCnt[w->index] + 60;
        w->state = 3;
        break;
      }
      w->sprite = H_CreateBlbrdTex(w->texture, 0.0f, 0.0f, 512, 512, 0, 100.0f);
      M_SetAlphaBLBRD(0, w->sprite, 0);
      if (w->sprite) startM_ChgAlphaBlbrd(self, w->sprite, 30, 0, 255);
      w->counter = 0;
      w->state = 3;
      break;
    }
    case 3: {
      const s32 shown = arrM_Logo_DispCnt[w->index];
      // The fade takes 15 of the last 30 counts, which leaves a short dark gap before the next
      // logo.
      if (w->counter == shown + 30 && w->sprite) startM_ChgAlphaBlbrd(self, w->sprite, 15, 255, 0);
      if (w->counter >= shown + 60) {
        // The index is raised and tested before state 0 uses it, so the four-entry tables are not
        // read past their end.
        if (++w->index >= 4) return PROC_END;
        w->state = 0;
        break;
      }
      ++w->counter;
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void M_LogoDrawDel(ProcessRecord* self) {
  auto* w = static_cast<LogoWork*>(self->data);
  if (!w) return;
  H_DestroyBlbrd(w->sprite);
  if (w->texture) RwTextureDestroy(w->texture);
  // A read still pending at this point may hand over a texture that no sprite owns yet, so it is
  // collected and destroyed here.
  if (w->read) {
    s32 done = 0;
    if (auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->read, &done, nullptr))) RwTextureDestroy(t);
  }
  if (w->disc) H_CDvdFree(w->disc);
  custom_free(w);
  self->data = nullptr;
}

// ---- title screen ----

void M_TitleDraw_Thunder(ProcessRecord* self, s32 kind) {
  TitleDrawWork* w = title_work(self);
  // Alphas left over from an earlier flash are cleared first. Kind 0 lights object 1, kind 1
  // object 2, kind 2 both; object 4 flashes at half strength each time.
  for (s32 i : {1, 2, 4}) M_SetAlphaBLBRD(0, w->obj[i], 0);
  if (kind == 0 || kind == 2) startM_ChgAlphaBlbrd(self, w->obj[1], 90, 255, 0);
  if (kind == 1 || kind == 2) startM_ChgAlphaBlbrd(self, w->obj[2], 90, 255, 0);
  ReqSe(kind == 0 ? 394 : 393);
  startM_ChgAlphaBlbrd(self, w->obj[4], 120, 128, 0);
  H_ReqFadeIn();
  H_SetFadeType(3);
  H_SetFadeFrame(30);
  H_SetFadeRGB(64, 64, 128);
}

void M_TitleObjCreate(ProcessRecord* self) {
  TitleDrawWork* w = title_work(self);
  for (s32 i = 0; i < TITLE_OBJECTS; ++i) {
    const TitleObjRow& r = kTitleObj[i];
    BlbrdSprite* s = H_CreateBlbrd(r.group, r.picture, r.x, r.y, BLBRD_PLAY_FROZEN, r.depth);
    w->obj[i] = s;
    // Everything starts invisible, and the build-up in M_TitleDisp brings the objects in one by
    // one.
    M_SetAlphaBLBRD(0, s, 0);
    if (s) s->smooth = 1;
  }
  set_scale(w->obj[6], 0.75f, 0.75f);
  // These three are opaque but have no width, so they stay unseen until sub-state 4 of M_TitleDisp
  // zooms them open.
  for (s32 i = 11; i <= 13; ++i) {
    M_SetAlphaBLBRD(0, w->obj[i], 255);
    if (w->obj[i]) w->obj[i]->scaleX = 0.0f;
  }
  for (s32 i = 0; i < 3; ++i)
    w->canvas[i] = S_CHRFNT_CreateCanvas(self, 0, 0, TITLE_TEXT_COLOUR, kCanvasPos[i][0], kCanvasPos[i][1], 512.0f,
                                         448.0f, 0.0f, 0.0f, 130.0f, 1.0f, 1.0f, 1.0f, 1.0f);
}

namespace {

// Callers return right after this, skipping the increment at the end of M_TitleDisp. Otherwise the
// new sub-state would start at 1 and miss its t == 0 step.
void next_sub(TitleDrawWork* w, s16 sub) {
  w->sub = sub;
  w->counter = 0;
}

// The three slots serve sub-state 0 and again sub-state 4, so they must be emptied in between.
void kill_zooms(TitleDrawWork* w) {
  for (ProcessRecord*& z : w->zoom) kill(z);
}

}  // namespace

void M_TitleDisp(ProcessRecord* self) {
  TitleDrawWork* w = title_work(self);
  // The skip is taken before the counter is read, so sub-state 5 runs in this same call. From
  // sub-state 4 on, START has no effect.
  if (w->sub < 4 && (newly() & PAD_START)) next_sub(w, 5);
  const s32 t = w->counter;
  switch (w->sub) {
    case 0:
      // The three zooms start at 30, 150 and 270 with lengths 360, 240 and 120, so all come to
      // rest at count 390. The last 60 counts up to 450 are a pause.
      if (t == 30) {
        set_scale(w->obj[0], 2.0f, 2.0f);
        w->zoom[0] = startH_ZoomBlbrd(self, w->obj[0], 0, one, 360);
        startM_ChgAlphaBlbrd(self, w->obj[0], 180, 0, 255);
      } else if (t == 150) {
        set_scale(w->obj[3], 3.0f, 3.0f);
        w->zoom[1] = startH_ZoomBlbrd(self, w->obj[3], 0, one, 240);
        M_SetAlphaBLBRD(0, w->obj[3], 255);
      } else if (t == 270) {
        set_scale(w->obj[5], 2.4f, 2.4f);
        w->zoom[2] = startH_ZoomBlbrd(self, w->obj[5], 0, one, 120);
        M_SetAlphaBLBRD(0, w->obj[5], 255);
      } else if (t == 450) {
        kill_zooms(w);
        next_sub(w, 1);
        return;
      }
      break;
    case 1:
      if (t == 0) M_TitleDraw_Thunder(self, 0);
      else if (t == 120) {
        startM_ChgAlphaBlbrd(self, w->obj[6], 60, 0, 255);
        set_scale(w->obj[6], 0.75f, 0.75f);
      } else if (t == 240) startM_ChgAlphaBlbrd(self, w->obj[7], 60, 0, 255);
      else if (t == 360) M_TitleDraw_Thunder(self, 1);
      else if (t == 480) {
        next_sub(w, 3);
        return;
      }
      break;
    case 3:
      if (t == 0) {
        M_SetAlphaBLBRD(0, w->obj[9], 255);
        // Both objects start 128 outside their final place (-28 to 100, 540 to 412) and move at
        // the same speed, so they arrive together.
        if (w->obj[9]) w->obj[9]->x = -28.0f;
        startM_MoveBlbrd(self, w->obj[9], 100.0f, 224.0f, 0.4f);
        M_SetAlphaBLBRD(0, w->obj[10], 255);
        if (w->obj[10]) w->obj[10]->x = 540.0f;
        startM_MoveBlbrd(self, w->obj[10], 412.0f, 224.0f, 0.4f);
      } else if (t == 10) {
        next_sub(w, 4);
        return;
      }
      break;
    case 4:
      if (t == 0) {
        for (s32 i = 0; i < 3; ++i) {
          w->zoom[i] = startH_ZoomBlbrd(self, w->obj[11 + i], 0, one, 8);
          w->effStr[i] = _startM_EffStrDraw(self, &w->canvas[i], kTitleText[i], 1, 2);
        }
      } else if (t == 4) {
        startM_ChgAlphaBlbrd(self, w->obj[14], 8, 0, 255);
      }
      // Only the third text is waited for; the other two effects are ended along with it. The test
      // on t keeps this from passing before the effects have been started, and a third effect that
      // failed to start does not block.
      if (t > 0 && (!w->effStr[2] || syncM_EffStrDraw(w->effStr[2]))) {
        kill_zooms(w);
        for (ProcessRecord*& e : w->effStr) {
          if (e) endM_EffStrDraw(e);
          e = nullptr;
        }
        next_sub(w, 6);
        return;
      }
      break;
    // Reached by START or directly when the logos were shown before. It sets the finished picture
    // whatever the build-up had got to, so it first stops the zooms and text effects that would go
    // on changing it.
    case 5:
      kill_zooms(w);
      for (ProcessRecord*& e : w->effStr) {
        if (e) endM_EffStrDraw(e);
        e = nullptr;
      }
      for (s32 i : {0, 3, 5, 11, 12, 13}) set_scale(w->obj[i], 1.0f, 1.0f);
      if (w->obj[9]) w->obj[9]->x = 100.0f, w->obj[9]->y = 224.0f;
      if (w->obj[10]) w->obj[10]->x = 412.0f, w->obj[10]->y = 224.0f;
      // Left out are the lightning objects 1, 2 and 4, object 8, which belongs to the cleared-game
      // look, and 15 and 16, which sub-state 6 prepares.
      for (s32 i = 0; i < TITLE_OBJECTS; ++i)
        if (i != 1 && i != 2 && i != 4 && i != 8 && i != 15 && i != 16) M_SetAlphaBLBRD(0, w->obj[i], 255);
      for (s32 i = 0; i < 3; ++i) {
        S_CHRFNT_SjisPrintf(w->canvas[i], "%s", kTitleText[i]);
        M_CHRFNT_SetAlphaP(w->canvas[i], 1.0f);
      }
      next_sub(w, 6);
      return;
    case 6:
      if (t == 0) {
        w->sight = startH_GunSiteDraw(self, w->sightX, w->sightY, 110.0f);
        // Opaque but hidden by play mode: M_TitleCtrl shows 16 at a shot and M_TitleChange shows
        // 15 by setting another mode and rewinding to the first frame.
        for (s32 i : {15, 16}) {
          M_SetAlphaBLBRD(0, w->obj[i], 255);
          if (w->obj[i]) w->obj[i]->playMode = BLBRD_PLAY_HIDDEN;
        }
      } else if (t == 30) {
        // M_TitleProc waits for this state, and from here M_TitleCtrl reads the pad. The counter
        // is reset because state 9 uses it to time the lightning.
        w->state = 9;
        w->counter = 0;
        return;
      }
      break;
    default: break;
  }
  ++w->counter;
}

void M_TitleCtrl(ProcessRecord* self) {
  TitleDrawWork* w = title_work(self);
  const u16 held = padinfo[0].held | padinfo[0].foldHeld;
  if (held & PAD_UP) w->sightY -= 8.0f;
  if (held & PAD_DOWN) w->sightY += 8.0f;
  if (held & PAD_LEFT) w->sightX -= 8.0f;
  if (held & PAD_RIGHT) w->sightX += 8.0f;
  // The sight is held inside the screen before the L1 and R1 jumps, whose targets already lie
  // within these limits.
  if (w->sightX < 30.0f) w->sightX = 30.0f;
  if (w->sightX > 482.0f) w->sightX = 482.0f;
  if (w->sightY < 20.0f) w->sightY = 20.0f;
  if (w->sightY > 428.0f) w->sightY = 428.0f;
  const u16 trg = newly();
  if (trg & PAD_L1) w->sightX = 100.0f, w->sightY = 224.0f;
  if (trg & PAD_R1) w->sightX = 412.0f, w->sightY = 224.0f;
  SetPosH_GunSite(w->sight, w->sightX, w->sightY);
  const f32 x = w->sightX, y = w->sightY;
  s16 result = 0;
  w->onHidden = 0;
  // Each target is a square of 64 to every side of its centre, edges excluded: 100 gives 36 to
  // 164, 412 gives 348 to 476, and 224 gives 160 to 288 in height.
  if (y > 160.0f && y < 288.0f) {
    if (x > 36.0f && x < 164.0f) {
      result = 1;
      // Remembers which half was hit; title_result spins the target one way or the other by it.
      w->side = x < 100.0f ? 0 : 1;
    } else if (x > 348.0f && x < 476.0f) {
      result = 2;
      w->side = x < 412.0f ? 0 : 1;
    }
  } else if (H_GAME_CLEAR_FLG && x >= 228.0f && x <= 282.0f && y >= 28.0f && y <= 88.0f) {
    w->onHidden = 1;
  }
  // The result is rewritten on every call, shot or not, so it merely says what the sight is over.
  // It becomes a choice only when the state leaves 9, which is why M_TitleProc waits for 11 before
  // reading it.
  ChgColH_GunSite(w->sight, result != 0 || w->onHidden ? 0 : 1);
  *w->result = result;
  if (!(trg & PAD_CIRCLE)) return;
  if (BlbrdSprite* shot = w->obj[16]) {
    shot->x = x;
    shot->y = y;
    shot->playMode = BLBRD_PLAY_END;
    H_Set1StFrameBlbrd(shot);
  }
  ReqSe(188);
  if (result != 0) {
    w->state = 10;
    w->counter = 0;
  } else if (w->onHidden) {
    // Each hit on the hidden spot flips the look, so a second one turns it back. State 8 plays the
    // change and returns to the menu.
    w->cleared ^= 1;
    w->state = 8;
    w->counter = 0;
  }
}

void M_TitleChange(ProcessRecord* self) {
  TitleDrawWork* w = title_work(self);
  if (w->counter == 0) {
    if (BlbrdSprite* s = w->obj[15]) {
      s->playMode = BLBRD_PLAY_END;
      H_Set1StFrameBlbrd(s);
    }
    ReqSe(34);
  } else if (w->counter == 5) {
    // Objects 7 and 8 share one place and depth, so exactly one of them is made visible. The swap
    // falls in the middle of the effect of object 15.
    M_SetAlphaBLBRD(0, w->obj[8], w->cleared ? 255 : 0);
    M_SetAlphaBLBRD(0, w->obj[7], w->cleared ? 0 : 255);
  } else if (w->counter == 10) {
    w->state = 9;
    w->counter = 0;
    return;
  }
  ++w->counter;
}

namespace {

void title_result(ProcessRecord* self, TitleDrawWork* w) {
  const s32 chosen = *w->result == 2 ? 10 : 9;
  const s32 other = chosen == 9 ? 10 : 9;
  BlbrdSprite* target = w->obj[chosen];
  if (w->counter == 0) {
    M_TitleDraw_Thunder(self, 2);
    M_SetAlphaBLBRD(0, w->obj[other], 0);
    for (s32 i = 11; i <= 14; ++i) M_SetAlphaBLBRD(0, w->obj[i], 0);
    for (ProcessRecord* c : w->canvas) M_CHRFNT_SetAlphaP(c, 0.0f);
    kill(w->sight);
    startM_ChgAlphaBlbrd(self, target, 120, 255, 0);
  }
  if (w->counter < 120 && target) {
    // 30 degrees a call over 120 calls makes ten full turns. The angle is kept from 0 up to 360: 0
    // less 30 becomes 330.
    f32 a = target->rotation + (w->side ? 30.0f : -30.0f);
    if (a >= 360.0f) a -= 360.0f;
    if (a < 0.0f) a += 360.0f;
    target->rotation = a;
  }
  // What is still visible fades over 180 counts and so is gone at 300. The chosen target has faded
  // already and is left out.
  if (w->counter == 120) {
    for (s32 i = 0; i < TITLE_OBJECTS; ++i) {
      BlbrdSprite* s = w->obj[i];
      if (!s || s->fade[0].a == 0) continue;
      // For a new game object 6 stays visible as well, because M_TitleProc puts its own backdrop
      // in the same place before it kills this process.
      if ((*w->result == 2 && i == 10) || (*w->result != 2 && (i == 6 || i == 9))) continue;
      startM_ChgAlphaBlbrd(self, s, 180, s->fade[0].a, 0);
    }
  }
  if (w->counter == 300) {
    // Only a new game has a cleared-game form; continue stays 2. State 11 has no case in
    // M_TitleDraw, so the process idles there until it is ended.
    if (*w->result == 1 && w->cleared) *w->result = 3;
    w->state = 11;
    return;
  }
  ++w->counter;
}

}  // namespace

intptr_t M_TitleDraw(ProcessRecord* self) {
  TitleDrawWork* w = title_work(self);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(2, "m_title", __LINE__);
      _H_SetupBlbrdFile(88, "m_title", __LINE__);
      _H_SetupBlbrdFile(91, "m_title", __LINE__);
      SetupSe(4, 15);
      w->state = 1;
      break;
    case 1:
      // Polled on each call until all three picture groups and the sound set are ready. With the
      // logos already shown the opening picture is skipped.
      if (H_ChkSetupEndBlbrd(2) == 1 && H_ChkSetupEndBlbrd(88) == 1 && H_ChkSetupEndBlbrd(91) == 1 && SyncSetupSe(4))
        w->state = w->logos ? 6 : 2;
      break;
    case 2:
      // Picks one of 29 pictures, TR000 to TR028. The path is 24 characters long and fits the 32
      // of openingPath.
      std::snprintf(w->openingPath, sizeof w->openingPath, "BLBRD/INIT_MES/TR%03u.TMX", unsigned(RpRandom() % 29u));
      w->openingDisc = H_ReqCDvdRead(w->openingPath, 0);
      w->state = 3;
      break;
    case 3:
      if (w->openingDisc && H_ReqCdvdReadSync(w->openingDisc)) {
        char name[40];
        texture_name(name, sizeof name, w->openingPath);
        w->openingRead = __H_ReqRwWrapRead(0, name);
        w->state = 4;
      }
      break;
    case 4: {
      s32 done = 0;
      void* t = __H_SyncRwWrap(w->openingRead, &done, nullptr);
      if (!done) break;
      w->openingRead = nullptr;
      w->openingTexture = static_cast<RwTexture*>(t);
      // A missing opening picture is no reason to stop: the title build-up follows at once.
      if (!w->openingTexture) {
        std::printf("m_title : %s has no texture\n", w->openingPath);
        w->state = 6;
        break;
      }
      w->opening = H_CreateBlbrdTex(w->openingTexture, 0.0f, 0.0f, 512, 512, 0, 199.0f);
      if (w->opening) startM_ChgRgbaBlbrd(self, w->opening, 60, 0xFF000000u, 0xFF0000FFu, 1);
      w->sub = 0;
      w->counter = 0;
      w->state = 5;
      break;
    }
    case 5:
      if (w->sub == 0) {
        if (w->counter == 60 && w->opening) startM_ChgRgbaBlbrd(self, w->opening, 60, 0xFF0000FFu, 0xFFFFFFFFu, 1);
        // The two colour changes of 60 counts each are over at 120. From then on any button moves
        // on, and at 420 it happens without one.
        if ((w->counter >= 120 && w->counter <= 419 && newly()) || w->counter >= 420) {
          if (w->opening) startM_ChgAlphaBlbrd(self, w->opening, 90, 255, 0);
          ReqSe(391);
          w->sub = 1;
          w->counter = 0;
          break;
        }
      } else if (w->counter >= 90) {
        w->state = 6;
        break;
      }
      ++w->counter;
      break;
    case 6:
      M_TitleObjCreate(self);
      w->sub = w->logos ? 5 : 0;
      w->counter = 0;
      w->state = 7;
      break;
    case 7: M_TitleDisp(self); break;
    case 8: M_TitleChange(self); break;
    case 9:
      ++w->counter;
      // The lightning repeats every 780 counts, first kind 0 at 300, then kind 1 at 780, where the
      // counter starts again.
      if (w->counter == 300) M_TitleDraw_Thunder(self, 0);
      if (w->counter == 780) {
        M_TitleDraw_Thunder(self, 1);
        w->counter = 0;
      }
      M_TitleCtrl(self);
      break;
    case 10: title_result(self, w); break;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_TitleDrawDel(ProcessRecord* self) {
  TitleDrawWork* w = title_work(self);
  if (!w) return;
  H_DestroyBlbrd(w->opening);
  if (w->openingRead) {
    s32 done = 0;
    if (auto* t = static_cast<RwTexture*>(__H_SyncRwWrap(w->openingRead, &done, nullptr))) RwTextureDestroy(t);
  }
  if (w->openingTexture) RwTextureDestroy(w->openingTexture);
  if (w->openingDisc) H_CDvdFree(w->openingDisc);
  for (BlbrdSprite* s : w->obj) H_DestroyBlbrd(s);
  // State 0 is the one that requests the groups, so a process deleted before its first step has
  // nothing to release.
  if (w->state != 0) {
    _H_ReleaseBlbrdFile(2, "m_title", __LINE__);
    _H_ReleaseBlbrdFile(88, "m_title", __LINE__);
    _H_ReleaseBlbrdFile(91, "m_title", __LINE__);
  }
  custom_free(w);
  self->data = nullptr;
}

// ---- title process ----

namespace {

ProcessRecord* start_title(ProcessRecord* parent, u32 logos) {
  TitleProcWork* w = nullptr;
  ProcessRecord* p =
      startScreenProcess(parent, TITLE_PRIORITY, "M_TitleProc", M_TitleProc, M_TitleProcDel, "m_title", __LINE__, &w);
  if (!p) return nullptr;
  w->logos = logos;
  // With the logos already shown, state 2 is passed over, so ret stays 1; otherwise state 2 turns
  // it into -1.
  w->state = logos ? 3 : 2;
  w->ret = logos ? 1 : 0;
  H_ReqFadeIn();
  H_SetFadeType(1);
  H_SetFadeFrame(3);
  return p;
}

}  // namespace

ProcessRecord* startM_TitleProc(ProcessRecord* parent, u32 logosShown) { return start_title(parent, logosShown); }
ProcessRecord* startM_TitleProc_test(ProcessRecord* parent) { return start_title(parent, 0); }

intptr_t M_TitleProc(ProcessRecord* self) {
  auto* w = static_cast<TitleProcWork*>(self->data);
  switch (w->state) {
    case 2:
      w->ret = -1;
      w->state = 3;
      break;
    case 3:
      // M_TitleDraw sets up and releases group 91 for itself too. This process holds its own,
      // because its backdrop is still on screen after the title has been killed.
      _H_SetupBlbrdFile(91, "m_title", __LINE__);
      w->state = 4;
      break;
    case 4:
      if (H_ChkSetupEndBlbrd(91) != 1) break;
      w->backdrop = H_CreateBlbrd(91, 0, 256.0f, 224.0f, BLBRD_PLAY_FROZEN, 131.0f);
      M_SetAlphaBLBRD(0, w->backdrop, 0);
      w->state = w->logos ? 7 : 5;
      break;
    case 5: {
      w->logo = startScreenProcess<LogoWork>(self, TITLE_PRIORITY, "M_LogoDraw", M_LogoDraw, M_LogoDrawDel, "m_title",
                                             __LINE__);
      w->state = 6;
      break;
    }
    case 6:
      if (ended(w->logo)) w->state = 7;
      break;
    case 7: {
      // The zeroed memory is what M_TitleDraw relies on: state 0, null pointers and the normal
      // look.
      auto* tw =
          static_cast<TitleDrawWork*>(custom_calloc(1, sizeof(TitleDrawWork), MEM_CATEGORY_GAME, "m_title", __LINE__));
      if (tw) {
        // The title writes into this process's work, so that work must stay allocated for as long
        // as the title runs.
        tw->result = &w->result;
        tw->ret = w->ret;
        tw->logos = w->logos;
        // After a game the sight starts on the continue target, on a first start on the new game
        // target.
        tw->sightX = w->ret == 1 ? 412.0f : 100.0f;
        tw->sightY = 224.0f;
        w->title = regProcess__(self, TITLE_PRIORITY, "M_TitleDraw", M_TitleDraw, M_TitleDrawDel, tw);
        // M_TitleDrawDel frees the work of a running title; if registration failed, it is still
        // owned here.
        if (!w->title) custom_free(tw);
      }
      if (!w->title) std::printf("m_title : the title screen did not start\n");
      w->state = 8;
      break;
    }
    case 8:
      if (!w->title || title_work(w->title)->state == 9) w->state = 9;
      break;
    case 9: {
      // With no title process the wait is skipped. The result is then still 0, and the default
      // case turns it into a new game.
      if (w->title && title_work(w->title)->state != 11) break;
      s16 choice = 0;
      switch (w->result) {
        case 1: choice = 0; break;
        case 3:
          choice = 0;
          H_GAME_MIROTA_FLG = 1;
          break;
        case 2: choice = 1; break;
        default:
          // Without a title screen there is nothing to choose; a new game is the way on.
          if (w->title) vostAssertFunc_("m_title", __LINE__);
          w->result = 1;
          break;
      }
      H_SetParamGameSeq(self->parent, choice, 0);
      if (choice == 0) {
        // The backdrop appears at the scale of object 6 before the title is killed, so the picture
        // does not blink. It then grows and drifts for 100 counts, the time state 10 waits before
        // the movie.
        if (BlbrdSprite* b = w->backdrop) {
          b->scaleX = b->scaleY = 0.75f;
          M_SetAlphaBLBRD(0, b, 255);
          startH_ZoomBlbrd(self, b, 0, one, 100);
          startH_MoveBlbrd(self, b, 0, 250.0f, 194.0f, 100);
        }
        kill(w->title);
      }
      w->counter = 0;
      w->state = 10;
      break;
    }
    case 10:
      // Continue has no movie and goes straight to the end; its title process was not killed
      // above.
      if (w->result == 2) {
        w->state = 12;
        break;
      }
      if (++w->counter >= 100) {
        w->movie = startH_SfdPlay(self, 1);
        w->state = 11;
      }
      break;
    case 11:
      // The counter runs on from 100 in state 10, so the backdrop is hidden 80 calls after the
      // movie was started.
      if (++w->counter == 180) M_SetAlphaBLBRD(0, w->backdrop, 0);
      if (ended(w->movie)) w->state = 12;
      break;
    case 12: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void M_TitleProcDel(ProcessRecord* self) {
  auto* w = static_cast<TitleProcWork*>(self->data);
  if (!w) return;
  H_DestroyBlbrd(w->backdrop);
  // State 3 requests the group and moves to 4, so any lower state means there is nothing to
  // release.
  if (w->state >= 4) _H_ReleaseBlbrdFile(91, "m_title", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// The rose-petal effect. Every picture is a billboard of group 93; the iris is drawn with
// immediate-mode 2D strips.
#include "adventure/h_bara.h"

#include <cmath>

#include "adventure/adv_draw.h"
#include "adventure/h_fade.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "platform/vmath.h"
#include "ui2d/h_blbrd.h"

namespace {

// Plays a fixed sequence of billboards as a state machine that moves on by at most one state per
// call: load the group, grow a rose, let it fly off with fading copies behind it, sweep in a
// second rose with a black shadow, then widen a black iris. The sprites, speeds and iris radius
// live in the process's work block and carry over between states. State 12 is the resting end, and
// state 14, set from outside, waits for the screen fade. The outside functions first check that
// the handle is really this process.
constexpr const char* kSrc = "h_bara.c";
constexpr s32 GROUP = 93;

struct BaraWork {
  s16 state;
  // Steps that grow from frame to frame: the scale step while a rose grows, the x and y speeds
  // while one flies. States that use them set them anew first.
  f32 a, b;
  BlbrdSprite* spr[10];
  BlbrdSprite* backdrop;
  s16 countdown;
  // The rose's latest places, newest first; entries 0 to 30 are used.
  f32 trail[100][2];
  f32 centre[2];
  s16 radius;
  u8 groupRequested;
};

// Clears the caller's pointer, so the same slot can be destroyed in several states and again at
// the end of the process.
void destroy(BlbrdSprite*& s) {
  if (s) H_DestroyBlbrd(s);
  s = nullptr;
}
void set_alpha(BlbrdSprite* s, s32 a) {
  if (s)
    for (auto& c : s->fade) c.a = u8(a);
}
void set_scale(BlbrdSprite* s, f32 v) {
  if (s) s->scaleX = s->scaleY = v;
}
void place(BlbrdSprite* s, f32 x, f32 y) {
  if (s) s->x = x, s->y = y;
}

void iris(BaraWork* w) {
  // Destination blend 9 (destination colour) is refused by the device, so the blend before stays.
  adv_set_2d_states(9);
  adv_set_raster(nullptr);
  const f32 z = adv_near_z() - 1.0f;
  // Between the first two rings the black goes from clear to solid, and it stays solid out to the
  // third. At radius 30 the rings are 30, 130 and 630, and the farthest corner of a 512 x 448
  // screen is about 498 from the centre.
  const f32 r[3] = {f32(w->radius), f32(w->radius) + 100.0f, f32(w->radius) + 600.0f};
  f32 px[3][16], py[3][16];
  for (s32 i = 0; i < 16; ++i) {
    // The points stand at 0, 22 and so on to 330 degrees; the last piece spans the remaining 30,
    // and the remainder in j closes the ring.
    const f32 ang = 3.14159265f * f32(22 * i) / 180.0f;
    for (s32 k = 0; k < 3; ++k) {
      px[k][i] = w->centre[0] + r[k] * vm_cosf(ang);
      py[k][i] = w->centre[1] + r[k] * vm_sinf(ang);
    }
  }
  for (s32 i = 0; i < 16; ++i) {
    const s32 j = (i + 1) % 16;
    RwIm2DVertex v[4];
    adv_vtx(v[0], px[1][i], py[1][i], z, 0, 0, 0, 0, 0, 255);
    adv_vtx(v[1], px[1][j], py[1][j], z, 0, 0, 0, 0, 0, 255);
    adv_vtx(v[2], px[0][i], py[0][i], z, 0, 0, 0, 0, 0, 0);
    adv_vtx(v[3], px[0][j], py[0][j], z, 0, 0, 0, 0, 0, 0);
    adv_prim(rwPRIMTYPETRISTRIP, v, 4);
    adv_vtx(v[0], px[2][i], py[2][i], z, 0, 0, 0, 0, 0, 255);
    adv_vtx(v[1], px[2][j], py[2][j], z, 0, 0, 0, 0, 0, 255);
    adv_vtx(v[2], px[1][i], py[1][i], z, 0, 0, 0, 0, 0, 255);
    adv_vtx(v[3], px[1][j], py[1][j], z, 0, 0, 0, 0, 0, 255);
    adv_prim(rwPRIMTYPETRISTRIP, v, 4);
  }
}

ProcWord H_BaraEffectDraw(ProcessRecord* self) {
  auto* w = static_cast<BaraWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(GROUP, kSrc, __LINE__);
      w->groupRequested = 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(GROUP) == 1) w->state = 2;
      break;
    case 2:
      w->radius = 30;
      w->centre[0] = 146.0f;
      w->centre[1] = 338.0f;
      w->state = 3;
      break;
    case 3:
      for (auto*& s : w->spr) destroy(s);
      destroy(w->backdrop);
      w->spr[0] = H_CreateBlbrd(GROUP, 1, 383.0f, 135.0f, 0, 479.0f);
      set_scale(w->spr[0], 0.01f);
      w->a = 0.0f;
      w->countdown = 60;
      w->state = 4;
      break;
    case 4:
      if (w->countdown == 30) ReqSe(416);
      if (--w->countdown <= 0) w->state = 5;
      if (w->spr[0] && w->spr[0]->scaleX < 1.0f) {
        // The step itself grows, so the scale runs 0.01, 0.06, 0.16, 0.31, 0.51, 0.76 and is then
        // held at 1.
        w->a += 0.05f;
        f32 sc = w->spr[0]->scaleX + w->a;
        set_scale(w->spr[0], sc > 1.0f ? 1.0f : sc);
      }
      break;
    case 5:
      for (s32 k = 1; k <= 9; ++k) {
        w->spr[k] = H_CreateBlbrd(GROUP, 1, 383.0f, 135.0f, 0, 479.0f + f32(k));
        // The copies fade towards the tail: alpha 229 for the first, 25 for the ninth.
        set_alpha(w->spr[k], (10 - k) * 255 / 10);
      }
      for (auto& t : w->trail) t[0] = 383.0f, t[1] = 135.0f;
      w->a = w->b = 0.0f;
      w->state = 6;
      break;
    case 6:
      // Goes from the oldest entry down, so that each is copied before it is overwritten. Copy k
      // stands where the rose was 3k frames ago.
      for (s32 n = 30; n >= 1; --n) w->trail[n][0] = w->trail[n - 1][0], w->trail[n][1] = w->trail[n - 1][1];
      w->a += 1.0f;
      w->b += 0.5f;
      w->trail[0][0] -= w->a;
      w->trail[0][1] += w->b;
      for (s32 k = 0; k < 10; ++k) place(w->spr[k], w->trail[3 * k][0], w->trail[3 * k][1]);
      // Waits for the oldest place, not the rose: the rose passes x 0 on frame 28, the oldest
      // entry on frame 58, when all the copies are out too.
      if (w->trail[30][0] < 0.0f) w->state = 7;
      break;
    case 7:
      for (auto*& s : w->spr) destroy(s);
      w->backdrop = H_CreateBlbrd(GROUP, 0, 256.0f, 224.0f, 0, 499.0f);
      w->spr[0] = H_CreateBlbrd(GROUP, 1, 648.0f, 23.0f, 0, 0.0f);
      w->spr[2] = H_CreateBlbrd(GROUP, 1, 678.0f, 266.0f, 0, 498.5f);
      if (w->spr[2]) {
        for (auto& c : w->spr[2]->colour) c.r = c.g = c.b = 0;
        set_alpha(w->spr[2], 128);
        w->spr[2]->rotation = 19.0f;
      }
      w->a = w->b = 0.0f;
      ReqSe(437);
      // Drawn on the setup frame too, so that the new pictures don't show for one frame without
      // the black around them.
      iris(w);
      w->state = 8;
      break;
    case 8:
      w->a += 3.0f;
      w->b += 1.5f;
      if (w->spr[0]) w->spr[0]->x -= w->a, w->spr[0]->y += w->b;
      if (w->spr[2]) w->spr[2]->x -= w->a;
      // The steps 3, 6, 9 and so on overshoot: x is 288 after 15 frames and 240 after 16, so rose
      // and shadow are set on their exact places.
      if (w->spr[0] && w->spr[0]->x < 248.0f) {
        place(w->spr[0], 248.0f, 223.0f);
        if (w->spr[2]) w->spr[2]->x = 278.0f;
        w->countdown = 10;
        w->state = 9;
      }
      iris(w);
      break;
    case 9:
      if (--w->countdown <= 0) {
        w->spr[1] = H_CreateBlbrd(GROUP, 1, 248.0f, 223.0f, 0, 478.0f);
        set_alpha(w->spr[1], 128);
        w->a = 0.01f;
        w->state = 10;
      }
      iris(w);
      break;
    case 10:
      if (BlbrdSprite* s = w->spr[1]; s && s->fade[0].a != 0) {
        // Held at 0, since the alpha is a byte and would wrap round to a high value: 128 comes
        // down to 2 in 42 steps and to 0 on the next.
        set_alpha(s, s->fade[0].a < 3 ? 0 : s->fade[0].a - 3);
        s->scaleX += w->a;
        s->scaleY += w->a;
        w->a += 0.01f;
        s->x -= 80.0f * w->a;
        s->y += 80.0f * w->a;
      }
      w->radius = s16(w->radius + 10);
      iris(w);
      // Growing by 10 from 30, the radius stops at 510, past the farthest screen corner, so the
      // iris need not be drawn from then on.
      if (w->radius >= 501) {
        destroy(w->spr[1]);
        w->countdown = 60;
        w->state = 11;
      }
      break;
    case 11:
      if (--w->countdown <= 0) {
        if (w->spr[0]) w->spr[0]->depth = 479.0f;
        if (w->spr[2]) w->spr[2]->depth = 498.0f;
        w->state = 12;
      }
      break;
    case 12:
      // Under the root process it ends by itself. Under another parent it keeps its pictures up
      // until it is faded out or killed.
      if (self->parent && self->parent == rootProcessId) return PROC_END;
      break;
    case 14:
      if (H_SyncFade()) return PROC_END;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_BaraEffectDell(ProcessRecord* self) {
  auto* w = static_cast<BaraWork*>(self->data);
  for (auto*& s : w->spr) destroy(s);
  destroy(w->backdrop);
  // Released only if state 0 has asked for the group; the process may be killed before its first
  // run.
  if (w->groupRequested) _H_ReleaseBlbrdFile(GROUP, kSrc, __LINE__);
  custom_free(w);
}

// Only the roses' own process: the scene keeps them in the handle that its other effects and screens
// use too, and another process's work is not the roses'.
BaraWork* work(ProcessRecord* p) {
  return p && existProcess(p) && p->dell == H_BaraEffectDell ? static_cast<BaraWork*>(p->data) : nullptr;
}

}  // namespace

ProcessRecord* startH_BaraEffectDraw(ProcessRecord* parent) {
  auto* w = static_cast<BaraWork*>(custom_calloc(1, sizeof(BaraWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess(parent, "H_BaraEffectDraw", 3146, H_BaraEffectDraw, H_BaraEffectDell, w);
  if (!p) custom_free(w);
  return p;
}

s32 H_SyncBara(ProcessRecord* process) {
  BaraWork* w = work(process);
  return w && w->state == 12 ? 1 : 0;
}

void H_FadeOutBara(ProcessRecord* process) {
  // Starts no fade itself: the process just waits in state 14 until H_SyncFade reports the end of
  // one.
  if (BaraWork* w = work(process)) w->state = 14;
}

void H_CircleBaraDraw(ProcessRecord* process) {
  // Draws the iris once more at its present radius, whatever the state.
  if (BaraWork* w = work(process)) iris(w);
}

s32 H_BaraState(ProcessRecord* process) {
  BaraWork* w = work(process);
  return w ? w->state : -1;
}

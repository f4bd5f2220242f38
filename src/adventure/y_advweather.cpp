// Weather over a scene: the weather task with its rain, cherry blossoms and snow.
#include "adventure/y_advweather.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "adventure/adv_draw.h"
#include "adventure/y_advscript.h"
#include "core/h_task.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "platform/vmath.h"
#include "scripts/y_effscript.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/ui2d_draw.h"

namespace {

// Runs rain as processes and cherry blossoms and snow as tasks, each a state machine that advances
// one step per call. The weather process idles until Y_WeatherEffectStartCom, then creates a rain
// process, which moves one drawing process per streak. Petals and flakes wait for their sprite
// group to load, then fall over and over; after an end request they wind down before the sprites
// and the group are released. Those two tasks do not end themselves but rest in a last state that
// the Stat functions report. Y_ASWork supplies the rain's kind and direction and holds the task
// pointers that the forced frees kill.
constexpr const char* kSrc = "y_advweather.c";
constexpr f32 kPi = 3.14159265f;

// Gives 0 to bound - 1, so rnd(100) - 200 lies in -200 to -101; bound must not be 0.
s32 rnd(s32 bound) { return std::rand() % bound; }

// The zeroed memory matters: the state machines start at state 0, and the cleanup code relies on
// sprite pointers, held flags and end requests that were never set being 0.
template <typename T>
T* alloc_work() {
  return static_cast<T*>(custom_calloc(1, sizeof(T), MEM_CATEGORY_GAME, kSrc, __LINE__));
}

// ---- rain ----

ProcWord RainEffectDrawProc(ProcessRecord* self) {
  auto* d = static_cast<RainDrawWork*>(self->data);
  adv_set_2d_states();
  adv_set_raster(nullptr);
  // The end mark has to be tested before the drawing, which sets the state back to 1 and would
  // wipe it out.
  if (d->state == 2) return PROC_END;
  // The corners are top left, top right, bottom left, bottom right, the order a triangle strip
  // needs. Only the bottom pair is moved by the slant, so the streak leans without getting wider.
  const f32 xs[4] = {d->x, d->x + f32(d->width), d->x + d->slant, d->x + d->slant + f32(d->width)};
  const f32 ys[4] = {d->y, d->y, d->y + f32(d->length), d->y + f32(d->length)};
  const f32 z = adv_near_z() - d->depth;
  for (s32 i = 0; i < 4; ++i) {
    const u8* c = d->rgba[i];
    adv_vtx(d->v[i], xs[i], ys[i], z, 0.0f, 0.0f, c[0], c[1], c[2], c[3]);
    d->v[i].recipZ = Ui2dRecipZ();
  }
  adv_prim(rwPRIMTYPETRISTRIP, d->v, 4);
  d->state = 1;
  return PROC_CONTINUE;
}

void RainEffectDrawDellProc(ProcessRecord* self) { custom_free(self->data); }

// Looks the process up again on each use, as a streak may have failed to start or have ended
// already; callers must take null as an answer.
RainDrawWork* draw_of(ProcessRecord* p) {
  return p && existProcess(p) ? static_cast<RainDrawWork*>(getProcessData(p)) : nullptr;
}

void update_streak(RainWork* r, s32 i, f32 x, f32 y) {
  RainDrawWork* d = draw_of(r->draw[i]);
  // The depth is drawn before the null test, so a missing streak uses up as many random numbers as
  // a live one. It is a new value from 301 to 400 on each call.
  const f32 depth = f32(301 + rnd(100));
  if (!d) return;
  d->width = 1;
  d->length = r->length[i];
  d->x = x;
  d->y = y;
  d->depth = depth;
}

// The end of a slanted streak's path: its y steps by its length from the start until it passes the
// bottom, and x moves the slant once per step, so the path runs parallel to the streak.
void find_end(RainWork* r, s32 i, f32 slant) {
  // The length must be positive or the loop would not end; the callers give 30 to 109. From y =
  // -200 with length 100, 8 steps reach 600, so a slant of 15 puts the end 120 to the right.
  f32 y = r->pos[i][1];
  s32 n = 0;
  while (y <= 512.0f) {
    y += f32(r->length[i]);
    ++n;
  }
  r->end[i][1] = y;
  r->end[i][0] = r->pos[i][0] + slant * f32(n);
}

// States 0 and 1 set up and choose a direction, 2 and 3 rain straight down, 4 and 5 slant by 15, 6
// and 7 slant by -20, and 8 and 9 shut down. The even state of each pair prepares and the odd one
// loops, except in the shutdown, where 9 ends the process.
ProcWord Y_RainEffectProc(ProcessRecord* self) {
  auto* r = static_cast<RainWork*>(self->data);
  switch (r->state) {
    case 0:
      r->red = 0, r->green = 121, r->blue = 191, r->alpha = 150;
      for (s32 i = 0; i < RAIN_STREAKS; ++i) {
        r->pos[i][1] = f32(-rnd(200));
        r->pos[i][0] = f32(rnd(512));
        r->width[i] = 1;
        r->length[i] = 30 + rnd(70);
        r->period[i] = u16(30 + rnd(50));
        r->frame[i] = 0;
        r->depth = f32(301 + rnd(100));
        r->draw[i] = Y_RainEffectCreateProc(self, r->pos[i][0], r->pos[i][1], r->width[i], r->length[i], r->depth, 0.0f);
        // The create call takes no colour and its work starts zeroed, so the streak has alpha 0
        // until this is filled in.
        if (RainDrawWork* d = draw_of(r->draw[i]))
          for (auto& c : d->rgba) c[0] = r->red, c[1] = r->green, c[2] = r->blue, c[3] = r->alpha;
      }
      r->state = 1;
      break;
    // Mode 0 gives state 2, mode 1 gives 4 and mode 2 gives 6. Y_WeatherEffectForRain has already
    // limited the mode to these three.
    case 1: r->state = u8(r->mode * 2 + 2); break;
    case 2: r->state = 3; break;
    case 3:
      for (s32 i = 0; i < RAIN_STREAKS; ++i) {
        const f32 ys = r->pos[i][1];
        // A quarter of a sine wave: the streak starts fast and slows towards y = 800. Halfway
        // through its period it has covered about 71 percent of the way, as sin(pi / 4) is 0.707.
        f32 y = ys + (800.0f - ys) * vm_sinf(f32(r->frame[i]) * kPi / (2.0f * f32(r->period[i])));
        f32 x = r->pos[i][0];
        if (++r->frame[i] >= r->period[i]) {
          r->frame[i] = 0;
          r->period[i] = u16(30 + rnd(50));
          // x and y are replaced along with the stored start, so this call already shows the
          // streak at the top of its new path.
          r->pos[i][1] = y = -200.0f;
          r->pos[i][0] = x = f32(rnd(512));
          r->length[i] = 30 + rnd(70);
        }
        update_streak(r, i, x, y);
      }
      break;
    case 4:
    case 6: {
      const f32 slant = r->state == 4 ? 15.0f : -20.0f;
      for (s32 i = 0; i < RAIN_STREAKS; ++i) {
        if (RainDrawWork* d = draw_of(r->draw[i])) d->slant = slant;
        // The end point depends on the start, the length and the slant, so it has to be worked out
        // again whenever one of them changes, as the looping state does for each new streak.
        find_end(r, i, slant);
      }
      r->state = u8(r->state + 1);
      break;
    }
    case 5:
    case 7: {
      const f32 slant = r->state == 5 ? 15.0f : -20.0f;
      for (s32 i = 0; i < RAIN_STREAKS; ++i) {
        f32 y = Y_ReTransModeAnalyze(1, r->period[i], r->frame[i], r->pos[i][1], r->end[i][1]);
        f32 x = Y_ReTransModeAnalyze(0, r->period[i], r->frame[i], r->pos[i][0], r->end[i][0]);
        if (++r->frame[i] >= r->period[i]) {
          r->frame[i] = 0;
          r->period[i] = u16(30 + rnd(50));
          r->pos[i][1] = -200.0f;
          // The start range is shifted against the lean: rain moving right starts from -100 to
          // 499, rain moving left from 0 to 599, so that the upwind side is covered too.
          r->pos[i][0] = r->state == 5 ? f32(rnd(600) - 100) : f32(rnd(600));
          r->length[i] = 40 + rnd(70);
          find_end(r, i, slant);
        }
        update_streak(r, i, x, y);
      }
      break;
    }
    case 8:
      for (s32 i = 0; i < RAIN_STREAKS; ++i)
        if (RainDrawWork* d = draw_of(r->draw[i])) d->state = 2;
      r->state = 9;
      break;
    case 9: return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_RainEffectDellProc(ProcessRecord* self) { custom_free(self->data); }

// ---- the weather task ----

ProcWord Y_WeatherEffectDrawProc(ProcessRecord* self) {
  auto* w = static_cast<WeatherWork*>(self->data);
  switch (w->state) {
    case 0: w->state = 1; break;
    // Kind 0 gives state 3, which starts the rain.
    case 2: w->state = u8((Y_ASWork ? Y_ASWork->weatherKind : 0) * 2 + 3); break;
    case 3:
      w->rain = Y_WeatherEffectForRain(self, Y_ASWork ? s8(Y_ASWork->effW) : 0);
      w->state = 4;
      break;
    case 5:
      // The rain process shuts itself down over its next calls, so the pointer is dropped at once
      // and not used again.
      Y_RainEffectEndCommand(w->rain);
      w->rain = nullptr;
      w->state = 9;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_WeatherEffectDrawDellProc(ProcessRecord* self) { custom_free(self->data); }

// ---- cherry blossoms ----

void set_visible(CherryPetal& p, bool bVisible) {
  // Chooses between two sprites at the same place rather than hiding the petal: true shows b,
  // false shows a. Callers pass whether the petal is moving right.
  for (auto& c : p.a->colour) c.a = bVisible ? 0 : 255;
  for (auto& c : p.b->colour) c.a = bVisible ? 255 : 0;
}
void place(CherryPetal& p) {
  for (BlbrdSprite* s : {p.a, p.b}) {
    s->x = p.x;
    s->y = p.y;
  }
}
void set_depth(CherryPetal& p, f32 depth) {
  p.a->depth = depth;
  p.b->depth = depth;
}

bool make_petal(CherryPetal& p) {
  p.a = H_CreateBlbrd(CHERRY_GROUP, 100, p.x, p.y, BLBRD_PLAY_LOOP, 0.0f);
  p.b = H_CreateBlbrd(CHERRY_GROUP, 101, p.x, p.y, BLBRD_PLAY_LOOP, 0.0f);
  // A petal left out here counts as done, so it cannot hold up the end of the task.
  if (p.a && p.b) return true;
  // The sprite pool ran out: the petal is left out rather than half made.
  H_DestroyBlbrd(p.a);
  H_DestroyBlbrd(p.b);
  p.a = p.b = nullptr;
  p.done = 1;
  return false;
}

// Goes through the whole arrays, also when the task made only one petal per layer; the rest are
// null from the zeroed work. Clearing the pointers lets the end state, the forced free and the
// delete function all call this in turn.
void destroy_petals(CherryWork* c) {
  for (CherryPetal* layer : {c->front, c->drift})
    for (s32 i = 0; i < CHERRY_PETALS; ++i) {
      H_DestroyBlbrd(layer[i].a);
      H_DestroyBlbrd(layer[i].b);
      layer[i].a = layer[i].b = nullptr;
    }
}

void release_group(u8* held, s32 group) {
  // The flag makes sure each setup is matched by one release, however many of the cleanup paths
  // run.
  if (*held) _H_ReleaseBlbrdFile(group, kSrc, __LINE__);
  *held = 0;
}

// Moves petal i of both layers by one step. A front petal sways in short legs while it falls; a
// drift petal heads for one target x over the whole fall. Both look at the end request only once a
// fall is over, so a front petal with delay 999 and period 699 can take 1700 calls to finish: 1000
// waiting, 699 falling and one to be marked.
void CheatCherryDropEffect(CherryWork* c, s32 i) {
  CherryPetal& f = c->front[i];
  if (!f.done && f.a) {
    // The count runs down to -1, so a delay of 0 still waits one call.
    if (f.delay >= 0) {
      --f.delay;
    } else {
      if (f.fallFrame < f.fallPeriod) {
        ++f.fallFrame;
        f.y = Y_ReTransModeAnalyze(0, f.fallPeriod, f.fallFrame, f.startY, 512.0f);
      } else {
        // Back above the screen before the end request is looked at, so a finished petal is left
        // out of sight. x is kept, and the sway goes on from where it was.
        f.startY = f.y = f32(rnd(100) - 200);
        f.fallFrame = 0;
        f.fallPeriod = s16(400 + rnd(300));
        set_depth(f, f32(301 + rnd(100)));
        if (c->endRequest) f.done = 1;
      }
      f.x = f.swayStartX + f.swayDx * f32(f.swayFrame) / f32(f.swayPeriod);
      place(f);
      if (++f.swayFrame >= f.swayPeriod) {
        // The next leg starts from the x last shown, not from the full target, so there is no
        // jump. With dx 19 and period 50, the last frame is 49 and the leg ends 18.62 from its
        // start.
        f.swayStartX = f.x;
        f.swayDx = f32(rnd(40) - 20);
        f.swayFrame = 0;
        set_visible(f, f.swayDx > 0.0f);
      }
    }
  }
  CherryPetal& d = c->drift[i];
  if (!d.done && d.a) {
    if (d.delay >= 0) {
      --d.delay;
    } else if (d.fallFrame < d.fallPeriod) {
      ++d.fallFrame;
      d.y = Y_ReTransModeAnalyze(0, d.fallPeriod, d.fallFrame, d.startY, 512.0f);
      d.x = Y_ReTransModeAnalyze(0, d.fallPeriod, d.fallFrame, d.startX, d.targetX);
      place(d);
    } else {
      d.startY = f32(rnd(100) - 200);
      d.fallPeriod = s16(400 + rnd(300));
      d.fallFrame = 0;
      set_depth(d, f32(301 + rnd(100)));
      d.x = d.targetX;
      d.y = d.startY;
      place(d);
      // The old target becomes the new start, so consecutive falls join in x, and the sprite is
      // chosen by the side on which the new target lies.
      d.startX = d.targetX;
      d.targetX = f32(rnd(480));
      set_visible(d, d.startX < d.targetX);
      if (c->endRequest) d.done = 1;
    }
  }
}

void Y_CherryDropEffectProc(TaskRecord* task, u8) {
  auto* c = static_cast<CherryWork*>(task->work);
  switch (c->state) {
    case 0: c->state = 1; break;
    case 1:
      _H_SetupBlbrdFile(CHERRY_GROUP, kSrc, __LINE__);
      c->groupHeld = 1;
      c->state = 2;
      break;
    case 2:
      // The group loads over several calls; sprites may be created only once this reports 1, and
      // until then the state stays as it is.
      if (H_ChkSetupEndBlbrd(CHERRY_GROUP) != 1) break;
      for (s32 i = 0; i < c->count; ++i) {
        CherryPetal& f = c->front[i];
        f.x = f32(rnd(480));
        f.y = f32(rnd(100) - 200);
        f.swayStartX = f.x;
        f.swayPeriod = s16(50 + rnd(10));
        f.swayFrame = 0;
        f.startY = f.y;
        f.fallPeriod = s16(400 + rnd(300));
        f.fallFrame = 0;
        f.delay = rnd(1000);
        const bool made = make_petal(f);
        // Sway and depth are drawn even when the petal could not be made, which keeps the random
        // sequence the same either way.
        f.swayDx = f32(rnd(40) - 20);
        const f32 depth = f32(301 + rnd(100));
        if (made) {
          set_visible(f, f.swayDx > 0.0f);
          set_depth(f, depth);
        }
        CherryPetal& d = c->drift[i];
        d.x = f32(rnd(480));
        d.y = d.startY = f32(rnd(100) - 200);
        d.startX = d.x;
        d.fallPeriod = s16(400 + rnd(300));
        d.fallFrame = 0;
        d.delay = rnd(1000);
        const bool madeD = make_petal(d);
        d.targetX = f32(rnd(480));
        const f32 depthD = f32(301 + rnd(100));
        if (madeD) {
          set_visible(d, d.x < d.targetX);
          set_depth(d, depthD);
        }
      }
      c->state = 4;
      break;
    case 4: {
      bool all = true;
      for (s32 i = 0; i < c->count; ++i) {
        CheatCherryDropEffect(c, i);
        // Only the front layer decides when the task is over; drift petals are removed with it,
        // wherever they are.
        if (!c->front[i].done) all = false;
      }
      if (all) c->state = 7;
      break;
    }
    case 7:
      destroy_petals(c);
      release_group(&c->groupHeld, CHERRY_GROUP);
      c->state = 8;
      break;
    default: break;
  }
}

// Covers a task killed in the middle of its run. After a normal end the pointers and the flag are
// already clear and nothing is left to do.
void Y_CherryDropEffectDellProc(TaskRecord* task, u8) {
  auto* c = static_cast<CherryWork*>(task->work);
  if (!c) return;
  destroy_petals(c);
  release_group(&c->groupHeld, CHERRY_GROUP);
}

CherryWork* cherry_of(void* task) {
  auto* t = static_cast<TaskRecord*>(task);
  return t ? static_cast<CherryWork*>(t->work) : nullptr;
}

// ---- snow ----

void snow_alpha(BlbrdSprite* s, s32 a) {
  if (s)
    for (auto& c : s->colour) c.a = u8(a);
}
void snow_scale(BlbrdSprite* s, f32 v) {
  if (s) s->scaleX = s->scaleY = v;
}

void destroy_flakes(SnowWork* s) {
  for (SnowFlake& f : s->flake) {
    H_DestroyBlbrd(f.sprite);
    f.sprite = nullptr;
  }
}

// One step of a flake: 0 places it at the top, 1 waits, 2 falls, 3 leads back to 0, and 4 reports
// it finished on every call. On an end request a waiting flake stops at once, while a falling one
// completes its fall first.
void snow_flake_step(SnowWork* s, SnowFlake& f) {
  switch (f.state) {
    case 0:
      f.x = f32(rnd(512));
      f.y = -100.0f;
      f.startX = f.x;
      f.wait = 0;
      f.endY = 600.0f;
      f.fallPeriod = s16(600 + rnd(400));
      f.fallFrame = 0;
      if (f.sprite) {
        f.sprite->x = f.x;
        f.sprite->y = f.y;
      }
      snow_alpha(f.sprite, 255);
      // Gives a scale of 0.2 to 0.6, so the melting below, which takes off 0.2, does not aim below
      // 0.
      f.scale = f32(2 + rnd(5)) / 10.0f;
      snow_scale(f.sprite, f.scale);
      f.fadeFrame = 0;
      f.fadePeriod = s16(400 + rnd(600));
      // Three flakes in five melt on the way down.
      f.melt = rnd(5) < 3 ? 1 : 0;
      f.motion = u8(rnd(3));
      (void)rnd(2);  // drawn and not used: it keeps the generator's sequence
      f.swingBase = 0;
      f.swingAmp = s16(30 + rnd(20));
      // Both branches draw one number, so a flake without a sprite does not alter the sequence for
      // the others.
      if (f.sprite) f.sprite->depth = f32(301 + rnd(100));
      else (void)rnd(100);
      f.state = s->endRequest ? 4 : 1;
      break;
    case 1:
      if (s->endRequest) {
        f.state = 4;
      } else if (f.wait >= f.delay) {
        f.state = 2;
      } else {
        ++f.wait;
      }
      break;
    case 2: {
      if (f.melt) {
        snow_alpha(f.sprite, s32(Y_ReTransModeAnalyze(0, f.fadePeriod, f.fadeFrame, 255.0f, 0.0f)));
        snow_scale(f.sprite, Y_ReTransModeAnalyze(0, f.fadePeriod, f.fadeFrame, f.scale, f.scale - 0.2f));
        // Clearing the flag keeps the fade from running past its period. The flake falls on with
        // the alpha it has reached, as the period of the fall may be longer than that of the fade.
        if (++f.fadeFrame >= f.fadePeriod) f.melt = 0;
      } else if (f.scale >= 0.5f) {
        snow_scale(f.sprite, Y_ReTransModeAnalyze(0, f.fallPeriod, f.fallFrame, f.scale, 0.4f));
      }
      if (f.motion <= 1) {
        // The swing is about the flake's own line (its start x); the fall eases on from where the
        // flake is.
        EffPoint p{};
        Y_ReWavyMovePos(&p, 1, 2, s8(f.motion), 0, u8(f.swingAmp), f.swingBase + 3, f.fallFrame, f.startX, f.y,
                        f.startX, f.endY, f32(f.fallPeriod), f32(f.fallPeriod), f.fallFrame);
        f.x = p.x;
        f.y = p.y;
      } else {
        // The start passed in is the flake's present y, not where the fall began, so each call
        // builds on the last; a fixed start would change the speed of the fall.
        f.y = Y_ReTransModeAnalyze(2, f.fallPeriod, f.fallFrame, f.y, f.endY);
      }
      if (f.sprite) {
        f.sprite->x = f.x;
        f.sprite->y = f.y;
      }
      if (++f.fallFrame >= f.fallPeriod) {
        if (s->endRequest) {
          f.state = 4;
        } else {
          // Replaces the first delay of 0 to 599 by one of 0 to 99, so later falls follow more
          // closely. State 0 does not touch the delay, so the value lasts until state 1 uses it.
          f.delay = rnd(100);
          f.state = 3;
        }
      }
      break;
    }
    case 3: f.state = 0; break;
    case 4: ++s->finished; break;
    default: break;
  }
}

void Y_SnowDropEffectProc(TaskRecord* task, u8) {
  auto* s = static_cast<SnowWork*>(task->work);
  switch (s->state) {
    case 0: s->state = 1; break;
    case 1:
      _H_SetupBlbrdFile(SNOW_GROUP, kSrc, __LINE__);
      s->groupHeld = 1;
      s->state = 2;
      break;
    case 2:
      if (H_ChkSetupEndBlbrd(SNOW_GROUP) != 1) break;
      for (SnowFlake& f : s->flake) {
        f.state = 0;
        // A flake whose sprite could not be made keeps running through its states unseen, so it
        // still counts towards the finished total.
        f.sprite = H_CreateBlbrd(SNOW_GROUP, 0, 0.0f, 0.0f, BLBRD_PLAY_LOOP, 0.0f);
        const f32 depth = f32(301 + rnd(100));
        if (f.sprite) f.sprite->depth = depth;
        // Hidden at the corner where it was created, until its state 0 puts it above the screen
        // and makes it opaque.
        snow_alpha(f.sprite, 0);
        f.delay = rnd(600);
      }
      s->state = 4;
      break;
    case 4:
      // Counted afresh on every call, since finished flakes add themselves again each time;
      // without the reset one flake would soon fill the total.
      s->finished = 0;
      for (SnowFlake& f : s->flake) snow_flake_step(s, f);
      // Finished once every flake has: the last one still falling is not cut off.
      if (s->finished >= SNOW_FLAKES) s->state = 5;
      break;
    case 5:
      destroy_flakes(s);
      release_group(&s->groupHeld, SNOW_GROUP);
      s->state = 6;
      break;
    default: break;
  }
}

void Y_SnowDropEffectDellProc(TaskRecord* task, u8) {
  auto* s = static_cast<SnowWork*>(task->work);
  if (!s) return;
  destroy_flakes(s);
  release_group(&s->groupHeld, SNOW_GROUP);
}

SnowWork* snow_of(void* task) {
  auto* t = static_cast<TaskRecord*>(task);
  return t ? static_cast<SnowWork*>(t->work) : nullptr;
}

}  // namespace

// ---- the weather task and the rain ----

ProcessRecord* Y_WeatherMainTask(ProcessRecord* parent) {
  auto* w = alloc_work<WeatherWork>();
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "WEATHER EFFECT TASK", Y_WeatherEffectDrawProc,
                                  Y_WeatherEffectDrawDellProc, w);
  // Once registered, the process owns the work and its delete function frees it; only a failed
  // registration leaves that to this function.
  if (!p) custom_free(w);
  return p;
}

void Y_WeatherEffectStartCom(ProcessRecord* task) {
  if (task && existProcess(task)) static_cast<WeatherWork*>(getProcessData(task))->state = 2;
}

void Y_WeatherEffectFreeCom(ProcessRecord* task, s32 kind) {
  // Kind 0 gives state 5, which ends the rain.
  if (task && existProcess(task)) static_cast<WeatherWork*>(getProcessData(task))->state = u8(kind * 3 + 5);
}

ProcessRecord* Y_WeatherEffectForRain(ProcessRecord* parent, s32 mode) {
  auto* r = alloc_work<RainWork>();
  if (!r) return nullptr;
  // Only the three directions exist; any other value rains straight down.
  r->mode = u8(mode == 1 || mode == 2 ? mode : 0);
  ProcessRecord* p = regProcess__(parent, 2113, "RAIN EFFECT TASK", Y_RainEffectProc, Y_RainEffectDellProc, r);
  if (!p) custom_free(r);
  return p;
}

void Y_RainEffectEndCommand(ProcessRecord* task) {
  // Works in whatever state the rain is, even before its streaks exist, because draw_of turns
  // their null entries away.
  if (task && existProcess(task)) static_cast<RainWork*>(getProcessData(task))->state = 8;
}

ProcessRecord* Y_RainEffectCreateProc(ProcessRecord* parent, f32 x, f32 y, s32 width, s32 length, f32 depth,
                                      f32 slant) {
  auto* d = alloc_work<RainDrawWork>();
  if (!d) return nullptr;
  d->x = x;
  d->y = y;
  d->width = width;
  d->length = length;
  d->depth = depth;
  d->slant = slant;
  ProcessRecord* p = regProcess(parent, "Rain Draw", 3146, RainEffectDrawProc, RainEffectDrawDellProc, d);
  if (!p) custom_free(d);
  return p;
}

// ---- cherry blossoms ----

TaskRecord* Y_CherryDropEffect(void* parent, s16 w) {
  auto* c = alloc_work<CherryWork>();
  if (!c) return nullptr;
  // Only the low byte of w counts: 0 makes one petal in each layer, another value the full number.
  c->count = u8(w) != 0 ? CHERRY_PETALS : 1;
  TaskRecord* t = __SetTask(static_cast<TaskRecord*>(parent), Y_CherryDropEffectProc, Y_CherryDropEffectDellProc, nullptr);
  if (!t) {
    custom_free(c);
    return nullptr;
  }
  // Y_CherryDropEffectProc reads the work without a null test, so it has to be in place before the
  // task first runs.
  t->work = c;
  return t;
}

void Y_CherryDropEndCom(void* task) {
  if (CherryWork* c = cherry_of(task)) c->endRequest = 1;
}

// Gives 1 once the sprites and the group are released. A null task gives 0, the same as one still
// running, so a caller waiting for 1 must not pass null.
s32 Y_CherryDropStat(void* task) {
  CherryWork* c = cherry_of(task);
  return c && c->state == 8 ? 1 : 0;
}

// Ends the blossoms at once, without letting petals finish. The cleanup acts on the task passed
// in, but the kill acts on the one in Y_ASWork, so the two should be the same. State 8 keeps the
// cleaned work from being stepped again.
void Y_CherryDropCompulsionFree(void* task) {
  if (CherryWork* c = cherry_of(task)) {
    destroy_petals(c);
    release_group(&c->groupHeld, CHERRY_GROUP);
    c->state = 8;
  }
  if (Y_ASWork && Y_ASWork->cherryTask) {
    KillTask(static_cast<TaskRecord*>(Y_ASWork->cherryTask));
    Y_ASWork->cherryTask = nullptr;
  }
}

// ---- snow ----

TaskRecord* Y_SnowDropEffect(void* parent) {
  auto* s = alloc_work<SnowWork>();
  if (!s) return nullptr;
  TaskRecord* t = __SetTask(static_cast<TaskRecord*>(parent), Y_SnowDropEffectProc, Y_SnowDropEffectDellProc, nullptr);
  if (!t) {
    custom_free(s);
    return nullptr;
  }
  t->work = s;
  return t;
}

// Only sets the flag; the flakes notice it one by one, so the caller has to let the task run on
// until Y_SnowDropStat gives 1.
void Y_SnowDropEndCom(void* task) {
  if (SnowWork* s = snow_of(task)) s->endRequest = 1;
}

s32 Y_SnowDropStat(void* task) {
  SnowWork* s = snow_of(task);
  return s && s->state == 6 ? 1 : 0;
}

s32 Y_SnowDropEndRequested(void* task) {
  SnowWork* s = snow_of(task);
  return s && s->endRequest ? 1 : 0;
}

// The sprites go before the group that they were made from, as in the normal end, and the pointer
// in Y_ASWork is cleared so that the killed task is not used again.
void Y_SnowDropCompulsionFree(void* task) {
  if (SnowWork* s = snow_of(task)) {
    destroy_flakes(s);
    release_group(&s->groupHeld, SNOW_GROUP);
    s->state = 6;
  }
  if (Y_ASWork && Y_ASWork->snowTask) {
    KillTask(static_cast<TaskRecord*>(Y_ASWork->snowTask));
    Y_ASWork->snowTask = nullptr;
  }
}

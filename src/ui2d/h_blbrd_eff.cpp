// Billboard effect processes: fades, moves, zooms, stretches, alpha and colour changes, trailing
// copies and links, each a process that changes one sprite once a frame.
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "platform/vmath.h"
#include "ui2d/h_blbrd.h"

namespace {

// Changes billboard sprites over time, through position, scale, fade or colour, which the draw
// code reads at its next draw. A start function allocates a work block, fills it and registers a
// process that owns it; the process's procedure then advances the effect one step per run, and its
// delete function frees the block. In most effects state 0 means not yet run and 2 means finish on
// the next run, which is also how the end functions stop a move from outside. Processes hold plain
// sprite pointers and do not keep a sprite alive, so an effect must end before its sprite's record
// is reused.
template <typename W>
W* work(const char* line_src, s32 line) {
  return static_cast<W*>(custom_calloc(1, sizeof(W), MEM_CATEGORY_GAME, "h_blbrd.c", line));
}

// Registers under the caller's parent among the screens' logic; on failure the work is freed.
template <typename W>
ProcessRecord* start(ProcessRecord* parent, const char* name, ProcFunc proc, DellFunc dell, W* w) {
  // Accepts the null of a failed allocation, so callers only need to guard the filling of the
  // block.
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, name, proc, dell, w);
  // Without a process there is no owner to free the block later.
  if (!p) custom_free(w);
  return p;
}

void free_work(ProcessRecord* self) { custom_free(self->data); }

// Limits to 0..255 and then drops the fraction, so 254.9 gives 254.
u8 clamp_byte(f32 v) { return v < 0.0f ? 0 : v > 255.0f ? 255 : u8(v); }
// Writes fade and not the colour's alpha, which spriteQuad recomputes at each draw.
void set_fade(BlbrdSprite* s, u8 a) {
  for (BlbrdRGBA& c : s->fade) c.a = a;
}

// ---- fade in / out ----
struct FadeWork {
  s32 state, direction, counter, length;
  BlbrdSprite* s;
};
// Direction 1 takes the sprite from opaque to clear, and other values do the reverse. With length
// 30 the first run gives 246 or 8 and the thirtieth gives 0 or 255.
ProcWord FadeProc(ProcessRecord* self) {
  auto* w = static_cast<FadeWork*>(self->data);
  if (w->state == 2 || !w->s) return PROC_END;
  w->state = 1;
  ++w->counter;
  // Multiplying before dividing matters in whole numbers: 1 / 30 alone would be 0.
  s32 a = w->direction == 1 ? (w->length - w->counter) * 255 / w->length : w->counter * 255 / w->length;
  set_fade(w->s, u8(a));
  if (w->counter >= w->length) w->state = 2;
  return PROC_CONTINUE;
}

// ---- straight and accelerating moves ----
struct MoveWork {
  // The meaning of count depends on mode: in mode 1 it is the speed gained per run, otherwise the
  // number of runs the move takes. Likewise speed is a true speed in mode 1 and a run counter
  // otherwise.
  s32 state;
  f32 speed;
  s32 count, mode;
  f32 sx, sy, tx, ty;
  BlbrdSprite* s;
};
ProcWord MoveProc(ProcessRecord* self) {
  auto* w = static_cast<MoveWork*>(self->data);
  if (w->state == 2) return PROC_END;
  BlbrdSprite* s = w->s;
  if (!s) return PROC_END;
  // The start point is read on the first run, so a change made to the sprite between creation and
  // that run is respected.
  if (w->state == 0) {
    w->sx = s->x;
    w->sy = s->y;
    w->speed = 0;
    w->state = 1;
  }
  if (w->mode == 1) {
    // With count 2 the steps are 2, 4, 6, so a move from 0 to 10 goes 2, 6, 10. Mode 1 needs a
    // positive count to arrive.
    w->speed += f32(w->count);
    auto step = [&](f32& p, f32 start, f32 target) {
      // The direction comes from the start point, and each axis is clamped at its target. That
      // makes the exact comparison below reliable.
      if (start <= target) {
        p += w->speed;
        if (p > target) p = target;
      } else {
        p -= w->speed;
        if (p < target) p = target;
      }
    };
    step(s->x, w->sx, w->tx);
    step(s->y, w->sy, w->ty);
    if (s->x == w->tx && s->y == w->ty) w->state = 2;
  } else {
    // Jumps straight to the target and avoids dividing by zero.
    if (w->count <= 0) {
      s->x = w->tx;
      s->y = w->ty;
      w->state = 2;
      return PROC_CONTINUE;
    }
    w->speed += 1.0f;
    const f32 c = w->speed;
    // Worked out from the start each time and not added up, so rounding does not build up: 0 to
    // 100 in 4 runs gives 25, 50, 75, 100.
    s->x = w->sx + c * (w->tx - w->sx) / f32(w->count);
    s->y = w->sy + c * (w->ty - w->sy) / f32(w->count);
    if (c >= f32(w->count)) w->state = 2;
  }
  return PROC_CONTINUE;
}

// ---- spiral ----
struct LoopWork {
  s32 state, counter, frames, startAngle;
  f32 cx, cy, radius, startRadius;
  BlbrdSprite* s;
};
// Winds the sprite into the centre: the radius shrinks evenly to 0 while the angle falls through
// 240 degrees to startAngle. With 60 frames, radius 120 and startAngle 90, run 30 has radius 60
// and angle 210, and run 60 sits on the centre.
ProcWord LoopProc(ProcessRecord* self) {
  auto* w = static_cast<LoopWork*>(self->data);
  // With no frames the process ends without touching the sprite.
  if (w->state == 2 || !w->s || w->frames <= 0) return PROC_END;
  w->state = 1;
  ++w->counter;
  const f32 left = f32(w->frames - w->counter);
  w->radius = w->startRadius / f32(w->frames) * left;
  // The angle is cut to whole degrees.
  const s32 angle = s32(f32(w->startAngle) + (240.0f / f32(w->frames)) * left);
  const f32 rad = 3.14159265358979f * f32(angle) / 180.0f;
  w->s->x = w->cx + w->radius * vm_cosf(rad);
  w->s->y = w->cy + w->radius * vm_sinf(rad);
  if (w->counter >= w->frames) w->state = 2;
  return PROC_CONTINUE;
}

// ---- zoom ----
struct ZoomWork {
  s32 state, counter, frames;
  f32 sx, sy, tx, ty;
  BlbrdSprite* s;
};
ProcWord ZoomProc(ProcessRecord* self) {
  auto* w = static_cast<ZoomWork*>(self->data);
  if (w->state == 2 || !w->s) return PROC_END;
  // The starting scale is taken on the first run, so the zoom continues from whatever the sprite
  // has then.
  if (w->state == 0) {
    w->sx = w->s->scaleX;
    w->sy = w->s->scaleY;
    w->state = 1;
  }
  if (w->frames <= 0) {
    w->s->scaleX = w->tx;
    w->s->scaleY = w->ty;
    w->state = 2;
    return PROC_CONTINUE;
  }
  ++w->counter;
  // Going from 1 to 3 in 4 frames gives 1.5, 2, 2.5, 3.
  w->s->scaleX = w->sx + f32(w->counter) * (w->tx - w->sx) / f32(w->frames);
  w->s->scaleY = w->sy + f32(w->counter) * (w->ty - w->sy) / f32(w->frames);
  if (w->counter >= w->frames) w->state = 2;
  return PROC_CONTINUE;
}

// ---- easing move ----
struct EaseWork {
  BlbrdSprite* s;
  f32 tx, ty, factor;
  s32 state, xDone, yDone;
};
// Covers a fixed share of the remaining distance per run, so the sprite slows as it nears. With
// factor 0.5, a move from 0 to 8 passes 4, 6, 7 and 7.5 before landing on 8.
ProcWord EaseProc(ProcessRecord* self) {
  auto* w = static_cast<EaseWork*>(self->data);
  if (w->state == 2 || !w->s) return PROC_END;
  if (w->state == 0) {
    // A factor outside the range above 0 up to 1 would stand still, run away or overshoot, so it
    // becomes 1, which covers the distance in one step.
    if (w->factor <= 0.0f || w->factor > 1.0f) w->factor = 1.0f;
    w->state = 1;
  }
  auto axis = [&](f32& p, f32 t, s32& done) {
    // An axis that has arrived is not written again, even while the other is still moving.
    if (done) return;
    const f32 d = t - p;
    // Less than one whole unit left, on either side, counts as arrival. The shrinking steps alone
    // could creep towards the target for a long time.
    if (s32(d) == 0) {
      p = t;
      done = 1;
    } else {
      p += d * w->factor;
    }
  };
  axis(w->s->x, w->tx, w->xDone);
  axis(w->s->y, w->ty, w->yDone);
  if (w->xDone && w->yDone) w->state = 2;
  return PROC_CONTINUE;
}

// ---- vertical stretch ----
struct HScaleWork {
  s32 state, counter, frames;
  f32 start, target;
  BlbrdSprite* s;
};
// Changes scaleY only. The first run just records the starting scale, so 10 frames take 11 runs,
// and the process ends in the same run as its last step.
ProcWord HScaleProc(ProcessRecord* self) {
  auto* w = static_cast<HScaleWork*>(self->data);
  if (!w->s) return PROC_END;
  if (w->state == 0) {
    w->start = w->s->scaleY;
    w->state = 1;
    return PROC_CONTINUE;
  }
  ++w->counter;
  w->s->scaleY = w->frames > 0 ? w->start + f32(w->counter) * (w->target - w->start) / f32(w->frames) : w->target;
  return w->counter >= w->frames ? PROC_END : PROC_CONTINUE;
}

// ---- link ----
struct LinkWork {
  BlbrdSprite* leader;
  BlbrdSprite* follower;
  f32 dx, dy;
  s32 copyAlpha;
};
// Has no end of its own while both pointers are set: it repositions the follower on each run until
// the process is ended from outside.
ProcWord LinkProc(ProcessRecord* self) {
  auto* w = static_cast<LinkWork*>(self->data);
  if (!w->leader || !w->follower) return PROC_END;
  w->follower->x = w->leader->x + w->dx;
  w->follower->y = w->leader->y + w->dy;
  if (w->copyAlpha)
    for (s32 i = 0; i < 4; ++i) w->follower->fade[i].a = w->leader->fade[i].a;
  return PROC_CONTINUE;
}

// ---- alpha change ----
struct AlphaWork {
  s32 state;
  BlbrdSprite* s;
  s32 frames, counter;
  u8 from, to;
  // current keeps the fraction that the byte in fade loses; adding steps to the byte itself would
  // drift.
  f32 current, step;
};
// The first run shows the starting alpha and later runs add the step. From 0 to 255 in 30 frames
// the step is 8.5, shown as 8, 17, 25.
ProcWord AlphaProc(ProcessRecord* self) {
  auto* w = static_cast<AlphaWork*>(self->data);
  if (!w->s || w->state == 2) return PROC_END;
  if (w->state == 0) {
    w->step = w->frames > 0 ? (f32(w->to) - f32(w->from)) / f32(w->frames) : 0.0f;
    w->current = w->from;
    set_fade(w->s, w->from);
    w->state = 1;
    return PROC_CONTINUE;
  }
  // Compares the first corner only, and ends early if the target has been reached, whether by this
  // process or by other code.
  if (w->s->fade[0].a == w->to) return PROC_END;
  if (w->counter < w->frames) {
    w->current += w->step;
    if (w->current < 0.0f) w->current = 0.0f;
    if (w->current > 255.0f) w->current = 255.0f;
    set_fade(w->s, u8(w->current));
    ++w->counter;
    return PROC_CONTINUE;
  }
  // Sets the exact target, which the truncated steps may just miss. With 0 frames the second run
  // comes straight here.
  set_fade(w->s, w->to);
  return PROC_END;
}

// ---- colour change ----
struct RgbaWork {
  s32 state;
  BlbrdSprite* s;
  s32 frames, counter;
  u8 from[4], to[4];
  f32 current[4], step[4];
  s32 alpha, endRequest;
};
// Alpha goes to fade and is left untouched unless asked for, so a colour change can run beside a
// separate fade.
void set_rgb(BlbrdSprite* s, const u8* c, bool alpha) {
  for (s32 i = 0; i < 4; ++i) {
    s->colour[i].r = c[0];
    s->colour[i].g = c[1];
    s->colour[i].b = c[2];
    if (alpha) s->fade[i].a = c[3];
  }
}
ProcWord RgbaProc(ProcessRecord* self) {
  auto* w = static_cast<RgbaWork*>(self->data);
  if (!w->s) return PROC_END;
  // Goes to the final branch in this same run, so zero frames never reaches the division below.
  if (w->endRequest || w->frames == 0) w->state = 2;
  if (w->state == 0) {
    for (s32 c = 0; c < 4; ++c) {
      w->step[c] = (f32(w->to[c]) - f32(w->from[c])) / f32(w->frames);
      w->current[c] = w->from[c];
    }
    set_rgb(w->s, w->from, w->alpha != 0);
    w->counter = 0;
    w->state = 1;
  } else if (w->state == 1) {
    if (w->counter < w->frames) {
      u8 c[4];
      for (s32 k = 0; k < 4; ++k) {
        w->current[k] += w->step[k];
        c[k] = clamp_byte(w->current[k]);
      }
      set_rgb(w->s, c, w->alpha != 0);
      ++w->counter;
    }
    // The next run writes the exact target colour, so a change of N frames takes N + 2 runs in
    // all.
    if (w->counter >= w->frames) w->state = 2;
  } else {
    set_rgb(w->s, w->to, w->alpha != 0);
    return PROC_END;
  }
  return PROC_CONTINUE;
}

// ---- trailing copies ----
constexpr s32 kHistory = 51;
// The histories keep the leader's past values with the newest at index 0. Their 51 entries fit the
// largest case, five copies spaced ten apart, plus the current one. The copies are created and
// owned by this process.
struct FollowWork {
  s32 state;
  BlbrdSprite* leader;
  s32 n, spacing, write, length;
  BlbrdSprite* copies[5];
  f32 pos[kHistory][3];
  f32 scale[kHistory][2];
  f32 alpha[kHistory];
};
ProcWord FollowProc(ProcessRecord* self) {
  auto* w = static_cast<FollowWork*>(self->data);
  if (w->state == 2) return PROC_END;
  BlbrdSprite* L = w->leader;
  if (w->state == 0) {
    if (!L) return PROC_END;
    const f32 a = L->fade[0].a;
    for (s32 i = 0; i < w->n; ++i) {
      BlbrdSprite* c = L->playMode == BLBRD_PLAY_TEXTURE
                           ? H_CreateBlbrdTex(L->texture, L->x, L->y, L->texW, L->texH, L->texBlend,
                                              L->depth + 0.1f * f32(i + 1))
                           : H_CreateBlbrd(L->group, L->anim, L->x, L->y, s8(L->playMode), L->depth + 0.1f * f32(i + 1));
      w->copies[i] = c;
      // Copies grow fainter along the trail: three copies of a leader at 200 get 150, 100 and 50.
      // A copy the pool could not supply stays null and is skipped later.
      if (c) set_fade(c, u8(s32(a / f32(w->n + 1) * f32(w->n - i))));
    }
    // Filling the whole history with the present values keeps the copies on the leader until it
    // moves.
    for (s32 k = 0; k < kHistory; ++k) {
      w->pos[k][0] = L->x, w->pos[k][1] = L->y, w->pos[k][2] = 0;
      w->scale[k][0] = L->scaleX, w->scale[k][1] = L->scaleY;
      w->alpha[k] = a;
    }
    w->write = 0;
    w->state = 1;
    return PROC_CONTINUE;
  }
  if (!L) {
    w->state = 2;
    return PROC_CONTINUE;
  }
  // Shifts from the oldest entry down, so that no value is overwritten before it has been passed
  // on.
  for (s32 k = w->length - 1; k >= 1; --k) {
    std::memcpy(w->pos[k], w->pos[k - 1], sizeof w->pos[k]);
    std::memcpy(w->scale[k], w->scale[k - 1], sizeof w->scale[k]);
    w->alpha[k] = w->alpha[k - 1];
  }
  w->pos[0][0] = L->x, w->pos[0][1] = L->y, w->pos[0][2] = 0;
  w->scale[0][0] = L->scaleX, w->scale[0][1] = L->scaleY;
  w->alpha[0] = L->fade[0].a;
  for (s32 i = 0; i < w->n; ++i) {
    BlbrdSprite* c = w->copies[i];
    if (!c) continue;
    // With two copies and spacing 3 these are entries 3 and 6, the leader as it was 3 and 6 runs
    // ago. The largest index is length - 1.
    const s32 e = w->spacing * (i + 1);
    c->x = w->pos[e][0];
    c->y = w->pos[e][1];
    c->scaleX = w->scale[e][0];
    c->scaleY = w->scale[e][1];
    set_fade(c, u8(s32(w->alpha[e] / f32(w->n + 1) * f32(w->n - i))));
  }
  if (++w->write >= w->length) w->write = 0;
  return PROC_CONTINUE;
}
// Marks the copies for destruction and leaves the draw passes to return them to the pool; the
// leader is not touched.
void FollowDell(ProcessRecord* self) {
  auto* w = static_cast<FollowWork*>(self->data);
  if (w)
    for (BlbrdSprite* c : w->copies)
      if (c) c->state = BLBRD_ST_DESTROY;
  custom_free(w);
}

}  // namespace

ProcessRecord* __startH_BlbrdFadeInDraw(ProcessRecord* parent, BlbrdSprite* s, s32 direction) {
  auto* w = work<FadeWork>("", 100);
  // The fade length is fixed at 30 runs.
  if (w) *w = FadeWork{0, direction, 0, 30, s};
  return start(parent, "H_BlbrdFadeInDraw", FadeProc, free_work, w);
}

ProcessRecord* startH_MoveBlbrd(ProcessRecord* parent, BlbrdSprite* s, s32 mode, f32 x, f32 y, s32 count) {
  auto* w = work<MoveWork>("", 200);
  if (w) *w = MoveWork{0, 0, count, mode, 0, 0, x, y, s};
  return start(parent, "H_MoveBlbrd", MoveProc, free_work, w);
}

ProcessRecord* startH_LoopMoveBlbrd(ProcessRecord* parent, BlbrdSprite* s, s16, f32 cx, f32 cy, s32 frames,
                                    s16 startAngle, f32 radius) {
  auto* w = work<LoopWork>("", 300);
  // The radius is stored twice: LoopProc rewrites the first on each run and derives it from the
  // second, which stays fixed.
  if (w) *w = LoopWork{0, 0, frames, startAngle, cx, cy, radius, radius, s};
  return start(parent, "H_LoopMoveBlbrd", LoopProc, free_work, w);
}

ProcessRecord* startH_ZoomBlbrd(ProcessRecord* parent, BlbrdSprite* s, s16, const f32* target, s32 frames) {
  auto* w = work<ZoomWork>("", 400);
  // The two target values, x then y, are copied, so the caller's array need not last. A null
  // target means a scale of 1.
  if (w) *w = ZoomWork{0, 0, frames, 0, 0, target ? target[0] : 1.0f, target ? target[1] : 1.0f, s};
  return start(parent, "H_ZoomBlbrd", ZoomProc, free_work, w);
}

BlbrdSprite* H_BlbrdEffectSprite(ProcessRecord* p) {
  // The process must still exist before its fields are read, and its procedure is compared before
  // the cast because the work layouts differ.
  if (!existProcess(p) || !p->data) return nullptr;
  if (p->proc == LoopProc) return static_cast<LoopWork*>(p->data)->s;
  if (p->proc == ZoomProc) return static_cast<ZoomWork*>(p->data)->s;
  return nullptr;
}

ProcessRecord* startM_MoveBlbrd(ProcessRecord* parent, BlbrdSprite* s, f32 x, f32 y, f32 factor) {
  auto* w = work<EaseWork>("", 500);
  if (w) *w = EaseWork{s, x, y, factor, 0, 0, 0};
  return start(parent, "M_MoveBlbrd", EaseProc, free_work, w);
}

ProcessRecord* startM_FollowBlbrd(ProcessRecord* parent, BlbrdSprite* leader, s32 copies, s32 spacing) {
  if (!leader || copies < 1 || copies > 5 || spacing < 1 || spacing > 10) {
    // Beyond five copies or a spacing of ten the histories do not reach: nothing is started.
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  auto* w = work<FollowWork>("", 610);
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  // State, copies and histories are not set here, so the block has to arrive zeroed.
  w->leader = leader;
  w->n = copies;
  w->spacing = spacing;
  // Entries needed for the farthest copy plus the newest one: 3 copies at spacing 4 use 13.
  w->length = copies * spacing + 1;
  ProcessRecord* p = regProcess__(parent, 2113, "M_FollowBlbrd", FollowProc, FollowDell, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

ProcessRecord* startH_HScaleBlbrd(ProcessRecord* parent, BlbrdSprite* s, s32 frames, f32 target) {
  auto* w = work<HScaleWork>("", 700);
  if (w) *w = HScaleWork{0, 0, frames, 0, target, s};
  return start(parent, "H_HScaleBlbrd", HScaleProc, free_work, w);
}

ProcessRecord* startM_LinkBlbrd2Blbrd(ProcessRecord* parent, BlbrdSprite* leader, BlbrdSprite* follower, f32 dx,
                                      f32 dy, s32 copyAlpha) {
  // If execution goes on after this check, LinkProc ends on its first run when either sprite is
  // null.
  if (!leader || !follower) VOST_ASSERT_FAIL();
  auto* w = work<LinkWork>("", 810);
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  *w = LinkWork{leader, follower, dx, dy, copyAlpha};
  ProcessRecord* p = regProcess(parent, "M_LinkBlbrd2Blbrd", 3144, LinkProc, free_work, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
  }
  return p;
}

ProcessRecord* startM_ChgAlphaBlbrd(ProcessRecord* parent, BlbrdSprite* s, s32 frames, u8 from, u8 to) {
  if (!s || from == to) VOST_ASSERT_FAIL();
  auto* w = work<AlphaWork>("", 910);
  // A negative length counts as 0, which shows the starting alpha for one run and then the target.
  if (w) *w = AlphaWork{0, s, frames < 0 ? 0 : frames, 0, from, to, 0, 0};
  return start(parent, "M_ChgAlphaBlbrd", AlphaProc, free_work, w);
}

ProcessRecord* startM_ChgRgbaBlbrd(ProcessRecord* parent, BlbrdSprite* s, s32 frames, u32 from, u32 to, s32 alpha) {
  // Equal colours are accepted with 0 frames, which is the way to set a colour in a single run.
  if (!s || (from == to && frames != 0)) VOST_ASSERT_FAIL();
  auto* w = work<RgbaWork>("", 1010);
  if (w) {
    *w = RgbaWork{};
    w->s = s;
    w->frames = frames < 0 ? 0 : frames;
    for (s32 c = 0; c < 4; ++c) {
      // Red is the lowest byte and alpha the highest: 0x80402010 gives red 0x10, green 0x20, blue
      // 0x40 and alpha 0x80.
      w->from[c] = u8(from >> (8 * c));
      w->to[c] = u8(to >> (8 * c));
    }
    w->alpha = alpha;
  }
  return start(parent, "M_ChgRgbaBlbrd", RgbaProc, free_work, w);
}

// op 0 sets the alpha, 1 adds and 2 subtracts, while other values change nothing. Sums stop at 255
// and differences at 0, so 200 plus 100 gives 255 and does not wrap.
void M_SetAlphaBLBRD(s32 op, BlbrdSprite* s, u8 value) {
  if (!s) return;
  for (BlbrdRGBA& c : s->fade) {
    if (op == 0)
      c.a = value;
    else if (op == 1)
      c.a = u8(c.a + value > 255 ? 255 : c.a + value);
    else if (op == 2)
      c.a = u8(c.a < value ? 0 : c.a - value);
  }
}

// Puts the sprite on its target now and lets the process end on its next run. p must come from
// startH_MoveBlbrd, since the data is cast without checking the process's kind.
void H_SetEndMoveBlbrd(ProcessRecord* p) {
  auto* w = p ? static_cast<MoveWork*>(p->data) : nullptr;
  if (!w) return;
  if (w->s) {
    w->s->x = w->tx;
    w->s->y = w->ty;
  }
  w->state = 2;
}
// The counterpart for startM_MoveBlbrd. The two are not interchangeable, because their work blocks
// lay out the same fields differently.
void M_SetEndMoveBlbrd(ProcessRecord* p) {
  auto* w = p ? static_cast<EaseWork*>(p->data) : nullptr;
  if (!w) return;
  if (w->s) {
    w->s->x = w->tx;
    w->s->y = w->ty;
  }
  w->state = 2;
}
// Replaces the target colour and asks for the end. The sprite itself changes on the process's next
// run, which writes this colour and stops.
void endM_ChgRgbaBlbrd(ProcessRecord* p, u32 rgba) {
  auto* w = p ? static_cast<RgbaWork*>(p->data) : nullptr;
  if (!w) return;
  for (s32 c = 0; c < 4; ++c) w->to[c] = u8(rgba >> (8 * c));
  w->endRequest = 1;
}
s32 M_FollowBlbrd_ResetPos(ProcessRecord* p) {
  auto* w = p ? static_cast<FollowWork*>(p->data) : nullptr;
  // Before the first run there is no history to reset, so the call reports 0.
  if (!w || w->state != 1 || !w->leader) return 0;
  // Only positions are reset; past scales and alphas play out as before. The copies gather on the
  // leader at the next run, which suits a leader that has been moved in one jump.
  for (auto& e : w->pos) e[0] = w->leader->x, e[1] = w->leader->y, e[2] = 0;
  return 1;
}
// Has no effect before the first run, when the copies do not exist yet. Showing them again takes
// the leader's present play mode.
void M_FollowBlbrd_SetVisible(ProcessRecord* p, s32 on) {
  auto* w = p ? static_cast<FollowWork*>(p->data) : nullptr;
  if (!w || !w->leader) return;
  for (BlbrdSprite* c : w->copies)
    if (c) c->playMode = on ? w->leader->playMode : BLBRD_PLAY_HIDDEN;
}
// The strips stay the caller's and are read at every draw, so they must remain valid until
// M_EndMaskBlbrd. Null entries are skipped.
void M_SetMaskBlbrd(BlbrdSprite* s, RwIm2DVertex* a, RwIm2DVertex* b, RwIm2DVertex* c, RwIm2DVertex* d) {
  if (!s) return;
  s->type = BLBRD_TYPE_MASKED;
  s->mask[0] = a, s->mask[1] = b, s->mask[2] = c, s->mask[3] = d;
}
void M_EndMaskBlbrd(BlbrdSprite* s) {
  // The mask pointers stay in place but are not read for this type. The sprite becomes 2D whatever
  // it was before it was masked.
  if (s) s->type = BLBRD_TYPE_2D;
}

// Link objects: sprites that hang on an ID object. A link keeps an offset from its parent, can follow
// the parent's moves, fades, scaling and turning, orbit it or spiral into it, and has timed channels
// of its own ("LK_OBJ" statements, freed with "LK_FREE").
#include <cmath>
#include <cstring>

#include "adventure/adv_count.h"
#include "adventure/y_advse.h"
#include "core/vosttask.h"
#include "platform/vmath.h"
#include "scripts/y_effsub.h"

namespace {

BlbrdSprite* parent_sprite(EffectScriptWork* w, s32 parent) {
  return parent >= 0 && parent < EFF_OBJS ? w->idSprite[parent] : nullptr;
}

void revolution(EffPoint* out, const EffLkObj& o, s32 frame, const BlbrdSprite* ps) {
  if (o.orbitSweep == 0.0f) return;
  Y_ReRevolutionCoord(out, o.orbitDir, frame, o.orbitX, o.orbitY, ps->x, ps->y, o.orbitFrames * 360.0f / o.orbitSweep,
                      o.orbitSweep, 360.0f / o.orbitSweep);
}

}  // namespace

void Y_EffLkObjDestroy(EffectScriptWork* w, s32 n) {
  if (n < 0 || n >= EFF_OBJS) return;
  Y_EffObjRelease(w->lk[n], w->lkSprite[n]);
  w->lk[n].parent = -1;
}

void Y_ADV_EFFCMDFUNC_LKOBJ_FREE(EffectScriptWork* w, u8) { Y_EffObjFree(w, Y_EffLkObjDestroy, "LK_FREE", "a link"); }

// ---------------------------------------------------------------------------------------------
// The "LK_OBJ" statement's own sub-commands

namespace {

using LkSub = EffSub<EffLkObj>;

BlbrdSprite* parent_of(LkSub& x) { return parent_sprite(x.w, x.o->parent); }

// "X" and "Y" (Y): the offset from the parent, and the sprite placed by it when both are there.
template <bool Y>
void lk_offset(LkSub& x) {
  const BlbrdSprite* ps = parent_of(x);
  if (x.s && ps) {
    if (!Y) x.o->offX = f32(x.v[0]), x.o->prevX = x.s->x = ps->x + x.o->offX;
    if (Y) x.o->offY = f32(x.v[0]), x.o->prevY = x.s->y = ps->y + x.o->offY;
  } else {
    (Y ? x.o->offY : x.o->offX) = f32(x.v[0]);
  }
}

void lk_depth(LkSub& x) {
  x.o->depth = f32(x.v[0]);
  if (x.s) x.s->depth = f32(x.v[0]);
}

void lk_scale_x(LkSub& x) { x.o->targetSX = x.o->startSX = x.o->prevSX = x.s->scaleX = f32(x.v[0]) / 10.0f; }
void lk_scale_y(LkSub& x) { x.o->targetSY = x.o->startSY = x.o->prevSY = x.s->scaleY = f32(x.v[0]) / 10.0f; }

// "OBJ_NUM": the ID object the link hangs on.
void lk_parent(LkSub& x) {
  if (x.v[0] >= 0 && x.v[0] < EFF_OBJS)
    x.o->parent = s8(x.v[0]);
  else
    Y_EffTrace(x.w, "OBJ_NUM %d is not an object (0 to %d)\n", x.v[0], EFF_OBJS - 1);
}

void lk_angle(LkSub& x) {
  x.o->angle = f32(x.v[0]);
  if (x.s) x.s->rotation = f32(x.v[0]);
}

// "IM_NUM": the after-images, made of the statement's group and animation in the link's colour.
void lk_trails(LkSub& x) {
  if ((x.v[0] = Y_EffTrailNum(x.w)) < 0 || !x.o || !x.s) return;
  EffLkObj& o = *x.o;
  const BlbrdSprite* s = x.s;
  o.trailCount = s8(x.v[0]);
  for (s32 t = 0; t < x.v[0]; ++t) {
    EffTrail& tr = o.trail[t];
    if (!tr.sprite) {
      tr.sprite = Y_EffNewSprite(x.grp, x.anim);
      if (!tr.sprite) break;
      for (BlbrdRGBA& c : tr.sprite->colour) c.r = s->colour[0].r, c.g = s->colour[0].g, c.b = s->colour[0].b;
      tr.sprite->rotation = s->rotation;
    }
    tr.sprite->depth = o.depth + 1.0f + f32(t);
    tr.x = s->x, tr.y = s->y, tr.sa = s->scaleY, tr.sb = s->scaleX, tr.angle = s->rotation;
  }
  o.trailsActive = 1;
}

// "FADE_LK" "MOVE_LK" "SCALE_LK" "ROLL_LK": whether the link follows the parent's channel.
template <u8 EffLkObj::*Follow>
void lk_follow(LkSub& x) {
  // A switch is on for any number but 0: one past the byte that keeps it is on, not its low byte (256
  // would be off).
  x.o->*Follow = x.v[0] >= -0xFF && x.v[0] <= 0xFF ? u8(x.v[0]) : u8(1);
}

// "N_ROLL" (an orbit round the parent), "RNROLL" (a spiral into it) and "NRNROLL" (a spiral that
// starts again, Count times).
template <bool Spiral, bool Count>
void lk_orbit(LkSub& x) {
  const BlbrdSprite* ps = parent_of(x);
  if (!ps) return;
  EffLkObj& o = *x.o;
  o.orbitSweep = std::fabs(f32(x.v[0]));  // the integer's own magnitude overflows at its lower end
  o.orbitDir = s8(x.v[0] < 0 ? 0 : 1);
  // The orbit's frame counter is 16 bits: a longer count is held to the 32767 frames it counts to, or
  // the counter would wrap before it and the orbit never end.
  o.orbitFrames = f32(adv_frames16(x.v[1]));
  o.orbitX = ps->x + o.offX, o.orbitY = ps->y + o.offY;
  o.orbitFrame = 0;
  if (!Spiral) {
    o.orbitActive = 1;
    return;
  }
  o.spiralActive = 1;
  if (Count) {
    o.spiralX = o.orbitX, o.spiralY = o.orbitY;
    o.spiralSpare = u8(x.v[2]);
    o.spiralLoopCount = Y_EffCount16(x.v[3]);
    o.spiralLoopCounter = 0;
  }
}

// "T_ROLL": the sprite layer's loop move round the parent, from where the link stands.
void lk_turn(LkSub& x) {
  const BlbrdSprite* ps = parent_of(x);
  if (!ps) return;
  BlbrdSprite* s = x.s;
  const f32 dx = std::fabs(s->x - ps->x), dy = std::fabs(s->y - ps->y);
  const s32 angle = Y_EffDegrees(vm_atan2f(dy, dx));
  const f32 radius = dx == 0.0f ? dy : dy == 0.0f ? dx : sqrtf(dx * dx + dy * dy);
  Y_EffEndSpriteProc(x.o->spriteProc, s);
  // The sprite layer's loop move places the sprite: the spiral step is left off so that the two do
  // not both write it.
  x.o->spriteProc = startH_LoopMoveBlbrd(nullptr, s, 0, ps->x, ps->y, x.v[0], s16(angle), radius);
}

// "MOVE": from where the sprite stands to v[0], v[1] in v[2] frames of mode v[3].
void lk_move(LkSub& x) {
  EffLkObj& o = *x.o;
  o.offX = f32(x.v[0]), o.offY = f32(x.v[1]);
  o.moveStartX = x.s->x, o.moveStartY = x.s->y;
  o.moveTotal = Y_EffCount16(x.v[2]);
  o.moveMode = Y_EffMode(x.v[3]);
  o.moveFrame = 0, o.moveActive = 1;
}

// "ROLL": from the sprite's angle to v[0] in v[1] frames.
void lk_roll(LkSub& x) {
  EffLkObj& o = *x.o;
  o.rollTarget = x.v[0];
  o.rollStart = Y_EffWhole(x.s->rotation);
  o.rollTotal = Y_EffCount16(x.v[1]);
  o.rollFrame = 0, o.rollActive = 1;
}

// "L_MOVE" and "RL_MOVE" (Random).
template <bool Random>
void lk_ping_pong(LkSub& x) {
  EffLkObj& o = *x.o;
  Y_EffPingPongMove(o, x.v, Random, o.moveStartX, o.moveStartY, o.offX, o.offY);
}

// "COPY": another link's place, depth, alphas, scale, angle, follow switches and parent.
void lk_copy(LkSub& x) {
  const BlbrdSprite* ss = Y_EffCopyBegin(x, x.w->lk, x.w->lkSprite);
  if (!ss) return;
  const EffLkObj& src = x.w->lk[x.v[0]];
  EffLkObj& o = *x.o;
  BlbrdSprite* s = x.s;
  o.moveStartX = s->x = f32(Y_EffWhole(ss->x)), o.moveStartY = s->y = f32(Y_EffWhole(ss->y));
  o.depth = f32(Y_EffWhole(ss->depth));
  s->depth = o.depth + 1.0f;
  for (s32 i = 0; i < 4; ++i) o.sA[i] = s->fade[i].a = ss->fade[i].a;
  o.startSX = ss->scaleX;
  s->scaleX = ss->scaleX, s->scaleY = ss->scaleY;
  o.angle = src.angle;
  s->rotation = ss->rotation;
  o.followFade = src.followFade, o.followMove = src.followMove;
  o.followScale = src.followScale, o.followRoll = src.followRoll;
  o.parent = src.parent;
}

using namespace effrow;
using O = EffLkObj;
// Row order is the matching order: the first word the text starts with is taken ("MOVE_LK" before
// "MOVE").
const EffSubCmd<O> kLkRows[23] = {
    // word              reads ends      needs   handler
    {EFF_KW("LK_OBJ"),    0, READS_ON, ANY,    nullptr},  // picks the link
    {EFF_KW("X"),         1, READS_ON, OBJ,    lk_offset<false>},
    {EFF_KW("Y"),         1, READS_ON, OBJ,    lk_offset<true>},
    {EFF_KW("DEPTH"),     1, READS_ON, OBJ,    lk_depth},
    {EFF_KW("SCALE_X"),   1, READS_ON, SPRITE, lk_scale_x},
    {EFF_KW("SCALE_Y"),   1, READS_ON, SPRITE, lk_scale_y},
    {EFF_KW("OBJ_NUM"),   1, READS_ON, OBJ,    lk_parent},
    {EFF_KW("S_ROLL"),    1, READS_ON, OBJ,    lk_angle},
    {EFF_KW("IM_NUM"),    0, READS_ON, ANY,    lk_trails},
    {EFF_KW("FADE_LK"),   1, READS_ON, OBJ,    lk_follow<&EffLkObj::followFade>},
    {EFF_KW("MOVE_LK"),   1, READS_ON, OBJ,    lk_follow<&EffLkObj::followMove>},
    {EFF_KW("SCALE_LK"),  1, READS_ON, OBJ,    lk_follow<&EffLkObj::followScale>},
    {EFF_KW("ROLL_LK"),   1, READS_ON, OBJ,    lk_follow<&EffLkObj::followRoll>},
    {EFF_KW("N_ROLL"),    2, ENDS,     OBJ,    lk_orbit<false, false>},
    {EFF_KW("T_ROLL"),    1, ENDS,     SPRITE, lk_turn},
    {EFF_KW("MOVE"),      4, ENDS,     SPRITE, lk_move},
    {EFF_KW("FADE"),      6, ENDS,     SPRITE, Y_EffSubFade<O>},
    {EFF_KW("ROLL"),      2, ENDS,     SPRITE, lk_roll},
    {EFF_KW("L_MOVE"),    7, ENDS,     SPRITE, lk_ping_pong<false>},
    {EFF_KW("COPY"),      0, READS_ON, ANY,    lk_copy},
    {EFF_KW("RL_MOVE"),  11, ENDS,     SPRITE, lk_ping_pong<true>},
    {EFF_KW("RNROLL"),    2, ENDS,     OBJ,    lk_orbit<true, false>},
    {EFF_KW("NRNROLL"),   4, ENDS,     OBJ,    lk_orbit<true, true>},
};

EffLkObj* lk_rec(EffectScriptWork* w, s32 n) { return &w->lk[n]; }
BlbrdSprite** lk_sprite(EffectScriptWork* w, s32 n) { return &w->lkSprite[n]; }
const EffObjKind<EffLkObj> kLkKind{"LK_OBJ", "a link", EFF_OBJS, kLkRows, 23, kEffSpriteRows<O>, 16,
                                   lk_rec, lk_sprite};

}  // namespace

s32 GetLkObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* name) {
  return Y_EffSubLookup(w, kLkKind, text, end, name);
}

void Y_ADV_EFFCMDFUNC_LINK_EFFECT(EffectScriptWork* w, u8 step) { Y_EffRunStatement(w, step, kLkKind); }

// ---------------------------------------------------------------------------------------------
// Channels

namespace {

void fade_step(EffectScriptWork* w, s32 n, s32 parent, bool scene) {
  EffLkObj& o = w->lk[n];
  BlbrdSprite* s = w->lkSprite[n];
  if (!s) return;
  if (o.fadeActive == 1) {
    Y_EffFadeChannel(o, s, true, scene);
    return;
  }
  const BlbrdSprite* ps = parent_sprite(w, parent);
  if (!o.followFade || !ps || w->id[parent].fadeActive != 1) return;
  const EffIdObj& p = w->id[parent];
  for (s32 i = 0; i < 4; ++i) {
    auto ease = [&](u8 a, u8 b) {
      return Y_EffByte(Y_ReTransModeAnalyze(s8(p.fadeMode), p.fadeTotal, p.fadeFrame, f32(a), f32(b)));
    };
    s->fade[i].a = ease(o.sA[i], ps->fade[i].a);
    s->colour[i].r = ease(o.sR[i], ps->colour[i].r);
    s->colour[i].g = ease(o.sG[i], ps->colour[i].g);
    s->colour[i].b = ease(o.sB[i], ps->colour[i].b);
  }
  if (p.fadeFrame >= p.fadeTotal)
    for (s32 i = 0; i < 4; ++i)
      o.sA[i] = s->fade[i].a, o.sR[i] = s->colour[i].r, o.sG[i] = s->colour[i].g, o.sB[i] = s->colour[i].b;
}

void move_step(EffectScriptWork* w, s32 n, s32 parent) {
  EffLkObj& o = w->lk[n];
  BlbrdSprite* s = w->lkSprite[n];
  if (!s) return;
  if (o.moveActive == 1) {
    if (Y_EffMoveFrame(o, s, o.moveStartX, o.moveStartY, o.offX, o.offY)) return;
    if (o.random) {
      Y_EffRandomTurn(o, o.moveStartX, o.moveStartY, o.offX, o.offY);
      return;
    }
    o.prevX = s->x, o.prevY = s->y;
    s->x = o.offX, s->y = o.offY;
    const f32 ox = o.moveStartX, oy = o.moveStartY;
    o.moveStartX = o.offX, o.moveStartY = o.offY;
    if (!o.pingPong) {
      o.moveActive = 0;
      return;
    }
    if (Y_EffPingPongTurn(o)) o.offX = ox, o.offY = oy;
    return;
  }
  const BlbrdSprite* ps = parent_sprite(w, parent);
  if (o.followMove && ps && w->id[parent].moveActive == 1) {
    o.prevX = s->x, o.prevY = s->y;
    s->x = ps->x + o.offX, s->y = ps->y + o.offY;
  }
}

void scale_step(EffectScriptWork* w, s32 n, s32 parent, bool scene) {
  EffLkObj& o = w->lk[n];
  BlbrdSprite* s = w->lkSprite[n];
  if (!s) return;
  if (o.scaleActive == 1) {
    Y_EffScaleChannel(o, s, scene, true, false);
    return;
  }
  const BlbrdSprite* ps = parent_sprite(w, parent);
  if (!o.followScale || !ps || w->id[parent].scaleActive != 1) return;
  const EffIdObj& p = w->id[parent];
  auto axis = [&](f32* sc, f32* start, f32 pStart, f32 pTarget, f32* prev) {
    if (pTarget == 0.0f) {
      *sc = Y_ReTransModeAnalyze(s8(p.scaleMode), p.scaleTotal, p.scaleFrame, *start, 0.0f);
      if (p.scaleFrame >= p.scaleTotal) *start = 0.0f;
    } else {
      *prev = *sc;
      const f32 end = *start + std::fabs(pStart - pTarget);
      *sc = Y_ReTransModeAnalyze(s8(p.scaleMode), p.scaleTotal, p.scaleFrame, *start, end);
      if (p.scaleFrame >= p.scaleTotal) *start = end;
    }
  };
  axis(&s->scaleX, &o.startSX, p.startSX, p.targetSX, &o.prevSX);
  axis(&s->scaleY, &o.startSY, p.startSY, p.targetSY, &o.prevSY);
}

void roll_step(EffectScriptWork* w, s32 n, s32 parent) {
  EffLkObj& o = w->lk[n];
  BlbrdSprite* s = w->lkSprite[n];
  if (!s || !o.followRoll) return;
  const BlbrdSprite* ps = parent_sprite(w, parent);
  if (ps && w->id[parent].rollActive == 1) {
    const EffIdObj& p = w->id[parent];
    s->rotation = ps->rotation + o.angle;
    if (!o.rollFollowStarted) {
      o.rollFollowX = ps->x + o.offX, o.rollFollowY = ps->y + o.offY;
      o.rollFollowDir = s8(p.targetAngle < 0.0f ? 0 : 1);
      o.rollFollowStarted = 1;
    }
    o.prevX = s->x, o.prevY = s->y;
    const s32 t = Y_EffWhole(std::fabs(p.targetAngle));
    if (t == 0) return;
    o.rollFollowRate = 360.0f / f32(t);
    EffPoint pt{s->x, s->y};
    Y_ReRevolutionCoord(&pt, o.rollFollowDir, p.rollFrame, o.rollFollowX, o.rollFollowY, ps->x, ps->y,
                        f32(p.rollTotal) * o.rollFollowRate, f32(t), o.rollFollowRate);
    s->x = pt.x, s->y = pt.y;
    return;
  }
  if (o.rollActive != 1) return;
  if (o.rollFrame < o.rollTotal) {
    ++o.rollFrame;
    if (o.rollTarget != o.rollStart) {
      o.angle = s->rotation;
      // In 64 bits: the start and the target may lie at the two ends of the integers.
      s->rotation = f32(s64(o.rollStart) + (s64(o.rollTarget) - o.rollStart) * o.rollFrame / o.rollTotal);
    }
    return;
  }
  s->rotation = f32(o.rollTarget);
  o.angle = s->rotation;
  o.rollStart = o.rollTarget;
  o.rollActive = 0;
}

void orbit_step(EffectScriptWork* w, s32 n, s32 parent) {
  EffLkObj& o = w->lk[n];
  BlbrdSprite* s = w->lkSprite[n];
  const BlbrdSprite* ps = parent_sprite(w, parent);
  if (!o.orbitActive || !s || !ps) return;
  if (f32(o.orbitFrame) < o.orbitFrames) {
    ++o.orbitFrame;
    o.prevX = s->x, o.prevY = s->y;
    EffPoint pt{s->x, s->y};
    revolution(&pt, o, o.orbitFrame, ps);
    s->x = pt.x, s->y = pt.y;
    return;
  }
  o.orbitActive = 0;
  o.prevX = s->x, o.prevY = s->y;
}

void trails_step(EffectScriptWork* w, s32 n) { Y_EffTrailChannel(w->lk[n], w->lkSprite[n], w->lk[n].angle, false); }

void spiral_step(EffectScriptWork* w, s32 n, s32 parent) {
  EffLkObj& o = w->lk[n];
  BlbrdSprite* s = w->lkSprite[n];
  const BlbrdSprite* ps = parent_sprite(w, parent);
  if (!o.spiralActive || !s || !ps) return;
  if (f32(o.orbitFrame) < o.orbitFrames) {
    ++o.orbitFrame;
    o.prevX = s->x, o.prevY = s->y;
    EffPoint pt{s->x, s->y};
    revolution(&pt, o, o.orbitFrame, ps);
    s->x = Y_ReTransModeAnalyze(0, Y_EffWhole(o.orbitFrames), o.orbitFrame, pt.x, ps->x);
    s->y = Y_ReTransModeAnalyze(0, Y_EffWhole(o.orbitFrames), o.orbitFrame, pt.y, ps->y);
    return;
  }
  o.orbitFrame = 0;
  if (o.spiralLoopCount == -1) {
    o.orbitX = o.spiralX, o.orbitY = o.spiralY;
  } else if (o.spiralLoopCounter < o.spiralLoopCount) {
    ++o.spiralLoopCounter;
    o.orbitX = o.spiralX, o.orbitY = o.spiralY;
  } else {
    o.spiralActive = 0;
  }
  o.prevX = s->x, o.prevY = s->y;
}

}  // namespace

void Y_LKOBJ_FadeCom(EffectScriptWork* w, s32 n, s32 parent) { fade_step(w, n, parent, false); }
void Y_LKOBJ_MoveCom(EffectScriptWork* w, s32 n, s32 parent) { move_step(w, n, parent); }
void Y_LKOBJ_ScaleCom(EffectScriptWork* w, s32 n, s32 parent) { scale_step(w, n, parent, false); }
void Y_LKOBJ_RotCom(EffectScriptWork* w, s32 n, s32 parent) { roll_step(w, n, parent); }
void Y_LKOBJ_NRollCom(EffectScriptWork* w, s32 n, s32 parent) { orbit_step(w, n, parent); }
void Y_LKOBJ_ImageCom(EffectScriptWork* w, s32 n) { trails_step(w, n); }

void Y_EffLkObjSound(EffectScriptWork* w, s32 n) { Y_EffSoundStep(w->lk[n]); }

void Y_AdvEffectLinkCommand(EffectScriptWork* w, s32 n) {
  EffLkObj& o = w->lk[n];
  if (o.group == EFF_FREE && !w->lkSprite[n]) return;
  const s32 parent = o.parent;
  fade_step(w, n, parent, true);
  move_step(w, n, parent);
  scale_step(w, n, parent, true);
  roll_step(w, n, parent);
  orbit_step(w, n, parent);
  trails_step(w, n);
  Y_EffLkObjSound(w, n);
  spiral_step(w, n, parent);
}

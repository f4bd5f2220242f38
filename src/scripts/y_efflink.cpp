// Link objects: sprites that hang on an ID object. A link keeps an offset from its parent, can follow
// the parent's moves, fades, scaling and turning, orbit it or spiral into it, and has timed channels
// of its own ("LK_OBJ" statements, freed with "LK_FREE").
#include <cmath>
#include <cstring>

#include "adventure/adv_count.h"
#include "adventure/y_advse.h"
#include "core/vosttask.h"
#include "platform/vmath.h"
#include "scripts/y_effobj.h"

namespace {

#define KW(s) {s, s32(sizeof(s) - 1)}
const EffKeyword LkObjEffCommand[39] = {
    KW("LK_OBJ"),   KW("GRP"),     KW("ANIM"),     KW("X"),       KW("Y"),        KW("DEPTH"),   KW("RED"),
    KW("GREEN"),    KW("BLUE"),    KW("ALPHA"),    KW("SCALE_X"), KW("SCALE_Y"),  KW("OBJ_NUM"), KW("SETEND"),
    KW("SET{"),     KW("A_TYPE"),  KW("S_ROLL"),   KW("IM_NUM"),  KW("FADE_LK"),  KW("MOVE_LK"), KW("SCALE_LK"),
    KW("ROLL_LK"),  KW("N_ROLL"),  KW("T_ROLL"),   KW("MOVE"),    KW("FADE"),     KW("SCALEXY"), KW("ROLL"),
    KW("L_MOVE"),   KW("L_FADE"),  KW("L_SCALEXY"), KW("COPY"),   KW("SE_PLAY"),  KW("SE_STOP"), KW("RL_MOVE"),
    KW("NRL_FADE"), KW("NRL_SCALEXY"), KW("RNROLL"), KW("NRNROLL"),
};
#undef KW

BlbrdSprite* parent_sprite(EffectScriptWork* w, s32 parent) {
  return parent >= 0 && parent < EFF_OBJS ? w->idSprite[parent] : nullptr;
}

void revolution(EffPoint* out, const EffLkObj& o, s32 frame, const BlbrdSprite* ps) {
  if (o.orbitSweep == 0.0f) return;
  Y_ReRevolutionCoord(out, o.orbitDir, frame, o.orbitX, o.orbitY, ps->x, ps->y, o.orbitFrames * 360.0f / o.orbitSweep,
                      o.orbitSweep, 360.0f / o.orbitSweep);
}

}  // namespace

s32 GetLkObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* name) {
  return Y_EffSubLookup(w, LkObjEffCommand, 39, text, end, name);
}

void Y_EffLkObjDestroy(EffectScriptWork* w, s32 n) {
  if (n < 0 || n >= EFF_OBJS) return;
  Y_EffObjRelease(w->lk[n], w->lkSprite[n]);
  w->lk[n].parent = -1;
}

void Y_ADV_EFFCMDFUNC_LKOBJ_FREE(EffectScriptWork* w, u8) { Y_EffObjFree(w, Y_EffLkObjDestroy, "LK_FREE", "a link"); }

void Y_ADV_EFFCMDFUNC_LINK_EFFECT(EffectScriptWork* w, u8 step) {
  s32 v[12];
  auto sub = [&](s32 k, s32 cur, s32 grp, s32 anim, bool& done) {
    EffLkObj* o = cur >= 0 ? &w->lk[cur] : nullptr;
    BlbrdSprite* s = cur >= 0 ? w->lkSprite[cur] : nullptr;
    BlbrdSprite* ps = o ? parent_sprite(w, o->parent) : nullptr;
    auto nums = [&](s32 count) { Y_EffNums(w, v, count); };
    switch (k) {
      case 3:
      case 4:
        v[0] = Y_EffNum(w);
        if (o && s && ps) {
          if (k == 3) o->offX = f32(v[0]), o->prevX = s->x = ps->x + o->offX;
          if (k == 4) o->offY = f32(v[0]), o->prevY = s->y = ps->y + o->offY;
        } else if (o) {
          (k == 3 ? o->offX : o->offY) = f32(v[0]);
        }
        break;
      case 5:
        v[0] = Y_EffNum(w);
        if (o) o->depth = f32(v[0]);
        if (s) s->depth = f32(v[0]);
        break;
      case 6:
      case 7:
      case 8:
      case 9:
        v[0] = Y_EffNum(w);
        if (o && s) Y_EffSetColour(*o, s, k - 6, Y_EffByte(v[0]));
        break;
      case 10:
      case 11:
        v[0] = Y_EffNum(w);
        if (o && s) {
          const f32 f = f32(v[0]) / 10.0f;
          if (k == 10) o->targetSX = o->startSX = o->prevSX = s->scaleX = f;
          if (k == 11) o->targetSY = o->startSY = o->prevSY = s->scaleY = f;
        }
        break;
      case 12:
        v[0] = Y_EffNum(w);
        if (o && v[0] >= 0 && v[0] < EFF_OBJS)
          o->parent = s8(v[0]);
        else if (o)
          Y_EffTrace(w, "OBJ_NUM %d is not an object (0 to %d)\n", v[0], EFF_OBJS - 1);
        break;
      case 13:
        Y_EffSep(w);
        done = true;
        break;
      case 14: break;
      case 15:
        v[0] = Y_EffNum(w);
        // The code is kept in a byte: one past it would be another code (256 the loop).
        if (o && (v[0] < 0 || v[0] > 0xFF))
          Y_EffTrace(w, "LK_OBJ A_TYPE %d is not a play code of 0 to 255\n", v[0]);
        else if (o)
          o->playCode = u8(v[0]), Y_EffPlayMode(s, o->playCode);
        break;
      case 16:
        v[0] = Y_EffNum(w);
        if (o) o->angle = f32(v[0]);
        if (s) s->rotation = f32(v[0]);
        break;
      case 17:
        if ((v[0] = Y_EffTrailNum(w)) < 0) break;
        if (o && s) {
          o->trailCount = s8(v[0]);
          for (s32 t = 0; t < v[0]; ++t) {
            EffTrail& tr = o->trail[t];
            if (!tr.sprite) {
              tr.sprite = Y_EffNewSprite(grp, anim);
              if (!tr.sprite) break;
              for (BlbrdRGBA& c : tr.sprite->colour) c.r = s->colour[0].r, c.g = s->colour[0].g, c.b = s->colour[0].b;
              tr.sprite->rotation = s->rotation;
            }
            tr.sprite->depth = o->depth + 1.0f + f32(t);
            tr.x = s->x, tr.y = s->y, tr.sa = s->scaleY, tr.sb = s->scaleX, tr.angle = s->rotation;
          }
          o->trailsActive = 1;
        }
        break;
      case 18:
      case 19:
      case 20:
      case 21:
        v[0] = Y_EffNum(w);
        // A switch is on for any number but 0: one past the byte that keeps it is on, not its low byte
        // (256 would be off).
        if (o)
          (k == 18 ? o->followFade : k == 19 ? o->followMove : k == 20 ? o->followScale : o->followRoll) =
              v[0] >= -0xFF && v[0] <= 0xFF ? u8(v[0]) : u8(1);
        break;
      case 22:
      case 37:
      case 38: {
        nums(k == 38 ? 4 : 2);
        done = true;
        if (!o || !ps) break;
        o->orbitSweep = std::fabs(f32(v[0]));  // the integer's own magnitude overflows at its lower end
        o->orbitDir = s8(v[0] < 0 ? 0 : 1);
        // The orbit's frame counter is 16 bits: a longer count is held to the 32767 frames it counts
        // to, or the counter would wrap before it and the orbit never end.
        o->orbitFrames = f32(adv_frames16(v[1]));
        o->orbitX = ps->x + o->offX, o->orbitY = ps->y + o->offY;
        o->orbitFrame = 0;
        if (k == 22) {
          o->orbitActive = 1;
        } else {
          o->spiralActive = 1;
          if (k == 38) {
            o->spiralX = o->orbitX, o->spiralY = o->orbitY;
            o->spiralSpare = u8(v[2]);
            o->spiralLoopCount = Y_EffCount16(v[3]);
            o->spiralLoopCounter = 0;
          }
        }
        break;
      }
      case 23: {
        v[0] = Y_EffNum(w);
        done = true;
        if (!o || !s || !ps) break;
        const f32 dx = std::fabs(s->x - ps->x), dy = std::fabs(s->y - ps->y);
        const s32 angle = Y_EffDegrees(vm_atan2f(dy, dx));
        const f32 radius = dx == 0.0f ? dy : dy == 0.0f ? dx : sqrtf(dx * dx + dy * dy);
        Y_EffEndSpriteProc(o->spriteProc, s);
        // The sprite layer's loop move places the sprite: the spiral step is left off so that the two
        // do not both write it.
        o->spriteProc = startH_LoopMoveBlbrd(nullptr, s, 0, ps->x, ps->y, v[0], s16(angle), radius);
        break;
      }
      case 24:
        nums(4);
        done = true;
        if (o && s) {
          o->offX = f32(v[0]), o->offY = f32(v[1]);
          o->moveStartX = s->x, o->moveStartY = s->y;
          o->moveTotal = Y_EffCount16(v[2]);
          o->moveMode = Y_EffMode(v[3]);
          o->moveFrame = 0;
          o->moveActive = 1;
        }
        break;
      case 25:
        nums(6);
        done = true;
        if (o && s) Y_EffFadeStart(*o, s, v);
        break;
      case 26:
        nums(4);
        done = true;
        if (o && s) Y_EffScaleStart(*o, s, v);
        break;
      case 27:
        nums(2);
        done = true;
        if (o && s) {
          o->rollTarget = v[0];
          o->rollStart = Y_EffWhole(s->rotation);
          o->rollTotal = Y_EffCount16(v[1]);
          o->rollFrame = 0;
          o->rollActive = 1;
        }
        break;
      case 28:
        nums(7);
        done = true;
        if (o && s) Y_EffPingPongMove(*o, v, false, o->moveStartX, o->moveStartY, o->offX, o->offY);
        break;
      case 29:
      case 35:
        nums(11);
        done = true;
        if (o && s) Y_EffLoopFade(*o, s, v, k == 35);
        break;
      case 30:
      case 36:
        nums(7);
        done = true;
        if (o && s) Y_EffLoopScale(*o, v, k == 36);
        break;
      case 31: {
        v[0] = Y_EffNum(w);
        if (!o || v[0] < 0 || v[0] >= EFF_OBJS) {
          if (o) Y_EffTrace(w, "COPY %d is not a link\n", v[0]);
          done = true;
          break;
        }
        EffLkObj& src = w->lk[v[0]];
        BlbrdSprite* ss = w->lkSprite[v[0]];
        if (!s) {
          s = w->lkSprite[cur] = Y_EffNewSprite(src.group, src.anim);
          if (!s) break;
        }
        done = true;
        Y_EffPlayMode(s, src.playCode);
        if (!ss) break;
        o->moveStartX = s->x = f32(Y_EffWhole(ss->x)), o->moveStartY = s->y = f32(Y_EffWhole(ss->y));
        o->depth = f32(Y_EffWhole(ss->depth));
        s->depth = o->depth + 1.0f;
        for (s32 i = 0; i < 4; ++i) o->sA[i] = s->fade[i].a = ss->fade[i].a;
        o->startSX = ss->scaleX;
        s->scaleX = ss->scaleX, s->scaleY = ss->scaleY;
        o->angle = src.angle;
        s->rotation = ss->rotation;
        o->followFade = src.followFade, o->followMove = src.followMove;
        o->followScale = src.followScale, o->followRoll = src.followRoll;
        o->parent = src.parent;
        break;
      }
      case 32:
        nums(2);
        done = true;
        if (o) o->seNumber = v[0], o->seDelay = Y_EffCount16(v[1]), o->seCounter = 0, o->sePending = 1;
        break;
      case 33:
        v[0] = Y_EffNum(w);
        done = true;
        if (o) o->seNumber = v[0], o->seStop = 1;
        break;
      case 34:
        nums(11);
        done = true;
        if (o && s) Y_EffPingPongMove(*o, v, true, o->moveStartX, o->moveStartY, o->offX, o->offY);
        break;
      default: done = true; break;
    }
  };
  Y_EffObjStatement(w, step, "LK_OBJ", "a link", GetLkObjEffectCommand, w->lk, w->lkSprite, sub);
}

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
      Y_EffRandomEnds(o, o.moveStartX, o.moveStartY, o.offX, o.offY);
      o.moveFrame = 0;
      ++o.moveLoopCounter;
      if (o.moveLoopCount != -1 && o.moveLoopCounter >= o.moveLoopCount) o.moveActive = o.pingPong = o.random = 0;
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
    ++o.moveLoopCounter;
    if (o.moveLoopCount != -1 && o.moveLoopCounter >= o.moveLoopCount) {
      o.moveActive = o.pingPong = 0;
    } else {
      o.offX = ox, o.offY = oy;
      o.moveFrame = 0;
    }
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

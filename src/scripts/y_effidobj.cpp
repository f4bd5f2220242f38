// ID objects: the script's numbered 2D sprites, their "ID_OBJ" statement with its sub-commands, and
// their per-frame animation channels (the full set in scenes, a smaller one in the dungeon's work).
#include <cstring>

#include "adventure/h_chardisp.h"
#include "adventure/y_advse.h"
#include "core/h_snd.h"
#include "core/vosttask.h"
#include "scripts/y_effobj.h"
#include "ui2d/h_blbrd.h"

namespace {

#define KW(s) {s, s32(sizeof(s) - 1)}
const EffKeyword IdObjEffCommand[47] = {
    KW("ID_OBJ"),  KW("GRP"),      KW("ANIM"),        KW("X"),        KW("Y"),        KW("DEPTH"),
    KW("RED"),     KW("GREEN"),    KW("BLUE"),        KW("ALPHA"),    KW("SCALE_X"),  KW("SCALE_Y"),
    KW("FADE"),    KW("MOVE"),     KW("R_MOVE"),      KW("ROLL"),     KW("ZOOM"),     KW("A_TYPE"),
    KW("SET{"),    KW("SCALEXY"),  KW("IM_NUM"),      KW("SETEND"),   KW("COPY"),     KW("S_ROLL"),
    KW("SE_PLAY"), KW("L_MOVE"),   KW("L_FADE"),      KW("L_SCALEXY"), KW("SE_STOP"), KW("RL_MOVE"),
    KW("NRL_FADE"), KW("NRL_SCALEXY"), KW("BGM_PLAY"), KW("BGM_STOP"), KW("NRL_MOVE"), KW("RRL_MOVE"),
    KW("SMOVE"),   KW("CMOVE"),    KW("COMDEPTH"),    KW("PHANTOM"),  KW("L_ROLL"),   KW("CHLK"),
    KW("CHANIME"), KW("L_DEPTH"),  KW("SSMOVE"),      KW("SHAKE"),    KW("SAME"),
};
#undef KW

const f32 kZoomTarget[2] = {0.0f, 0.0f};

}  // namespace

f32 Y_EffDraw(s16 min, s16 range) { return f32(min + (range > 0 ? EffRand() % range : 0)); }

s32 Y_EffSubLookup(EffectScriptWork* w, const EffKeyword* table, s32 count, const char* text, const char** end,
                   char* name) {
  for (s32 i = 0; text && i < count; ++i)
    if (std::strncmp(text, table[i].word, size_t(table[i].length)) == 0) {
      w->cmd = text + table[i].length;
      if (end) *end = w->cmd;
      if (name) std::memcpy(name, table[i].word, size_t(table[i].length) + 1);
      return i;
    }
  if (end) *end = nullptr;
  return -1;
}

u8 Y_EffByte(f32 v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : u8(v); }

s32 Y_EffWhole(f32 v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return 0x7FFFFFFF;
  if (v <= -2147483648.0f) return s32(0x80000000u);
  return s32(v);
}

void Y_EffPlayMode(BlbrdSprite* s, u8 code) {
  static const s8 kMap[6] = {0, -1, 1, 2, 3, 4};
  if (s && code < 6 && kMap[code] >= 0) s->playMode = kMap[code];
}

BlbrdSprite* Y_EffNewSprite(s32 group, s32 anim) {
  if (group < 0 || group >= BLBRD_GROUPS || anim < 0 || H_ChkSetupEndBlbrd(group) != 1) return nullptr;
  BlbrdSprite* s = H_CreateBlbrd(group, anim, 0.0f, 0.0f, 0, 1.0f);
  if (s)
    for (BlbrdRGBA& f : s->fade) f.a = 0;
  return s;
}

s32 GetIDObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* name) {
  return Y_EffSubLookup(w, IdObjEffCommand, 47, text, end, name);
}

void Y_EffIdObjDestroy(EffectScriptWork* w, s32 n) {
  if (n < 0 || n >= EFF_OBJS) return;
  Y_EffObjRelease(w->id[n], w->idSprite[n]);
}

void Y_EffObjFree(EffectScriptWork* w, void (*destroy)(EffectScriptWork*, s32), const char* tag, const char* what) {
  const s32 n = Y_EffNum(w);
  if (n >= 0 && n < EFF_OBJS)
    destroy(w, n);
  else
    Y_EffTrace(w, "%s %d is not %s (0 to %d)\n", tag, n, what, EFF_OBJS - 1);
  Y_EffFinish(w);
}

s32 Y_EffTrailNum(EffectScriptWork* w) {
  const s32 n = Y_EffNum(w);
  if (n >= 0 && n <= EFF_TRAILS) return n;
  Y_EffTrace(w, "IM_NUM %d: at most %d trail images\n", n, EFF_TRAILS);
  return -1;
}

void Y_ADV_EFFCMDFUNC_IDOBJ_FREE(EffectScriptWork* w, u8) {
  Y_EffObjFree(w, Y_EffIdObjDestroy, "OBJ_FREE", "an object");
}

void Y_ADV_EFFCMDFUNC_IDOBJ_EFFECT(EffectScriptWork* w, u8 step) {
  s32 v[12];
  auto sub = [&](s32 k, s32 cur, s32 grp, s32 anim, bool& done) {
    EffIdObj* o = cur >= 0 ? &w->id[cur] : nullptr;
    BlbrdSprite* s = cur >= 0 ? w->idSprite[cur] : nullptr;
    // Sub-commands that write the sprite need one; the others change the record alone.
    auto nums = [&](s32 count) { Y_EffNums(w, v, count); };
    switch (k) {
      case 3:
        v[0] = Y_EffNum(w);
        if (o && s) o->targetX = f32(v[0]), o->startX = s->x, o->prevX = s->x = f32(v[0]);
        break;
      case 4:
        v[0] = Y_EffNum(w);
        if (o && s) o->targetY = f32(v[0]), o->startY = s->y, o->prevY = s->y = f32(v[0]);
        break;
      case 5:
        v[0] = Y_EffNum(w);
        if (o) o->targetDepth = o->startDepth = v[0];
        if (s) s->depth = 300.0f + f32(v[0]);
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
          if (k == 10) o->targetSX = f, o->startSX = s->scaleX, s->scaleX = o->prevSX = f;
          if (k == 11) o->targetSY = f, o->startSY = s->scaleY, s->scaleY = o->prevSY = f;
        }
        break;
      case 12:
        nums(6);
        done = true;
        if (o && s) {
          Y_EffFadeStart(*o, s, v);
          o->fadePingPong = o->fadeRestart = 0;
        }
        break;
      case 13:
        nums(4);
        done = true;
        if (o && s) {
          o->startX = s->x, o->startY = s->y;
          o->targetX = f32(v[0]), o->targetY = f32(v[1]);
          o->moveTotal = Y_EffCount16(v[2]);
          o->moveMode = Y_EffMode(v[3]);
          o->moveLength = v[2];
          o->moveFrame = 0;
          o->moveLoopCounter = 0;
          o->pingPong = o->random = 0;
          o->moveActive = 1;
        }
        break;
      case 14:
        nums(5);
        done = true;
        if (o && s) {
          Y_EffEndSpriteProc(o->spriteProc, s);
          // The start angle (degrees) is kept in a signed 16-bit field: one past it is taken by whole turns
          // first, so that it starts the way asked (40000 as 40, not 24; 65626 as 106, not 90); one that
          // fits is kept as given.
          const s32 angle = v[3] < -0x8000 || v[3] > 0x7FFF ? v[3] % 360 : v[3];
          o->spriteProc = startH_LoopMoveBlbrd(nullptr, s, 0, f32(v[0]), f32(v[1]), v[4], s16(angle), f32(v[2]));
          o->loopMove = 1;
        }
        break;
      case 15:
        nums(2);
        done = true;
        if (o && s) {
          o->startAngle = s->rotation;
          o->targetAngle = f32(v[0]);
          o->rollTotal = Y_EffCount16(v[1]);
          o->rollFrame = 0;
          o->rollLoopCount = 0;
          o->rollActive = 1;
        }
        break;
      case 16:
        nums(3);
        done = true;
        if (o && s) {
          o->zoomSX = f32(v[0]) / 10.0f, o->zoomSY = f32(v[1]) / 10.0f;
          s->scaleX = o->zoomSX, s->scaleY = o->zoomSY;
          o->zoomFrames = s16(v[2]);
          Y_EffEndSpriteProc(o->spriteProc, s);
          o->spriteProc = startH_ZoomBlbrd(nullptr, s, 0, kZoomTarget, v[2]);
        }
        break;
      case 17:
        v[0] = Y_EffNum(w);
        // The code is kept in a byte: one past it would be another code (256 the loop).
        if (o && (v[0] < 0 || v[0] > 0xFF)) {
          Y_EffTrace(w, "ID_OBJ A_TYPE %d is not a play code of 0 to 255\n", v[0]);
        } else if (o) {
          o->playCode = u8(v[0]);
          Y_EffPlayMode(s, o->playCode);
        }
        break;
      case 18: break;
      case 19:
        nums(4);
        done = true;
        if (o && s) Y_EffScaleStart(*o, s, v);
        break;
      case 20:
        if ((v[0] = Y_EffTrailNum(w)) < 0) break;
        if (o && s) {
          o->trailCount = s8(v[0]);
          for (s32 t = 0; t < v[0]; ++t) {
            EffTrail& tr = o->trail[t];
            if (!tr.sprite) tr.sprite = Y_EffNewSprite(grp, anim);
            if (!tr.sprite) break;
            tr.x = o->prevX, tr.y = o->prevY;
            tr.sprite->x = tr.x, tr.sprite->y = tr.y;
            tr.sprite->depth = s->depth + 1.0f + f32(t);
            tr.sa = o->targetSX, tr.sb = o->targetSY;
            tr.sprite->scaleY = tr.sa, tr.sprite->scaleX = tr.sb;
            tr.angle = o->prevAngle;
            tr.sprite->rotation = s->rotation;
          }
          o->trailsActive = 1;
        }
        break;
      case 21:
        Y_EffSep(w);
        done = true;
        break;
      case 22: {
        v[0] = Y_EffNum(w);
        if (!o || v[0] < 0 || v[0] >= EFF_OBJS) {
          if (o) Y_EffTrace(w, "COPY %d is not an object\n", v[0]);
          done = true;
          break;
        }
        EffIdObj& src = w->id[v[0]];
        BlbrdSprite* ss = w->idSprite[v[0]];
        if (!s) {
          s = w->idSprite[cur] = Y_EffNewSprite(src.group, src.anim);
          if (!s) break;  // the source's group is not in: the statement reads on
        }
        done = true;
        Y_EffPlayMode(s, src.playCode);
        if (!ss) break;
        o->startX = s->x = ss->x, o->startY = s->y = ss->y;
        o->targetDepth = o->startDepth = Y_EffWhole(ss->depth);
        s->depth = f32(o->startDepth);
        for (s32 i = 0; i < 4; ++i) {
          o->sA[i] = s->fade[i].a = ss->fade[i].a;
          o->sR[i] = s->colour[i].r = ss->colour[i].r;
          o->sG[i] = s->colour[i].g = ss->colour[i].g;
          o->sB[i] = s->colour[i].b = ss->colour[i].b;
        }
        o->startSX = s->scaleX = ss->scaleX, o->startSY = s->scaleY = ss->scaleY;
        o->prevAngle = s->rotation = ss->rotation;
        break;
      }
      case 23:
        v[0] = Y_EffNum(w);
        if (o && s) o->prevAngle = s->rotation = f32(v[0]);
        break;
      case 24:
        nums(2);
        done = true;
        if (o) o->seNumber = v[0], o->seDelay = Y_EffCount16(v[1]), o->seCounter = 0, o->sePending = 1;
        break;
      case 25:
      case 34:
        nums(7);
        done = true;
        if (o && s) {
          Y_EffPingPongMove(*o, v, false, o->startX, o->startY, o->targetX, o->targetY);
          o->moveLength = v[4];
          o->random = 0;
          if (k == 34) {
            o->restart = 1;
            s->x = o->startX, s->y = o->startY;
          }
        }
        break;
      case 26:
      case 30:
        nums(11);
        done = true;
        if (o && s) Y_EffLoopFade(*o, s, v, k == 30);
        break;
      case 27:
      case 31:
        nums(7);
        done = true;
        if (o && s) Y_EffLoopScale(*o, v, k == 31);
        break;
      case 28:
        v[0] = Y_EffNum(w);
        done = true;
        if (o) o->seNumber = v[0], o->seStop = 1;
        break;
      case 29:
        nums(11);
        done = true;
        if (o && s) Y_EffPingPongMove(*o, v, true, o->startX, o->startY, o->targetX, o->targetY);
        break;
      case 32:
        v[0] = Y_EffNum(w);
        done = true;
        w->bgmNumber = u16(v[0]);
        ReqBgm(v[0]);
        break;
      case 33:
        done = true;
        StopBgm();
        break;
      case 35:
        nums(8);
        done = true;
        if (o && s) {
          o->startX = s->x = f32(v[0]), o->startY = s->y = f32(v[1]);
          o->targetX = f32(v[2]), o->targetY = f32(v[3]);
          // The sweep (degrees) is a 16-bit value: one past it is held, not wrapped (40000 would turn the
          // other way, 65536 not at all).
          o->sweep = f32(Y_EffCount16(v[4]));
          o->moveTotal = Y_EffCount16(v[5]);
          o->moveMode = Y_EffMode(v[6]);
          o->revLoopCount = Y_EffCount16(v[7]);
          o->moveFrame = 0;
          o->moveLoopCounter = 0;
          o->revolution = 1;
        }
        break;
      case 36:
      case 37:
      case 44: {
        const s32 count = k == 44 ? 12 : 11;
        nums(count);
        done = true;
        // The axis is kept in a signed byte: one past it would wrap to another axis (257 to 1).
        if (o && s && (v[7] < -0x80 || v[7] > 0x7F)) {
          const char* tag = k == 36 ? "SMOVE" : k == 37 ? "CMOVE" : "SSMOVE";
          Y_EffTrace(w, "ID_OBJ %s on axis %d, which is no axis, not started\n", tag, v[7]);
          break;
        }
        if (o && s) {
          o->startX = s->x = f32(v[0]), o->startY = s->y = f32(v[1]);
          o->targetX = f32(v[2]), o->targetY = f32(v[3]);
          // The amplitude is kept in a byte: a larger one is held to 255 and a negative one to 0.
          o->waveAmp = Y_EffByte(v[4]);
          // Side 0 swings one way and any other the other way: a side past the signed byte is held to
          // it (256 would be 0).
          o->waveSide = s8(v[5] < -0x80 ? -0x80 : v[5] > 0x7F ? 0x7F : v[5]);
          // The cycle count is a 16-bit value: one past it is held, not wrapped (65537 would be 1).
          o->sweep = f32(Y_EffCount16(v[6]));
          o->waveAxis = s8(v[7]);
          const s32 at2 = k == 44 ? 9 : 8;
          if (k == 44) o->swingPeriod = Y_EffCount16(v[8]);
          o->moveTotal = Y_EffCount16(v[at2]);
          o->moveMode = Y_EffMode(v[at2 + 1]);
          // SMOVE and SSMOVE count in a signed byte (-1 endless): a count past it is held, not wrapped
          // (255 would loop for good, 256 not at all).
          const s32 loops = v[at2 + 2] < -0x80 ? -0x80 : v[at2 + 2] > 0x7F ? 0x7F : v[at2 + 2];
          o->waveLoopCount = k == 37 ? Y_EffCount16(v[at2 + 2]) : s16(loops);
          o->moveLength = v[at2];
          o->moveFrame = 0;
          o->waveLoopCounter = 0;
          if (k != 37) o->moveLoopCounter = 0;
          if (k == 44) {
            o->wavyActive = 1;
            o->waveKind = 0;
            o->swingFrame = 0;
          } else {
            o->waveKind = s8(k == 36 ? 1 : 2);
          }
        }
        break;
      }
      case 38:
        v[0] = Y_EffNum(w);
        done = true;
        if (s) s->depth = f32(v[0]);
        break;
      case 39:
        nums(2);
        done = true;
        if (o && v[0] >= 0 && v[0] < EFF_OBJS) {
          o->phantomSource = u8(v[0]);
          // The delay is kept in a byte: a longer one is held to 255 frames (256 would be none), a
          // negative one to none.
          o->phantomDelay = s16(Y_EffByte(v[1]));
          o->phantomActive = 1;
        } else if (o) {
          Y_EffTrace(w, "PHANTOM of %d, which is not an object\n", v[0]);
        }
        break;
      case 40:
        nums(3);
        done = true;
        if (o && s) {
          o->startAngle = f32(Y_EffWhole(s->rotation));
          o->targetAngle = f32(v[0]);
          o->rollTotal = Y_EffCount16(v[1]);
          o->rollLoopCount = Y_EffCount16(v[2]);
          o->rollFrame = 0;
          o->rollLoopCounter = 0;
          o->rollActive = 1;
        }
        break;
      case 41:
        nums(3);
        done = true;
        if (o && v[0] >= 0 && v[0] < EFF_CHOBJ) {
          o->chSlot = u8(v[0]);
          o->chOffX = f32(v[1]), o->chOffY = f32(v[2]);
          o->chFollow = 1;
        } else if (o) {
          Y_EffTrace(w, "CHLK to picture slot %d (0 to %d)\n", v[0], EFF_CHOBJ - 1);
        }
        break;
      case 42:
        v[0] = Y_EffNum(w);
        done = true;
        // The play mode is taken as a signed byte: one past it would be another mode (261 the texture).
        if (s && (v[0] < -0x80 || v[0] > 0x7F))
          Y_EffTrace(w, "ID_OBJ CHANIME %d is not a play mode of -128 to 127\n", v[0]);
        else if (s)
          s->playMode = s8(v[0]);
        break;
      case 43:
        nums(5);
        done = true;
        if (o) {
          o->startDepth = v[0], o->targetDepth = v[1];
          o->depthTotal = Y_EffCount16(v[2]);
          o->depthMode = Y_EffMode(v[3]);
          o->depthLoopCount = Y_EffCount16(v[4]);
          o->depthLoop = 1;
          o->depthLoopCounter = 0;
          o->depthFrame = 0;
          o->depthActive = 1;
        }
        break;
      case 45:
        nums(2);
        done = true;
        if (o && s) {
          // Widths past 16 bits are held: wrapped, 65537 would shake by 1 and 40000 to one side only.
          o->shakeWX = Y_EffCount16(v[0]), o->shakeWY = Y_EffCount16(v[1]);
          o->shakeActive = v[0] != 0 && v[1] != 0;
          o->startX = s->x, o->startY = s->y;
          o->shakePhase = 0;
        }
        break;
      case 46:
        nums(3);
        done = true;
        if (o && v[0] >= 0 && v[0] < EFF_OBJS) {
          o->followSource = u8(v[0]);
          o->followX = f32(v[1]), o->followY = f32(v[2]);
          o->followActive = 1;
        } else if (o) {
          Y_EffTrace(w, "SAME as %d, which is not an object\n", v[0]);
        }
        break;
      default: done = true; break;
    }
  };
  Y_EffObjStatement(w, step, "ID_OBJ", "an object", GetIDObjEffectCommand, w->id, w->idSprite, sub);
}

// ---------------------------------------------------------------------------------------------
// Channels

namespace {

void move_step(EffectScriptWork* w, s32 n, bool scene) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if (o.moveActive != 1 || !s) return;
  if (Y_EffMoveFrame(o, s, o.startX, o.startY, o.targetX, o.targetY)) return;
  if (scene && o.restart) {
    o.moveFrame = 0;
    ++o.moveLoopCounter;
    if (o.moveLoopCount != -1 && o.moveLoopCounter >= o.moveLoopCount) o.restart = o.pingPong = o.moveActive = 0;
    return;
  }
  o.prevX = s->x, o.prevY = s->y;
  s->x = o.targetX, s->y = o.targetY;
  const f32 oldX = f32(Y_EffWhole(o.startX)), oldY = f32(Y_EffWhole(o.startY));
  const s32 oldDepth = o.startDepth;
  o.startX = o.targetX, o.startY = o.targetY;
  o.startDepth = o.targetDepth;
  if (o.random) {
    Y_EffRandomEnds(o, o.startX, o.startY, o.targetX, o.targetY);
    o.moveFrame = 0;
    ++o.moveLoopCounter;
    if (o.moveLoopCount != -1 && o.moveLoopCounter >= o.moveLoopCount) o.moveActive = o.pingPong = o.random = 0;
  } else if (o.pingPong) {
    ++o.moveLoopCounter;
    if (o.moveLoopCount != -1 && o.moveLoopCounter >= o.moveLoopCount) {
      o.moveActive = o.pingPong = 0;
    } else {
      o.targetX = oldX, o.targetY = oldY;
      o.targetDepth = oldDepth;
      o.moveFrame = 0;
    }
  } else {
    o.moveActive = 0;
  }
}


void fade_step(EffectScriptWork* w, s32 n, bool scene) {
  Y_EffFadeChannel(w->id[n], w->idSprite[n], !scene, scene);
}

void scale_step(EffectScriptWork* w, s32 n, bool scene) {
  Y_EffScaleChannel(w->id[n], w->idSprite[n], scene, false, scene);
}

void roll_step(EffectScriptWork* w, s32 n, bool scene) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if (o.rollActive != 1 || !s) return;
  if (o.rollFrame < o.rollTotal) {
    if (!scene) ++o.rollFrame;
    if (o.targetAngle != o.startAngle) {
      o.prevAngle = s->rotation;
      s->rotation = o.startAngle + f32(o.rollFrame) * (o.targetAngle - o.startAngle) / f32(o.rollTotal);
    }
    if (scene) ++o.rollFrame;
    if (scene || o.rollFrame < o.rollTotal) return;
  }
  if (!scene) {
    s->rotation = o.targetAngle;
    o.prevAngle = s->rotation;
    o.startAngle = o.targetAngle;
    o.rollActive = 0;
    return;
  }
  o.rollFrame = 0;
  if (o.rollLoopCount == -1) {
    s->rotation = o.targetAngle;
    o.rollFrame = 1;
  } else if (o.rollLoopCounter < o.rollLoopCount) {
    ++o.rollLoopCounter;
  } else {
    s->rotation = o.targetAngle;
    o.prevAngle = s->rotation;
    o.startAngle = o.targetAngle;
    o.rollActive = 0;
    ++o.rollLoopCounter;
  }
}

void trails_step(EffectScriptWork* w, s32 n, bool scene) {
  Y_EffTrailChannel(w->id[n], w->idSprite[n], w->id[n].prevAngle, scene);
}

void revolution_step(EffectScriptWork* w, s32 n) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if (!o.revolution || !s) return;
  if (o.moveFrame < o.moveTotal) {
    ++o.moveFrame;
    o.prevX = s->x, o.prevY = s->y;
    EffPoint pt{o.startX, o.startY};
    if (o.sweep != 0.0f) {
      const f32 a = f32(o.moveTotal) * 360.0f / o.sweep;
      Y_ReRevolutionCoord(&pt, w->lk[n].orbitDir, o.moveFrame, o.startX, o.startY, o.targetX, o.targetY, a, o.sweep,
                          360.0f / o.sweep);
    }
    s->x = Y_ReTransModeAnalyze(s8(o.moveMode), o.moveTotal, o.moveFrame, pt.x, o.targetX);
    s->y = Y_ReTransModeAnalyze(s8(o.moveMode), o.moveTotal, o.moveFrame, pt.y, o.targetY);
    return;
  }
  o.moveFrame = 0;
  o.prevX = s->x, o.prevY = s->y;
  if (o.revLoopCount == -1) {
    s->x = o.startX, s->y = o.startY;
  } else if (o.moveLoopCounter < o.revLoopCount) {
    ++o.moveLoopCounter;
    s->x = o.startX, s->y = o.startY;
  } else {
    o.revolution = 0;
  }
}

void wave_end(EffIdObj& o, u8* flag, bool wavy) {
  o.moveFrame = 0;
  if (wavy) o.swingFrame = 0;
  if (o.waveLoopCount == -1) return;
  if (o.waveLoopCounter < o.waveLoopCount) {
    ++o.waveLoopCounter;
    return;
  }
  *flag = 0;
}

void wave_step(EffectScriptWork* w, s32 n) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if ((o.waveKind != 1 && o.waveKind != 2) || !s) return;
  if (o.moveFrame < o.moveTotal) {
    ++o.moveFrame;
    EffPoint pt{s->x, s->y};
    Y_ReAppointPosWaveMove(&pt, o.waveKind, s8(o.moveMode), o.waveSide, o.waveAxis, o.waveAmp, s32(o.sweep),
                           o.moveFrame, o.startX, o.startY, o.targetX, o.targetY, f32(o.moveTotal));
    s->x = pt.x, s->y = pt.y;
    return;
  }
  u8 on = 1;
  wave_end(o, &on, false);
  if (!on) o.waveKind = 0;
}

void wavy_step(EffectScriptWork* w, s32 n) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if (!o.wavyActive || !s) return;
  if (o.moveFrame < o.moveTotal) {
    if (o.swingFrame >= o.swingPeriod) o.swingFrame = 0;
    o.prevX = s->x, o.prevY = s->y;
    EffPoint pt{s->x, s->y};
    Y_ReWavyMovePos(&pt, 1, s8(o.moveMode), o.waveSide, o.waveAxis, o.waveAmp, s32(o.sweep), o.swingFrame, o.startX,
                    o.startY, o.targetX, o.targetY, f32(o.swingPeriod), f32(o.moveTotal), o.moveFrame);
    s->x = pt.x, s->y = pt.y;
    ++o.moveFrame;
    ++o.swingFrame;
    return;
  }
  wave_end(o, &o.wavyActive, true);
}

void shake_step(EffectScriptWork* w, s32 n) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if (!o.shakeActive || !s || !o.shakeWX || !o.shakeWY) return;
  if (o.shakePhase == 0) {
    o.shakeOffX = f32(o.shakeWX / 2 - EffRand() % o.shakeWX);
    o.shakeOffY = f32(o.shakeWY / 2 - EffRand() % o.shakeWY);
    s->x += o.shakeOffX, s->y += o.shakeOffY;
    o.shakePhase = 1;
  } else {
    s->x -= o.shakeOffX, s->y -= o.shakeOffY;
    o.shakePhase = 0;
  }
}

void depth_step(EffectScriptWork* w, s32 n) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if (!o.depthActive || !s) return;
  if (o.depthFrame < o.depthTotal) {
    s->depth = Y_ReTransModeAnalyze(s8(o.depthMode), o.depthTotal, o.depthFrame, f32(o.startDepth), f32(o.targetDepth));
    ++o.depthFrame;
    return;
  }
  if (!o.depthLoop) {
    o.depthActive = 0;
    s->depth = f32(o.targetDepth);
    return;
  }
  o.depthFrame = 0;
  if (o.depthLoopCount != -1 && o.depthLoopCounter >= o.depthLoopCount) {
    o.depthActive = 0;
    s->depth = f32(o.targetDepth);
  } else {
    ++o.depthLoopCounter;
  }
}

void phantom_step(EffectScriptWork* w, s32 n) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if (!o.phantomActive || !s || o.phantomSource >= EFF_OBJS) return;
  const EffIdObj& src = w->id[o.phantomSource];
  const s32 d = o.phantomDelay;
  auto late = [d](s32 f) { return f < d ? 0 : f - d; };
  const s32 ds = late(src.scaleFrame), df = late(src.fadeFrame), dm = late(src.moveFrame);
  o.prevSX = s->scaleX;
  s->scaleX = Y_ReTransModeAnalyze(s8(src.scaleMode), src.scaleTotal, ds, src.startSX, src.targetSX);
  s->scaleY = Y_ReTransModeAnalyze(s8(src.scaleMode), src.scaleTotal, ds, src.startSY, src.targetSY);
  for (s32 i = 0; i < 4; ++i) {
    auto ease = [&](u8 a, u8 b) {
      return Y_EffByte(Y_ReTransModeAnalyze(s8(src.fadeMode), src.fadeTotal, df, f32(a), f32(b)));
    };
    s->fade[i].a = ease(src.sA[i], src.tA[i]);
    s->colour[i].r = ease(src.sR[i], src.tR[i]);
    s->colour[i].g = ease(src.sG[i], src.tG[i]);
    s->colour[i].b = ease(src.sB[i], src.tB[i]);
  }
  // Coordinates that the source's wave move does not write keep the phantom's own.
  EffPoint pt{s->x, s->y};
  Y_ReAppointPosWaveMove(&pt, src.waveKind, s8(src.moveMode), src.waveSide, src.waveAxis, src.waveAmp,
                         s32(src.sweep), dm, src.startX, src.startY, src.targetX, src.targetY, f32(src.moveTotal));
  s->x = pt.x, s->y = pt.y;
}

void follow_step(EffectScriptWork* w, s32 n) {
  EffIdObj& o = w->id[n];
  BlbrdSprite* s = w->idSprite[n];
  if (!s) return;
  if (o.followActive && o.followSource < EFF_OBJS) {
    if (const BlbrdSprite* src = w->idSprite[o.followSource]) s->x = src->x + o.followX, s->y = src->y + o.followY;
  }
  if (o.chFollow && o.chSlot < EFF_CHOBJ) {
    const f32* p = H_GetPosPtrCharDisp(o.chSlot);
    if (p) s->x = p[0] + o.chOffX, s->y = p[1] + o.chOffY;
  }
}

}  // namespace

void Y_IDOBJ_MoveCom(EffectScriptWork* w, s32 n) { move_step(w, n, false); }
void Y_IDOBJ_FadeCom(EffectScriptWork* w, s32 n) { fade_step(w, n, false); }
void Y_IDOBJ_ScaleCom(EffectScriptWork* w, s32 n) { scale_step(w, n, false); }
void Y_IDOBJ_RotCom(EffectScriptWork* w, s32 n) { roll_step(w, n, false); }
void Y_IDOBJ_ImageCom(EffectScriptWork* w, s32 n) { trails_step(w, n, false); }

void Y_EffIdObjSound(EffectScriptWork* w, s32 n) { Y_EffSoundStep(w->id[n]); }

void Y_EffIdObjSceneStep(EffectScriptWork* w, s32 n) {
  EffIdObj& o = w->id[n];
  if (o.group == EFF_FREE && !w->idSprite[n]) return;
  move_step(w, n, true);
  fade_step(w, n, true);
  scale_step(w, n, true);
  roll_step(w, n, true);
  if (o.loopMove && w->idSprite[n]) o.prevX = w->idSprite[n]->x, o.prevY = w->idSprite[n]->y;
  revolution_step(w, n);
  wave_step(w, n);
  wavy_step(w, n);
  shake_step(w, n);
  depth_step(w, n);
  phantom_step(w, n);
  follow_step(w, n);
  trails_step(w, n, true);
  Y_EffIdObjSound(w, n);
}

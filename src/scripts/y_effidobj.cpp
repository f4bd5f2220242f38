// ID objects: the script's numbered 2D sprites, their "ID_OBJ" statement with its sub-commands, and
// their per-frame animation channels (the full set in scenes, a smaller one in the dungeon's work).
#include <cstring>

#include "adventure/h_chardisp.h"
#include "adventure/y_advse.h"
#include "core/h_snd.h"
#include "core/vosttask.h"
#include "scripts/y_effsub.h"
#include "ui2d/h_blbrd.h"

f32 Y_EffDraw(s16 min, s16 range) { return f32(min + (range > 0 ? EffRand() % range : 0)); }

bool Y_EffSubMatch(EffectScriptWork* w, const EffKeyword& key, const char* text, const char** end, char* name) {
  if (std::strncmp(text, key.word, size_t(key.length)) != 0) return false;
  w->cmd = text + key.length;
  if (end) *end = w->cmd;
  if (name) std::memcpy(name, key.word, size_t(key.length) + 1);
  return true;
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

// ---------------------------------------------------------------------------------------------
// The "ID_OBJ" statement's own sub-commands

namespace {

using IdSub = EffSub<EffIdObj>;

const f32 kZoomTarget[2] = {0.0f, 0.0f};

void id_x(IdSub& x) { x.o->targetX = f32(x.v[0]), x.o->startX = x.s->x, x.o->prevX = x.s->x = f32(x.v[0]); }
void id_y(IdSub& x) { x.o->targetY = f32(x.v[0]), x.o->startY = x.s->y, x.o->prevY = x.s->y = f32(x.v[0]); }

void id_depth(IdSub& x) {
  x.o->targetDepth = x.o->startDepth = x.v[0];
  if (x.s) x.s->depth = 300.0f + f32(x.v[0]);
}

void id_scale_x(IdSub& x) {
  const f32 f = f32(x.v[0]) / 10.0f;
  x.o->targetSX = f, x.o->startSX = x.s->scaleX, x.s->scaleX = x.o->prevSX = f;
}

void id_scale_y(IdSub& x) {
  const f32 f = f32(x.v[0]) / 10.0f;
  x.o->targetSY = f, x.o->startSY = x.s->scaleY, x.s->scaleY = x.o->prevSY = f;
}

// "FADE": a fade that runs once.
void id_fade(IdSub& x) {
  Y_EffFadeStart(*x.o, x.s, x.v);
  x.o->fadePingPong = x.o->fadeRestart = 0;
}

// "MOVE": from where the sprite stands to v[0], v[1] in v[2] frames of mode v[3].
void id_move(IdSub& x) {
  EffIdObj& o = *x.o;
  o.startX = x.s->x, o.startY = x.s->y;
  o.targetX = f32(x.v[0]), o.targetY = f32(x.v[1]);
  o.moveTotal = Y_EffCount16(x.v[2]);
  o.moveMode = Y_EffMode(x.v[3]);
  o.moveLength = x.v[2];
  o.moveFrame = 0, o.moveLoopCounter = 0;
  o.pingPong = o.random = 0;
  o.moveActive = 1;
}

// "R_MOVE": the sprite layer's loop move around v[0], v[1].
void id_loop_move(IdSub& x) {
  Y_EffEndSpriteProc(x.o->spriteProc, x.s);
  // The start angle (degrees) is kept in a signed 16-bit field: one past it is taken by whole turns
  // first, so that it starts the way asked (40000 as 40, not 24; 65626 as 106, not 90); one that
  // fits is kept as given.
  const s32 angle = x.v[3] < -0x8000 || x.v[3] > 0x7FFF ? x.v[3] % 360 : x.v[3];
  x.o->spriteProc =
      startH_LoopMoveBlbrd(nullptr, x.s, 0, f32(x.v[0]), f32(x.v[1]), x.v[4], s16(angle), f32(x.v[2]));
  x.o->loopMove = 1;
}

// "ROLL": from the sprite's angle to v[0] in v[1] frames.
void id_roll(IdSub& x) {
  EffIdObj& o = *x.o;
  o.startAngle = x.s->rotation;
  o.targetAngle = f32(x.v[0]);
  o.rollTotal = Y_EffCount16(x.v[1]);
  o.rollFrame = 0, o.rollLoopCount = 0, o.rollActive = 1;
}

// "ZOOM": the sprite layer's zoom from v[0], v[1] (tenths) to nothing in v[2] frames.
void id_zoom(IdSub& x) {
  EffIdObj& o = *x.o;
  o.zoomSX = f32(x.v[0]) / 10.0f, o.zoomSY = f32(x.v[1]) / 10.0f;
  x.s->scaleX = o.zoomSX, x.s->scaleY = o.zoomSY;
  o.zoomFrames = s16(x.v[2]);
  Y_EffEndSpriteProc(o.spriteProc, x.s);
  o.spriteProc = startH_ZoomBlbrd(nullptr, x.s, 0, kZoomTarget, x.v[2]);
}

// "IM_NUM": the after-images, made of the statement's group and animation, placed on the object.
void id_trails(IdSub& x) {
  if ((x.v[0] = Y_EffTrailNum(x.w)) < 0 || !x.o || !x.s) return;
  EffIdObj& o = *x.o;
  o.trailCount = s8(x.v[0]);
  for (s32 t = 0; t < x.v[0]; ++t) {
    EffTrail& tr = o.trail[t];
    if (!tr.sprite) tr.sprite = Y_EffNewSprite(x.grp, x.anim);
    if (!tr.sprite) break;
    tr.x = o.prevX, tr.y = o.prevY;
    tr.sprite->x = tr.x, tr.sprite->y = tr.y;
    tr.sprite->depth = x.s->depth + 1.0f + f32(t);
    tr.sa = o.targetSX, tr.sb = o.targetSY;
    tr.sprite->scaleY = tr.sa, tr.sprite->scaleX = tr.sb;
    tr.angle = o.prevAngle;
    tr.sprite->rotation = x.s->rotation;
  }
  o.trailsActive = 1;
}

// "COPY": another object's place, depth, colours, scale and angle.
void id_copy(IdSub& x) {
  const BlbrdSprite* ss = Y_EffCopyBegin(x, x.w->id, x.w->idSprite);
  if (!ss) return;
  EffIdObj& o = *x.o;
  BlbrdSprite* s = x.s;
  o.startX = s->x = ss->x, o.startY = s->y = ss->y;
  o.targetDepth = o.startDepth = Y_EffWhole(ss->depth);
  s->depth = f32(o.startDepth);
  for (s32 i = 0; i < 4; ++i) {
    o.sA[i] = s->fade[i].a = ss->fade[i].a;
    o.sR[i] = s->colour[i].r = ss->colour[i].r;
    o.sG[i] = s->colour[i].g = ss->colour[i].g;
    o.sB[i] = s->colour[i].b = ss->colour[i].b;
  }
  o.startSX = s->scaleX = ss->scaleX, o.startSY = s->scaleY = ss->scaleY;
  o.prevAngle = s->rotation = ss->rotation;
}

void id_angle(IdSub& x) { x.o->prevAngle = x.s->rotation = f32(x.v[0]); }

// "L_MOVE" and "NRL_MOVE" (Restart: each turn begins again from the start).
template <bool Restart>
void id_ping_pong(IdSub& x) {
  EffIdObj& o = *x.o;
  Y_EffPingPongMove(o, x.v, false, o.startX, o.startY, o.targetX, o.targetY);
  o.moveLength = x.v[4];
  o.random = 0;
  if (Restart) {
    o.restart = 1;
    x.s->x = o.startX, x.s->y = o.startY;
  }
}

void id_random_move(IdSub& x) {
  EffIdObj& o = *x.o;
  Y_EffPingPongMove(o, x.v, true, o.startX, o.startY, o.targetX, o.targetY);
}

void id_bgm_play(IdSub& x) {
  x.w->bgmNumber = u16(x.v[0]);
  ReqBgm(x.v[0]);
}

// "RRL_MOVE": round v[2], v[3] from v[0], v[1].
void id_revolve(IdSub& x) {
  EffIdObj& o = *x.o;
  o.startX = x.s->x = f32(x.v[0]), o.startY = x.s->y = f32(x.v[1]);
  o.targetX = f32(x.v[2]), o.targetY = f32(x.v[3]);
  // The sweep (degrees) is a 16-bit value: one past it is held, not wrapped (40000 would turn the
  // other way, 65536 not at all).
  o.sweep = f32(Y_EffCount16(x.v[4]));
  o.moveTotal = Y_EffCount16(x.v[5]);
  o.moveMode = Y_EffMode(x.v[6]);
  o.revLoopCount = Y_EffCount16(x.v[7]);
  o.moveFrame = 0, o.moveLoopCounter = 0, o.revolution = 1;
}

// "SMOVE" (Kind 1), "CMOVE" (Kind 2) and "SSMOVE" (Kind 0, the wavy move with its swing period).
template <s8 Kind>
void id_wave(IdSub& x) {
  const s32* v = x.v;
  // The axis is kept in a signed byte: one past it would wrap to another axis (257 to 1).
  if (v[7] < -0x80 || v[7] > 0x7F) {
    const char* tag = Kind == 1 ? "SMOVE" : Kind == 2 ? "CMOVE" : "SSMOVE";
    Y_EffTrace(x.w, "ID_OBJ %s on axis %d, which is no axis, not started\n", tag, v[7]);
    return;
  }
  EffIdObj& o = *x.o;
  o.startX = x.s->x = f32(v[0]), o.startY = x.s->y = f32(v[1]);
  o.targetX = f32(v[2]), o.targetY = f32(v[3]);
  // The amplitude is kept in a byte: a larger one is held to 255 and a negative one to 0.
  o.waveAmp = Y_EffByte(v[4]);
  // Side 0 swings one way and any other the other way: a side past the signed byte is held to it
  // (256 would be 0).
  o.waveSide = s8(v[5] < -0x80 ? -0x80 : v[5] > 0x7F ? 0x7F : v[5]);
  // The cycle count is a 16-bit value: one past it is held, not wrapped (65537 would be 1).
  o.sweep = f32(Y_EffCount16(v[6]));
  o.waveAxis = s8(v[7]);
  const s32 at2 = Kind == 0 ? 9 : 8;
  if (Kind == 0) o.swingPeriod = Y_EffCount16(v[8]);
  o.moveTotal = Y_EffCount16(v[at2]);
  o.moveMode = Y_EffMode(v[at2 + 1]);
  // SMOVE and SSMOVE count in a signed byte (-1 endless): a count past it is held, not wrapped (255
  // would loop for good, 256 not at all).
  const s32 loops = v[at2 + 2] < -0x80 ? -0x80 : v[at2 + 2] > 0x7F ? 0x7F : v[at2 + 2];
  o.waveLoopCount = Kind == 2 ? Y_EffCount16(v[at2 + 2]) : s16(loops);
  o.moveLength = v[at2];
  o.moveFrame = 0, o.waveLoopCounter = 0;
  if (Kind != 2) o.moveLoopCounter = 0;
  if (Kind == 0) {
    o.wavyActive = 1, o.waveKind = 0, o.swingFrame = 0;
  } else {
    o.waveKind = Kind;
  }
}

void id_depth_now(IdSub& x) { x.s->depth = f32(x.v[0]); }

// "PHANTOM": follows another object's scale, fade and wave move some frames late.
void id_phantom(IdSub& x) {
  if (x.v[0] < 0 || x.v[0] >= EFF_OBJS) {
    Y_EffTrace(x.w, "PHANTOM of %d, which is not an object\n", x.v[0]);
    return;
  }
  x.o->phantomSource = u8(x.v[0]);
  // The delay is kept in a byte: a longer one is held to 255 frames (256 would be none), a negative
  // one to none.
  x.o->phantomDelay = s16(Y_EffByte(x.v[1]));
  x.o->phantomActive = 1;
}

// "L_ROLL": a roll to v[0] in v[1] frames, v[2] times.
void id_loop_roll(IdSub& x) {
  EffIdObj& o = *x.o;
  o.startAngle = f32(Y_EffWhole(x.s->rotation));
  o.targetAngle = f32(x.v[0]);
  o.rollTotal = Y_EffCount16(x.v[1]);
  o.rollLoopCount = Y_EffCount16(x.v[2]);
  o.rollFrame = 0, o.rollLoopCounter = 0, o.rollActive = 1;
}

// "CHLK": follows a character picture's slot at an offset.
void id_char_link(IdSub& x) {
  if (x.v[0] < 0 || x.v[0] >= EFF_CHOBJ) {
    Y_EffTrace(x.w, "CHLK to picture slot %d (0 to %d)\n", x.v[0], EFF_CHOBJ - 1);
    return;
  }
  x.o->chSlot = u8(x.v[0]);
  x.o->chOffX = f32(x.v[1]), x.o->chOffY = f32(x.v[2]);
  x.o->chFollow = 1;
}

void id_play_mode(IdSub& x) {
  // The play mode is taken as a signed byte: one past it would be another mode (261 the texture).
  if (x.v[0] < -0x80 || x.v[0] > 0x7F)
    Y_EffTrace(x.w, "ID_OBJ CHANIME %d is not a play mode of -128 to 127\n", x.v[0]);
  else
    x.s->playMode = s8(x.v[0]);
}

// "L_DEPTH": the depth from v[0] to v[1] in v[2] frames of mode v[3], v[4] times.
void id_loop_depth(IdSub& x) {
  EffIdObj& o = *x.o;
  o.startDepth = x.v[0], o.targetDepth = x.v[1];
  o.depthTotal = Y_EffCount16(x.v[2]);
  o.depthMode = Y_EffMode(x.v[3]);
  o.depthLoopCount = Y_EffCount16(x.v[4]);
  o.depthLoop = 1, o.depthLoopCounter = 0, o.depthFrame = 0, o.depthActive = 1;
}

void id_shake(IdSub& x) {
  EffIdObj& o = *x.o;
  // Widths past 16 bits are held: wrapped, 65537 would shake by 1 and 40000 to one side only.
  o.shakeWX = Y_EffCount16(x.v[0]), o.shakeWY = Y_EffCount16(x.v[1]);
  o.shakeActive = x.v[0] != 0 && x.v[1] != 0;
  o.startX = x.s->x, o.startY = x.s->y;
  o.shakePhase = 0;
}

// "SAME": follows another object at an offset.
void id_same(IdSub& x) {
  if (x.v[0] < 0 || x.v[0] >= EFF_OBJS) {
    Y_EffTrace(x.w, "SAME as %d, which is not an object\n", x.v[0]);
    return;
  }
  x.o->followSource = u8(x.v[0]);
  x.o->followX = f32(x.v[1]), x.o->followY = f32(x.v[2]);
  x.o->followActive = 1;
}

using namespace effrow;
using O = EffIdObj;
// Row order is the matching order: the first word the text starts with is taken.
const EffSubCmd<O> kIdRows[31] = {
    // word              reads ends      needs   handler
    {EFF_KW("ID_OBJ"),    0, READS_ON, ANY,    nullptr},  // picks the object
    {EFF_KW("X"),         1, READS_ON, SPRITE, id_x},
    {EFF_KW("Y"),         1, READS_ON, SPRITE, id_y},
    {EFF_KW("DEPTH"),     1, READS_ON, OBJ,    id_depth},
    {EFF_KW("SCALE_X"),   1, READS_ON, SPRITE, id_scale_x},
    {EFF_KW("SCALE_Y"),   1, READS_ON, SPRITE, id_scale_y},
    {EFF_KW("FADE"),      6, ENDS,     SPRITE, id_fade},
    {EFF_KW("MOVE"),      4, ENDS,     SPRITE, id_move},
    {EFF_KW("R_MOVE"),    5, ENDS,     SPRITE, id_loop_move},
    {EFF_KW("ROLL"),      2, ENDS,     SPRITE, id_roll},
    {EFF_KW("ZOOM"),      3, ENDS,     SPRITE, id_zoom},
    {EFF_KW("IM_NUM"),    0, READS_ON, ANY,    id_trails},
    {EFF_KW("COPY"),      0, READS_ON, ANY,    id_copy},
    {EFF_KW("S_ROLL"),    1, READS_ON, SPRITE, id_angle},
    {EFF_KW("L_MOVE"),    7, ENDS,     SPRITE, id_ping_pong<false>},
    {EFF_KW("RL_MOVE"),  11, ENDS,     SPRITE, id_random_move},
    {EFF_KW("BGM_PLAY"),  1, ENDS,     ANY,    id_bgm_play},
    {EFF_KW("BGM_STOP"),  0, ENDS,     ANY,    Y_EffSubBgmStop<O>},
    {EFF_KW("NRL_MOVE"),  7, ENDS,     SPRITE, id_ping_pong<true>},
    {EFF_KW("RRL_MOVE"),  8, ENDS,     SPRITE, id_revolve},
    {EFF_KW("SMOVE"),    11, ENDS,     SPRITE, id_wave<1>},
    {EFF_KW("CMOVE"),    11, ENDS,     SPRITE, id_wave<2>},
    {EFF_KW("COMDEPTH"),  1, ENDS,     SPRITE, id_depth_now},
    {EFF_KW("PHANTOM"),   2, ENDS,     OBJ,    id_phantom},
    {EFF_KW("L_ROLL"),    3, ENDS,     SPRITE, id_loop_roll},
    {EFF_KW("CHLK"),      3, ENDS,     OBJ,    id_char_link},
    {EFF_KW("CHANIME"),   1, ENDS,     SPRITE, id_play_mode},
    {EFF_KW("L_DEPTH"),   5, ENDS,     OBJ,    id_loop_depth},
    {EFF_KW("SSMOVE"),   12, ENDS,     SPRITE, id_wave<0>},
    {EFF_KW("SHAKE"),     2, ENDS,     SPRITE, id_shake},
    {EFF_KW("SAME"),      3, ENDS,     OBJ,    id_same},
};

EffIdObj* id_rec(EffectScriptWork* w, s32 n) { return &w->id[n]; }
BlbrdSprite** id_sprite(EffectScriptWork* w, s32 n) { return &w->idSprite[n]; }
const EffObjKind<EffIdObj> kIdKind{"ID_OBJ", "an object", EFF_OBJS, kIdRows, 31, kEffSpriteRows<O>, 16,
                                   id_rec, id_sprite};

}  // namespace

s32 GetIDObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* name) {
  return Y_EffSubLookup(w, kIdKind, text, end, name);
}

void Y_ADV_EFFCMDFUNC_IDOBJ_EFFECT(EffectScriptWork* w, u8 step) { Y_EffRunStatement(w, step, kIdKind); }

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
    Y_EffRandomTurn(o, o.startX, o.startY, o.targetX, o.targetY);
  } else if (o.pingPong) {
    if (Y_EffPingPongTurn(o)) {
      o.targetX = oldX, o.targetY = oldY;
      o.targetDepth = oldDepth;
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

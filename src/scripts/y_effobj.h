// Helpers shared by the object statements of the effect scripts.
#pragma once
#include "scripts/y_effscript.h"
#include "ui2d/h_blbrd.h"

// A float value as a colour byte (limited to 0-255).
u8 Y_EffByte(f32 v);
// A float value's whole part (truncated), held to the range of s32 and 0 for not-a-number: script
// values near the ends of that range round to floats just past them.
s32 Y_EffWhole(f32 v);
// The sprite's play mode for an "A_TYPE" code (1 and unknown codes leave it).
void Y_EffPlayMode(BlbrdSprite* s, u8 code);
// A new sprite of a loaded group, invisible (its four alphas 0); null when the group is not in.
BlbrdSprite* Y_EffNewSprite(s32 group, s32 anim);

// Minimum + rand() mod range; a range of 0 or less adds nothing.
f32 Y_EffDraw(s16 min, s16 range);

// ---- statements and channels shared by the ID objects and the link objects (same field names in both records) ----
#include <cstring>

#include "adventure/y_advse.h"
#include "core/vosttask.h"

// "OBJ_FREE" and "LK_FREE": frees the numbered object with destroy (tag and what name them in a trace).
void Y_EffObjFree(EffectScriptWork* w, void (*destroy)(EffectScriptWork*, s32), const char* tag, const char* what);
// "IM_NUM": the number of after-images, or -1 (traced) when it is not 0 to the most an object has.
s32 Y_EffTrailNum(EffectScriptWork* w);

// Ends the sprite layer's loop move or zoom that an object started on its sprite, while it runs: one
// that has ended gave its record back, which a later process (another object's) may have been given.
inline void Y_EffEndSpriteProc(ProcessRecord*& p, const BlbrdSprite* sprite) {
  if (p && sprite && H_BlbrdEffectSprite(p) == sprite) killProcess(p);
  p = nullptr;
}

// Frees an object's sprite layer process, after-images and sprite, and clears its record.
template <class O>
void Y_EffObjRelease(O& o, BlbrdSprite*& sprite) {
  // The sprite layer's loop move or zoom writes the sprite every frame: it goes first.
  Y_EffEndSpriteProc(o.spriteProc, sprite);
  for (EffTrail& t : o.trail)
    if (t.sprite) H_DestroyBlbrd(t.sprite);
  if (sprite) H_DestroyBlbrd(sprite);
  sprite = nullptr;
  std::memset(&o, 0, sizeof o);
  o.group = EFF_FREE;
}

// Start and target colours of a fade on all four corners: from colour c1 (or the sprite's corners
// when c1 is null) to colour c2 (red, green, blue, alpha).
template <class O>
void Y_EffFadeSet(O& o, const BlbrdSprite* s, const s32* c1, const s32* c2) {
  for (s32 i = 0; i < 4; ++i) {
    o.sR[i] = c1 ? Y_EffByte(c1[0]) : s->colour[i].r;
    o.sG[i] = c1 ? Y_EffByte(c1[1]) : s->colour[i].g;
    o.sB[i] = c1 ? Y_EffByte(c1[2]) : s->colour[i].b;
    o.sA[i] = c1 ? Y_EffByte(c1[3]) : s->fade[i].a;
    o.tR[i] = Y_EffByte(c2[0]), o.tG[i] = Y_EffByte(c2[1]), o.tB[i] = Y_EffByte(c2[2]);
    o.tA[i] = Y_EffByte(c2[3]);
  }
}

// "RED" "GREEN" "BLUE" "ALPHA" (which 0-3): target, start and sprite take the value on all corners.
template <class O>
void Y_EffSetColour(O& o, BlbrdSprite* s, s32 which, u8 v) {
  for (s32 i = 0; i < 4; ++i) {
    if (which == 0) o.tR[i] = o.sR[i] = s->colour[i].r = v;
    if (which == 1) o.tG[i] = o.sG[i] = s->colour[i].g = v;
    if (which == 2) o.tB[i] = o.sB[i] = s->colour[i].b = v;
    if (which == 3) o.tA[i] = o.sA[i] = s->fade[i].a = v;
  }
}

// "L_FADE" and "NRL_FADE": v holds colour 1, colour 2, frames, mode and count.
template <class O>
void Y_EffLoopFade(O& o, BlbrdSprite* s, const s32* v, bool restart) {
  Y_EffFadeSet(o, s, v, v + 4);
  o.fadeTotal = Y_EffCount16(v[8]);
  o.fadeMode = Y_EffMode(v[9]);
  o.fadeLoopCount = Y_EffCount16(v[10]);
  o.fadeLoopCounter = 0;
  o.fadePingPong = 1;
  o.fadeRestart = restart;
  o.fadeFrame = 0;
  o.fadeActive = 1;
}

// "L_SCALEXY" and "NRL_SCALEXY": v holds the start and target scales (tenths), frames, mode, count.
template <class O>
void Y_EffLoopScale(O& o, const s32* v, bool restart) {
  o.startSX = f32(v[0]) / 10.0f, o.startSY = f32(v[1]) / 10.0f;
  o.targetSX = f32(v[2]) / 10.0f, o.targetSY = f32(v[3]) / 10.0f;
  o.scaleTotal = Y_EffCount16(v[4]);
  o.scaleMode = Y_EffMode(v[5]);
  o.scaleLoopCount = Y_EffCount16(v[6]);
  o.scaleLoopCounter = 0;
  o.scalePingPong = 1;
  if (restart) o.scaleRestart = 1;
  o.scaleFrame = 0;
  o.scaleActive = 1;
}

// "FADE": from the sprite's colours to colour v[0-3] in v[4] frames of mode v[5].
template <class O>
void Y_EffFadeStart(O& o, const BlbrdSprite* s, const s32* v) {
  Y_EffFadeSet(o, s, nullptr, v);
  o.fadeTotal = Y_EffCount16(v[4]);
  o.fadeMode = Y_EffMode(v[5]);
  o.fadeFrame = 0;
  o.fadeActive = 1;
}

// "SCALEXY": from the sprite's scale to v[0], v[1] (tenths) in v[2] frames of mode v[3].
template <class O>
void Y_EffScaleStart(O& o, const BlbrdSprite* s, const s32* v) {
  o.targetSX = f32(v[0]) / 10.0f, o.targetSY = f32(v[1]) / 10.0f;
  o.startSX = s->scaleX, o.startSY = s->scaleY;
  o.scaleTotal = Y_EffCount16(v[2]);
  o.scaleMode = Y_EffMode(v[3]);
  o.scaleFrame = 0;
  o.scaleActive = 1;
}

// One frame of a move of the sprite between the given ends; false once the move has run its frames.
template <class O>
bool Y_EffMoveFrame(O& o, BlbrdSprite* s, f32 startX, f32 startY, f32 targetX, f32 targetY) {
  if (o.moveFrame < o.moveTotal) {
    ++o.moveFrame;
    if (targetX != startX) {
      o.prevX = s->x;
      s->x = Y_ReTransModeAnalyze(s8(o.moveMode), o.moveTotal, o.moveFrame, startX, targetX);
    }
    if (targetY != startY) {
      o.prevY = s->y;
      s->y = Y_ReTransModeAnalyze(s8(o.moveMode), o.moveTotal, o.moveFrame, startY, targetY);
    }
  }
  return o.moveFrame < o.moveTotal;
}

// A random move's new ends, drawn from the object's four (minimum, range) pairs.
template <class O>
void Y_EffRandomEnds(const O& o, f32& startX, f32& startY, f32& targetX, f32& targetY) {
  startX = Y_EffDraw(o.rnd[0], o.rnd[1]);
  startY = Y_EffDraw(o.rnd[2], o.rnd[3]);
  targetX = Y_EffDraw(o.rnd[4], o.rnd[5]);
  targetY = Y_EffDraw(o.rnd[6], o.rnd[7]);
}

// The next turn of a random move that has run its frames: new ends drawn and the frame back to 0;
// after its count of turns the move stops.
template <class O>
void Y_EffRandomTurn(O& o, f32& startX, f32& startY, f32& targetX, f32& targetY) {
  Y_EffRandomEnds(o, startX, startY, targetX, targetY);
  o.moveFrame = 0;
  ++o.moveLoopCounter;
  if (o.moveLoopCount != -1 && o.moveLoopCounter >= o.moveLoopCount) o.moveActive = o.pingPong = o.random = 0;
}

// The next turn of a ping-pong move that has run its frames: true while turns are left (the frame
// back to 0, the caller turning the ends round), false once its count is done (the move stops).
template <class O>
bool Y_EffPingPongTurn(O& o) {
  ++o.moveLoopCounter;
  if (o.moveLoopCount != -1 && o.moveLoopCounter >= o.moveLoopCount) {
    o.moveActive = o.pingPong = 0;
    return false;
  }
  o.moveFrame = 0;
  return true;
}

// "L_MOVE" and "RL_MOVE" (random): a ping-pong move between the given ends, v[4-6] holding frames,
// mode and count; a random one draws its ends from the pairs in v[0-7] (its frames, mode and count
// in v[8-10]) and is marked random.
template <class O>
void Y_EffPingPongMove(O& o, const s32* v, bool random, f32& startX, f32& startY, f32& targetX, f32& targetY) {
  if (random) {
    for (s32 i = 0; i < 8; ++i) o.rnd[i] = s16(v[i]);
    Y_EffRandomEnds(o, startX, startY, targetX, targetY);
    o.random = 1;
    v += 4;
  } else {
    startX = f32(v[0]), startY = f32(v[1]);
    targetX = f32(v[2]), targetY = f32(v[3]);
  }
  o.moveTotal = Y_EffCount16(v[4]);
  o.moveMode = Y_EffMode(v[5]);
  o.moveLoopCount = Y_EffCount16(v[6]);
  o.moveLoopCounter = 0;
  o.moveFrame = 0;
  o.pingPong = 1;
  o.moveActive = 1;
}

// The delayed sound and the sound stop.
template <class O>
void Y_EffSoundStep(O& o) {
  if (o.sePending) {
    if (o.seCounter < o.seDelay) {
      ++o.seCounter;
    } else {
      Y_AdvSePlay(o.seNumber);
      o.sePending = 0;
    }
  }
  if (o.seStop) {
    Y_AdvSeStop(o.seNumber);
    o.seStop = 0;
  }
}

// One fade step. frameFirst: the frame goes up before the colours are computed (the link's and the
// dungeon's fade); restartOn: "NRL_FADE" begins each turn again from its start colour (scenes); an
// endless ping-pong begins each turn at frame 1 when the frame goes up after the colours.
template <class O>
void Y_EffFadeChannel(O& o, BlbrdSprite* s, bool frameFirst, bool restartOn) {
  if (o.fadeActive != 1 || !s) return;
  if (o.fadeFrame < o.fadeTotal) {
    if (frameFirst) ++o.fadeFrame;
    for (s32 i = 0; i < 4; ++i) {
      auto ease = [&](u8 a, u8 b) {
        return Y_EffByte(Y_ReTransModeAnalyze(s8(o.fadeMode), o.fadeTotal, o.fadeFrame, f32(a), f32(b)));
      };
      if (o.sA[i] != o.tA[i]) s->fade[i].a = ease(o.sA[i], o.tA[i]);
      if (o.sR[i] != o.tR[i]) s->colour[i].r = ease(o.sR[i], o.tR[i]);
      if (o.sG[i] != o.tG[i]) s->colour[i].g = ease(o.sG[i], o.tG[i]);
      if (o.sB[i] != o.tB[i]) s->colour[i].b = ease(o.sB[i], o.tB[i]);
    }
    if (!frameFirst) ++o.fadeFrame;
    if (!frameFirst || o.fadeFrame < o.fadeTotal) return;
  }
  if (restartOn && o.fadeRestart) {
    o.fadeFrame = 0;
    ++o.fadeLoopCounter;
    if (o.fadeLoopCount != -1 && o.fadeLoopCounter >= o.fadeLoopCount) o.fadeRestart = o.fadeActive = o.fadePingPong = 0;
    return;
  }
  u8 oA[4], oR[4], oG[4], oB[4];
  for (s32 i = 0; i < 4; ++i) {
    oA[i] = o.sA[i], oR[i] = o.sR[i], oG[i] = o.sG[i], oB[i] = o.sB[i];
    s->fade[i].a = o.sA[i] = o.tA[i];
    s->colour[i].r = o.sR[i] = o.tR[i];
    s->colour[i].g = o.sG[i] = o.tG[i];
    s->colour[i].b = o.sB[i] = o.tB[i];
  }
  if (!o.fadePingPong) {
    o.fadeActive = 0;
    return;
  }
  ++o.fadeLoopCounter;
  if (o.fadeLoopCount != -1 && o.fadeLoopCounter >= o.fadeLoopCount) {
    o.fadeActive = o.fadePingPong = 0;
    return;
  }
  std::memcpy(o.tA, oA, 4), std::memcpy(o.tR, oR, 4), std::memcpy(o.tG, oG, 4), std::memcpy(o.tB, oB, 4);
  o.fadeFrame = !frameFirst && o.fadeLoopCount == -1 ? 1 : 0;
}

// One scale step (the frame goes up first). restartOn: "NRL_SCALEXY" begins each turn again (scenes),
// the sprite taking the target at each end when restartTakesTarget; an endless ping-pong begins each
// turn at frame 1 when endlessFromOne.
template <class O>
void Y_EffScaleChannel(O& o, BlbrdSprite* s, bool restartOn, bool restartTakesTarget, bool endlessFromOne) {
  if (o.scaleActive != 1 || !s) return;
  if (o.scaleFrame < o.scaleTotal) {
    ++o.scaleFrame;
    if (o.targetSX != o.startSX) {
      o.prevSX = s->scaleX;
      s->scaleX = Y_ReTransModeAnalyze(s8(o.scaleMode), o.scaleTotal, o.scaleFrame, o.startSX, o.targetSX);
    }
    if (o.targetSY != o.startSY) {
      o.prevSY = s->scaleY;
      s->scaleY = Y_ReTransModeAnalyze(s8(o.scaleMode), o.scaleTotal, o.scaleFrame, o.startSY, o.targetSY);
    }
  }
  if (o.scaleFrame < o.scaleTotal) return;
  o.prevSX = o.targetSX, o.prevSY = o.targetSY;
  if (restartOn && o.scaleRestart) {
    if (restartTakesTarget) s->scaleX = o.targetSX, s->scaleY = o.targetSY;
    o.scaleFrame = 0;
    ++o.scaleLoopCounter;
    if (o.scaleLoopCount != -1 && o.scaleLoopCounter >= o.scaleLoopCount)
      o.scaleActive = o.scalePingPong = o.scaleRestart = 0;
    return;
  }
  const f32 ox = o.startSX, oy = o.startSY;
  s->scaleX = o.startSX = o.targetSX;
  s->scaleY = o.startSY = o.targetSY;
  if (!o.scalePingPong) {
    o.scaleActive = 0;
    return;
  }
  ++o.scaleLoopCounter;
  if (o.scaleLoopCount == -1 || o.scaleLoopCounter < o.scaleLoopCount) {
    o.targetSX = ox, o.targetSY = oy;
    o.scaleFrame = endlessFromOne && o.scaleLoopCount == -1 ? 1 : 0;
  } else {
    o.scaleActive = o.scalePingPong = 0;
  }
}

// The after-images: each shows its predecessor one frame late, trail 0 the object's previous
// position, scale and the given angle; the alphas (and, with fadeColours, the colours too) fall off
// along the trail.
template <class O>
void Y_EffTrailChannel(O& o, const BlbrdSprite* s, f32 angle0, bool fadeColours) {
  if (o.trailsActive != 1 || !s || o.trailCount <= 0) return;
  const s32 count = o.trailCount > EFF_TRAILS ? EFF_TRAILS : o.trailCount;
  EffTrail kept[EFF_TRAILS] = {};
  for (s32 k = 0; k < count; ++k) {
    EffTrail& t = o.trail[k];
    if (!t.sprite) continue;
    BlbrdSprite* ts = t.sprite;
    kept[k] = {ts, ts->x, ts->y, ts->scaleY, ts->scaleX, ts->rotation};
    t.x = ts->x, t.y = ts->y, t.sa = ts->scaleY, t.sb = ts->scaleX, t.angle = ts->rotation;
    if (k == 0) {
      ts->x = o.prevX, ts->y = o.prevY;
      ts->rotation = angle0;
      ts->scaleY = o.prevSX, ts->scaleX = o.prevSY;
    } else {
      ts->x = kept[k - 1].x, ts->y = kept[k - 1].y;
      ts->scaleY = kept[k - 1].sa, ts->scaleX = kept[k - 1].sb;
      ts->rotation = kept[k - 1].angle;
    }
    for (s32 i = 0; i < 4; ++i) {
      ts->fade[i].a = u8((s->fade[i].a / count) * (count - k));
      if (fadeColours) {
        ts->colour[i].r = u8((s->colour[i].r / count) * (count - k));
        ts->colour[i].g = u8((s->colour[i].g / count) * (count - k));
        ts->colour[i].b = u8((s->colour[i].b / count) * (count - k));
      } else {
        ts->colour[i].r = s->colour[i].r, ts->colour[i].g = s->colour[i].g, ts->colour[i].b = s->colour[i].b;
      }
    }
  }
}

// Character-picture objects of the effect scripts: "CH_OBJ" loads a character's picture into one of
// the scene's eleven picture slots, colours, places, shows, fades, shakes, zooms and moves it;
// "CH_FREE" releases the slot. The slot step runs in the scene's object pass.
#include "adventure/h_chardisp.h"
#include "core/vosttask.h"
#include "scripts/y_effsub.h"

namespace {

// Ends the fade or zoom a slot's statements started, while it is still that slot's (slotOf tells):
// a new one in its place would otherwise run on beside it, both writing the picture's alpha or
// scale. One that has ended gave its record back, which a later process may have been given.
void end_slot_proc(ProcessRecord*& p, s32 slot, s32 (*slotOf)(ProcessRecord*)) {
  if (p && slotOf(p) == slot) killProcess(p);
  p = nullptr;
}

using ChSub = EffSub<EffChObj>;

// "NUM" and "POSE" (Pose): the character and pose READ loads.
template <bool Pose>
void ch_pick(ChSub& x) {
  EffChObj* c = x.o;
  // The character and pose are kept in bytes: a number past them would read another picture (NUM 261
  // character 5). Such a number is refused and leaves none chosen, so that READ reads neither that
  // picture nor the one chosen before.
  const bool fits = x.v[0] >= 0 && x.v[0] <= 0xFF;
  if (!fits)
    Y_EffTrace(x.w, "CH_OBJ %s %d is not a %s of 0 to 255\n", Pose ? "POSE" : "NUM", x.v[0],
               Pose ? "pose" : "character");
  (Pose ? c->noPose : c->noCharacter) = fits ? 0 : 1;
  if (fits) (Pose ? c->pose : c->character) = u8(x.v[0]);
}

void ch_depth(ChSub& x) {
  // The depth is taken whole, as an ID object's is: its 16-bit record is held, not wrapped.
  x.o->depth = Y_EffCount16(x.v[0]);
  if (f32* d = H_GetDepthPtrCharDisp(x.cur)) *d = 300.0f + f32(x.v[0]);
}

template <u8 EffChObj::*Channel>
void ch_colour(ChSub& x) {
  x.o->*Channel = Y_EffByte(x.v[0]);
}

// "READ": loads the chosen picture into the slot, shown v[0] frames.
void ch_read(ChSub& x) {
  EffChObj* c = x.o;
  const s32 cur = x.cur;
  if (c->noCharacter || c->noPose) {
    Y_EffTrace(x.w, "CH_OBJ %d READ with no character or pose chosen, nothing read\n", cur);
    return;
  }
  c->showFrames = Y_EffFramesU16(x.v[0]);
  H_ReadCharDisp(cur, c->character, c->pose);
  c->slot = u8(cur);
  c->state = 1;
  Y_CompulsionPosPtrCharDisp(cur);
  H_SetRasterCharDisp(cur, 0, 0.0f, 1.0f);
  H_SetRGBCharDisp(cur, c->r, c->g, c->b);
}

// The display mode is kept in a byte: one past it is no mode, not another (257 would blur as 1).
void ch_disp(ChSub& x) { x.o->disp = Y_EffMode(x.v[0]), x.o->state = 3; }

void ch_raster(ChSub& x) { H_SetRasterCharDisp(x.cur, x.v[0], f32(x.v[1]), f32(x.v[2])); }

// "FADE": shows the picture in its display mode and fades it in (v[0] not 0) or out over v[1] frames.
void ch_fade(ChSub& x) {
  EffChObj* c = x.o;
  H_DispCharDisp(x.cur, c->disp);
  end_slot_proc(c->fadeProc, x.cur, H_FadeSlotCharDisp);
  c->fadeProc = startH_FadeCharDisp(nullptr, x.cur, x.v[0] != 0 ? 1 : 0, x.v[1]);
  c->state = 6;
}

// "SHAKE": the picture shaken v[0] wide for v[1] frames (none when either is 0 or less).
void ch_shake(ChSub& x) {
  EffChObj* c = x.o;
  if (c->shakeProc && existProcess(c->shakeProc)) killProcess(c->shakeProc);
  c->shakeProc = nullptr;
  Y_CompulsionPosPtrCharDisp(x.cur);
  if (x.v[0] > 0 && x.v[1] > 0) {
    c->shakeProc = startH_ShakeCharDisp(nullptr, x.cur, x.v[0], x.v[1]);
    c->shake = 1;
  } else {
    c->shake = 0;
  }
}

void ch_zoom(ChSub& x) {
  end_slot_proc(x.o->zoomProc, x.cur, H_ZoomSlotCharDisp);
  x.o->zoomProc = startH_ZoomCharDisp(nullptr, x.cur, x.v[2], f32(x.v[0]), f32(x.v[1]));
}

void ch_move(ChSub& x) {
  EffChObj* c = x.o;
  c->moveX = f32(x.v[0]), c->moveY = f32(x.v[1]);
  c->moveFrames = Y_EffFramesU16(x.v[2]);
  c->moveCounter = 0, c->moveActive = 1;
}

using namespace effrow;
// Row order is the matching order: the first word the text starts with is taken.
const EffSubCmd<EffChObj> kChRows[16] = {
    // word             reads ends      needs handler
    {EFF_KW("CH_OBJ"),   0, READS_ON, ANY, nullptr},  // picks the slot
    {EFF_KW("SET{"),     0, READS_ON, ANY, nullptr},
    {EFF_KW("NUM"),      1, READS_ON, OBJ, ch_pick<false>},
    {EFF_KW("POSE"),     1, READS_ON, OBJ, ch_pick<true>},
    {EFF_KW("DEPTH"),    1, READS_ON, OBJ, ch_depth},
    {EFF_KW("SETEND}"),  0, ENDS,     ANY, nullptr},
    {EFF_KW("RED"),      1, READS_ON, OBJ, ch_colour<&EffChObj::r>},
    {EFF_KW("GREEN"),    1, READS_ON, OBJ, ch_colour<&EffChObj::g>},
    {EFF_KW("BLUE"),     1, READS_ON, OBJ, ch_colour<&EffChObj::b>},
    {EFF_KW("READ"),     1, ENDS,     OBJ, ch_read},
    {EFF_KW("DISP"),     1, ENDS,     OBJ, ch_disp},
    {EFF_KW("RASTER"),   3, ENDS,     OBJ, ch_raster},
    {EFF_KW("FADE"),     2, ENDS,     OBJ, ch_fade},
    {EFF_KW("SHAKE"),    2, ENDS,     OBJ, ch_shake},
    {EFF_KW("ZOOM"),     3, ENDS,     OBJ, ch_zoom},
    {EFF_KW("MOVE"),     3, ENDS,     OBJ, ch_move},
};

EffChObj* ch_rec(EffectScriptWork* w, s32 n) { return &w->ch[n]; }
const EffObjKind<EffChObj> kChKind{"CH_OBJ", "a picture slot", EFF_CHOBJ, kChRows, 16, nullptr, 0, ch_rec, nullptr};

}  // namespace

s32 GetChObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* copy) {
  return Y_EffSubLookup(w, kChKind, text, end, copy);
}

void Y_ADV_EFFCMDFUNC_CHOBJ_EFFECT(EffectScriptWork* w, u8 step) { Y_EffRunStatement(w, step, kChKind); }

void Y_ADV_EFFCMDFUNC_CHOBJ_FREE(EffectScriptWork* w, u8) {
  const s32 n = Y_EffNum(w);
  if (n >= 0 && n < EFF_CHOBJ) {
    // What the slot's statements started on it goes with it, or it would fade, scale or shake the
    // next picture read into the slot.
    EffChObj& c = w->ch[n];
    end_slot_proc(c.fadeProc, n, H_FadeSlotCharDisp);
    end_slot_proc(c.zoomProc, n, H_ZoomSlotCharDisp);
    if (c.shakeProc && existProcess(c.shakeProc)) killProcess(c.shakeProc);
    c.shakeProc = nullptr;
    c.shake = 0;
    H_ReleaseCharDisp(n);
    w->ch[n].state = 0;
    w->ch[n].moveActive = 0;
  } else {
    Y_EffTrace(w, "CH_FREE %d is not a picture slot (0 to %d)\n", n, EFF_CHOBJ - 1);
  }
  Y_EffFinish(w);
}

void Y_EffChObjStep(EffectScriptWork* w) {
  for (s32 i = 0; i < EFF_CHOBJ; ++i) {
    EffChObj& c = w->ch[i];
    if (c.state == 1) {
      c.state = 2;
    } else if (c.state == 3 && H_ReadSyncDispCharDisp(i)) {
      H_DispCharDisp(i, c.disp);
      end_slot_proc(c.fadeProc, i, H_FadeSlotCharDisp);
      c.fadeProc = startH_FadeCharDisp(nullptr, i, 0, c.showFrames);
      c.state = 4;
    }
    if (c.shake == 1) c.shake = 2;
    if (c.moveActive) {
      f32* p = H_GetPosPtrCharDisp(i);
      // A move of no frames stands at its end.
      if (p && c.moveFrames) {
        p[0] = c.moveX * f32(c.moveCounter) / f32(c.moveFrames);
        p[1] = c.moveY * f32(c.moveCounter) / f32(c.moveFrames);
      } else if (p) {
        p[0] = c.moveX, p[1] = c.moveY;
      }
      if (c.moveCounter >= c.moveFrames)
        c.moveActive = 0;
      else
        ++c.moveCounter;
    }
  }
}

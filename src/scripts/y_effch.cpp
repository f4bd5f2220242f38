// Character-picture objects of the effect scripts: "CH_OBJ" loads a character's picture into one of
// the scene's eleven picture slots, colours, places, shows, fades, shakes, zooms and moves it;
// "CH_FREE" releases the slot. The slot step runs in the scene's object pass.
#include "adventure/h_chardisp.h"
#include "core/vosttask.h"
#include "scripts/y_effobj.h"

namespace {

#define KW(s) {s, s32(sizeof(s) - 1)}
const EffKeyword ChObjEffectCommand[16] = {
    KW("CH_OBJ"), KW("SET{"), KW("NUM"),  KW("POSE"),   KW("DEPTH"), KW("SETEND}"), KW("RED"),   KW("GREEN"),
    KW("BLUE"),   KW("READ"), KW("DISP"), KW("RASTER"), KW("FADE"),  KW("SHAKE"),   KW("ZOOM"),  KW("MOVE"),
};
#undef KW

// Ends the fade or zoom a slot's statements started, while it is still that slot's (slotOf tells):
// a new one in its place would otherwise run on beside it, both writing the picture's alpha or
// scale. One that has ended gave its record back, which a later process may have been given.
void end_slot_proc(ProcessRecord*& p, s32 slot, s32 (*slotOf)(ProcessRecord*)) {
  if (p && slotOf(p) == slot) killProcess(p);
  p = nullptr;
}

}  // namespace

s32 GetChObjEffectCommand(EffectScriptWork* w, const char* text, const char** end, char* copy) {
  return Y_EffSubLookup(w, ChObjEffectCommand, 16, text, end, copy);
}

void Y_ADV_EFFCMDFUNC_CHOBJ_EFFECT(EffectScriptWork* w, u8 step) {
  s32 v[3];
  auto sub = [&](s32 k, s32 cur, bool& done) {
    EffChObj* c = cur >= 0 ? &w->ch[cur] : nullptr;
    switch (k) {
      case 1: break;
      case 2:
      case 3: {
        v[0] = Y_EffNum(w);
        if (!c) break;
        // The character and pose are kept in bytes: a number past them would read another picture (NUM
        // 261 character 5). Such a number is refused and leaves none chosen, so that READ reads neither
        // that picture nor the one chosen before.
        const bool fits = v[0] >= 0 && v[0] <= 0xFF;
        if (!fits)
          Y_EffTrace(w, "CH_OBJ %s %d is not a %s of 0 to 255\n", k == 2 ? "NUM" : "POSE", v[0],
                     k == 2 ? "character" : "pose");
        (k == 2 ? c->noCharacter : c->noPose) = fits ? 0 : 1;
        if (fits) (k == 2 ? c->character : c->pose) = u8(v[0]);
        break;
      }
      case 4:
        v[0] = Y_EffNum(w);
        if (c) {
          // The depth is taken whole, as an ID object's is: its 16-bit record is held, not wrapped.
          c->depth = Y_EffCount16(v[0]);
          if (f32* d = H_GetDepthPtrCharDisp(cur)) *d = 300.0f + f32(v[0]);
        }
        break;
      case 5: done = true; break;
      case 6:
      case 7:
      case 8:
        v[0] = Y_EffNum(w);
        if (c) (k == 6 ? c->r : k == 7 ? c->g : c->b) = Y_EffByte(v[0]);
        break;
      case 9:
        v[0] = Y_EffNum(w);
        done = true;
        if (c && (c->noCharacter || c->noPose)) {
          Y_EffTrace(w, "CH_OBJ %d READ with no character or pose chosen, nothing read\n", cur);
        } else if (c) {
          c->showFrames = Y_EffFramesU16(v[0]);
          H_ReadCharDisp(cur, c->character, c->pose);
          c->slot = u8(cur);
          c->state = 1;
          Y_CompulsionPosPtrCharDisp(cur);
          H_SetRasterCharDisp(cur, 0, 0.0f, 1.0f);
          H_SetRGBCharDisp(cur, c->r, c->g, c->b);
        }
        break;
      case 10:
        v[0] = Y_EffNum(w);
        done = true;
        // The display mode is kept in a byte: one past it is no mode, not another (257 would blur as 1).
        if (c) c->disp = Y_EffMode(v[0]), c->state = 3;
        break;
      case 11:
        Y_EffNums(w, v, 3);
        done = true;
        if (c) H_SetRasterCharDisp(cur, v[0], f32(v[1]), f32(v[2]));
        break;
      case 12:
        Y_EffNums(w, v, 2);
        done = true;
        if (c) {
          H_DispCharDisp(cur, c->disp);
          end_slot_proc(c->fadeProc, cur, H_FadeSlotCharDisp);
          c->fadeProc = startH_FadeCharDisp(nullptr, cur, v[0] != 0 ? 1 : 0, v[1]);
          c->state = 6;
        }
        break;
      case 13:
        Y_EffNums(w, v, 2);
        done = true;
        if (c) {
          if (c->shakeProc && existProcess(c->shakeProc)) killProcess(c->shakeProc);
          c->shakeProc = nullptr;
          Y_CompulsionPosPtrCharDisp(cur);
          if (v[0] > 0 && v[1] > 0) {
            c->shakeProc = startH_ShakeCharDisp(nullptr, cur, v[0], v[1]);
            c->shake = 1;
          } else {
            c->shake = 0;
          }
        }
        break;
      case 14:
        Y_EffNums(w, v, 3);
        done = true;
        if (c) {
          end_slot_proc(c->zoomProc, cur, H_ZoomSlotCharDisp);
          c->zoomProc = startH_ZoomCharDisp(nullptr, cur, v[2], f32(v[0]), f32(v[1]));
        }
        break;
      case 15:
        Y_EffNums(w, v, 3);
        done = true;
        if (c) {
          c->moveX = f32(v[0]), c->moveY = f32(v[1]);
          c->moveFrames = Y_EffFramesU16(v[2]);
          c->moveCounter = 0;
          c->moveActive = 1;
        }
        break;
      default: done = true; break;
    }
  };
  Y_EffStatement(w, step, "CH_OBJ", "a picture slot", EFF_CHOBJ, GetChObjEffectCommand, sub);
}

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

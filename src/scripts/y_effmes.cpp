// Text objects of the effect scripts: up to 256 numbered Shift-JIS lines, each on a text canvas of its
// own, placed, coloured, scaled, faded, moved and trailed by after-images ("MES"), removed one by one
// ("FREE_MES") or all at once ("ALL_MES_KILL").
#include <cstring>

#include "adventure/y_advse.h"
#include "core/h_snd.h"
#include "core/vosttask.h"
#include "scripts/y_effobj.h"
#include "ui2d/s_chrfnt.h"

namespace {

#define KW(s) {s, s32(sizeof(s) - 1)}
const EffKeyword MesObjEffCommand[30] = {
    KW("MES"),     KW("SET{"),    KW("TYPE"),     KW("STYLE"),    KW("X"),        KW("Y"),
    KW("DEPTH"),   KW("RED"),     KW("GREEN"),    KW("BLUE"),     KW("ALPHA"),    KW("SCALE_X"),
    KW("SCALE_Y"), KW("WORD"),    KW("FADE"),     KW("SCALEXY"),  KW("MOVE"),     KW("IMAGE"),
    KW("SE_PLAY"), KW("IM_NUM"),  KW("SETEND"),   KW("COPY"),     KW("L_MOVE"),   KW("L_FADE"),
    KW("L_SCALEXY"), KW("SE_STOP"), KW("BGM_PLAY"), KW("BGM_STOP"), KW("SHADOW"), KW("D_MOVE"),
};
#undef KW

constexpr u16 kEndless = 0xFFFF;

// A repeat count of a text (any integer) as the 16-bit field that keeps it, 65535 (or -1) being the
// endless count: what fits in 16 bits is kept as given, a longer one held to 65534, the most repeats
// that end, rather than wrapped (65536 would give none, 131071 endless ones); below -65536 to 0.
u16 mes_repeats(s32 n) { return u16(n > 0xFFFF ? kEndless - 1 : n < -0x10000 ? 0 : n); }

bool alive(ProcessRecord* p) { return p && existProcess(p); }

void end_canvas(ProcessRecord*& p) {
  if (alive(p)) killProcess(p);
  p = nullptr;
}

ProcessRecord* make_canvas(const EffMesObj& m, f32 x, f32 y) {
  ProcessRecord* c = S_CHRFNT_CreateCanvas(nullptr, m.font & 7, m.style, 0x00FFFFFFu, x, y, 512.0f, 448.0f, 0.0f,
                                           0.0f, f32(m.depth), 1.0f, 1.0f, 1.0f, 1.0f);
  if (c) S_CHRFNT_SjisPrintf(c, "%s", m.text);
  return c;
}

// The main canvas and the copies of a text, made from its record.
void create_text(EffMesObj& m, bool copies) {
  end_canvas(m.canvas);
  m.canvas = make_canvas(m, m.x, m.y);
  // The shadow's shift is the depth + 1, held to its byte: at depth 255 it would wrap to 0, no shadow.
  // From a shift of 8 on the shadow is black.
  if (m.canvas && m.shadow == 1) S_CHRFNT_SetShadow(m.canvas, u8(m.depth < 0xFF ? m.depth + 1 : 0xFF));
  m.tR = m.tG = m.tB = 255;
  if (m.canvas) Y_CHRFNT_FontScale(m.canvas, m.sx, m.sy);
  m.targetSX = m.targetSY = 0.0f;
  if (!copies) return;
  for (s32 i = 0; i < m.copyCount && i < EFF_TRAILS; ++i) {
    EffMesCopy& c = m.copy[i];
    end_canvas(c.canvas);
    c.x = Y_EffWhole(m.x), c.y = Y_EffWhole(m.y);
    c.canvas = make_canvas(m, f32(c.x), f32(c.y));
    if (c.canvas) Y_CHRFNT_FontScale(c.canvas, m.sx, m.sy);
  }
}

f32 ease(u8 mode, u16 frames, u16 c, f32 a, f32 b) { return Y_ReTransModeAnalyze(s8(mode), frames, c, a, b); }

}  // namespace

s32 GetAdvMesEffectCommad(EffectScriptWork* w, const char* text, const char** end, char* copy) {
  return Y_EffSubLookup(w, MesObjEffCommand, 30, text, end, copy);
}

void Y_EffMesDestroy(EffectScriptWork* w, s32 n) {
  if (n < 0 || n >= EFF_MES) return;
  EffMesObj& m = w->mes[n];
  end_canvas(m.canvas);
  for (EffMesCopy& c : m.copy) end_canvas(c.canvas);
  std::memset(&m, 0, sizeof m);
}

void Y_ADV_EFFCMDFUNC_MES_EFFECT(EffectScriptWork* w, u8 step) {
  s32 v[11];
  auto sub = [&](s32 k, s32 cur, bool& done) {
    EffMesObj* m = cur >= 0 ? &w->mes[cur] : nullptr;
    auto nums = [&](s32 count) { Y_EffNums(w, v, count); };
    switch (k) {
      case 1: break;
      case 2:
      case 3:
      case 6:
      case 28:
        v[0] = Y_EffNum(w);
        if (!m) break;
        // The font is taken by its low three bits, which its byte keeps as they are. The others keep
        // their meaning past the byte: the style is vertical for any number but 0 (256 would be 0), the
        // depth is held to 0-255 (300 would be 44), the shadow is on for 1 alone (257 would be 1).
        if (k == 2)
          m->font = u8(v[0]);
        else if (k == 3)
          m->style = v[0] >= -0xFF && v[0] <= 0xFF ? u8(v[0]) : u8(1);
        else if (k == 6)
          m->depth = Y_EffByte(v[0]);
        else
          m->shadow = Y_EffMode(v[0]);
        break;
      case 4:
        v[0] = Y_EffNum(w);
        if (m) m->x = m->readX = f32(v[0]);
        break;
      case 5:
        v[0] = Y_EffNum(w);
        if (m) m->y = m->readY = f32(v[0]);
        break;
      case 7:
      case 8:
      case 9:
      case 10:
        v[0] = Y_EffNum(w);
        if (m) (k == 7 ? m->cR : k == 8 ? m->cG : k == 9 ? m->cB : m->cA) = Y_EffByte(v[0]);
        break;
      case 11:
        v[0] = Y_EffNum(w);
        if (m) m->sx = m->appliedSX = f32(v[0]) / 10.0f;
        break;
      case 12:
        v[0] = Y_EffNum(w);
        if (m) m->sy = m->appliedSY = f32(v[0]) / 10.0f;
        break;
      case 13: {
        // Two-byte characters up to the next sub-keyword (its "S"); the field holds 14 of them.
        const char* p = w->cmd;
        s32 len = 0;
        while (*p && *p != 'S') {
          const u8 c = u8(*p);
          if (c >= 0x81) {
            if (!p[1]) break;
            if (len + 2 <= 28) len += 2;
            p += 2;
          } else {
            ++p;
          }
        }
        if (m) {
          std::memset(m->text, 0, sizeof m->text);
          // Only two-byte characters are counted: the copy takes them from the start of the text.
          s32 o = 0;
          for (const char* q = w->cmd; q < p && o < len;) {
            if (u8(*q) >= 0x81) {
              m->text[o++] = q[0];
              m->text[o++] = q[1];
              q += 2;
            } else {
              ++q;
            }
          }
          create_text(*m, true);
        }
        w->cmd = p;
        break;
      }
      case 14:
        nums(6);
        done = true;
        if (m) {
          m->tR = Y_EffByte(v[0]), m->tG = Y_EffByte(v[1]), m->tB = Y_EffByte(v[2]), m->tA = Y_EffByte(v[3]);
          m->fadeFrames = Y_EffFramesU16(v[4]);
          m->fadeEase = Y_EffMode(v[5]);
          m->fadeCounter = 0;
          m->fadeRepeat = 0;
          m->fadeActive = 1;
        }
        break;
      case 15:
        nums(4);
        done = true;
        if (m) {
          m->targetSX = f32(v[0]) / 10.0f, m->targetSY = f32(v[1]) / 10.0f;
          m->scaleFrames = Y_EffFramesU16(v[2]);
          m->scaleEase = Y_EffMode(v[3]);
          m->scaleCounter = 0;
          m->scaleRepeat = 0;
          m->scaleActive = 1;
        }
        break;
      case 16:
      case 29:
        nums(4);
        done = true;
        if (m) {
          m->targetX = f32(v[0]), m->targetY = f32(v[1]);
          m->moveFrames = Y_EffFramesU16(v[2]);
          m->moveEase = Y_EffMode(v[3]);
          m->moveCounter = 0;
          m->moveRepeat = 0;
          m->moveDelete = k == 29;
          m->moveActive = 1;
        }
        break;
      case 17:
        v[0] = Y_EffNum(w);
        done = true;
        if (m) m->image = u16(v[0]), m->trailOn = 1;
        break;
      case 18:
        nums(2);
        done = true;
        if (m) m->seNumber = u32(v[0]), m->seDelay = Y_EffFramesU16(v[1]), m->seCounter = 0, m->sePending = 1;
        break;
      case 19:
        v[0] = Y_EffNum(w);
        done = true;
        if (v[0] < 0 || v[0] > EFF_TRAILS) {
          Y_EffTrace(w, "IM_NUM %d: at most %d copies\n", v[0], EFF_TRAILS);
        } else if (m) {
          m->copyCount = s8(v[0]);
          m->trailOn = 1;
        }
        break;
      case 20:
        Y_EffSep(w);
        done = true;
        break;
      case 21: {
        v[0] = Y_EffNum(w);
        done = true;
        if (!m) break;
        if (v[0] < 0 || v[0] >= EFF_MES) {
          Y_EffTrace(w, "COPY %d is not a text object\n", v[0]);
          break;
        }
        const EffMesObj src = w->mes[v[0]];
        m->font = src.font, m->style = src.style;
        m->x = src.x, m->y = src.y;
        m->cA = src.cA, m->cR = src.cR, m->cG = src.cG, m->cB = src.cB;
        m->targetSX = src.targetSX, m->targetSY = src.targetSY;
        std::memcpy(m->text, src.text, sizeof m->text);
        create_text(*m, false);
        break;
      }
      case 22:
        nums(7);
        done = true;
        if (m) {
          m->x = f32(v[0]), m->y = f32(v[1]);
          m->targetX = f32(v[2]), m->targetY = f32(v[3]);
          m->moveFrames = Y_EffFramesU16(v[4]);
          m->moveEase = Y_EffMode(v[5]);
          m->moveRepeatCount = mes_repeats(v[6]);
          m->moveRepeats = 0;
          m->moveRepeat = 1;
          m->moveCounter = 0;
          m->moveDelete = 0;
          m->moveActive = 1;
        }
        break;
      case 23:
        nums(11);
        done = true;
        if (m) {
          m->cR = Y_EffByte(v[0]), m->cG = Y_EffByte(v[1]), m->cB = Y_EffByte(v[2]),
          m->cA = Y_EffByte(v[3]);
          m->tR = Y_EffByte(v[4]), m->tG = Y_EffByte(v[5]), m->tB = Y_EffByte(v[6]),
          m->tA = Y_EffByte(v[7]);
          m->fadeFrames = Y_EffFramesU16(v[8]);
          m->fadeEase = Y_EffMode(v[9]);
          m->fadeRepeatCount = mes_repeats(v[10]);
          m->fadeRepeats = 0;
          m->fadeRepeat = 1;
          m->fadeCounter = 0;
          m->fadeActive = 1;
        }
        break;
      case 24:
        nums(7);
        done = true;
        if (m) {
          m->sx = f32(v[0]) / 10.0f, m->sy = f32(v[1]) / 10.0f;
          m->targetSX = f32(v[2]) / 10.0f, m->targetSY = f32(v[3]) / 10.0f;
          m->scaleFrames = Y_EffFramesU16(v[4]);
          m->scaleEase = Y_EffMode(v[5]);
          m->scaleRepeatCount = mes_repeats(v[6]);
          m->scaleRepeats = 0;
          m->scaleRepeat = 1;
          m->scaleCounter = 0;
          m->scaleActive = 1;
        }
        break;
      case 25:
        v[0] = Y_EffNum(w);
        done = true;
        if (m) m->seNumber = u32(v[0]), m->seStop = 1;
        break;
      case 26:
        v[0] = Y_EffNum(w);
        done = true;
        ReqBgm(v[0]);
        break;
      case 27:
        done = true;
        StopBgm();
        break;
      default: done = true; break;
    }
  };
  Y_EffStatement(w, step, "MES", "a text object", EFF_MES, GetAdvMesEffectCommad, sub);
}

void Y_ADV_EFFCMDFUNC_MESSAGE_FREE(EffectScriptWork* w, u8 step) {
  if (step == 0) {
    const s32 n = Y_EffNum(w);
    if (n >= 0 && n < EFF_MES) {
      EffMesObj& m = w->mes[n];
      // Every copy goes with its text, a single one too.
      for (EffMesCopy& c : m.copy) end_canvas(c.canvas);
      end_canvas(m.canvas);
    } else {
      Y_EffTrace(w, "FREE_MES %d is not a text object (0 to %d)\n", n, EFF_MES - 1);
    }
    w->secondStep = 11;
  } else {
    Y_EffFinish(w);
  }
}

void Y_ADV_EFFCMDFUNC_ALL_MESSAGE_FREE(EffectScriptWork* w, u8) {
  for (EffMesObj& m : w->mes) {
    for (EffMesCopy& c : m.copy) end_canvas(c.canvas);
    end_canvas(m.canvas);
    m.fadeActive = m.moveActive = m.scaleActive = m.sePending = m.trailOn = 0;
  }
  Y_EffFinish(w);
}

void Y_MESOBJ_FadeCom(EffectScriptWork* w, s32 n) {
  EffMesObj& m = w->mes[n];
  if (!m.fadeActive || !alive(m.canvas)) return;
  if (m.fadeCounter < m.fadeFrames) {
    ++m.fadeCounter;
    auto e = [&](u8 a, u8 b) { return s32(Y_EffByte(ease(m.fadeEase, m.fadeFrames, m.fadeCounter, f32(a), f32(b)))); };
    S_CHRFNT_SetRgba(m.canvas, e(m.cR, m.tR), e(m.cG, m.tG), e(m.cB, m.tB), e(m.cA, m.tA));
    return;
  }
  S_CHRFNT_SetRgba(m.canvas, m.tR, m.tG, m.tB, m.tA);
  const u8 oR = m.cR, oG = m.cG, oB = m.cB, oA = m.cA;
  m.cR = m.tR, m.cG = m.tG, m.cB = m.tB, m.cA = m.tA;
  if (m.fadeRepeat && (m.fadeRepeatCount == kEndless || m.fadeRepeats < m.fadeRepeatCount)) {
    if (m.fadeRepeatCount != kEndless) ++m.fadeRepeats;
    m.fadeCounter = 0;
    m.tR = oR, m.tG = oG, m.tB = oB, m.tA = oA;
    return;
  }
  m.fadeActive = 0;
}

void Y_MESOBJ_MoveCom(EffectScriptWork* w, s32 n, bool scene) {
  EffMesObj& m = w->mes[n];
  if (!m.moveActive || !alive(m.canvas)) return;
  f32 at[2] = {m.readX, m.readY};
  Y_CHRFNT_ReCoordinate(at, m.canvas);
  m.readX = at[0], m.readY = at[1];
  if (m.moveCounter < m.moveFrames) {
    ++m.moveCounter;
    if (m.targetX != m.x) Y_CHRFNT_SetX(m.canvas, ease(m.moveEase, m.moveFrames, m.moveCounter, m.x, m.targetX));
    if (m.targetY != m.y) Y_CHRFNT_SetY(m.canvas, ease(m.moveEase, m.moveFrames, m.moveCounter, m.y, m.targetY));
    return;
  }
  S_CHRFNT_SetXy(m.canvas, m.targetX, m.targetY);
  const f32 ox = m.x, oy = m.y;
  m.x = m.targetX, m.y = m.targetY;
  if (m.moveRepeat) {
    if (m.moveRepeatCount == kEndless || m.moveRepeats < m.moveRepeatCount) {
      if (m.moveRepeatCount != kEndless) ++m.moveRepeats;
      m.targetX = ox, m.targetY = oy;
      m.moveCounter = 0;
    } else {
      m.moveActive = m.moveRepeat = 0;
    }
    return;
  }
  m.moveActive = 0;
  if (scene && m.moveDelete) {
    end_canvas(m.canvas);
    for (EffMesCopy& c : m.copy) end_canvas(c.canvas);
  }
}

void Y_MESOBJ_ScaleCom(EffectScriptWork* w, s32 n) {
  EffMesObj& m = w->mes[n];
  if (!m.scaleActive || !alive(m.canvas)) return;
  if (m.scaleCounter < m.scaleFrames) {
    ++m.scaleCounter;
    const f32 ax = m.targetSX != m.sx ? ease(m.scaleEase, m.scaleFrames, m.scaleCounter, m.sx, m.targetSX) : m.appliedSX;
    const f32 ay = m.targetSY != m.sy ? ease(m.scaleEase, m.scaleFrames, m.scaleCounter, m.sy, m.targetSY) : m.appliedSY;
    Y_CHRFNT_FontScale(m.canvas, ax, ay);
    m.appliedSX = ax, m.appliedSY = ay;
    return;
  }
  Y_CHRFNT_FontScale(m.canvas, m.targetSX, m.targetSY);
  const f32 ox = m.sx, oy = m.sy;
  m.sx = m.appliedSX = m.targetSX;
  m.sy = m.appliedSY = m.targetSY;
  if (m.scaleRepeat && m.scaleRepeatCount == kEndless) {
    m.targetSX = ox, m.targetSY = oy;
    m.scaleCounter = 0;
  } else if (m.scaleRepeat) {
    ++m.scaleRepeats;
    m.scaleCounter = 0;
    m.scaleRepeat = 0;
  } else {
    m.scaleActive = 0;
  }
}

void Y_EffMesSound(EffectScriptWork* w, s32 n) {
  EffMesObj& m = w->mes[n];
  if (m.sePending) {
    if (m.seCounter < m.seDelay) {
      ++m.seCounter;
    } else {
      Y_AdvSePlay(s32(m.seNumber));
      m.sePending = 0;
    }
  }
  if (m.seStop) {
    Y_AdvSeStop(s32(m.seNumber));
    m.seStop = 0;
  }
}

void Y_MESOBJ_ImageCom(EffectScriptWork* w, s32 n) {
  EffMesObj& m = w->mes[n];
  if (!m.trailOn || m.copyCount <= 0) return;
  const s32 count = m.copyCount > EFF_TRAILS ? EFF_TRAILS : m.copyCount;
  for (s32 i = 0; i < count; ++i) {
    EffMesCopy& c = m.copy[i];
    if (!alive(c.canvas)) continue;
    f32 at[2] = {f32(c.x), f32(c.y)};
    Y_CHRFNT_ReCoordinate(at, c.canvas);
    const s32 px = i ? m.copy[i - 1].x : Y_EffWhole(m.readX), py = i ? m.copy[i - 1].y : Y_EffWhole(m.readY);
    // Entry i - 1 already holds where copy i - 1 stood before it moved this frame.
    const s32 keepX = Y_EffWhole(at[0]), keepY = Y_EffWhole(at[1]);
    S_CHRFNT_SetXy(c.canvas, i ? f32(px) : m.readX, i ? f32(py) : m.readY);
    c.x = keepX, c.y = keepY;
    if (m.fadeActive && m.fadeFrames) {
      auto lin = [&](u8 a, u8 b) { return s32(Y_EffByte(ease(0, m.fadeFrames, m.fadeCounter, f32(a), f32(b)))); };
      const s32 a = lin(m.cA, m.tA) / count * (count - i);
      S_CHRFNT_SetRgba(c.canvas, lin(m.cR, m.tR), lin(m.cG, m.tG), lin(m.cB, m.tB), a);
    }
    Y_CHRFNT_FontScale(c.canvas, m.appliedSX, m.appliedSY);
  }
}

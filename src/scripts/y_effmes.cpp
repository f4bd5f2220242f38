// Text objects of the effect scripts: up to 256 numbered Shift-JIS lines, each on a text canvas of its
// own, placed, coloured, scaled, faded, moved and trailed by after-images ("MES"), removed one by one
// ("FREE_MES") or all at once ("ALL_MES_KILL").
#include <cstring>

#include "adventure/y_advse.h"
#include "core/h_snd.h"
#include "core/vosttask.h"
#include "scripts/y_effsub.h"
#include "ui2d/s_chrfnt.h"

namespace {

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

void Y_EffMesDestroy(EffectScriptWork* w, s32 n) {
  if (n < 0 || n >= EFF_MES) return;
  EffMesObj& m = w->mes[n];
  end_canvas(m.canvas);
  for (EffMesCopy& c : m.copy) end_canvas(c.canvas);
  std::memset(&m, 0, sizeof m);
}

// ---------------------------------------------------------------------------------------------
// The "MES" statement's own sub-commands

namespace {

using MesSub = EffSub<EffMesObj>;

// The font is taken by its low three bits, which its byte keeps as they are. The others keep their
// meaning past the byte: the style is vertical for any number but 0 (256 would be 0), the depth is
// held to 0-255 (300 would be 44), the shadow is on for 1 alone (257 would be 1).
void mes_font(MesSub& x) { x.o->font = u8(x.v[0]); }
void mes_style(MesSub& x) { x.o->style = x.v[0] >= -0xFF && x.v[0] <= 0xFF ? u8(x.v[0]) : u8(1); }
void mes_depth(MesSub& x) { x.o->depth = Y_EffByte(x.v[0]); }
void mes_shadow(MesSub& x) { x.o->shadow = Y_EffMode(x.v[0]); }

void mes_x(MesSub& x) { x.o->x = x.o->readX = f32(x.v[0]); }
void mes_y(MesSub& x) { x.o->y = x.o->readY = f32(x.v[0]); }

// "RED" "GREEN" "BLUE" "ALPHA": the text's colour.
template <u8 EffMesObj::*Channel>
void mes_colour(MesSub& x) {
  x.o->*Channel = Y_EffByte(x.v[0]);
}

void mes_scale_x(MesSub& x) { x.o->sx = x.o->appliedSX = f32(x.v[0]) / 10.0f; }
void mes_scale_y(MesSub& x) { x.o->sy = x.o->appliedSY = f32(x.v[0]) / 10.0f; }

// "WORD": two-byte characters up to the next sub-keyword (its "S"); the field holds 14 of them.
void mes_word(MesSub& x) {
  const char* p = x.w->cmd;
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
  if (EffMesObj* m = x.o) {
    std::memset(m->text, 0, sizeof m->text);
    // Only two-byte characters are counted: the copy takes them from the start of the text.
    s32 o = 0;
    for (const char* q = x.w->cmd; q < p && o < len;) {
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
  x.w->cmd = p;
}

// "FADE": from the text's colour to v[0-3] in v[4] frames of mode v[5].
void mes_fade(MesSub& x) {
  EffMesObj& m = *x.o;
  m.tR = Y_EffByte(x.v[0]), m.tG = Y_EffByte(x.v[1]), m.tB = Y_EffByte(x.v[2]), m.tA = Y_EffByte(x.v[3]);
  m.fadeFrames = Y_EffFramesU16(x.v[4]);
  m.fadeEase = Y_EffMode(x.v[5]);
  m.fadeCounter = 0, m.fadeRepeat = 0, m.fadeActive = 1;
}

// "SCALEXY": to v[0], v[1] (tenths) in v[2] frames of mode v[3].
void mes_scale(MesSub& x) {
  EffMesObj& m = *x.o;
  m.targetSX = f32(x.v[0]) / 10.0f, m.targetSY = f32(x.v[1]) / 10.0f;
  m.scaleFrames = Y_EffFramesU16(x.v[2]);
  m.scaleEase = Y_EffMode(x.v[3]);
  m.scaleCounter = 0, m.scaleRepeat = 0, m.scaleActive = 1;
}

// "MOVE" and "D_MOVE" (Delete: the text goes at the end): to v[0], v[1] in v[2] frames of mode v[3].
template <bool Delete>
void mes_move(MesSub& x) {
  EffMesObj& m = *x.o;
  m.targetX = f32(x.v[0]), m.targetY = f32(x.v[1]);
  m.moveFrames = Y_EffFramesU16(x.v[2]);
  m.moveEase = Y_EffMode(x.v[3]);
  m.moveCounter = 0, m.moveRepeat = 0;
  m.moveDelete = Delete;
  m.moveActive = 1;
}

void mes_image(MesSub& x) { x.o->image = u16(x.v[0]), x.o->trailOn = 1; }

void mes_se_play(MesSub& x) {
  EffMesObj& m = *x.o;
  m.seNumber = u32(x.v[0]), m.seDelay = Y_EffFramesU16(x.v[1]), m.seCounter = 0, m.sePending = 1;
}

// "IM_NUM": the number of copies that trail the text.
void mes_copies(MesSub& x) {
  if (x.v[0] < 0 || x.v[0] > EFF_TRAILS) {
    Y_EffTrace(x.w, "IM_NUM %d: at most %d copies\n", x.v[0], EFF_TRAILS);
  } else if (x.o) {
    x.o->copyCount = s8(x.v[0]);
    x.o->trailOn = 1;
  }
}

// "COPY": another text's font, style, place, colour, scale and characters.
void mes_copy(MesSub& x) {
  if (x.v[0] < 0 || x.v[0] >= EFF_MES) {
    Y_EffTrace(x.w, "COPY %d is not a text object\n", x.v[0]);
    return;
  }
  EffMesObj& m = *x.o;
  const EffMesObj src = x.w->mes[x.v[0]];
  m.font = src.font, m.style = src.style;
  m.x = src.x, m.y = src.y;
  m.cA = src.cA, m.cR = src.cR, m.cG = src.cG, m.cB = src.cB;
  m.targetSX = src.targetSX, m.targetSY = src.targetSY;
  std::memcpy(m.text, src.text, sizeof m.text);
  create_text(m, false);
}

// "L_MOVE": between v[0], v[1] and v[2], v[3] in v[4] frames of mode v[5], v[6] times.
void mes_loop_move(MesSub& x) {
  EffMesObj& m = *x.o;
  m.x = f32(x.v[0]), m.y = f32(x.v[1]);
  m.targetX = f32(x.v[2]), m.targetY = f32(x.v[3]);
  m.moveFrames = Y_EffFramesU16(x.v[4]);
  m.moveEase = Y_EffMode(x.v[5]);
  m.moveRepeatCount = mes_repeats(x.v[6]);
  m.moveRepeats = 0, m.moveRepeat = 1, m.moveCounter = 0, m.moveDelete = 0, m.moveActive = 1;
}

// "L_FADE": between colours v[0-3] and v[4-7] in v[8] frames of mode v[9], v[10] times.
void mes_loop_fade(MesSub& x) {
  EffMesObj& m = *x.o;
  const s32* v = x.v;
  m.cR = Y_EffByte(v[0]), m.cG = Y_EffByte(v[1]), m.cB = Y_EffByte(v[2]), m.cA = Y_EffByte(v[3]);
  m.tR = Y_EffByte(v[4]), m.tG = Y_EffByte(v[5]), m.tB = Y_EffByte(v[6]), m.tA = Y_EffByte(v[7]);
  m.fadeFrames = Y_EffFramesU16(v[8]);
  m.fadeEase = Y_EffMode(v[9]);
  m.fadeRepeatCount = mes_repeats(v[10]);
  m.fadeRepeats = 0, m.fadeRepeat = 1, m.fadeCounter = 0, m.fadeActive = 1;
}

// "L_SCALEXY": between scales v[0], v[1] and v[2], v[3] (tenths) in v[4] frames of mode v[5], v[6]
// times.
void mes_loop_scale(MesSub& x) {
  EffMesObj& m = *x.o;
  m.sx = f32(x.v[0]) / 10.0f, m.sy = f32(x.v[1]) / 10.0f;
  m.targetSX = f32(x.v[2]) / 10.0f, m.targetSY = f32(x.v[3]) / 10.0f;
  m.scaleFrames = Y_EffFramesU16(x.v[4]);
  m.scaleEase = Y_EffMode(x.v[5]);
  m.scaleRepeatCount = mes_repeats(x.v[6]);
  m.scaleRepeats = 0, m.scaleRepeat = 1, m.scaleCounter = 0, m.scaleActive = 1;
}

void mes_bgm_play(MesSub& x) { ReqBgm(x.v[0]); }

using namespace effrow;
using O = EffMesObj;
// Row order is the matching order: the first word the text starts with is taken.
const EffSubCmd<O> kMesRows[30] = {
    // word               reads ends      needs handler
    {EFF_KW("MES"),        0, READS_ON, ANY, nullptr},  // picks the text object
    {EFF_KW("SET{"),       0, READS_ON, ANY, nullptr},
    {EFF_KW("TYPE"),       1, READS_ON, OBJ, mes_font},
    {EFF_KW("STYLE"),      1, READS_ON, OBJ, mes_style},
    {EFF_KW("X"),          1, READS_ON, OBJ, mes_x},
    {EFF_KW("Y"),          1, READS_ON, OBJ, mes_y},
    {EFF_KW("DEPTH"),      1, READS_ON, OBJ, mes_depth},
    {EFF_KW("RED"),        1, READS_ON, OBJ, mes_colour<&EffMesObj::cR>},
    {EFF_KW("GREEN"),      1, READS_ON, OBJ, mes_colour<&EffMesObj::cG>},
    {EFF_KW("BLUE"),       1, READS_ON, OBJ, mes_colour<&EffMesObj::cB>},
    {EFF_KW("ALPHA"),      1, READS_ON, OBJ, mes_colour<&EffMesObj::cA>},
    {EFF_KW("SCALE_X"),    1, READS_ON, OBJ, mes_scale_x},
    {EFF_KW("SCALE_Y"),    1, READS_ON, OBJ, mes_scale_y},
    {EFF_KW("WORD"),       0, READS_ON, ANY, mes_word},
    {EFF_KW("FADE"),       6, ENDS,     OBJ, mes_fade},
    {EFF_KW("SCALEXY"),    4, ENDS,     OBJ, mes_scale},
    {EFF_KW("MOVE"),       4, ENDS,     OBJ, mes_move<false>},
    {EFF_KW("IMAGE"),      1, ENDS,     OBJ, mes_image},
    {EFF_KW("SE_PLAY"),    2, ENDS,     OBJ, mes_se_play},
    {EFF_KW("IM_NUM"),     1, ENDS,     ANY, mes_copies},
    {EFF_KW("SETEND"),     0, ENDS,     ANY, Y_EffSubSetEnd<O>},
    {EFF_KW("COPY"),       1, ENDS,     OBJ, mes_copy},
    {EFF_KW("L_MOVE"),     7, ENDS,     OBJ, mes_loop_move},
    {EFF_KW("L_FADE"),    11, ENDS,     OBJ, mes_loop_fade},
    {EFF_KW("L_SCALEXY"),  7, ENDS,     OBJ, mes_loop_scale},
    {EFF_KW("SE_STOP"),    1, ENDS,     OBJ, Y_EffSubSeStop<O>},
    {EFF_KW("BGM_PLAY"),   1, ENDS,     ANY, mes_bgm_play},
    {EFF_KW("BGM_STOP"),   0, ENDS,     ANY, Y_EffSubBgmStop<O>},
    {EFF_KW("SHADOW"),     1, READS_ON, OBJ, mes_shadow},
    {EFF_KW("D_MOVE"),     4, ENDS,     OBJ, mes_move<true>},
};

EffMesObj* mes_rec(EffectScriptWork* w, s32 n) { return &w->mes[n]; }
const EffObjKind<EffMesObj> kMesKind{"MES", "a text object", EFF_MES, kMesRows, 30, nullptr, 0, mes_rec, nullptr};

}  // namespace

s32 GetAdvMesEffectCommad(EffectScriptWork* w, const char* text, const char** end, char* copy) {
  return Y_EffSubLookup(w, kMesKind, text, end, copy);
}

void Y_ADV_EFFCMDFUNC_MES_EFFECT(EffectScriptWork* w, u8 step) { Y_EffRunStatement(w, step, kMesKind); }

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

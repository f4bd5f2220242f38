// Paths and easing: where a staged object stands, or what value a fading or scaling channel has, at a
// frame of a timed transition. Single precision throughout.
#include <cmath>

#include "platform/vmath.h"
#include "scripts/y_effobj.h"
#include "scripts/y_effscript.h"

namespace {
constexpr f32 kPi = 3.1415927f;

// The swing of a wave move on its cross axis.
bool swing(f32* out, s8 kind, s8 side, u8 amp, f32 s, f32 theta) {
  const f32 a = f32(amp);
  if (kind == 1) {
    *out = side == 0 ? s - a * vm_sinf(theta) : s + a * vm_sinf(theta);
    return true;
  }
  if (kind == 2) {
    *out = side == 0 ? (s + a) - a * vm_cosf(theta) : (s - a) + a * vm_cosf(theta);
    return true;
  }
  return false;
}

void wave(EffPoint* out, s8 kind, s8 mode, s8 side, s8 axis, u8 amp, s32 cycles, s32 swingFrame, f32 sx, f32 sy,
          f32 tx, f32 ty, f32 swingTotal, f32 total, s32 frame) {
  if (axis != 0 && axis != 1) return;
  if (axis == 0)
    out->y = Y_ReTransModeAnalyze(mode, s32(total), frame, sy, ty);
  else
    out->x = Y_ReTransModeAnalyze(mode, s32(total), frame, sx, tx);
  // With no cycles, or a swing period of no frames (its frame is always 0), there is no swing: the
  // phase would divide by zero.
  const f32 theta =
      cycles && swingTotal != 0.0f ? f32(swingFrame) * (kPi / (2.0f * swingTotal / f32(cycles))) : 0.0f;
  if (axis == 0)
    swing(&out->x, kind, side, amp, sx, theta);
  else
    swing(&out->y, kind, side, amp, sy, theta);
}
}  // namespace

s32 Y_EffDegrees(f32 rad) {
  const f32 g = rad * 180.0f / kPi;
  const s32 n = Y_EffWhole(g);
  // The first decimal, in 64 bits: the whole part may be either end of the integers.
  return s64(Y_EffWhole(g * 10.0f)) - s64(n) * 10 >= 5 && n < 0x7FFFFFFF ? n + 1 : n;
}

f32 Y_ReTransModeAnalyze(s8 mode, s32 total, s32 frame, f32 start, f32 end) {
  // A transition of no frames is at its end.
  if (total <= 0) return mode >= 0 && mode <= 2 ? end : start;
  switch (mode) {
    case 0: return start + (f32(frame) * (end - start)) / f32(total);
    case 1: {
      const f32 k = kPi / f32(2 * total);
      return start + (end - start) * vm_sinf(f32(frame) * k);
    }
    case 2: {
      const f32 k = kPi / f32(2 * total);
      return end - (end - start) * vm_cosf(f32(frame) * k);
    }
    default: return start;
  }
}

void Y_ReRevolutionCoord(EffPoint* out, s8 dir, s32 frame, f32 px, f32 py, f32 cx, f32 cy, f32 a, f32 b, f32 wv) {
  if (dir != 0 && dir != 1) return;
  if (a == 0.0f || b == 0.0f || wv == 0.0f || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(wv)) {
    out->x = px;
    out->y = py;
    return;
  }
  s32 n = Y_EffDegrees(vm_atan2f(fabsf(py - cy), fabsf(px - cx)));
  if (dir == 0) {
    if ((cx <= px && cy <= py) || (cx > px && cy >= py)) n = 180 - n;
  } else {
    if ((cx <= px && cy >= py) || (cx > px && cy <= py)) n = 180 - n;
  }
  if (n < 0) n += 360;
  const f32 t0 = f32(n) / (b / a) / wv;
  const f32 k = kPi / (a / 2.0f);
  // The radius comes from the start point's larger offset from the centre: dividing by the cosine
  // alone gives 0 for a start point straight above or below the centre and the path collapses.
  const f32 c0 = vm_cosf(k * t0), s0 = vm_sinf(k * t0);
  f32 r;
  if (fabsf(c0) >= fabsf(s0))
    r = (cx - px) / c0;
  else
    r = (dir == 0 ? py - cy : cy - py) / s0;
  const f32 th = k * (f32(frame) + t0);
  out->x = cx - r * vm_cosf(th);
  out->y = dir == 0 ? cy + r * vm_sinf(th) : cy - r * vm_sinf(th);
}

void Y_ReAppointPosWaveMove(EffPoint* out, s8 kind, s8 mode, s8 side, s8 axis, u8 amp, s32 cycles, s32 frame,
                            f32 sx, f32 sy, f32 tx, f32 ty, f32 total) {
  wave(out, kind, mode, side, axis, amp, cycles, frame, sx, sy, tx, ty, total, total, frame);
}

void Y_ReWavyMovePos(EffPoint* out, s8 kind, s8 mode, s8 side, s8 axis, u8 amp, s32 cycles, s32 swingFrame, f32 sx,
                     f32 sy, f32 tx, f32 ty, f32 period, f32 total, s32 frame) {
  wave(out, kind, mode, side, axis, amp, cycles, swingFrame, sx, sy, tx, ty, period, total, frame);
}

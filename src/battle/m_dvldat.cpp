/*
 * Draws an enemy's ring gauge with its HP and WHP numbers and status icons, and runs the display
 * that pairs this gauge with the enemy icon. The display process starts both as child processes,
 * and the M_DvlDat_ calls check them through parts() before passing work on. The gauge calls leave
 * pending amounts, visibility, status and the end request in DvlHpWork, where hp_proc picks them
 * up when it next runs. hp_proc first has to load a sprite group and create its sprites, so an end
 * request made earlier waits until then. A pad-driven test at the end exercises one display.
 */
#include "battle/m_dvldat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "platform/vmath.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dvlicon.h"
#include "ui2d/s_numfont.h"
#include "ui2d/ui2d_draw.h"

// Offsets from the ring's centre: both icons sit 44 above it, the second 18 to the right of the
// first.
const f32 arrM_DvlHp_bstIcn[2][2] = {{-60.0f, -44.0f}, {-42.0f, -44.0f}};

namespace {

constexpr u32 kCategory = 0x40000;
constexpr s32 kGroup = 2;
// kSquash scales only the vertical radius, so the outer radius of 38 reaches about 42 up and down.
constexpr f32 kOuter = 38.0f, kInner = 23.0f, kSquash = 1.105263f;
constexpr f32 kPi = 3.14159265358979f;
constexpr u8 kGreen[3] = {18, 204, 58};
constexpr f32 kIconX = -15.0f, kIconY = -21.0f;

struct IconBit {
  s32 bit, anim;
};
// The order is a priority, since the lookup stops at the first match: status 0x6 shows animation
// 83, not 84.
constexpr IconBit kIcon1[] = {{0x1, 82},   {0x2, 83},   {0x4, 84},   {0x8, 85},    {0x10, 86},   {0x20, 87},   {0x40, 88},
                              {0x80, 89},  {0x100, 90}, {0x200, 91}, {0x400, 97},  {0x800, 98},  {0x1000, 99}, {0x2000, 52}};
// A second table lets one status show two icons: 0x10001 gives 82 from the first table and 27 from
// this one.
constexpr IconBit kIcon2[] = {{0x10000, 27}, {0x20000, 109}, {0x40000, 110}};

// Existence is tested before the name is read, and the name before the cast, because only a
// process of this name is taken to hold a DvlHpWork. Anything else gives null without a fault.
DvlHpWork* hp_work(ProcessRecord* p) {
  if (!p || !existProcess(p) || std::strcmp(p->name, "M_DvlHpProc") != 0) return nullptr;
  return static_cast<DvlHpWork*>(p->data);
}
DvlDatWork* dat_work(ProcessRecord* p) {
  if (!p || !existProcess(p) || std::strcmp(p->name, "M_DvlDatDraw") != 0) return nullptr;
  return static_cast<DvlDatWork*>(p->data);
}

// The point of a circle at an angle (degrees, y down and squashed).
void ring_point(const DvlHpWork* w, f32 r, f32 degrees, f32 out[2]) {
  const f32 a = degrees * kPi / 180.0f;
  out[0] = w->x + r * vm_cosf(a);
  out[1] = w->y + r * vm_sinf(a) * kSquash;
}

// Points run clockwise from the top: 0 to 8 go down the right side, 8 to 16 back up the left. They
// are absolute screen positions, so a move of the gauge needs a rebuild.
void build_ring(DvlHpWork* w) {
  for (s32 k = 0; k <= DVLHP_SEGMENTS; ++k) {
    // Counted in tenths of a degree to keep the 22.5 degree step whole. Point 16 wraps to 2700
    // like point 0, which closes the ring for segment 15.
    const f32 a = f32((270 * 10 + 225 * k) % 3600) / 10.0f;
    ring_point(w, kOuter, a, w->outer[k]);
    ring_point(w, kInner, a, w->inner[k]);
  }
  // Entries 0 to 7 colour the right half from top to bottom, 8 to 15 the left half from bottom to
  // top. The ramps stay within a byte: the highest green on the right is 252.875, stored as 252.
  for (s32 k = 0; k < 8; ++k) {
    w->rgb[k][0] = u8(128.0f + 15.0f * f32(k));
    w->rgb[k][1] = u8(238.0f + 2.125f * f32(k));
    w->rgb[k][2] = u8(54.0f + 7.75f * f32(k));
    const s32 j = k;
    w->rgb[8 + k][0] = u8(255.0f - 2.125f * f32(j));
    w->rgb[8 + k][1] = u8(196.0f - 17.0f * f32(j));
    w->rgb[8 + k][2] = u8(126.0f - 8.25f * f32(j));
  }
}

// The pending change: a decrease never takes the value below 0, an increase never past the maximum.
void add_pending(s32* pending, s32* step, s32 amount, s32 room) {
  if (amount < 0) {
    VOST_ASSERT_FAIL();
    return;
  }
  // A new amount joins what is still pending, and the step is taken again from the total. A total
  // of 35 gives a step of 3: eleven frames move 3 and the twelfth moves the last 2. The step is at
  // least 1, or a total below 10 would never move.
  s32 p = *pending + amount;
  if (p > room) p = room;
  if (p < 0) p = 0;
  *pending = p;
  *step = p / 10 < 1 ? 1 : p / 10;
  if (p == 0) *step = 0;
}

// Moves the value by one step, or by the whole remainder when all is set. A remainder no larger
// than the step also goes at once, so the value lands exactly and the pending amount never turns
// negative.
void apply(s32* value, s32* pending, s32* step, s32 sign, bool all) {
  if (!*step && !*pending) return;
  if (!all && *step < *pending) {
    *value += sign * *step;
    *pending -= *step;
    return;
  }
  *value += sign * *pending;
  *pending = *step = 0;
}

// A decrease and an increase of the same value are tracked apart, so both can be under way and
// partly cancel out within one frame.
void apply_pending(DvlHpWork* w, bool all) {
  apply(&w->hp, &w->hpDec, &w->hpDecStep, -1, all);
  apply(&w->hp, &w->hpInc, &w->hpIncStep, 1, all);
  apply(&w->whp, &w->whpDec, &w->whpDecStep, -1, all);
  apply(&w->whp, &w->whpInc, &w->whpIncStep, 1, all);
}

// A null sprite is skipped here and in place(), so an icon slot that shows nothing needs no test
// by the caller.
void set_alpha(BlbrdSprite* s, u8 a) {
  if (!s) return;
  for (BlbrdRGBA& c : s->colour) c.a = a;
}

void place(BlbrdSprite* s, f32 x, f32 y) {
  if (s) s->x = x, s->y = y;
}

// Rebuilds both slots: the old sprites go first, and a status with no listed bit leaves its slot
// null. Clearing statusChanged keeps hp_proc from repeating this each frame.
void icons(DvlHpWork* w) {
  for (BlbrdSprite*& s : w->icon) {
    if (s) H_DestroyBlbrd(s);
    s = nullptr;
  }
  const s32 anims[2] = {M_DvlHpStatusIcon1(w->status), M_DvlHpStatusIcon2(w->status)};
  for (s32 i = 0; i < 2; ++i) {
    if (!anims[i]) continue;
    w->icon[i] = H_CreateBlbrd(kGroup, anims[i], w->x + arrM_DvlHp_bstIcn[i][0], w->y + arrM_DvlHp_bstIcn[i][1], 0,
                               w->depth - 1.0f);
    if (w->icon[i])
      for (BlbrdRGBA& c : w->icon[i]->colour) c.r = kGreen[0], c.g = kGreen[1], c.b = kGreen[2];
  }
  w->statusChanged = 0;
}

void vertex(RwIm2DVertex& v, const f32 p[2], f32 dx, f32 z, f32 rz, const u8* rgb) {
  v = RwIm2DVertex{};
  v.x = p[0] + dx, v.y = p[1], v.z = z, v.recipZ = rz;
  v.r = rgb[0], v.g = rgb[1], v.b = rgb[2], v.a = 128;
}

// A quad of the ring between two angles' points, as two triangles.
void quad(DvlHpWork* w, s32 k, const f32 o0[2], const f32 i0[2], const f32 o1[2], const f32 i1[2], f32 dx) {
  const f32 z = RwIm2DGetNearScreenZ() - w->depth, rz = Ui2dRecipZ();
  // Each segment has its own four vertices in the work, so the quads of one frame don't overwrite
  // each other.
  RwIm2DVertex* v = w->seg[k];
  vertex(v[0], o0, dx, z, rz, w->rgb[k]);
  vertex(v[1], i0, dx, z, rz, w->rgb[k]);
  vertex(v[2], o1, dx, z, rz, w->rgb[k]);
  vertex(v[3], i1, dx, z, rz, w->rgb[k]);
  // Vertices 0 and 1 are the outer and inner points at the first angle, 2 and 3 those at the
  // second; the triangles share the edge from 1 to 2.
  RwImVertexIndex idx[6] = {0, 2, 1, 2, 3, 1};
  RwIm2DRenderIndexedPrimitive(rwPRIMTYPETRILIST, v, 4, idx, 6);
}

// Both halves fill upwards from the bottom of the ring: the right one counts down from segment 7,
// the left one up from segment 8.
void draw_half(DvlHpWork* w, bool left) {
  const s32 value = left ? w->whp : w->hp, max = left ? w->maxWhp : w->maxHp;
  const s32 n = M_DvlHpWholeSegments(value, max);
  // Each half is shifted 2 away from the centre, which leaves a gap of 4 between them.
  const f32 dx = left ? -2.0f : 2.0f;
  for (s32 i = 0; i < n; ++i) {
    const s32 k = left ? 8 + i : 7 - i;
    quad(w, k, w->outer[k], w->inner[k], w->outer[k + 1], w->inner[k + 1], dx);
  }
  // A full half has no partial segment, and its k would fall outside the half (-1 on the right, 16
  // on the left).
  if (n >= 8 || value <= 0) return;
  // The partial segment, from its lower end up to the value's angle.
  const s32 k = left ? 8 + n : 7 - n;
  // For HP 80 of 120, five segments are whole, so k is 2 and the lower end is point 3 at 337.5
  // degrees. The partial quad then runs up to the fill angle of 330.
  const s32 low = left ? k : k + 1;
  f32 o[2], in[2];
  const f32 a = f32(M_DvlHpFillAngle(value, max, left ? 1 : 0));
  ring_point(w, kOuter, a, o);
  ring_point(w, kInner, a, in);
  quad(w, k, w->outer[low], w->inner[low], o, in, dx);
}

void numbers(DvlHpWork* w, u8 alpha) {
  char hp[16], whp[16];
  if (w->level != 0) std::snprintf(hp, sizeof hp, "%d", w->hp);
  else std::snprintf(hp, sizeof hp, "???");
  if (w->level == 2) std::snprintf(whp, sizeof whp, "%d", w->whp);
  else std::snprintf(whp, sizeof whp, "???");
  const s32 len = s32(std::strlen(whp));
  const f32 wx = w->x - 49.0f - (w->level == 2 ? 8.0f * f32(len - 1) : 16.0f);
  const u32 a = u32(alpha) << 24;
  const u32 green = u32(kGreen[0]) | u32(kGreen[1]) << 8 | u32(kGreen[2]) << 16 | a;
  const f32 depth = w->depth - 1.0f;
  // The first pass prints black, offset by 1 and 2, as a shadow; the second prints the green text
  // over it.
  for (s32 pass = 0; pass < 2; ++pass) {
    const u32 c = pass == 0 ? a : green;
    const f32 sx = pass == 0 ? 1.0f : 0.0f, sy = pass == 0 ? 2.0f : 0.0f;
    S_NumFontPrintText(0, c, hp, w->x + 43.0f + sx, w->y - 32.0f + sy, depth, 0.0f);
    S_NumFontPrintText(0, c, whp, wx + sx, w->y + 15.0f + sy, depth, 0.0f);
  }
}

// The ring is plain coloured triangles, so the texture is cleared and vertex alpha turned on
// before either half is drawn.
void draw(DvlHpWork* w) {
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  draw_half(w, false);
  draw_half(w, true);
  numbers(w, 255);
}

void hp_dell(ProcessRecord* self) {
  auto* w = static_cast<DvlHpWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite* s : {w->frame[0], w->frame[1], w->back, w->icon[0], w->icon[1]})
    if (s) H_DestroyBlbrd(s);
  // State 0 has not yet asked for the sprite group, so only later states have a request to give
  // back.
  if (w->state >= 1) _H_ReleaseBlbrdFile(kGroup, "m_dvldat.cpp", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

ProcWord hp_proc(ProcessRecord* self) {
  auto* w = static_cast<DvlHpWork*>(self->data);
  if (!w) return PROC_END;
  // Only states 4 and 5 have their sprites, so ending, icon changes and visibility wait for them.
  const bool up = w->state == 4 || w->state == 5;
  if (up && w->endRequest == 2) {
    w->state = 7;
    return PROC_END;
  }
  if (up && w->statusChanged) icons(w);
  // The state follows visible on every frame, before the switch, so a change of visibility already
  // selects this frame's case.
  if (up) {
    set_alpha(w->frame[0], w->visible ? 255 : 0);
    set_alpha(w->frame[1], w->visible ? 255 : 0);
    set_alpha(w->back, w->visible ? 128 : 0);
    w->state = w->visible ? 4 : 5;
  }
  switch (w->state) {
    case 0:
      build_ring(w);
      w->maxHp8 = w->maxHp / 8;
      w->maxWhp8 = w->maxWhp / 8;
      _H_SetupBlbrdFile(kGroup, "m_dvldat.cpp", __LINE__);
      w->state = 1;
      return PROC_CONTINUE;
    case 1:
      // Polled once a frame until the group is loaded; the sprites are then created in the same
      // frame.
      if (H_ChkSetupEndBlbrd(kGroup) != 1) return PROC_CONTINUE;
      w->state = 2;
      [[fallthrough]];
    case 2:
    case 3:
      w->frame[0] = H_CreateBlbrd(kGroup, 107, w->x, w->y, 0, w->depth - 1.0f);
      w->frame[1] = H_CreateBlbrd(kGroup, 108, w->x, w->y, 0, w->depth - 1.0f);
      w->back = H_CreateBlbrd(kGroup, 115, w->x + 1.0f, w->y + 2.0f, 0, w->depth + 2.0f);
      // Sprites start transparent and the gauge hidden; the next frame applies whatever visible
      // holds by then.
      for (BlbrdSprite* s : {w->frame[0], w->frame[1], w->back}) set_alpha(s, 0);
      if (w->statusChanged) icons(w);
      w->state = 5;
      return PROC_CONTINUE;
    case 4:
      place(w->frame[0], w->x, w->y);
      place(w->frame[1], w->x, w->y);
      place(w->back, w->x + 1.0f, w->y + 2.0f);
      for (s32 i = 0; i < 2; ++i) place(w->icon[i], w->x + arrM_DvlHp_bstIcn[i][0], w->y + arrM_DvlHp_bstIcn[i][1]);
      apply_pending(w, false);
      draw(w);
      return PROC_CONTINUE;
    case 5:
      // Nothing is seen while hidden, so pending changes are applied in full rather than step by
      // step.
      apply_pending(w, true);
      return PROC_CONTINUE;
    default:
      return PROC_CONTINUE;
  }
}

// Drops pointers to children that have gone, and ends only after M_DvlDat_End was called and both
// are gone. The gauge can therefore finish its own ending first.
ProcWord dat_proc(ProcessRecord* self) {
  auto* w = static_cast<DvlDatWork*>(self->data);
  if (!w) return PROC_END;
  if (w->icon && !existProcess(w->icon)) w->icon = nullptr;
  if (w->gauge && !existProcess(w->gauge)) w->gauge = nullptr;
  return w->ended && !w->icon && !w->gauge ? PROC_END : PROC_CONTINUE;
}

void dat_dell(ProcessRecord* self) {
  if (self->data) custom_free(self->data);
  self->data = nullptr;
}

// The display and both its parts; a fault when any is missing.
DvlDatWork* parts(ProcessRecord* p) {
  DvlDatWork* w = dat_work(p);
  // Calls made after M_DvlDat_End also fault here once the icon or gauge is gone.
  if (!w || !w->icon || !w->gauge || !existProcess(w->icon) || !existProcess(w->gauge)) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  return w;
}

// Unlike hp_work, this treats a wrong or dead process as a fault, though the caller still gets
// null and does nothing.
DvlHpWork* gauge_of(ProcessRecord* p) {
  DvlHpWork* w = hp_work(p);
  if (!w) VOST_ASSERT_FAIL();
  return w;
}

}  // namespace

s32 M_DvlHpStatusIcon1(s32 status) {
  for (const IconBit& i : kIcon1)
    if (status & i.bit) return i.anim;
  return 0;
}
s32 M_DvlHpStatusIcon2(s32 status) {
  for (const IconBit& i : kIcon2)
    if (status & i.bit) return i.anim;
  return 0;
}

s32 M_DvlHpWholeSegments(s32 value, s32 max) {
  if (max <= 0 || value <= 0) return 0;
  // A maximum below 8 gives no eighth to divide by: the share of eight is taken instead.
  const s32 n = max >= 8 ? value / (max / 8) : value * 8 / max;
  // The eighth is rounded down, so the division can pass 8: 15 of 15 gives 15 / 1.
  return n > 8 ? 8 : n;
}

// Both halves start at 90 degrees, the bottom, when empty and meet at 270, the top, when full. For
// 80 of 120 the part is 120 degrees, giving 330 on the right and 210 on the left. The final modulo
// brings an empty right half from 450 back to 90.
s32 M_DvlHpFillAngle(s32 value, s32 max, s32 left) {
  const s32 part = max > 0 ? 180 * value / max : 0;
  const s32 a = left ? 270 - (180 - part) : 270 + (180 - part);
  return ((a % 360) + 360) % 360;
}

ProcessRecord* startM_DvlHpProc(ProcessRecord* parent, s32 picture, s32 level, const RwV2d* pos, s32 hp, s32 maxHp,
                                s32 whp, s32 maxWhp) {
  // State and visible are not set below: the zeroed work starts the gauge in state 0 and hidden
  // until M_DispDvlHp is called.
  auto* w = static_cast<DvlHpWork*>(custom_calloc(1, sizeof(DvlHpWork), kCategory, "m_dvldat.cpp", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_DvlHpProc", hp_proc, hp_dell, w);
  // No process took the work, so hp_dell will not run for it and it is freed here.
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  w->x = pos ? pos->x : 0.0f;
  w->y = pos ? pos->y : 0.0f;
  w->depth = 259.0f;
  w->picture = picture;
  w->level = level;
  w->hp = hp, w->maxHp = maxHp;
  w->whp = whp, w->maxWhp = maxWhp;
  return p;
}

void M_DecDvlHp(ProcessRecord* p, s32 n) {
  if (DvlHpWork* w = gauge_of(p)) add_pending(&w->hpDec, &w->hpDecStep, n, w->hp);
}
// The limit is the distance to the maximum from the value reached so far, not from where a pending
// decrease will end.
void M_AddDvlHp(ProcessRecord* p, s32 n) {
  if (DvlHpWork* w = gauge_of(p)) add_pending(&w->hpInc, &w->hpIncStep, n, w->maxHp - w->hp);
}
void M_DecDvlWHp(ProcessRecord* p, s32 n) {
  if (DvlHpWork* w = gauge_of(p)) add_pending(&w->whpDec, &w->whpDecStep, n, w->whp);
}
void M_AddDvlWHp(ProcessRecord* p, s32 n) {
  if (DvlHpWork* w = gauge_of(p)) add_pending(&w->whpInc, &w->whpIncStep, n, w->maxWhp - w->whp);
}
void M_DispDvlHp(ProcessRecord* p, s32 visible) {
  if (DvlHpWork* w = gauge_of(p)) w->visible = visible;
}
void M_MoveDvlHp(ProcessRecord* p, const RwV2d* pos) {
  DvlHpWork* w = gauge_of(p);
  if (w && pos) w->x = pos->x, w->y = pos->y;
  // The ring points hold the old position until rebuilt; hp_proc moves the sprites itself while
  // the gauge is shown.
  if (w && pos) build_ring(w);
}
void M_ChgStatusDvlHp(ProcessRecord* p, s32 status) {
  if (DvlHpWork* w = gauge_of(p)) w->status = status, w->statusChanged = 1;
}
void M_ChgDispIdDvlHp(ProcessRecord* p, s32 level) {
  if (DvlHpWork* w = gauge_of(p)) w->level = level;
}
void endM_DvlHp(ProcessRecord* p) {
  if (DvlHpWork* w = gauge_of(p)) w->endRequest = 2;
}
DvlHpWork* M_DvlHpGetWork(ProcessRecord* p) { return hp_work(p); }

ProcessRecord* startM_DvlDatDraw(ProcessRecord* parent, s32 picture, s32 slot, s32 level, const RwV2d* pos, s32 hp,
                                 s32 maxHp, s32 whp, s32 maxWhp, s32 icon1, s32 icon2, s32 ap) {
  auto* w = static_cast<DvlDatWork*>(custom_calloc(1, sizeof(DvlDatWork), kCategory, "m_dvldat.cpp", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_DvlDatDraw", dat_proc, dat_dell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  const RwV2d at = pos ? *pos : RwV2d{0.0f, 0.0f};
  // Both parts are children of the display and start from the same position, the icon at its fixed
  // offset. If either start fails, its null makes parts() fault on later calls.
  w->gauge = startM_DvlHpProc(p, picture, level, &at, hp, maxHp, whp, maxWhp);
  w->icon = startH_DvlIconProc(p, at.x + kIconX, at.y + kIconY, picture, maxHp, hp, icon1, icon2, slot, ap);
  return p;
}

// HP changes go to the icon and the gauge alike so that they agree; WHP changes go to the gauge
// alone.
void M_DvlDat_DecDvlHp(ProcessRecord* p, s32 n) {
  if (DvlDatWork* w = parts(p)) H_DecDevilIcon(w->icon, n), M_DecDvlHp(w->gauge, n);
}
void M_DvlDat_AddDvlHp(ProcessRecord* p, s32 n) {
  if (DvlDatWork* w = parts(p)) H_AddDevilIcon(w->icon, n), M_AddDvlHp(w->gauge, n);
}
void M_DvlDat_DecDvlWHp(ProcessRecord* p, s32 n) {
  if (DvlDatWork* w = parts(p)) M_DecDvlWHp(w->gauge, n);
}
void M_DvlDat_AddDvlWHp(ProcessRecord* p, s32 n) {
  if (DvlDatWork* w = parts(p)) M_AddDvlWHp(w->gauge, n);
}
void M_DvlDat_Disp(ProcessRecord* p, s32 visible) {
  DvlDatWork* w = parts(p);
  if (!w) return;
  if (s32* v = H_VisibleDevilIcon(w->icon)) *v = visible;
  M_DispDvlHp(w->gauge, visible);
}
void M_DvlDat_Move(ProcessRecord* p, const RwV2d* pos) {
  DvlDatWork* w = parts(p);
  if (!w || !pos) return;
  M_MoveDvlHp(w->gauge, pos);
  H_SetPosDevilIcon(w->icon, pos->x + kIconX, pos->y + kIconY);
}
void M_DvlDat_ChgStatus(ProcessRecord* p, s32 status) {
  if (DvlDatWork* w = parts(p)) M_ChgStatusDvlHp(w->gauge, status);
}
void M_DvlDat_ChgDispId(ProcessRecord* p, s32 level) {
  if (DvlDatWork* w = parts(p)) M_ChgDispIdDvlHp(w->gauge, level);
}
void M_DvlDat_ChgAp(ProcessRecord* p, s32 ap) {
  if (DvlDatWork* w = parts(p)) H_ChgApDevilIcon(w->icon, ap);
}
// The icon is killed at once, but the gauge is only asked to end and leaves by itself when hp_proc
// sees the request. The display stays until dat_proc finds both gone.
void M_DvlDat_End(ProcessRecord* p) {
  DvlDatWork* w = parts(p);
  if (!w) return;
  killProcess(w->icon);
  endM_DvlHp(w->gauge);
  w->ended = 1;
}
DvlDatWork* M_DvlDatGetWork(ProcessRecord* p) { return dat_work(p); }

// ---- the staff test ----

#include "core/hh_pad.h"
#include "core/vost.h"
#include "engine/plugins/rprandom.h"
#include "ui2d/h_dbprt.h"

namespace {

struct DvlTestWork {
  s32 x, y;  // the cursor
  ProcessRecord* display;
  s32 visible;
  RwRGBA savedBg;
};

ProcWord test_proc(ProcessRecord* self) {
  auto* w = static_cast<DvlTestWork*>(self->data);
  if (!w) return PROC_END;
  const PadInfo& pad = padinfo[0];
  if (w->display && !existProcess(w->display)) w->display = nullptr;
  const s32 step = 2;
  if (pad.held & PAD_LEFT) w->x -= step;
  if (pad.held & PAD_RIGHT) w->x += step;
  if (pad.held & PAD_UP) w->y -= step;
  if (pad.held & PAD_DOWN) w->y += step;
  // Keeps the cursor within 512 by 448, the range that the start position of 256, 224 is the
  // middle of.
  w->x = w->x < 0 ? 0 : w->x > 511 ? 511 : w->x;
  w->y = w->y < 0 ? 0 : w->y > 447 ? 447 : w->y;
  H_PxlDbgPrint(24.0f, 32.0f, "(%3d, %3d)", w->x, w->y);
  const RwV2d at{f32(w->x), f32(w->y)};
  if (!w->display) {
    // CIRCLE starts a display with HP 80 of 120 and WHP 40 of 60, both known. The flag is reset to
    // 0 to match a new gauge, which starts hidden.
    if (pad.pressed & PAD_CIRCLE) {
      w->display = startM_DvlDatDraw(self, 0, 0, 2, &at, 80, 120, 40, 60, 0, 0, 10);
      w->visible = 0;
    } else if (pad.pressed & PAD_CROSS) {
      return PROC_END;
    }
    return PROC_CONTINUE;
  }
  if (pad.held & (PAD_LEFT | PAD_RIGHT | PAD_UP | PAD_DOWN)) M_DvlDat_Move(w->display, &at);
  const s32 amount = s32(RpRandom() % 20);
  if (pad.repeat & PAD_R1) M_DvlDat_DecDvlHp(w->display, amount);
  if (pad.repeat & PAD_R2) M_DvlDat_AddDvlHp(w->display, amount);
  if (pad.repeat & PAD_L1) M_DvlDat_DecDvlWHp(w->display, amount);
  if (pad.repeat & PAD_L2) M_DvlDat_AddDvlWHp(w->display, amount);
  if (pad.pressed & PAD_TRIANGLE) {
    w->visible = !w->visible;
    M_DvlDat_Disp(w->display, w->visible);
    std::printf("%s\n", w->visible ? "Garge -> Disp" : "Garge -> No Disp");
  }
  // Picks one of bits 0 to 13, all of them in the first icon table, so this never brings up the
  // second icon.
  if (pad.pressed & PAD_SQUARE) M_DvlDat_ChgStatus(w->display, 1 << (RpRandom() % 14));
  // With a display up, CROSS ends only that; the pointer is dropped at once so that CIRCLE can
  // start another. A further CROSS leaves the test.
  if (pad.pressed & PAD_CROSS) {
    M_DvlDat_End(w->display);
    w->display = nullptr;
  }
  return PROC_CONTINUE;
}

// Undoes what startM_TestProc set up: the background colour is put back and the icon set-up
// released.
void test_dell(ProcessRecord* self) {
  auto* w = static_cast<DvlTestWork*>(self->data);
  if (!w) return;
  if (RwRGBA* bg = getVostCameraABg()) *bg = w->savedBg;
  H_FreeDvlIcon();
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* startM_TestProc(ProcessRecord* parent) {
  auto* w = static_cast<DvlTestWork*>(custom_calloc(1, sizeof(DvlTestWork), kCategory, "m_dvldat.cpp", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "M_TestProc", test_proc, test_dell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  H_SetupDvlIcon();
  if (RwRGBA* bg = getVostCameraABg()) {
    // The old colour must be saved before the grey is written, as test_dell restores it from here.
    w->savedBg = *bg;
    *bg = RwRGBA{128, 128, 128, 255};
  }
  w->x = 256;
  w->y = 224;
  return p;
}

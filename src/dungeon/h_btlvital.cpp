// The vitals panel ("H_BtlVitalDraw"): sprites of billboard group 2 laid out from the panel's
// position, the given name on a canvas, the experience gauge and the heartbeat line as immediate-mode
// strips. It slides in from the left edge and out to x = -200, and tints itself red at a quarter HP.
#include "dungeon/h_btlvital.h"

#include <cstdio>

#include "adventure/y_advicon.h"
#include "core/h_cdvd.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "items/h_item.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_numfont.h"
#include "ui2d/ui2d_draw.h"

// Filled by InitBtlBlbTexture and left null when a texture is missing. dot_write draws nothing
// unless the three life line textures are there.
RwTexture* LifeLineTexture;
RwTexture* LifeLineTexture1;
RwTexture* LifeLineTexture2;
RwTexture* VoiceLineTexture;

// Waits until the pack is read, then looks the textures up by name. The request is freed only
// after the last lookup.
void InitBtlBlbTexture() {
  CDvdReadReq* req = H_ReqCDvdRead("BLBRD/B_GP002.BIN", 1);
  if (!req) {
    std::fprintf(stderr, "vost: dungeon: BLBRD/B_GP002.BIN: not read; the HUD lines are left out\n");
    return;
  }
  H_ReadEndWaitCDvd(req);
  struct Line {
    RwTexture** slot;
    const char* name;
  } const lines[] = {{&LifeLineTexture, "BLBRD/GRP002/GP002_07"},
                     {&LifeLineTexture1, "BLBRD/GRP002/GP002_14"},
                     {&LifeLineTexture2, "BLBRD/GRP002/GP002_15"},
                     {&VoiceLineTexture, "BLBRD/GRP002/GP002_04"}};
  for (const Line& l : lines) {
    *l.slot = RwTextureRead(l.name, nullptr);
    if (!*l.slot)
      std::fprintf(stderr, "vost: dungeon: BLBRD/B_GP002.BIN: %s: not in the pack; that line is left out\n", l.name);
  }
  H_CDvdFree(req);
}

namespace {

constexpr u8 kNormal[3] = {18, 204, 58};
constexpr u8 kGauge[3] = {18, 204, 40};
constexpr u8 kDanger[3] = {212, 12, 38};
// The panel colours as packed words, red in the lowest byte: 0x12, 0xCC, 0x3A are 18, 204, 58 as
// in kNormal, and 0xD4, 0x0C, 0x26 are 212, 12, 38 as in kDanger.
constexpr u32 kNumNormal = 0xFF3ACC12u, kNumDanger = 0xFF260CD4u;

struct Place {
  f32 dx, dy, depthMinus;
};
// The layout table: offsets from the panel and the depth below the panel's, by sprite index.
constexpr Place kLayout[37] = {
    {0, 0, 0},    {0, 0, 1},    {112, 36, 5}, {74, 14, 5},  {112, 12, 5}, {112, 25, 5}, {13, 33, 7},  {31, 35, 8},
    {38, 35, 8},  {45, 35, 8},  {52, 35, 8},  {59, 35, 8},  {66, 35, 8},  {73, 35, 8},  {80, 35, 8},  {87, 35, 8},
    {13, 52, 9},  {31, 55, 10}, {35, 55, 10}, {39, 55, 10}, {43, 55, 10}, {47, 55, 10}, {51, 55, 10}, {55, 55, 10},
    {59, 55, 10}, {63, 55, 10}, {67, 55, 10}, {79, 54, 5},  {119, 54, 5}, {14, 73, 11}, {28, 73, 12}, {35, 73, 12},
    {43, 75, 13}, {86, 54, 5},  {119, 54, 5}, {91, 51, 5},  {109, 51, 5}};
// The set-up sprites (index, animation); sprite 0's animation follows the colour.
constexpr s32 kSetup[][2] = {{1, 74}, {6, 40}, {11, 70}, {16, 41}, {29, 59}, {32, 51}};

const u8* panel_rgb(s32 colour) { return colour ? kDanger : kNormal; }
const u8* gauge_rgb(s32 colour) { return colour ? kDanger : kGauge; }

// Overwrites the pointer without destroying an old sprite, so a filled index has to be dropped
// first.
void make(BtlVitalWork* w, s32 index, s32 anim) {
  const Place& p = kLayout[index];
  w->sprite[index] = H_CreateBlbrd(2, anim, w->x + p.dx, w->y + p.dy, BLBRD_PLAY_LOOP, w->depth - p.depthMinus);
}
void drop(BtlVitalWork* w, s32 index) {
  H_DestroyBlbrd(w->sprite[index]);
  w->sprite[index] = nullptr;
}

// Sets the maximum anew on each call: parameter 12 at level 3 gives 10 * 14 = 140. HP above the
// maximum is cut down to it, but HP is never raised here.
s32 max_hp_rule() {
  St_SetMaxHp(0, 10 * (St_GetParamHp(ST_PC_ID) + St_GetLv(ST_PC_ID) - 1));
  const s32 m = St_GetMaxHp(0);
  if (St_GetHp(0) > m) St_SetHp(0, m);
  return m;
}

void warnings(BtlVitalWork* w, s32 m) {
  const s32 h = St_GetHp(0);
  // A frame in which the maximum changed gives no warning, since the limits themselves moved. This
  // also keeps the first frame silent, when the stored values are still zero.
  if (w->lastMaxHp == m) {
    if (h != w->lastHp && h != 0) {
      // Only crossing a limit downwards warns. With a maximum of 200, going from 60 to 50 gives
      // the quarter warning and from 120 to 100 the half warning; from 120 to 40 gives the quarter
      // warning alone.
      if (w->lastHp > w->lastMaxHp * 25 / 100 && h <= m * 25 / 100) {
        ReqVoiceNaviSe(21);
        ReqSe(144);
      } else if (w->lastHp > w->lastMaxHp / 2 && h <= m / 2) {
        ReqVoiceNaviSe(20);
      }
    }
  }
  // Stored after the comparison, which needs the values of the previous frame.
  w->lastMaxHp = s16(m);
  w->lastHp = s16(h);
}

// Sprites are hidden through their play mode, the name through alpha 0. set_pos gives the name its
// alpha back once the panel is visible again.
void apply_visibility(BtlVitalWork* w) {
  for (BlbrdSprite* s : w->sprite)
    if (s) s->playMode = w->visible ? BLBRD_PLAY_LOOP : BLBRD_PLAY_HIDDEN;
  if (!w->visible && w->name) S_CHRFNT_SetRgba(w->name, kNormal[0], kNormal[1], kNormal[2], 0);
}

// Uses four sprite indices from first on. A leading zero comes as -1 and leaves its index empty.
void digits(BtlVitalWork* w, s32 first, s32 value) {
  s32 d[4];
  H_VitalDigits(value, d);
  for (s32 k = 0; k < 4; ++k) {
    drop(w, first + k);
    if (d[k] >= 0) make(w, first + k, d[k]);
  }
}

void set_vertex(RwIm2DVertex& v, f32 x, f32 y, f32 z, f32 rz, f32 u, f32 t, const u8* rgb, f32 a) {
  v = RwIm2DVertex{};
  v.x = x, v.y = y, v.z = z, v.recipZ = rz, v.u = u, v.v = t;
  v.r = rgb[0], v.g = rgb[1], v.b = rgb[2], v.a = a;
}

// Sets the states both strips depend on before each draw. A null raster makes the strip plain
// colour, as the experience gauge needs.
void strip_states(RwRaster* raster) {
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERLINEAR));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
}

// Draws a bar 4 pixels high and up to 80 wide. It follows the shown experience, so it grows as
// count_exp counts.
void exp_gauge(BtlVitalWork* w) {
  const f32 fill = f32(s16(H_VitalExpGauge(w->shownExp)));
  const f32 z = RwIm2DGetNearScreenZ() - (w->depth - 12.0f), rz = Ui2dRecipZ();
  const f32 x = w->x + 45, y = w->y + 77;
  const u8* c = gauge_rgb(w->colour);
  set_vertex(w->expVtx[0], x, y, z, rz, 0, 0, c, 255);
  set_vertex(w->expVtx[1], x + fill, y, z, rz, 0, 0, c, 255);
  set_vertex(w->expVtx[2], x, y + 4, z, rz, 0, 0, c, 255);
  set_vertex(w->expVtx[3], x + fill, y + 4, z, rz, 0, 0, c, 255);
  strip_states(nullptr);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->expVtx, 4);
}

void param_write(BtlVitalWork* w) {
  // Battery: the gauge is replaced only when its level changes.
  const s32 anim = H_VitalBatteryAnim(H_VitalBatteryLevel(St_GetBattery(ST_PC_ID), St_GetBatteryMax(ST_PC_ID)));
  // Keeping the sprite while the level is the same lets its animation run on instead of starting
  // over each frame.
  if (!w->sprite[2] || w->sprite[2]->anim != anim) {
    drop(w, 2);
    make(w, 2, anim);
  }
  // Armour bars.
  for (s32 i = 17; i <= 26; ++i) drop(w, i);
  if (St_GetItemId(3) != ST_NONE) {
    const ItemData* d = St_GetItemData(3);
    const s32 bars = d ? H_VitalArmourBars(H_GetItemDetailU16(d->raw, WARE_OFS_POINT), H_GetItemDetailU16(d->raw, WARE_OFS_MAX)) : 0;
    // Bars take indices 17-26, the range cleared above, so there is room for ten.
    for (s32 i = 0; i < bars; ++i) make(w, 17 + i, 56);
  }
  // HP and maximum HP.
  const s32 m = St_GetMaxHp(0);
  digits(w, 7, St_GetHp(0));
  digits(w, 12, m);
  // Level.
  const s32 lv = St_GetLv2(s32(w->shownExp));
  drop(w, 30), drop(w, 31);
  // The tens digit is left out when it is zero: level 7 shows one digit.
  if ((lv / 10) % 10) make(w, 30, 60 + (lv / 10) % 10);
  make(w, 31, 60 + lv % 10);
  exp_gauge(w);
  // AP.
  const s32 ap = St_GetExist(0) ? s32(StGetNowAP(0)) : St_GetPcNowMaxAp();
  S_NumFontPrint(2, w->colour ? kNumDanger : kNumNormal, "%3d", ap, w->x + 91, w->y + 8, w->depth - 4, 2.0f);
  // Fixed marks.
  drop(w, 3);
  make(w, 3, 116);
  for (s32 i = 33; i <= 36; ++i) drop(w, i);
  make(w, 33, 57);
  make(w, 34, 58);
  const u32 bad = St_GetBadStatus(0);
  if (const s32 a = H_VitalBadStatusLow(bad); a >= 0) make(w, 35, a);
  if (const s32 a = H_VitalBadStatusHigh(bad); a >= 0) make(w, 36, a);
}

// Moves sprites 1-36 with the panel and tints them; sprite 1 keeps its own colours, and sprite 0
// is placed by H_BtlVitalDraw. It has to follow param_write, whose new sprites are not tinted yet.
void set_pos(BtlVitalWork* w) {
  const u8* c = panel_rgb(w->colour);
  for (s32 i = 1; i < 37; ++i) {
    BlbrdSprite* s = w->sprite[i];
    if (!s) continue;
    s->x = w->x + kLayout[i].dx;
    s->y = w->y + kLayout[i].dy;
    if (i == 1) continue;
    for (s32 k = 0; k < 4; ++k) {
      s->colour[k].r = c[0], s->colour[k].g = c[1], s->colour[k].b = c[2];
      s->fade[k].a = 255;
    }
  }
  if (w->name) {
    S_CHRFNT_SetXyz(w->name, w->x + 15, w->y + 10, w->depth - 2);
    S_CHRFNT_SetRgba(w->name, c[0], c[1], c[2], 255);
  }
}

// Draws a 10-pixel piece of the line that fades out towards its left end. At phase 50 it spans x
// 40-50 and u 0.3125-0.390625. The phase moves on by 2 and wraps at 128, so one sweep takes 64
// frames.
void dot_write(BtlVitalWork* w) {
  if (!LifeLineTexture || !LifeLineTexture1 || !LifeLineTexture2) return;
  const f32 bx = w->x + 8, by = w->y + 21;
  const f32 t = f32(w->phase) / 128.0f;
  const f32 z = RwIm2DGetNearScreenZ() - (w->depth - 2.0f), rz = Ui2dRecipZ();
  const u8* c = gauge_rgb(w->colour);
  f32 x0 = f32(w->phase - 10), u0 = t - 0.078125f;
  // 0.078125 is 10 / 128. Nearer to the start the piece is shortened so that it does not begin
  // left of the line: at phase 6 it spans 0-6.
  if (t < 0.078125f) x0 = 0, u0 = 0;
  const f32 x1 = f32(w->phase);
  set_vertex(w->lineVtx[0], bx + x0, by, z, rz, u0, 0, c, 0);
  set_vertex(w->lineVtx[1], bx + x1, by, z, rz, t, 0, c, 255);
  set_vertex(w->lineVtx[2], bx + x0, by + 64, z, rz, u0, 1, c, 0);
  set_vertex(w->lineVtx[3], bx + x1, by + 64, z, rz, t, 1, c, 255);
  const s32 kind = H_VitalLineKind(St_GetHp(0), St_GetMaxHp(0));
  RwTexture* tex = kind == 2 ? LifeLineTexture2 : kind == 1 ? LifeLineTexture1 : LifeLineTexture;
  strip_states(tex->raster);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->lineVtx, 4);
  w->phase = s16((w->phase + 2) % 128);
}

void count_exp(BtlVitalWork* w) {
  w->realExp = u32(St_GetExp(ST_PC_ID));
  if (w->realExp == w->shownExp) return;
  // Lost experience is taken over at once. As the level is read after this, a fall in level does
  // not play sound 18.
  if (w->realExp < w->shownExp) w->shownExp = w->realExp;
  const s32 lv = St_GetLv2(s32(w->shownExp));
  const u32 step = H_VitalExpStep(w->shownExp);
  // Adds about an eightieth of the level per frame, and the last step lands exactly on the real
  // value.
  if (w->realExp > w->shownExp + step) w->shownExp += step;
  else w->shownExp = w->realExp;
  ReqSe(7);
  if (St_GetLv2(s32(w->shownExp)) != lv) ReqSe(18);
}

// Runs once, when group 2 is ready. The set-up sprites are made at the panel's corner, and set_pos
// then spreads them out by the layout table.
void build(ProcessRecord* self, BtlVitalWork* w) {
  w->builtColour = w->colour;
  w->sprite[0] = H_CreateBlbrd(2, w->colour ? 29 : 28, w->x, w->y, BLBRD_PLAY_LOOP, w->depth);
  for (const auto& s : kSetup) w->sprite[s[0]] = H_CreateBlbrd(2, s[1], w->x, w->y, BLBRD_PLAY_LOOP, w->depth - kLayout[s[0]].depthMinus);
  w->name = S_CHRFNT_CreateCanvas(self, 0, 0, kNumNormal, w->x, w->y, 256, 256, 0, 0, w->depth - 2, 1, 1, 1, 1);
  if (w->name) S_CHRFNT_AddFNamePrint(w->name);
  param_write(w);
  set_pos(w);
}

// The HP rule comes first, so the warnings and the colour below work with HP already cut to the
// maximum.
ProcWord H_BtlVitalDraw(ProcessRecord* self) {
  auto* w = static_cast<BtlVitalWork*>(self->data);
  const s32 m = max_hp_rule();
  warnings(w, m);
  apply_visibility(w);
  switch (w->state) {
    case 0:
      w->visible = 1;
      setVostCameraABg(0, 0, 0, 255);
      w->depth = 299.0f;
      w->slide = 1;
      w->x = 0, w->y = 337;
      // Starting at the real value keeps the gauge from counting up from zero when the panel
      // opens.
      w->shownExp = u32(St_GetExp(ST_PC_ID));
      _H_SetupBlbrdFile(2, "h_btlvital.c", __LINE__);
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) == 1) w->state = 2;
      break;
    case 2:
      build(self, w);
      w->state = 3;
      break;
    case 3: {
      // The same limit as in warnings, rounded down: with a maximum of 150 the panel turns red at
      // 37 HP.
      H_ChgColorPcVaital(self, St_GetHp(0) <= m * 25 / 100 ? 1 : 0);
      if (w->slide == 1) {
        // Moves 5 pixels per frame and stops exactly at 0, so the way from -200 takes 40 frames.
        if (w->x != 0) w->x = w->x + 5 > 0 ? 0 : w->x + 5;
      } else {
        Y_MLIconUnDispCom();
        if (w->x != -200) w->x = w->x - 5 < -200 ? -200 : w->x - 5;
      }
      if (w->visible) {
        BlbrdSprite* s = w->sprite[0];
        const s32 want = w->colour ? 29 : 28;
        // The background is made anew only when its colour changes or it is absent.
        if (!s || s->anim != want) {
          drop(w, 0);
          w->sprite[0] = H_CreateBlbrd(2, want, w->x, w->y, BLBRD_PLAY_LOOP, w->depth);
        }
      } else {
        Y_MLIconUnDispCom();
      }
      if (w->sprite[0]) w->sprite[0]->x = w->x, w->sprite[0]->y = w->y;
      // Counting goes on while the panel is hidden, so its sounds can still be heard then.
      count_exp(w);
      if (w->visible) {
        param_write(w);
        set_pos(w);
        dot_write(w);
      }
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void H_BtlVitalDrawDell(ProcessRecord* self) {
  auto* w = static_cast<BtlVitalWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite*& s : w->sprite) H_DestroyBlbrd(s), s = nullptr;
  // State 0 asks for the group, so a process ended before its first step has nothing to release.
  if (w->state != 0) _H_ReleaseBlbrdFile(2, "h_btlvital.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// ---- the rules ----

s32 H_VitalBatteryLevel(s32 battery, s32 max) {
  // A maximum of zero gives the lowest level instead of a division by zero.
  if (max == 0) return 0;
  // The percentage is rounded down: 151 of 200 gives 75 and level 2, 152 gives 76 and level 3.
  const s32 p = battery * 100 / max;
  return p >= 76 ? 3 : p >= 51 ? 2 : p >= 21 ? 1 : 0;
}
s32 H_VitalBatteryAnim(s32 level) {
  static constexpr s32 anims[4] = {79, 55, 54, 53};
  return anims[level < 0 ? 0 : level > 3 ? 3 : level];
}
// An armour of no maximum (a damaged record) shows full rather than dividing by zero, and points
// above the maximum fill the gauge no further.
s32 H_VitalArmourBars(u32 c, u32 m) { return H_ItemPanelArmourGauge(c, m); }

// Clamps to 0-9999 and gives animations, where 60 is the digit 0. 75 becomes -1, -1, 67, 65. The
// last digit always shows, so 0 becomes a single 60.
void H_VitalDigits(s32 value, s32 out[4]) {
  if (value < 0) value = 0;
  if (value > 9999) value = 9999;
  const s32 d[4] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
  bool lead = true;
  for (s32 k = 0; k < 4; ++k) {
    if (d[k] != 0 || k == 3) lead = false;
    out[k] = lead ? -1 : 60 + d[k];
  }
}

// The level table stops at the top level: there the gauge stands full and the count goes one by one.
s32 H_VitalExpGauge(u32 exp) {
  const s32 lv = St_GetLv2(s32(exp));
  const u32 lo = St_GetLvupExp(lv), hi = St_GetLvupExp(lv + 1);
  // Also keeps the unsigned difference below from wrapping and the divisor from being zero.
  if (lv >= 99 || hi <= lo) return 80;
  // With a level running from 100 to 300 points, 150 gives 50 * 80 / 200 = 20 pixels.
  return s32(s16((exp - lo) * 80u / (hi - lo)));
}
u32 H_VitalExpStep(u32 exp) {
  const s32 lv = St_GetLv2(s32(exp));
  const u32 lo = St_GetLvupExp(lv), hi = St_GetLvupExp(lv + 1);
  if (lv >= 99 || hi <= lo) return 1;
  const u32 step = (hi - lo) / 80u;
  // A level of fewer than 80 points would give 0 and stop the count; a level of 400 points gives
  // 5.
  return step ? step : 1;
}

// Looks at the low 16 bits and needs exactly one of bits 0-13 set: 0x2 gives 83, while 0x3 gives
// -1 and shows no mark.
s32 H_VitalBadStatusLow(u32 word) {
  static constexpr s32 anims[14] = {82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 97, 98, 99, 52};
  const u32 low = word & 0xFFFFu;
  for (s32 b = 0; b < 14; ++b)
    if (low == (1u << b)) return anims[b];
  return -1;
}
// Works like the low half: two of these bits together match no case and give -1.
s32 H_VitalBadStatusHigh(u32 word) {
  switch (word & 0xFFFF0000u) {
    case 0x10000u: return 27;
    case 0x20000u: return 109;
    case 0x40000u: return 110;
    default: return -1;
  }
}
s32 H_VitalLineKind(s32 hp, s32 max) {
  if (hp == 0) return 2;
  // True below 40 percent, without a division: with a maximum of 100, 39 HP gives 975 < 1000 and
  // 40 HP does not.
  return 25 * hp < 10 * max ? 1 : 0;
}

// ---- the interface ----

BtlVitalWork* H_BtlVitalWork(ProcessRecord* vital) {
  // Gives null for a process that has ended or runs another function, so the setters below then do
  // nothing.
  return vital && existProcess(vital) && vital->proc == H_BtlVitalDraw ? static_cast<BtlVitalWork*>(vital->data) : nullptr;
}

ProcessRecord* startH_BtlVitalDraw(ProcessRecord* parent) {
  auto* w = static_cast<BtlVitalWork*>(custom_calloc(1, sizeof(BtlVitalWork), MEM_CATEGORY_GAME, "h_btlvital.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_BtlVitalDraw", H_BtlVitalDraw, H_BtlVitalDrawDell, w);
  if (!p) custom_free(w);
  return p;
}
// State 0 sets visible to 1, so a call made before the first step is overwritten.
void SetVisibleH_PcVaital(ProcessRecord* vital, s32 on) {
  if (BtlVitalWork* w = H_BtlVitalWork(vital)) w->visible = on;
}
// 1 slides the panel in, another value slides it out. State 0 sets this to 1 as well, so call it
// after the first step.
void H_PopBtlVitalDraw(ProcessRecord* vital, s32 in) {
  if (BtlVitalWork* w = H_BtlVitalWork(vital)) w->slide = in;
}
// While the panel is running, state 3 sets the colour from HP in each frame, so a colour set from
// outside does not last.
void H_ChgColorPcVaital(ProcessRecord* vital, s32 colour) {
  if (BtlVitalWork* w = H_BtlVitalWork(vital)) w->colour = colour;
}

// The flat rectangle cursor of the developer tools and the scroll bar of list screens: both draw their
// own immediate-mode quads every frame.
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/ui2d_draw.h"

namespace {

// Runs two small widgets as processes, each with a zeroed work block: the start function fills it,
// the draw callback reads it afresh on each run, and the end callback frees it. An owner changes a
// running widget by writing into that block, through H_ChgPosCur or the pointers the bar's getters
// return, and the next draw picks the change up. Both draw callbacks build their corners with
// set_corner and send them as one strip of two triangles. The bars share ScrBar_Tex, which
// InitScrBarTexSetup must load first for the thumb to be textured.
void set_corner(RwIm2DVertex& v, f32 x, f32 y, f32 z, f32 rz, const u8* rgba) {
  v = RwIm2DVertex{};
  v.x = x;
  v.y = y;
  v.z = z;
  v.recipZ = rz;
  v.r = rgba[0];
  v.g = rgba[1];
  v.b = rgba[2];
  v.a = rgba[3];
}

// Ends the process, undrawn, once state has been set to 2 or more.
ProcWord H_CurDraw(ProcessRecord* self) {
  auto* w = static_cast<CurWork*>(self->data);
  if (w->state >= 2) return PROC_END;
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  // The device refuses this blend and keeps the one in force, which is how the cursor has always
  // looked.
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(9));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERLINEAR));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  const f32 z = RwIm2DGetNearScreenZ() - w->depth, rz = Ui2dRecipZ();
  // Only the size comes from rect; the position is x and y. A cursor started without a rect has
  // zero size from the zeroed block.
  const f32 x = w->x, y = w->y, cw = f32(w->rect[2]), ch = f32(w->rect[3]);
  set_corner(w->v[0], x, y, z, rz, w->rgba[0]);
  set_corner(w->v[1], x + cw, y, z, rz, w->rgba[1]);
  set_corner(w->v[2], x, y + ch, z, rz, w->rgba[2]);
  set_corner(w->v[3], x + cw, y + ch, z, rz, w->rgba[3]);
  // Strip order is top left, top right, bottom left, bottom right, so the two triangles share the
  // middle edge.
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->v, 4);
  w->state = 1;
  return PROC_CONTINUE;
}

void H_CurDell(ProcessRecord* self) { custom_free(self->data); }

// The scroll bar's thumb: where it lies from the bar's position, its size, and its texture rectangle.
struct Thumb {
  f32 ox, oy, w, h;
  f32 u0, v0, u1, v1;
};

// Scales list entries to pixels with integer division: length 200, max 30, now 7 and span 10 give
// an offset of 46 and a size of 66. max must not be 0. Nothing is clamped, so the thumb stays
// within length only while now + span is at most max.
Thumb thumb(const ScrBarWork& s) {
  const s32 L = s.length, M = s.max, c = s.now, n = s.span;
  const s32 along = L * c / M, size = L * n / M;
  Thumb t{};
  // The lower texture edge follows the height at one texel per pixel, so the picture is cut, not
  // stretched: a height of 66 ends at texel 83 of 512.
  auto vertical = [&](f32 width, f32 u0, f32 v0, f32 u1) {
    t = {0, f32(along), width, f32(size), u0, v0, u1, 0};
    t.v1 = (17.0f + t.h) / 512.0f;
  };
  auto horizontal = [&](f32 height, f32 u0, f32 v0, f32 v1) {
    t = {f32(along), 0, f32(size), height, u0, v0, 0, v1};
    t.u1 = (17.0f + t.h) / 512.0f;
  };
  switch (s.style) {
    case 0: vertical(12, 0.0f, 0.03125f, 0.023f); break;
    case 1: vertical(13, 0.033f, 0.033f, 0.0566f); break;
    case 2: horizontal(12, 0.0f, 0.0f, 0.023f); break;
    case 3: vertical(7, 0.064f, 0.033f, 0.078f); break;
    case 4: vertical(7, 0.095f, 0.033f, 0.109f); break;
    case 5:
      horizontal(7, 0.498f, 0.033f, 0.046f);
      // Replaces the edge set by the helper: the picture starts at texel 255 (0.498 of 512) and
      // runs one texel per pixel of width.
      t.u1 = (255.0f + t.w) / 512.0f;
      break;
    // This style takes now and span as pixels, unscaled by length and max. max must still be above
    // 0, or nothing is drawn.
    case 6:
      horizontal(14, 0.0f, 0.0f, 0.023f);
      t.ox = f32(c);
      t.w = f32(n);
      break;
    case 7: vertical(10, 0.125f, 0.033f, 0.145f); break;
    case 8: vertical(10, 0.156f, 0.033f, 0.175f); break;
    case 9:
      horizontal(10, 0.375f, 0.046f, 0.066f);
      t.u1 = (192.0f + t.w) / 512.0f;
      break;
    case 10: vertical(13, 0.187f, 0.033f, 0.212f); break;
    default: t = {0, f32(along), 13, f32(size), 0, 0, 0, 0}; break;
  }
  return t;
}

// Has no ending state of its own, unlike H_CurDraw: each path continues, so the bar lives until
// something else ends its process.
ProcWord H_ScrBarDraw(ProcessRecord* self) {
  auto* w = static_cast<ScrBarWork*>(self->data);
  // The owner fills in its values during the first two frames.
  if (w->state < 2) {
    ++w->state;
    return PROC_CONTINUE;
  }
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERLINEAR));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  // A list without entries has nothing to scroll: no thumb (and no division by zero).
  if (w->max <= 0) return PROC_CONTINUE;
  const Thumb t = thumb(*w);
  const f32 z = RwIm2DGetNearScreenZ() - w->depth, rz = Ui2dRecipZ();
  const f32 x = w->x + t.ox, y = w->y + t.oy;
  set_corner(w->v[0], x, y, z, rz, w->rgba);
  set_corner(w->v[1], x + t.w, y, z, rz, w->rgba);
  set_corner(w->v[2], x, y + t.h, z, rz, w->rgba);
  set_corner(w->v[3], x + t.w, y + t.h, z, rz, w->rgba);
  // Must follow set_corner, which clears the whole vertex, texture coordinates included.
  w->v[0].u = w->v[2].u = t.u0;
  w->v[1].u = w->v[3].u = t.u1;
  w->v[0].v = w->v[1].v = t.v0;
  w->v[2].v = w->v[3].v = t.v1;
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, ScrBar_Tex ? ScrBar_Tex->raster : nullptr);
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->v, 4);
  return PROC_CONTINUE;
}

void H_ScrBarDell(ProcessRecord* self) { custom_free(self->data); }

// Null for no process or no work block; the getters below hand that null on to their caller.
ScrBarWork* bar_work(ProcessRecord* p) { return p ? static_cast<ScrBarWork*>(p->data) : nullptr; }

}  // namespace

ProcessRecord* H_SetCurProc(ProcessRecord* parent, f32 x, f32 y, const s32* rect, u32 rgba, f32 depth) {
  auto* w = static_cast<CurWork*>(custom_calloc(1, sizeof(CurWork), MEM_CATEGORY_GAME, "h_cursor", 60));
  if (!w) return nullptr;
  w->x = x;
  w->y = y;
  if (rect)
    for (int i = 0; i < 4; ++i) w->rect[i] = rect[i];
  w->depth = depth;
  // The lowest byte is red and the highest alpha: 0x80402010 gives red 0x10, green 0x20, blue
  // 0x40, alpha 0x80. All four corners start with the same colour.
  for (auto& c : w->rgba)
    for (int k = 0; k < 4; ++k) c[k] = u8(rgba >> (8 * k));
  ProcessRecord* p = regProcess(parent, "H CURSOR Draw", 3144, H_CurDraw, H_CurDell, w);
  // Without a process the end callback never runs, so the block has to be freed here.
  if (!p) custom_free(w);
  return p;
}

void H_ChgPosCur(ProcessRecord* cursor, f32 x, f32 y) {
  if (!cursor || !cursor->data) return;
  auto* w = static_cast<CurWork*>(cursor->data);
  w->x = x;
  w->y = y;
}

RwTexture* ScrBar_Tex;

// The order matters: the read is waited for before the texture is looked up by name, and the
// request is given back only after that.
void InitScrBarTexSetup() {
  CDvdReadReq* req = H_ReqCDvdRead("BLBRD/B_GP000.BIN", 1);
  H_ReadEndWaitCDvd(req);
  ScrBar_Tex = RwTextureRead("BLBRD/GRP000/GP000_03", nullptr);
  H_CDvdFree(req);
}

// Returns null when the block or the process cannot be made. max may be 0 at the start and be
// raised later through GetMaxNumPtrH_ScrBarDraw.
ProcessRecord* startH_ScrBarDraw(ProcessRecord* parent, f32 x, f32 y, u32 rgba, s16 max, s16 now, s16 span,
                                 s16 length, s16 style, f32 depth) {
  auto* w = static_cast<ScrBarWork*>(custom_calloc(1, sizeof(ScrBarWork), MEM_CATEGORY_GAME, "h_scrbar", 40));
  if (!w) return nullptr;
  w->x = x;
  w->y = y;
  w->depth = depth;
  w->max = max;
  w->now = now;
  w->span = span;
  w->length = length;
  w->style = style;
  for (int k = 0; k < 4; ++k) w->rgba[k] = u8(rgba >> (8 * k));
  ProcessRecord* p = regProcess__(parent, 2113, "H_ScrBarDraw", H_ScrBarDraw, H_ScrBarDell, w);
  if (!p) custom_free(w);
  return p;
}

// The pointer leads into the work block, so it must not be used after the bar's process has ended.
s16* GetNowNumPtrH_ScrBarDraw(ProcessRecord* bar) {
  ScrBarWork* w = bar_work(bar);
  return w ? &w->now : nullptr;
}
s16* GetMaxNumPtrH_ScrBarDraw(ProcessRecord* bar) {
  ScrBarWork* w = bar_work(bar);
  return w ? &w->max : nullptr;
}
s16* GetNowWidthPtrH_ScrBarDraw(ProcessRecord* bar) {
  ScrBarWork* w = bar_work(bar);
  return w ? &w->span : nullptr;
}
// Points at the highest byte of the colour given at the start, which set_corner uses as the alpha
// of all four corners.
u8* GetAlphaPtrM_ScrBarDraw(ProcessRecord* bar) {
  ScrBarWork* w = bar_work(bar);
  return w ? &w->rgba[3] : nullptr;
}

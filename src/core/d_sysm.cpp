// The system menu, its drawing and the screen quads it is drawn with.
#include "core/d_sysm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwtexture.h"
#include "ui2d/h_dbprt.h"

// Runs list menus as processes. D_SYSM_Create parses a word-coded description into items, sizes
// the menu and builds its quads. After that D_SYSM_Proc turns pad input into moves, number changes
// and started processes, while a child process draws. Menus chain through runProc, and the passive
// flag decides which one reads the pad. d_sysm_pos carries the position from an opening item to
// the next menu built, so it must be set before that menu is created. A reader brackets its access
// with D_SYSM_GetResultLock and D_SYSM_GetResultUnlock, and d_sysm_locking_process names the menu
// being read in between.
f32 d_sysm_pos[2];
u8 d_sysm_color[4] = {0, 0, 0, 0x40};
u8 d_sysm_cursorcolor[4] = {0xC0, 0xC0, 0xC0, 0x80};
ProcessRecord* d_sysm_locking_process;

namespace {

constexpr u8 kBackColour[4] = {0, 0, 0, 0x80};
constexpr u8 kScrollColour[4] = {0xC0, 0xC0, 0xC0, 0x60};
constexpr u8 kFontColour[4] = {0xC0, 0xC0, 0xC0, 0xC0};
constexpr RwRGBA kQuadMaterialColour = {0xFF, 0xFF, 0xFF, 0xFE};
// Prelit colours, modulated by the material colour: what every quad is made of.
constexpr u32 kQuadFlags = rpGEOMETRYPRELIT | rpGEOMETRYMODULATEMATERIALCOLOR;
constexpr u32 kTextFlags = kQuadFlags | rpGEOMETRYTEXTURED;
// What a geometry's edits touch: vertices, prelight and texture coordinates (the triangles stay).
constexpr RwInt32 kEditLock = 0x1A;
// A menu wider or longer than this is cut: a line of the grid holds at most 255 cells.
constexpr s32 kMaxColumns = 255;
constexpr s32 kMaxLines = 255;
// A description longer than this is cut (a missing end tag must not run through memory).
constexpr s32 kMaxWords = 8192;
// Items beyond this count are still stepped over while parsing but are not stored, so the tags
// after them keep their effect.
constexpr s32 kMaxItems = 1024;

// ---- screen quads ----

RwV3d* quad_verts(RpAtomic* a, s32 quad) { return a->geometry->morphTarget[0].verts + 4 * quad; }

// Only marks the edited parts. The matching unlock comes in render() or D_NOTE_Unlock, so many
// cells can be changed before a single unlock.
void lock_edit(RpAtomic* a) { RpGeometryLock(a->geometry, kEditLock); }

// Places quad `quad` of `a` on the screen rectangle at camera distance z.
void place_quad(RpAtomic* a, s32 quad, f32 x, f32 y, f32 w, f32 h, f32 z) {
  RwV3d* v = quad_verts(a, quad);
  // The order is top left, top right, bottom left, bottom right. The triangle indices from
  // dSprCreate and the texture coordinates from D_NOTE_SetLine rely on it.
  v[0] = {x, y, 0};
  v[1] = {x + w, y, 0};
  v[2] = {x, y + h, 0};
  v[3] = {x + w, y + h, 0};
  dSprFixPrj(v, z);
  lock_edit(a);
}

void colour_quad(RpAtomic* a, s32 quad, const u8* c) {
  RwRGBA* p = a->geometry->preLitLum;
  // A geometry made without the prelit flag has no vertex colours, so there is nothing to write.
  if (!p) return;
  for (s32 i = 0; i < 4; ++i) p[4 * quad + i] = RwRGBA{c[0], c[1], c[2], c[3]};
  lock_edit(a);
}

// Closes the edits gathered since the last draw before drawing. Null is accepted because the
// scroll bar's atomic does not exist until it is first needed.
void render(RpAtomic* a) {
  if (!a) return;
  RpGeometryUnlock(a->geometry);
  RpAtomicRender(a);
}

}  // namespace

RpAtomic* dSprCreate(s32 quads, u32 geometryFlags) {
  // Vertex indices are 16 bits wide: 16383 quads use indices 0 to 65531. The camera must exist
  // already, as its clip planes and frame are used below.
  if (quads <= 0 || quads > 16383 || !CameraA) return nullptr;
  RpGeometry* g = RpGeometryCreate(4 * quads, 2 * quads, geometryFlags);
  if (!g) return nullptr;
  for (s32 q = 0; q < quads; ++q) {
    const RwUInt16 b = RwUInt16(4 * q);
    // The two triangles are (0, 2, 1) and (1, 2, 3): they share the edge 1-2 and wind the same
    // way, so culling treats both halves of a quad alike.
    RpGeometryTriangleSetVertexIndices(g, &g->triangles[2 * q], b, RwUInt16(b + 2), RwUInt16(b + 1));
    RpGeometryTriangleSetVertexIndices(g, &g->triangles[2 * q + 1], RwUInt16(b + 1), RwUInt16(b + 2),
                                       RwUInt16(b + 3));
  }
  const f32 n = RwCameraGetNearClipPlane(CameraA), f = RwCameraGetFarClipPlane(CameraA);
  // The centre lies on the camera's axis midway between the clip planes, for example at 501 for
  // planes at 1 and 1001. A visibility test on the sphere therefore does not depend on where the
  // quads are placed later.
  g->morphTarget[0].boundingSphere = RwSphere{{0.0f, 0.0f, (n + f) / 2.0f}, 0.0f};
  RpAtomic* a = RpAtomicCreate();
  if (!a) {
    RpGeometryDestroy(g);
    return nullptr;
  }
  RpAtomicSetGeometry(a, g, 0);
  RpGeometryDestroy(g);  // the atomic holds it now
  // Sharing the camera's frame makes the vertices camera-space points, so the quads stay put on
  // the screen when the camera moves.
  RpAtomicSetFrame(a, RwCameraGetFrame(CameraA));
  return a;
}

void dSprRelease(RpAtomic* a) {
  if (!a) return;
  RpAtomicSetFrame(a, nullptr);
  RpAtomicDestroy(a);
}

void dSprSetMat(RpAtomic* a, s32 quad, RpMaterial* m) {
  // Quad q owns triangles 2q and 2q + 1, and both have to exist before either is changed.
  if (!a || quad < 0 || 2 * quad + 1 >= a->geometry->numTriangles) return;
  RpGeometry* g = a->geometry;
  // Triangles are grouped by material for drawing, so a change of material needs the polygon lock.
  // It stays locked until the next unlock, normally the one in render().
  RpGeometryLock(g, rpGEOMETRYLOCKPOLYGONS);
  RpGeometryTriangleSetMaterial(g, &g->triangles[2 * quad], m);
  RpGeometryTriangleSetMaterial(g, &g->triangles[2 * quad + 1], m);
}

RpMaterial* dSprGetMat(RpAtomic* a, s32 quad) {
  if (!a || quad < 0 || 2 * quad >= a->geometry->numTriangles) return nullptr;
  return RpGeometryTriangleGetMaterial(a->geometry, &a->geometry->triangles[2 * quad]);
}

void dSprFixPrj(RwV3d* pos, f32 z) {
  RwVideoMode mode{};
  RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode());
  // Without a camera or a valid video mode the four points are left in pixels.
  if (!CameraA || mode.width <= 0 || mode.height <= 0) return;
  const RwV2d* vw = RwCameraGetViewWindow(CameraA);
  for (s32 i = 0; i < 4; ++i) {
    // Scales a pixel to the view window's extent at distance z, with the screen centre at 0 and
    // positive x on the left. With a view window x of 0.5, z = 10 and a width of 640, pixel 0
    // becomes 5, pixel 320 becomes 0 and pixel 640 becomes -5.
    pos[i].x = 2.0f * vw->x * z * (0.5f - pos[i].x / f32(mode.width));
    pos[i].y = 2.0f * vw->y * z * (0.5f - pos[i].y / f32(mode.height));
    pos[i].z = z;
  }
}

f32 dZBufToZDis(s32 value) {
  if (!CameraA) return 0.0f;
  const f32 n = RwCameraGetNearClipPlane(CameraA), f = RwCameraGetFarClipPlane(CameraA);
  const f32 v = f32(value);
  // Inverts the perspective depth curve, which is far from linear: with near 1 and far 100 the
  // middle value 32768 gives about 1.98. At 65535 the second term vanishes and n remains; at 0 the
  // denominator shrinks to -65535n and f remains.
  return f * (-65535.0f * n) / (-65535.0f * f - (v - 65535.0f) * (f - n));
}

// ---- character grid ----

DNote* D_NOTE_Create(s32 columns, s32 lines) {
  if (columns <= 0 || lines <= 0) return nullptr;
  auto* n = static_cast<DNote*>(custom_calloc(1, sizeof(DNote), MEM_CATEGORY_GAME, "d_note", 41));
  if (!n) return nullptr;
  n->lock = 27;
  n->cells = columns * lines;
  // One quad per cell, so the quad limit of dSprCreate applies to the whole grid: 255 x 64 = 16320
  // cells can be built, while 255 x 65 = 16575 make creation fail.
  n->atomic = dSprCreate(n->cells, kTextFlags);
  RpMaterial* m = RpMaterialCreate();
  // Without the debug font's raster the note is still created, only with no texture.
  if (H_DbgRaster) n->texture = RwTextureCreate(H_DbgRaster);
  if (!n->atomic || !m) {
    if (m) RpMaterialDestroy(m);
    // D_NOTE_Release copes with a half-built note: the zeroed allocation leaves the missing parts
    // null.
    D_NOTE_Release(n);
    return nullptr;
  }
  m->color = kQuadMaterialColour;
  RpMaterialSetTexture(m, n->texture);
  for (s32 c = 0; c < n->cells; ++c) dSprSetMat(n->atomic, c, m);
  RpMaterialDestroy(m);  // the geometry holds it
  std::memcpy(n->colour, kFontColour, 4);
  D_NOTE_SetCurrent(n, 0);
  D_NOTE_SetLine(n, "", n->cells);
  // Filling the grid left the write position at its end, where D_NOTE_SetLine would write nothing,
  // so it goes back to the first cell.
  D_NOTE_SetCurrent(n, 0);
  return n;
}

void D_NOTE_Release(DNote* n) {
  if (!n) return;
  // The atomic goes first, so that its material gives up the texture before the note drops its own
  // hold on it.
  dSprRelease(n->atomic);
  if (RwTexture* t = n->texture) {
    // The font raster belongs to the debug print; the texture only borrows it.
    t->raster = nullptr;
    RwTextureDestroy(t);
  }
  custom_free(n);
}

void D_NOTE_SetCurrent(DNote* n, s32 cell) {
  if (!n) return;
  // The position may equal the number of cells. That means the grid is full, and D_NOTE_SetLine
  // then stops at once.
  n->uvPos = n->colPos = std::clamp(cell, 0, n->cells);
}

void D_NOTE_SetCol(DNote* n, const u8* rgba) {
  if (n && rgba) std::memcpy(n->colour, rgba, 4);
}

void D_NOTE_SetLine(DNote* n, const char* text, s32 width) {
  if (!n || !n->atomic) return;
  RpGeometry* g = n->atomic->geometry;
  RwTexCoords* uv = g->texCoords[0];
  // This is 11/256, while glyphs lie 16/256 apart in the texture, so a cell does not sample its
  // neighbour.
  constexpr f32 kCell = 0.04296875f;
  // Null text counts as already ended. Once the end is reached, text is not read again and the
  // rest of the width becomes blanks, which wipes a longer line written there before.
  bool ended = text == nullptr;
  for (s32 i = 0; i < width && n->uvPos < n->cells; ++i) {
    u8 c = ended ? 0 : u8(text[i]);
    if (c == 0) ended = true;
    if (ended || c < 32 || c > 127) c = ' ';
    // The texture holds 16 glyphs per row, starting at code 32. 'A' is 65: column 65 & 15 = 1 and
    // row 33 >> 4 = 2, so u = 0.0625 and v = 0.125.
    const f32 u = f32(c & 15) / 16.0f, v = f32((c - 32) >> 4) / 16.0f;
    RwTexCoords* t = uv + 4 * n->uvPos;
    t[0] = {u, v};
    t[1] = {u + kCell, v};
    t[2] = {u, v + kCell};
    t[3] = {u + kCell, v + kCell};
    for (s32 k = 0; k < 4; ++k) g->preLitLum[4 * n->uvPos + k] = RwRGBA{n->colour[0], n->colour[1], n->colour[2], n->colour[3]};
    ++n->uvPos;
  }
  n->colPos = n->uvPos;
  lock_edit(n->atomic);
}

void D_NOTE_Arrange(DNote* n, s32 columns, s32 lines, f32 x, f32 y, f32 cellW, f32 cellH, f32 colGap,
                    f32 lineGap) {
  if (!n || !n->atomic) return;
  // The text lies at the far plane while the bars lie at the near one. dSprFixPrj scales with z,
  // so the size on the screen is the same, and the menu's drawing order, not depth, puts the text
  // on top.
  const f32 z = dZBufToZDis(0);
  s32 cell = 0;
  for (s32 r = 0; r < lines; ++r)
    for (s32 c = 0; c < columns && cell < n->cells; ++c, ++cell)
      place_quad(n->atomic, cell, x + f32(c) * (cellW + colGap), y + f32(r) * (cellH + lineGap), cellW, cellH, z);
}

void D_NOTE_Unlock(DNote* n) {
  if (n && n->atomic) RpGeometryUnlock(n->atomic->geometry);
}

void D_NOTE_Render(DNote* n) {
  if (n) render(n->atomic);
}

void D_NOTE_SetCameraFrame(DNote* n) {
  if (n && n->atomic && CameraA) RpAtomicSetFrame(n->atomic, RwCameraGetFrame(CameraA));
}

// ---- items ----

SysmWord D_SYSMITM_HD_GetData(const SysmItem* it) {
  if (!it) return 0;
  if (it->kind == D_SYSMITM_NUMPTR) return it->pValue ? *it->pValue : 0;
  return it->data;
}

namespace {

s32 item_number(const SysmItem* it) { return s32(D_SYSMITM_HD_GetData(it)); }
// A pointer item's bounds are read afresh on each call, and a missing pointer counts as 0.
s32 item_min(const SysmItem* it) { return it->kind == D_SYSMITM_NUMPTR ? (it->pMin ? *it->pMin : 0) : it->min; }
s32 item_max(const SysmItem* it) { return it->kind == D_SYSMITM_NUMPTR ? (it->pMax ? *it->pMax : 0) : it->max; }
bool is_number(const SysmItem* it) { return it->kind == D_SYSMITM_NUM || it->kind == D_SYSMITM_NUMPTR; }
const char* caption_of(const SysmItem* it) { return it->caption ? it->caption : ""; }

s32 number_width(const SysmItem* it, s32 v) {
  char b[24];
  // snprintf returns the length it needs, so this measures the number: -100 gives 4, and 255 in
  // hexadecimal gives 2.
  return std::snprintf(b, sizeof b, (it->flags & D_SYSMITM_HEX) ? "%x" : "%d", v);
}

}  // namespace

s32 D_SYSMITM_GetColumn(const SysmItem* it) {
  switch (it->kind) {
    case D_SYSMITM_PLAIN:
    case D_SYSMITM_PROC:
    case D_SYSMITM_SUB:
      return s32(std::strlen(caption_of(it)));
    case D_SYSMITM_NUM:
    case D_SYSMITM_NUMPTR:
      // Both bounds are measured because a minus sign can make the smaller number the wider one.
      // Caption "HP" with -100 to 99 takes 2 + 4 + 1 = 7 columns. The menu's width is fixed from
      // this when it is built, so pointer bounds that grow later do not widen it.
      return s32(std::strlen(caption_of(it))) +
             std::max(number_width(it, item_min(it)), number_width(it, item_max(it))) + 1;
    default:
      std::printf("D_SYSMITM_GetColumn\n");
      return 1;
  }
}

void D_SYSMITM_GetCaption(const SysmItem* it, s32 columns, char* out, size_t size) {
  // With a size of 0 there is not even room for the terminator, so out is not touched.
  if (!size) return;
  out[0] = 0;
  switch (it->kind) {
    case D_SYSMITM_PLAIN:
    case D_SYSMITM_PROC:
    case D_SYSMITM_SUB:
      std::snprintf(out, size, "%s", caption_of(it));
      break;
    case D_SYSMITM_NUM:
    case D_SYSMITM_NUMPTR: {
      const s32 len = s32(std::strlen(caption_of(it)));
      // The number gets the columns the caption leaves over: "HP" in 7 columns leaves 5, so 42
      // gives "HP   42". A caption that fills the line leaves 0, and the number then follows it
      // directly.
      const s32 w = std::max(columns - len, 0);
      std::snprintf(out, size, (it->flags & D_SYSMITM_HEX) ? "%s%*x" : "%s%*d", caption_of(it), w, item_number(it));
      break;
    }
    default:
      std::printf("D_SYSMITM_ReleaseWork\n");
      std::snprintf(out, size, " ");
      break;
  }
}

// ---- layout and drawing ----

SysmLayout D_SYSMDRW_Layout(s32 columns, s32 lines, s32 titleLen) {
  // A title adds 14 pixels above the list; each line is 12 high with 1 pixel between lines. For 10
  // columns, 5 lines and a title of 4, width is max(130, 48) = 130, frameW 136, backY 17, backH 4
  // + 60 + 4 = 68, textY 19 and frameH 88, which leaves a 3-pixel border below the back.
  const s32 t = titleLen > 0 ? 14 : 0;
  SysmLayout l{};
  l.width = std::max(10 + 12 * columns, 12 * titleLen);
  l.frameW = l.width + 6;
  l.frameH = 3 + 3 + 12 * lines + (lines - 1) + 4 + t;
  l.backY = 3 + t;
  l.backH = 4 + 12 * lines + (lines - 1);
  l.textY = 5 + t;
  return l;
}

namespace {

SysmWork* work_of(ProcessRecord* p);
ProcWord D_SYSM_Proc(ProcessRecord* self);

// Also used for a drawing that failed halfway, whose missing parts are still null.
void drw_release(SysmDraw* d) {
  if (!d) return;
  D_NOTE_Release(d->list);
  D_NOTE_Release(d->title);
  for (RpAtomic* a : {d->frame, d->back, d->cursor, d->scroll}) dSprRelease(a);
  // Drops the drawing's own hold on the material, which the four plain quads shared.
  if (d->material) RpMaterialDestroy(d->material);
  custom_free(d);
}

RpAtomic* colour_block(SysmDraw* d, const u8* colour) {
  RpAtomic* a = dSprCreate(1, kQuadFlags);
  if (!a) return nullptr;
  dSprSetMat(a, 0, d->material);
  // The blocks share one material, so the colour has to go into each quad's vertices.
  colour_quad(a, 0, colour);
  return a;
}

// Builds the drawing of a menu of `columns` x `lines` at (x, y).
SysmDraw* drw_create(f32 x, f32 y, s32 columns, s32 lines, const char* title, const u8* colour, bool chained) {
  auto* d = static_cast<SysmDraw*>(custom_calloc(1, sizeof(SysmDraw), MEM_CATEGORY_GAME, "d_sysmdrw", 78));
  if (!d) return nullptr;
  // The length is kept in a u8, so a title is cut at 255 characters.
  const s32 titleLen = title ? s32(std::min<size_t>(std::strlen(title), kMaxColumns)) : 0;
  d->columns = u8(std::clamp(columns, 1, kMaxColumns));
  d->lines = u8(std::clamp(lines, 1, kMaxLines));
  d->titleLen = u8(titleLen);
  // A chained menu with a title sits higher, so that its first line meets the item that opened it.
  if (chained && titleLen) y -= 14.0f;
  d->x = x;
  d->y = y;
  d->flags = chained ? 0x08 : 0;
  std::memcpy(d->colour, colour, 4);
  const SysmLayout l = D_SYSMDRW_Layout(d->columns, d->lines, titleLen);
  d->width = l.width;
  d->textY = l.textY;
  d->material = RpMaterialCreate();
  if (!d->material) {
    drw_release(d);
    return nullptr;
  }
  d->material->color = kQuadMaterialColour;
  const f32 near = dZBufToZDis(65535);
  d->frame = colour_block(d, d->colour);
  d->back = colour_block(d, kBackColour);
  // The colour is copied into the vertices here, so changing d_sysm_cursorcolor later affects only
  // menus built afterwards.
  d->cursor = colour_block(d, d_sysm_cursorcolor);
  d->list = D_NOTE_Create(d->columns, d->lines);
  if (titleLen) d->title = D_NOTE_Create(titleLen, 1);
  if (!d->frame || !d->back || !d->cursor || !d->list || (titleLen && !d->title)) {
    drw_release(d);
    return nullptr;
  }
  place_quad(d->frame, 0, x, y, f32(l.frameW), f32(l.frameH), near);
  place_quad(d->back, 0, x + 3, y + f32(l.backY), f32(l.width), f32(l.backH), near);
  D_NOTE_Arrange(d->list, d->columns, d->lines, x + 8, y + f32(l.textY), 12, 12, 0, 1);
  if (d->title) {
    D_NOTE_Arrange(d->title, titleLen, 1, x + 3, y + 3, 12, 12, 0, 1);
    D_NOTE_SetCurrent(d->title, 0);
    D_NOTE_SetLine(d->title, title, titleLen);
  }
  // The first visible item is never -1, so the first call of drw_place_bars always places the
  // bars.
  d->shownFirst = d->shownCurrent = d->shownCount = -1;
  return d;
}

// Places the cursor bar and the scroll bar for the menu's current state.
void drw_place_bars(SysmWork* w) {
  SysmDraw* d = w->draw;
  // Skips the edit and the geometry unlock that would follow it on frames where nothing moved.
  if (d->shownFirst == w->first && d->shownCurrent == w->current && d->shownCount == w->count) return;
  d->shownFirst = w->first;
  d->shownCurrent = w->current;
  d->shownCount = w->count;
  const f32 near = dZBufToZDis(65535);
  // A row is 13 pixels: 12 of text and 1 of gap. With first = 3 and current = 5 the bar lies 26
  // pixels below the top line.
  place_quad(d->cursor, 0, d->x + 8, d->y + f32(d->textY + 13 * (w->current - w->first)), f32(d->width - 10), 13,
             near);
  // The bar shows only when some items are out of sight, so the count is never 0 here.
  if (w->count > w->lines && w->count > 0) {
    if (!d->scroll) d->scroll = colour_block(d, kScrollColour);
    if (d->scroll) {
      // H is the height of the back quad. With 5 lines, 20 items, first = 10 and no title, H is
      // 68, the bar starts at 3 + 68 * 10 / 20 = 37 and is 68 * 5 / 20 = 17 long.
      const s32 H = 4 + 12 * d->lines + (d->lines - 1);
      const s32 top = 3 + H * w->first / w->count + (d->titleLen ? 14 : 0);
      place_quad(d->scroll, 0, d->x + f32(d->width - 1), d->y + f32(top), 3, f32(H * w->lines / w->count), near);
    }
  }
}

void drw_text(SysmWork* w) {
  SysmDraw* d = w->draw;
  char line[kMaxColumns + 64];
  for (s32 i = 0; i < d->lines; ++i) {
    // Each row starts at its own cell, so the position is set per row and does not depend on where
    // the previous line stopped.
    D_NOTE_SetCurrent(d->list, i * d->columns);
    const s32 idx = w->first + i;
    if (idx < w->count) {
      D_SYSMITM_GetCaption(&w->items[idx], d->columns, line, sizeof line);
      D_NOTE_SetLine(d->list, line, d->columns);
    } else {
      D_NOTE_SetLine(d->list, "", d->columns);
    }
  }
  w->textDirty = false;
}

void D_SYSMDRW_Render(SysmWork* w) {
  SysmDraw* d = w->draw;
  if (!d) return;
  // The text is rebuilt only when marked dirty. A pointer item whose value changes elsewhere keeps
  // showing the old number until something sets textDirty.
  if (w->textDirty) drw_text(w);
  drw_place_bars(w);
  constexpr RwRenderState kStates[18] = {
      rwRENDERSTATETEXTURERASTER,   rwRENDERSTATETEXTUREADDRESS,  rwRENDERSTATETEXTUREADDRESSU,
      rwRENDERSTATETEXTUREADDRESSV, rwRENDERSTATETEXTUREPERSPECTIVE, rwRENDERSTATEZTESTENABLE,
      rwRENDERSTATESHADEMODE,       rwRENDERSTATEZWRITEENABLE,    rwRENDERSTATETEXTUREFILTER,
      rwRENDERSTATESRCBLEND,        rwRENDERSTATEDESTBLEND,       rwRENDERSTATEVERTEXALPHAENABLE,
      rwRENDERSTATEBORDERCOLOR,     rwRENDERSTATEFOGENABLE,       rwRENDERSTATEFOGCOLOR,
      rwRENDERSTATEFOGTYPE,         RwRenderState(17),            rwRENDERSTATECULLMODE};
  // No depth test and no depth write: the menu lies over everything, drawn in order. The quads'
  // alpha blends over what is behind them.
  constexpr uintptr_t kValues[18] = {0, 1, 1, 1, 1, 0, 1, 0, 1, rwBLENDSRCALPHA, rwBLENDINVSRCALPHA, 1,
                                     0, 0, 0xFF000000u, 1, 0, 1};
  u32 saved[18];
  for (s32 i = 0; i < 18; ++i) {
    saved[i] = 0;
    RwRenderStateGet(kStates[i], &saved[i]);
  }
  for (s32 i = 0; i < 18; ++i) RwRenderStateSet(kStates[i], reinterpret_cast<void*>(kValues[i]));
  // With the depth test off the order decides what is visible: the frame, the back over it, then
  // the bars, and the texts last.
  render(d->frame);
  render(d->back);
  if (d->flags & 0x01) render(d->cursor);
  if (w->count > w->lines) render(d->scroll);
  if (d->title) D_NOTE_Render(d->title);
  D_NOTE_Render(d->list);
  for (s32 i = 0; i < 18; ++i) RwRenderStateSet(kStates[i], reinterpret_cast<void*>(uintptr_t(saved[i])));
}

ProcWord D_SYSM_DrawProc(ProcessRecord* self) {
  SysmWork* w = self->parent ? work_of(self->parent) : nullptr;
  if (!w || !w->draw) return PROC_CONTINUE;
  // A menu in mode 0 has no focus, so it is drawn without the cursor bar.
  if (w->mode == 0)
    w->draw->flags &= ~0x01u;
  else
    w->draw->flags |= 0x01u;
  D_SYSMDRW_Render(w);
  return PROC_CONTINUE;
}

// ---- the menu ----

SysmWork* work_of(ProcessRecord* p) {
  // The process must be alive and run D_SYSM_Proc before its data is read as a SysmWork. runProc
  // may name a different sort of process or one that has ended, and both give null here.
  if (!p || !existProcess(p) || p->proc != D_SYSM_Proc) return nullptr;
  return static_cast<SysmWork*>(p->data);
}

SysmItem* cur_item(SysmWork* w) {
  // Covers the empty menu, where current is 0 and count is 0.
  if (!w || w->current < 0 || w->current >= w->count) return nullptr;
  return &w->items[w->current];
}

u16 pad_repeat() { return padinfo[0].repeat; }

void close_menu(SysmWork* w);

// The top of the chain: walk up the parents while the parent is still a menu and not the owner.
SysmWork* chain_top(SysmWork* w) {
  while (w->self->parent && w->self->parent != w->owner) {
    SysmWork* up = work_of(w->self->parent);
    if (!up) break;
    w = up;
  }
  return w;
}

void enter_item(SysmWork* w) {
  SysmItem* it = cur_item(w);
  if (!it || it->kind != D_SYSMITM_SUB || !(it->flags & D_SYSMITM_SHOWSUB) || !it->func) return;
  // The new menu reads d_sysm_pos while it is being built, so the position must be set before the
  // function is called.
  D_SYSM_GetCursorPosition(w->self, d_sysm_pos);
  ProcessRecord* run = reinterpret_cast<SysmSubFunc>(it->func)(w->self, it->data);
  w->runProc = run;
  // Marks the menu shown and passive, so it stays in mode 0 and ignores the pad until open_sub
  // makes it active.
  if (run) D_SYSM_Display(run);
}

void leave_item(SysmWork* w) {
  SysmItem* it = cur_item(w);
  if (!it || it->kind != D_SYSMITM_SUB || !(it->flags & D_SYSMITM_SHOWSUB)) return;
  // The signal reaches only system menus; for another kind of process this does nothing and the
  // process is merely forgotten.
  if (w->runProc) D_SYSM_SetKillSignal(w->runProc);
  w->runProc = nullptr;
}

// What an item does when it is left behind after its choice.
void leave_action(SysmWork* w) {
  SysmItem* it = cur_item(w);
  if (!it) return;
  switch (it->kind) {
    case D_SYSMITM_PROC:
    case D_SYSMITM_SUB:
      // A process under the owner, or none at all, is not waited for and this menu keeps the pad.
      // Otherwise it turns passive until wait_run finds the process gone.
      if (!w->runProc || (it->flags & D_SYSMITM_OWNER))
        w->runProc = nullptr;
      else
        w->flags |= D_SYSM_PASSIVE;
      break;
    case D_SYSMITM_PLAIN:
    case D_SYSMITM_NUM:
    case D_SYSMITM_NUMPTR:
      break;
    default:
      std::printf("warn set next\n");
      break;
  }
}

void close_chain(SysmWork* w) { chain_top(w)->flags |= D_SYSM_KILL; }

void step(SysmWork* w) {
  SysmItem* it = cur_item(w);
  if (!it) return;
  // The result flag wins: closing is put off until the owner has read the value, and
  // D_SYSM_GetResultUnlock then applies the same remaining choices.
  if (it->flags & D_SYSMITM_RESULT)
    w->flags |= D_SYSM_READY;
  else if (it->flags & D_SYSMITM_CLOSE)
    close_menu(w);
  else if (it->flags & D_SYSMITM_CLOSEALL)
    close_chain(w);
  else
    leave_action(w);
}

void close_menu(SysmWork* w) {
  if (w->flags & D_SYSM_FIXED) return;
  // A menu shown by a parent item is not ended. It falls back to mode 0, which the parent's
  // wait_run takes as the focus coming back, and its own shown sub-menu is closed with it.
  if (w->flags & D_SYSM_SHOWN) {
    w->flags |= D_SYSM_PASSIVE;
    w->mode = 0;
    leave_item(w);
    return;
  }
  w->flags |= D_SYSM_KILL;
}

void open_sub(SysmWork* w, SysmItem* it) {
  // A sub-menu already on show is reused; starting another would leave two for the same item.
  if (!((it->flags & D_SYSMITM_SHOWSUB) && w->runProc && existProcess(w->runProc))) {
    if (!it->func) return;
    D_SYSM_GetCursorPosition(w->self, d_sysm_pos);
    w->runProc = reinterpret_cast<SysmSubFunc>(it->func)(w->self, it->data);
  }
  if (!w->runProc) return;
  w->flags |= D_SYSM_PASSIVE;
  // Clearing the passive flag lets a shown menu go from mode 0 to mode 1 on its next run and take
  // the pad.
  D_SYSM_Active(w->runProc);
}

void scroll_to_cursor(SysmWork* w) {
  // Scrolls by the least needed to bring the cursor into view. With 5 lines, 20 items and first =
  // 0, moving to item 5 gives first = 1, and wrapping up to item 19 gives first = 15.
  if (w->current < w->first) w->first = w->current;
  if (w->current >= w->first + w->lines) w->first = w->current - w->lines + 1;
  w->first = std::clamp(w->first, 0, std::max(w->count - w->lines, 0));
  w->textDirty = true;
}

void move_cursor(SysmWork* w, s32 to) {
  // leave_item and enter_item both act on the current item, so the old one must be left before
  // current changes.
  leave_item(w);
  w->current = to;
  scroll_to_cursor(w);
  enter_item(w);
}

void change_number(SysmWork* w, SysmItem* it, s32 by) {
  const s32 lo = item_min(it), hi = item_max(it);
  const s64 was = item_number(it);
  // The sum is made in 64 bits, so a large step near the limits of s32 cannot overflow, and the
  // bounds may come in either order. 98 plus 5 with bounds 0 and 99 gives 99.
  const s32 now = s32(std::clamp<s64>(was + by, std::min(lo, hi), std::max(lo, hi)));
  // At a bound nothing changes, so the function is not called and the text is not redrawn.
  if (now == was) return;
  if (it->kind == D_SYSMITM_NUMPTR) {
    if (it->pValue) *it->pValue = now;
  } else {
    it->data = now;
  }
  w->textDirty = true;
  // The function is given the requested step, not the clamped change: going from 98 to 99 with a
  // step of 5 still passes 5.
  if ((it->flags & D_SYSMITM_CALLCHANGE) && it->func)
    reinterpret_cast<SysmProcFunc>(it->func)(D_SYSM_GetParent(w->self), by, 4, pad_repeat());
}

void choose(SysmWork* w, SysmItem* it) {
  switch (it->kind) {
    case D_SYSMITM_PLAIN:
      step(w);
      break;
    case D_SYSMITM_PROC:
      // The second argument is 3 for a choice, where change_number passes the step. The returned
      // process is kept so that leave_action and wait_run can follow it.
      w->runProc = it->func ? reinterpret_cast<SysmProcFunc>(it->func)(D_SYSM_GetParent(w->self), 3, 4, pad_repeat())
                            : nullptr;
      step(w);
      break;
    case D_SYSMITM_NUM:
    case D_SYSMITM_NUMPTR:
      if ((it->flags & D_SYSMITM_CALLCHOOSE) && it->func)
        reinterpret_cast<SysmProcFunc>(it->func)(w->self, 3, 4, pad_repeat());
      step(w);
      break;
    case D_SYSMITM_SUB:
      open_sub(w, it);
      break;
    default:
      break;
  }
}

void handle_pad(SysmWork* w) {
  const u16 r = pad_repeat();
  if (w->count > 0 && (r & PAD_UP)) {
    // The cursor wraps at both ends. In a menu of one item it moves onto itself, which closes and
    // reopens that item's shown sub-menu.
    move_cursor(w, w->current > 0 ? w->current - 1 : w->count - 1);
    return;
  }
  if (w->count > 0 && (r & PAD_DOWN)) {
    move_cursor(w, w->current + 1 < w->count ? w->current + 1 : 0);
    return;
  }
  // Tested before the current item is looked up, so an empty menu can be closed too.
  if (r & PAD_CROSS) {
    close_menu(w);
    return;
  }
  SysmItem* it = cur_item(w);
  if (!it) return;
  if (r & PAD_CIRCLE) {
    choose(w, it);
    return;
  }
  if (is_number(it)) {
    // The big step is a sixteenth of the range: 0 to 255 gives 15, while a range below 16 gives 0
    // and the shoulder buttons then do not move a value within its bounds. The difference is taken
    // in 64 bits because the full s32 range does not fit in 32.
    const s32 big = s32((s64(item_max(it)) - item_min(it)) >> 4);
    if (r & PAD_RIGHT) change_number(w, it, 1);
    else if (r & PAD_LEFT) change_number(w, it, -1);
    else if (r & PAD_R1) change_number(w, it, big);
    else if (r & PAD_L1) change_number(w, it, -big);
    return;
  }
  if ((r & PAD_RIGHT) && it->kind == D_SYSMITM_SUB) open_sub(w, it);
  else if (r & PAD_LEFT) close_menu(w);
}

void wait_run(SysmWork* w) {
  SysmItem* it = cur_item(w);
  if (it && it->kind == D_SYSMITM_SUB && (it->flags & D_SYSMITM_SHOWSUB)) {
    SysmWork* sub = work_of(w->runProc);
    // Mode 0 means the sub-menu has given the focus back, so one just opened must reach mode 1
    // before its parent gets here. If it is still alive runProc is kept, and the item can open it
    // again.
    if (!sub || sub->mode == 0) {
      if (!sub) w->runProc = nullptr;
      w->flags &= ~D_SYSM_PASSIVE;
    }
    return;
  }
  // A menu marked to be killed counts as finished already, so the pad comes back without waiting
  // for its process to go.
  if (!w->runProc || !existProcess(w->runProc) || D_SYSM_GetKillSignal(w->runProc)) {
    w->runProc = nullptr;
    w->flags &= ~D_SYSM_PASSIVE;
  }
}

ProcWord D_SYSM_Proc(ProcessRecord* self) {
  auto* w = static_cast<SysmWork*>(self->data);
  // The kill flag overrides every mode, so a menu that is still waiting or passive ends as well.
  if (w->flags & D_SYSM_KILL) w->mode = 2;
  switch (w->mode) {
    case 0:
      // A shown menu waits here, passive, until open_sub activates it.
      if (!(w->flags & D_SYSM_PASSIVE)) {
        enter_item(w);
        w->mode = 1;
      }
      break;
    case 1:
      // With a result ready the menu stands still, so the chosen item cannot change before
      // D_SYSM_GetResultUnlock clears the flag.
      if (w->flags & D_SYSM_READY) break;
      if (w->flags & D_SYSM_PASSIVE)
        wait_run(w);
      else
        handle_pad(w);
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

// Frees what the process owns: the drawing, the items and the work. The lock is dropped first if
// this menu holds it, so that it does not go on naming an ended process.
void D_SYSM_Dell(ProcessRecord* self) {
  auto* w = static_cast<SysmWork*>(self->data);
  if (d_sysm_locking_process == self) d_sysm_locking_process = nullptr;
  if (w->mode == 1) leave_item(w);
  drw_release(w->draw);
  custom_free(w->items);
  custom_free(w);
}

// Reads the description: the tags into the work, the items into an array.
bool D_SYSM_Input(SysmWork* w, const SysmWord* d) {
  s32 items = 0;
  s32 i = 0;
  auto need = [&](s32 n) { return i + n < kMaxWords; };
  // First pass: count the items, so that the array is sized once.
  for (s32 k = 0; k < kMaxWords && d[k] != D_SYSM_TAG_END;) {
    switch (d[k]) {
      case D_SYSM_TAG_ITEM: {
        const SysmWord kind = d[k + 1];
        // These word counts must match what the second pass reads for each kind. With the 5 common
        // words a sub-menu item takes 7 and a pointer item 10; a wrong count would make this pass
        // take item data for tags.
        const s32 own = kind == D_SYSMITM_PROC ? 1 : kind == D_SYSMITM_NUM ? 4 : kind == D_SYSMITM_NUMPTR ? 5
                        : kind == D_SYSMITM_SUB ? 2 : 0;
        k += 5 + own;
        if (items < kMaxItems) ++items;
        break;
      }
      case D_SYSM_TAG_VALUE: case D_SYSM_TAG_FLAGS: case D_SYSM_TAG_TITLE: case D_SYSM_TAG_POS:
      case D_SYSM_TAG_COLOR: case D_SYSM_TAG_LINES:
        k += 2;
        break;
      default:
        // An unknown tag has no known length, so counting stops. The second pass stops at the same
        // place, and the menu keeps the items before it.
        k = kMaxWords;
        break;
    }
  }
  if (items) {
    w->items = static_cast<SysmItem*>(custom_malloc(sizeof(SysmItem) * size_t(items), MEM_CATEGORY_GAME, "d_sysm", 183));
    // False is returned only when memory runs out; a description that breaks off still gives a
    // menu.
    if (!w->items) return false;
    std::memset(w->items, 0, sizeof(SysmItem) * size_t(items));
  }
  std::memcpy(w->colour, d_sysm_color, 4);
  while (need(1) && d[i] != D_SYSM_TAG_END) {
    const SysmWord tag = d[i];
    switch (tag) {
      case D_SYSM_TAG_VALUE: w->tagValue = s32(d[i + 1]); i += 2; break;
      case D_SYSM_TAG_FLAGS: w->flags |= u32(d[i + 1]); i += 2; break;
      case D_SYSM_TAG_TITLE: w->title = reinterpret_cast<const char*>(d[i + 1]); i += 2; break;
      case D_SYSM_TAG_POS:
        // Writes the shared position at once, and D_SYSM_InitProc reads it right after parsing, so
        // it holds for this menu as well.
        if (const f32* p = reinterpret_cast<const f32*>(d[i + 1])) D_SYSM_SetCurPos(p);
        i += 2;
        break;
      case D_SYSM_TAG_COLOR:
        if (const u8* c = reinterpret_cast<const u8*>(d[i + 1])) {
          // Changes the shared colour as well as this menu's own, so menus created later start
          // with it.
          std::memcpy(d_sysm_color, c, 4);
          std::memcpy(w->colour, c, 4);
        }
        i += 2;
        break;
      case D_SYSM_TAG_LINES: w->lines = s32(d[i + 1]); i += 2; break;
      case D_SYSM_TAG_ITEM: {
        if (!need(5)) return true;
        SysmItem it{};
        it.kind = s32(d[i + 1]);
        it.value = s32(d[i + 2]);
        it.flags = u32(d[i + 3]);
        it.caption = reinterpret_cast<const char*>(d[i + 4]);
        i += 5;
        switch (it.kind) {
          case D_SYSMITM_PROC:
            it.func = d[i++];
            break;
          case D_SYSMITM_NUM:
            it.data = d[i];
            it.min = s32(d[i + 1]);
            it.max = s32(d[i + 2]);
            it.func = d[i + 3];
            i += 4;
            break;
          case D_SYSMITM_NUMPTR:
            it.pValue = reinterpret_cast<s32*>(d[i]);
            it.pMin = reinterpret_cast<s32*>(d[i + 1]);
            it.pMax = reinterpret_cast<s32*>(d[i + 2]);
            it.pStep = reinterpret_cast<s32*>(d[i + 3]);
            it.func = d[i + 4];
            i += 5;
            break;
          case D_SYSMITM_SUB:
            it.func = d[i];
            it.data = d[i + 1];
            i += 2;
            break;
          default:
            break;
        }
        // The bound is the count from the first pass, so the array cannot be overrun when items
        // were left out there.
        if (w->count < items) w->items[w->count++] = it;
        break;
      }
      default:
        std::fprintf(stderr, "vost: D_SYSM: unknown tag %ld in a menu description\n", long(tag));
        return true;
    }
  }
  return true;
}

// Sizes the menu and builds its drawing.
bool D_SYSM_InitProc(SysmWork* w, bool chained) {
  // A menu with 20 items and 0 or 30 lines asked for shows all 20. An empty menu ends with 0 lines
  // here, yet its drawing still gets one row.
  if (w->lines <= 0 || w->lines > w->count) w->lines = w->count;
  w->lines = std::min(w->lines, kMaxLines);
  s32 columns = 1;
  for (s32 i = 0; i < w->count; ++i) columns = std::max(columns, D_SYSMITM_GetColumn(&w->items[i]));
  w->draw = drw_create(d_sysm_pos[0], d_sysm_pos[1], columns, std::max(w->lines, 1), w->title, w->colour, chained);
  w->textDirty = true;
  return w->draw != nullptr;
}

}  // namespace

SysmWork* D_SYSM_Work(ProcessRecord* p) { return work_of(p); }

ProcessRecord* D_SYSM_Create(ProcessRecord* parent, const SysmWord* description) {
  if (!description) return nullptr;
  auto* w = static_cast<SysmWork*>(custom_calloc(1, sizeof(SysmWork), MEM_CATEGORY_GAME, "d_sysm", 294));
  if (!w) return nullptr;
  // A sub-menu inherits the owner from the menu above it, so the whole chain has the process that
  // opened the first menu as its owner, and chain_top stops there.
  if (SysmWork* up = work_of(parent))
    w->owner = up->owner;
  else
    w->owner = parent;
  if (!D_SYSM_Input(w, description)) {
    // No process exists yet, so the work and its items are freed by hand, as they are if
    // registration fails.
    custom_free(w->items);
    custom_free(w);
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, 10, "D_SYSM", D_SYSM_Proc, D_SYSM_Dell, w);
  if (!p) {
    custom_free(w->items);
    custom_free(w);
    return nullptr;
  }
  w->self = p;
  if (!D_SYSM_InitProc(w, !(w->flags & D_SYSM_OWNPOS)) ||
      !regProcess__(p, 3138, "D_SYSM draw menu ", D_SYSM_DrawProc, nullptr, nullptr)) {
    // The process owns the work by now, so it is killed and D_SYSM_Dell does the freeing; freeing
    // the work here too would release it twice.
    killProcess(p);
    return nullptr;
  }
  return p;
}

ProcessRecord* D_SYSM_CreateSub(ProcessRecord* menu, SysmWord description) {
  return D_SYSM_Create(menu, reinterpret_cast<const SysmWord*>(description));
}

s32 D_SYSM_GetResultLock(ProcessRecord* menu, s32* value) {
  SysmWork* w = work_of(menu);
  // Follows runProc down the chain to the menu whose result is ready. The limit of 64 keeps a
  // chain that loops back on itself from hanging the caller.
  for (s32 depth = 0; w && depth < 64; ++depth) {
    if (w->flags & D_SYSM_READY) {
      // Only one menu can be locked at a time; locking the same one again is allowed.
      if (d_sysm_locking_process && d_sysm_locking_process != w->self) VOST_ASSERT_FAIL();
      SysmItem* it = cur_item(w);
      if (value) *value = it ? it->value : 0;
      d_sysm_locking_process = w->self;
      return 1;
    }
    // A menu that is not running and passive has handed the pad to nobody, so no result can lie
    // below it.
    if (w->mode != 1 || !(w->flags & D_SYSM_PASSIVE)) return 0;
    w = work_of(w->runProc);
  }
  return 0;
}

// Works on the locked menu, whatever argument is given. It clears the ready flag and then carries
// out the close that step() put off, or the wait for a started process.
void D_SYSM_GetResultUnlock(ProcessRecord*) {
  SysmWork* w = work_of(d_sysm_locking_process);
  d_sysm_locking_process = nullptr;
  if (!w) return;
  w->flags &= ~D_SYSM_READY;
  SysmItem* it = cur_item(w);
  if (!it) return;
  if (it->flags & D_SYSMITM_CLOSE)
    close_menu(w);
  else if (it->flags & D_SYSMITM_CLOSEALL)
    close_chain(w);
  else
    leave_action(w);
}

// Gives the number or data word of the locked menu's current item, so it is useful only between
// lock and unlock; without a lock it gives 0.
SysmWord D_SYSM_GetData(ProcessRecord*) { return D_SYSMITM_HD_GetData(cur_item(work_of(d_sysm_locking_process))); }

ProcessRecord* D_SYSM_GetProcess(ProcessRecord*) {
  // Reads the locked menu too, not the one passed in.
  SysmWork* w = work_of(d_sysm_locking_process);
  return w ? w->runProc : nullptr;
}

ProcessRecord* D_SYSM_GetParent(ProcessRecord* menu) {
  SysmWork* w = work_of(menu);
  if (!w) return menu;
  SysmItem* it = cur_item(w);
  // An item with the owner flag starts its process under the chain's owner, so the process is not
  // a child of the menu.
  return it && (it->flags & D_SYSMITM_OWNER) ? w->owner : menu;
}

SysmItem* D_SYSM_GetCurItm(ProcessRecord* menu) { return cur_item(work_of(menu)); }
s32 D_SYSM_GetCurrentIndex(ProcessRecord* menu) {
  SysmWork* w = work_of(menu);
  return w ? w->current : -1;
}
void D_SYSM_SetRunProc(ProcessRecord* menu, ProcessRecord* run) {
  if (SysmWork* w = work_of(menu)) w->runProc = run;
}
ProcessRecord* D_SYSM_GetRunProc(ProcessRecord* menu) {
  SysmWork* w = work_of(menu);
  return w ? w->runProc : nullptr;
}
void D_SYSM_Passive(ProcessRecord* menu) {
  if (SysmWork* w = work_of(menu)) w->flags |= D_SYSM_PASSIVE;
}
void D_SYSM_Active(ProcessRecord* menu) {
  if (SysmWork* w = work_of(menu)) w->flags &= ~D_SYSM_PASSIVE;
}
// Only raises the flag; the menu ends when D_SYSM_Proc next runs.
void D_SYSM_SetKillSignal(ProcessRecord* menu) {
  if (SysmWork* w = work_of(menu)) w->flags |= D_SYSM_KILL;
}
s32 D_SYSM_GetKillSignal(ProcessRecord* menu) {
  SysmWork* w = work_of(menu);
  return w && (w->flags & D_SYSM_KILL) ? 1 : 0;
}
// Has to follow creation at once: if the menu ran first without the passive flag, it would enter
// mode 1 and read the pad.
void D_SYSM_Display(ProcessRecord* menu) {
  if (SysmWork* w = work_of(menu)) w->flags |= D_SYSM_PASSIVE | D_SYSM_SHOWN;
}
s32 D_SYSM_ModeInit(ProcessRecord* menu) {
  SysmWork* w = work_of(menu);
  return w && w->mode == 0 ? 1 : 0;
}
void D_SYSM_GetCurPos(f32* xy) {
  xy[0] = d_sysm_pos[0];
  xy[1] = d_sysm_pos[1];
}
void D_SYSM_SetCurPos(const f32* xy) {
  d_sysm_pos[0] = xy[0];
  d_sysm_pos[1] = xy[1];
}
void D_SYSM_GetCursorPosition(ProcessRecord* menu, f32* xy) {
  SysmWork* w = work_of(menu);
  // Without a drawing xy keeps its old values.
  if (!w || !w->draw) return;
  const SysmDraw* d = w->draw;
  // The point lies to the right of the list, level with the current row. With x = 100 and 10
  // columns it is 100 + 133 = 233, and the third visible row without a title is 26 below the
  // menu's top.
  xy[0] = d->x + f32(10 + 12 * d->columns + 3);
  xy[1] = d->y + f32(13 * (w->current - w->first) + (d->titleLen ? 14 : 0));
}

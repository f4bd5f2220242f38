/*
 * Holds developer text in two stores, a character grid and a linked list of pixel-placed lines,
 * and draws both with one font raster. H_DbgPrtSetup loads that raster and clears both stores; the
 * grid functions also clear on first use, because the buffer starts as zeros and blanks must be
 * spaces. H_DbgPrintDraw draws the grid and then the list. Drawing empties neither, so text stays
 * until H_DbgPrtCls runs.
 */
#include "ui2d/h_dbprt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "dungeon/pending.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwraster.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/ui2d_draw.h"

char H_DbgStrmBuf[H_DBG_COLS * H_DBG_ROWS];
RwRaster* H_DbgRaster;

namespace {

struct PxlLine {
  PxlLine* next;
  f32 x, y;
  u32 depth;
  char text[260];
};
PxlLine* pxl_top;
bool g_cleared;

constexpr const char* kDbgFontPath = "fonts/size12/f11_001.tmx";

void clear_once() {
  if (!g_cleared) H_DbgPrtCls();
}

void draw_char(u8 c, f32 x, f32 y) {
  if (c < 32 || c > 127) return;
  // The font sheet holds 16 characters per row starting at the space, in cells of 1/16 of the
  // texture; d is 12 of 256 texels. 'A' (65) gives u = 1/16 and v = 2/16.
  const f32 u = f32(c % 16) / 16.0f, v = f32((c - 32) / 16) / 16.0f, d = 0.046875f;
  const f32 px[4] = {x, x + 11, x, x + 11}, py[4] = {y, y, y + 11, y + 11};
  const f32 pu[4] = {u, u + d, u, u + d}, pv[4] = {v, v, v + d, v + d};
  RwIm2DVertex q[4] = {};
  for (s32 i = 0; i < 4; ++i) {
    q[i].x = px[i];
    q[i].y = py[i];
    q[i].z = RwIm2DGetNearScreenZ();
    q[i].recipZ = Ui2dRecipZ();
    q[i].u = pu[i];
    q[i].v = pv[i];
    q[i].r = q[i].g = q[i].b = q[i].a = 255.0f;
  }
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, q, 4);
}

}  // namespace

void H_DbgPrtSetup(RwCamera*) {
  CDvdReadReq* req = H_ReqCDvdRead(kDbgFontPath, 0);
  H_ReadEndWaitCDvd(req);
  if (RwImage* im = RwImageRead(kDbgFontPath)) {
    H_DbgRaster = RwRasterCreate(256, 256, 4, 17668);
    if (H_DbgRaster) RwRasterSetFromImage(H_DbgRaster, im);
    RwImageDestroy(im);
  } else {
    std::fprintf(stderr, "vost: debug print: %s is not readable; the grid draws without a font\n", kDbgFontPath);
  }
  H_CDvdFree(req);
  InitScrBarTexSetup();
  InitBtlBlbTexture();
  H_DbgPrtCls();
}

void H_DbgPrtCls() {
  std::memset(H_DbgStrmBuf, ' ', sizeof H_DbgStrmBuf);
  while (pxl_top) {
    PxlLine* n = pxl_top->next;
    custom_free(pxl_top);
    pxl_top = n;
  }
  g_cleared = true;
}

void H_DbgPrint(f32 x, f32 y, const char* fmt, ...) {
  clear_once();
  char text[257];
  va_list ap;
  va_start(ap, fmt);
  if (std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap) < 0) text[0] = 0;
  va_end(ap);
  // Positions outside the grid (or not numbers) print nothing.
  if (!(x >= 0.0f && x < f32(H_DBG_COLS) && y >= 0.0f && y < f32(H_DBG_ROWS))) return;
  const s32 col0 = s32(x);
  s32 col = col0, row = s32(y);
  for (s32 i = 0; i < 256 && text[i]; ++i) {
    if (text[i] == '\n') {
      col = col0;
      ++row;
      continue;
    }
    // The index runs on across rows, so column 42 of row 1 is cell 84, the start of row 2. row
    // itself stays put while a line wraps, and a later newline counts from there.
    const s32 cell = row * H_DBG_COLS + col;
    if (cell >= H_DBG_COLS * H_DBG_ROWS) break;  // past the last cell
    H_DbgStrmBuf[cell] = text[i];
    ++col;
  }
}

s32 H_PxlDbgPrint(f32 x, f32 y, const char* fmt, ...) {
  auto* line = static_cast<PxlLine*>(custom_calloc(1, sizeof(PxlLine), MEM_CATEGORY_GAME, "h_dbprt.c", 150));
  if (!line) return 0;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line->text, sizeof line->text, fmt ? fmt : "", ap);
  va_end(ap);
  line->x = x;
  line->y = y;
  // Appending at the tail keeps the lines in call order when they are drawn.
  PxlLine** tail = &pxl_top;
  while (*tail) tail = &(*tail)->next;
  *tail = line;
  // n is the length of the full text, which can exceed the 259 characters kept.
  return n < 0 ? 0 : n;
}

const char* H_DbgGridRow(s32 row) {
  clear_once();
  // One buffer serves every call, so a returned row holds only until the next one is fetched.
  static char out[H_DBG_COLS + 1];
  if (row < 0 || row >= H_DBG_ROWS) return "";
  std::memcpy(out, H_DbgStrmBuf + row * H_DBG_COLS, H_DBG_COLS);
  out[H_DBG_COLS] = 0;
  return out;
}

void H_DbgPrintDraw() {
  clear_once();
  // The render states in force stay; only the texture is the debug font's.
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, H_DbgRaster);
  for (s32 r = 0; r < H_DBG_ROWS; ++r)
    for (s32 c = 0; c < H_DBG_COLS; ++c) {
      const u8 ch = u8(H_DbgStrmBuf[r * H_DBG_COLS + c]);
      if (ch != ' ') draw_char(ch, f32(12 * c), f32(12 * r));
    }
  H_PxlDbgPrintDraw();
}

void H_PxlDbgPrintDraw() {
  for (PxlLine* l = pxl_top; l; l = l->next)
    for (s32 i = 0; l->text[i]; ++i)
      if (l->text[i] != ' ') draw_char(u8(l->text[i]), l->x + 12.0f * f32(i), l->y);
}


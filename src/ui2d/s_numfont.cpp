/*
 * Turns text into textured quads held in one shared queue, then draws them together.
 * Initialisation loads the font image into the raster and must come before the flush that binds
 * it. A print appends a quad for each drawable character and moves the write pointer on; the flush
 * draws from the queue's start up to that pointer and rewinds it. Prints between two flushes
 * therefore share the same slots and are drawn in print order.
 */
#include "ui2d/s_numfont.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/vost_assert.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtexture.h"
#include "ui2d/ui2d_draw.h"

NumFontQuad DrawObjectBuffer[NUMFONT_SLOTS];
NumFontQuad* PNowDrawObjectBuffer = DrawObjectBuffer;
RwRaster* PTexRaster;
const f32 WhData[3][2] = {{8, 14}, {8, 18}, {10, 20}};
// Each kind's block has 64 cells in 16 columns, so 4 rows: kind 2 fills 4 * 20 = 80 texels from
// the top, kind 1 follows at 80 and, 4 * 18 = 72 lower, kind 0 at 152.
const f32 OrgUvData[3][2] = {{0, 152.0f / 256}, {0, 80.0f / 256}, {0, 0}};
const f32 StepUvWhData[3][2] = {{8.0f / 256, 14.0f / 256}, {8.0f / 256, 18.0f / 256}, {10.0f / 256, 20.0f / 256}};

namespace {
constexpr const char* kNumFontPath = "fonts/fsu_00.tmx";
}

u32 S_NumFont_Format(char* buf, u32 size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, size, fmt ? fmt : "", ap);
  va_end(ap);
  if (n < 0) {
    buf[0] = 0;
    return 0;
  }
  // On truncation this is the length the full text would have had, so it can exceed what buf
  // holds.
  return u32(n);
}

void S_NumFontInitialize() {
  CDvdReadReq* req = H_ReqCDvdRead(kNumFontPath, 0);
  H_ReadEndWaitCDvd(req);
  RwImage* im = RwImageRead(kNumFontPath);
  if (!im) VOST_ASSERT_FAIL();
  PTexRaster = RwRasterCreate(256, 256, 4, 0x4504);
  if (!PTexRaster) VOST_ASSERT_FAIL();
  if (im && PTexRaster) RwRasterSetFromImage(PTexRaster, im);
  if (im) RwImageDestroy(im);
  PNowDrawObjectBuffer = DrawObjectBuffer;
}

s32 S_NumFontPrintText(s32 kind, u32 colour, const char* text, f32 x, f32 y, f32 depth, f32 spacing) {
  const f32 z = RwIm2DGetNearScreenZ() - depth, rz = Ui2dRecipZ();
  const f32 r = f32(colour & 255), g = f32((colour >> 8) & 255), b = f32((colour >> 16) & 255), a = f32(colour >> 24);
  size_t len = std::strlen(text);
  if (len >= 256) VOST_ASSERT_FAIL();
  if (!len) return 0;
  // Only the low two bits select the font, so 4 acts as 0; 3 has no row in the tables and must not
  // reach them.
  kind &= 3;
  if (kind == 3) {
    VOST_ASSERT_FAIL();
    return s32(len);
  }
  const f32 w = WhData[kind][0], h = WhData[kind][1], du = StepUvWhData[kind][0], dv = StepUvWhData[kind][1];
  for (size_t k = 0; k < len; ++k) {
    const u8 c = u8(text[k]);
    // The queue holds the frame's quads; a print beyond it is dropped rather than written past it.
    if (c >= 33 && c <= 95 && PNowDrawObjectBuffer < DrawObjectBuffer + NUMFONT_SLOTS) {
      // For kind 0, 'A' is 65, so i = 33: column 1, row 2, giving u = 8/256 and v = (152 +
      // 28)/256.
      const s32 i = c - 32;
      const f32 u = OrgUvData[kind][0] + f32(i % 16) * du, v = OrgUvData[kind][1] + f32(i / 16) * dv;
      const f32 px[4] = {x, x + w - 1, x, x + w - 1}, py[4] = {y, y, y + h - 1, y + h - 1};
      const f32 pu[4] = {u, u + du, u, u + du}, pv[4] = {v, v, v + dv, v + dv};
      RwIm2DVertex* q = PNowDrawObjectBuffer->v;
      for (s32 n = 0; n < 4; ++n) {
        q[n] = RwIm2DVertex{};
        q[n].x = px[n];
        q[n].y = py[n];
        q[n].z = z;
        q[n].recipZ = rz;
        q[n].u = pu[n];
        q[n].v = pv[n];
        q[n].r = r;
        q[n].g = g;
        q[n].b = b;
        q[n].a = a;
      }
      ++PNowDrawObjectBuffer;
    }
    // Characters without a quad, such as a space or a lowercase letter, still advance the pen.
    x += spacing + w;
  }
  return s32(len);
}

void S_NumFontFlush() {
  RwRenderStateSet(rwRENDERSTATETEXTUREPERSPECTIVE, RwRenderStateWord(FALSE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERLINEAR));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, PTexRaster);
  for (NumFontQuad* q = DrawObjectBuffer; q < PNowDrawObjectBuffer; ++q) RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, q->v, 4);
  PNowDrawObjectBuffer = DrawObjectBuffer;
}

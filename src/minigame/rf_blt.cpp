// The mini-game's sprite layer: 163 texture slots, a queue of screen-aligned quads drawn through the
// engine's immediate-mode 2D calls, two dissolves, and the 2x screen (the back buffer copied into a
// camera texture and drawn back over the whole screen at twice its size).
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "engine/core/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/pending.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skytexcache.h"
#include "minigame/rf_work.h"
#include "platform/gs/gs.h"

// Pictures load into slots, blit calls turn them into quads, and a draw call submits the queue in
// order and empties it. Nothing reaches the screen at blit time: a quad keeps only its slot
// number, and the raster is looked up when the queue is drawn. All of this shares bs, so
// rf_BltInitialize must run first, and the functions that use bs check it before they work. The
// doubled screen is a separate step that copies what has already been drawn, so it belongs after
// the queue has been submitted.
RfBltState* bs;
// Noise for rf_BltRectEff66. Its pattern holds still between calls until rf_RandTableUpdate
// refills the table.
u8 _RandTable[256];

namespace {

constexpr s32 kSlots = 163;
constexpr s32 kPackets = 4000;
// Places 0 to 3998 can be filled; once queued reaches 3999, further quads are dropped.
constexpr s32 kQueueMax = 3999;
constexpr s32 kBatch = 600;
constexpr f32 kRecipZ = 2.500127f;
// Two triangles, 0-1-2 and 0-2-3, over the corner order that rfCreateScreenPoly writes. The queued
// quads use a different corner order and are drawn as strips.
RwImVertexIndex Index[6] = {0, 1, 2, 0, 2, 3};

void* rs(uintptr_t v) { return reinterpret_cast<void*>(v); }

RwIm2DVertex* packet(s32 i) { return static_cast<RwIm2DVertex*>(bs->packets) + 4 * i; }

// Fills the four corners of queue place `q` (order: top-left, top-right, bottom-left, bottom-right).
void put_quad(s32 q, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, s32 r, s32 g, s32 b, s32 a) {
  // The strip forms triangles from corners 0-1-2 and 1-2-3, so this zigzag order is what makes
  // them cover the rectangle. The caller must have checked the queue, as q is not tested here.
  RwIm2DVertex* v = packet(q);
  const f32 xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  const f32 us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
  const f32 z = RwIm2DGetNearScreenZ();
  for (s32 i = 0; i < 4; ++i) {
    v[i] = RwIm2DVertex{};
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].z = z;
    v[i].u = us[i];
    v[i].v = vs[i];
    v[i].recipZ = kRecipZ;
    v[i].r = f32(r);
    v[i].g = f32(g);
    v[i].b = f32(b);
    v[i].a = f32(a);
  }
}

bool queue_full() {
  if (!bs || bs->queued < 0 || bs->queued >= kQueueMax) {
    // Records that a quad was dropped; the flag stays set until the next rf_BltDrawEX.
    if (bs) bs->refused = 1;
    return true;
  }
  return false;
}

// Builds "adv/rf/" + name (+ ".tmx") into the slot and the layer's buffers; false when too long.
bool make_names(s32 slot, const char* name) {
  s32 n = std::snprintf(bs->name, sizeof bs->name, "adv/rf/%s", name);
  s32 p = std::snprintf(bs->path, sizeof bs->path, "adv/rf/%s.tmx", name);
  // snprintf returns the length it wanted to write, so a cut-off name shows up here, before the
  // copy into the slot.
  if (n < 0 || p < 0 || size_t(n) >= sizeof bs->slots[slot].name || size_t(p) >= sizeof bs->path) return false;
  std::memcpy(bs->slots[slot].name, bs->name, size_t(n) + 1);
  return true;
}

// The second half of a load, once the file is in memory.
void finish_load(s32 slot) {
  // Expects an empty slot, which both loaders ensure by releasing it first. On failure loaded
  // stays 0, and later blits from the slot are refused.
  RfSlot& s = bs->slots[slot];
  char path[144];
  std::snprintf(path, sizeof path, "%s.tmx", s.name);
  RwTexture* tex = RwTextureRead(s.name, nullptr);
  // The image is read only for its size and depth and is destroyed below. Its width and height
  // later turn texel positions into texture coordinates.
  RwImage* im = RwImageRead(path);
  if (tex && im) {
    bs->tex[slot] = tex;
    bs->ras[slot] = RwTextureGetRaster(tex);
    s.w = im->width;
    s.h = im->height;
    s.depth = u16(im->depth);
    s.loaded = 1;
  } else {
    std::fprintf(stderr, "vost: minigame: picture %s is not readable\n", path);
    if (tex) RwTextureDestroy(tex);
  }
  if (im) RwImageDestroy(im);
}

bool slot_ok(s32 slot) { return bs && slot >= 0 && slot < kSlots; }

}  // namespace

void rf_RandTableUpdate() {
  for (u8& b : _RandTable) b = u8(RpRandom());
}

s32 rf_BltInitialize() {
  bs = static_cast<RfBltState*>(custom_calloc(1, sizeof(RfBltState), MEM_CATEGORY_GAME, "rf_blt", __LINE__));
  if (!bs) return 0;
  bs->slots = static_cast<RfSlot*>(custom_calloc(kSlots, sizeof(RfSlot), MEM_CATEGORY_GAME, "rf_blt", __LINE__));
  bs->packets = custom_calloc(kPackets * 4, sizeof(RwIm2DVertex), MEM_CATEGORY_GAME, "rf_blt", __LINE__);
  bs->slotOf = static_cast<s32*>(custom_malloc(kPackets * sizeof(s32), MEM_CATEGORY_GAME, "rf_blt", __LINE__));
  bs->screen = custom_calloc(4, sizeof(RwIm2DVertex), MEM_CATEGORY_GAME, "rf_blt", __LINE__);
  // -1 marks a quad without a texture.
  if (bs->slotOf)
    for (s32 i = 0; i < kPackets; ++i) bs->slotOf[i] = -1;
  bs->queued = 0;
  rf_RandTableUpdate();
  return 0;
}

s32 rf_BltTerminate() {
  if (!bs) return 1;
  if (bs->copy) RwRasterDestroy(bs->copy);
  if (bs->camera) {
    if (World[activeWorldIdx]) RpWorldRemoveCamera(World[activeWorldIdx], bs->camera);
    RwFrame* f = RwCameraGetFrame(bs->camera);
    // The frame is detached before it is destroyed, and the rasters are unhooked before the camera
    // goes, so the camera is not left pointing at freed objects.
    _rwObjectHasFrameSetFrame(bs->camera, nullptr);
    if (f) RwFrameDestroy(f);
    if (bs->zras) RwRasterDestroy(bs->zras);
    RwCameraSetRaster(bs->camera, nullptr);
    RwCameraSetZRaster(bs->camera, nullptr);
    RwCameraDestroy(bs->camera);
  }
  // Must come before the frees below, since releasing a slot reads both bs and the slot array.
  if (bs->slots) rf_ReleaseTexture_All();
  custom_free(bs->packets);
  custom_free(bs->slotOf);
  custom_free(bs->slots);
  custom_free(bs->screen);
  custom_free(bs);
  bs = nullptr;
  return 0;
}

void rf_ReleaseTexture(s32 slot) {
  if (!slot_ok(slot) || !bs->slots) return;
  RfSlot& s = bs->slots[slot];
  // A pending request is dropped even if the picture has not loaded yet, so releasing a slot also
  // cancels an rf_LoadImage_N.
  if (s.req) {
    H_CDvdFree(s.req);
    s.req = nullptr;
  }
  if (!s.loaded) return;
  if (bs->tex[slot]) {
    RwTexDictionaryRemoveTexture(bs->tex[slot]);
    RwTextureDestroy(bs->tex[slot]);
  }
  bs->tex[slot] = nullptr;
  // The raster belongs to the texture just destroyed, so both pointers are cleared together.
  bs->ras[slot] = nullptr;
  s.loaded = 0;
}

void rf_ReleaseTexture_All() {
  for (s32 i = 0; i < kSlots; ++i) rf_ReleaseTexture(i);
}

// Blocks until the file is read. The result is 1 on failure too, so it says nothing about whether
// the picture loaded.
s32 rf_LoadImage_W(s32 slot, const char* name) {
  if (!slot_ok(slot)) return 1;
  rf_ReleaseTexture(slot);
  if (!make_names(slot, name)) return 1;
  CDvdReadReq* req = H_ReqCDvdRead(bs->path, 0);
  H_ReadEndWaitCDvd(req);
  finish_load(slot);
  H_CDvdFree(req);
  return 1;
}

s32 rf_LoadImage_N(s32 slot, const char* name) {
  if (!slot_ok(slot)) return 1;
  rf_ReleaseTexture(slot);
  if (!make_names(slot, name)) return 1;
  // Only starts the read. The slot becomes usable once rf_SyncImage has been polled until it
  // returns 1.
  bs->slots[slot].req = H_ReqCDvdRead(bs->path, 0);
  return 1;
}

s32 rf_SyncImage(s32 slot) {
  if (!slot_ok(slot)) return 1;
  RfSlot& s = bs->slots[slot];
  if (s.loaded) return 1;
  if (!s.req) return 1;  // nothing pending: a failed load stays unloaded
  // 0 means still reading, so call again. 1 means the load is settled, whether it worked or not.
  if (!H_ReqCdvdReadSync(s.req)) return 0;
  finish_load(slot);
  H_CDvdFree(s.req);
  s.req = nullptr;
  return 1;
}

void _rf_BltRectR(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a, f32 scx,
                  f32 scy) {
  if (queue_full()) return;
  if (!slot_ok(slot) || !bs->slots[slot].loaded) {
    bs->refused = 1;
    return;
  }
  RfSlot& s = bs->slots[slot];
  s.fast = 0;
  s32 q = bs->queued;
  bs->slotOf[q] = slot;
  // The scaled size is cut to whole pixels: w 33 at scale 0.5 gives 16. rf_BltRectR_NT keeps the
  // fraction, 16.5.
  s32 x1 = x + s32(f32(w) * scx), y1 = y + s32(f32(h) * scy);
  const f32 iw = f32(s.w > 0 ? s.w : 1), ih = f32(s.h > 0 ? s.h : 1);
  // Source positions are shifted by one texel. With a picture 256 wide, sx 0 and w 32, u runs from
  // 1/256 to 33/256.
  put_quad(q, f32(x), f32(y), f32(x1), f32(y1), f32(sx + 1) / iw, f32(sy + 1) / ih, f32(sx + 1 + w) / iw,
           f32(sy + 1 + h) / ih, r, g, b, a);
  bs->queued = q + 1;
}

void rf_BltRect(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h) {
  _rf_BltRectR(slot, x, y, sx, sy, w, h, 255, 255, 255, 255, 1.0f, 1.0f);
}
void rf_BltRectRGBA(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a) {
  _rf_BltRectR(slot, x, y, sx, sy, w, h, r, g, b, a, 1.0f, 1.0f);
}
void rf_BltRectR(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, f32 scx, f32 scy) {
  _rf_BltRectR(slot, x, y, sx, sy, w, h, 255, 255, 255, 255, scx, scy);
}
void rf_BltRectRA(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 a, f32 scx, f32 scy) {
  _rf_BltRectR(slot, x, y, sx, sy, w, h, 255, 255, 255, a, scx, scy);
}
void rf_BltFastRectR(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, f32 scx, f32 scy) {
  if (slot_ok(slot)) bs->slots[slot].fast = 1;
  rf_BltRectR(slot, x, y, sx, sy, w, h, scx, scy);
}
void rf_BltFastRect(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h) {
  rf_BltFastRectR(slot, x, y, sx, sy, w, h, 1.0f, 1.0f);
}

void rf_BltRectR_NT(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a, f32 scx, f32 scy) {
  if (queue_full()) return;
  s32 q = bs->queued;
  bs->slotOf[q] = -1;
  put_quad(q, f32(x), f32(y), f32(x) + f32(w) * scx, f32(y) + f32(h) * scy, 0, 0, 0, 0, r, g, b, a);
  bs->queued = q + 1;
}
void rf_BltRect_NT(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a) {
  rf_BltRectR_NT(x, y, w, h, r, g, b, a, 1.0f, 1.0f);
}

void rf_BltRectEff33(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 level) {
  if (h <= 0) return;
  for (s32 j = 0; j < h; j += 2)
    for (s32 i = 0; i < w; i += 2) {
      s32 r = s32(RpRandom() & 0xFF);
      // Blocks nearer the bottom appear first, and fresh random numbers make the pattern change on
      // each call. With h 64 and level 128, the top row compares 0 with r and row 62 compares 248.
      // Level 0 draws nothing and level 256 draws every block, queue space permitting, as each
      // block takes one place.
      if (2 * level + (256 * j) / h - 256 < r) continue;
      s32 pw = i + 2 > w ? w - i : 2, ph = j + 2 > h ? h - j : 2;
      rf_BltRect(slot, x + i, y + j, sx + i, sy + j, pw, ph);
    }
}

void rf_BltRectEff66(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 level) {
  for (s32 j = 0; j < h; j += 2)
    for (s32 i = 0; i < w; i += 2) {
      s32 b = _RandTable[u32(i / 8 + 13 * j) % 256];
      // k is the number of rows shown of a 2-row cell, and cells in the same 8-pixel run share one
      // table byte. With b 100, level 0 gives 50 / 16 - 2 = 1 row and level 20 gives 70 / 16 - 2 =
      // 2. From level 64 on, every cell is full.
      s32 k = (level + b / 2) / 16 - 2;
      if (k <= 0) continue;
      if (k > 2) k = 2;
      s32 pw = i + 2 > w ? w - i : 2, ph = j + k > h ? h - j : k;
      if (pw <= 0 || ph <= 0) continue;
      // A single row is placed on the lower line of its cell, hence 2 - k. The source position is
      // also added to the target, so x and y are where the picture's own origin lands.
      rf_BltRect(slot, x + sx + i, y + sy + j + 2 - k, sx + i, sy + j, pw, ph);
    }
}

void rf_BltDrawEX(s32 mode) {
  if (!bs || !bs->packets) return;
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, rs(1));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, rs(rwSHADEMODEFLAT));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, rs(mode == 1 ? 1 : 0));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, rs(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATETEXTUREPERSPECTIVE, rs(0));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, rs(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, rs(rwBLENDINVSRCALPHA));
  s32 n = bs->queued;
  // Neither a slot nor the -1 of untextured quads, so the first quad always sets its raster.
  s32 prev = -2;
  for (s32 i = 0; i < n; ++i) {
    s32 slot = bs->slotOf[i];
    if (slot != prev) {
      RwRenderStateSet(rwRENDERSTATETEXTURERASTER, slot >= 0 ? static_cast<void*>(bs->ras[slot]) : nullptr);
      prev = slot;
    }
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, packet(i), 4);
    // Long queues are handed over in parts: 1300 quads swap after 600, 1200 and 1300. Below 600
    // there is no swap, only the wait after the loop.
    if (n >= kBatch && ((i + 1) % kBatch == 0 || i + 1 == n)) _rwDMAForceBufferSwap();
  }
  if (n < kBatch) _rwDMAWaitQueue();
  bs->queued = 0;
  bs->refused = 0;
}

void rf_BltDraw() { rf_BltDrawEX(1); }

void _Create2PathCamera(s32 worldIdx, RwRaster* copy) {
  if (!bs || !copy) return;
  RwRaster* z = RwRasterCreate(RwRasterGetWidth(copy), RwRasterGetHeight(copy), 0, rwRASTERTYPEZBUFFER);
  RwFrame* f = RwFrameCreate();
  RwCamera* c = f ? RwCameraCreate() : nullptr;
  // All or nothing: if one part fails, the others are destroyed and bs is left unchanged.
  if (!f || !c || !z) {
    if (c) RwCameraDestroy(c);
    if (f) RwFrameDestroy(f);
    if (z) RwRasterDestroy(z);
    return;
  }
  RwCameraSetRaster(c, copy);
  RwCameraSetZRaster(c, z);
  _rwObjectHasFrameSetFrame(c, f);
  RwCameraSetNearClipPlane(c, 0.1f);
  RwCameraSetFarClipPlane(c, 250.0f);
  RwV2d vw{0.4f, 0.4f};
  RwCameraSetViewWindow(c, &vw);
  if (worldIdx >= 0 && worldIdx < 2 && World[worldIdx]) RpWorldAddCamera(World[worldIdx], c);
  // From here rf_BltTerminate destroys the camera, frame and depth raster. The copy raster is not
  // stored here, though rf_ScreenOut needs it in bs->copy.
  bs->camera = c;
  bs->frame = f;
  bs->zras = z;
}

void rfCreateScreenPoly(RwCamera* camera) {
  if (!bs || !bs->screen || !camera) return;
  auto* v = static_cast<RwIm2DVertex*>(bs->screen);
  const f32 xs[4] = {0, 0, 512, 512}, ys[4] = {0, 448, 448, 0};
  // On a 512 x 512 raster these limits cover 256 x 224 texels, which fill 512 x 448 pixels and
  // give the doubling.
  const f32 us[4] = {0, 0, 0.5f, 0.5f}, vs[4] = {0, 0.4375f, 0.4375f, 0};
  f32 nearZ = RwCameraGetNearClipPlane(camera);
  for (s32 i = 0; i < 4; ++i) {
    v[i] = RwIm2DVertex{};
    v[i].x = xs[i];
    v[i].y = ys[i];
    v[i].z = RwIm2DGetNearScreenZ();
    v[i].camZ = nearZ;
    v[i].recipZ = 1.0f / nearZ;
    v[i].u = us[i];
    v[i].v = vs[i];
    v[i].r = v[i].g = v[i].b = 255.0f;
    v[i].a = 128.0f;
  }
}

void rfBackBufferToRaster(RwRaster* raster) {
  if (!raster) return;
  RwUInt32 hi = 0, lo = 0;
  RpSkyTexGetTex0(raster, &hi, &lo);
  // Address, width and format are unpacked from TEX0. The copy uses this width and format for the
  // source as well, so the raster must match the frame buffer in both.
  u64 tbp = lo & 0x3FFF, tbw = (lo >> 14) & 0x3F, psm = (lo >> 20) & 0x3F;
  u64 frame = (skyFrameBit & 1) ? _rwDMAFlipData->db.draw01.frame1 : _rwDMAFlipData->db.draw11.frame1;
  // FRAME counts in units 32 times larger than BITBLTBUF does, so a base of 70 becomes 2240.
  u64 sbp = (frame & 0x1FF) * 32;
  // Five quadwords: the tag and the four register writes below.
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 5)) return;
  rwDMAPktPut(0x00008004u, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(sbp | tbw << 16 | psm << 24 | tbp << 32 | tbw << 48 | psm << 56, GS_BITBLTBUF);
  rwDMAPktPut64(0, GS_TRXPOS);
  rwDMAPktPut64(u64(RwRasterGetWidth(raster)) | u64(RwRasterGetHeight(raster)) << 32, GS_TRXREG);
  // Writing TRXDIR starts the transfer, here local to local, so it must follow the other three
  // registers.
  rwDMAPktPut64(2, GS_TRXDIR);
}

// The 2x screen, each frame from the title on, after the sprites are submitted.
void rf_ScreenOut() {
  RwCamera* main = getVostCameraA();
  if (!bs || !bs->copy || !main || !bs->screen) return;
  // The main camera must be open on entry. It is closed so the copy camera can run, then reopened
  // and left open for the caller to end.
  RwCameraEndUpdate(main);
  // Keeps the raster in texture memory from the copy until it has been drawn, since the copy
  // writes straight to its address there.
  RpSkyTexCacheRasterLock(bs->copy, TRUE);
  if (bs->camera && RwCameraBeginUpdate(bs->camera)) {
    rfBackBufferToRaster(bs->copy);
    RwCameraEndUpdate(bs->camera);
  }
  RwCameraBeginUpdate(main);
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, bs->copy);
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, rs(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATEFOGENABLE, rs(0));
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, rs(0));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, rs(0));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, rs(0));
  // One and zero replace the screen outright, so the alpha of 128 in the corners has no part in
  // the blend.
  RwRenderStateSet(rwRENDERSTATESRCBLEND, rs(rwBLENDONE));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, rs(rwBLENDZERO));
  RwIm2DRenderIndexedPrimitive(rwPRIMTYPETRILIST, static_cast<RwIm2DVertex*>(bs->screen), 4, Index, 6);
  // Depth and blend states are put back for later drawing; fog, vertex alpha and the nearest
  // filter stay as set above.
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, rs(1));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, rs(1));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  RwRenderStateSet(rwRENDERSTATESRCBLEND, rs(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, rs(rwBLENDINVSRCALPHA));
  RpSkyTexCacheRasterLock(bs->copy, FALSE);
}

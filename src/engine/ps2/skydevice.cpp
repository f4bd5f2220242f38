// The device record and its system requests, the video-mode table and the working mode, start-up
// of the GS and its memory layout, the frame-buffer rasters and the per-frame flip.
#include "engine/ps2/skydevice.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwtexture.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwstream.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pending.h"
#include "engine/ps2/skycamera.h"
#include "engine/ps2/skyimage.h"
#include "engine/ps2/skylock.h"
#include "engine/ps2/skyrasrender.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skytexstream.h"
#include "engine/ps2/skyvu1.h"
#include "platform/dma/dma.h"
#include "platform/ee/memory.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"
#include "platform/kernel/kernel.h"
#include "platform/vif/vif.h"
#include "platform/vu1/vu1.h"

// Filled by modeTableInit below, before main runs, with 90 entries numbered 0 to 89. SkyUseMode
// and SkyStart copy an entry into customMode, which the rest of the start-up reads.
RwVideoMode videoModes[rwSKYNUMVIDEOMODES];
SkyCustomMode customMode;
RwInt32 currentMode = -1;
RwUInt32 currentCameraFormat;
RwInt32 engineStarted;
RwInt32 skyFSAA0VisibleWidth;
RwInt32 skyRasterExt, skyCameraExt, skyTextureExt;
RwInt32 skyTSClipperMode = 0, skyTLClipperMode = 1;

SkyFlipData* _rwDMAFlipData;
RwVideoMode* skyVideoMode;
RwUInt32 textureBankStart;
// The low bit tells the buffers apart: odd means draw01 and display buffer 0, even means draw11
// and display buffer 1. SkyStart leaves it at 1 and SkyRasterShowRaster adds one per flip.
RwUInt32 skyFrameBit;
RwInt32 zBufferDepth = 16;
RwInt32 useFarClip;
RwInt32 skyTexCacheRestoreRequired;
RwRaster* skyDrawRaster;
RwRaster* skyDisplayRaster;
RwInt32 bz5120;
RwInt32 skyMaxMipLevels = 7;
// The low 12 bits are a signed K in sixteenths: 0xFC0 is -64, a K of -4.
RwUInt16 skyDefaultMipmapKL = 0xFC0;
RwInt32 skyNoNewStyleRasters;

// Register images shared by the packet writers: takeRegisterImages sets frame, depth, test and
// offset at start, and camera begin replaces the frame and offset.
u64 skyTest_1, skyZbuf_1, skyFrame_1, skyXyoffset_1, skyClamp_1, skyTex1_1, skyAlpha_1, skyFogcol;
u64 skyPrim_State = 8;
RwUInt8 skyTransType;
RwInt32 skyXOff, skyYOff;

// Slots for the fixed buffers, so that the draw and display rasters can be tied to an address
// through a cache slot. bindSlot moves the rasters between them at a flip.
SkyTexCacheSlot skyFakeCacheFrameBuffer0, skyFakeCacheFrameBuffer1;
SkyTexCacheSlot skyFakeCacheDisplayBuffer0, skyFakeCacheDisplayBuffer1;

namespace {

// ---- the video-mode table ----

struct ModeTableInit {
  ModeTableInit() {
    static const RwInt32 widths[5] = {256, 320, 384, 512, 640};
    RwInt32 n = 0;
    auto group = [&](RwInt32 h, RwUInt32 flags, RwInt32 refresh, RwInt32 depth, RwInt32 firstWidth, RwInt32 count) {
      for (RwInt32 i = firstWidth; i < firstWidth + count; ++i)
        videoModes[n++] = {widths[i], h, depth, flags, refresh, depth == 32 ? 0x500u : 0x100u};
    };
    // The four blocks are 50 Hz in 16 and 32 bits, then 60 Hz in 16 and 32 bits. The first three
    // add 5 + 2 + 5 + 5 + 5 = 22 entries and the last one 21, so they end at index 86.
    for (int block = 0; block < 4; ++block) {
      RwInt32 refresh = block < 2 ? 50 : 60;
      RwInt32 depth = (block & 1) ? 32 : 16;
      RwInt32 lo = block < 2 ? 256 : 224, hi = block < 2 ? 512 : 448;
      group(lo, 0x1, refresh, depth, 0, 5);
      group(hi, 0x101, refresh, depth, 3, 2);
      group(hi, 0x3, refresh, depth, 0, 5);
      group(hi, 0x203, refresh, depth, 0, 5);
      // The last block leaves out 640 x 224 in 32 bits, which is added at the very end as entry
      // 89, the mode SkyOpen selects.
      group(lo, 0x5, refresh, depth, 0, block == 3 ? 4 : 5);
    }
    videoModes[n++] = {640, 480, 32, 0x1, 60, 0x500};
    videoModes[n++] = {640, 480, 16, 0x1, 60, 0x100};
    videoModes[n++] = {640, 224, 32, 0x5, 60, 0x500};
  }
} modeTableInit;

// ---- data the DMA reads, kept in main memory ----

u64* skyInitialClear;   // 13 quadwords
u64* gs_set_up;         // the VIF1 set-up chain, 8 quadwords
u64* dmaData[4];        // shrink chains of the 0x100 modes, 20 quadwords each

template <typename T>
T* windowBlock(size_t bytes) {
  void* p = custom_malloc(u32(bytes), 0x40411, "skydevice", __LINE__);
  if (p) std::memset(p, 0, bytes);
  return static_cast<T*>(p);
}

// Allocates what is still missing, so a second start reuses the blocks of the first. The sizes
// have to match the packets: setUpFSAA0 fills 20 quadwords, made of one DMA tag, one GIF tag and
// 18 registers.
bool ensureStaticData() {
  if (!_rwDMAFlipData) _rwDMAFlipData = windowBlock<SkyFlipData>(sizeof(SkyFlipData));
  if (!skyInitialClear) skyInitialClear = windowBlock<u64>(13 * 16);
  if (!gs_set_up) gs_set_up = windowBlock<u64>(8 * 16);
  for (auto& d : dmaData)
    if (!d) d = windowBlock<u64>(20 * 16);
  return _rwDMAFlipData && skyInitialClear && gs_set_up && dmaData[0] && dmaData[1] && dmaData[2] && dmaData[3];
}

// NLOOP sits in bits 0 to 14, EOP in bit 15 and NREG in bits 60 to 63. giftagAD(18, true) is
// therefore 0x1000000000008012: 18 loops of one register, end of packet.
constexpr u64 giftagAD(u32 nloop, bool eop, u32 nreg = 1) {
  return u64(nloop & 0x7FFF) | u64(eop ? 1 : 0) << 15 | u64(nreg & 0xF) << 60;
}
constexpr u64 adRegs(u32 nreg) {
  u64 r = 0;
  for (u32 i = 0; i < nreg; ++i) r |= u64(0xE) << (4 * i);
  return r;
}

void waitPath3() {
  // The poll is bounded: after 64 tries the caller goes on whether or not the path reports idle.
  for (int i = 0; i < 64 && sceGsSyncPath(1, 0) != 0; ++i) {
  }
}

void copyModeRecord(RwInt32 mode) {
  const RwVideoMode& m = videoModes[mode];
  customMode.draw = m;
  customMode.display = m;
  // An FSAA0 mode draws one tall buffer and shows a separate one of half the height, 448 lines
  // drawn becoming 224 shown. Other modes show the very buffers they draw, swapped at flips, so
  // they need two.
  if (m.flags & rwVIDEOMODEFSAA0) {
    customMode.drawBuffers = 1;
    customMode.displayBuffers = 1;
    customMode.display.height >>= 1;
    if (skyFSAA0VisibleWidth)
      customMode.display.width = skyFSAA0VisibleWidth;
    else
      skyFSAA0VisibleWidth = customMode.display.width;
    customMode.displaySharesDraw = 0;
  } else {
    customMode.drawBuffers = 2;
    customMode.displayBuffers = 2;
    customMode.displaySharesDraw = 1;
  }
  // Zero asks skyCustomModeIsOk to derive the signal from the display height.
  customMode.signal = 0;
}

// A GS page is 64 x 32 pixels at 32 bits and 64 x 64 at 16, and both sizes round up: 640 x 448
// takes 10 * 14 = 140 pages at 32 bits and 10 * 7 = 70 at 16.
u32 pagesOf(RwInt32 w, RwInt32 h, RwInt32 depth) {
  RwInt32 ph = depth == 32 ? 32 : 64;
  return u32((w + 63) / 64) * u32((h + ph - 1) / ph);
}

// The base field is the low nine bits of FRAME, ZBUF and DISPFB alike, counted in pages; the rest
// of the image is kept.
inline void setBase(u64& image, u64 page) { image = (image & ~u64(0x1FF)) | (page & 0x1FF); }

// The engine's matrix multiply and vector transforms, as the vector unit computes them.
void matrixASMMult(RwMatrix* dst, const RwMatrix* a, const RwMatrix* b) {
  // dst keeps its own flags. The four rows are worked out before dst is written, so dst may be a
  // or b. The product applies a first and b second, which is why b's translation is added to the
  // last row.
  RwUInt32 flags = dst->flags;
  auto row = [&](const RwV3d& r) {
    return RwV3d{r.x * b->right.x + r.y * b->up.x + r.z * b->at.x, r.x * b->right.y + r.y * b->up.y + r.z * b->at.y,
                 r.x * b->right.z + r.y * b->up.z + r.z * b->at.z};
  };
  RwV3d right = row(a->right), up = row(a->up), at = row(a->at), pos = row(a->pos);
  pos = {pos.x + b->pos.x, pos.y + b->pos.y, pos.z + b->pos.z};
  dst->right = right;
  dst->up = up;
  dst->at = at;
  dst->pos = pos;
  dst->flags = flags;
}
RwV3d* vectorASMMultPointSingle(RwV3d* dst, const RwV3d* p, const RwMatrix* m) {
  // The copy lets dst and p be the same vector.
  RwV3d v = *p;
  *dst = {v.x * m->right.x + v.y * m->up.x + v.z * m->at.x + m->pos.x,
          v.x * m->right.y + v.y * m->up.y + v.z * m->at.y + m->pos.y,
          v.x * m->right.z + v.y * m->up.z + v.z * m->at.z + m->pos.z};
  return dst;
}
RwV3d* vectorASMMultPoints(RwV3d* dst, const RwV3d* p, RwInt32 n, const RwMatrix* m) {
  for (RwInt32 i = 0; i < n; ++i) vectorASMMultPointSingle(&dst[i], &p[i], m);
  return dst;
}
RwV3d* vectorASMMultVectorSingle(RwV3d* dst, const RwV3d* p, const RwMatrix* m) {
  RwV3d v = *p;
  *dst = {v.x * m->right.x + v.y * m->up.x + v.z * m->at.x, v.x * m->right.y + v.y * m->up.y + v.z * m->at.y,
          v.x * m->right.z + v.y * m->up.z + v.z * m->at.z};
  return dst;
}
RwV3d* vectorASMMultVectors(RwV3d* dst, const RwV3d* p, RwInt32 n, const RwMatrix* m) {
  for (RwInt32 i = 0; i < n; ++i) vectorASMMultVectorSingle(&dst[i], &p[i], m);
  return dst;
}

// ---- the texture stream extension: the mipmap K and L word ----

RwStream* skyReadTexCB(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* t = static_cast<RwTexture*>(object);
  // The word lives in the raster's extension, so the texture must have its raster before this is
  // read; a length other than 4 fails too. Textures sharing a raster share the word.
  if (length != 4 || !t || !t->raster) return nullptr;
  RwInt32 v;
  if (!RwStreamReadInt32(stream, &v, 4)) return nullptr;
  RASTEREXTFROMRASTER(t->raster)->mipmapKL = RwUInt16(v);
  return stream;
}
RwStream* skyWriteTexCB(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  auto* t = static_cast<const RwTexture*>(object);
  if (!t || !t->raster) return nullptr;
  RwInt32 v = RASTEREXTFROMRASTER(t->raster)->mipmapKL;
  if (!RwStreamWriteInt32(stream, &v, 4)) return nullptr;
  return stream;
}
RwInt32 skyGetSizeTexCB(const void* object, RwInt32, RwInt32) {
  auto* t = static_cast<const RwTexture*>(object);
  return t && t->raster ? 4 : 0;
}

struct StandardPair {
  RwInt32 index;
  SkyStandard fn;
};

// The standard functions of the device, in the order of its table.
const StandardPair saGStandards[] = {
    {rwSTANDARDCAMERABEGINUPDATE, SkyCameraBeginUpdate},
    {rwSTANDARDCAMERAENDUPDATE, SkyCameraEndUpdate},
    {rwSTANDARDCAMERACLEAR, SkyCameraClear},
    {rwSTANDARDRASTERSHOWRASTER, SkyRasterShowRaster},
    {rwSTANDARDRASTERDESTROY, SkyRasterDestroy},
    {rwSTANDARDRASTERCREATE, SkyRasterCreate},
    {rwSTANDARDRASTERSUBRASTER, SkyRasterSubRaster},
    {rwSTANDARDTEXTURESETRASTER, SkyTextureSetRaster},
    {rwSTANDARDHINTRENDERF2B, SkyHintRenderFront2Back},
    {rwSTANDARDRASTERGETMIPLEVELS, SkyRasterGetMipLevels},
    {rwSTANDARDRASTERLOCK, SkyRasterLock},
    {rwSTANDARDRGBTOPIXEL, _rwSkyRGBToPixel},
    {rwSTANDARDPIXELTORGB, _rwSkyPixelToRGB},
    {rwSTANDARDIMAGEGETRASTER, _rwSkyImageGetRaster},
    {rwSTANDARDRASTERSETIMAGE, _rwSkyRasterSetImage},
    {rwSTANDARDIMAGEFINDRASTERFORMAT, _rwSkyImageFindRasterFormat},
    {rwSTANDARDRASTERUNLOCK, SkyRasterUnlock},
    {rwSTANDARDRASTERLOCKPALETTE, SkyRasterLockPalette},
    {rwSTANDARDRASTERUNLOCKPALETTE, SkyRasterUnlockPalette},
    {rwSTANDARDNATIVETEXTUREGETSIZE, SkyNativeTextureGetSize},
    {rwSTANDARDNATIVETEXTUREREAD, SkyNativeTextureRead},
    {rwSTANDARDNATIVETEXTUREWRITE, SkyNativeTextureWrite},
    {rwSTANDARDSETRASTERCONTEXT, _rwSkyRasterSetContext},
    {rwSTANDARDRASTERCLEARRECT, _rwSkyRasterClearRect},
    {rwSTANDARDRASTERCLEAR, _rwSkyRasterClear},
    {rwSTANDARDRASTERRENDER, _rwSkyRasterRender},
    {rwSTANDARDRASTERRENDERSCALED, _rwSkyRasterRenderScaled},
    {rwSTANDARDRASTERRENDERFAST, _rwSkyRasterRenderFast},
};

// Finds the smallest n with 2^n >= v: 640 gives 10, 512 gives 9, and 1 or less gives 0.
RwInt32 log2up(RwInt32 v) {
  RwInt32 n = 0;
  while ((1 << n) < v) ++n;
  return n;
}

RwRaster* makeFrameBufferRaster(const RwVideoMode& mode, u64 fbw, u64 psm) {
  RwRaster* r = RwRasterCreate(mode.width, mode.height, mode.depth, RwInt32(mode.format) | rwRASTERTYPECAMERA);
  if (!r) return nullptr;
  r->cType = 0x85;
  // A size that is not a power of two goes up to the next one: the top bit of 640 is 9, and 2 << 9
  // is 1024; 448 becomes 512.
  if (r->width & (r->width - 1)) r->width = 2 << _rwSkyFindMSB(RwUInt32(r->width));
  if (r->height & (r->height - 1)) r->height = 2 << _rwSkyFindMSB(RwUInt32(r->height));
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  u32 tw = u32(log2up(r->width)), th = u32(log2up(r->height));
  // This is a TEX0 image in two halves, with the address left zero for bindSlot. TH straddles
  // them: 512 lines give th 9, whose low two bits (1) end lsb and whose rest (2) starts msb.
  ext->lsb = u32(fbw & 0x3F) << 14 | u32(psm & 0x3F) << 20 | tw << 26 | (th & 3) << 30;
  ext->msb = th >> 2;
  ext->palOffset = 0;
  ext->bLocked = 1;
  ext->maxMipLevel = 0;
  return r;
}

void bindSlot(RwRaster* r, SkyTexCacheSlot* slot) {
  if (!r) return;
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  if (ext->cacheSlot) ext->cacheSlot->raster = nullptr;
  slot->raster = r;
  ext->cacheSlot = slot;
  // The slot address is in 32-bit words and a block has 64, so page 140, word 286720, is block
  // 4480. The palette base lies palOffset blocks further, at bit 37 of TEX0, which is bit 5 of
  // msb.
  u32 tbp = (slot->address / 64) & 0x3FFF;
  ext->lsb = (ext->lsb & ~0x3FFFu) | tbp;
  u32 cbp = (tbp + ext->palOffset) & 0x3FFF;
  ext->msb = (ext->msb & ~(0x3FFFu << 5)) | cbp << 5;
}

}  // namespace

// ---------------------------------------------------------------- requests

RwDevice dGSkyDevice = {1.0f, SkySystem, 65535.0f, 0.0f, reinterpret_cast<void*>(_rwSkySetRenderState),
                        reinterpret_cast<void*>(SkyGetRenderState), nullptr, nullptr, nullptr, nullptr,
                        {nullptr, nullptr, nullptr, nullptr}};

RwDevice* _rwDeviceGetHandle() { return &dGSkyDevice; }

RwBool SkyNoStandard(void*, void*, RwInt32) { return FALSE; }

void SkySetStandards(RwStandardFunc* table, RwInt32 slotCount, const void* pairsIn, RwInt32 pairCount) {
  auto* pairs = static_cast<const StandardPair*>(pairsIn);
  // Empty entries get a function returning FALSE, so an unsupported request fails rather than
  // calling through a null pointer. The pairs then overwrite them; an index outside the table is
  // dropped, and a repeated one keeps the last function.
  for (RwInt32 i = 0; i < slotCount; ++i) table[i] = SkyNoStandard;
  for (RwInt32 i = 0; i < pairCount; ++i)
    if (pairs[i].index >= 0 && pairs[i].index < slotCount) table[pairs[i].index] = pairs[i].fn;
}

RwBool SkyUseMode(RwInt32 mode) {
  // A running engine keeps its mode, since the GS memory was laid out for it.
  if (engineStarted || mode < -1 || mode >= rwSKYNUMVIDEOMODES) return FALSE;
  currentMode = mode;
  if (mode >= 0) copyModeRecord(mode);
  currentCameraFormat = customMode.draw.depth == 32 ? 0x500 : 0x100;
  return TRUE;
}

// Checks customMode and also completes it: a zero signal and zero formats are filled in, so this
// must run before resetGraphics reads the signal.
RwBool skyCustomModeIsOk() {
  SkyCustomMode& m = customMode;
  if (m.signal == 0) {
    switch (m.display.height) {
      case 480: m.signal = 0x50; break;
      case 256: case 512: m.signal = 3; break;
      case 224: case 448: m.signal = 2; break;
      default: return FALSE;
    }
  }
  if (m.signal != 2 && m.signal != 3 && m.signal != 0x50) return FALSE;
  if (m.displaySharesDraw && (m.drawBuffers != 2 || m.displayBuffers != 2)) return FALSE;
  if (m.drawBuffers < 1 || m.drawBuffers > 2 || m.displayBuffers < 1 || m.displayBuffers > 2) return FALSE;
  auto depthOk = [](RwInt32 d) { return d == 16 || d == 32; };
  if (!depthOk(m.draw.depth) || !depthOk(m.display.depth)) return FALSE;
  auto bytes = [](RwInt32 w, RwInt32 h, RwInt32 depth) {
    RwInt32 ph = depth == 32 ? 32 : 64;
    return s64((w + 63) / 64 * 64) * s64((h + ph - 1) / ph * ph) * (depth / 8);
  };
  s64 draw = bytes(m.draw.width, m.draw.height, m.draw.depth);
  s64 disp = bytes(m.display.width, m.display.height, m.display.depth);
  s64 depth = bytes(m.draw.width, m.draw.height, zBufferDepth);
  if (m.displaySharesDraw && draw < disp) return FALSE;
  auto formatOk = [](RwVideoMode& v) {
    RwUInt32 want = v.depth == 32 ? 0x500 : 0x100;
    if (v.format == 0) v.format = want;
    return v.format == want;
  };
  if (!formatOk(m.draw) || !formatOk(m.display)) return FALSE;
  // 640 x 448 in 32 bits, shared, with a 16-bit depth buffer takes 573440 + 2 * 1146880 = 2867200
  // bytes, which fits the GS's 4 MB (0x400000). Whole pages are counted, as in placeBuffers.
  s64 total = depth + m.drawBuffers * draw + (m.displaySharesDraw ? 0 : m.displayBuffers * disp);
  return total <= 0x400000 ? TRUE : FALSE;
}

RwBool _rwDeviceRegisterPlugin() {
  skyRasterExt = RwRasterRegisterPlugin(sizeof(SkyRasterExt), 0x40C, nullptr, nullptr, nullptr);
  if (skyRasterExt < 0) return FALSE;
  skyCameraExt = RwCameraRegisterPlugin(sizeof(SkyCameraExt), 0x40C, nullptr, nullptr, nullptr);
  if (skyCameraExt < 0) return FALSE;
  // The texture extension has no bytes of its own. It is registered so that the stream callbacks
  // have an id to hang on; the word they carry lives on the raster.
  skyTextureExt = RwTextureRegisterPlugin(0, 0x110, nullptr, nullptr, nullptr);
  if (skyTextureExt < 0) return FALSE;
  if (RwTextureRegisterPluginStream(0x110, skyReadTexCB, skyWriteTexCB, skyGetSizeTexCB) < 0) return FALSE;
  return TRUE;
}

RwBool RpSkySelectTrueTSClipper(RwBool on) {
  skyTSClipperMode = on;
  return TRUE;
}
RwBool RpSkySelectTrueTLClipper(RwBool on) {
  skyTLClipperMode = on;
  return TRUE;
}

RwInt32 _rwSkyFindMSB(RwUInt32 x) {
  if (!x) return -1;
  RwInt32 n = 31;
  while (!(x & (1u << n))) --n;
  return n;
}

RwTexture* RpSkyTextureSetMipmapK(RwTexture* texture, RwReal k) {
  if (!texture || !texture->raster) return nullptr;
  // K is stored in sixteenths as a signed 12-bit number, clamped so that large values do not wrap
  // round; the top four bits are kept. A k of -4 gives -64, stored as 0xFC0. The raster is what
  // changes, so other textures using it are affected.
  RwReal scaled = 16.0f * k;
  RwInt32 v = scaled >= 2047.0f ? 2047 : scaled <= -2048.0f ? -2048 : RwInt32(scaled);
  SkyRasterExt* ext = RASTEREXTFROMRASTER(texture->raster);
  ext->mipmapKL = RwUInt16((ext->mipmapKL & 0xF000) | (RwUInt32(v) & 0xFFF));
  return texture;
}

RwBool SkySystem(RwInt32 request, void* out, void* inOut, RwInt32 value) {
  switch (request) {
    case rwDEVICESYSTEMOPEN:
      return SkyOpen();
    case rwDEVICESYSTEMCLOSE:
    case rwDEVICESYSTEMFOCUS:
    case rwDEVICESYSTEMINITPIPELINE:
      return TRUE;
    case rwDEVICESYSTEMSTART:
      return SkyStart();
    case rwDEVICESYSTEMSTOP:
      // The flip data is null if no start got as far as allocating it. The chain addresses are
      // zeroed here, and SkyStart stores them anew for an FSAA0 mode.
      _rwDMADmaClose();
      if (_rwDMAFlipData)
        for (auto& c : _rwDMAFlipData->chain) c = 0;
      skyTexCacheCloseCache();
      engineStarted = 0;
      return TRUE;
    case rwDEVICESYSTEMREGISTER:
      *static_cast<RwDevice*>(out) = dGSkyDevice;
      return TRUE;
    case rwDEVICESYSTEMGETNUMMODES:
      *static_cast<RwInt32*>(out) = rwSKYNUMVIDEOMODES;
      return TRUE;
    case rwDEVICESYSTEMGETMODEINFO:
      if (value >= 0 && value < rwSKYNUMVIDEOMODES) {
        *static_cast<RwVideoMode*>(out) = videoModes[value];
        return TRUE;
      }
      if (value == -1) {
        *static_cast<RwVideoMode*>(out) = customMode.draw;
        return TRUE;
      }
      return FALSE;
    case rwDEVICESYSTEMUSEMODE:
      return SkyUseMode(value);
    case rwDEVICESYSTEMGETMODE:
      *static_cast<RwInt32*>(out) = currentMode;
      return TRUE;
    case rwDEVICESYSTEMSTANDARDS:
      SkySetStandards(static_cast<RwStandardFunc*>(out), value, saGStandards,
                      RwInt32(sizeof saGStandards / sizeof saGStandards[0]));
      return TRUE;
    case rwDEVICESYSTEMGETTEXMEMSIZE:
      // The bank start counts 32-bit words out of 0x100000, hence the factor 4: a start of 716800
      // leaves 1327104 bytes. The value is settled only by a start.
      if (!engineStarted) return FALSE;
      *static_cast<RwInt32*>(out) = RwInt32((0x100000 - textureBankStart) * 4);
      return TRUE;
    case rwDEVICESYSTEMFINALIZESTART: {
      // The pipelines go in first and come out again if the rasters fail. The multiply functions
      // are installed only on success.
      _rwSkyOverloadPipelines();
      bool ok = _rwSkyRasterFinaliseStart() && _rpSkyCreateFrameBufferRasters();
      if (ok) {
        _rwMatrixSetMultFn(matrixASMMult);
        _rwVectorSetMultFn(vectorASMMultPointSingle, vectorASMMultPoints, vectorASMMultVectorSingle,
                           vectorASMMultVectors);
      } else {
        _rwSkyUnOverloadPipelines();
      }
      return ok ? TRUE : FALSE;
    }
    case rwDEVICESYSTEMINITIATESTOP:
      _rwSkyRasterInitiateStop();
      _rpSkyDestroyFrameBufferRasters();
      _rwSkyUnOverloadPipelines();
      // The engine's modules close next and free their rasters in bulk, also those the program
      // never destroyed (a font kept for the program's life). Nothing may point into them by then:
      // the queued transfers are sent, which settles their reference counts, and the cache lets
      // every raster go. Stop later finds an idle queue and an empty cache.
      _rwDMADrain();
      skyTexCacheReleaseAll();
      return TRUE;
    case rwDEVICESYSTEMGETMAXTEXTURESIZE:
      *static_cast<RwInt32*>(out) = 1024;
      return TRUE;
    case rwDEVICESYSTEMGETID:
      *static_cast<RwUInt16*>(out) = 6;
      return TRUE;
    default:
      (void)inOut;
      return FALSE;
  }
}

// ---------------------------------------------------------------- start-up

RwBool SkyOpen() {
  // Vector unit 0 in macro mode needs nothing on this host.
  fogTable = skyLinearFog;
  // Entry 89 is 640 x 224 in 32 bits, so the camera format becomes 0x500. customMode is not filled
  // here; SkyStart copies the entry.
  currentMode = 89;
  engineStarted = 0;
  currentCameraFormat = videoModes[89].depth == 32 ? 0x500 : 0x100;
  return TRUE;
}

// Resets both VIFs, the GIF, both vector units and the DMA controller. SkyStart calls it before
// its first transfer, as a reset would cut off one under way.
void _rwSkyInitConfigSystem() {
  ee_reg_write32(VIF1_BASE + VIF_FBRST, 1);
  ee_reg_write32(VIF0_BASE + VIF_FBRST, 1);
  ee_reg_write32(GIF_CTRL, 1);
  vu_write_fbrst(0x202);
  sceGsResetPath();
  sceDmaReset(1);
}

namespace {

// Builds the four chains that shrink the tall drawing buffer into the display buffer with one
// filtered sprite. It reads skyXyoffset_1, so it must run after takeRegisterImages, and it stores
// the chain addresses, so it must also follow the loop in SkyStart that zeroes them.
void setUpFSAA0(SkyFlipData* fd) {
  const RwVideoMode& dm = customMode.draw;
  const RwVideoMode& vm = customMode.display;
  // Sample offsets in sixteenths of a texel. From 448 to 224 lines ty is 16 and ty2 is 32, one
  // source line apart; with equal widths sx is 8, half a texel. Chains 2 and 3 use ty2 unless the
  // interlace flag is set.
  s32 sx = s32(8.0f * f32(dm.width) / f32(vm.width) + 0.5f);
  s32 ty = s32(8.0f * f32(dm.height) / f32(vm.height) + 0.5f);
  s32 ty2 = s32(16.0f * f32(dm.height) / f32(vm.height) + 0.5f);
  bool fieldMode = (vm.flags & rwVIDEOMODEINTERLACE) != 0;
  for (int k = 0; k < 4; ++k) {
    u64* q = dmaData[k];
    bool odd = (k & 2) != 0;
    const GsDispEnv& de = (odd && !fieldMode) ? fd->dispBackup[0] : fd->db.disp[0];
    const GsDrawEnv1& src = (k & 1) ? fd->db.draw11 : fd->db.draw01;
    s32 t = (odd && !fieldMode) ? ty2 : ty;
    int i = 0;
    auto ad = [&](u64 v, u32 reg) {
      q[i++] = v;
      q[i++] = reg;
    };
    q[i++] = dma_tag(DMA_TAG_END, 19, 0);
    q[i++] = 0;
    q[i++] = giftagAD(18, true);
    q[i++] = 0xE;
    ad(gs_frame(GsDispfb::FBP.of(de.dispfb), u32(vm.width / 64), GsDispfb::PSM.of(de.dispfb)), GS_FRAME_1);
    ad(gs_xyoffset(0, 0), GS_XYOFFSET_1);
    ad(kScissorOpen, GS_SCISSOR_1);
    ad(kTestAlwaysPass, GS_TEST_1);
    ad(GsZbuf::ZMSK.set(fd->db.draw11.zbuf1, 1), GS_ZBUF_1);
    ad(gs_dthe(vm.depth < 24 ? 1 : 0), GS_DTHE);
    ad(gs_clamp(GS_REGION_CLAMP, GS_REPEAT, 0, u32(dm.width - 1), 0, u32(dm.height - 1)), GS_CLAMP_1);
    ad(gs_tex0(GsFrame::FBP.of(src.frame1) * 32, u32(dm.width / 64), GsFrame::PSM.of(src.frame1), 10, 10, 0,
               GS_TFX_DECAL),
       GS_TEX0_1);
    ad(gs_tex1(1, 0, GS_LINEAR, GS_LINEAR, 0, 0, 0), GS_TEX1_1);
    ad(gs_prim(GS_PRIM_SPRITE, 0, 1), GS_PRIM);
    ad(gs_rgbaq(0, 0, 0, 0, 1.0f), GS_RGBAQ);
    // TEX0 declares a 1024 x 1024 texture, so sixteenths of a texel are divided by 16 * 1024 =
    // 16384; Q is 1 from RGBAQ.
    ad(gs_st(f32(sx) / 16384.0f, f32(t) / 16384.0f), GS_ST);
    ad(gs_xyz(0, 0, 0), GS_XYZ2);
    ad(gs_st(f32(16 * dm.width + sx) / 16384.0f, f32(16 * dm.height + t) / 16384.0f), GS_ST);
    ad(gs_xyz(u32(vm.width << 4), u32(vm.height << 4), 0), GS_XYZ2);
    ad(skyXyoffset_1, GS_XYOFFSET_1);
    ad(fd->db.draw01.frame1, GS_FRAME_1);
    ad(fd->db.draw01.zbuf1, GS_ZBUF_1);
    fd->chain[k] = ee_addr(q);
  }
}

}  // namespace

namespace {

// The packet that clears the whole of GS memory: a black sprite over 1024 x 1024 32-bit pixels.
void buildInitialClear(u64* c) {
  c[0] = giftagAD(1, true, 12);
  c[1] = adRegs(12);
  const u64 clear[12][2] = {{gs_alpha(GS_BLEND_CS, GS_BLEND_CS, GS_BLEND_AS, GS_BLEND_CS), GS_ALPHA_1},
                            {gs_frame(0, 16, SCE_GS_PSMCT32), GS_FRAME_1},
                            {gs_prmodecont(1), GS_PRMODECONT},
                            {gs_scissor(0, 1023, 0, 1023), GS_SCISSOR_1},
                            {kTestAlwaysPass, GS_TEST_1},
                            {gs_xyoffset(0, 0), GS_XYOFFSET_1},
                            {gs_zbuf(256, SCE_GS_PSMZ16S, 1), GS_ZBUF_1},
                            {gs_prim(GS_PRIM_SPRITE), GS_PRIM},
                            {gs_rgbaq(0, 0, 0, 0, 0.0f), GS_RGBAQ},
                            {gs_xyz(0, 0, 0), GS_XYZ2},
                            {gs_rgbaq(0, 0, 0, 0, 0.0f), GS_RGBAQ},
                            {gs_xyz(0x3FFF, 0x3FFF, 0), GS_XYZ2}};
  for (int i = 0; i < 12; ++i) {
    c[2 + 2 * i] = clear[i][0];
    c[3 + 2 * i] = clear[i][1];
  }
}

// Resets the GS into the display mode's video signal and field mode.
void resetGraphics(const RwVideoMode& vm) {
  // The first match decides, so a mode with both interlace flags gets the FFINTERLACE set-up. The
  // signal must have been settled by skyCustomModeIsOk.
  if (customMode.signal == 0x50)
    sceGsResetGraph(0, 0, 0x50, 1);
  else if (vm.flags & rwVIDEOMODEFFINTERLACE)
    sceGsResetGraph(0, 1, customMode.signal, 1);
  else if (vm.flags & rwVIDEOMODEINTERLACE)
    sceGsResetGraph(0, 1, customMode.signal, 0);
  else if (vm.flags & rwVIDEOMODEFSAA0)
    sceGsResetGraph(0, 1, customMode.signal, 1);
  else
    sceGsResetGraph(0, 0, customMode.signal, 1);
}

// The graphics library's double buffer: both display environments and the four drawing ones, each
// with its A+D tag.
void setEnvironments(SkyFlipData* fd, const RwVideoMode& dm, const RwVideoMode& vm) {
  const s16 dispPsm = vm.depth == 16 ? s16(SCE_GS_PSMCT16S) : s16(SCE_GS_PSMCT32);
  const s16 drawPsm = dm.depth == 16 ? s16(SCE_GS_PSMCT16S) : s16(SCE_GS_PSMCT32);
  const s16 zpsm = zBufferDepth == 16 ? s16(SCE_GS_PSMZ16S) : s16(SCE_GS_PSMZ24);
  // This wipes the chains, circuit pairs and backups too, so the buffers are placed after it.
  std::memset(fd, 0, sizeof *fd);
  sceGsSetDefDispEnv(&fd->db.disp[0], dispPsm, s16(vm.width), s16(vm.height), 0, 0);
  sceGsSetDefDispEnv(&fd->db.disp[1], dispPsm, s16(vm.width), s16(vm.height), 0, 0);
  sceGsSetDefDrawEnv(&fd->db.draw01, drawPsm, s16(dm.width), s16(dm.height), 2, zpsm);
  sceGsSetDefDrawEnv2(&fd->db.draw02, drawPsm, s16(dm.width), s16(dm.height), 2, zpsm);
  sceGsSetDefDrawEnv(&fd->db.draw11, drawPsm, s16(dm.width), s16(dm.height), 2, zpsm);
  sceGsSetDefDrawEnv2(&fd->db.draw12, drawPsm, s16(dm.width), s16(dm.height), 2, zpsm);
  fd->db.giftag0 = {giftagAD(16, true), 0xE};
  fd->db.giftag1 = {giftagAD(16, true), 0xE};
}

// GS memory: frame buffers from page 0, the depth buffer after them, textures above (the start of
// the texture bank, in bytes, is returned).
u32 placeBuffers(SkyFlipData* fd, const RwVideoMode& dm, const RwVideoMode& vm) {
  u32 depthPage;
  // With 640 x 448 in 32 bits P is 140: draw01 draws at page 140 while display 0 shows page 0, and
  // draw11 draws at page 0 while display 1 shows page 140. Depth starts at 280.
  if (customMode.displaySharesDraw) {
    u32 P = pagesOf(dm.width, dm.height, dm.depth);
    setBase(fd->db.disp[1].dispfb, P);
    setBase(fd->db.draw01.frame1, P);
    setBase(fd->db.draw02.frame2, P);
    depthPage = 2 * P;
  } else {
    // Separate display buffers come first. Drawing 640 x 448 and showing 640 x 224, both in 16
    // bits with one buffer each, gives Q 40 and D 70: display at 0, drawing at 40, depth at 110.
    // With one drawing buffer, draw01 and draw11 share a page.
    u32 Q = pagesOf(vm.width, vm.height, vm.depth);
    u32 D = pagesOf(dm.width, dm.height, dm.depth);
    u32 next = Q;
    if (customMode.displayBuffers == 2) {
      setBase(fd->db.disp[1].dispfb, Q);
      next = 2 * Q;
    }
    setBase(fd->db.draw11.frame1, next);
    setBase(fd->db.draw12.frame2, next);
    u32 d0 = customMode.drawBuffers == 2 ? next + D : next;
    setBase(fd->db.draw01.frame1, d0);
    setBase(fd->db.draw02.frame2, d0);
    depthPage = d0 + D;
  }
  setBase(fd->db.draw01.zbuf1, depthPage);
  setBase(fd->db.draw02.zbuf2, depthPage);
  setBase(fd->db.draw11.zbuf1, depthPage);
  setBase(fd->db.draw12.zbuf2, depthPage);
  // A page holds 2048 words of 32 bits, the unit of the result. The shared layout with P 140 and a
  // 16-bit depth buffer ends at page 280 + 70 = 350, word 716800.
  return (depthPage + pagesOf(dm.width, dm.height, zBufferDepth)) * 2048;
}

// Flicker reduction of an interlaced mode: both read circuits on, blended half and half, the second
// a line lower; circuit 1 keeps each buffer's own pair.
void setFlickerReduction(SkyFlipData* fd) {
  for (int i = 0; i < 2; ++i) {
    GsDispEnv& d = fd->db.disp[i];
    // The untouched pair has to be saved for circuit 1 before the edits below. DBY 1 starts
    // circuit 2 a line lower, and DH one less keeps it from reading past the last line.
    fd->circuit1[i][0] = d.dispfb;
    fd->circuit1[i][1] = d.display;
    d.pmode = GsPmode::ALP.set(GsPmode::EN2.set(GsPmode::EN1.set(d.pmode, 1), 1), 0x80);
    d.dispfb = GsDispfb::DBY.set(d.dispfb, 1);
    d.display = GsDisplay::DH.set(d.display, GsDisplay::DH.of(d.display) - 1);
  }
}

// Through VIF1: the VIF's cycle and mask reset, and the GS's depth and alpha tests, TEXA and
// alpha blending as the engine draws.
void sendInitialRegisters() {
  // The chain relies on DMA tags being passed to the VIF, as the upper half of a tag's quadword
  // carries VIF codes. DIRECT sits in the last word, so its four quadwords of GIF data start
  // aligned.
  u64* g = gs_set_up;
  g[0] = dma_tag(DMA_TAG_CNT, 1, 0);
  g[1] = u64(vif_code(VIF_STCYCL, 0, 0x0404)) | u64(vif_code(VIF_STMASK)) << 32;
  g[2] = u64(vif_code(VIF_STMOD)) << 32;  // the mask word 0, then STMOD 0
  g[3] = 0;
  g[4] = dma_tag(DMA_TAG_CNT, 4, 0);
  g[5] = u64(vif_code(VIF_DIRECT, 0, 4)) << 32;
  g[6] = giftagAD(3, true);
  g[7] = 0xE;
  g[8] = kAlphaTest | gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_GEQUAL);
  g[9] = GS_TEST_1;
  g[10] = gs_texa(0, 0, 0x80);
  g[11] = GS_TEXA;
  g[12] = kAlphaBlend;
  g[13] = GS_ALPHA_1;
  g[14] = dma_tag(DMA_TAG_END, 0, 0);
  g[15] = 0;
  sceDmaSend(sceDmaGetChan(DMA_CH_VIF1), gs_set_up);
  waitPath3();
  ee_reg_write32(D_STAT, 2);
}

// Both drawing buffers take the alpha test; the display environments are kept for the flips, and
// buffer 0 is shown.
void showFirstBuffer(SkyFlipData* fd) {
  // Both drawing buffers take one offset, so the picture does not move between flips.
  fd->db.draw11.xyoffset1 = fd->db.draw01.xyoffset1;
  fd->db.draw01.test1 |= kAlphaTest;
  fd->db.draw11.test1 |= kAlphaTest;
  fd->dispBackup[0] = fd->db.disp[0];
  fd->dispBackup[1] = fd->db.disp[1];
  std::memcpy(fd->circuit1Backup, fd->circuit1, sizeof fd->circuit1);

  skyFrameBit = 0;
  sceGsSwapDBuffDc(&fd->db, 0);
  // Circuit 1 is otherwise set only by the flips: show buffer 0's pair from the start, so that the
  // merged picture has its size and place before the first flip.
  ee_reg_write64(GS_DISPFB1, fd->circuit1[0][0]);
  ee_reg_write64(GS_DISPLAY1, fd->circuit1[0][1]);
  // Buffer 0 is on show, so drawing starts in draw01, which odd values select.
  skyFrameBit = 1;
  waitPath3();
  ee_reg_write32(D_STAT, 4);
}

// The register images every packet writer starts from: drawing buffer 0's.
void takeRegisterImages(const SkyFlipData* fd) {
  skyFrame_1 = fd->db.draw01.frame1;
  skyZbuf_1 = fd->db.draw01.zbuf1;
  skyTest_1 = fd->db.draw01.test1;
  // The half-line bit is taken out because it changes with the flips; camera begin adds it through
  // skyHalfLineOffset. The whole-pixel offsets drop the four fraction bits, 27648 becoming 1728.
  skyXyoffset_1 = fd->db.draw01.xyoffset1 & ~kXyoffsetHalfLine;
  skyXOff = RwInt32(GsXyoffset::OFX.of(skyXyoffset_1) >> 4);
  skyYOff = RwInt32(GsXyoffset::OFY.of(skyXyoffset_1) >> 4);
}

}  // namespace

// The order matters: the mode is copied and checked before the GS is reset into it, the
// environments exist before pages are set in them, and the cache opens on what the layout leaves.
// engineStarted is set last, so after a failed first start SkyUseMode still accepts another mode.
RwBool SkyStart() {
  if (!ensureStaticData()) return FALSE;
  SkyFlipData* fd = _rwDMAFlipData;
  buildInitialClear(skyInitialClear);

  _rwSkyInitConfigSystem();
  sceGsSyncV(0);
  if (currentMode != -1) copyModeRecord(currentMode);
  if (!skyCustomModeIsOk()) return FALSE;
  skyVideoMode = &customMode.draw;
  const RwVideoMode& dm = customMode.draw;
  const RwVideoMode& vm = customMode.display;
  resetGraphics(vm);
  sceDmaSendN(sceDmaGetChan(DMA_CH_GIF), skyInitialClear, 13);
  waitPath3();
  ee_reg_write32(D_STAT, 4);

  setEnvironments(fd, dm, vm);
  textureBankStart = placeBuffers(fd, dm, vm);
  if ((vm.flags & rwVIDEOMODEINTERLACE) && (vm.flags & rwVIDEOMODEFSAA1)) setFlickerReduction(fd);
  if (!skyTexCacheOpenCache(textureBankStart, 0x100000 - textureBankStart)) return FALSE;
  skyTexCacheRestoreRequired = 0;
  sendInitialRegisters();
  showFirstBuffer(fd);

  for (auto& ch : fd->chain) ch = 0;
  if (!_rwDMADmaOpen()) {
    // The cache is open by now, so it is closed before the failure is reported.
    skyTexCacheCloseCache();
    return FALSE;
  }
  useFarClip = 1;
  takeRegisterImages(fd);
  setInitialRenderState();
  // While this is 0, skyHalfLineOffset returns 0 without looking at the flips.
  _rwDMAUseHalfOffset = (dm.flags & rwVIDEOMODEFFINTERLACE) ? 1 : 0;
  if (vm.flags & rwVIDEOMODEFSAA0) setUpFSAA0(fd);
  engineStarted = 1;
  return TRUE;
}

// ---------------------------------------------------------------- frame-buffer rasters and flips

RwRaster* SkyCreateFBRaster() {
  return makeFrameBufferRaster(customMode.draw, GsFrame::FBW.of(skyFrame_1), GsFrame::PSM.of(skyFrame_1));
}

RwRaster* SkyCreateDBRaster() {
  u64 dispfb = _rwDMAFlipData->db.disp[0].dispfb;
  bz5120 = 1;
  RwRaster* r = makeFrameBufferRaster(customMode.display, (dispfb >> 9) & 0x3F, (dispfb >> 15) & 0x1F);
  bz5120 = 0;
  return r;
}

RwBool _rpSkyCreateFrameBufferRasters() {
  if (!engineStarted) return FALSE;
  SkyFlipData* fd = _rwDMAFlipData;
  // The base fields count pages of 2048 words; bindSlot expects the address in words.
  skyFakeCacheFrameBuffer0 = {nullptr, u32(fd->db.draw01.frame1 & 0x1FF) * 2048, 0};
  skyFakeCacheFrameBuffer1 = {nullptr, u32(fd->db.draw11.frame1 & 0x1FF) * 2048, 0};
  skyFakeCacheDisplayBuffer0 = {nullptr, u32(fd->db.disp[0].dispfb & 0x1FF) * 2048, 0};
  skyFakeCacheDisplayBuffer1 = {nullptr, u32(fd->db.disp[1].dispfb & 0x1FF) * 2048, 0};
  skyDrawRaster = SkyCreateFBRaster();
  skyDisplayRaster = SkyCreateDBRaster();
  if (!skyDrawRaster || !skyDisplayRaster) {
    // Leave nothing half made.
    _rpSkyDestroyFrameBufferRasters();
    return FALSE;
  }
  _rpSkyFrameBufferRastersUpdate();
  return TRUE;
}

void _rpSkyDestroyFrameBufferRasters() {
  for (RwRaster** r : {&skyDrawRaster, &skyDisplayRaster}) {
    if (*r) {
      SkyRasterExt* ext = RASTEREXTFROMRASTER(*r);
      // The slot is unlinked before the destroy, which then finds no cache slot on the raster. The
      // null checks let this also clean up after a creation that failed half way.
      if (ext->cacheSlot) ext->cacheSlot->raster = nullptr;
      ext->cacheSlot = nullptr;
      RwRasterDestroy(*r);
    }
    *r = nullptr;
  }
}

void _rpSkyFrameBufferRastersUpdate() {
  bool b = (skyFrameBit & 1) != 0;
  bindSlot(skyDisplayRaster, b ? &skyFakeCacheDisplayBuffer0 : &skyFakeCacheDisplayBuffer1);
  bindSlot(skyDrawRaster, b ? &skyFakeCacheFrameBuffer0 : &skyFakeCacheFrameBuffer1);
}

RwRaster* RpSkyGetDisplayBufferRaster() { return skyDisplayRaster; }

RwBool SkyRasterShowRaster(void*, void*, RwInt32) {
  skyTexCacheEndFrame();
  RwUInt32 f = skyFrameBit;
  skyFrameBit = f + 1;
  // The flip gets the low byte of the old count, while later drawing uses the new one. From 1,
  // flip 1 is requested, skyFrameBit becomes 2, and the rasters move to display buffer 1 and
  // draw11's frame.
  _rwDMAReqFlip(_rwDMAFlipData, RwInt32(f & 0xFF));
  _rpSkyFrameBufferRastersUpdate();
  SkyFlipData* fd = _rwDMAFlipData;
  // A nonzero chain means that shrink packets are in use; the next camera begin then runs
  // RpSkyTexCacheRestore and clears the flag.
  if (fd->chain[0] || fd->chain[1] || fd->chain[2] || fd->chain[3]) skyTexCacheRestoreRequired = 1;
  return TRUE;
}

// The PS2 device: its record and system requests, video modes, start-up, frame buffers and flips,
// and the GS register images every packet writer shares.
#pragma once
#include "engine/core/rwengine.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwtypes.h"
#include "platform/gs/gs_regs.h"
#include "platform/libgraph/libgraph.h"
#include "platform/types.h"

struct RwRaster;
struct RwCamera;
struct RwTexture;
struct SkyTexCacheSlot;

constexpr RwUInt32 rwVIDEOMODEINTERLACE = 0x2;
constexpr RwUInt32 rwVIDEOMODEFFINTERLACE = 0x4;
constexpr RwUInt32 rwVIDEOMODEFSAA0 = 0x100;
constexpr RwUInt32 rwVIDEOMODEFSAA1 = 0x200;

// The working mode record the device starts from.
struct SkyCustomMode {
  RwVideoMode draw;
  RwVideoMode display;
  RwUInt8 drawBuffers;
  RwUInt8 displayBuffers;
  RwUInt8 signal;
  RwUInt8 displaySharesDraw;
};

// The flip data: the graphics library's double-buffer record, then the device's own fields.
struct alignas(16) SkyFlipData {
  GsDBuffDc db;
  u64 circuit1[2][2];  // per buffer: DISPFB1, DISPLAY1
  GsDispEnv dispBackup[2];
  u64 circuit1Backup[2][2];
  u32 chain[4];        // shrink chains by buffer + 2 x odd field; 0 = none
};

constexpr RwInt32 rwSKYNUMVIDEOMODES = 90;
extern RwVideoMode videoModes[rwSKYNUMVIDEOMODES];
extern SkyCustomMode customMode;
extern RwInt32 currentMode;
extern RwUInt32 currentCameraFormat;
extern RwInt32 engineStarted;
extern RwInt32 skyFSAA0VisibleWidth;
extern RwInt32 skyRasterExt, skyCameraExt, skyTextureExt;
extern RwInt32 skyTSClipperMode, skyTLClipperMode;
extern RwDevice dGSkyDevice;

// Start-up state.
extern SkyFlipData* _rwDMAFlipData;  // lives in main memory: its GIF tags are sent by DMA
extern RwVideoMode* skyVideoMode;
extern RwUInt32 textureBankStart;
extern RwUInt32 skyFrameBit;
extern RwInt32 zBufferDepth;
extern RwInt32 useFarClip;
extern RwInt32 skyTexCacheRestoreRequired;
extern RwRaster* skyDrawRaster;
extern RwRaster* skyDisplayRaster;
extern RwInt32 bz5120;  // set while the display-buffer raster is made (it may exceed the draw mode)
extern RwInt32 skyMaxMipLevels;
extern RwUInt16 skyDefaultMipmapKL;
extern RwInt32 skyNoNewStyleRasters;

// Register words the packet writers share.
// The scissor that lets a primitive draw anywhere: each corner field with all of its 16-bit slot set.
constexpr u64 kScissorOpen = u64(0x7FFF) << 16 | u64(0x7FFF) << 48;
// Depth test on, every pixel passing, no alpha tests.
constexpr u64 kTestAlwaysPass = gs_test(0, 0, 0, 0, 0, 0, 1, GS_ZTST_ALWAYS);
// The engine's alpha test: alpha >= 0x40 passes; a failing pixel still writes the frame, not the depth.
constexpr u64 kAlphaTest = gs_test(1, GS_ATST_GEQUAL, 0x40, GS_AFAIL_FB_ONLY, 0, 0, 0, 0);
// Cs * As + Cd * (1 - As): (Cs - Cd) * As + Cd.
constexpr u64 kAlphaBlend = gs_alpha(GS_BLEND_CS, GS_BLEND_CD, GS_BLEND_AS, GS_BLEND_CD);
// In XYOFFSET's OFY: half a line down (the field of an interlaced frame drawn by fields).
constexpr u64 kXyoffsetHalfLine = u64(1) << 35;
// A test word with the alpha and destination alpha tests off and every pixel passing the depth test.
constexpr u64 skyTestPassAll(u64 test) {
  return (test & ~(GsTest::ATE.mask() | GsTest::DATE.mask() | GsTest::ZTE.mask() | GsTest::ZTST.mask())) |
         kTestAlwaysPass;
}
// XYOFFSET with the half-line offset of the field being drawn.
constexpr u64 skyXyoffsetForField(u64 xyoffset, u32 halfLine) {
  return (xyoffset & ~kXyoffsetHalfLine) | (halfLine ? kXyoffsetHalfLine : 0);
}
// TEX1's filter fields (MMAG and MMIN) alone.
constexpr u64 kTex1FilterMask = GsTex1::MMAG.mask() | GsTex1::MMIN.mask();
constexpr u64 skyTex1Filter(u32 mmag, u32 mmin) { return GsTex1::MMAG(mmag) | GsTex1::MMIN(mmin); }

// GS register images (64 bits) shared by every packet writer.
extern u64 skyTest_1, skyZbuf_1, skyFrame_1, skyXyoffset_1, skyClamp_1, skyTex1_1, skyAlpha_1, skyFogcol;
extern u64 skyPrim_State;
extern RwUInt8 skyTransType;
extern RwInt32 skyXOff, skyYOff;

// ---- requests ----
RwDevice* _rwDeviceGetHandle();
RwBool SkySystem(RwInt32 request, void* out, void* inOut, RwInt32 value);
void SkySetStandards(RwStandardFunc* table, RwInt32 slotCount, const void* pairs, RwInt32 pairCount);
RwBool SkyNoStandard(void* out, void* inOut, RwInt32 value);
RwBool SkyUseMode(RwInt32 mode);
RwBool skyCustomModeIsOk();
RwBool _rwDeviceRegisterPlugin();
RwBool RpSkySelectTrueTSClipper(RwBool on);
RwBool RpSkySelectTrueTLClipper(RwBool on);
RwInt32 _rwSkyFindMSB(RwUInt32 x);
RwTexture* RpSkyTextureSetMipmapK(RwTexture* texture, RwReal k);

// ---- start-up and flips ----
RwBool SkyOpen();
RwBool SkyStart();
void _rwSkyInitConfigSystem();
RwBool _rpSkyCreateFrameBufferRasters();
void _rpSkyDestroyFrameBufferRasters();
void _rpSkyFrameBufferRastersUpdate();
RwRaster* SkyCreateFBRaster();
RwRaster* SkyCreateDBRaster();
RwRaster* RpSkyGetDisplayBufferRaster();
RwBool SkyRasterShowRaster(void* raster, void* device, RwInt32 flags);

// The standard-function signature of the device.
using SkyStandard = RwBool (*)(void* out, void* inOut, RwInt32 value);

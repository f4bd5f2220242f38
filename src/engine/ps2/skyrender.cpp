// Render states on the GS register images.
#include "engine/ps2/skyrender.h"

#include <cstdint>
#include <cstring>

#include "engine/core/rwengine.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pending.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexcache.h"
#include "platform/gs/gs.h"

RwRaster* skyTextureRaster;
RwInt32 skyAlphaTex;
RwInt32 skyVertexAlpha;
RwInt32 skySrcBlend = 2, skyDestBlend = 3;
RwInt32 gSkyCullState = 2;

namespace {
struct LinearFog {
  RwReal v[256];
  constexpr LinearFog() : v() {
    for (int i = 0; i < 256; ++i) v[i] = RwReal(i) / 255.0f;
  }
};
constexpr LinearFog kLinearFog;
}  // namespace

// The linear fog table: fog strength by step, from none to full.
const RwReal* const skyLinearFog = kLinearFog.v;

const RwReal* fogTable = skyLinearFog;

const s64 skyBlendStates[6][6] = {
    {0x8A, 0x0A, 0x88, 0x02, 0x98, 0x12}, {0x4A, 0x68, 0x48, -1, 0x58, -1}, {0x89, 0x09, -1, 0x01, -1, -1},
    {0x46, -1, 0x44, -1, -1, -1},         {0x99, 0x19, -1, -1, -1, 0x11},   {0x56, -1, -1, -1, 0x54, -1},
};

namespace {

constexpr u64 kPrimIIP = 0x8, kPrimTME = 0x10, kPrimFGE = 0x20, kPrimABE = 0x40, kPrimFST = 0x100;
constexpr u64 kTestATE = 0x1, kTestZTE = u64(1) << 16;

RwInt32 intOf(void* value) { return RwInt32(reinterpret_cast<std::intptr_t>(value)); }

// Blend render-state values to blend indices, and back.
RwInt32 blendIndex(RwInt32 value) {
  switch (value) {
    case rwBLENDZERO: return 0;
    case rwBLENDONE: return 1;
    case rwBLENDSRCALPHA: return 2;
    case rwBLENDINVSRCALPHA: return 3;
    case rwBLENDDESTALPHA: return 4;
    case rwBLENDINVDESTALPHA: return 5;
    default: return -1;
  }
}
const RwInt32 kBlendValue[6] = {rwBLENDZERO, rwBLENDONE, rwBLENDSRCALPHA, rwBLENDINVSRCALPHA, rwBLENDDESTALPHA,
                                rwBLENDINVDESTALPHA};

u64 blendImage(RwInt32 dest, RwInt32 src) {
  s64 v = skyBlendStates[dest][src];
  if (v < 0) return u64(v);
  u64 a = u64(v);
  if (dest == 1 && src == 1) a |= u64(0x80) << 32;
  return a;
}

void updateABE() {
  if (skyVertexAlpha || skyAlphaTex)
    skyPrim_State |= kPrimABE;
  else
    skyPrim_State &= ~kPrimABE;
}

RwBool setBlend() {
  skyAlpha_1 = blendImage(skyDestBlend, skySrcBlend);
  if (s64(skyAlpha_1) < 0) return FALSE;
  skySendRegister(GS_ALPHA_1, skyAlpha_1);
  return TRUE;
}

RwBool setTextureRaster(RwRaster* raster) {
  skyTextureRaster = raster;
  if (raster) {
    RpSkyTexCacheAccessSpeculate(raster);
    if (!RpSkyTexCacheAccessRaster(raster, FALSE)) {
      skyTextureRaster = nullptr;
      skyAlphaTex = 0;
      skyPrim_State &= ~kPrimTME;
      updateABE();
      return FALSE;
    }
    skyPrim_State |= kPrimTME;
    skyAlphaTex = (raster->cFormat & 0xF) == (rwRASTERFORMAT888 >> 8) ? 0 : 1;
  } else {
    skyAlphaTex = 0;
    skyPrim_State &= ~kPrimTME;
  }
  updateABE();
  if (skyAlphaTex && !(skyTest_1 & kTestATE)) {
    skyTest_1 |= kTestATE;
    skySendRegister(GS_TEST_1, skyTest_1);
  } else if (!skyAlphaTex && (skyTest_1 & kTestATE)) {
    skyTest_1 &= ~kTestATE;
    skySendRegister(GS_TEST_1, skyTest_1);
  }
  return TRUE;
}

}  // namespace

void skySendRegister(u32 reg, u64 value) {
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 2)) return;
  rwDMAPktPut(0x00008001u, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(value, reg);
}

void skySendRegisters(u32 reg1, u64 value1, u32 reg2, u64 value2) {
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 3)) return;
  rwDMAPktPut(0x00008002u, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(value1, reg1);
  rwDMAPktPut64(value2, reg2);
}

RwBool _rwSkySetRenderState(RwInt32 state, void* value) {
  RwInt32 v = intOf(value);
  switch (state) {
    case rwRENDERSTATETEXTURERASTER:
      return setTextureRaster(static_cast<RwRaster*>(value));
    case rwRENDERSTATETEXTUREADDRESS:
      if (v == 1)
        skyClamp_1 = 0;
      else if (v == 3)
        skyClamp_1 = 5;
      else
        return FALSE;
      skySendRegister(GS_CLAMP_1, skyClamp_1);
      return TRUE;
    case rwRENDERSTATETEXTUREADDRESSU:
    case rwRENDERSTATETEXTUREADDRESSV: {
      u64 bit = state == rwRENDERSTATETEXTUREADDRESSU ? 1 : 4;
      u64 field = state == rwRENDERSTATETEXTUREADDRESSU ? 3 : 0xC;
      if (v == 1)
        skyClamp_1 &= ~field;
      else if (v == 3)
        skyClamp_1 = (skyClamp_1 & ~field) | bit;
      else
        return FALSE;
      skySendRegister(GS_CLAMP_1, skyClamp_1);
      return TRUE;
    }
    case rwRENDERSTATETEXTUREPERSPECTIVE:
      if (!v) return FALSE;
      skyPrim_State &= ~kPrimFST;
      return TRUE;
    case rwRENDERSTATEZTESTENABLE:
      skyTest_1 = (skyTest_1 & ~(u64(7) << 16)) | (v ? u64(5) << 16 : u64(3) << 16);
      skySendRegister(GS_TEST_1, skyTest_1);
      return TRUE;
    case rwRENDERSTATESHADEMODE:
      if (v == rwSHADEMODEFLAT)
        skyPrim_State &= ~kPrimIIP;
      else if (v == rwSHADEMODEGOURAUD)
        skyPrim_State |= kPrimIIP;
      else
        return FALSE;
      return TRUE;
    case rwRENDERSTATEZWRITEENABLE:
      if (v) {
        skyZbuf_1 &= ~(u64(1) << 32);
        if (!(skyTest_1 & kTestZTE)) skyTest_1 = (skyTest_1 & ~(u64(7) << 16)) | u64(3) << 16;
      } else {
        skyZbuf_1 |= u64(1) << 32;
      }
      skySendRegisters(GS_ZBUF_1, skyZbuf_1, GS_TEST_1, skyTest_1);
      return TRUE;
    case rwRENDERSTATETEXTUREFILTER: {
      static const u64 kFilter[7] = {0, 0x00, 0x60, 0x80, 0x120, 0xC0, 0x160};
      if (v < 1 || v > 6) return FALSE;
      skyTex1_1 = (skyTex1_1 & ~u64(0x1E0)) | kFilter[v];
      skySendRegister(GS_TEX1_1, skyTex1_1);
      return TRUE;
    }
    case rwRENDERSTATESRCBLEND:
    case rwRENDERSTATEDESTBLEND: {
      RwInt32 idx = blendIndex(v);
      if (idx < 0) return FALSE;
      (state == rwRENDERSTATESRCBLEND ? skySrcBlend : skyDestBlend) = idx;
      return setBlend();
    }
    case rwRENDERSTATEVERTEXALPHAENABLE:
      skyVertexAlpha = v ? 1 : 0;
      updateABE();
      return TRUE;
    case rwRENDERSTATEFOGENABLE:
      if (v) {
        skyPrim_State |= kPrimFGE;
        skyTransType |= 0x1;
      } else {
        skyPrim_State &= ~kPrimFGE;
        skyTransType &= RwUInt8(~0x1);
      }
      return TRUE;
    case rwRENDERSTATEFOGCOLOR: {
      u32 c = u32(v);
      skyFogcol = u64((c >> 16) & 0xFF) | u64((c >> 8) & 0xFF) << 8 | u64(c & 0xFF) << 16;
      skySendRegister(GS_FOGCOL, skyFogcol);
      return TRUE;
    }
    case rwRENDERSTATEFOGTYPE:
      if (v != rwFOGTYPELINEAR) return FALSE;
      fogTable = skyLinearFog;
      return TRUE;
    case rwRENDERSTATECULLMODE:
      gSkyCullState = v;
      if (v == 1)
        skyTransType &= RwUInt8(~0x20);
      else
        skyTransType |= 0x20;
      return TRUE;
    case rwRENDERSTATEALPHATESTFUNCTION: {
      static const u64 kFunc[9] = {0, 0x1, 0x5, 0x9, 0x7, 0xD, 0xF, 0xB, 0x2};
      if (v < 1 || v > 8) return FALSE;
      skyTest_1 = (skyTest_1 & ~u64(0xF)) | kFunc[v];
      if (skyTest_1 & kTestATE) skyTest_1 &= ~(u64(3) << 12);
      skySendRegister(GS_TEST_1, skyTest_1);
      return TRUE;
    }
    case rwRENDERSTATEALPHATESTFUNCTIONREF: {
      u64 aref = u64(RwInt32(RwReal(v) * 0.50196123f)) & 0xFF;
      skyTest_1 = (skyTest_1 & ~(u64(0xFF) << 4)) | aref << 4;
      skySendRegister(GS_TEST_1, skyTest_1);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

RwBool SkyGetRenderState(RwInt32 state, void* out) {
  auto put = [out](RwInt32 v) {
    *static_cast<RwInt32*>(out) = v;
    return TRUE;
  };
  switch (state) {
    case rwRENDERSTATETEXTURERASTER: {
      // A 32-bit word like every other state: the raster's console address (rasters live in main
      // memory), which the setter takes back as a pointer.
      RwUInt32 address = ee_addr(skyTextureRaster);
      std::memcpy(out, &address, 4);
      return TRUE;
    }
    case rwRENDERSTATETEXTUREADDRESS: {
      u64 wms = skyClamp_1 & 3, wmt = (skyClamp_1 >> 2) & 3;
      if (wms == 0 && wmt == 0) return put(1);
      if (wms == 1 && wmt == 1) return put(3);
      return put(0);
    }
    case rwRENDERSTATETEXTUREADDRESSU:
      return put((skyClamp_1 & 3) == 0 ? 1 : 3);
    case rwRENDERSTATETEXTUREADDRESSV:
      return put(((skyClamp_1 >> 2) & 3) == 0 ? 1 : 3);
    case rwRENDERSTATETEXTUREPERSPECTIVE:
      return put((skyPrim_State & kPrimFST) ? 0 : 1);
    case rwRENDERSTATEZTESTENABLE:
      return put(((skyTest_1 >> 17) & 3) == 2 ? 1 : 0);
    case rwRENDERSTATESHADEMODE:
      return put((skyPrim_State & kPrimIIP) ? 2 : 1);
    case rwRENDERSTATEZWRITEENABLE:
      return put((skyZbuf_1 >> 32) & 1 ? 0 : 1);
    case rwRENDERSTATETEXTUREFILTER: {
      static const u64 kFilter[7] = {0, 0x00, 0x60, 0x80, 0x120, 0xC0, 0x160};
      for (RwInt32 i = 1; i <= 6; ++i)
        if ((skyTex1_1 & 0x1E0) == kFilter[i]) return put(i);
      return FALSE;
    }
    case rwRENDERSTATESRCBLEND:
    case rwRENDERSTATEDESTBLEND: {
      RwInt32 idx = state == rwRENDERSTATESRCBLEND ? skySrcBlend : skyDestBlend;
      if (idx < 0 || idx > 5 || s64(skyAlpha_1) < 0 || skyAlpha_1 != blendImage(skyDestBlend, skySrcBlend))
        return FALSE;
      return put(kBlendValue[idx]);
    }
    case rwRENDERSTATEVERTEXALPHAENABLE:
      return put(skyVertexAlpha);
    case rwRENDERSTATEFOGENABLE:
      return put((skyPrim_State & kPrimFGE) ? 1 : 0);
    case rwRENDERSTATEFOGCOLOR: {
      u32 c = u32(skyFogcol);
      return put(RwInt32(0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF)));
    }
    case rwRENDERSTATEFOGTYPE:
      return put(fogTable == skyLinearFog ? 1 : 0);
    case rwRENDERSTATECULLMODE:
      return put(gSkyCullState);
    case rwRENDERSTATEALPHATESTFUNCTION: {
      if (!(skyTest_1 & kTestATE)) return put(8);
      switch (skyTest_1 & 0x300E) {
        case 0x0: return put(1);
        case 0x2: return put(8);
        case 0x4: return put(2);
        case 0x6: return put(4);
        case 0x8: return put(3);
        case 0xA: return put(7);
        case 0xC: return put(5);
        case 0xE: return put(6);
        default: return put(0);
      }
    }
    case rwRENDERSTATEALPHATESTFUNCTIONREF:
      return put(RwInt32(RwReal((skyTest_1 >> 4) & 0xFF) * 1.99218833f));
    default:
      return FALSE;
  }
}

void setInitialRenderState() {
  skyDestBlend = 3;
  skySrcBlend = 2;
  skyTex1_1 = 0x60;
  gSkyCullState = 2;
  skyPrim_State = 8;
  skyVertexAlpha = 0;
  skyAlphaTex = 0;
  skyTextureRaster = nullptr;
  skyClamp_1 = 0;
  skyAlpha_1 = blendImage(3, 2);
  if (_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 7)) {
    rwDMAPktPut(0x00008006u, 0x10000000u, 0xE, 0);
    rwDMAPktPut64(skyAlpha_1, GS_ALPHA_1);
    rwDMAPktPut64(skyClamp_1, GS_CLAMP_1);
    rwDMAPktPut64(0, GS_FBA_1);
    rwDMAPktPut64(u64(0x80) << 32, GS_TEXA);
    rwDMAPktPut64(0x6071243571603524ull, GS_DIMX);
    rwDMAPktPut64(1, GS_DTHE);
  }
  _rwSkySetRenderState(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
  _rwSkySetRenderState(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(1));
}

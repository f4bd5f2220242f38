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

// Turns render states into bits of GS register images and reads them back from those same images.
// A change to a register such as TEST, ALPHA or CLAMP updates its image and goes out at once as a
// small DMA packet, while the primitive bits only change skyPrim_State and reach the GS with later
// drawing packets. Setting a texture also goes through the texture cache, which uploads the raster
// if needed and sends its registers. The images must stay in step with what was sent, because the
// getter and later partial updates work from them. The setter does nothing unless DMA is open, so
// initial setup must come after that.
RwRaster* skyTextureRaster;
// 1 when the current texture's format counts as having alpha. Kept apart from skyVertexAlpha so
// that switching one off does not end blending the other still needs.
RwInt32 skyAlphaTex;
RwInt32 skyVertexAlpha;
// Indices into skyBlendStates, not rwBLEND values: 2 is source alpha and 3 its inverse.
RwInt32 skySrcBlend = 2, skyDestBlend = 3;
RwInt32 gSkyCullState = 2;

namespace {
// Built at compile time as i / 255, so step 0 gives 0.0 and step 255 exactly 1.0.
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

namespace {
// Signed, so that -1 can mark a pair without an equation. The GS computes (a - b) * c + d;
// destination 3 with source 2 is (CS - CD) * AS + CD, the usual transparency.
constexpr s64 blendWord(u32 a, u32 b, u32 c, u32 d) { return s64(gs_alpha(a, b, c, d)); }
constexpr u32 CS = GS_BLEND_CS, CD = GS_BLEND_CD, ZERO = GS_BLEND_ZERO, AS = GS_BLEND_AS, AD = GS_BLEND_AD,
              FIX = GS_BLEND_FIX;
}  // namespace

// ALPHA by destination (rows) and source (columns) blend factor, both in blendIndex's order: zero,
// one, source alpha, its inverse, destination alpha, its inverse. -1 where the GS cannot blend so.
const s64 skyBlendStates[6][6] = {
    {blendWord(ZERO, ZERO, AS, ZERO), blendWord(ZERO, ZERO, AS, CS), blendWord(CS, ZERO, AS, ZERO),
     blendWord(ZERO, CS, AS, CS), blendWord(CS, ZERO, AD, ZERO), blendWord(ZERO, CS, AD, CS)},
    {blendWord(ZERO, ZERO, AS, CD), blendWord(CS, ZERO, FIX, CD), blendWord(CS, ZERO, AS, CD), -1,
     blendWord(CS, ZERO, AD, CD), -1},
    {blendWord(CD, ZERO, AS, ZERO), blendWord(CD, ZERO, AS, CS), -1, blendWord(CD, CS, AS, CS), -1, -1},
    {blendWord(ZERO, CD, AS, CD), -1, blendWord(CS, CD, AS, CD), -1, -1, -1},
    {blendWord(CD, ZERO, AD, ZERO), blendWord(CD, ZERO, AD, CS), -1, -1, -1, blendWord(CD, CS, AD, CS)},
    {blendWord(ZERO, CD, AD, CD), -1, -1, -1, blendWord(CS, CD, AD, CD), -1},
};

namespace {

constexpr u64 kTestAte = GsTest::ATE.mask(), kTestZte = GsTest::ZTE.mask();
// Texture filter render states (1 to 6) as TEX1's MMAG and MMIN.
constexpr u64 kFilter[7] = {0,
                            skyTex1Filter(GS_NEAREST, GS_NEAREST),
                            skyTex1Filter(GS_LINEAR, GS_LINEAR),
                            skyTex1Filter(GS_NEAREST, GS_NEAREST_MIPMAP_NEAREST),
                            skyTex1Filter(GS_LINEAR, GS_LINEAR_MIPMAP_NEAREST),
                            skyTex1Filter(GS_NEAREST, GS_NEAREST_MIPMAP_LINEAR),
                            skyTex1Filter(GS_LINEAR, GS_LINEAR_MIPMAP_LINEAR)};

// DIMX: the 4 x 4 ordered dither offsets (-4 to 3), three bits each, row by row.
constexpr u64 kDitherMatrix = 0x6071243571603524ull;

// States carry small integers in the pointer argument; only the low 32 bits are kept.
RwInt32 intOf(void* value) { return RwInt32(reinterpret_cast<std::intptr_t>(value)); }

// Blend render-state values to blend indices, and back.
RwInt32 blendIndex(RwInt32 value) {
  // The result is a row or column of skyBlendStates, so a factor that is not listed has to be
  // refused with -1 before it is used as an index.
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
// Must list the factors in the order blendIndex numbers them, or a state would read back as a
// different one.
const RwInt32 kBlendValue[6] = {rwBLENDZERO, rwBLENDONE, rwBLENDSRCALPHA, rwBLENDINVSRCALPHA, rwBLENDDESTALPHA,
                                rwBLENDINVDESTALPHA};

// The destination index comes first, as in the table. An unsupported pair comes back with the top
// bit set, which callers test by casting to s64. One plus one is the only entry that multiplies by
// FIX, and 0x80 stands for 1.0 there, giving CS + CD.
u64 blendImage(RwInt32 dest, RwInt32 src) {
  s64 v = skyBlendStates[dest][src];
  if (v < 0) return u64(v);
  u64 a = u64(v);
  if (dest == 1 && src == 1) a |= GsAlpha::FIX(0x80);
  return a;
}

void updateABE() {
  if (skyVertexAlpha || skyAlphaTex)
    skyPrim_State |= GsPrim::abe;
  else
    skyPrim_State &= ~GsPrim::abe;
}

// The image is stored even when the pair is unsupported; then nothing is sent and the GS keeps its
// previous equation. This lets a caller change the factors one by one: from source 2, destination
// 3, setting source 3 fails, but setting destination 2 next completes a valid pair and sends it.
RwBool setBlend() {
  skyAlpha_1 = blendImage(skyDestBlend, skySrcBlend);
  if (s64(skyAlpha_1) < 0) return FALSE;
  skySendRegister(GS_ALPHA_1, skyAlpha_1);
  return TRUE;
}

RwBool setTextureRaster(RwRaster* raster) {
  skyTextureRaster = raster;
  if (raster) {
    // The speculative pass uploads only packet rasters, and gives up if that would evict a raster
    // bound in either context. The access below then uploads whatever is still absent and sends
    // the texture registers.
    RpSkyTexCacheAccessSpeculate(raster);
    if (!RpSkyTexCacheAccessRaster(raster, FALSE)) {
      skyTextureRaster = nullptr;
      skyAlphaTex = 0;
      skyPrim_State &= ~GsPrim::tme;
      updateABE();
      return FALSE;
    }
    skyPrim_State |= GsPrim::tme;
    // cFormat holds the raster format shifted down by 8. Only 888 counts as opaque; other formats
    // switch blending and the alpha test on.
    skyAlphaTex = (raster->cFormat & 0xF) == (rwRASTERFORMAT888 >> 8) ? 0 : 1;
  } else {
    skyAlphaTex = 0;
    skyPrim_State &= ~GsPrim::tme;
  }
  updateABE();
  // The alpha test enable follows the texture, and TEST is sent only when the bit changes. This
  // can override the enable set by the alpha test function, but function 8 leaves ATST at
  // "always", so switching the bit back on still passes every pixel.
  if (skyAlphaTex && !(skyTest_1 & kTestAte)) {
    skyTest_1 |= kTestAte;
    skySendRegister(GS_TEST_1, skyTest_1);
  } else if (!skyAlphaTex && (skyTest_1 & kTestAte)) {
    skyTest_1 &= ~kTestAte;
    skySendRegister(GS_TEST_1, skyTest_1);
  }
  return TRUE;
}

}  // namespace

// Two quadwords: a GIF tag with NLOOP 1, EOP and one A+D descriptor, then the value with its
// register address. If no packet can be opened the value is dropped, though the caller's image has
// already changed.
void skySendRegister(u32 reg, u64 value) {
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 2)) return;
  rwDMAPktPut(0x00008001u, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(value, reg);
}

// Same layout with NLOOP 2, hence three quadwords. One packet keeps both changes together, with
// reg1 written first.
void skySendRegisters(u32 reg1, u64 value1, u32 reg2, u64 value2) {
  if (!_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 3)) return;
  rwDMAPktPut(0x00008002u, 0x10000000u, 0xE, 0);
  rwDMAPktPut64(value1, reg1);
  rwDMAPktPut64(value2, reg2);
}

RwBool _rwSkySetRenderState(RwInt32 state, void* value) {
  // Once the engine has stopped, the DMA buffers the registers go through have been given back.
  if (!_rwDMAIsOpen()) return FALSE;
  RwInt32 v = intOf(value);
  switch (state) {
    case rwRENDERSTATETEXTURERASTER:
      return setTextureRaster(static_cast<RwRaster*>(value));
    case rwRENDERSTATETEXTUREADDRESS:
      // Sets both axes at once: 1 repeats, 3 clamps. The clamp image 5 is WMS 1 plus WMT 1 shifted
      // up by 2.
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
      // U occupies bits 0-1 and V bits 2-3. Clearing the whole field first keeps the other axis
      // intact; clamping V and then U from 0 gives 4, then 5, the same as address mode 3.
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
      // Perspective cannot be switched off here. Clearing FST selects STQ coordinates.
      if (!v) return FALSE;
      skyPrim_State &= ~GsPrim::fst;
      return TRUE;
    case rwRENDERSTATEZTESTENABLE:
      // Switching the test off means "always pass" with ZTE still set, so that ZMSK alone decides
      // whether depth is written.
      skyTest_1 = GsTest::ZTST.set(GsTest::ZTE.set(skyTest_1, 1), v ? GS_ZTST_GEQUAL : GS_ZTST_ALWAYS);
      skySendRegister(GS_TEST_1, skyTest_1);
      return TRUE;
    case rwRENDERSTATESHADEMODE:
      if (v == rwSHADEMODEFLAT)
        skyPrim_State &= ~GsPrim::iip;
      else if (v == rwSHADEMODEGOURAUD)
        skyPrim_State |= GsPrim::iip;
      else
        return FALSE;
      return TRUE;
    case rwRENDERSTATEZWRITEENABLE:
      if (v) {
        // ZMSK is a mask, so 0 allows writes. If ZTE was clear it is set with ALWAYS, which lets
        // depth be written without starting to reject pixels.
        skyZbuf_1 = GsZbuf::ZMSK.set(skyZbuf_1, 0);
        if (!(skyTest_1 & kTestZte)) skyTest_1 = GsTest::ZTST.set(GsTest::ZTE.set(skyTest_1, 1), GS_ZTST_ALWAYS);
      } else {
        skyZbuf_1 = GsZbuf::ZMSK.set(skyZbuf_1, 1);
      }
      skySendRegisters(GS_ZBUF_1, skyZbuf_1, GS_TEST_1, skyTest_1);
      return TRUE;
    case rwRENDERSTATETEXTUREFILTER: {
      if (v < 1 || v > 6) return FALSE;
      // Only the filter bits are replaced: the same image holds the mip level count, L and K that
      // the texture cache merged in for the current raster.
      skyTex1_1 = (skyTex1_1 & ~kTex1FilterMask) | kFilter[v];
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
        // The PRIM bit and bit 0 of skyTransType have to change together.
        skyPrim_State |= GsPrim::fge;
        skyTransType |= 0x1;
      } else {
        skyPrim_State &= ~GsPrim::fge;
        skyTransType &= RwUInt8(~0x1);
      }
      return TRUE;
    case rwRENDERSTATEFOGCOLOR: {
      u32 c = u32(v);
      // Red is taken from bits 16-23, green from 8-15 and blue from 0-7. The top byte is not
      // stored, and the getter fills it with 0xFF, so 0x00FF8040 reads back as 0xFFFF8040.
      skyFogcol = gs_fogcol(c >> 16, c >> 8, c);
      skySendRegister(GS_FOGCOL, skyFogcol);
      return TRUE;
    }
    case rwRENDERSTATEFOGTYPE:
      if (v != rwFOGTYPELINEAR) return FALSE;
      fogTable = skyLinearFog;
      return TRUE;
    case rwRENDERSTATECULLMODE:
      // Stored as given for the getter; just the value 1 clears the transform bit, and any other
      // value sets it.
      gSkyCullState = v;
      if (v == 1)
        skyTransType &= RwUInt8(~0x20);
      else
        skyTransType |= 0x20;
      return TRUE;
    case rwRENDERSTATEALPHATESTFUNCTION: {
      // Alpha test functions 1 to 8; the last ("always") turns the test off.
      static constexpr u64 kFunc[9] = {0,
                                       gs_test(1, GS_ATST_NEVER, 0, 0, 0, 0, 0, 0),
                                       gs_test(1, GS_ATST_LESS, 0, 0, 0, 0, 0, 0),
                                       gs_test(1, GS_ATST_EQUAL, 0, 0, 0, 0, 0, 0),
                                       gs_test(1, GS_ATST_LEQUAL, 0, 0, 0, 0, 0, 0),
                                       gs_test(1, GS_ATST_GREATER, 0, 0, 0, 0, 0, 0),
                                       gs_test(1, GS_ATST_NOTEQUAL, 0, 0, 0, 0, 0, 0),
                                       gs_test(1, GS_ATST_GEQUAL, 0, 0, 0, 0, 0, 0),
                                       gs_test(0, GS_ATST_ALWAYS, 0, 0, 0, 0, 0, 0)};
      if (v < 1 || v > 8) return FALSE;
      // AREF is left alone, so function and reference can be set in either order.
      skyTest_1 = (skyTest_1 & ~(GsTest::ATE.mask() | GsTest::ATST.mask())) | kFunc[v];
      if (skyTest_1 & kTestAte) skyTest_1 = GsTest::AFAIL.set(skyTest_1, GS_AFAIL_KEEP);
      skySendRegister(GS_TEST_1, skyTest_1);
      return TRUE;
    }
    case rwRENDERSTATEALPHATESTFUNCTIONREF: {
      // Scales 0-255 to the GS range where 0x80 is 1.0. The factor is slightly above 128 / 255, so
      // truncation still takes 255 to 128; 128 becomes 64.
      skyTest_1 = GsTest::AREF.set(skyTest_1, u64(RwInt32(RwReal(v) * 0.50196123f)));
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
      // Differing axes, or a mode other than repeat and clamp, give 0, which the setter refuses.
      // Saving and restoring such a state needs the separate U and V states.
      const u32 wms = GsClamp::WMS.of(skyClamp_1), wmt = GsClamp::WMT.of(skyClamp_1);
      if (wms == GS_REPEAT && wmt == GS_REPEAT) return put(1);
      if (wms == GS_CLAMP && wmt == GS_CLAMP) return put(3);
      return put(0);
    }
    case rwRENDERSTATETEXTUREADDRESSU:
      return put(GsClamp::WMS.of(skyClamp_1) == GS_REPEAT ? 1 : 3);
    case rwRENDERSTATETEXTUREADDRESSV:
      return put(GsClamp::WMT.of(skyClamp_1) == GS_REPEAT ? 1 : 3);
    case rwRENDERSTATETEXTUREPERSPECTIVE:
      return put((skyPrim_State & GsPrim::fst) ? 0 : 1);
    case rwRENDERSTATEZTESTENABLE:
      return put(GsTest::ZTST.of(skyTest_1) == GS_ZTST_GEQUAL ? 1 : 0);
    case rwRENDERSTATESHADEMODE:
      return put((skyPrim_State & GsPrim::iip) ? 2 : 1);
    case rwRENDERSTATEZWRITEENABLE:
      return put(GsZbuf::ZMSK.of(skyZbuf_1) ? 0 : 1);
    case rwRENDERSTATETEXTUREFILTER: {
      // If the filter bits match no entry, the result is FALSE and the output is left unwritten.
      for (RwInt32 i = 1; i <= 6; ++i)
        if ((skyTex1_1 & kTex1FilterMask) == kFilter[i]) return put(i);
      return FALSE;
    }
    case rwRENDERSTATESRCBLEND:
    case rwRENDERSTATEDESTBLEND: {
      RwInt32 idx = state == rwRENDERSTATESRCBLEND ? skySrcBlend : skyDestBlend;
      // The sign test is needed besides the comparison: for an unsupported pair both sides are the
      // same negative value and would compare equal. The comparison catches an ALPHA image that no
      // longer matches the two indices.
      if (idx < 0 || idx > 5 || s64(skyAlpha_1) < 0 || skyAlpha_1 != blendImage(skyDestBlend, skySrcBlend))
        return FALSE;
      return put(kBlendValue[idx]);
    }
    case rwRENDERSTATEVERTEXALPHAENABLE:
      return put(skyVertexAlpha);
    case rwRENDERSTATEFOGENABLE:
      return put((skyPrim_State & GsPrim::fge) ? 1 : 0);
    case rwRENDERSTATEFOGCOLOR: {
      const u32 c = u32(skyFogcol);
      return put(RwInt32(0xFF000000u | GsFogcol::FCR.of(c) << 16 | GsFogcol::FCG.of(c) << 8 | GsFogcol::FCB.of(c)));
    }
    case rwRENDERSTATEFOGTYPE:
      return put(fogTable == skyLinearFog ? 1 : 0);
    case rwRENDERSTATECULLMODE:
      return put(gSkyCullState);
    case rwRENDERSTATEALPHATESTFUNCTION: {
      // The enable bit is checked first, because ATST may still hold an old function while the
      // test is off. A fail action other than KEEP gives 0, outside the range the setter takes.
      if (!(skyTest_1 & kTestAte)) return put(8);
      if (GsTest::AFAIL.of(skyTest_1) != GS_AFAIL_KEEP) return put(0);
      switch (GsTest::ATST.of(skyTest_1)) {
        case GS_ATST_NEVER: return put(1);
        case GS_ATST_ALWAYS: return put(8);
        case GS_ATST_LESS: return put(2);
        case GS_ATST_LEQUAL: return put(4);
        case GS_ATST_EQUAL: return put(3);
        case GS_ATST_GEQUAL: return put(7);
        case GS_ATST_GREATER: return put(5);
        default: return put(6);  // not equal
      }
    }
    case rwRENDERSTATEALPHATESTFUNCTIONREF:
      // Undoes the setter's scaling, with truncation: 128 gives 255, but 64 gives 127, so a
      // reference set as 128 reads back as 127.
      return put(RwInt32(RwReal(GsTest::AREF.of(skyTest_1)) * 1.99218833f));
    default:
      return FALSE;
  }
}

// Resets the images first, then sends them. TEX1 and PRIM are not sent here: the texture cache
// merges skyTex1_1 into the registers of the next texture, and PRIM goes with the drawing packets.
void setInitialRenderState() {
  skyDestBlend = 3;
  skySrcBlend = 2;
  skyTex1_1 = skyTex1Filter(GS_LINEAR, GS_LINEAR);
  gSkyCullState = 2;
  skyPrim_State = GsPrim::iip;
  skyVertexAlpha = 0;
  skyAlphaTex = 0;
  skyTextureRaster = nullptr;
  skyClamp_1 = 0;
  skyAlpha_1 = blendImage(3, 2);
  if (_rwDMAOpenVIFPkt(rwDMAPKTDIRECT, 7)) {
    // NLOOP 6 must match the six registers below, and the packet size of 7 is those plus the tag.
    rwDMAPktPut(0x00008006u, 0x10000000u, 0xE, 0);
    rwDMAPktPut64(skyAlpha_1, GS_ALPHA_1);
    rwDMAPktPut64(skyClamp_1, GS_CLAMP_1);
    rwDMAPktPut64(gs_fba(0), GS_FBA_1);
    // Gives 16-bit texels alpha 0 or 0x80, according to their alpha bit.
    rwDMAPktPut64(gs_texa(0, 0, 0x80), GS_TEXA);
    rwDMAPktPut64(kDitherMatrix, GS_DIMX);
    rwDMAPktPut64(gs_dthe(1), GS_DTHE);
  }
  // The depth states go through the setter so that image and register change together. The test
  // comes first and sets ZTE, so enabling writes afterwards leaves the GEQUAL test in place.
  _rwSkySetRenderState(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
  _rwSkySetRenderState(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(1));
}

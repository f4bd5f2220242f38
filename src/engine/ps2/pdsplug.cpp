// The bridges of the material-effect pipes: per effect a block of constants and GS register
// packets at 956 in front of the standard block, the effect's programs, and behind the mesh a packet
// that restores in the GS what the effect's passes changed. A material without an effect record
// draws as the generic pipe draws it.
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/pdsclone.h"
#include "engine/ps2/ps2allcb.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skytexcache.h"
#include "platform/gs/gs.h"

// ---------------------------------------------------------------- material effects

namespace {

// The material's effect record, or null (no record, or the plugin is not attached to this engine).
rpMatFXMaterialData* effectsOf(RpMaterial* m) {
  if (!m || _rwPluginRegistryGetPluginOffset(&materialTKList, rwID_MATERIALEFFECTSPLUGIN) < 0) return nullptr;
  return rpMatFXMaterialGetData(m);
}

// The texture-coordinate transform's block at 956: its own 4-quadword packet before the standard one.
RwBool uvTransformBlock(const RwMatrix* base) {
  RwMatrix identity;
  RwMatrixSetIdentity(&identity);
  const RwMatrix* m = base ? base : &identity;
  if (!_rwDMAOpenVIFPkt(0, 4)) return FALSE;
  rwDMAPktPut(0x10000003u, 0, 0x01000404u, 0x6C0303BCu);
  const RwReal rows[3][4] = {{m->right.x, m->right.y, 0, 0}, {m->up.x, m->up.y, 0, 0}, {m->pos.x, m->pos.y, 0, 0}};
  for (const auto& r : rows) rwDMAPktPutQW(r);
  return TRUE;
}

// ---- GS register packets ----

// A GIF tag for `n` A+D register writes (packed, end of packet).
void putADTag(RwUInt32 n) { rwDMAPktPut64(n | u64(1) << 15 | u64(1) << 60, 0xE); }
void putAD(u64 value, RwUInt32 reg) { rwDMAPktPut64(value, reg); }

// The blend of the two bump passes: (0 - Cs) x As + Cs, then Cs x As + Cd.
constexpr u64 kBumpAlphaFirst = 0x2 | u64(0x80) << 32;
constexpr u64 kBumpAlphaSecond = 0x48 | u64(0x80) << 32;

// The pass tag heading the vertices of a second-texture pass: Gouraud, textured with ST, blended, in
// context 2, fogged with the transform's fog; ST, RGBAQ, XYZF2 per vertex. The program fills NLOOP.
void putPassTag(const RxPS2AllPipeState* s) {
  const u64 prim = u64(s->primType) | 0x258 | ((s->transType & rxSKYTRANSTYPEFOG) ? 0x20 : 0);
  rwDMAPktPut64(u64(1) << 46 | (prim & 0x7FF) << 47 | u64(3) << 60, 0x412);
}

void putMatrixRows(const RwMatrix& m, RwReal lastW) {
  const RwReal rows[3][4] = {{m.right.x, m.right.y, m.right.z, 0},
                             {m.up.x, m.up.y, m.up.z, 0},
                             {m.at.x, m.at.y, m.at.z, lastW}};
  for (const auto& r : rows) rwDMAPktPutQW(r);
}

void putEnvParams() {
  static const RwReal envParams[4] = {1.0f, 1.0f, 0.5f, 0.5f};
  rwDMAPktPutQW(envParams);
}

// The packet behind the mesh: {cnt n; NOP, DIRECT n}, then n - 1 registers.
RwBool epilogue(std::initializer_list<std::pair<u64, RwUInt32>> regs) {
  const RwUInt32 n = RwUInt32(regs.size()) + 1;
  if (!_rwDMAOpenVIFPkt(0, n + 1)) return FALSE;
  rwDMAPktPut(0x10000000u | n, 0, 0, 0x50000000u | n);
  putADTag(n - 1);
  for (const auto& r : regs) putAD(r.first, r.second);
  return TRUE;
}

// ---- effect set-up ----

const MatFXEffectSlot* slotOf(rpMatFXMaterialData* fx, RwInt32 type) {
  if (!fx) return nullptr;
  if (fx->data[0].flag == type) return &fx->data[0];
  if (fx->data[1].flag == type) return &fx->data[1];
  return nullptr;
}

u64 tex0Of(RwRaster* r) {
  RwUInt32 hi = 0, lo = 0;
  RpSkyTexGetTex0(r, &hi, &lo);
  return u64(lo) | u64(hi) << 32;
}

RwUInt32 clampOf(const RwTexture* t) {
  RwUInt32 c = 0;
  if (((t->filterAddressing >> 8) & 0xF) == 3) c |= 1;
  if (((t->filterAddressing >> 12) & 0xF) == 3) c |= 4;
  return c;
}

// The far plane and depth scale each bump bridge keeps: the scale follows the camera's planes.
struct BumpDepth {
  RwReal farPlane = 60.0f;
  RwReal scale = 1.0f / 60.0f;
};
BumpDepth gEmbDepth, gBemDepth;

void updateBumpDepth(BumpDepth* k) {
  auto* cam = static_cast<RwCamera*>(RWSRCGLOBAL(curCamera));
  if (!cam || cam->farPlane == k->farPlane) return;
  k->farPlane = cam->farPlane;
  const RwReal depth = cam->farPlane - cam->nearPlane;
  k->scale = depth != 0.0f ? 1.0f / depth : 0.0f;
}

// The texture the bump passes draw: the generated bumped texture, else the material's.
RwTexture* bumpDrawn(const MatFXEffectSlot* bump, RwTexture* material) {
  return bump && bump->data.bumpMap.bumpedTexture ? bump->data.bumpMap.bumpedTexture : material;
}

// The second context's registers of a two-texture effect.
struct SecondTexture {
  u64 baseTex0 = 0;
  u64 tex0 = 0, tex1 = 0, clamp = 0;
};

// Both textures resident, the base in the first context and the second in the second.
SecondTexture twoTextures(RwTexture* base, RwTexture* second) {
  SecondTexture out;
  RwRaster* br = base ? base->raster : nullptr;
  RwRaster* sr = second ? second->raster : nullptr;
  skyAlphaTex = br && (br->cFormat & 0xF) != 6 ? 1 : 0;
  if (br) RpSkyTexCacheAccessSpeculate(br);
  if (sr) RpSkyTexCacheAccessSpeculate(sr);
  if (sr) RpSkyTexCacheAccessRaster(sr, 1);
  if (br) RpSkyTexCacheAccessRaster(br, 0);
  // Each access may have evicted the other.
  if (sr && !RASTEREXTFROMRASTER(sr)->cacheSlot) RpSkyTexCacheAccessRaster(sr, 1);
  if (br && !RASTEREXTFROMRASTER(br)->cacheSlot) RpSkyTexCacheAccessRaster(br, 0);
  if (br) {
    skyPrim_State |= 0x10;
    skyTextureRaster = br;
    out.baseTex0 = tex0Of(br);
    RpSkyTexCalcTex1(br, &skyTex1_1, base->filterAddressing & 0xFF);
    skyClamp_1 = clampOf(base);
  } else {
    skyPrim_State &= ~u64(0x10);
    skyTextureRaster = nullptr;
  }
  skyTest_1 |= 1;
  if (sr) {
    out.tex0 = tex0Of(sr);
    RpSkyTexCalcTex1(sr, &out.tex1, second->filterAddressing & 0xFF);
    out.clamp = clampOf(second);
  }
  // Two palettised rasters leave the palette of the second loaded: the next mesh binds its own.
  if (br && sr && br->depth < 9 && sr->depth < 9) skyTextureRaster = reinterpret_cast<RwRaster*>(~std::uintptr_t(0));
  return out;
}

// {NOP, NOP, NOP, DIRECT 6} and the second context's registers.
void putSecondContext(const MatFXEffectSlot* slot, const SecondTexture& t) {
  rwDMAPktPut(0, 0, 0, 0x50000006u);
  putADTag(5);
  putAD(slot ? slot->alphaReg : 0, GS_ALPHA_2);
  putAD(t.clamp, GS_CLAMP_2);
  putAD((skyTest_1 & 0x70000) | (slot ? slot->testReg : 0), GS_TEST_2);
  putAD(t.tex1, GS_TEX1_2);
  putAD(skyZbuf_1, GS_ZBUF_2);
}

// The FOGCOL value of a second pass: the slot's, where 0x1000000 stands for the current fog colour.
u64 fogOf(const MatFXEffectSlot* slot) {
  const u64 f = slot ? slot->fogColReg : 0;
  return f == 0x1000000 ? skyFogcol : f;
}

// The standard block, the program and the mesh data behind the effect block just written.
void finishBridge(RxPS2AllPipeState* s) {
  _rxPS2AllStandardBlock(s, TRUE);
  _rxPS2AllProgramAndData(s, s->meshNodeData->vu1CodeArray);
  _rxPS2AllReferenceData(s);
}

void putBumpHead(const MatFXEffectSlot* bump, const BumpDepth& k) {
  const RwReal head[4] = {bump ? bump->data.bumpMap.coef * bump->data.bumpMap.invBumpWidth : 0.0f, 0.0f, k.scale,
                          k.farPlane};
  rwDMAPktPutQW(head);
}

}  // namespace

// ---------------------------------------------------------------- the effect bridges

RwBool RpPDS_G3_Emb_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  const MatFXEffectSlot* bump = slotOf(fx, rpMATFXEFFECTBUMPMAP);
  s->texture = bumpDrawn(bump, s->texture);
  RwMatrix m;
  _rpMatFXSyncEffectMatrix(bump ? bump->data.bumpMap.frame : nullptr, &m, s);
  updateBumpDepth(&gEmbDepth);
  if (!_rxPS2AllBridgeTexture(s)) return FALSE;
  if (!_rwDMAOpenVIFPkt(0, 33)) return FALSE;
  rwDMAPktPut(0x10000000u | 26, 0, 0, 0);
  rwDMAPktPut(0, 0, 0x01000101u, 0x6C0A03BCu);
  putBumpHead(bump, gEmbDepth);
  putADTag(2);
  putAD(kBumpAlphaFirst, GS_ALPHA_1);
  putAD(skyTest_1 & 0x70000, GS_TEST_1);
  putADTag(2);
  putAD(kBumpAlphaSecond, GS_ALPHA_1);
  putAD(skyTest_1 & 0x70000, GS_TEST_1);
  putMatrixRows(m, 0.0f);
  finishBridge(s);
  return epilogue({{skyAlpha_1, GS_ALPHA_1}, {skyTest_1, GS_TEST_1}});
}

RwBool RpPDS_G3_Gem_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  const MatFXEffectSlot* env = slotOf(fx, rpMATFXEFFECTENVMAP);
  RwMatrix m;
  _rpMatFXSyncEffectMatrix(env ? env->data.envMap.frame : nullptr, &m, s);
  const SecondTexture t = twoTextures(s->texture, env ? env->data.envMap.texture : nullptr);
  if (!_rwDMAOpenVIFPkt(0, 40)) return FALSE;
  rwDMAPktPut(0x10000000u | 34, 0, 0, 0);
  rwDMAPktPut(0, 0, 0x01000101u, 0x6C0B03BCu);
  putADTag(2);
  putAD(fogOf(env), GS_FOGCOL);
  putAD(t.tex0, GS_TEX0_2);
  putADTag(2);
  putAD(skyFogcol, GS_FOGCOL);
  putAD(t.baseTex0, GS_TEX0_1);
  putPassTag(s);
  putMatrixRows(m, env ? env->data.envMap.coef : 0.0f);
  putEnvParams();
  putSecondContext(env, t);
  finishBridge(s);
  return epilogue({{skyFogcol, GS_FOGCOL}});
}

RwBool RpPDS_G3_Bem_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  const MatFXEffectSlot* bump = slotOf(fx, rpMATFXEFFECTBUMPMAP);
  const MatFXEffectSlot* env = slotOf(fx, rpMATFXEFFECTENVMAP);
  RwMatrix bm, em;
  _rpMatFXSyncEffectMatrix(bump ? bump->data.bumpMap.frame : nullptr, &bm, s);
  _rpMatFXSyncEffectMatrix(env ? env->data.envMap.frame : nullptr, &em, s);
  updateBumpDepth(&gBemDepth);
  const SecondTexture t = twoTextures(bumpDrawn(bump, s->texture), env ? env->data.envMap.texture : nullptr);
  if (!_rwDMAOpenVIFPkt(0, 51)) return FALSE;
  rwDMAPktPut(0x10000000u | 43, 0, 0, 0);
  rwDMAPktPut(0, 0, 0x01000101u, 0x6C1403BCu);
  putBumpHead(bump, gBemDepth);
  putADTag(4);
  putAD(kBumpAlphaFirst, GS_ALPHA_1);
  putAD(skyTest_1 & 0x70000, GS_TEST_1);
  putAD(skyFogcol, GS_FOGCOL);
  putAD(t.baseTex0, GS_TEX0_1);
  putADTag(2);
  putAD(kBumpAlphaSecond, GS_ALPHA_1);
  putAD(skyTest_1 & 0x70000, GS_TEST_1);
  putMatrixRows(bm, 0.0f);
  putADTag(2);
  putAD(fogOf(env), GS_FOGCOL);
  putAD(t.tex0, GS_TEX0_2);
  putPassTag(s);
  putMatrixRows(em, env ? env->data.envMap.coef : 0.0f);
  putEnvParams();
  putSecondContext(env, t);
  finishBridge(s);
  return epilogue({{skyAlpha_1, GS_ALPHA_1}, {skyTest_1, GS_TEST_1}, {skyFogcol, GS_FOGCOL}});
}

namespace {

// The dual pass's block: the pass tag, the packet that gives the first context its texture and fog
// back after the pass, the one that sets the second texture and its fog before it, and with a
// transform the two matrices side by side.
RwBool dualBridge(RxPS2AllPipeState* s, const MatFXEffectSlot* dual, const RwMatrix* base, const RwMatrix* second) {
  const SecondTexture t = twoTextures(s->texture, dual ? dual->data.dual.texture : nullptr);
  const RwUInt32 block = base ? 10 : 7;
  if (!_rwDMAOpenVIFPkt(0, block + 29)) return FALSE;
  rwDMAPktPut(0x10000000u | (block + 23), 0, 0, 0);
  rwDMAPktPut(0, 0, 0x01000101u, 0x6C0003BCu | block << 16);
  putPassTag(s);
  putADTag(2);
  putAD(t.baseTex0, GS_TEX0_1);
  putAD(skyFogcol, GS_FOGCOL);
  putADTag(2);
  putAD(t.tex0, GS_TEX0_2);
  putAD(fogOf(dual), GS_FOGCOL);
  if (base) {
    const RwReal rows[3][4] = {{base->right.x, base->right.y, second->right.x, second->right.y},
                               {base->up.x, base->up.y, second->up.x, second->up.y},
                               {base->pos.x, base->pos.y, second->pos.x, second->pos.y}};
    for (const auto& r : rows) rwDMAPktPutQW(r);
  }
  putSecondContext(dual, t);
  finishBridge(s);
  return epilogue({{skyFogcol, GS_FOGCOL}});
}

}  // namespace

RwBool RpPDS_G3_Dup_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  return dualBridge(s, slotOf(fx, rpMATFXEFFECTDUAL), nullptr, nullptr);
}

RwBool RpPDS_G3_DupUva_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  const MatFXEffectSlot* uv = slotOf(fx, rpMATFXEFFECTUVTRANSFORM);
  RwMatrix identity;
  RwMatrixSetIdentity(&identity);
  const RwMatrix* base = uv && uv->data.uvAnim.baseTransform ? uv->data.uvAnim.baseTransform : &identity;
  const RwMatrix* second = uv && uv->data.uvAnim.dualTransform ? uv->data.uvAnim.dualTransform : &identity;
  return dualBridge(s, slotOf(fx, rpMATFXEFFECTDUAL), base, second);
}

RwBool RpPDS_G3_Uva_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  const MatFXEffectSlot* slot = slotOf(fx, rpMATFXEFFECTUVTRANSFORM);
  if (!uvTransformBlock(slot ? slot->data.uvAnim.baseTransform : nullptr)) return FALSE;
  return RpMeshPS2AllBridgeCallBack(s);
}

// Bridges by effect type; the first serves materials without an effect.
RxPipelineNodePS2AllMatBridgeCallBack const rpMatFXPipeState[8] = {
    RpMeshPS2AllBridgeCallBack,          RpPDS_G3_Emb_PS2AllMatBridgeCallBack, RpPDS_G3_Gem_PS2AllMatBridgeCallBack,
    RpPDS_G3_Bem_PS2AllMatBridgeCallBack, RpPDS_G3_Dup_PS2AllMatBridgeCallBack, RpPDS_G3_Uva_PS2AllMatBridgeCallBack,
    RpPDS_G3_DupUva_PS2AllMatBridgeCallBack, nullptr};

RwBool RpPDS_G3_Matfx_PS2AllMatBridgeCallBack(RxPS2AllPipeState* s) {
  rpMatFXMaterialData* fx = effectsOf(const_cast<RpMaterial*>(s->mesh->material));
  RwUInt32 type = fx ? RwUInt32(fx->flags) : 0;
  if (type > 6) type = 0;
  // Each effect's programs are a group of four in the node's table.
  RxPS2AllMatNodeData* d = s->meshNodeData;
  SkyVU1Program* const* table = d->vu1CodeArray;
  const RwUInt32 length = d->codeArrayLength;
  if (length >= 4 * type + 4) {
    d->vu1CodeArray = table + 4 * type;
    d->codeArrayLength = 4;
  }
  const RwBool ok = rpMatFXPipeState[type](s);
  d->vu1CodeArray = table;
  d->codeArrayLength = length;
  return ok;
}

// The fast tank path: one pipeline node that sends the frame's set-up (camera, constants, GS
// registers, microprogram) and calls the current buffer's DMA chain, which the vector unit reads
// straight from the memory the tank's owner writes; and its instance callback, which only puts
// changed constants into the buffers.
#include <cstring>

#include "engine/ps2/badma.h"
#include "engine/ps2/p2core.h"
#include "engine/ps2/ps2all.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyvu1.h"
#include "particles/rpptank.h"
#include "platform/kernel/kernel.h"

namespace {

enum Kind : RwInt32 { kSize = 3, kCol = 4, kVtxCol = 5, kRot = 6, kUV2 = 7, kUV4 = 8 };

RxNodeDefinition nodePS2PTankCSL = {"PS2PTank.csl",
                                    {_rpPTankSkyNodeBody, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
                                    {0, nullptr, nullptr, 0, nullptr},
                                    0,
                                    FALSE,
                                    0};

u32 floatBits(f32 f) {
  u32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

RxPipeline* _rpPTankSkyCreateFastPipeline() {
  RxPipeline* p = RxPipelineCreate();
  if (!p) return nullptr;
  p->pluginId = rwID_PTANKPLUGIN;
  RxPipeline* l = RxPipelineLock(p);
  if (l && RxLockedPipeAddFragment(l, nullptr, &nodePS2PTankCSL, nullptr) && RxLockedPipeUnlock(l)) return p;
  _rxPipelineDestroy(p);
  return nullptr;
}

RwBool _rpPTankSkyFastInstance(RpAtomic* a, RpPTankData* d, RwInt32, RwUInt32 flags) {
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  if (!r || !r->fast) return TRUE;
  const RwInt32 cur = r->currentBuffer;
  if (r->doubleBuffered) {
    // A constant changed while one buffer is current reaches the other when it becomes current.
    const RwInt32 next = cur >= r->lastBuffer ? 0 : cur + 1;
    flags |= r->deferredFlags[cur];
    r->deferredFlags[cur] = 0;
    r->deferredFlags[next] |= flags;
  }
  if (!flags) return TRUE;
  if (flags & rpPTANKIFLAGALPHABLENDING) _rpPTankSkySetupRenderStateBlend(d);
  RwUInt8* const* p = r->pointers[cur];
  const RwUInt32 df = d->format.dataFlags;
  if ((flags & rpPTANKDFLAGCNSVTX2TEXCOORDS) && (df & rpPTANKDFLAGCNSVTX2TEXCOORDS) && p[kUV2])
    std::memcpy(p[kUV2], d->cUV, 16);
  if ((flags & rpPTANKDFLAGCNSVTX4TEXCOORDS) && (df & rpPTANKDFLAGCNSVTX4TEXCOORDS) && p[kUV4])
    std::memcpy(p[kUV4], d->cUV, 32);
  if ((flags & rpPTANKIFLAGCNSCOLOR) && !(df & (rpPTANKDFLAGCOLOR | rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGCNSVTXCOLOR)) &&
      p[kCol])
    std::memcpy(p[kCol], &d->cColor, 4);
  if ((flags & rpPTANKDFLAGCNSVTXCOLOR) && (df & rpPTANKDFLAGCNSVTXCOLOR) && p[kVtxCol])
    std::memcpy(p[kVtxCol], d->cVtxColor, 16);
  if ((flags & rpPTANKDFLAGCNS2DROTATE) && (df & rpPTANKDFLAGCNS2DROTATE) && p[kRot]) {
    const RwReal twice[2] = {d->cRotate, d->cRotate};
    std::memcpy(p[kRot], twice, 8);
  }
  if ((flags & rpPTANKIFLAGCNSSIZE) && !(df & rpPTANKDFLAGSIZE) && p[kSize]) std::memcpy(p[kSize], &d->cSize, 8);
  return TRUE;
}

RwBool _rpPTankSkyNodeBody(RxPipelineNode*, const RxPipelineNodeParam* params) {
  auto* a = static_cast<RpAtomic*>(params ? params->dataParam : nullptr);
  if (!a) return TRUE;
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
  auto* camera = static_cast<RwCamera*>(RWSRCGLOBAL(curCamera));
  // A tank made without its data (platform flag 0x8) has no chain to call.
  if (!t || !r || !r->fast || !camera || t->actPCount < 1) return TRUE;
  RpPTankSkyBuffer& buf = r->buffers[r->currentBuffer];
  if (!buf.call[1]) return TRUE;
  RpPTankData* d = &t->publicData;
  const RpPTankSkyTransformInfo* info = r->info;
  const RwInt32 n = t->actPCount, b = info->batchSize;
  const RwInt32 f = (n - 1) / b, last = n - f * b;

  if (r->platFlag1) {
    // The chain ends after the batch holding the last particle: its kick tag becomes a NEXT to the
    // RET tag (whose address every kick tag carries) that sets ITOP to that batch's count first.
    RwUInt32* old = ee_ptr<RwUInt32>(buf.lastKick);
    old[0] = 0x10000000u;
    old[2] = 0;
    const RwUInt32 kick = buf.firstKick + RwUInt32(f) * RwUInt32(r->chainBytesPerBatch);
    RwUInt32* k = ee_ptr<RwUInt32>(kick);
    k[0] = 0x20000000u;
    k[2] = 0x04000000u | RwUInt32(last);
    buf.lastKick = kick;
  }
  FlushCache(0);
  if (!openVU1SetupPktNew(&camera->viewMatrix, nullptr, 0)) return FALSE;

  RpMaterial* m = a->geometry && a->geometry->matList.numMaterials > 0
                      ? _rpMaterialListGetMaterial(&a->geometry->matList, 0)
                      : nullptr;
  RwTexture* tex = m ? m->texture : nullptr;
  _rpPTankSkySetupRenderStateAddress(d, tex);
  _rpPTankSkySetupRenderStateRaster(d, tex);

  if (!_rwDMAOpenVIFPkt(0, 18)) return FALSE;
  // Quadwords 0x3EB-0x3EF: strides, centre, scales and counts, clip vectors.
  rwDMAPktPut(0x1000000Fu, 0, 0x01000101u, 0x6C0503EBu);
  rwDMAPktPut(r->vuStrides[0], r->vuStrides[1], r->vuStrides[2], r->vuStrides[3]);
  const bool centre = d->format.dataFlags & rpPTANKDFLAGUSECENTER;
  const RwReal cx = centre ? d->cCenter.x : 0.0f, cy = centre ? d->cCenter.y : 0.0f;
  rwDMAPktPut(floatBits(cx), floatBits(cy), floatBits(2.0f * cx), floatBits(2.0f * cy));
  const RwRaster* fb = camera->frameBuffer;
  const RwReal kx = -0.25f * RwReal(fb ? fb->width : 0) * camera->recipViewWindow.x;
  const RwReal ky = -0.25f * RwReal(fb ? fb->height : 0) * camera->recipViewWindow.y;
  rwDMAPktPut(floatBits(kx), floatBits(ky), RwUInt32(f + 1), RwUInt32(last));
  rwDMAPktPutQW(&skyClipVect1);
  rwDMAPktPutQW(&skyClipVect2);
  // 0x3FA-0x3FB: the primitive's tag and the material colour.
  rwDMAPktPut(0, 0, 0x01000101u, 0x6C0203FAu);
  RwUInt32 hi = info->gifTag[1];
  if (tex) hi |= 1u << (51 - 32);
  if (skyPrim_State & 0x20) hi |= 1u << (52 - 32);
  if (d->vertexAlphaBlend) hi |= 1u << (53 - 32);
  rwDMAPktPut(info->gifTag[0], hi, info->gifTag[2], info->gifTag[3]);
  static const RwRGBA white = {255, 255, 255, 255};
  _rxPS2AllMatColASMFunc(m ? &m->color : &white, tex ? 0.0019700117f : 0.0039215689f);
  // The GS registers of context 2.
  rwDMAPktPut(0, 0, 0, 0x50000006u);
  rwDMAPktPut64(5 | u64(1) << 15 | u64(1) << 60, 0xE);
  rwDMAPktPut64(r->alpha, 0x43);
  rwDMAPktPut64(r->clamp, 0x09);
  rwDMAPktPut64(r->test, 0x48);
  rwDMAPktPut64(r->tex1, 0x15);
  rwDMAPktPut64(skyZbuf_1, 0x4F);
  if (r->code && skyVU1ProgramMakeChunk(r->code) && r->code->chunk != skyUploadedCode) {
    rwDMAPktPut(0x50000000u, r->code->chunk, 0, 0);
    skyUploadedCode = r->code->chunk;
  }
  rwDMAPktPut(buf.call[0], buf.call[1], buf.call[2], buf.call[3]);

  const s32 was = DIntr();
  buf.pending.inFlight = buf.pending.inFlight + 1;
  if (buf.pending.inThisBuffer++ == 0) _rwDMAAddPURef(&buf.pending);
  if (was) EIntr();
  return TRUE;
}

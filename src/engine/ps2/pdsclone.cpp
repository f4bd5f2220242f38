// Clone uploads and clone lighting for the particle tanks' clone batches, and the effect matrix of
// the material-effect bridges.
#include "engine/ps2/pdsclone.h"

#include <cstring>

#include "engine/core/rpworld.h"
#include "engine/core/rwplugin.h"
#include "engine/ps2/badma.h"

namespace {

// Writes clone records and clone lighting into VIF packets for VU1, and computes the matrix the
// material-effect bridges use. A clone upload also raises _rpPDSCloneBatchPending, which the next
// object packet takes, so it must come directly before its batch. The effect matrix is kept in a
// one-entry cache, so repeated requests for the same object, frame and render frame skip the
// inversion.
struct EffectMatrixCache {
  const void* object;
  const RwFrame* frame;
  RwUInt16 renderFrame;
  RwMatrix result;
};
EffectMatrixCache effectCache;

}  // namespace

RwBool _rpPDSCloneBatchPending = FALSE;

const void* RpPDS_G3x_CloneUpload(const void* records, RwUInt32 n) {
  if (n > 50) n = 50;  // the UNPACK count is eight bits wide
  // One quadword for the count and five per record: 50 clones give 251, while 51 would give 256
  // and overflow the count.
  const RwUInt32 qw = 5 * n + 1;
  if (!_rwDMAOpenVIFPkt(0, qw + 1)) return records;
  _rpPDSCloneBatchPending = TRUE;
  // Unpacks to 767, so the count lands there and the records start at 768.
  rwDMAPktPut(0x10000000u | qw, 0, 0x01000404u, 0x6C000000u | (qw & 0xFF) << 16 | 767);
  rwDMAPktPut(n, 0, 0, 0);
  const auto* q = static_cast<const RwUInt8*>(records);
  for (RwUInt32 i = 0; i < 5 * n; ++i) rwDMAPktPutQW(q + 16 * i);
  return records;
}

RwBool RpPDS_G3x_ADLClone_LightingUpload(const RpLight* ambient, const RpLight* directional) {
  if (!_rwDMAOpenVIFPkt(0, 4)) return FALSE;
  rwDMAPktPut(0x10000003u, 0, 0x01000404u, 0x6C0302FDu);
  const RwRGBAReal& a = ambient->color;
  const RwRGBAReal& d = directional->color;
  RwReal v[4] = {a.red, a.green, a.blue, a.alpha};
  rwDMAPktPutQW(v);
  RwReal w[4] = {d.red, d.green, d.blue, d.alpha};
  rwDMAPktPutQW(w);
  RwFrame* f = RpLightGetFrame(directional);
  // A light without a frame sends a zero direction.
  const RwMatrix* m = f ? RwFrameGetLTM(f) : nullptr;
  RwReal at[4] = {m ? m->at.x : 0.0f, m ? m->at.y : 0.0f, m ? m->at.z : 0.0f, 0.0f};
  rwDMAPktPutQW(at);
  return TRUE;
}

RwFrame* _rpMatFXSyncEffectMatrix(RwFrame* frame, RwMatrix* result, const RxPS2AllPipeState* state) {
  if (!frame) {
    // The caller gets this substitute frame back as the return value.
    auto* camera = static_cast<RwCamera*>(RWSRCGLOBAL(curCamera));
    frame = camera ? RwCameraGetFrame(camera) : nullptr;
  }
  const void* object = state->sourceObject;
  const RwUInt16 counter = RWSRCGLOBAL(renderFrame);
  if (effectCache.object == object && effectCache.frame == frame && effectCache.renderFrame == counter) {
    *result = effectCache.result;
    return frame;
  }
  RwMatrix inverse;
  RwMatrixSetIdentity(&inverse);
  // With neither frame nor camera the inverse stays identity.
  if (frame) RwMatrixInvert(&inverse, RwFrameGetLTM(frame));
  RwMatrix m;
  // Such an object is not an atomic and has no frame to read, so the inverse alone is used.
  if (*static_cast<const RwUInt8*>(object) == 0xFF) {
    m = inverse;
  } else {
    RwFrame* af = RpAtomicGetFrame(static_cast<const RpAtomic*>(object));
    RwMatrix identity;
    RwMatrixSetIdentity(&identity);
    RwMatrixMultiply(&m, af ? RwFrameGetLTM(af) : &identity, &inverse);
  }
  if ((m.flags & rwMATRIXTYPEMASK) != rwMATRIXTYPEORTHONORMAL) RwMatrixOrthoNormalize(&m, &m);
  effectCache = EffectMatrixCache{object, frame, counter, m};
  *result = m;
  return frame;
}

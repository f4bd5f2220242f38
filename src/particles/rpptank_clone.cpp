// The tank clone pipeline: every particle is a whole copy of a source atomic placed by its own
// matrix (and tinted by its own colour), drawn in batches of up to 48 visible copies per execution of
// the source atomic's clone-capable pipeline.
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "engine/ps2/pdsclone.h"
#include "engine/ps2/skycamera.h"
#include "particles/rpptank.h"

// Draws a tank whose particles are whole copies of a source atomic. The allocation callback builds
// one block holding the record, an array of matrices and, on request, an array of colours, and
// points the tank's clusters into it. The create callback gives the tank's own atomic an empty
// geometry, since what is drawn comes from the record's source. The render callback reads those
// same clusters, picks the coloured or the lit path, and both end in one routine that culls, packs
// and flushes batches through the shared static cluster buffer.
RpPTankCallBacks RpPTankCloneCallBacks = {_rpPTankSkyClonePipeAllocCallBack, _rpPTankSkyClonePipeCreateCallBack,
                                          nullptr, _rpPTankSkyClonePipeRenderCallBack};

RpPDSCloneRecord RpPDS_G3x_CloneCluster[rpPDSMAXCLONES];

namespace {

// Rounded up to a multiple of 16, so a 20-byte record would take 32.
constexpr RwInt32 kRecordBytes = (RwInt32(sizeof(RpPTankSkyCloneRecord)) + 15) & ~15;

RwReal dot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RwReal length(const RwV3d& a) { return std::sqrt(dot(a, a)); }

// Fills the cluster buffer with the visible clones and runs the source's pipeline once per 48.
RpAtomic* drawClones(RpAtomic* source, const RwMatrix* matrices, RwInt32 count, const RwRGBA* colours,
                     const RwV3d* light) {
  auto* camera = static_cast<RwCamera*>(RWSRCGLOBAL(curCamera));
  if (!source || !source->geometry || !camera || !matrices) return source;
  const RwSphere& local = source->geometry->morphTarget[0].boundingSphere;
  const SkyCameraExt* ext = skyCameraExt >= 0 ? CAMERAEXTFROMCAMERA(camera) : nullptr;
  RwUInt32 used = 0;
  auto flush = [&] {
    if (!used) return;
    // The upload must precede the pipeline run that consumes it, and the count goes back to zero
    // because the next batch overwrites the same buffer.
    RpPDS_G3x_CloneUpload(RpPDS_G3x_CloneCluster, used);
    RxPipelineExecute(source->pipeline ? source->pipeline : _rpAtomicDefaultPipeline(), source, TRUE);
    _rpPDSCloneBatchPending = FALSE;  // taken by the batch's object packet, or by none
    used = 0;
  };
  for (RwInt32 i = 0; i < count; ++i) {
    const RwMatrix& m = matrices[i];
    // The sphere's centre is given in the source's own space; this carries it through the clone's
    // matrix into world space.
    const RwV3d c{m.pos.x + local.center.x * m.right.x + local.center.y * m.up.x + local.center.z * m.at.x,
                  m.pos.y + local.center.x * m.right.y + local.center.y * m.up.y + local.center.z * m.at.y,
                  m.pos.z + local.center.x * m.right.z + local.center.y * m.up.z + local.center.z * m.at.z};
    RwReal radius = local.radius;
    // With both low bits set the matrix counts as orthonormal and the radius holds. Otherwise it
    // grows by the longest axis: axes of length 1, 2 and 3 turn a radius of 2 into 6.
    if ((m.flags & 3) != 3) {
      RwReal s = length(m.right);
      s = std::fmax(s, length(m.up));
      s = std::fmax(s, length(m.at));
      radius *= s;
    }
    bool outside = false;
    // A clone is dropped once its sphere lies wholly beyond one plane. With radius 2, a centre 5
    // outside is dropped and one 1 outside is kept. The negated test also drops a clone whose
    // distance is not a number.
    for (const RwFrustumPlane& p : camera->frustumPlanes)
      if (!(dot(c, p.plane.normal) - p.plane.distance <= radius)) outside = true;
    if (outside) continue;
    bool clip = false;
    // Here the sphere must lie wholly inside: with radius 2, a distance of -3 needs no clipping
    // but -1 does. Without the camera extension no clone is flagged.
    if (ext)
      for (const RwFrustumPlane& p : ext->guardPlanes)
        if (!(dot(c, p.plane.normal) - p.plane.distance <= -radius)) clip = true;
    RpPDSCloneRecord& rec = RpPDS_G3x_CloneCluster[used];
    const RwV3d* rows[4] = {&m.right, &m.up, &m.at, &m.pos};
    for (int r = 0; r < 4; ++r) {
      rec.m[r][0] = rows[r]->x;
      rec.m[r][1] = rows[r]->y;
      rec.m[r][2] = rows[r]->z;
      rec.m[r][3] = 0.0f;
    }
    const RwUInt32 flag = clip ? 1 : 0;
    // The flag goes in as integer bits, so the word holds 1 and not 1.0f; it replaces the zero the
    // loop left in the last row.
    std::memcpy(&rec.m[3][3], &flag, 4);
    // Colours are indexed by particle and records by visible clone, so culling does not shift
    // colours between clones.
    if (colours) {
      rec.extra[0] = RwReal(colours[i].red) / 255.0f;
      rec.extra[1] = RwReal(colours[i].green) / 255.0f;
      rec.extra[2] = RwReal(colours[i].blue) / 255.0f;
      rec.extra[3] = RwReal(colours[i].alpha) / 255.0f;
    } else {
      // Projecting the light on the clone's axes expresses its direction in the clone's own space.
      rec.extra[0] = light ? dot(*light, m.right) : 0.0f;
      rec.extra[1] = light ? dot(*light, m.up) : 0.0f;
      rec.extra[2] = light ? dot(*light, m.at) : 0.0f;
      rec.extra[3] = rpPDSCLONELITMARK;
    }
    // Flushing at the limit keeps the index inside the buffer: 100 visible clones go out as 48, 48
    // and the final 4.
    if (++used == rpPDSMAXCLONES) flush();
  }
  flush();
  return source;
}

}  // namespace

void* _rpPTankSkyClonePipeAllocCallBack(RpPTankData* d, RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32) {
  const bool colour = dataFlags & rpPTANKDFLAGCOLOR;
  // The extra 16 bytes leave room for aligning the matrices. The sum is made in 64 bits, so a
  // negative count becomes a huge size and is refused here.
  const u64 bytes = u64(kRecordBytes) + 16 + u64(u32(maxPCount)) * (colour ? 68u : 64u);
  if (bytes > 0x10000000u) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  auto* block = static_cast<RwUInt8*>(custom_calloc(1, u32(bytes), 0x3012F, "rpptank", 0));
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  std::memset(d->clusters, 0, sizeof d->clusters);
  d->userData = block;
  d->format.numClusters = colour ? 2 : 1;
  d->format.stride = 0;
  d->format.dataFlags = rpPTANKDFLAGMATRIX | (colour ? rpPTANKDFLAGCOLOR : 0);
  // Matrices start at the first 16-byte boundary after the record, and colours follow the last
  // matrix directly.
  RwUInt8* at = reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(block) + kRecordBytes + 15) & ~uintptr_t(15));
  auto* m = reinterpret_cast<RwMatrix*>(at);
  for (RwInt32 i = 0; i < maxPCount; ++i) {
    RwMatrixSetIdentity(&m[i]);
    // The low two bits make drawing skip the scale step, so whoever writes a scaled matrix must
    // clear at least one of them.
    m[i].flags = 0x20003;
  }
  d->clusters[1] = {at, 64};
  if (colour) {
    auto* c = at + size_t(maxPCount) * 64;
    std::memset(c, 255, size_t(maxPCount) * 4);
    d->clusters[4] = {c, 4};
  }
  return block;
}

RwBool _rpPTankSkyClonePipeCreateCallBack(RpAtomic* a, RpPTankData*, RwInt32, RwUInt32, RwUInt32) {
  RpGeometry* geo = RpGeometryCreate(0, 0, 0);
  if (!geo) return FALSE;
  RpMaterial* m = RpMaterialCreate();
  if (!m) {
    RpGeometryDestroy(geo);
    return FALSE;
  }
  const bool added = _rpMaterialListAppendMaterial(&geo->matList, m) >= 0;
  // Drops only the local reference; the list holds its own after a successful append.
  RpMaterialDestroy(m);
  geo->morphTarget[0].boundingSphere = {{0, 0, 0}, 1.0f};
  if (!added || !RpGeometryUnlock(geo)) {
    RpGeometryDestroy(geo);
    return FALSE;
  }
  // Set again so that the unit sphere stands whatever the unlock did to it.
  geo->morphTarget[0].boundingSphere = {{0, 0, 0}, 1.0f};
  RpAtomicSetGeometry(a, geo, rpATOMICSAMEBOUNDINGSPHERE);
  RpGeometryDestroy(geo);
  // Empty slots are skipped by the generic instancing driver.
  std::memset(&RpPTankAtomicGetExt(a)->insSlots, 0, sizeof(RpPTankInstanceSlots));
  return TRUE;
}

RwBool _rpPTankSkyClonePipeRenderCallBack(RpAtomic*, RpPTankData* d, RwInt32 count) {
  auto* rec = static_cast<RpPTankSkyCloneRecord*>(d->userData);
  void* src = nullptr;
  void* dst = nullptr;
  const bool blend = d->vertexAlphaBlend != 0;
  if (blend) {
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(intptr_t(1)));
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
    RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(intptr_t(d->srcBlend)));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(intptr_t(d->dstBlend)));
  }
  const auto* matrices = reinterpret_cast<const RwMatrix*>(d->clusters[1].data);
  if (rec && rec->source) {
    if (d->format.dataFlags & rpPTANKDFLAGCOLOR) {
      _rpPDS_G3x_OPLCloneRenderMtxRGBA(rec->source, matrices, count,
                                       reinterpret_cast<const RwRGBA*>(d->clusters[4].data));
    } else if (rec->ambient && rec->directional) {
      RpPDS_G3x_ADLClone_LightingUpload(rec->ambient, rec->directional);
      // The light shines along its frame's at axis; a light without a frame falls back to the
      // world's z axis.
      RwFrame* f = RpLightGetFrame(rec->directional);
      const RwV3d at = f ? RwFrameGetLTM(f)->at : RwV3d{0, 0, 1};
      _rpPDS_G3x_ADLCloneRenderMtx(rec->source, matrices, count, &at);
    } else {
      const RwV3d at{0, 0, 1};
      _rpPDS_G3x_ADLCloneRenderMtx(rec->source, matrices, count, &at);
    }
  }
  if (blend) {
    RwRenderStateSet(rwRENDERSTATESRCBLEND, src);
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, dst);
  }
  // FALSE, as the generic callback returns once it has done its own drawing.
  return FALSE;
}

RpAtomic* _rpPDS_G3x_OPLCloneRenderMtxRGBA(RpAtomic* source, const RwMatrix* matrices, RwInt32 count,
                                          const RwRGBA* colours) {
  return drawClones(source, matrices, count, colours, nullptr);
}

RpAtomic* _rpPDS_G3x_ADLCloneRenderMtx(RpAtomic* source, const RwMatrix* matrices, RwInt32 count,
                                      const RwV3d* lightDirection) {
  return drawClones(source, matrices, count, nullptr, lightDirection);
}

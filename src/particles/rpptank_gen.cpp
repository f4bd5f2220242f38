// The console's half of the tank as far as the generic path goes: where the particle data lies
// (the console's array and structure layouts), the choice of the generic path, its geometry of two
// triangles a particle, the instancers that write the corners, the object pipeline that draws it,
// and the buffer calls the emitters make. The vector-unit paths come with the fast buffers.
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/ps2all.h"
#include "engine/ps2/ps2allcb.h"
#include "engine/ps2/skydevice.h"
#include "particles/rpptank.h"

const RwInt32 ClusterStride[rpPTANKKINDS] = {16, 64, 12, 8, 4, 16, 4, 16, 32};

namespace {

constexpr RwInt32 kRecordBytes = (RwInt32(sizeof(RpPTankSkyRecord)) + 15) & ~15;

RpPTankSkyRecord* skyRecord(RpAtomic* a) {
  return static_cast<RpPTankSkyRecord*>(RpPTankAtomicGetExt(a)->publicData.userData);
}

RwInt32 countKinds(RwUInt32 flags) {
  RwInt32 n = 0;
  for (RwUInt32 f : rpPTankKindFlag)
    if (flags & f) ++n;
  return n;
}

// The structure of the console's structure layout: 16 bytes of position, then the other kinds.
RwInt32 structureSize(RwUInt32 flags, RwInt32* offsets) {
  RwInt32 size = 0;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
    if (!(flags & rpPTankKindFlag[k])) continue;
    if (offsets) offsets[k] = size;
    size += k == 0 ? 16 : datasize[k];
  }
  if (flags & (rpPTANKDFLAGPOSITION | rpPTANKDFLAGMATRIX)) size = (size + 15) & ~15;
  return size;
}

RwCamera* currentCamera() { return static_cast<RwCamera*>(RWSRCGLOBAL(curCamera)); }

RpPDSSkyObjTemplate genObjTemplate = {rwID_PTANKPLUGIN, 0, rpSkygenObjectSetupCB, nullptr, nullptr};

}  // namespace

// ---------------------------------------------------------------- plugin globals

void* PTankOpen(void* instance, RwInt32 offset, RwInt32) {
  auto* g = static_cast<rpPTankGlobals*>(custom_calloc(1, sizeof(rpPTankGlobals), 0x3012F, "rpptank", 0));
  if (!g) return nullptr;
  *reinterpret_cast<rpPTankGlobals**>(static_cast<RwUInt8*>(instance) + offset) = g;
  g->genObjPipe = rpSkyGenCreatePS2AllObjPipeline();
  return instance;
}

void* PTankClose(void* instance, RwInt32 offset, RwInt32) {
  auto*& g = *reinterpret_cast<rpPTankGlobals**>(static_cast<RwUInt8*>(instance) + offset);
  if (!g) return instance;
  for (RxPipeline* p : {g->gen2DObjPipe, g->gen2DMatPipe, g->gen3DObjPipe, g->gen3DMatPipe, g->genObjPipe, g->fastPipe})
    if (p) _rxPipelineDestroy(p);
  custom_free(g);
  g = nullptr;
  return instance;
}

RxPipeline* rpSkyGenCreatePS2AllObjPipeline() { return RpPDSSkyObjPipeCreate(&genObjTemplate); }

RwBool rpSkygenObjectSetupCB(RxPS2AllPipeState* s, RwMatrix** transform) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  RpGeometry* g = a->geometry;
  RwCamera* cam = currentCamera();
  if (!g || !g->mesh || !cam) return FALSE;
  s->meshHeader = g->mesh;
  rwPS2AllMeshCache** word = rpGeometryMeshCacheWord(g);
  if (!*word || (*word)->lengthOfMeshesArray != g->mesh->numMeshes) rpObjectGetMeshCacheResize(word, g->mesh->numMeshes);
  s->meshCache = *word;
  s->numMorphTargets = g->numMorphTargets;
  RpAtomicPS2AllObjInstanceTestFunc(a, s);
  // The corners are written in world space: the object transform is the camera's view alone.
  std::memcpy(*transform, &cam->viewMatrix, sizeof(RwMatrix));
  s->transType = RwUInt8(skyTransType & (rxSKYTRANSTYPEFOG | rxSKYTRANSTYPEISO | rxSKYTRANSTYPECULL));
  // The tank's sphere is the geometry's (radius 1 about its frame), not the particles': they may lie
  // anywhere, so the corners are always clipped rather than trusted to the sphere.
  s->transType |= rxSKYTRANSTYPECLIP;
  RpAtomicPS2AllPrimTypeTransTypeSetupFunc(s, 0);
  s->matModulate = (g->flags & rpGEOMETRYMODULATEMATERIALCOLOR) ? 1 : 0;
  RpAtomicPS2AllLightingSetupFunc(s);
  return TRUE;
}

// ---------------------------------------------------------------- allocation and path

RwUInt32 _rpPTankSkyArraySize(RwInt32 count, RwUInt32 flags) {
  u64 bytes = 0;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
    if (!(flags & rpPTankKindFlag[k])) continue;
    u64 b = u64(u32(count)) * u64(ClusterStride[k]);
    if (k == 3 || k == 4) b += 64;  // size and colour carry 64 bytes beyond their particles
    bytes += (b + 15) & ~u64(15);
  }
  return bytes > 0x10000000u ? 0xFFFFFFFFu : RwUInt32(bytes);
}

void* rpSkyAlloc(RpPTankData* d, RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags) {
  // A clone tank forced onto the generic path would have no way to be drawn.
  if ((platFlags & rpPTANKSKYFLAGCLONE) && (platFlags & rpPTANKSKYFLAGGENERIC)) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  d->format.numClusters = countKinds(dataFlags);
  // Every tank takes the generic path for now (its buffers are the console's array or structure
  // layout); the fast buffers belong to the vector-unit paths.
  u64 memory = 0;
  if (dataFlags & rpPTANKDFLAGSTRUCTURE) {
    const RwInt32 size = structureSize(dataFlags, nullptr);
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
      if (dataFlags & rpPTankKindFlag[k]) d->clusters[k].stride = size;
    d->format.stride = size;
    memory = u64(u32(maxPCount)) * u64(u32(size));
  } else {
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
      if (dataFlags & rpPTankKindFlag[k]) d->clusters[k].stride = ClusterStride[k];
    d->format.stride = 0;
    memory = _rpPTankSkyArraySize(maxPCount, dataFlags);
  }
  if (platFlags & rpPTANKSKYFLAGNODATA) memory = 0;
  if (memory > 0x10000000u) return nullptr;
  const u64 bytes = u64(kRecordBytes) + 16 + memory;
  auto* block = static_cast<RwUInt8*>(custom_calloc(1, u32(bytes), 0x3012F, "rpptank", 0));
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  auto* rec = reinterpret_cast<RpPTankSkyRecord*>(block);
  rec->fast = 0;
  rec->lastBuffer = (platFlags & rpPTANKSKYFLAGDOUBLEBUFFER) ? 1 : 0;
  rec->doubleBuffered = rec->lastBuffer;
  rec->test = 14;
  rec->platFlag1 = (platFlags & rpPTANKSKYFLAGFAST) ? 1 : 0;
  rec->clone = (platFlags & rpPTANKSKYFLAGCLONE) ? 1 : 0;
  d->userData = rec;
  return block;
}

void _rpPTankSkySetData(RpAtomic* a, RwUInt8* first) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  RpPTankData* d = &t->publicData;
  const RwUInt32 flags = d->format.dataFlags;
  const RwInt32 n = t->maxPCount;
  if (flags & rpPTANKDFLAGSTRUCTURE) {
    RwInt32 offsets[rpPTANKKINDS] = {};
    const RwInt32 size = structureSize(flags, offsets);
    for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
      if (flags & rpPTankKindFlag[k]) d->clusters[k] = {first + offsets[k], size};
    return;
  }
  RwUInt8* at = first;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
    if (!(flags & rpPTankKindFlag[k])) continue;
    d->clusters[k] = {at, ClusterStride[k]};
    size_t b = size_t(n) * size_t(ClusterStride[k]);
    if (k == 3 || k == 4) b += 64;
    at += (b + 15) & ~size_t(15);
  }
}

RwBool rpSkyCreate(RpAtomic* a, RpPTankData* d, RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags) {
  // The generic geometry addresses its vertices with 16-bit indices: four a particle.
  if (maxPCount > rpPTANKGENMAXPARTICLES) {
    rwErrorRecord(E_RW_BADPARAM);
    return FALSE;
  }
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  if (!(platFlags & rpPTANKSKYFLAGNODATA)) {
    auto* base = static_cast<RwUInt8*>(t->rawdata) + kRecordBytes;
    base = reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(base) + 15) & ~uintptr_t(15));
    _rpPTankSkySetData(a, base);
  }
  if (!_rpPTankGenCreate(a, maxPCount, dataFlags)) return FALSE;
  rpPTankGlobals* g = _rpPTankGlobals();
  a->pipeline = g ? g->genObjPipe : nullptr;
  t->cb.render = _rpPTankGENRenderCallBack;
  (void)d;
  return TRUE;
}

RwBool RpPTankAtomicSkySwapFrames(RpAtomic* a) {
  RpPTankSkyRecord* r = skyRecord(a);
  if (!r || !r->fast) return TRUE;
  return TRUE;
}

RwUInt8* RpPTankAtomicSkyGetPreviousBuffer(RpAtomic* a, RwUInt32 dataFlag) {
  RpPTankData* d = &RpPTankAtomicGetExt(a)->publicData;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
    if (rpPTankKindFlag[k] == dataFlag) return d->clusters[k].data;
  return nullptr;
}

void _rpPTankSkyWaitForDispatch(RpAtomic*) {}
void _rpPTankSkyDestroy(RpAtomic*) {}

// ---------------------------------------------------------------- generic geometry

RwBool _rpPTankGenCreate(RpAtomic* a, RwInt32 maxPCount, RwUInt32 dataFlags) {
  const bool normals = dataFlags & rpPTANKDFLAGNORMAL;
  const bool colour = dataFlags & (rpPTANKDFLAGCOLOR | rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGCNSVTXCOLOR);
  const RwUInt32 format = !normals ? 14u : colour ? 126u : 118u;
  RpGeometry* g = RpGeometryCreate(4 * maxPCount, 2 * maxPCount, format);
  if (!g) return FALSE;
  RpMaterial* m = RpMaterialCreate();
  if (!m) {
    RpGeometryDestroy(g);
    return FALSE;
  }
  m->surfaceProps.ambient = 0.3f;
  m->surfaceProps.specular = 1.0f;
  m->surfaceProps.diffuse = 1.0f;
  for (RwInt32 p = 0; p < maxPCount; ++p) {
    const RwUInt16 v = RwUInt16(4 * p);
    RpTriangle* t = &g->triangles[2 * p];
    RpGeometryTriangleSetVertexIndices(g, t, RwUInt16(v + 2), RwUInt16(v + 1), v);
    RpGeometryTriangleSetVertexIndices(g, t + 1, RwUInt16(v + 3), RwUInt16(v + 2), v);
    if (!RpGeometryTriangleSetMaterial(g, t, m) || !RpGeometryTriangleSetMaterial(g, t + 1, m)) {
      RpMaterialDestroy(m);
      RpGeometryDestroy(g);
      return FALSE;
    }
  }
  RpMaterialDestroy(m);
  RpMorphTarget* mt = &g->morphTarget[0];
  static const RwTexCoords corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (RwInt32 i = 0; i < 4 * maxPCount; ++i) {
    if (mt->verts) mt->verts[i] = {0, 0, 0};
    if (g->texCoords[0]) g->texCoords[0][i] = corners[i & 3];
    if (g->preLitLum) g->preLitLum[i] = {0, 0, 0, 255};
    if (mt->normals) mt->normals[i] = {1, 0, 0};
  }
  RwSphere sphere;
  RpMorphTargetCalcBoundingSphere(mt, &sphere);
  sphere.radius = 1.0f;
  mt->boundingSphere = sphere;
  if (!RpGeometryUnlock(g)) {
    RpGeometryDestroy(g);
    return FALSE;
  }
  RpAtomicSetGeometry(a, g, 0);
  RpGeometryDestroy(g);
  _rpPTankGENInstanceSelectCB(a);
  return TRUE;
}

void _rpPTankGENInstanceSelectCB(RpAtomic* a) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  const RwUInt32 f = t->publicData.format.dataFlags;
  RpPTankInstanceSlots& s = t->insSlots;
  const bool cc = f & rpPTANKDFLAGUSECENTER;
  s.setup = rpPTankGENInsSetup;
  s.ending = rpPTankGENInsEnding;
  if (f & rpPTANKDFLAGMATRIX)
    s.position = cc ? rpPTankGENInsPosCCPM : rpPTankGENInsPosNCPM;
  else if ((f & rpPTANKDFLAGCNSMATRIX) || !(f & (rpPTANKDFLAG2DROTATE | rpPTANKDFLAGSIZE)))
    s.position = cc ? rpPTankGENInsPosCCCSNR : rpPTankGENInsPosNCCSNR;
  else if ((f & rpPTANKDFLAG2DROTATE) && !(f & rpPTANKDFLAGSIZE))
    s.position = cc ? rpPTankGENInsPosCCCSPR : rpPTankGENInsPosNCCSPR;
  else if (f & rpPTANKDFLAG2DROTATE)
    s.position = cc ? rpPTankGENInsPosCCPSPR : rpPTankGENInsPosNCPSPR;
  else
    s.position = cc ? rpPTankGENInsPosCCPSNR : rpPTankGENInsPosNCPSNR;
  if (f & rpPTANKDFLAGVTX2TEXCOORDS)
    s.uv = rpPTankGENInsUV2;
  else if (f & rpPTANKDFLAGVTX4TEXCOORDS)
    s.uv = rpPTankGENInsUV4;
  else if (f & rpPTANKDFLAGCNSVTX2TEXCOORDS)
    s.uv = rpPTankGENInsUV2C;
  else if (f & rpPTANKDFLAGCNSVTX4TEXCOORDS)
    s.uv = rpPTankGENInsUV4C;
  else
    s.uv = nullptr;
  if (f & rpPTANKDFLAGCOLOR)
    s.color = rpPTankGENInsColorPP;
  else if (f & rpPTANKDFLAGVTXCOLOR)
    s.color = rpPTankGENInsColorPV;
  else if (!(f & rpPTANKDFLAGCNSVTXCOLOR))
    s.color = rpPTankGENInsColorPPC;
  else
    s.color = rpPTankGENInsColorPVC;
  s.normals = (f & rpPTANKDFLAGNORMAL) ? rpPTankGENInsNormals : nullptr;
}

// ---------------------------------------------------------------- instancing

RwBool _rpPTankGENInstance(RpAtomic* a, RpPTankData* d, RwInt32 count, RwUInt32 instFlags) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  const RwInt32 active = count;
  // A constant reaches every vertex, the unused particles' too; positions stay those of the active
  // particles, so the unused quads keep lying out of sight.
  if (instFlags & rpPTANKDFLAGCONSTANTTWINS) count = t->maxPCount;
  RpPTankInstanceContext ctx;
  std::memset(&ctx, 0, sizeof ctx);
  const RpPTankInstanceSlots& s = t->insSlots;
  if (s.setup) s.setup(&ctx, a, d, active, instFlags);
  if (s.position && ctx.positionOut) s.position(ctx.positionOut, ctx.positionStride, &ctx.right, &ctx.up, active, d);
  if (s.uv && ctx.uvOut) s.uv(ctx.uvOut, ctx.uvStride, count, d);
  if (s.color && ctx.colorOut) s.color(ctx.colorOut, ctx.colorStride, count, d);
  if (s.normals && ctx.normalsOut) s.normals(ctx.normalsOut, ctx.normalsStride, count, d);
  if (s.ending) s.ending(&ctx, a);
  return TRUE;
}

void rpPTankGENInsSetup(RpPTankInstanceContext* ctx, RpAtomic* a, RpPTankData* d, RwInt32 count, RwUInt32 flags) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  RpGeometry* g = a->geometry;
  RwV3d* verts = g->morphTarget[0].verts;
  RwUInt16 lock = 0x02;
  if (flags & rpPTANKIFLAGACTNUMCHG)
    for (RwInt32 i = 4 * count; i < 4 * t->maxPCount; ++i) verts[i] = {-666.0f, -666.0f, -666.0f};
  RwV3d right{1, 0, 0}, up{0, 1, 0};
  if (RwCamera* cam = currentCamera())
    if (RwFrame* f = RwCameraGetFrame(cam)) {
      const RwMatrix* ltm = RwFrameGetLTM(f);
      right = ltm->right;
      up = ltm->up;
    }
  const RwV3d x{-right.x, -right.y, -right.z};
  const RwUInt32 df = d->format.dataFlags;
  if (df & rpPTANKDFLAGCNSMATRIX) {
    ctx->right = d->cMatrix.right;
    ctx->up = d->cMatrix.up;
  } else if (df & rpPTANKDFLAGCNS2DROTATE) {
    const RwReal c = std::cos(d->cRotate), s = std::sin(d->cRotate);
    ctx->right = {c * x.x - s * up.x, c * x.y - s * up.y, c * x.z - s * up.z};
    ctx->up = {s * x.x + c * up.x, s * x.y + c * up.y, s * x.z + c * up.z};
  } else {
    ctx->right = x;
    ctx->up = up;
  }
  ctx->instPositions = 1;
  ctx->instColors = (flags & (rpPTANKDFLAGCOLOR | rpPTANKIFLAGCNSCOLOR | rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGCNSVTXCOLOR)) ? 1 : 0;
  ctx->instUVs = (flags & (rpPTANKDFLAGVTX2TEXCOORDS | rpPTANKDFLAGVTX4TEXCOORDS | rpPTANKDFLAGCNSVTX2TEXCOORDS |
                           rpPTANKDFLAGCNSVTX4TEXCOORDS))
                     ? 1
                     : 0;
  ctx->instNormals = (flags & rpPTANKDFLAGNORMAL) ? 1 : 0;
  ctx->positionOut = reinterpret_cast<RwUInt8*>(verts);
  ctx->positionStride = 12;
  if (ctx->instColors && g->preLitLum) {
    ctx->colorOut = reinterpret_cast<RwUInt8*>(g->preLitLum);
    ctx->colorStride = 4;
    lock |= 0x08;
  }
  if (ctx->instUVs && g->texCoords[0]) {
    ctx->uvOut = reinterpret_cast<RwUInt8*>(g->texCoords[0]);
    ctx->uvStride = 8;
    lock |= 0x10;
  }
  if (ctx->instNormals && g->morphTarget[0].normals) {
    ctx->normalsOut = reinterpret_cast<RwUInt8*>(g->morphTarget[0].normals);
    ctx->normalsStride = 12;
    lock |= 0x04;
  }
  RpGeometryLock(g, lock);
}

void rpPTankGENInsEnding(RpPTankInstanceContext*, RpAtomic* a) { RpGeometryUnlock(a->geometry); }

RwBool _rpPTankGENRenderCallBack(RpAtomic* a, RpPTankData* d, RwInt32) {
  void* src = nullptr;
  void* dst = nullptr;
  RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
  RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
  if (!d->vertexAlphaBlend) return TRUE;
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(intptr_t(d->dstBlend)));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(intptr_t(d->srcBlend)));
  RpPTankAtomicGetExt(a)->defaultRenderCB(a);
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, dst);
  RwRenderStateSet(rwRENDERSTATESRCBLEND, src);
  return FALSE;
}

// ---------------------------------------------------------------- instancers

namespace {

inline RwV3d add3(RwV3d a, RwV3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline RwV3d sub3(RwV3d a, RwV3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline RwV3d scale3(RwV3d a, RwReal s) { return {a.x * s, a.y * s, a.z * s}; }

void put(RwUInt8* dst, RwInt32 stride, RwInt32 i, RwV3d v) { std::memcpy(dst + size_t(stride) * size_t(i), &v, 12); }

template <bool kCentre, bool kSize, bool kRotate>
void positions(RwUInt8* dst, RwInt32 stride, const RwV3d* X, const RwV3d* Y, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& pos = d->clusters[0];
  const RpPTankLockStruct& size = d->clusters[3];
  const RpPTankLockStruct& rot = d->clusters[6];
  if (!pos.data || (kSize && !size.data) || (kRotate && !rot.data)) return;
  for (RwInt32 p = 0; p < count; ++p) {
    RwV3d P;
    std::memcpy(&P, pos.data + size_t(pos.stride) * size_t(p), 12);
    RwV3d x = *X, y = *Y;
    if constexpr (kRotate) {
      RwReal angle;
      std::memcpy(&angle, rot.data + size_t(rot.stride) * size_t(p), 4);
      const RwReal c = std::cos(angle), s = std::sin(angle);
      x = sub3(scale3(*X, c), scale3(*Y, s));
      y = add3(scale3(*X, s), scale3(*Y, c));
    }
    RwV2d wh = d->cSize;
    if constexpr (kSize) std::memcpy(&wh, size.data + size_t(size.stride) * size_t(p), 8);
    const RwReal hx = 0.5f * wh.x, hy = 0.5f * wh.y;
    RwV3d O{0, 0, 0};
    if constexpr (kCentre) O = add3(scale3(x, d->cCenter.x), scale3(y, d->cCenter.y));
    const RwV3d c = add3(P, O);
    const RwV3d ax = scale3(x, hx), ay = scale3(y, hy);
    put(dst, stride, 4 * p + 0, sub3(sub3(c, ax), ay));
    put(dst, stride, 4 * p + 1, sub3(add3(c, ax), ay));
    put(dst, stride, 4 * p + 2, add3(add3(c, ax), ay));
    put(dst, stride, 4 * p + 3, add3(sub3(c, ax), ay));
  }
}

template <bool kCentre>
void matrices(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& mtx = d->clusters[1];
  if (!mtx.data) return;
  for (RwInt32 p = 0; p < count; ++p) {
    RwMatrix m;
    std::memcpy(&m, mtx.data + size_t(mtx.stride) * size_t(p), sizeof m);
    RwV3d O{0, 0, 0};
    if constexpr (kCentre) O = add3(scale3(m.right, d->cCenter.x), scale3(m.up, d->cCenter.y));
    const RwV3d c = add3(m.pos, O);
    const RwV3d rmu = scale3(sub3(m.right, m.up), 0.5f), rpu = scale3(add3(m.right, m.up), 0.5f);
    put(dst, stride, 4 * p + 0, add3(c, rmu));
    put(dst, stride, 4 * p + 1, sub3(c, rpu));
    put(dst, stride, 4 * p + 2, sub3(c, rmu));
    put(dst, stride, 4 * p + 3, add3(c, rpu));
  }
}

void uvPair(RwUInt8* dst, RwInt32 stride, RwInt32 p, const RwTexCoords& a, const RwTexCoords& b) {
  const RwTexCoords c[4] = {{a.u, b.v}, {b.u, b.v}, {b.u, a.v}, {a.u, a.v}};
  for (RwInt32 k = 0; k < 4; ++k) std::memcpy(dst + size_t(stride) * size_t(4 * p + k), &c[k], 8);
}

}  // namespace

#define VOST_POS(name, c, s, r)                                                                                 \
  void rpPTankGENInsPos##name(RwUInt8* dst, RwInt32 stride, const RwV3d* x, const RwV3d* y, RwInt32 count, \
                              RpPTankData* d) {                                                           \
    positions<c, s, r>(dst, stride, x, y, count, d);                                                      \
  }
VOST_POS(NCCSNR, false, false, false)
VOST_POS(CCCSNR, true, false, false)
VOST_POS(NCCSPR, false, false, true)
VOST_POS(CCCSPR, true, false, true)
VOST_POS(NCPSNR, false, true, false)
VOST_POS(CCPSNR, true, true, false)
VOST_POS(NCPSPR, false, true, true)
VOST_POS(CCPSPR, true, true, true)
#undef VOST_POS

void rpPTankGENInsPosNCPM(RwUInt8* dst, RwInt32 stride, const RwV3d*, const RwV3d*, RwInt32 count, RpPTankData* d) {
  matrices<false>(dst, stride, count, d);
}
void rpPTankGENInsPosCCPM(RwUInt8* dst, RwInt32 stride, const RwV3d*, const RwV3d*, RwInt32 count, RpPTankData* d) {
  matrices<true>(dst, stride, count, d);
}

void rpPTankGENInsUV2(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& uv = d->clusters[7];
  if (!uv.data) return;
  for (RwInt32 p = 0; p < count; ++p) {
    RwTexCoords ab[2];
    std::memcpy(ab, uv.data + size_t(uv.stride) * size_t(p), 16);
    uvPair(dst, stride, p, ab[0], ab[1]);
  }
}
void rpPTankGENInsUV4(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& uv = d->clusters[8];
  if (!uv.data) return;
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k)
      std::memcpy(dst + size_t(stride) * size_t(4 * p + k), uv.data + size_t(uv.stride) * size_t(p) + 8 * k, 8);
}
void rpPTankGENInsUV2C(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  for (RwInt32 p = 0; p < count; ++p) uvPair(dst, stride, p, d->cUV[0], d->cUV[1]);
}
void rpPTankGENInsUV4C(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k) std::memcpy(dst + size_t(stride) * size_t(4 * p + k), &d->cUV[k], 8);
}
void rpPTankGENInsColorPP(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& c = d->clusters[4];
  if (!c.data) return;
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k)
      std::memcpy(dst + size_t(stride) * size_t(4 * p + k), c.data + size_t(c.stride) * size_t(p), 4);
}
void rpPTankGENInsColorPV(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& c = d->clusters[5];
  if (!c.data) return;
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k)
      std::memcpy(dst + size_t(stride) * size_t(4 * p + k), c.data + size_t(c.stride) * size_t(p) + 4 * k, 4);
}
void rpPTankGENInsColorPPC(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  for (RwInt32 i = 0; i < 4 * count; ++i) std::memcpy(dst + size_t(stride) * size_t(i), &d->cColor, 4);
}
void rpPTankGENInsColorPVC(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  for (RwInt32 i = 0; i < 4 * count; ++i) std::memcpy(dst + size_t(stride) * size_t(i), &d->cVtxColor[i & 3], 4);
}
void rpPTankGENInsNormals(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& n = d->clusters[2];
  if (!n.data) return;
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k)
      std::memcpy(dst + size_t(stride) * size_t(4 * p + k), n.data + size_t(n.stride) * size_t(p), 12);
}

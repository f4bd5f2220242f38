// The tank's generic path: its geometry of two triangles a particle, the instancing driver and the
// instancers that write the corners, and the object pipeline that draws it.
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/ps2all.h"
#include "engine/ps2/ps2allcb.h"
#include "engine/ps2/skydevice.h"
#include "particles/rpptank.h"

namespace {

// Draws particles as camera-facing or matrix-placed quads through ordinary geometry. Creation
// builds four vertices and two triangles for each possible particle, then picks one instancer per
// vertex attribute from the tank's data flags. Instancing runs setup, which works out the axes,
// parks unused quads and locks the geometry, then the chosen instancers, then the ending, which
// unlocks it. A context carries output pointers between these steps, and a null pointer or slot
// means that attribute is left as it was. The object pipeline draws the world-space result with
// the camera's view as its only transform.
RwCamera* currentCamera() { return static_cast<RwCamera*>(RWSRCGLOBAL(curCamera)); }

RpPDSSkyObjTemplate genObjTemplate = {rwID_PTANKPLUGIN, 0, rpSkygenObjectSetupCB, nullptr, nullptr};

}  // namespace

// ---------------------------------------------------------------- object pipeline

RxPipeline* rpSkyGenCreatePS2AllObjPipeline() { return RpPDSSkyObjPipeCreate(&genObjTemplate); }

RwBool rpSkygenObjectSetupCB(RxPS2AllPipeState* s, RwMatrix** transform) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  RpGeometry* g = a->geometry;
  RwCamera* cam = currentCamera();
  // Leaves with FALSE before any pipeline state is changed.
  if (!g || !g->mesh || !cam) return FALSE;
  s->meshHeader = g->mesh;
  rwPS2AllMeshCache** word = rpGeometryMeshCacheWord(g);
  // The cache is sized by mesh count, so it is renewed when absent or when the count differs. The
  // pointer is read back afterwards because the resize works through its address.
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

// ---------------------------------------------------------------- generic geometry

RwBool _rpPTankGenCreate(RpAtomic* a, RwInt32 maxPCount, RwUInt32 dataFlags) {
  const bool normals = dataFlags & rpPTANKDFLAGNORMAL;
  const bool colour = dataFlags & (rpPTANKDFLAGCOLOR | rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGCNSVTXCOLOR);
  // RenderWare geometry flags: 14 is positions, texture coordinates and prelit colours; 118 swaps
  // the colours for normals, lighting and material modulation; 126 has both. Without normals the
  // prelit colours are thus present whatever the colour flags say.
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
    // Vertex indices are 16 bits wide, which covers 16384 particles. Particle 3 starts at vertex
    // 12 and gets triangles 14, 13, 12 and 15, 14, 12, sharing the edge from 12 to 14.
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
  // The triangles keep the material alive through the geometry, so the creating reference can go.
  RpMaterialDestroy(m);
  RpMorphTarget* mt = &g->morphTarget[0];
  // These coordinates stay in force for a tank with no texture coordinate flags, as no instancer
  // then overwrites them.
  static const RwTexCoords corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (RwInt32 i = 0; i < 4 * maxPCount; ++i) {
    // Which arrays exist depends on the format: there are no normals with 14 and no prelit colours
    // with 118.
    if (mt->verts) mt->verts[i] = {0, 0, 0};
    if (g->texCoords[0]) g->texCoords[0][i] = corners[i & 3];
    if (g->preLitLum) g->preLitLum[i] = {0, 0, 0, 255};
    if (mt->normals) mt->normals[i] = {1, 0, 0};
  }
  RwSphere sphere;
  RpMorphTargetCalcBoundingSphere(mt, &sphere);
  // With every vertex at the origin the computed radius is zero, so it is replaced by 1.
  sphere.radius = 1.0f;
  mt->boundingSphere = sphere;
  if (!RpGeometryUnlock(g)) {
    RpGeometryDestroy(g);
    return FALSE;
  }
  // The atomic takes its own reference, after which the local one is released.
  RpAtomicSetGeometry(a, g, 0);
  RpGeometryDestroy(g);
  // Reads the data format from the tank's extension, so the flags must be set by now.
  _rpPTankGENInstanceSelectCB(a);
  return TRUE;
}

void _rpPTankGENInstanceSelectCB(RpAtomic* a) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  const RwUInt32 f = t->publicData.format.dataFlags;
  RpPTankInstanceSlots& s = t->insSlots;
  // Position choice runs by precedence. Per-particle matrices win over everything, then a constant
  // matrix, which also sets aside per-particle sizes and rotations. Only after these do the size
  // and rotation flags pick the instancer, each in a form with and without the centre offset.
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
  // Per-particle coordinates win over constant ones, and within each kind the two-coordinate form
  // wins over the four-coordinate one.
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
  // This slot is always filled: with no colour flag at all, the tank's single constant colour is
  // used.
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
  // Zeroing makes each output pointer null until setup fills it, and the tests below rely on that.
  std::memset(&ctx, 0, sizeof ctx);
  const RpPTankInstanceSlots& s = t->insSlots;
  // Setup must come first, since it locks the geometry and fills the context, and the ending last,
  // since it unlocks. Positions take the active count, while the other instancers take the count
  // that may have been raised to the maximum.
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
  // The mask names the arrays about to change. Positions are always in it; adding colours (0x08)
  // and texture coordinates (0x10) gives 0x1A.
  RwUInt16 lock = 0x02;
  // When the active count changes, the corners of unused particles collapse to one point and cover
  // no area. With 7 active of 10, vertices 28 to 39 are moved.
  if (flags & rpPTANKIFLAGACTNUMCHG)
    for (RwInt32 i = 4 * count; i < 4 * t->maxPCount; ++i) verts[i] = {-666.0f, -666.0f, -666.0f};
  // World axes stand in when there is no current camera or it has no frame.
  RwV3d right{1, 0, 0}, up{0, 1, 0};
  if (RwCamera* cam = currentCamera())
    if (RwFrame* f = RwCameraGetFrame(cam)) {
      const RwMatrix* ltm = RwFrameGetLTM(f);
      right = ltm->right;
      up = ltm->up;
    }
  // A RenderWare camera's right axis points to the left of the screen, so its negative runs
  // rightwards.
  const RwV3d x{-right.x, -right.y, -right.z};
  const RwUInt32 df = d->format.dataFlags;
  // Only the axes of the constant matrix are used; each particle's position still comes from its
  // own cluster.
  if (df & rpPTANKDFLAGCNSMATRIX) {
    ctx->right = d->cMatrix.right;
    ctx->up = d->cMatrix.up;
  } else if (df & rpPTANKDFLAGCNS2DROTATE) {
    // Turns both axes in the quad's plane, with the angle in radians. At a quarter turn the right
    // axis becomes minus up and the up axis becomes the old right.
    const RwReal c = std::cos(d->cRotate), s = std::sin(d->cRotate);
    ctx->right = {c * x.x - s * up.x, c * x.y - s * up.y, c * x.z - s * up.z};
    ctx->up = {s * x.x + c * up.x, s * x.y + c * up.y, s * x.z + c * up.z};
  } else {
    ctx->right = x;
    ctx->up = up;
  }
  // Positions are rewritten on each call, whatever the flags, because the world-space corners
  // depend on the camera's axes.
  ctx->instPositions = 1;
  ctx->instColors = (flags & (rpPTANKDFLAGCOLOR | rpPTANKIFLAGCNSCOLOR | rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGCNSVTXCOLOR)) ? 1 : 0;
  ctx->instUVs = (flags & (rpPTANKDFLAGVTX2TEXCOORDS | rpPTANKDFLAGVTX4TEXCOORDS | rpPTANKDFLAGCNSVTX2TEXCOORDS |
                           rpPTANKDFLAGCNSVTX4TEXCOORDS))
                     ? 1
                     : 0;
  ctx->instNormals = (flags & rpPTANKDFLAGNORMAL) ? 1 : 0;
  ctx->positionOut = reinterpret_cast<RwUInt8*>(verts);
  ctx->positionStride = 12;
  // Both tests matter: the attribute must have changed, and the geometry must have an array for
  // it. Otherwise the output stays null and the instancer is skipped.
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
  // Must come before any instancer writes; the ending callback is its counterpart.
  RpGeometryLock(g, lock);
}

void rpPTankGENInsEnding(RpPTankInstanceContext*, RpAtomic* a) { RpGeometryUnlock(a->geometry); }

RwBool _rpPTankGENRenderCallBack(RpAtomic* a, RpPTankData* d, RwInt32) {
  void* src = nullptr;
  void* dst = nullptr;
  RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
  RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
  // TRUE means nothing has been drawn here; the blended case below draws for itself and returns
  // FALSE.
  if (!d->vertexAlphaBlend) return TRUE;
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(intptr_t(d->dstBlend)));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(intptr_t(d->srcBlend)));
  // The draw has to happen between setting and restoring the blend functions, which is why it is
  // called from here.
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

// Copies bytes instead of assigning through a pointer, so any stride or alignment works.
void put(RwUInt8* dst, RwInt32 stride, RwInt32 i, RwV3d v) { std::memcpy(dst + size_t(stride) * size_t(i), &v, 12); }

template <bool kCentre, bool kSize, bool kRotate>
void positions(RwUInt8* dst, RwInt32 stride, const RwV3d* X, const RwV3d* Y, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& pos = d->clusters[0];
  const RpPTankLockStruct& size = d->clusters[3];
  const RpPTankLockStruct& rot = d->clusters[6];
  // A missing cluster that this variant needs leaves the vertices as they were.
  if (!pos.data || (kSize && !size.data) || (kRotate && !rot.data)) return;
  for (RwInt32 p = 0; p < count; ++p) {
    RwV3d P;
    std::memcpy(&P, pos.data + size_t(pos.stride) * size_t(p), 12);
    RwV3d x = *X, y = *Y;
    if constexpr (kRotate) {
      RwReal angle;
      std::memcpy(&angle, rot.data + size_t(rot.stride) * size_t(p), 4);
      const RwReal c = std::cos(angle), s = std::sin(angle);
      // Both new axes are computed from the unrotated pair; using the new x for y would skew the
      // quad.
      x = sub3(scale3(*X, c), scale3(*Y, s));
      y = add3(scale3(*X, s), scale3(*Y, c));
    }
    // The constant size serves unless this variant reads one for each particle.
    RwV2d wh = d->cSize;
    if constexpr (kSize) std::memcpy(&wh, size.data + size_t(size.stride) * size_t(p), 8);
    const RwReal hx = 0.5f * wh.x, hy = 0.5f * wh.y;
    RwV3d O{0, 0, 0};
    // The centre offset follows the particle's rotated axes and is in world units, not scaled by
    // the size.
    if constexpr (kCentre) O = add3(scale3(x, d->cCenter.x), scale3(y, d->cCenter.y));
    const RwV3d c = add3(P, O);
    const RwV3d ax = scale3(x, hx), ay = scale3(y, hy);
    // Corners run round the quad from minus x, minus y. A particle at (10, 0) with size 4 by 2 and
    // unrotated axes gets (8, -1), (12, -1), (12, 1) and (8, 1), in the order the triangles
    // expect.
    put(dst, stride, 4 * p + 0, sub3(sub3(c, ax), ay));
    put(dst, stride, 4 * p + 1, sub3(add3(c, ax), ay));
    put(dst, stride, 4 * p + 2, add3(add3(c, ax), ay));
    put(dst, stride, 4 * p + 3, add3(sub3(c, ax), ay));
  }
}

// Size comes from the matrix itself, as the lengths of right and up are the quad's full edges; the
// tank's constant size is not read.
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
    // Half the difference and half the sum of the axes reach all four corners. Corner 0 lies on
    // the plus right side, the mirror of the other variants, whose default x is the camera's
    // negated right. A matrix with the camera's axes thus gives the same corners as a unit-sized
    // particle.
    const RwV3d rmu = scale3(sub3(m.right, m.up), 0.5f), rpu = scale3(add3(m.right, m.up), 0.5f);
    put(dst, stride, 4 * p + 0, add3(c, rmu));
    put(dst, stride, 4 * p + 1, sub3(c, rpu));
    put(dst, stride, 4 * p + 2, sub3(c, rmu));
    put(dst, stride, 4 * p + 3, add3(c, rpu));
  }
}

void uvPair(RwUInt8* dst, RwInt32 stride, RwInt32 p, const RwTexCoords& a, const RwTexCoords& b) {
  // The two coordinates are opposite corners of a rectangle. With a = (0, 0) and b = (1, 1), the
  // four vertices get (0, 1), (1, 1), (1, 0) and (0, 0).
  const RwTexCoords c[4] = {{a.u, b.v}, {b.u, b.v}, {b.u, a.v}, {a.u, a.v}};
  for (RwInt32 k = 0; k < 4; ++k) std::memcpy(dst + size_t(stride) * size_t(4 * p + k), &c[k], 8);
}

}  // namespace

// The three switches are, in order, the centre offset, per-particle size and per-particle
// rotation. Each use makes a plain function with the signature the position slot needs.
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

// Reads 16 bytes per particle. The count can be the tank's maximum and not just the active
// particles, so the cluster must have entries for all of them; the same holds for the other
// cluster readers below.
void rpPTankGENInsUV2(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& uv = d->clusters[7];
  if (!uv.data) return;
  for (RwInt32 p = 0; p < count; ++p) {
    RwTexCoords ab[2];
    std::memcpy(ab, uv.data + size_t(uv.stride) * size_t(p), 16);
    uvPair(dst, stride, p, ab[0], ab[1]);
  }
}
// The 32 bytes of each particle are already in vertex order and are copied without rearranging.
void rpPTankGENInsUV4(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& uv = d->clusters[8];
  if (!uv.data) return;
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k)
      std::memcpy(dst + size_t(stride) * size_t(4 * p + k), uv.data + size_t(uv.stride) * size_t(p) + 8 * k, 8);
}
// Uses the first two entries of the same constant array from which the four-coordinate variant
// takes all four.
void rpPTankGENInsUV2C(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  for (RwInt32 p = 0; p < count; ++p) uvPair(dst, stride, p, d->cUV[0], d->cUV[1]);
}
void rpPTankGENInsUV4C(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k) std::memcpy(dst + size_t(stride) * size_t(4 * p + k), &d->cUV[k], 8);
}
// One colour per particle, repeated on its four corners.
void rpPTankGENInsColorPP(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& c = d->clusters[4];
  if (!c.data) return;
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k)
      std::memcpy(dst + size_t(stride) * size_t(4 * p + k), c.data + size_t(c.stride) * size_t(p), 4);
}
// Four colours per particle, 16 bytes, one for each corner in vertex order.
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
  // The low two bits of the vertex index give the corner, so vertex 6 takes the third colour.
  for (RwInt32 i = 0; i < 4 * count; ++i) std::memcpy(dst + size_t(stride) * size_t(i), &d->cVtxColor[i & 3], 4);
}
// One normal per particle is repeated on its four corners, so the whole quad is lit alike.
void rpPTankGENInsNormals(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* d) {
  const RpPTankLockStruct& n = d->clusters[2];
  if (!n.data) return;
  for (RwInt32 p = 0; p < count; ++p)
    for (RwInt32 k = 0; k < 4; ++k)
      std::memcpy(dst + size_t(stride) * size_t(4 * p + k), n.data + size_t(n.stride) * size_t(p), 12);
}

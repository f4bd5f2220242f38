// Cameras: view matrix, frustum planes and corners, z scale and shift, and the hand-over to the
// device around everything drawn through a camera.
#include "engine/core/rwcamera.h"

#include <cmath>

#include "engine/core/rwengine.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"

namespace {

// Keeps a camera's derived data in step with its settings and frame. Setters that affect the view
// store the value and mark the camera's frame; the sync callback then runs CameraSync, which
// rebuilds view matrix, corners, planes and bounding box from the frame's LTM. The z scale and
// shift are not part of that sync and are recomputed at once by the setters that influence them.
// Begin and end update bracket drawing, set and clear the current camera, and reach the device
// through the standard function table. Cameras come from a free list in the module's globals, so
// the module must be open first.
RwModuleInfo cameraModule;
RwFreeList cameraFreeListSpace;

RwFreeList* cameraFreeList() { return RWMODULEGLOBAL(RwCameraGlobals, cameraModule).cameraFreeList; }

RwBool standard(RwInt32 index, void* out, void* inOut, RwInt32 in) {
  // A slot the device left empty reports FALSE, so the caller fails cleanly instead of calling
  // through null.
  RwStandardFunc f = RWSRCGLOBAL(stdFunc)[index];
  return f ? f(out, inOut, in) : FALSE;
}

RwV3d add(const RwV3d& a, const RwV3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RwV3d sub(const RwV3d& a, const RwV3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RwV3d scale(const RwV3d& a, RwReal s) { return {a.x * s, a.y * s, a.z * s}; }
RwReal dot(const RwV3d& a, const RwV3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RwV3d cross(const RwV3d& a, const RwV3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void setPlane(RwFrustumPlane* p, const RwV3d& n, RwReal distance) {
  p->plane.normal = n;
  p->plane.distance = distance;
  // 1 when the component's sign bit is clear (0.0 counts as positive).
  p->closestX = std::signbit(n.x) ? 0 : 1;
  // The sign bit is tested rather than n.y < 0 because negating a normal turns 0.0 into -0.0:
  // opposite planes then still get complementary flags, 1 and 0.
  p->closestY = std::signbit(n.y) ? 0 : 1;
  p->closestZ = std::signbit(n.z) ? 0 : 1;
  p->pad = 0;
}

RwV3d unit(const RwV3d& v) {
  RwV3d out = v;
  // A zero vector, as a collapsed frustum gives, is returned unchanged and never reaches the
  // normalisation.
  if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) _rwV3dNormalize(&out, &v);
  return out;
}

// Planes 0-3 from the near corners N0-N3 and far corners F0-F3 (shared by both projections).
void buildSidePlanes(RwCamera* c, const RwV3d& A) {
  // Normals point out of the frustum, so a point is outside a plane when its dot product with the
  // normal exceeds the distance. Plane 0 is the far plane, 1 the near, 2 the side towards -right
  // and 3 the side towards +up. Corners must be filled in before this runs.
  const RwV3d* N = &c->frustumCorners[0];
  const RwV3d* F = &c->frustumCorners[4];
  setPlane(&c->frustumPlanes[0], A, dot(F[0], A));
  RwV3d minusA = scale(A, -1.0f);
  setPlane(&c->frustumPlanes[1], minusA, dot(N[0], minusA));
  RwV3d n2 = unit(cross(sub(N[1], F[1]), sub(F[2], F[1])));
  setPlane(&c->frustumPlanes[2], n2, dot(N[1], n2));
  RwV3d n3 = unit(cross(sub(F[0], F[1]), sub(N[1], F[1])));
  setPlane(&c->frustumPlanes[3], n3, dot(N[1], n3));
}

// Without a frame the camera sits at the origin with identity axes. The result may point at the
// caller's own identity matrix, so that must outlive its use.
const RwMatrix* frameMatrix(RwCamera* c, RwMatrix* identity) {
  RwFrame* f = RwCameraGetFrame(c);
  if (f) return RwFrameGetLTM(f);
  RwMatrixSetIdentity(identity);
  return identity;
}

RwCamera* markForSync(RwCamera* c) {
  // The rebuild is driven by the frame, so for a camera without one the new value is just stored.
  if (RwFrame* f = RwCameraGetFrame(c)) RwFrameUpdateObjects(f);
  return c;
}

RwObjectHasFrame* cameraSyncCB(RwObjectHasFrame* object) {
  // The cast relies on the RwObjectHasFrame being the first member of RwCamera.
  CameraSync(reinterpret_cast<RwCamera*>(object));
  return object;
}

}  // namespace

void _rwPipeInitForCamera() {}

void* _rwCameraOpen(void* instance, RwInt32 offset, RwInt32) {
  cameraModule.globalsOffset = offset;
  // The entry size comes from the plugin registry, not sizeof(RwCamera), because plugin data lives
  // in the same block behind the camera.
  RwFreeList* fl =
      RwFreeListCreateAndPreallocateSpace(cameraTKList.sizeOfStruct, 4, 16, 1, &cameraFreeListSpace, 0x40005);
  if (!fl) return nullptr;
  RWPLUGINOFFSET(RwCameraGlobals, instance, offset)->cameraFreeList = fl;
  ++cameraModule.numInstances;
  return instance;
}

void* _rwCameraClose(void* instance, RwInt32 offset, RwInt32) {
  // Taken by reference so that the null below clears the pointer in the instance itself.
  RwFreeList*& fl = RWPLUGINOFFSET(RwCameraGlobals, instance, offset)->cameraFreeList;
  if (fl) RwFreeListDestroy(fl);
  fl = nullptr;
  --cameraModule.numInstances;
  return instance;
}

RwInt32 RwCameraGetPluginOffset(RwUInt32 pluginID) { return _rwPluginRegistryGetPluginOffset(&cameraTKList, pluginID); }

RwCamera* RwCameraGetCurrentCamera() { return static_cast<RwCamera*>(RWSRCGLOBAL(curCamera)); }

// Finds the line that takes depth to device z: zShift + zScale * k, where k is 1/z in perspective
// and z in parallel projection. Near and far must differ, and in perspective neither may be zero,
// or the divisions break down.
RwCamera* CameraUpdateZShiftScale(RwCamera* c) {
  RwReal zn = RWSRCGLOBAL(dOpenDevice).zBufferNear, zf = RWSRCGLOBAL(dOpenDevice).zBufferFar;
  RwReal a, b;
  if (c->projectionType != rwPARALLEL) {
    a = 1.0f / c->nearPlane;
    b = 1.0f / c->farPlane;
  } else {
    a = c->nearPlane;
    b = c->farPlane;
  }
  // Pulls both ends in by 0.01% of the range. The sign of e follows the range, so this also works
  // when the device's far value is the smaller one.
  RwReal e = 0.0001f * (zf - zn);
  RwReal zf2 = zf - e, zn2 = zn + e;
  c->zScale = (zf2 - zn2) / (b - a);
  // Parallel example: device range 0 to 1000, near 1, far 11 give e = 0.1, zScale = 999.8 / 10 =
  // 99.98 and zShift = 0.5 * (1000 - 1199.76) = -99.88, so depth 1 lands on 0.1 and depth 11 on
  // 999.9.
  c->zShift = 0.5f * ((zf2 + zn2) - c->zScale * (b + a));
  return c;
}

RwCamera* RwCameraCreate() {
  auto* c = static_cast<RwCamera*>(RwFreeListAlloc(cameraFreeList(), 0x30005));
  if (!c) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  c->object.object.type = rwCAMERA;
  c->object.object.subType = 0;
  c->object.object.flags = 0;
  c->object.object.privateFlags = 0;
  c->object.object.parent = nullptr;
  rwLLLinkInitialize(&c->object.lFrame);
  c->object.sync = cameraSyncCB;
  c->projectionType = rwPERSPECTIVE;
  c->beginUpdate = CameraBeginUpdate;
  c->endUpdate = CameraEndUpdate;
  // Matrix, planes, corners and box stay zero until the first sync.
  c->viewMatrix = RwMatrix{};
  c->frameBuffer = c->zBuffer = nullptr;
  c->viewWindow = {1.0f, 1.0f};
  c->recipViewWindow = {1.0f, 1.0f};
  c->viewOffset = {0.0f, 0.0f};
  c->nearPlane = 0.05f;
  c->farPlane = 10.0f;
  c->fogPlane = 5.0f;
  for (auto& p : c->frustumPlanes) p = RwFrustumPlane{};
  c->frustumBoundBox = RwBBox{};
  for (auto& v : c->frustumCorners) v = RwV3d{};
  // Needs the projection type and both clip planes set above, and reads the device's z range.
  CameraUpdateZShiftScale(c);
  // Plugins are initialised last, so their constructors see a camera with its defaults in place.
  _rwPluginRegistryInitObject(&cameraTKList, c);
  return c;
}

RwBool RwCameraDestroy(RwCamera* c) {
  // Plugin data is torn down first, while the camera still has its frame and fields. The frame and
  // z buffer rasters are not released here; they remain the caller's.
  _rwPluginRegistryDeInitObject(&cameraTKList, c);
  _rwObjectHasFrameSetFrame(c, nullptr);
  // Prevents the global from pointing at a block that goes back to the free list.
  if (RWSRCGLOBAL(curCamera) == c) RWSRCGLOBAL(curCamera) = nullptr;
  RwFreeListFree(cameraFreeList(), c);
  return TRUE;
}

RwCamera* RwCameraSetFrame(RwCamera* c, RwFrame* frame) {
  _rwObjectHasFrameSetFrame(c, frame);
  return c;
}

RwCamera* RwCameraSetViewWindow(RwCamera* c, const RwV2d* w) {
  c->viewWindow = *w;
  // Both window components must be non-zero; the view matrix is built from these reciprocals.
  c->recipViewWindow = {1.0f / w->x, 1.0f / w->y};
  return markForSync(c);
}

RwCamera* _rwCameraSetFogDistanceDirect(RwCamera* c, RwReal distance) {
  c->fogPlane = distance;
  return c;
}

RwCamera* RwCameraSetViewOffset(RwCamera* c, const RwV2d* o) {
  c->viewOffset = *o;
  return markForSync(c);
}

RwCamera* RwCameraSetNearClipPlane(RwCamera* c, RwReal d) {
  c->nearPlane = d;
  CameraUpdateZShiftScale(c);
  return markForSync(c);
}

RwCamera* RwCameraSetFarClipPlane(RwCamera* c, RwReal d) {
  c->farPlane = d;
  CameraUpdateZShiftScale(c);
  return markForSync(c);
}

RwCamera* RwCameraSetProjection(RwCamera* c, RwUInt32 projection) {
  // Refused values, 0 included, leave the camera as it was.
  if (projection != rwPERSPECTIVE && projection != rwPARALLEL) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  c->projectionType = projection;
  CameraUpdateZShiftScale(c);
  return markForSync(c);
}

namespace {

// Builds the matrix that takes world points to a window running from 0 to 1, with x growing
// towards -right and y towards -up. In perspective x and y still have to be divided by z; in
// parallel projection they are final.
void buildViewMatrix(RwCamera* c, bool parallel) {
  RwMatrix identity;
  const RwMatrix* m = frameMatrix(c, &identity);
  const RwV3d R = m->right, U = m->up, A = m->at, P = m->pos;
  RwMatrix& v = c->viewMatrix;
  RwReal s = -0.5f * c->recipViewWindow.x;
  // Perspective example with window 0.5 and no offset: s = -1, t = 0.5. A point 2 ahead and 1
  // along right gives x = -1 + 1 = 0, the window's edge; one straight ahead gives 1, and 1 / 2 =
  // 0.5, the centre.
  RwReal t = parallel ? -(s * c->viewOffset.x) : 0.5f - s * c->viewOffset.x;
  RwV3d cx = add(scale(R, s), scale(A, t));
  v.right.x = cx.x;
  v.up.x = cx.y;
  v.at.x = cx.z;
  // The 0.5 - t part makes the view offset vanish at depth 1, matching the corners the clip plane
  // builders compute.
  v.pos.x = 0.5f - (t + dot(P, cx));
  RwReal s2 = -0.5f * c->recipViewWindow.y;
  RwReal t2 = parallel ? s2 * c->viewOffset.y : 0.5f + s2 * c->viewOffset.y;
  RwV3d cy = add(scale(U, s2), scale(A, t2));
  v.right.y = cy.x;
  v.up.y = cy.y;
  v.at.y = cy.z;
  v.pos.y = 0.5f - (t2 + dot(P, cy));
  v.right.z = A.x;
  v.up.z = A.y;
  v.at.z = A.z;
  v.pos.z = -dot(P, A);
  // The entries were written one by one, so the matrix's flags have to be worked out again from
  // its contents.
  RwMatrixOptimize(&v, nullptr);
}

}  // namespace

void CameraBuildPerspViewMatrix(RwCamera* c) { buildViewMatrix(c, false); }
void CameraBuildParallelViewMatrix(RwCamera* c) { buildViewMatrix(c, true); }

void CameraBuildPerspClipPlanes(RwCamera* c) {
  RwMatrix identity;
  const RwMatrix* m = frameMatrix(c, &identity);
  const RwV3d R = m->right, U = m->up, A = m->at, P = m->pos;
  RwReal wx = c->viewWindow.x, wy = c->viewWindow.y;
  // The offset moves the eye within its plane, and subtracting O from each ray below cancels it at
  // depth 1. The window there stays put while nearer and farther slices shift in opposite
  // directions.
  RwV3d O = add(scale(R, -c->viewOffset.x), scale(U, c->viewOffset.y));
  RwV3d d[4];
  // Corners go round the window: +right+up, -right+up, -right-up, +right-up. The cross products
  // that give the planes depend on this order for their direction.
  d[0] = add(add(A, scale(R, wx)), scale(U, wy));
  d[1] = sub(d[0], scale(R, 2.0f * wx));
  d[2] = sub(d[1], scale(U, 2.0f * wy));
  d[3] = add(d[2], scale(R, 2.0f * wx));
  RwV3d eye = add(O, P);
  for (int i = 0; i < 4; ++i) {
    c->frustumCorners[i] = add(eye, scale(sub(d[i], O), c->nearPlane));
    c->frustumCorners[4 + i] = add(eye, scale(sub(d[i], O), c->farPlane));
  }
  buildSidePlanes(c, A);
  const RwV3d* N = &c->frustumCorners[0];
  const RwV3d* F = &c->frustumCorners[4];
  RwV3d n4 = unit(cross(sub(N[3], F[3]), sub(F[0], F[3])));
  setPlane(&c->frustumPlanes[4], n4, dot(N[3], n4));
  RwV3d n5 = unit(cross(sub(F[2], F[3]), sub(N[3], F[3])));
  setPlane(&c->frustumPlanes[5], n5, dot(N[3], n5));
}

void CameraBuildParallelClipPlanes(RwCamera* c) {
  RwMatrix identity;
  const RwMatrix* m = frameMatrix(c, &identity);
  RwReal wx = c->viewWindow.x, wy = c->viewWindow.y, ox = c->viewOffset.x, oy = c->viewOffset.y;
  // The offset shears the box in proportion to its distance from depth 1: with near 0.5 and offset
  // x 0.2, the near corners move by -0.1 along right.
  RwReal dn = 1.0f - c->nearPlane, df = 1.0f - c->farPlane;
  const RwReal sx[4] = {1.0f, -1.0f, -1.0f, 1.0f}, sy[4] = {1.0f, 1.0f, -1.0f, -1.0f};
  RwV3d local[8];
  for (int i = 0; i < 4; ++i) {
    local[i] = {sx[i] * wx - dn * ox, sy[i] * wy + dn * oy, c->nearPlane};
    local[4 + i] = {sx[i] * wx - df * ox, sy[i] * wy + df * oy, c->farPlane};
  }
  RwV3dTransformPoints(c->frustumCorners, local, 8, m);
  buildSidePlanes(c, m->at);
  const RwV3d* N = &c->frustumCorners[0];
  // Opposite sides are parallel here, so their normals are negated copies and just the distances
  // need a new corner.
  RwV3d n4 = scale(c->frustumPlanes[2].plane.normal, -1.0f);
  setPlane(&c->frustumPlanes[4], n4, dot(N[3], n4));
  RwV3d n5 = scale(c->frustumPlanes[3].plane.normal, -1.0f);
  setPlane(&c->frustumPlanes[5], n5, dot(N[3], n5));
}

RwCamera* CameraSync(RwCamera* c) {
  if (c->projectionType == rwPERSPECTIVE) {
    CameraBuildPerspViewMatrix(c);
    CameraBuildPerspClipPlanes(c);
  } else {
    CameraBuildParallelViewMatrix(c);
    CameraBuildParallelClipPlanes(c);
  }
  // Must follow the clip plane builder, which writes the corners.
  RwBBoxCalculate(&c->frustumBoundBox, c->frustumCorners, 8);
  return c;
}

RwCamera* CameraBeginUpdate(RwCamera* c) {
  RWSRCGLOBAL(curCamera) = c;
  // Brings changed frames and their cameras up to date before the device reads this one.
  _rwFrameSyncDirty();
  if (!standard(rwSTANDARDCAMERABEGINUPDATE, nullptr, c, 0)) return nullptr;
  _rwPipeInitForCamera();
  return c;
}

RwCamera* CameraEndUpdate(RwCamera* c) {
  if (!standard(rwSTANDARDCAMERAENDUPDATE, nullptr, c, 0)) return nullptr;
  // Cleared after the device call, so the device still finds the camera current while it finishes.
  RWSRCGLOBAL(curCamera) = nullptr;
  return c;
}

// Goes through the camera's own pointer, which creation sets to CameraBeginUpdate, so code that
// replaces the pointer takes over the call.
RwCamera* RwCameraBeginUpdate(RwCamera* c) { return c->beginUpdate(c); }
RwCamera* RwCameraEndUpdate(RwCamera* c) { return c->endUpdate(c); }

RwCamera* RwCameraClear(RwCamera* c, RwRGBA* colour, RwInt32 clearMode) {
  if (!standard(rwSTANDARDCAMERACLEAR, c, colour, clearMode)) return nullptr;
  return c;
}

RwCamera* RwCameraShowRaster(RwCamera* c, void* dev, RwUInt32 flags) {
  if (!RwRasterShowRaster(c->frameBuffer, dev, flags)) return nullptr;
  return c;
}

RwInt32 RwCameraFrustumTestSphere(const RwCamera* c, const RwSphere* s) {
  RwInt32 result = rwSPHEREINSIDE;
  for (const auto& p : c->frustumPlanes) {
    RwReal d = dot(p.plane.normal, s->center) - p.plane.distance;
    // With radius 2, a signed distance of 3 is outside, 1 straddles the plane and -5 is inside. A
    // straddling sphere still has to be tried against the remaining planes, since one of them may
    // reject it. Near an edge, a sphere wholly outside can still be reported as boundary.
    if (d > s->radius) return rwSPHEREOUTSIDE;
    if (d > -s->radius) result = rwSPHEREBOUNDARY;
  }
  return result;
}

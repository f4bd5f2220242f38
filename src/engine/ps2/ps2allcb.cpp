// The default callbacks of the object and mesh nodes: object set-up (instance test, transform,
// frustum, primitive and transform type, lights) for atomics, world sectors and immediate-mode
// batches; the mesh instance test, resource entries and instancing; and the bridges that send each
// mesh's material state and data to VU1.
#include "engine/ps2/ps2allcb.h"

#include <cmath>
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwplugin.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/im3dpipe.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skytexcache.h"
#include "engine/ps2/skyvu1.h"
#include "platform/kernel/kernel.h"

RwUInt32 skyUserSwitch1, skyUserSwitch2;

namespace {

RwCamera* currentCamera() { return static_cast<RwCamera*>(RWSRCGLOBAL(curCamera)); }

// ---------------------------------------------------------------- object set-up

RwUInt32 objectIdentifier(RwUInt32 flags, RwUInt32 mask, const RpMeshHeader* h, RwInt32 morphs) {
  // The low 16 bits hold the mesh serial number, bits 16 to 23 the masked flags and bits 24 to 31
  // the morph target count. Flags 0x15, serial 7 and one target give 0x01150007. The instance
  // tests rely on this split: a change in the upper half forces a full rebuild, one in the lower
  // half a congruent one.
  return (flags & mask) << 16 | h->serialNum | RwUInt32(morphs & 0xFF) << 24;
}

// Clipping is asked for unless the object lies wholly inside the frustum. The list and line bits
// are added last, by the call that reads s->meshHeader, so the header must be set before this
// runs.
void primAndTransType(RxPS2AllPipeState* s, RwInt32 frustum) {
  s->transType = RwUInt8(skyTransType & (rxSKYTRANSTYPEFOG | rxSKYTRANSTYPEISO | rxSKYTRANSTYPECULL));
  if (frustum != rwSPHEREINSIDE) s->transType |= rxSKYTRANSTYPECLIP;
  RpAtomicPS2AllPrimTypeTransTypeSetupFunc(s, frustum);
}

// A sphere is inside when it lies at least its radius behind every plane. With d = -5, a radius of
// 4 stays inside and a radius of 6 gives boundary. A sphere wholly outside is reported as boundary
// too.
RwInt32 sphereTest(const RwCamera* c, const RwSphere* sphere) {
  RwInt32 result = rwSPHEREINSIDE;
  for (const RwFrustumPlane& p : c->frustumPlanes) {
    const RwReal d = p.plane.normal.x * sphere->center.x + p.plane.normal.y * sphere->center.y +
                     p.plane.normal.z * sphere->center.z - p.plane.distance;
    if (d > -sphere->radius) result = rwSPHEREBOUNDARY;
  }
  return result;
}

struct LightVisit {
  const RwMatrix* inverse;
  RwReal scale, invScale;
  const RwSphere* sphere;
};

RpLight* _rpAtomicPS2AllDoApplyGlobal(RpLight* l, void* data) {
  auto* v = static_cast<LightVisit*>(data);
  if (RpLightGetFlags(l) & rpLIGHTLIGHTATOMICS) RxPipelineNodePS2AllApplyLight(l, v->inverse, v->scale, v->invScale);
  return l;
}

}  // namespace

RpLight* _rpAtomicPS2AllDoApplyLight(RpLight* l, void* data) {
  auto* v = static_cast<LightVisit*>(data);
  // An atomic may lie in several sectors that list the same light. The stamp lets the light
  // through once per atomic, and is set before the tests so that a rejected light is not tested
  // again.
  if (l->lightFrame == RWSRCGLOBAL(lightFrame)) return l;
  l->lightFrame = RWSRCGLOBAL(lightFrame);
  if (!(RpLightGetFlags(l) & rpLIGHTLIGHTATOMICS)) return l;
  RwFrame* f = RpLightGetFrame(l);
  if (!f) return l;
  const RwMatrix* m = RwFrameGetLTM(f);
  const RwReal dx = m->pos.x - v->sphere->center.x, dy = m->pos.y - v->sphere->center.y,
               dz = m->pos.z - v->sphere->center.z;
  const RwReal reach = l->radius + v->sphere->radius;
  // Squares are compared to avoid a root. The test is strict: radii 3 and 2 at a distance of 5
  // give 25 > 25, so touching spheres do not count.
  if (reach * reach > dx * dx + dy * dy + dz * dz) RxPipelineNodePS2AllApplyLight(l, v->inverse, v->scale, v->invScale);
  return l;
}

RpLight* _rpWorldSectorPS2AllDoApplyLight(RpLight* l, void*) {
  // Sector vertices are already in world space, so no inverse is passed and the light block starts
  // with identity rows.
  if (RpLightGetFlags(l) & rpLIGHTLIGHTWORLD) RxPipelineNodePS2AllApplyLight(l, nullptr, 1.0f, 1.0f);
  return l;
}

void RpAtomicPS2AllPrimTypeTransTypeSetupFunc(RxPS2AllPipeState* s, RwInt32) {
  const RwUInt32 f = s->meshHeader->flags;
  // Fans are treated as plain lists because their vertices are expanded to separate triangles. The
  // list test looks at the low byte alone, so the 0x100 mark of an unindexed batch does not hide a
  // triangle list. primType is later merged into the PRIM field of the GIF tag.
  if (f & rpMESHHEADERTRISTRIP) {
    s->primType = 4;
  } else if (!(f & 0xFF) || (f & rpMESHHEADERTRIFAN)) {
    s->primType = 3;
    s->transType |= rxSKYTRANSTYPELIST;
  } else if (f & rpMESHHEADERPOINTLIST) {
    s->primType = 4;
  } else if (f & rpMESHHEADERPOLYLINE) {
    s->primType = 2;
    s->transType |= rxSKYTRANSTYPELINE;
  } else {
    s->primType = 1;
    s->transType |= rxSKYTRANSTYPELINE | rxSKYTRANSTYPELIST;
  }
}

RwBool RpAtomicPS2AllObjInstanceTestFunc(RpAtomic* a, RxPS2AllPipeState* s) {
  RpGeometry* g = a->geometry;
  if (g->flags & rpGEOMETRYNATIVE) return TRUE;
  s->objIdentifier = objectIdentifier(g->flags, 159, s->meshHeader, g->numMorphTargets);
  s->objInstance &= ~rxINSTANCEDONTINSTANCE;
  // The first mesh's entry stands for the object. If it is missing, no type bit is added here; the
  // node body forces a full build for the empty slots.
  RwResEntry* first = s->meshCache && s->meshCache->lengthOfMeshesArray ? s->meshCache->meshes[0] : nullptr;
  if (first) {
    const rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(first);
    const RwUInt32 was = h->objIdentifier, now = s->objIdentifier;
    if ((was ^ now) & 0xFFFF0000u)
      s->objInstance |= rxINSTANCEFULLINSTANCE;
    else if ((was ^ now) & 0xFFFF)
      s->objInstance |= rxINSTANCECONGRUENTINSTANCE;
    // A polygon lock can change the mesh layout, so it needs a full rebuild. Other locks refill
    // the arrays in place: shifted left by 3, the lock bits line up with the instance bits, 0x02
    // becoming rxINSTANCEXYZ, 0x10.
    if (g->lockedSinceLastInst) {
      if (g->lockedSinceLastInst & rpGEOMETRYLOCKPOLYGONS)
        s->objInstance |= rxINSTANCEFULLINSTANCE;
      else
        s->objInstance |= rxINSTANCEINPLACEINSTANCE | RwUInt32(g->lockedSinceLastInst) << 3;
    }
    // The cached arrays hold the vertices of one pair of morph targets, so a new pair needs new
    // data; a change of time within the same pair does not.
    if ((a->interpolator.flags & rpINTERPOLATORDIRTYINSTANCE) &&
        (h->morphStart != a->interpolator.startMorphTarget || h->morphFinish != a->interpolator.endMorphTarget))
      s->objInstance |= rxINSTANCECONGRUENTINSTANCE;
  }
  g->lockedSinceLastInst = 0;
  a->interpolator.flags &= ~rpINTERPOLATORDIRTYINSTANCE;
  return TRUE;
}

void RpAtomicPS2AllLightingSetupFunc(RxPS2AllPipeState* s) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  if (!(a->geometry->flags & rpGEOMETRYLIGHT)) return;
  // A new number makes the stamps left by earlier objects out of date, so the local lights are
  // considered afresh for this atomic.
  ++RWSRCGLOBAL(lightFrame);
  RwFrame* f = RpAtomicGetFrame(a);
  RwMatrix identity;
  RwMatrixSetIdentity(&identity);
  const RwMatrix* ltm = f ? RwFrameGetLTM(f) : &identity;
  RwMatrix inverse;
  RwMatrixInvert(&inverse, ltm);
  RwReal scale = 1.0f, invScale = 1.0f;
  // The length of the inverse's at row stands for the scale of the whole matrix. For an atomic
  // scaled by 2 that row has length 0.5, giving scale 0.5 and invScale 2. A zero length leaves
  // invScale at 1 rather than dividing by zero.
  if ((ltm->flags & rwMATRIXTYPEMASK) != rwMATRIXTYPEORTHONORMAL) {
    scale = std::sqrt(inverse.at.x * inverse.at.x + inverse.at.y * inverse.at.y + inverse.at.z * inverse.at.z);
    if (scale > 0.0f) invScale = 1.0f / scale;
  }
  LightVisit v{&inverse, scale, invScale, RpAtomicGetWorldBoundingSphere(a)};
  if (!RWSRCGLOBAL(curWorld)) return;
  // Global lights go first. The light block drops what no longer fits, so they take precedence
  // over local ones.
  _rpWorldForAllGlobalLights(_rpAtomicPS2AllDoApplyGlobal, &v);
  for (RwLLLink* l = a->llWorldSectorsInAtomic.link.next; l != &a->llWorldSectorsInAtomic.link; l = l->next) {
    // The list link sits inside the tie, so the member's offset is subtracted to reach the tie
    // itself. The list is circular and ends at its head.
    RpTie* tie = reinterpret_cast<RpTie*>(reinterpret_cast<RwUInt8*>(l) - offsetof(RpTie, lAtomic));
    if (tie->worldSector) _rpWorldSectorForAllLocalLights(tie->worldSector, _rpAtomicPS2AllDoApplyLight, &v);
  }
}

RwBool RpAtomicPS2AllObjectSetupCallBack(RxPS2AllPipeState* s, RwMatrix** transform) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  RpGeometry* g = a->geometry;
  RwCamera* cam = currentCamera();
  if (!g || !g->mesh || !cam) return FALSE;
  s->meshHeader = g->mesh;
  // With a single morph target the data is shared through the geometry. Otherwise the atomic has
  // its own cache, because each atomic may be between different targets.
  rwPS2AllMeshCache** word = g->numMorphTargets != 1 ? rpAtomicMeshCacheWord(a) : rpGeometryMeshCacheWord(g);
  if (!*word || (*word)->lengthOfMeshesArray != g->mesh->numMeshes) rpObjectGetMeshCacheResize(word, g->mesh->numMeshes);
  s->meshCache = *word;
  s->numMorphTargets = g->numMorphTargets;
  // The position between the two targets: a time of 0.25 with a recipTime of 2 gives 0.5. It is
  // sent to VU1 with the surface properties.
  if (g->numMorphTargets >= 2) s->spExtra = a->interpolator.time * a->interpolator.recipTime;
  RpAtomicPS2AllObjInstanceTestFunc(a, s);
  RwFrame* f = RpAtomicGetFrame(a);
  RwMatrix identity;
  RwMatrixSetIdentity(&identity);
  RwMatrixMultiply(*transform, f ? RwFrameGetLTM(f) : &identity, &cam->viewMatrix);
  primAndTransType(s, sphereTest(cam, RpAtomicGetWorldBoundingSphere(a)));
  s->matModulate = (g->flags & rpGEOMETRYMODULATEMATERIALCOLOR) ? 1 : 0;
  RpAtomicPS2AllLightingSetupFunc(s);
  return TRUE;
}

RwInt32 RpWorldSectorPS2AllFrustumTestFunc(const RpWorldSector* sector) {
  const RwCamera* c = currentCamera();
  const RwBBox& b = sector->boundingBox;
  // One corner is enough for each plane: if the one furthest out is not past the plane, no corner
  // is. With normal (1, 0, 0), distance 8 and sup.x 10, d is 2 and the result is boundary.
  for (const RwFrustumPlane& p : c->frustumPlanes) {
    // The corner furthest out along the plane's normal.
    const RwV3d corner{p.closestX ? b.sup.x : b.inf.x, p.closestY ? b.sup.y : b.inf.y, p.closestZ ? b.sup.z : b.inf.z};
    const RwReal d = p.plane.normal.x * corner.x + p.plane.normal.y * corner.y + p.plane.normal.z * corner.z -
                     p.plane.distance;
    if (d > 0.0f) return rwSPHEREBOUNDARY;
  }
  return rwSPHEREINSIDE;
}

RwBool RpWorldSectorPS2AllObjectSetupCallBack(RxPS2AllPipeState* s, RwMatrix** transform) {
  auto* sector = static_cast<RpWorldSector*>(s->sourceObject);
  RpWorld* world = static_cast<RpWorld*>(RWSRCGLOBAL(curWorld));
  RwCamera* cam = currentCamera();
  if (!sector->mesh || !world || !cam) return FALSE;
  s->meshHeader = sector->mesh;
  rwPS2AllMeshCache** word = rpWorldSectorMeshCacheWord(sector);
  if (!*word || (*word)->lengthOfMeshesArray != sector->mesh->numMeshes)
    rpObjectGetMeshCacheResize(word, sector->mesh->numMeshes);
  s->meshCache = *word;
  if (!(world->format & rpGEOMETRYNATIVE)) {
    s->objIdentifier = objectIdentifier(world->format, 157, s->meshHeader, 0);
    s->objInstance &= ~rxINSTANCEDONTINSTANCE;
    RwResEntry* first = s->meshCache && s->meshCache->lengthOfMeshesArray ? s->meshCache->meshes[0] : nullptr;
    if (first) {
      const RwUInt32 was = rwPS2AllResEntryHeaderFromEntry(first)->objIdentifier;
      if ((was ^ s->objIdentifier) & 0xFFFF0000u)
        s->objInstance |= rxINSTANCEFULLINSTANCE;
      else if ((was ^ s->objIdentifier) & 0xFFFF)
        s->objInstance |= rxINSTANCECONGRUENTINSTANCE;
    }
  }
  *transform = &cam->viewMatrix;
  primAndTransType(s, RpWorldSectorPS2AllFrustumTestFunc(sector));
  s->matModulate = (world->format & rpGEOMETRYMODULATEMATERIALCOLOR) ? 1 : 0;
  if (world->format & rpGEOMETRYLIGHT) {
    _rpWorldForAllGlobalLights(_rpWorldSectorPS2AllDoApplyLight, nullptr);
    _rpWorldSectorForAllLocalLights(sector, _rpWorldSectorPS2AllDoApplyLight, nullptr);
  }
  return TRUE;
}

// ---------------------------------------------------------------- immediate mode

namespace {
// One shared material, mesh and cache slot serve the immediate-mode batches. They are overwritten
// for each batch, so nothing may rely on their contents from one batch to the next.
RpMaterial im3DMaterial;
struct {
  RpMeshHeader header;
  RpMesh mesh;
} im3DMesh;
struct {
  RwUInt32 length;
  RwResEntry* meshes[1];
} im3DCache;
}  // namespace

RpMeshHeader* _rwSkyIm3DMeshHeader = &im3DMesh.header;
rwPS2AllMeshCache* _rwSkyIm3DMeshCache = reinterpret_cast<rwPS2AllMeshCache*>(&im3DCache);

RwBool RwIm3DPS2AllGetMeshHeaderMeshCacheFunc(_rwIm3DPoolStash* stash, RxPS2AllPipeState* s) {
  static const RwUInt32 flagsOf[7] = {0, rpMESHHEADERLINELIST, rpMESHHEADERPOLYLINE, 0, rpMESHHEADERTRISTRIP,
                                      rpMESHHEADERTRIFAN, rpMESHHEADERPOINTLIST};
  im3DMaterial.texture = nullptr;
  // An alpha of 254 rather than 255 makes _rxPS2AllStandardBlock set skyVertexAlpha, so blending
  // is on for immediate-mode batches whatever their texture.
  im3DMaterial.color = RwRGBA{255, 255, 255, 254};
  im3DMaterial.pipeline = nullptr;
  im3DMaterial.surfaceProps = RwSurfaceProperties{1.0f, 1.0f, 1.0f};
  RpMeshHeader& h = im3DMesh.header;
  h.flags = stash->primType < 7 ? flagsOf[stash->primType] : 0;
  if (!stash->indices) h.flags |= 0x100;
  h.numMeshes = 1;
  h.serialNum = 0;
  h.firstMeshOffset = 0;
  const RwUInt32 count = stash->indices ? RwUInt32(stash->numIndices) : stash->numVerts;
  h.totalIndicesInMesh = count;
  im3DMesh.mesh.indices = stash->indices;
  im3DMesh.mesh.numIndices = count;
  im3DMesh.mesh.material = &im3DMaterial;
  im3DCache.length = 1;
  s->meshHeader = &h;
  s->meshCache = _rwSkyIm3DMeshCache;
  return TRUE;
}

RwBool RwIm3DPS2AllObjectSetupCallBack(RxPS2AllPipeState* s, RwMatrix** transform) {
  auto* stash = static_cast<_rwIm3DPoolStash*>(s->sourceObject);
  RwCamera* cam = currentCamera();
  if (!cam) return FALSE;
  RwIm3DPS2AllGetMeshHeaderMeshCacheFunc(stash, s);
  im3DCache.meshes[0] = nullptr;  // rebuilt every time, in the DMA buffer
  // This is rxINSTANCEFULLINSTANCE (8) with rxINSTANCEALL (0x7FFF0), without the bit that forbids
  // instancing, so the arrays are built afresh.
  s->objInstance = 0x7FFF8;
  if (stash->ltm)
    RwMatrixMultiply(*transform, stash->ltm, &cam->viewMatrix);
  else
    *transform = &cam->viewMatrix;
  primAndTransType(s, (stash->flags & rwIM3D_NOCLIP) ? rwSPHEREINSIDE : rwSPHEREBOUNDARY);
  s->matModulate = 1;
  return TRUE;
}

// ---------------------------------------------------------------- mesh callbacks

RwBool RpMeshPS2AllMeshInstanceTestCallBack(RxPS2AllPipeState* s) {
  RwUInt32 n = s->mesh->numIndices;
  if (s->meshHeader->flags & rpMESHHEADERTRIFAN) n = n >= 2 ? (n - 2) * 3 : 0;
  const rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(*s->cacheEntryRef);
  // The vertex count and the flags fix the batch layout, so a change in either cannot be handled
  // in place.
  if (h->numVerts != n || h->meshIdentifier != s->meshHeader->flags) s->meshInstance |= rxINSTANCEFULLINSTANCE;
  s->meshIdentifier = s->meshHeader->flags;
  return TRUE;
}

namespace {
RwResEntry* generalEntry(void* owner, RwResEntry** ref, RwUInt32 size, RwResEntryDestroyNotify notify,
                         const char* source) {
  auto* e = static_cast<RwResEntry*>(custom_malloc(size + sizeof(RwResEntry), 0x3050D, source, __LINE__));
  if (!e) {
    rwErrorRecord(E_RW_NOMEM);
    if (ref) *ref = nullptr;
    return nullptr;
  }
  // Null links mark the entry as outside the arena: the node body does not report it as used, and
  // PS2AllNodeInstance frees it itself when it is replaced.
  e->link.next = e->link.prev = nullptr;
  e->size = RwInt32(size);
  e->owner = owner;
  e->ownerRef = ref;
  e->destroyNotify = notify;
  if (ref) *ref = e;
  return e;
}
}  // namespace

RwResEntry* RpAtomicPS2AllResEntryAllocFunc(RxPS2AllPipeState* s, RwResEntry** ref, RwUInt32 size,
                                            RwResEntryDestroyNotify notify) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  // Morph data belongs to the atomic, in step with the cache chosen in the set-up callback. This
  // test comes first, so geometry flag 0x02000000 selects heap memory just for data without
  // morphing.
  if (s->fastMorphing) return RwResourcesAllocateResEntry(a, ref, RwInt32(size), notify);
  if (a->geometry->flags & 0x02000000u) return generalEntry(a->geometry, ref, size, notify, "ps2allatomic.c");
  return RwResourcesAllocateResEntry(a->geometry, ref, RwInt32(size), notify);
}

RwResEntry* RpMeshPS2AllResEntryAllocCallBack(RxPS2AllPipeState* s, RwResEntry** ref, RwUInt32 size,
                                              RwResEntryDestroyNotify notify) {
  // The first byte of the source object tells its kind: 0xFF is a world sector, anything else is
  // handled as an atomic. RpMeshPS2AllInstanceCallBack relies on the same byte.
  if (*static_cast<const RwUInt8*>(s->sourceObject) != 0xFF) return RpAtomicPS2AllResEntryAllocFunc(s, ref, size, notify);
  auto* world = static_cast<RpWorld*>(RWSRCGLOBAL(curWorld));
  if (world && (world->format & 0x02000000u)) return generalEntry(s->sourceObject, ref, size, notify, "ps2allsector.c");
  return RwResourcesAllocateResEntry(s->sourceObject, ref, RwInt32(size), notify);
}

RwResEntry* RwIm3DPS2AllResEntryAllocCallBack(RxPS2AllPipeState* s, RwResEntry** ref, RwUInt32 size,
                                              RwResEntryDestroyNotify) {
  // One frame only: from the top of the current DMA buffer.
  if (!_rwDMAOpenVIFPkt(0, 1)) return nullptr;
  // The 16 spare bytes leave room for rounding the address up to a quadword below. The memset
  // leaves the links null, which keeps the entry out of the arena's handling.
  const RwUInt32 at = _rwDMADMAPktAllocHigh(size + RwUInt32(sizeof(RwResEntry)) + 16, FALSE);
  if (!at) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  auto* e = ee_ptr<RwResEntry>((at + 15) & ~15u);
  std::memset(e, 0, sizeof *e);
  e->size = RwInt32(size);
  e->owner = s->sourceObject;
  e->ownerRef = ref;
  if (ref) *ref = e;
  return e;
}

// ---------------------------------------------------------------- instancing

namespace {

// What a mesh's vertices are taken from.
struct VertexSource {
  // Null pointers choose a default: without positions or texture coordinates those arrays are not
  // written, without normals they are zero, and without colours they are opaque black.
  const RwV3d* pos;
  const RwV3d* posEnd;  // the end morph target (morph mode)
  const RwV3d* nrm;
  const RwV3d* nrmEnd;
  const RpVertexNormal* byteNrm;  // world sectors
  const RwTexCoords* uv0;
  const RwTexCoords* uv1;
  const RwRGBA* col;
  RwUInt32 numVertices;
  bool textured;
};

// Scales -1..1 to -127..127 and cuts off the fraction: 0.5 gives 63. The limits come before the
// cast because converting a float outside the target's range is undefined.
RwInt8 normalByte(RwReal c) {
  RwReal v = c * 127.0f;
  if (v > 127.0f) v = 127.0f;
  if (v < -128.0f) v = -128.0f;
  if (v != v) return 0;  // not a number (a corrupt normal) passes both tests: packed as 0
  return RwInt8(v);
}

// The mesh's vertex order: indices (fans turned into lists), or the vertices themselves.
struct IndexLUT {
  const RpMesh* mesh;
  bool fan, unindexed;
  RwUInt32 at(RwUInt32 j) const {
    RwUInt32 k = j;
    if (fan) {
      const RwUInt32 tri = j / 3, corner = j % 3;
      // Triangle t of a fan is (0, t + 1, t + 2). For j = 7, tri is 2 and corner is 1, so k is 3,
      // the second corner of (0, 3, 4).
      k = corner == 0 ? 0 : tri + corner;
    }
    return unindexed || !mesh->indices ? k : mesh->indices[k];
  }
};

void instanceMesh(RxPS2AllPipeState* s, const VertexSource& src) {
  RxPS2AllMatNodeData* d = s->meshNodeData;
  rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(*s->cacheEntryRef);
  const RwUInt32 flags = s->meshHeader->flags;
  const rwPS2AllBatchLayout& l = (flags & (rpMESHHEADERTRISTRIP | rpMESHHEADERPOLYLINE)) ? d->strip : d->list;
  const RwUInt32 o = l.overlap, V = h->batchSize, B = h->numBatches, N = h->numVerts;
  const RwBool morph = s->fastMorphing != 0;
  const IndexLUT lut{s->mesh, (flags & rpMESHHEADERTRIFAN) != 0, (flags & 0x100) != 0};
  const RwUInt32 want = s->meshInstance;
  auto fill = [&](RwUInt32 slot, RwUInt32 bit) {
    const RwUInt32 attr = d->clinfo[slot];
    return (want & bit) && (attr & CL_ATTRIB_REQUIRED) && !(attr & CL_ATTRIB_DONT_FILL);
  };
  for (RwUInt32 k = 0; k < B; ++k) {
    // Batches overlap by o vertices so that a strip can go on across the cut. With V = 10, o = 2
    // and N = 25, three batches start at 0, 8 and 16, and the last takes 25 - 16 = 9 vertices.
    const RwUInt32 first = k * (V - o);
    const RwUInt32 a = k + 1 < B ? V : N - first;
    auto dest = [&](RwUInt32 slot) -> RwUInt8* {
      // Opaque arrays are placed batch by batch through _rxPS2AllOpaqueData; the others are one
      // continuous array per slot, so overlapping vertices are written twice to the same place
      // with equal values.
      if (d->clinfo[slot] & CL_ATTRIB_OPAQUE) return _rxPS2AllOpaqueData(d, h, slot, k, a, morph);
      return h->data + std::size_t(h->fieldRec[slot].dataoffset) * 16 + std::size_t(first) * d->clwidth[slot] * 4;
    };
    auto vertex = [&](RwUInt32 j) {
      // An index at or beyond the vertex count reads vertex 0, so the source arrays are not
      // overrun.
      RwUInt32 v = lut.at(first + j);
      return v < src.numVertices ? v : 0;
    };
    const RwV3d zero{0, 0, 0};
    for (int which = 0; which < 2; ++which) {
      const RwUInt32 slotXYZ = which ? RwUInt32(CL_MORPHXYZ) : RwUInt32(CL_XYZ);
      const RwV3d* pos = which ? src.posEnd : src.pos;
      if (which && !morph) break;
      if (fill(slotXYZ, rxINSTANCEXYZ) && pos) {
        auto* out = reinterpret_cast<RwReal*>(dest(slotXYZ));
        for (RwUInt32 j = 0; j < a; ++j) {
          const RwV3d& p = pos[vertex(j)];
          *out++ = p.x;
          *out++ = p.y;
          *out++ = p.z;
        }
      }
      if (!which && fill(CL_XYZW, rxINSTANCEXYZ) && pos) {
        auto* out = reinterpret_cast<RwReal*>(dest(CL_XYZW));
        for (RwUInt32 j = 0; j < a; ++j) {
          const RwV3d& p = pos[vertex(j)];
          *out++ = p.x;
          *out++ = p.y;
          *out++ = p.z;
          *out++ = 0.0f;
        }
      }
      const RwUInt32 slotN = which ? RwUInt32(CL_MORPHNORMAL) : RwUInt32(CL_NORMAL);
      if (fill(slotN, rxINSTANCENORMAL)) {
        // Opaque normals take three bytes per vertex; the others get a fourth, zero byte to fill
        // the word. A sector's byte normals are copied as they are, while float normals go through
        // normalByte.
        const bool packed = (d->clinfo[slotN] & CL_ATTRIB_OPAQUE) != 0;
        auto* out = reinterpret_cast<RwInt8*>(dest(slotN));
        const RwV3d* nrm = which ? src.nrmEnd : src.nrm;
        for (RwUInt32 j = 0; j < a; ++j) {
          RwInt8 b[3] = {0, 0, 0};
          if (src.byteNrm) {
            const RpVertexNormal& n = src.byteNrm[vertex(j)];
            b[0] = n.x;
            b[1] = n.y;
            b[2] = n.z;
          } else if (nrm) {
            const RwV3d& n = nrm[vertex(j)];
            b[0] = normalByte(n.x);
            b[1] = normalByte(n.y);
            b[2] = normalByte(n.z);
          }
          *out++ = b[0];
          *out++ = b[1];
          *out++ = b[2];
          if (!packed) *out++ = 0;
        }
      }
      (void)zero;
    }
    // Either UV bit refreshes both UV arrays, because CL_UV2 also carries the first set. Without a
    // second set the first is repeated there.
    if (src.textured && fill(CL_UV, rxINSTANCEUV | rxINSTANCEUV2) && src.uv0) {
      auto* out = reinterpret_cast<RwReal*>(dest(CL_UV));
      for (RwUInt32 j = 0; j < a; ++j) {
        const RwTexCoords& t = src.uv0[vertex(j)];
        *out++ = t.u;
        *out++ = t.v;
      }
    }
    if (src.textured && fill(CL_UV2, rxINSTANCEUV | rxINSTANCEUV2) && src.uv0) {
      auto* out = reinterpret_cast<RwReal*>(dest(CL_UV2));
      const RwTexCoords* second = src.uv1 ? src.uv1 : src.uv0;
      for (RwUInt32 j = 0; j < a; ++j) {
        const RwUInt32 v = vertex(j);
        *out++ = src.uv0[v].u;
        *out++ = src.uv0[v].v;
        *out++ = second[v].u;
        *out++ = second[v].v;
      }
    }
    if (fill(CL_RGBA, rxINSTANCERGBA)) {
      auto* out = dest(CL_RGBA);
      for (RwUInt32 j = 0; j < a; ++j) {
        const RwRGBA c = src.col ? src.col[vertex(j)] : RwRGBA{0, 0, 0, 255};
        *out++ = c.red;
        *out++ = c.green;
        *out++ = c.blue;
        *out++ = c.alpha;
      }
    }
  }
}

}  // namespace

RwBool RpAtomicPS2AllInstance(RxPS2AllPipeState* s) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  const RpGeometry* g = a->geometry;
  RwInt32 start = a->interpolator.startMorphTarget, end = a->interpolator.endMorphTarget;
  // A start target out of range becomes 0, and an end target out of range becomes the start, so
  // both then name the same vertices.
  if (start < 0 || start >= g->numMorphTargets) start = 0;
  if (end < 0 || end >= g->numMorphTargets) end = start;
  VertexSource src{};
  src.pos = g->morphTarget[start].verts;
  src.posEnd = g->morphTarget[end].verts;
  if (g->flags & rpGEOMETRYNORMALS) {
    src.nrm = g->morphTarget[start].normals;
    src.nrmEnd = g->morphTarget[end].normals;
  }
  src.uv0 = g->numTexCoordSets > 0 ? g->texCoords[0] : nullptr;
  src.uv1 = (g->flags & rpGEOMETRYTEXTURED2) && g->numTexCoordSets > 1 ? g->texCoords[1] : nullptr;
  src.col = (g->flags & rpGEOMETRYPRELIT) ? g->preLitLum : nullptr;
  src.numVertices = RwUInt32(g->numVertices);
  src.textured = (g->flags & (rpGEOMETRYTEXTURED | rpGEOMETRYTEXTURED2)) != 0;
  instanceMesh(s, src);
  rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(*s->cacheEntryRef);
  // PS2AllNodeInstance has put defaults in these fields, so the real pair is recorded afterwards,
  // for RpAtomicPS2AllObjInstanceTestFunc to compare with the interpolator's.
  h->morphStart = RwInt16(start);
  h->morphFinish = RwInt16(end);
  h->morphNum = RwUInt32(g->numMorphTargets);
  return TRUE;
}

RwBool RpWorldSectorPS2AllInstance(RxPS2AllPipeState* s) {
  auto* sector = static_cast<RpWorldSector*>(s->sourceObject);
  auto* world = static_cast<RpWorld*>(RWSRCGLOBAL(curWorld));
  const RwUInt32 format = world ? world->format : 0;
  VertexSource src{};
  src.pos = sector->vertices;
  src.posEnd = sector->vertices;
  if (format & rpGEOMETRYNORMALS) src.byteNrm = sector->normals;
  src.uv0 = sector->texCoords[0];
  src.uv1 = (format & rpGEOMETRYTEXTURED2) ? sector->texCoords[1] : nullptr;
  src.col = (format & rpGEOMETRYPRELIT) ? sector->preLitLum : nullptr;
  src.numVertices = sector->numVertices;
  src.textured = (format & (rpGEOMETRYTEXTURED | rpGEOMETRYTEXTURED2)) != 0;
  instanceMesh(s, src);
  return TRUE;
}

RwBool RpMeshPS2AllInstanceCallBack(RxPS2AllPipeState* s, void**, RwUInt32) {
  if (*static_cast<const RwUInt8*>(s->sourceObject) == 0xFF) return RpWorldSectorPS2AllInstance(s);
  return RpAtomicPS2AllInstance(s);
}

RwBool RwIm3DPS2AllInstance(RxPS2AllPipeState* s) {
  auto* stash = static_cast<_rwIm3DPoolStash*>(s->sourceObject);
  // The batch's vertices, split into the arrays the common instancer reads.
  const RwUInt32 n = stash->numVerts;
  // The extra byte keeps the size above zero for an empty batch, so a null result means that
  // memory ran out.
  auto* pos = static_cast<RwV3d*>(custom_malloc(n * sizeof(RwV3d) + 1, 0x1040A, "im3d", __LINE__));
  auto* uv = static_cast<RwTexCoords*>(custom_malloc(n * sizeof(RwTexCoords) + 1, 0x1040A, "im3d", __LINE__));
  auto* col = static_cast<RwRGBA*>(custom_malloc(n * sizeof(RwRGBA) + 1, 0x1040A, "im3d", __LINE__));
  if (!pos || !uv || !col) {
    custom_free(pos);
    custom_free(uv);
    custom_free(col);
    rwErrorRecord(E_RW_NOMEM);
    return FALSE;
  }
  const RwIm3DVertex* v = stash->objVerts;
  for (RwUInt32 i = 0; i < n; ++i) {
    pos[i] = v[i].objVertex;
    uv[i] = RwTexCoords{v[i].u, v[i].v};
    col[i] = v[i].color;
  }
  VertexSource src{};
  src.pos = src.posEnd = pos;
  src.uv0 = uv;
  src.col = col;
  src.numVertices = n;
  src.textured = true;
  instanceMesh(s, src);
  custom_free(pos);
  custom_free(uv);
  custom_free(col);
  return TRUE;
}

RwBool RwIm3DPS2AllInstanceCallBack(RxPS2AllPipeState* s, void**, RwUInt32) { return RwIm3DPS2AllInstance(s); }

RwBool RwIm3DPS2AllPostMeshCallBack(RxPS2AllPipeState*) { return TRUE; }

// ---------------------------------------------------------------- bridges

RwBool _rxPS2AllBridgeTexture(RxPS2AllPipeState* s) {
  RwRaster* raster = s->texture ? s->texture->raster : nullptr;
  if (raster) {
    RpSkyTexCacheAccessSpeculate(raster);
    const RwUInt32 code = raster->cFormat & 0xF;
    skyAlphaTex = (code == 1 || code == 5) ? 1 : 0;
  } else {
    skyAlphaTex = 0;
  }
  if (raster != skyTextureRaster) {
    if (raster) {
      skyPrim_State |= 0x10;
      if (!RpSkyTexCacheAccessRaster(raster, 0)) {
        skyTextureRaster = nullptr;
        return FALSE;
      }
    } else {
      skyPrim_State &= ~u64(0x10);
    }
    skyTextureRaster = raster;
    if (s->texture) {
      // The low byte holds the filter, bits 8 to 11 and 12 to 15 the addressing in u and v. The
      // value 3 is clamping: in both directions it gives skyClamp_1 = 5.
      _rxPS2AllTexFilterASMFunc(s->texture->filterAddressing & 0xFF);
      skyClamp_1 = 0;
      if (((s->texture->filterAddressing >> 8) & 0xF) == 3) skyClamp_1 |= 1;
      if (((s->texture->filterAddressing >> 12) & 0xF) == 3) skyClamp_1 |= 4;
    }
  }
  skyTest_1 = (skyTest_1 & ~u64(1)) | (skyAlphaTex ? 1 : 0);
  return TRUE;
}

// Writes 10 quadwords, or 15 with registers. The DMA tags of the two bridges carry these counts,
// so a quadword added or removed here must be matched there.
void _rxPS2AllStandardBlock(RxPS2AllPipeState* s, RwBool registers) {
  const RpMaterial* m = s->mesh->material;
  skyVertexAlpha = (m && m->color.alpha != 255) ? 1 : 0;
  if (skyVertexAlpha || skyAlphaTex)
    skyPrim_State |= 0x40;
  else
    skyPrim_State &= ~u64(0x40);
  rwDMAPktPut(0, 0, 0x01000404u, 0x6C0103FAu);
  u64 lo = u64(gifTag128.w[0]) | u64(gifTag128.w[1]) << 32;
  // Bits 47 to 57 of the GIF tag are its PRIM field. Texturing (0x10) with a triangle strip (4)
  // gives 0x14 there. The shared tag keeps the previous mesh's value, so the field is cleared
  // first.
  lo = (lo & ~(u64(0x7FF) << 47)) | (((skyPrim_State | s->primType) & 0x7FF) << 47);
  gifTag128.w[0] = RwUInt32(lo);
  gifTag128.w[1] = RwUInt32(lo >> 32);
  rwDMAPktPutQW(&gifTag128);
  rwDMAPktPut(0, 0, 0x01000404u, 0x6C0103FBu);
  // Untextured, 255 scales to 1.0. Textured, it scales to about 0.502, or 128 of 255, because the
  // GS treats 128 as one when it multiplies a texture by a colour.
  _rxPS2AllMatColASMFunc(&s->matCol, (skyPrim_State & 0x10) ? 0.00197001f : 1.0f / 255.0f);
  rwDMAPktPut(0, 0, 0x01000404u, 0x6C0103FCu);
  _rxPS2AllSurfPropsASMFunc(s->surfProps, s->spExtra);
  rwDMAPktPut(0, 0, 0x01000404u, 0x6C0303FDu);
  // Masking with 7 drops rxSKYTRANSTYPEISO, which frees the value 8 for the true-clip mark below.
  // Strips and lists each have their own clipper mode.
  RwUInt32 word = s->transType & 7;
  const bool list = (s->transType & rxSKYTRANSTYPELIST) != 0;
  const bool trueClip = (skyTSClipperMode && !list) || (skyTLClipperMode && list);
  rwDMAPktPutQW(trueClip ? &skyCClipVect1 : &skyClipVect1);
  rwDMAPktPutQW(trueClip ? &skyCClipVect2 : &skyClipVect2);
  if (trueClip) word |= 8;
  skyUserSwitch1 = gSkyCullState == 3 ? 0x20 : 0;
  rwDMAPktPut(word, 0, skyUserSwitch1, skyUserSwitch2);
  if (!registers) return;
  if (s->texture) {
    rwDMAPktPut(0, 0, 0, 0x50000004u);
    rwDMAPktPut64(3 | u64(1) << 15 | u64(1) << 60, 0xE);
    rwDMAPktPut64(skyTest_1, 0x47);
    rwDMAPktPut64(skyTex1_1, 0x14);
    rwDMAPktPut64(skyClamp_1, 0x08);
  } else {
    // Two empty quadwords stand in for the texture registers, so both branches write five
    // quadwords.
    rwDMAPktPut(0, 0, 0, 0);
    rwDMAPktPut(0, 0, 0, 0);
    rwDMAPktPut(0, 0, 0, 0x50000002u);
    rwDMAPktPut64(1 | u64(1) << 15 | u64(1) << 60, 0xE);
    rwDMAPktPut64(skyTest_1, 0x47);
  }
}

void _rxPS2AllProgram(RxPS2AllPipeState* s, SkyVU1Program* const* codeArray) {
  const RxPS2AllMatNodeData* d = s->meshNodeData;
  const RwUInt8 t = s->transType;
  // CULL gives bit 0, while ISO (0x08) and LINE (0x10) shift down to 2 and 4. LINE with CULL gives
  // 1 | 4 = 5. The remainder below keeps the index inside a shorter code array.
  s->vu1CodeIndex = RwUInt8(((t & rxSKYTRANSTYPECULL) ? 1 : 0) | ((t & (rxSKYTRANSTYPEISO | rxSKYTRANSTYPELINE)) >> 2));
  SkyVU1Program* p = codeArray[s->vu1CodeIndex % (d->codeArrayLength ? d->codeArrayLength : 1)];
  // The program is not sent again when it was the last one sent, so skyUploadedCode must be kept
  // in step with whatever replaces the VU1 code.
  if (p && skyVU1ProgramMakeChunk(p) && p->chunk != skyUploadedCode) {
    rwDMAPktPut(0x50000000u, p->chunk, 0, 0);
    skyUploadedCode = p->chunk;
  }
}

void _rxPS2AllProgramAndData(RxPS2AllPipeState* s, SkyVU1Program* const* codeArray) {
  const RxPS2AllMatNodeData* d = s->meshNodeData;
  // The program goes before the data that it works on. Both are DMA calls to chains stored
  // elsewhere, which then return to this packet.
  _rxPS2AllProgram(s, codeArray);
  const rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(*s->cacheEntryRef);
  rwDMAPktPut(0x50000000u, ee_addr(h->data), 0x03000000u, 0x02000000u | (RwUInt32(d->vifOffset) & 0x3FF));
}

void _rxPS2AllReferenceData(RxPS2AllPipeState* s) {
  rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(*s->cacheEntryRef);
  // The DMA dispatcher lowers refCnt, so the increment must not be interrupted between its read
  // and its write, or a count could be lost.
  DIntr();
  h->refCnt = h->refCnt + 1;
  EIntr();
  // An entry used several times in one buffer is added to the buffer's references once, on its
  // first use.
  if (++h->clrCnt == 1) _rwDMAAddPURef(h);
}

RwBool RpMeshPS2AllBridgeCallBack(RxPS2AllPipeState* s) {
  // The texture comes before the packet is opened: a failure then leaves no half-written packet,
  // and the block needs skyAlphaTex and skyTest_1 as set here.
  if (!_rxPS2AllBridgeTexture(s)) return FALSE;
  // One DMA tag, 15 quadwords of state, and one each for the program and the data make 18. The
  // tag's low bits hold the 15.
  if (!_rwDMAOpenVIFPkt(0, 18)) return FALSE;
  rwDMAPktPut(0x1000000Fu, 0, 0, 0);
  _rxPS2AllStandardBlock(s, TRUE);
  _rxPS2AllProgramAndData(s, s->meshNodeData->vu1CodeArray);
  _rxPS2AllReferenceData(s);
  return TRUE;
}

RwBool RwIm3DPS2AllBridgeCallBack(RxPS2AllPipeState* s) {
  // One tag, 10 quadwords of state without registers, then the program and the data make 13. The
  // texture and the registers stay as they were set before.
  if (!_rwDMAOpenVIFPkt(0, 13)) return FALSE;
  rwDMAPktPut(0x1000000Au, 0, 0, 0);
  _rxPS2AllStandardBlock(s, FALSE);
  _rxPS2AllProgramAndData(s, s->meshNodeData->vu1CodeArray);
  _rxPS2AllReferenceData(s);
  return TRUE;
}

// Atomics and clumps.
#include "engine/core/rpclump.h"

#include <cmath>

#include "core/memory.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwerror.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/pending.h"

// The first field is the full size of an object and grows with each plugin registered. The free
// lists below take their entry size from it.
RwPluginRegistry atomicTKList = {sizeof(RpAtomic), sizeof(RpAtomic), 0, nullptr, nullptr};
RwPluginRegistry clumpTKList = {sizeof(RpClump), sizeof(RpClump), 0, nullptr, nullptr};
// Both offsets are -1 until _rpClumpRegisterExtensions has run, and stay negative if registration
// fails.
RwInt32 _rpClumpLightExtOffset = -1;
RwInt32 _rpClumpCameraExtOffset = -1;

static RwModuleInfo clumpModule;
static RwFreeList _rpAtomicFreeList;
static RwFreeList _rpClumpFreeList;

// Valid only after _rpClumpOpen has stored the offset of this module's globals.
static RpClumpGlobals* clumpGlobals() { return &RWMODULEGLOBAL(RpClumpGlobals, clumpModule); }

// ---------------------------------------------------------------- module

void* _rpClumpOpen(void* instance, RwInt32 offset, RwInt32) {
  clumpModule.globalsOffset = offset;
  RpClumpGlobals* g = RWPLUGINOFFSET(RpClumpGlobals, instance, offset);
  // The entry size is fixed at this moment. A plugin registered later would have no room in the
  // atomics handed out, so registration has to come before the module opens; the same holds for
  // clumps below.
  g->atomicFreeList =
      RwFreeListCreateAndPreallocateSpace(atomicTKList.sizeOfStruct, 128, 16, 1, &_rpAtomicFreeList, 0x40010);
  if (!g->atomicFreeList) return nullptr;
  g->clumpFreeList =
      RwFreeListCreateAndPreallocateSpace(clumpTKList.sizeOfStruct, 128, 16, 1, &_rpClumpFreeList, 0x40014);
  if (!g->clumpFreeList) {
    // A half-opened module must leave nothing behind, so the first list goes when the second
    // cannot be made.
    RwFreeListDestroy(g->atomicFreeList);
    g->atomicFreeList = nullptr;
    return nullptr;
  }
  ++clumpModule.numInstances;
  return instance;
}

static void clumpTidy(void* mem, void*) { RpClumpDestroy(static_cast<RpClump*>(mem)); }
static void atomicTidy(void* mem, void*) { RpAtomicDestroy(static_cast<RpAtomic*>(mem)); }

void* _rpClumpClose(void* instance, RwInt32 offset, RwInt32) {
  RpClumpGlobals* g = RWPLUGINOFFSET(RpClumpGlobals, instance, offset);
  if (g->clumpFreeList) {
    // Clumps go first and take their atomics with them, so the second walk meets just the atomics
    // outside any clump. Destroying a clump returns its atomics to the atomic list, which is why
    // neither list is destroyed before both walks are over.
    RwFreeListForAllUsed(g->clumpFreeList, clumpTidy, nullptr);
    if (g->atomicFreeList) RwFreeListForAllUsed(g->atomicFreeList, atomicTidy, nullptr);
    RwFreeListDestroy(g->clumpFreeList);
  }
  if (g->atomicFreeList) RwFreeListDestroy(g->atomicFreeList);
  g->clumpFreeList = g->atomicFreeList = nullptr;
  --clumpModule.numInstances;
  return instance;
}

// ---------------------------------------------------------------- light and camera extensions

static void* clumpObjectExtInit(void* object, RwInt32 offset, RwInt32) {
  RpClumpObjectExt* e = RWPLUGINOFFSET(RpClumpObjectExt, object, offset);
  e->clump = nullptr;
  // The link must start out unattached, because clumpExtRemove tests it before unlinking.
  rwLLLinkInitialize(&e->inClumpLink);
  return object;
}
static void* clumpObjectExtDeInit(void* object, RwInt32, RwInt32) { return object; }
// The source is ignored on purpose of membership: a copied light or camera starts outside any
// clump, since a copied link would point into a list that does not contain the copy.
static void* clumpObjectExtCopy(void* dst, const void*, RwInt32 offset, RwInt32 size) {
  return clumpObjectExtInit(dst, offset, size);
}

RwBool _rpClumpRegisterExtensions() {
  _rpClumpLightExtOffset =
      RpLightRegisterPlugin(sizeof(RpClumpObjectExt), 0x10, clumpObjectExtInit, clumpObjectExtDeInit, clumpObjectExtCopy);
  _rpClumpCameraExtOffset = RwCameraRegisterPlugin(sizeof(RpClumpObjectExt), 0x10, clumpObjectExtInit,
                                                   clumpObjectExtDeInit, clumpObjectExtCopy);
  return _rpClumpLightExtOffset >= 0 && _rpClumpCameraExtOffset >= 0;
}

// ---------------------------------------------------------------- atomics

static RpAtomic* AtomicDefaultRender(RpAtomic* a) { return AtomicDefaultRenderCallBack(a); }

// Takes an atomic from the free list and sets its fields before the plugin constructors run, so
// these see a complete object. It starts with no frame, geometry or clump; null is returned when
// memory runs out or a constructor fails.
RpAtomic* RpAtomicCreate() {
  auto* a = static_cast<RpAtomic*>(RwFreeListAlloc(clumpGlobals()->atomicFreeList, 0x30014));
  if (!a) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  a->object.object.type = rpATOMIC;
  a->object.object.subType = 0;
  a->object.object.flags = rpATOMICCOLLISIONTEST | rpATOMICRENDER;
  // Marked dirty from the start, so the zeroed world sphere is not used before it has been
  // computed.
  a->object.object.privateFlags = rpATOMICPRIVATEWORLDBOUNDDIRTY;
  a->object.object.parent = nullptr;
  rwLLLinkInitialize(&a->object.lFrame);
  // AtomicSync runs when the frame is synchronised and marks the cached world sphere as out of
  // date.
  a->object.sync = AtomicSync;
  RpAtomicSetFrame(a, nullptr);
  a->repEntry = nullptr;
  a->geometry = nullptr;
  a->boundingSphere = RwSphere{};
  a->worldBoundingSphere = RwSphere{};
  a->clump = nullptr;
  rwLLLinkInitialize(&a->inClumpLink);
  a->renderCallBack = AtomicDefaultRender;
  a->interpolator = {rpINTERPOLATORDIRTYINSTANCE | rpINTERPOLATORDIRTYSPHERE, 0, 0, 1.0f, 1.0f, 0.0f};
  a->renderFrame = 0;
  rwLinkListInitialize(&a->llWorldSectorsInAtomic);
  a->pipeline = nullptr;
  if (!_rwPluginRegistryInitObject(&atomicTKList, a)) {
    // The entry goes straight back to the free list, as RpAtomicDestroy would also run the plugin
    // destructors.
    RwFreeListFree(clumpGlobals()->atomicFreeList, a);
    return nullptr;
  }
  return a;
}

// Marks the frame for an update, so that the world places the atomic again after its bounds have
// changed. Without a frame or a world there is nothing to update.
static void queueIfInWorld(RpAtomic* a) {
  RwFrame* f = RpAtomicGetFrame(a);
  if (f && RpAtomicGetWorld(a)) RwFrameUpdateObjects(f);
}

RwBool RpAtomicDestroy(RpAtomic* a) {
  // Plugin destructors run first, while the geometry, frame and clump can still be reached.
  _rwPluginRegistryDeInitObject(&atomicTKList, a);
  // An atomic destroyed while still in a clump would leave the clump's list pointing at freed
  // memory; it leaves the list first (the clump's own walks read the next link beforehand).
  if (a->clump && rwLLLinkAttached(&a->inClumpLink)) rwLLLinkRemove(&a->inClumpLink);
  a->clump = nullptr;
  if (a->repEntry) RwResourcesFreeResEntry(a->repEntry);
  if (a->geometry) {
    RpGeometryDestroy(a->geometry);
    a->geometry = nullptr;
    queueIfInWorld(a);
  }
  // This only detaches the atomic from its frame. The frame itself lives on and stays with whoever
  // owns it.
  _rwObjectHasFrameReleaseFrame(a);
  RwFreeListFree(clumpGlobals()->atomicFreeList, a);
  return TRUE;
}

RpAtomic* RpAtomicSetGeometry(RpAtomic* a, RpGeometry* g, RwUInt32 flags) {
  if (g == a->geometry) return a;
  // The new geometry gains its reference before the old one loses its own. Setting the same
  // geometry again returns above and changes no count.
  if (g) _rpGeometryAddRef(g);
  if (a->geometry) RpGeometryDestroy(a->geometry);
  a->geometry = g;
  // Without this flag the atomic takes the sphere of morph target 0. With it the old sphere stays
  // and no update is queued; a null geometry also keeps the old sphere, but does queue one.
  if (!(flags & rpATOMICSAMEBOUNDINGSPHERE)) {
    if (g) a->boundingSphere = g->morphTarget[0].boundingSphere;
    queueIfInWorld(a);
  }
  return a;
}

RpAtomic* RpAtomicSetFrame(RpAtomic* a, RwFrame* f) {
  _rwObjectHasFrameSetFrame(a, f);
  // The cached world sphere was computed with the former frame, so it has to be worked out again.
  a->object.object.privateFlags |= rpATOMICPRIVATEWORLDBOUNDDIRTY;
  return a;
}

void _rpAtomicResyncInterpolatedSphere(RpAtomic* a) {
  const RpGeometry* g = a->geometry;
  // The dirty flag stays set here, so the sphere is computed once a geometry is there.
  if (!g) return;
  RwInt32 s = a->interpolator.startMorphTarget, e = a->interpolator.endMorphTarget, n = g->numMorphTargets;
  if (s == e || s >= n || e >= n || s < 0 || e < 0) {
    // Equal valid indices use that one target, and any index out of range falls back to target 0.
    RwInt32 k = (s >= 0 && e >= 0 && s < n && e < n) ? s : 0;
    a->boundingSphere = g->morphTarget[k].boundingSphere;
  } else {
    const RwSphere& A = g->morphTarget[s].boundingSphere;
    const RwSphere& B = g->morphTarget[e].boundingSphere;
    // The fraction of the way from start to end. With position 0.25 and recipTime 2, f is 0.5, so
    // radii of 2 and 4 give 3; the centre is blended the same way.
    RwReal f = a->interpolator.position * a->interpolator.recipTime;
    a->boundingSphere.radius = A.radius + f * (B.radius - A.radius);
    a->boundingSphere.center = {A.center.x + f * (B.center.x - A.center.x), A.center.y + f * (B.center.y - A.center.y),
                                A.center.z + f * (B.center.z - A.center.z)};
  }
  a->interpolator.flags &= ~rpINTERPOLATORDIRTYSPHERE;
  a->object.object.privateFlags |= rpATOMICPRIVATEWORLDBOUNDDIRTY;
}

RwObjectHasFrame* AtomicSync(RwObjectHasFrame* o) {
  // The cast relies on the RwObjectHasFrame part standing at the very start of RpAtomic.
  auto* a = reinterpret_cast<RpAtomic*>(o);
  if (a->interpolator.flags & rpINTERPOLATORDIRTYSPHERE) _rpAtomicResyncInterpolatedSphere(a);
  a->object.object.privateFlags |= rpATOMICPRIVATEWORLDBOUNDDIRTY;
  return o;
}

const RwSphere* RpAtomicGetWorldBoundingSphere(RpAtomic* a) {
  // This must come before the cache test below, because recomputing the local sphere marks the
  // world sphere dirty.
  if (a->interpolator.flags & rpINTERPOLATORDIRTYSPHERE) _rpAtomicResyncInterpolatedSphere(a);
  RwFrame* f = RpAtomicGetFrame(a);
  if (!f) return &a->boundingSphere;  // an atomic without a frame stands at the origin unscaled
  // The cached sphere counts only if neither the frame nor the atomic has changed since it was
  // computed.
  if (!RwFrameDirty(f) && !(a->object.object.privateFlags & rpATOMICPRIVATEWORLDBOUNDDIRTY))
    return &a->worldBoundingSphere;
  const RwMatrix* L = RwFrameGetLTM(f);
  RwV3dTransformPoint(&a->worldBoundingSphere.center, &a->boundingSphere.center, L);
  // A matrix below orthonormal type may scale, so the radius grows by the longest axis. Squared
  // axis lengths of 1, 9 and 4 give m = 9 and a factor of 3; the root is taken only once, at the
  // end.
  if ((L->flags & rwMATRIXTYPEMASK) < rwMATRIXTYPEORTHONORMAL) {
    auto sq = [](const RwV3d& v) { return v.x * v.x + v.y * v.y + v.z * v.z; };
    RwReal m = sq(L->right);
    if (sq(L->up) > m) m = sq(L->up);
    if (sq(L->at) > m) m = sq(L->at);
    a->worldBoundingSphere.radius = a->boundingSphere.radius * std::sqrt(m);
  } else {
    a->worldBoundingSphere.radius = a->boundingSphere.radius;
  }
  a->object.object.privateFlags &= RwUInt8(~rpATOMICPRIVATEWORLDBOUNDDIRTY);
  return &a->worldBoundingSphere;
}

RpAtomic* AtomicDefaultRenderCallBack(RpAtomic* a) {
  // A pipeline set on the atomic wins over the default one.
  RxPipeline* p = a->pipeline ? a->pipeline : _rpAtomicDefaultPipeline();
  return RxPipelineExecute(p, a, TRUE) ? a : nullptr;
}

RpAtomic* RpAtomicRender(RpAtomic* a) { return a->renderCallBack(a); }

RpAtomic* RpAtomicClone(RpAtomic* a) {
  RpAtomic* c = RpAtomicCreate();
  if (!c) return nullptr;
  c->object.object.type = a->object.object.type;
  c->object.object.subType = a->object.object.subType;
  c->object.object.flags = a->object.object.flags;
  c->object.object.privateFlags = a->object.object.privateFlags;
  // The clone gets no frame of its own here; the caller has to attach one. The call also sets the
  // dirty bit again after the private flags were copied, so the clone computes its own world
  // sphere.
  RpAtomicSetFrame(c, nullptr);
  // The geometry is shared and gains a reference. This call also sets the sphere from morph target
  // 0, so the source's sphere has to be copied afterwards.
  RpAtomicSetGeometry(c, a->geometry, 0);
  c->boundingSphere = a->boundingSphere;
  c->renderCallBack = a->renderCallBack;
  c->pipeline = a->pipeline;
  c->interpolator = a->interpolator;
  // Plugin data is copied last, when the clone's own fields are complete.
  _rwPluginRegistryCopyObject(&atomicTKList, c, a);
  return c;
}

RwInt32 RpAtomicRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                               RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&atomicTKList, size, id, c, d, cp);
}
RwInt32 RpAtomicRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r, RwPluginDataChunkWriteCallBack w,
                                     RwPluginDataChunkGetSizeCallBack s) {
  return _rwPluginRegistryAddPluginStream(&atomicTKList, id, r, w, s);
}
RwInt32 RpAtomicSetStreamAlwaysCallBack(RwUInt32 id, RwPluginDataChunkAlwaysCallBack cb) {
  return _rwPluginRegistryAddPlgnStrmlwysCB(&atomicTKList, id, cb);
}
RwInt32 RpAtomicSetStreamRightsCallBack(RwUInt32 id, RwPluginDataChunkRightsCallBack cb) {
  return _rwPluginRegistryAddPlgnStrmRightsCB(&atomicTKList, id, cb);
}
RwInt32 RpAtomicGetPluginOffset(RwUInt32 id) { return _rwPluginRegistryGetPluginOffset(&atomicTKList, id); }

// ---------------------------------------------------------------- clumps

static RpClump* ClumpCallBack(RpClump* c, void*) { return c; }

RpClump* RpClumpCreate() {
  auto* c = static_cast<RpClump*>(RwFreeListAlloc(clumpGlobals()->clumpFreeList, 0x30010));
  if (!c) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  c->object.type = rpCLUMP;
  c->object.subType = 0;
  c->object.flags = 0;
  c->object.privateFlags = 0;
  c->object.parent = nullptr;
  rwLinkListInitialize(&c->atomicList);
  rwLinkListInitialize(&c->lightList);
  rwLinkListInitialize(&c->cameraList);
  rwLLLinkInitialize(&c->inWorldLink);
  c->callback = ClumpCallBack;
  if (!_rwPluginRegistryInitObject(&clumpTKList, c)) {
    RwFreeListFree(clumpGlobals()->clumpFreeList, c);
    return nullptr;
  }
  return c;
}

RpClump* RpClumpAddAtomic(RpClump* c, RpAtomic* a) {
  // The atomic must not be in a clump's list at this point, as its link is hooked in without being
  // unhooked first.
  rwLinkListAddLLLink(&c->atomicList, &a->inClumpLink);
  a->clump = c;
  return c;
}

RpClump* RpClumpAddLight(RpClump* c, RpLight* l) {
  RpClumpObjectExt* e = rpClumpLightExt(l);
  rwLinkListAddLLLink(&c->lightList, &e->inClumpLink);
  e->clump = c;
  return c;
}

RpClump* RpClumpAddCamera(RpClump* c, RwCamera* cam) {
  RpClumpObjectExt* e = rpClumpCameraExt(cam);
  rwLinkListAddLLLink(&c->cameraList, &e->inClumpLink);
  e->clump = c;
  return c;
}

static void clumpExtRemove(RpClumpObjectExt* e) {
  // Only an attached link is unhooked, and it is reset afterwards, so removing the same light or
  // camera twice does no harm.
  if (rwLLLinkAttached(&e->inClumpLink)) rwLLLinkRemove(&e->inClumpLink);
  e->clump = nullptr;
  rwLLLinkInitialize(&e->inClumpLink);
}

RpClump* RpClumpRemoveLight(RpClump* c, RpLight* l) {
  clumpExtRemove(rpClumpLightExt(l));
  return c;
}

RpClump* RpClumpRemoveCamera(RpClump* c, RwCamera* cam) {
  clumpExtRemove(rpClumpCameraExt(cam));
  return c;
}

RpClump* RpClumpForAllAtomics(RpClump* c, RpAtomicCallBack cb, void* data) {
  RwLLLink* end = rwLinkListGetTerminator(&c->atomicList);
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&c->atomicList); cur != end;) {
    // The next link is read before the callback runs, so the callback may remove or destroy the
    // current atomic. A null result stops the walk, yet the clump is returned either way.
    RwLLLink* next = cur->next;
    if (!cb(rwLLLinkGetData(cur, RpAtomic, inClumpLink), data)) break;
    cur = next;
  }
  return c;
}

RpClump* RpClumpForAllLights(RpClump* c, RpLightCallBack cb, void* data) {
  RwLLLink* end = rwLinkListGetTerminator(&c->lightList);
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&c->lightList); cur != end;) {
    RwLLLink* next = cur->next;
    auto* ext = rwLLLinkGetData(cur, RpClumpObjectExt, inClumpLink);
    // The list links the extension inside the light, so the light's address is found by stepping
    // back. With the extension 96 bytes into the light, 96 is subtracted from its address.
    auto* l = reinterpret_cast<RpLight*>(reinterpret_cast<RwUInt8*>(ext) - _rpClumpLightExtOffset);
    if (!cb(l, data)) break;
    cur = next;
  }
  return c;
}

RpClump* RpClumpForAllCameras(RpClump* c, RwCameraCallBack cb, void* data) {
  RwLLLink* end = rwLinkListGetTerminator(&c->cameraList);
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&c->cameraList); cur != end;) {
    RwLLLink* next = cur->next;
    auto* ext = rwLLLinkGetData(cur, RpClumpObjectExt, inClumpLink);
    // Same step back as for lights, with the offset of the camera extension.
    auto* cam = reinterpret_cast<RwCamera*>(reinterpret_cast<RwUInt8*>(ext) - _rpClumpCameraExtOffset);
    if (!cb(cam, data)) break;
    cur = next;
  }
  return c;
}

static RpAtomic* countAtomic(RpAtomic* a, void* data) {
  ++*static_cast<RwInt32*>(data);
  return a;
}

RwInt32 RpClumpGetNumAtomics(RpClump* c) {
  RwInt32 n = 0;
  RpClumpForAllAtomics(c, countAtomic, &n);
  return n;
}

RpClump* RpClumpRender(RpClump* c) {
  RpClump* result = c;
  RwLLLink* end = rwLinkListGetTerminator(&c->atomicList);
  // Here the next link is read after the atomic was drawn, so a render callback must not take its
  // atomic out of the clump.
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&c->atomicList); cur != end; cur = cur->next) {
    RpAtomic* a = rwLLLinkGetData(cur, RpAtomic, inClumpLink);
    if (!(a->object.object.flags & rpATOMICRENDER)) continue;
    // An atomic is drawn from its frame; one without a frame cannot be placed and fails.
    RwFrame* f = RpAtomicGetFrame(a);
    if (!f) {
      result = nullptr;
      continue;
    }
    // Called for its effect: it brings the frame's world matrix up to date before the callback
    // draws with it.
    RwFrameGetLTM(f);
    // A failure is remembered, but the remaining atomics are still drawn.
    if (!a->renderCallBack(a)) result = nullptr;
  }
  return result;
}

static RpAtomic* destroyAtomicCB(RpAtomic* a, void*) {
  RpAtomicDestroy(a);
  return a;
}
static RpLight* destroyLightCB(RpLight* l, void* c) {
  // The light must leave the list before it is destroyed, because the extension's destructor does
  // not unlink it. Cameras are handled the same way.
  RpClumpRemoveLight(static_cast<RpClump*>(c), l);
  RpLightDestroy(l);
  return l;
}
static RwCamera* destroyCameraCB(RwCamera* cam, void* c) {
  RpClumpRemoveCamera(static_cast<RpClump*>(c), cam);
  RwCameraDestroy(cam);
  return cam;
}

RwBool RpClumpDestroy(RpClump* c) {
  _rwPluginRegistryDeInitObject(&clumpTKList, c);
  RpClumpForAllAtomics(c, destroyAtomicCB, nullptr);
  RpClumpForAllLights(c, destroyLightCB, c);
  RpClumpForAllCameras(c, destroyCameraCB, c);
  // The frames go last, after the atomics, lights and cameras that may hang on them have let go.
  if (RwFrame* f = RpClumpGetFrame(c)) RwFrameDestroyHierarchy(f);
  RwFreeListFree(clumpGlobals()->clumpFreeList, c);
  return TRUE;
}

namespace {
struct CloneState {
  // The walk returns the source clump whether or not it was cut short, so a failure has to be
  // reported through this state.
  RpClump* to;
  bool failed;
};

// The hierarchy clone leaves each source frame's root field pointing at its clone until the
// source is restored.
RpAtomic* ClumpAtomicCloneAndAttach(RpAtomic* a, void* data) {
  auto* st = static_cast<CloneState*>(data);
  RpAtomic* c = RpAtomicClone(a);
  if (!c) {
    st->failed = true;
    return nullptr;
  }
  RwFrame* f = RpAtomicGetFrame(a);
  if (!f) {
    RpAtomicDestroy(c);
    rpWorldErrorRecord(E_RP_WORLD_ATOMICNOFRAME);
    st->failed = true;
    return nullptr;
  }
  // At this moment the root field of the source frame names that frame's clone, so each new atomic
  // hangs at the same place in the cloned hierarchy.
  RpAtomicSetFrame(c, f->root);
  RpClumpAddAtomic(st->to, c);
  return a;
}
}  // namespace

// Clones the frame hierarchy and the atomics; lights and cameras of the source are not carried
// over. The result is a complete clump or null.
RpClump* RpClumpClone(RpClump* c) {
  RpClump* n = RpClumpCreate();
  if (!n) return nullptr;
  RwFrame* src = RpClumpGetFrame(c);
  if (src) {
    RwFrame* f = _rwFrameCloneAndLinkClones(src);
    if (!f) {
      RpClumpDestroy(n);
      return nullptr;
    }
    RpClumpSetFrame(n, f);
  }
  CloneState st{n, false};
  RpClumpForAllAtomics(c, ClumpAtomicCloneAndAttach, &st);
  // The root fields are restored only after all atomics have looked up their clones, and before
  // the failure test, so the source is whole again on both paths.
  if (src) _rwFramePurgeClone(src);
  if (st.failed) {
    // Destroying the new clump also frees the atomics attached so far and the cloned frames.
    RpClumpDestroy(n);
    return nullptr;
  }
  n->callback = c->callback;
  _rwPluginRegistryCopyObject(&clumpTKList, n, c);
  return n;
}

RwInt32 RpClumpRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                              RwPluginObjectCopy cp) {
  // Enlarges every clump created from now on, so it has to run before _rpClumpOpen takes the size
  // for its free list.
  return _rwPluginRegistryAddPlugin(&clumpTKList, size, id, c, d, cp);
}

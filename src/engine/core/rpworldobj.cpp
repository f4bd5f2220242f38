// Objects in worlds: the world extensions of cameras, atomics, lights and clumps, the ties of
// atomics and lights to sectors, the cameras' sector lists, world rendering, the default
// pipelines, and the stream extensions the world library registers.
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/pending.h"

// Hooks the begin, end and sync functions of cameras and the sync functions of atomics and lights,
// so that moving a frame re-sorts the object into the sectors of its world. A synced atomic or
// local light drops its old ties and walks the plane tree for new ones; a synced camera rebuilds
// its list of visible sectors. Rendering then follows the current camera's list and draws each
// sector and the atomics tied to it. The extensions must be registered and the module opened
// before these hooks run, because offsets and tie free lists come from there.
RwUInt32 lastSeenWorldRightsPluginId;
RwUInt32 lastSeenWorldExtraData;
RwUInt32 lastSeenSectRightsPluginId;
RwUInt32 lastSeenSectExtraData;

namespace {

// Per-engine storage of this module. Ties come from these two free lists, so an allocation or free
// is valid only between WorldObjectOpen and WorldObjectClose.
struct WorldObjGlobals {
  RwFreeList* tieFreeList;
  RwFreeList* lightTieFreeList;
  RwInt32 moduleWord;
};

RwModuleInfo worldObjModule;
RwFreeList _rpTieFreeList;
RwFreeList _rpLightTieFreeList;
// The offsets start at -1 and become real when _rpWorldObjRegisterExtensions runs.
// RpAtomicGetWorld tests for the negative value; the rpXxxWorldExt accessors below do not, so they
// need registration first.
RwInt32 cameraExtOffset = -1;
RwInt32 atomicExtOffset = -1;
RwInt32 clumpExtOffset = -1;
RwInt32 lightExtOffset = -1;

// The pipeline words: the defaults and the platform's fallbacks.
struct PipeWords {
  // The default words are what rendering uses when nothing more specific is set. The platform
  // words are what the setters fall back to when they are given NULL.
  RxPipeline* defaultAtomic;
  RxPipeline* defaultSector;
  RxPipeline* defaultMaterial;
  RxPipeline* platformAtomic;
  RxPipeline* platformSector;
  RxPipeline* platformMaterial;
  RxPipeline* spare[3];
} pipes;

// Relies on globalsOffset, which WorldObjectOpen stores.
WorldObjGlobals* objGlobals() { return &RWMODULEGLOBAL(WorldObjGlobals, worldObjModule); }
RpWorld* currentWorld() { return static_cast<RpWorld*>(RWSRCGLOBAL(curWorld)); }

template <typename T>
T component(const RwV3d& v, RwInt32 type) {
  // The plane type is the byte offset of the axis within the vector, so dividing by 4 gives the
  // index: 0 is x, 4 / 4 = 1 is y, 8 / 4 = 2 is z. It must not be called with an atomic sector's
  // negative type.
  return (&v.x)[type / 4];
}

}  // namespace

RpCameraWorldExt* rpCameraWorldExt(RwCamera* c) { return RWPLUGINOFFSET(RpCameraWorldExt, c, cameraExtOffset); }
RpAtomicWorldExt* rpAtomicWorldExt(RpAtomic* a) { return RWPLUGINOFFSET(RpAtomicWorldExt, a, atomicExtOffset); }
RpLightWorldExt* rpLightWorldExt(RpLight* l) { return RWPLUGINOFFSET(RpLightWorldExt, l, lightExtOffset); }
RpClumpWorldExt* rpClumpWorldExt(RpClump* c) { return RWPLUGINOFFSET(RpClumpWorldExt, c, clumpExtOffset); }

// ---------------------------------------------------------------- module

static void unlinkTie(void* mem, void*) {
  // Only unlinks and does not free: it runs while the free list is walking its used entries, and
  // the whole list is destroyed right afterwards.
  auto* t = static_cast<RpTie*>(mem);
  rwLLLinkRemove(&t->lWorldSector);
  rwLLLinkRemove(&t->lAtomic);
}
static void unlinkLightTie(void* mem, void*) {
  auto* t = static_cast<RpLightTie*>(mem);
  rwLLLinkRemove(&t->lWorldSector);
  rwLLLinkRemove(&t->lLight);
}

static void* WorldObjectOpen(void* instance, RwInt32 offset, RwInt32) {
  worldObjModule.globalsOffset = offset;
  WorldObjGlobals* g = RWPLUGINOFFSET(WorldObjGlobals, instance, offset);
  // Ties are allocated 256 to a block and light ties 32 to a block, with one block of each made up
  // front. The list heads are static, so the free lists need no allocation for themselves.
  g->tieFreeList = RwFreeListCreateAndPreallocateSpace(sizeof(RpTie), 256, 8, 1, &_rpTieFreeList, 0x40507);
  if (!g->tieFreeList) return nullptr;
  g->lightTieFreeList =
      RwFreeListCreateAndPreallocateSpace(sizeof(RpLightTie), 32, 8, 1, &_rpLightTieFreeList, 0x40507);
  // A failed open must leave nothing behind, so the first free list is given back before reporting
  // failure.
  if (!g->lightTieFreeList) {
    RwFreeListDestroy(g->tieFreeList);
    g->tieFreeList = nullptr;
    return nullptr;
  }
  // Starting at 1 lets a new atomic take renderFrame - 1 = 0 as its last drawn frame, which
  // differs from the current one, so it counts as not yet drawn.
  reinterpret_cast<RwGlobals*>(instance)->renderFrame = 1;
  g->moduleWord = 0;
  ++worldObjModule.numInstances;
  return instance;
}

static void* WorldObjectClose(void* instance, RwInt32 offset, RwInt32) {
  WorldObjGlobals* g = RWPLUGINOFFSET(WorldObjGlobals, instance, offset);
  // Objects closed after this module still hold their ties in lists: the ties leave them first.
  if (g->tieFreeList) {
    RwFreeListForAllUsed(g->tieFreeList, unlinkTie, nullptr);
    RwFreeListDestroy(g->tieFreeList);
  }
  if (g->lightTieFreeList) {
    RwFreeListForAllUsed(g->lightTieFreeList, unlinkLightTie, nullptr);
    RwFreeListDestroy(g->lightTieFreeList);
  }
  g->tieFreeList = g->lightTieFreeList = nullptr;
  --worldObjModule.numInstances;
  return instance;
}

// ---------------------------------------------------------------- ties

RwBool _rpTieDestroy(RpTie* t) {
  // A tie lacking either end is left as it is and still reported as success; atomicDestroyTies
  // makes the same test before calling.
  if (!t->apAtom || !t->worldSector) return TRUE;
  rwLLLinkRemove(&t->lWorldSector);
  rwLLLinkRemove(&t->lAtomic);
  RwFreeListFree(objGlobals()->tieFreeList, t);
  return TRUE;
}

RwBool _rpLightTieDestroy(RpLightTie* t) {
  // Both links must come out before the memory goes back to the free list, or the sector's and the
  // light's lists would run through a freed entry.
  rwLLLinkRemove(&t->lWorldSector);
  rwLLLinkRemove(&t->lLight);
  RwFreeListFree(objGlobals()->lightTieFreeList, t);
  return TRUE;
}

static void atomicDestroyTies(RpAtomic* a) {
  RwLinkList* l = &a->llWorldSectorsInAtomic;
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(l); cur != rwLinkListGetTerminator(l);) {
    // The next link is fetched first because destroying the tie frees the memory that holds cur.
    RwLLLink* next = cur->next;
    RpTie* t = rwLLLinkGetData(cur, RpTie, lAtomic);
    if (t->apAtom && t->worldSector) _rpTieDestroy(t);
    cur = next;
  }
}

static void lightDestroyTies(RpLight* l) {
  RwLinkList* list = &l->WorldSectorsInLight;
  while (!rwLinkListEmpty(list)) _rpLightTieDestroy(rwLLLinkGetData(rwLinkListGetFirstLLLink(list), RpLightTie, lLight));
}

// Walks the tree with a box: the left child when the box reaches below its left value, the right
// child when it reaches above its right value; `at` is called for every atomic sector reached.
template <typename F>
static void walkBox(RpWorld* w, const RwBBox& box, F at) {
  // Each plane level leaves at most one sibling waiting, so a tree within rpWORLDMAXBSPDEPTH
  // levels cannot overflow this stack.
  RpSector* stack[rpWORLDMAXBSPDEPTH];
  RwInt32 sp = 0;
  RpSector* cur = w->rootSector;
  while (cur) {
    if (cur->type < 0) {
      at(reinterpret_cast<RpWorldSector*>(cur));
      cur = sp ? stack[--sp] : nullptr;
      continue;
    }
    auto* p = reinterpret_cast<RpPlaneSector*>(cur);
    // With leftValue 10 and rightValue 8, a box from 7 to 9 enters both children, since 7 < 10 and
    // 9 > 8, while a box from 12 to 15 enters only the right one. The tests are strict: a box that
    // starts exactly at 10 does not enter the left child.
    bool left = component<RwReal>(box.inf, p->type) < p->leftValue;
    bool right = component<RwReal>(box.sup, p->type) > p->rightValue;
    if (left && right) {
      // A full stack ends the walk early; sectors reached up to then have already been passed to
      // the callback.
      if (sp >= rpWORLDMAXBSPDEPTH) return;
      stack[sp++] = p->rightSubTree;
      cur = p->leftSubTree;
    } else if (left) {
      cur = p->leftSubTree;
    } else if (right) {
      cur = p->rightSubTree;
    } else {
      // The box can miss both children when the planes leave a gap: with leftValue 4 and
      // rightValue 6, a box from 4.5 to 5.5 touches neither, and the walk resumes with a waiting
      // sibling or ends.
      cur = sp ? stack[--sp] : nullptr;
    }
  }
}

static void WorldAttachAtomicSphere(RpWorld* w, RpAtomic* a) {
  // The sphere is widened to its axis-aligned box, upper corner first: centre x 5 with radius 2
  // gives 3 to 7. The box is larger than the sphere, so an atomic may be tied to a sector its
  // sphere does not quite touch.
  const RwSphere* s = RpAtomicGetWorldBoundingSphere(a);
  RwBBox box{{s->center.x + s->radius, s->center.y + s->radius, s->center.z + s->radius},
             {s->center.x - s->radius, s->center.y - s->radius, s->center.z - s->radius}};
  walkBox(w, box, [&](RpWorldSector* sec) {
    auto* t = static_cast<RpTie*>(RwFreeListAlloc(objGlobals()->tieFreeList, 0x30507));
    // When no tie can be allocated, only this sector is skipped; the walk goes on, and the atomic
    // may end up with fewer ties than sectors it touches.
    if (!t) {
      rwErrorRecord(E_RW_NOMEM);
      return;
    }
    t->apAtom = a;
    t->worldSector = sec;
    rwLinkListAddLLLink(&sec->collAtomicsInWorldSector, &t->lWorldSector);
    rwLinkListAddLLLink(&a->llWorldSectorsInAtomic, &t->lAtomic);
  });
}

// ---------------------------------------------------------------- camera extension

// The world keeps the cameras in it, so that its destruction can take them out: a camera never keeps
// a freed world.
static void leaveWorldList(RpCameraWorldExt* e) {
  // The test reads e->world, so callers must call this before they clear or replace that field.
  // The link is reinitialised in either case, which makes a second call harmless.
  if (e->world && rwLLLinkAttached(&e->inWorld)) rwLLLinkRemove(&e->inWorld);
  rwLLLinkInitialize(&e->inWorld);
}

static RwCamera* WorldCameraBeginUpdate(RwCamera* c) {
  // The world and the new frame number are set before chaining on, so the earlier begin function
  // already runs with them. Raising renderFrame is what allows atomics drawn in the previous
  // update to be drawn again.
  RWSRCGLOBAL(curWorld) = rpCameraWorldExt(c)->world;
  ++RWSRCGLOBAL(renderFrame);
  return rpCameraWorldExt(c)->oldBeginUpdate(c);
}

static RwCamera* WorldCameraEndUpdate(RwCamera* c) {
  // Outside a begin and end pair there is no current world, so sector rendering falls back to the
  // default callback and the global light walk visits nothing.
  RWSRCGLOBAL(curWorld) = nullptr;
  return rpCameraWorldExt(c)->oldEndUpdate(c);
}

// Rebuilds the camera's sector list from scratch, in drawing order. The tree is walked with the
// frustum's bounding box, and each atomic sector reached is then tested against the frustum planes
// themselves.
static void WorldSyncCamera(RpWorld* w, RwCamera* c) {
  RpCameraWorldExt* e = rpCameraWorldExt(c);
  const RwBBox& fb = c->frustumBoundBox;
  // A camera without a frame is ordered as if it stood at the origin.
  RwV3d pos{0.0f, 0.0f, 0.0f};
  if (RwFrame* f = RwCameraGetFrame(c)) pos = RwFrameGetLTM(f)->pos;
  RwInt32 count = 0;
  RpSector* stack[rpWORLDMAXBSPDEPTH];
  RwInt32 sp = 0;
  RpSector* cur = w->rootSector;
  while (cur) {
    if (cur->type < 0) {
      auto* s = reinterpret_cast<RpWorldSector*>(cur);
      bool culled = false;
      for (const RwFrustumPlane& p : c->frustumPlanes) {
        // Picks the box corner that lies furthest inside the plane. If even that corner is
        // outside, the whole box is: for normal (1, 0, 0) and distance 10, a box from x 12 to 20
        // gives 12 - 10 = 2 and is culled, while one from 8 to 20 gives -2 and stays.
        RwV3d corner{p.closestX ? s->boundingBox.inf.x : s->boundingBox.sup.x,
                     p.closestY ? s->boundingBox.inf.y : s->boundingBox.sup.y,
                     p.closestZ ? s->boundingBox.inf.z : s->boundingBox.sup.z};
        RwReal d = p.plane.normal.x * corner.x + p.plane.normal.y * corner.y + p.plane.normal.z * corner.z -
                   p.plane.distance;
        if (d > 0.0f) {
          culled = true;
          break;
        }
      }
      if (!culled) {
        // The array grows by 50 entries at a time and does not shrink: the first sector makes room
        // for 50, the 51st for 100. Space is the capacity; position, set at the end, is the number
        // in use.
        if (count >= e->space) {
          RwInt32 space = e->space + 50;
          auto* a = static_cast<RpWorldSector**>(
              e->frustumSectors ? RwRealloc(e->frustumSectors, sizeof(RpWorldSector*) * size_t(space), 0x1030507)
                                : RwMalloc(sizeof(RpWorldSector*) * size_t(space), 0x1030507));
          // The result is checked before it replaces the old pointer, so on failure the old array
          // stays valid. The break leaves the tree walk, and the camera keeps the sectors gathered
          // so far.
          if (!a) {
            rwErrorRecord(E_RW_NOMEM);
            break;
          }
          e->frustumSectors = a;
          e->space = space;
        }
        e->frustumSectors[count++] = s;
      }
      cur = sp ? stack[--sp] : nullptr;
      continue;
    }
    auto* p = reinterpret_cast<RpPlaneSector*>(cur);
    // A negative L means the frustum box reaches into the left child, a negative R that it reaches
    // into the right. With leftValue 10 and rightValue 8, a frustum from 5 to 12 gives L = -5 and
    // R = -4, so both are visited; one from 11 to 12 gives L = 1 and only the right is.
    RwReal L = component<RwReal>(fb.inf, p->type) - p->leftValue;
    RwReal R = p->rightValue - component<RwReal>(fb.sup, p->type);
    if (std::signbit(L) && std::signbit(R)) {
      // The camera's side is judged by the plane's own value, not by the overlap values. With
      // value 10 and the camera at 15, back to front takes the left child first and the other
      // orders take the right.
      bool cameraRight = component<RwReal>(pos, p->type) > p->value;
      bool farFirst = w->renderOrder == rpWORLDRENDERBACK2FRONT;
      // Back to front visits the far side first; otherwise the near side comes first.
      bool goLeft = farFirst ? cameraRight : !cameraRight;
      if (sp >= rpWORLDMAXBSPDEPTH) break;
      stack[sp++] = goLeft ? p->rightSubTree : p->leftSubTree;
      cur = goLeft ? p->leftSubTree : p->rightSubTree;
    } else if (!std::signbit(L)) {
      cur = p->rightSubTree;
    } else {
      cur = p->leftSubTree;
    }
  }
  e->position = count;
}

static RwObjectHasFrame* WorldCameraSync(RwObjectHasFrame* o) {
  auto* c = reinterpret_cast<RwCamera*>(o);
  RpCameraWorldExt* e = rpCameraWorldExt(c);
  // The earlier sync has to come first, because it refreshes the frustum planes and bounding box
  // that WorldSyncCamera reads.
  if (!e->oldSync(o)) return nullptr;
  if (RpWorld* w = e->world) {
    WorldSyncCamera(w, c);
    if (RwStandardFunc f = RWSRCGLOBAL(stdFunc)[rwSTANDARDHINTRENDERF2B]) f(nullptr, nullptr, w->renderOrder == 1);
  }
  return o;
}

static void* WorldInitCameraExt(void* object, RwInt32 offset, RwInt32) {
  auto* c = static_cast<RwCamera*>(object);
  auto* e = RWPLUGINOFFSET(RpCameraWorldExt, object, offset);
  e->frustumSectors = nullptr;
  e->space = 0;
  e->position = 0;
  e->world = nullptr;
  rwLLLinkInitialize(&e->inWorld);
  // The previous functions are saved before they are replaced, since the hooks call them through
  // the extension. WorldDeInitCameraExt puts them back, which assumes that any hook installed
  // later has already been taken off.
  e->oldBeginUpdate = c->beginUpdate;
  e->oldEndUpdate = c->endUpdate;
  e->oldSync = c->object.sync;
  c->beginUpdate = WorldCameraBeginUpdate;
  c->endUpdate = WorldCameraEndUpdate;
  c->object.sync = WorldCameraSync;
  return object;
}

static void* WorldDeInitCameraExt(void* object, RwInt32 offset, RwInt32) {
  auto* c = static_cast<RwCamera*>(object);
  auto* e = RWPLUGINOFFSET(RpCameraWorldExt, object, offset);
  leaveWorldList(e);  // a camera destroyed while in a world leaves its list
  e->world = nullptr;
  if (e->frustumSectors) RwFree(e->frustumSectors);
  e->frustumSectors = nullptr;
  e->space = 0;
  e->position = 0;
  c->beginUpdate = e->oldBeginUpdate;
  c->endUpdate = e->oldEndUpdate;
  c->object.sync = e->oldSync;
  return object;
}

static void* WorldCopyCameraExt(void* to, const void* from, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpCameraWorldExt, to, offset);
  // The copy gets no array of its own yet: sharing the source's would make both cameras free the
  // same memory. The saved functions are left alone, and the copy joins the source's world through
  // RpWorldAddCamera.
  e->frustumSectors = nullptr;
  e->space = 0;
  e->position = 0;
  e->world = nullptr;
  rwLLLinkInitialize(&e->inWorld);
  if (RpWorld* w = RWPLUGINOFFSETCONST(RpCameraWorldExt, from, offset)->world)
    RpWorldAddCamera(w, static_cast<RwCamera*>(to));
  return to;
}

RpWorld* RpWorldAddCamera(RpWorld* w, RwCamera* c) {
  RpCameraWorldExt* e = rpCameraWorldExt(c);
  // Leaving first allows a camera to be added twice, or moved straight from one world to another,
  // without sitting in two lists. A NULL world is accepted and simply takes the camera out.
  leaveWorldList(e);
  e->world = w;
  if (w) rwLinkListAddLLLink(&w->cameraList, &e->inWorld);
  // The sector list is not built here but in WorldCameraSync, once the frame syncs its objects.
  if (RwFrame* f = RwCameraGetFrame(c)) RwFrameUpdateObjects(f);
  return w;
}

RpWorld* RpWorldRemoveCamera(RpWorld* w, RwCamera* c) {
  RpCameraWorldExt* e = rpCameraWorldExt(c);
  if (!e->world) return nullptr;
  leaveWorldList(e);
  e->world = nullptr;
  // Zeroing the count keeps the camera from handing out sectors of a world it has left, while the
  // array is kept for reuse.
  e->position = 0;
  return w;
}

void _rpWorldRemoveAllCameras(RpWorld* w) {
  while (!rwLinkListEmpty(&w->cameraList)) {
    RwLLLink* l = rwLinkListGetFirstLLLink(&w->cameraList);
    // Works back from the link to the extension and from there to the camera. With 4-byte pointers
    // inWorld lies 28 bytes into the extension, so for an extension at offset 400 the camera
    // starts 428 bytes before the link.
    auto* c = reinterpret_cast<RwCamera*>(reinterpret_cast<RwUInt8*>(l) - offsetof(RpCameraWorldExt, inWorld) -
                                          cameraExtOffset);
    // The loop ends because this unlinks the head of the list, which needs the camera's world
    // field to be set, as RpWorldAddCamera leaves it.
    RpWorldRemoveCamera(w, c);
  }
}

RwCamera* RwCameraForAllSectorsInFrustum(RwCamera* c, RpWorldSectorCallBack cb, void* data) {
  RpCameraWorldExt* e = rpCameraWorldExt(c);
  // Goes through the list left by the last sync and does not refresh it. A callback that returns
  // null stops the walk.
  for (RwInt32 i = 0; i < e->position; ++i)
    if (!cb(e->frustumSectors[i], data)) break;
  return c;
}

// ---------------------------------------------------------------- atomic extension

static RwObjectHasFrame* WorldAtomicSync(RwObjectHasFrame* o) {
  auto* a = reinterpret_cast<RpAtomic*>(o);
  RpAtomicWorldExt* e = rpAtomicWorldExt(a);
  if (!e->oldSync(o)) return nullptr;
  // The old ties must go before new ones are made, or the atomic would stay in sectors it has
  // moved out of and appear twice in those it still touches.
  if (e->world) {
    atomicDestroyTies(a);
    WorldAttachAtomicSphere(e->world, a);
  }
  return o;
}

static void* WorldInitAtomicExt(void* object, RwInt32 offset, RwInt32) {
  auto* a = static_cast<RpAtomic*>(object);
  auto* e = RWPLUGINOFFSET(RpAtomicWorldExt, object, offset);
  e->world = nullptr;
  // One less than the current frame number marks the atomic as not yet drawn in this frame.
  a->renderFrame = RwUInt16(RWSRCGLOBAL(renderFrame) - 1);
  e->oldSync = a->object.sync;
  a->object.sync = WorldAtomicSync;
  return object;
}

static void* WorldDeInitAtomicExt(void* object, RwInt32 offset, RwInt32) {
  auto* a = static_cast<RpAtomic*>(object);
  // Sectors would otherwise keep ties that point to the destroyed atomic.
  atomicDestroyTies(a);
  a->object.sync = RWPLUGINOFFSET(RpAtomicWorldExt, object, offset)->oldSync;
  return object;
}

// A copied atomic does not join the source's world here. When a whole clump is copied,
// WorldCopyClumpExt brings the atomics in through RpWorldAddClump.
static void* WorldCopyAtomicExt(void* to, const void*, RwInt32, RwInt32) { return to; }

RpWorld* RpWorldAddAtomic(RpWorld* w, RpAtomic* a) {
  // Only the world is recorded here; the ties follow when the frame syncs and WorldAtomicSync
  // runs. An atomic without a frame gets none until then.
  rpAtomicWorldExt(a)->world = w;
  if (RwFrame* f = RpAtomicGetFrame(a)) RwFrameUpdateObjects(f);
  return w;
}

RpWorld* RpWorldRemoveAtomic(RpWorld* w, RpAtomic* a) {
  atomicDestroyTies(a);
  rpAtomicWorldExt(a)->world = nullptr;
  return w;
}

RpWorld* RpAtomicGetWorld(const RpAtomic* a) {
  if (atomicExtOffset < 0) return nullptr;
  return RWPLUGINOFFSETCONST(RpAtomicWorldExt, a, atomicExtOffset)->world;
}

// ---------------------------------------------------------------- light extension

static RwObjectHasFrame* WorldLightSync(RwObjectHasFrame* o) {
  auto* l = reinterpret_cast<RpLight*>(o);
  RpLightWorldExt* e = rpLightWorldExt(l);
  if (!e->oldSync(o)) {
    rwErrorRecord(E_RW_NULLP);
    return o;
  }
  RwFrame* f = RpLightGetFrame(l);
  // Types below rpLIGHTPOINT are the directional and ambient lights. They reach the whole world
  // through its directionalLightList and need no ties to sectors.
  if (RpLightGetType(l) < rpLIGHTPOINT || !e->world || !f) return o;
  lightDestroyTies(l);
  const RwV3d& p = RwFrameGetLTM(f)->pos;
  RwReal r = l->radius;
  // The light's reach is taken as a box around its position: at x 10 with radius 4 it is tied to
  // sectors between 6 and 14.
  RwBBox box{{p.x + r, p.y + r, p.z + r}, {p.x - r, p.y - r, p.z - r}};
  walkBox(e->world, box, [&](RpWorldSector* sec) {
    auto* t = static_cast<RpLightTie*>(RwFreeListAlloc(objGlobals()->lightTieFreeList, 0x30507));
    if (!t) {
      rwErrorRecord(E_RW_NOMEM);
      return;
    }
    t->light = l;
    t->sect = sec;
    rwLinkListAddLLLink(&sec->lightsInWorldSector, &t->lWorldSector);
    rwLinkListAddLLLink(&l->WorldSectorsInLight, &t->lLight);
  });
  return o;
}

static void* WorldInitLightExt(void* object, RwInt32 offset, RwInt32) {
  auto* l = static_cast<RpLight*>(object);
  auto* e = RWPLUGINOFFSET(RpLightWorldExt, object, offset);
  e->world = nullptr;
  e->oldSync = l->object.sync;
  l->object.sync = WorldLightSync;
  return object;
}

// Undoes both ways a light is known to a world: the sector ties and the link in one of the world's
// two light lists. Whichever list holds the link, removing it works the same, so the type need not
// be checked.
static void lightLeaveWorld(RpLight* l) {
  lightDestroyTies(l);
  if (rwLLLinkAttached(&l->inWorld)) rwLLLinkRemove(&l->inWorld);
  rwLLLinkInitialize(&l->inWorld);
  rpLightWorldExt(l)->world = nullptr;
}

static void* WorldDeInitLightExt(void* object, RwInt32 offset, RwInt32) {
  auto* l = static_cast<RpLight*>(object);
  // A light destroyed while in a world leaves the world's light list too, which would otherwise
  // keep a link into the freed light.
  lightLeaveWorld(l);
  l->object.sync = RWPLUGINOFFSET(RpLightWorldExt, object, offset)->oldSync;
  return object;
}

static void* WorldCopyLightExt(void* to, const void* from, RwInt32 offset, RwInt32) {
  RWPLUGINOFFSET(RpLightWorldExt, to, offset)->world = nullptr;
  if (RpWorld* w = RWPLUGINOFFSETCONST(RpLightWorldExt, from, offset)->world) RpWorldAddLight(w, static_cast<RpLight*>(to));
  return to;
}

RpWorld* RpWorldAddLight(RpWorld* w, RpLight* l) {
  // The light has one inWorld link, so it must leave its present list before it can be linked into
  // another.
  if (rpLightWorldExt(l)->world) lightLeaveWorld(l);
  rpLightWorldExt(l)->world = w;
  if (RpLightGetType(l) < rpLIGHTPOINT) {
    rwLinkListAddLLLink(&w->directionalLightList, &l->inWorld);
  } else {
    // Only local lights need the sync, because it makes their sector ties.
    if (RwFrame* f = RpLightGetFrame(l)) RwFrameUpdateObjects(f);
    rwLinkListAddLLLink(&w->lightList, &l->inWorld);
  }
  return w;
}

RpWorld* RpWorldRemoveLight(RpWorld* w, RpLight* l) {
  lightLeaveWorld(l);
  return w;
}

// ---------------------------------------------------------------- clump extension

static void* WorldInitClumpExt(void* object, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpClumpWorldExt, object, offset);
  e->world = nullptr;
  e->moduleWord = objGlobals()->moduleWord;
  return object;
}

static void* WorldDeInitClumpExt(void* object, RwInt32 offset, RwInt32) {
  auto* c = static_cast<RpClump*>(object);
  auto* e = RWPLUGINOFFSET(RpClumpWorldExt, object, offset);
  // A clump destroyed while in a world leaves the world's clump list.
  if (e->world && rwLLLinkAttached(&c->inWorldLink)) {
    rwLLLinkRemove(&c->inWorldLink);
    rwLLLinkInitialize(&c->inWorldLink);
    // Members are not visited here; the clump only takes itself off the world's list and count.
    --e->world->numClumpsInWorld;
  }
  e->world = nullptr;
  return object;
}

static void* WorldCopyClumpExt(void* to, const void* from, RwInt32 offset, RwInt32) {
  RWPLUGINOFFSET(RpClumpWorldExt, to, offset)->world = nullptr;
  if (RpWorld* w = RWPLUGINOFFSETCONST(RpClumpWorldExt, from, offset)->world) RpWorldAddClump(w, static_cast<RpClump*>(to));
  return to;
}

RpWorld* RpWorldAddClump(RpWorld* w, RpClump* c) {
  // Taking the clump out first keeps numClumpsInWorld right when it is added to the same world
  // twice.
  if (rpClumpWorldExt(c)->world) RpWorldRemoveClump(rpClumpWorldExt(c)->world, c);
  rwLinkListAddLLLink(&w->clumpList, &c->inWorldLink);
  ++w->numClumpsInWorld;
  rpClumpWorldExt(c)->world = w;
  // Members that already joined on their own, as copied lights and cameras do, are handled by the
  // add functions, which take them out of their old list first.
  RpClumpForAllAtomics(c, [](RpAtomic* a, void* d) { RpWorldAddAtomic(static_cast<RpWorld*>(d), a); return a; }, w);
  RpClumpForAllLights(c, [](RpLight* l, void* d) { RpWorldAddLight(static_cast<RpWorld*>(d), l); return l; }, w);
  RpClumpForAllCameras(c, [](RwCamera* k, void* d) { RpWorldAddCamera(static_cast<RpWorld*>(d), k); return k; },
                       w);
  if (RwFrame* f = RpClumpGetFrame(c)) {
    // Refreshes the flags that describe the matrix, with the default tolerance, before the frame
    // is marked for syncing its objects.
    RwMatrixOptimize(RwFrameGetMatrix(f), nullptr);
    RwFrameUpdateObjects(f);
  }
  rpClumpWorldExt(c)->moduleWord = objGlobals()->moduleWord;
  return w;
}

// The world given must be the one that holds the clump, since its count is lowered without
// comparing it with the clump's own world.
RpWorld* RpWorldRemoveClump(RpWorld* w, RpClump* c) {
  RpClumpForAllAtomics(c, [](RpAtomic* a, void* d) { RpWorldRemoveAtomic(static_cast<RpWorld*>(d), a); return a; },
                       w);
  RpClumpForAllLights(c, [](RpLight* l, void* d) { RpWorldRemoveLight(static_cast<RpWorld*>(d), l); return l; }, w);
  RpClumpForAllCameras(c, [](RwCamera* k, void* d) { RpWorldRemoveCamera(static_cast<RpWorld*>(d), k); return k; },
                       w);
  if (rwLLLinkAttached(&c->inWorldLink)) {
    rwLLLinkRemove(&c->inWorldLink);
    --w->numClumpsInWorld;
  }
  rwLLLinkInitialize(&c->inWorldLink);
  rpClumpWorldExt(c)->world = nullptr;
  return w;
}

// ---------------------------------------------------------------- rendering

RpWorldSector* _rpSectorDefaultRenderCallBack(RpWorldSector* s) {
  // An empty sector counts as drawn: returning null here would make WorldSectorRender skip the
  // atomics tied to it.
  if (s->numTriangles == 0) return s;
  RpWorld* w = currentWorld();
  // The most specific pipeline wins: the sector's own, then the current world's, then the default.
  RxPipeline* p = s->pipeline;
  if (!p && w) p = w->pipeline;
  if (!p) p = pipes.defaultSector;
  return RxPipelineExecute(p, s, TRUE) ? s : nullptr;
}

RpWorldSector* RpWorldSectorRender(RpWorldSector* s) {
  RpWorld* w = currentWorld();
  return w ? w->renderCallBack(s) : _rpSectorDefaultRenderCallBack(s);
}

static RpWorldSector* WorldSectorRender(RpWorldSector* s, void*) {
  // A null result skips this sector's atomics, but returning the sector lets the walk go on to the
  // next one.
  if (!RpWorldSectorRender(s)) return s;
  RwCamera* cam = RwCameraGetCurrentCamera();
  RwUInt16 frame = RWSRCGLOBAL(renderFrame);
  RwLinkList* l = &s->collAtomicsInWorldSector;
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(l); cur != rwLinkListGetTerminator(l); cur = cur->next) {
    RpAtomic* a = rwLLLinkGetData(cur, RpTie, lWorldSector)->apAtom;
    // An atomic that spans several sectors has a tie in each; the frame number makes sure that it
    // is handled once per camera update.
    if (!(a->object.object.flags & rpATOMICRENDER) || a->renderFrame == frame) continue;
    if (!cam || RwCameraFrustumTestSphere(cam, RpAtomicGetWorldBoundingSphere(a)) != rwSPHEREOUTSIDE)
      a->renderCallBack(a);
    // Set even when the sphere test rejected the atomic, so the test is not repeated for its other
    // sectors.
    a->renderFrame = frame;
  }
  return s;
}

RpWorld* RpWorldRender(RpWorld* w) {
  // The sectors come from the current camera's list, not from w, so the camera should have been
  // added to the world that is to be drawn. Without a current camera nothing is drawn.
  if (RwCamera* c = RwCameraGetCurrentCamera()) RwCameraForAllSectorsInFrustum(c, WorldSectorRender, w);
  return w;
}

RwBool _rpWorldForAllGlobalLights(RpLightCallBack cb, void* data) {
  RpWorld* w = currentWorld();
  if (!w) return TRUE;
  RwLinkList* l = &w->directionalLightList;
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(l); cur != rwLinkListGetTerminator(l);) {
    // Fetched before the callback, so that the callback may take this light out of the world.
    RwLLLink* next = cur->next;
    if (!cb(rwLLLinkGetData(cur, RpLight, inWorld), data)) break;
    cur = next;
  }
  return TRUE;
}

RpWorldSector* _rpWorldSectorForAllLocalLights(RpWorldSector* s, RpLightCallBack cb, void* data) {
  RwLinkList* l = &s->lightsInWorldSector;
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(l); cur != rwLinkListGetTerminator(l);) {
    // Fetched before the callback, which may cause this light's tie to be destroyed.
    RwLLLink* next = cur->next;
    if (!cb(rwLLLinkGetData(cur, RpLightTie, lWorldSector)->light, data)) break;
    cur = next;
  }
  return s;
}

// ---------------------------------------------------------------- pipelines

RxPipeline* RpAtomicSetDefaultPipeline(RxPipeline* p) { return pipes.defaultAtomic = p ? p : pipes.platformAtomic; }
RxPipeline* RpWorldSetDefaultSectorPipeline(RxPipeline* p) {
  return pipes.defaultSector = p ? p : pipes.platformSector;
}
RxPipeline* RpMaterialSetDefaultPipeline(RxPipeline* p) {
  return pipes.defaultMaterial = p ? p : pipes.platformMaterial;
}
RxPipeline* _rpAtomicDefaultPipeline() { return pipes.defaultAtomic; }
RxPipeline* _rpMaterialDefaultPipeline() { return pipes.defaultMaterial; }
void _rpWorldSetPlatformPipeline(RwInt32 kind, RxPipeline* p) {
  // Any kind other than 0 or 1 selects the material slot. The defaults in use do not change until
  // a setter is next called with NULL.
  RxPipeline** slot = kind == 0 ? &pipes.platformAtomic : kind == 1 ? &pipes.platformSector : &pipes.platformMaterial;
  *slot = p;
}

RwBool _rpWorldPipelineOpen() {
  // Clearing comes first so that pipelines stored while the platform sets are created are not
  // wiped.
  pipes = PipeWords{};
  if (_rpCreatePlatformMaterialPipelines() && _rpCreatePlatformAtomicPipelines() &&
      _rpCreatePlatformWorldSectorPipelines() && _rwfastIm3DPipesOpen())
    return TRUE;
  // The creation calls stop at the first failure, yet all four closing calls run, in reverse
  // order. Each of them must therefore cope with a part that was not opened.
  _rwfastIm3DPipesClose();
  _rpDestroyPlatformWorldSectorPipelines();
  _rpDestroyPlatformAtomicPipelines();
  _rpDestroyPlatformMaterialPipelines();
  return FALSE;
}

RwBool _rpWorldPipelineClose() {
  _rwfastIm3DPipesClose();
  _rpDestroyPlatformWorldSectorPipelines();
  _rpDestroyPlatformAtomicPipelines();
  _rpDestroyPlatformMaterialPipelines();
  return TRUE;
}

RwBool _rpWorldPipeAttach() { return TRUE; }

// ---------------------------------------------------------------- stream extensions

// The mesh stream reads what its header announces; what it consumed must fit the sub-chunk, and
// the rest of the sub-chunk is skipped so the extension's other sub-chunks stay in step.
static RpMeshHeader* readMeshFor(RwStream* stream, RwInt32 length, const void* owner, const RpMaterialList* ml,
                                 RwInt32 numVertices) {
  RpMeshHeader* h = _rpMeshRead(stream, owner, ml);
  if (!h) return nullptr;
  // If the chunk holds 100 bytes and the mesh accounts for 80, the other 20 are skipped below; a
  // mesh that accounts for more than the chunk holds is refused.
  RwInt32 used = _rpMeshSize(h, owner);
  bool ok = used <= length;
  // Indices that name vertices the owner does not have would send the pipelines past its arrays.
  if (ok && !(_rpMeshOwnerFormatFlags(owner) & rpGEOMETRYNATIVE)) {
    RpMesh* m = rpMeshHeaderGetMeshes(h);
    for (RwUInt32 i = 0; ok && i < h->numMeshes; ++i)
      for (RwUInt32 k = 0; ok && k < m[i].numIndices; ++k) ok = m[i].indices[k] < numVertices;
  }
  if (!ok) {
    rwErrorRecord(E_RW_READ);
    // The mesh belongs to this function until it is returned, so each failure path has to destroy
    // it.
    _rpMeshDestroy(h);
    return nullptr;
  }
  if (length > used && !RwStreamSkip(stream, RwUInt32(length - used))) {
    _rpMeshDestroy(h);
    return nullptr;
  }
  return h;
}

static RwStream* readGeometryMesh(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* g = static_cast<RpGeometry*>(object);
  RpMeshHeader* h = readMeshFor(stream, length, g, &g->matList, g->numVertices);
  if (!h) return nullptr;
  // The old mesh is replaced only after the new one has been read and checked, so a failed read
  // leaves the geometry's mesh as it was.
  if (g->mesh) _rpMeshDestroy(g->mesh);
  g->mesh = h;
  return stream;
}
static RwStream* writeGeometryMesh(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  const auto* g = static_cast<const RpGeometry*>(object);
  return _rpMeshWrite(g->mesh, g, stream, &g->matList);
}
static RwInt32 sizeGeometryMesh(const void* object, RwInt32, RwInt32) {
  const auto* g = static_cast<const RpGeometry*>(object);
  return g->mesh ? _rpMeshSize(g->mesh, g) : 0;
}

static RwStream* readSectorMesh(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* s = static_cast<RpWorldSector*>(object);
  // A sector has neither format flags nor a material list, so the world stands in as mesh owner.
  // The sector must therefore be traceable to its world while it is being read.
  RpWorld* w = RpWorldSectorGetWorld(s);
  if (!w) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  // Indices are checked against the sector's own vertex count, although owner and materials are
  // the world's.
  RpMeshHeader* h = readMeshFor(stream, length, w, &w->matList, s->numVertices);
  if (!h) return nullptr;
  if (s->mesh) _rpMeshDestroy(s->mesh);
  s->mesh = h;
  return stream;
}
static RwStream* writeSectorMesh(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  const auto* s = static_cast<const RpWorldSector*>(object);
  RpWorld* w = RpWorldSectorGetWorld(s);
  return w ? _rpMeshWrite(s->mesh, w, stream, &w->matList) : nullptr;
}
static RwInt32 sizeSectorMesh(const void* object, RwInt32, RwInt32) {
  const auto* s = static_cast<const RpWorldSector*>(object);
  RpWorld* w = RpWorldSectorGetWorld(s);
  return (w && s->mesh) ? _rpMeshSize(s->mesh, w) : 0;
}

static RwStream* readGeometryNative(RwStream* stream, RwInt32, void* object, RwInt32, RwInt32) {
  return _rpGeometryNativeRead(stream, static_cast<RpGeometry*>(object)) ? stream : nullptr;
}
static RwStream* writeGeometryNative(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  return _rpGeometryNativeWrite(stream, static_cast<const RpGeometry*>(object));
}
static RwInt32 sizeGeometryNative(const void* object, RwInt32, RwInt32) {
  return _rpGeometryNativeSize(static_cast<const RpGeometry*>(object));
}
static RwStream* readWorldSectorNative(RwStream* stream, RwInt32, void* object, RwInt32, RwInt32) {
  return _rpWorldSectorNativeRead(stream, static_cast<RpWorldSector*>(object)) ? stream : nullptr;
}
static RwStream* writeWorldSectorNative(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  return _rpWorldSectorNativeWrite(stream, static_cast<const RpWorldSector*>(object));
}
static RwInt32 sizeWorldSectorNative(const void* object, RwInt32, RwInt32) {
  return _rpWorldSectorNativeSize(static_cast<const RpWorldSector*>(object));
}

// The values go into the lastSeen words and not into the world itself, so they must be used before
// another world's rights are read over them.
RwStream* _rpReadWorldRights(RwStream* stream, RwInt32 length, void*, RwInt32, RwInt32) {
  return _rpReadRightsInto(stream, length, &lastSeenWorldRightsPluginId, &lastSeenWorldExtraData);
}
RwStream* _rpWriteWorldRights(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  return _rpWritePipelineRights(stream, static_cast<const RpWorld*>(object)->pipeline);
}
RwInt32 _rpSizeWorldRights(const void* object, RwInt32, RwInt32) {
  const RxPipeline* p = static_cast<const RpWorld*>(object)->pipeline;
  // Eight bytes hold two 32-bit words, the plugin id and its extra data. Without a pipeline, or
  // with one whose plugin id is 0, there is nothing to store.
  return (p && p->pluginId) ? 8 : 0;
}
RwStream* _rpReadSectRights(RwStream* stream, RwInt32 length, void*, RwInt32, RwInt32) {
  return _rpReadRightsInto(stream, length, &lastSeenSectRightsPluginId, &lastSeenSectExtraData);
}
RwStream* _rpWriteSectRights(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  return _rpWritePipelineRights(stream, static_cast<const RpWorldSector*>(object)->pipeline);
}
RwInt32 _rpSizeSectRights(const void* object, RwInt32, RwInt32) {
  const RxPipeline* p = static_cast<const RpWorldSector*>(object)->pipeline;
  return (p && p->pluginId) ? 8 : 0;
}

RwBool _rpWorldObjRegisterExtensions() {
  bool ok = RwEngineRegisterPlugin(sizeof(WorldObjGlobals), 0x509, WorldObjectOpen, WorldObjectClose) >= 0;
  // The four object extensions are registered even when the engine part failed; the offsets are
  // checked together afterwards, a negative one meaning failure.
  cameraExtOffset = RwCameraRegisterPlugin(sizeof(RpCameraWorldExt), 0x509, WorldInitCameraExt, WorldDeInitCameraExt,
                                           WorldCopyCameraExt);
  atomicExtOffset = RpAtomicRegisterPlugin(sizeof(RpAtomicWorldExt), 0x509, WorldInitAtomicExt, WorldDeInitAtomicExt,
                                           WorldCopyAtomicExt);
  clumpExtOffset =
      RpClumpRegisterPlugin(sizeof(RpClumpWorldExt), 0x509, WorldInitClumpExt, WorldDeInitClumpExt, WorldCopyClumpExt);
  lightExtOffset =
      RpLightRegisterPlugin(sizeof(RpLightWorldExt), 0x509, WorldInitLightExt, WorldDeInitLightExt, WorldCopyLightExt);
  ok = ok && cameraExtOffset >= 0 && atomicExtOffset >= 0 && clumpExtOffset >= 0 && lightExtOffset >= 0;
  // Stream extensions: mesh, native data, right to render.
  ok = ok && RpGeometryRegisterPlugin(0, rwID_BINMESHPLUGIN, nullptr, nullptr, nullptr) >= 0 &&
       RpGeometryRegisterPluginStream(rwID_BINMESHPLUGIN, readGeometryMesh, writeGeometryMesh, sizeGeometryMesh) >= 0 &&
       RpWorldSectorRegisterPlugin(0, rwID_BINMESHPLUGIN, nullptr, nullptr, nullptr) >= 0 &&
       RpWorldSectorRegisterPluginStream(rwID_BINMESHPLUGIN, readSectorMesh, writeSectorMesh, sizeSectorMesh) >= 0;
  // A plugin of size 0 adds no memory to the object; it registers the id so that the stream
  // callbacks can be attached to it. The first failure skips the remaining registrations, and
  // those already made stay in place.
  ok = ok && RpGeometryRegisterPlugin(0, 0x510, nullptr, nullptr, nullptr) >= 0 &&
       RpGeometryRegisterPluginStream(0x510, readGeometryNative, writeGeometryNative, sizeGeometryNative) >= 0 &&
       RpWorldSectorRegisterPlugin(0, 0x510, nullptr, nullptr, nullptr) >= 0 &&
       RpWorldSectorRegisterPluginStream(0x510, readWorldSectorNative, writeWorldSectorNative, sizeWorldSectorNative) >=
           0;
  ok = ok && RpAtomicRegisterPlugin(0, rwID_RIGHTTORENDER, nullptr, nullptr, nullptr) >= 0 &&
       RpAtomicRegisterPluginStream(rwID_RIGHTTORENDER, _rpReadAtomicRights, _rpWriteAtomicRights,
                                    _rpSizeAtomicRights) >= 0 &&
       RpWorldRegisterPlugin(0, rwID_RIGHTTORENDER, nullptr, nullptr, nullptr) >= 0 &&
       RpWorldRegisterPluginStream(rwID_RIGHTTORENDER, _rpReadWorldRights, _rpWriteWorldRights, _rpSizeWorldRights) >=
           0 &&
       RpWorldSectorRegisterPlugin(0, rwID_RIGHTTORENDER, nullptr, nullptr, nullptr) >= 0 &&
       RpWorldSectorRegisterPluginStream(rwID_RIGHTTORENDER, _rpReadSectRights, _rpWriteSectRights,
                                         _rpSizeSectRights) >= 0 &&
       RpMaterialRegisterPlugin(0, rwID_RIGHTTORENDER, nullptr, nullptr, nullptr) >= 0 &&
       RpMaterialRegisterPluginStream(rwID_RIGHTTORENDER, _rpReadMaterialRights, _rpWriteMaterialRights,
                                      _rpSizeMaterialRights) >= 0;
  return ok && _rpWorldPipeAttach();
}

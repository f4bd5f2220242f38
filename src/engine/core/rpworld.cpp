// Worlds and world sectors: creation, destruction, sector meshes, the sector boxes, tree walks, the
// registry that maps a sector to its world, and the world library's attachment.
#include "engine/core/rpworld.h"

#include <cstring>
#include <initializer_list>

#include "core/memory.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwerror.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/pending.h"

// Builds, walks and tears down worlds, whose sectors form a binary tree of splitting planes with
// atomic sectors at the leaves. RpWorldCreate goes through allocation, registration in the
// instance's world list, plugin construction and RpWorldUnlock, which gives sectors their meshes;
// RpWorldDestroy undoes this. RpWorldSectorGetWorld searches the world list, which exists once
// WorldOpen has run. Block sizes come from worldTKList and sectorTKList, so plugin data lies in
// the same allocation as the struct.
RwPluginRegistry worldTKList = {sizeof(RpWorld), sizeof(RpWorld), 0, nullptr, nullptr};
RwPluginRegistry sectorTKList = {sizeof(RpWorldSector), sizeof(RpWorldSector), 0, nullptr, nullptr};

namespace {

struct RpWorldListEntry {
  RpWorld* world;
  // Byte size of the world's block, used for the address test on worlds allocated in one piece.
  RwUInt32 size;
  RwLLLink link;
};

struct RpWorldGlobals {
  RwFreeList* worldListFreeList;
  RwLinkList worldList;
};

RwModuleInfo worldModule;
RwModuleInfo sectorModule;
RwModuleInfo binWorldModule;
RwFreeList _rpWorldListFreeList;

RpWorldGlobals* worldGlobals() { return &RWMODULEGLOBAL(RpWorldGlobals, worldModule); }

}  // namespace

// ---------------------------------------------------------------- modules

void* WorldOpen(void* instance, RwInt32 offset, RwInt32) {
  worldModule.globalsOffset = offset;
  if (!_rpWorldPipelineOpen()) return nullptr;
  RpWorldGlobals* g = RWPLUGINOFFSET(RpWorldGlobals, instance, offset);
  g->worldListFreeList =
      RwFreeListCreateAndPreallocateSpace(sizeof(RpWorldListEntry), 8, 8, 1, &_rpWorldListFreeList, 0x4000B);
  if (!g->worldListFreeList) {
    // The pipeline opened above has to be closed again when the pool cannot be made, because the
    // open is reported as failed.
    _rpWorldPipelineClose();
    return nullptr;
  }
  rwLinkListInitialize(&g->worldList);
  ++worldModule.numInstances;
  return instance;
}

void* WorldClose(void* instance, RwInt32 offset, RwInt32) {
  RpWorldGlobals* g = RWPLUGINOFFSET(RpWorldGlobals, instance, offset);
  if (g->worldListFreeList) RwFreeListDestroy(g->worldListFreeList);
  g->worldListFreeList = nullptr;
  _rpWorldPipelineClose();
  --worldModule.numInstances;
  return instance;
}

void* _rpSectorOpen(void* instance, RwInt32 offset, RwInt32) {
  sectorModule.globalsOffset = offset;
  ++sectorModule.numInstances;
  return instance;
}
void* _rpSectorClose(void* instance, RwInt32, RwInt32) {
  --sectorModule.numInstances;
  return instance;
}
void* _rpBinaryWorldOpen(void* instance, RwInt32 offset, RwInt32) {
  binWorldModule.globalsOffset = offset;
  ++binWorldModule.numInstances;
  return instance;
}
void* _rpBinaryWorldClose(void* instance, RwInt32, RwInt32) {
  --binWorldModule.numInstances;
  return instance;
}

RwBool RpWorldPluginAttach() {
  struct Module {
    RwInt32 size;
    RwUInt32 id;
    RwPluginObjectConstructor open;
    RwPluginObjectDestructor close;
  };
  // size is the room requested in the engine instance; modules 0x50A and 0x50B ask for none, and
  // their functions merely keep an offset and an instance count.
  const Module modules[] = {
      {sizeof(RpMaterialGlobals), 0x501, _rpMaterialOpen, _rpMaterialClose},
      {sizeof(RpMeshGlobals), 0x502, _rpMeshOpen, _rpMeshClose},
      {sizeof(RwInt32), 0x503, _rpGeometryOpen, _rpGeometryClose},
      {sizeof(RpClumpGlobals), 0x504, _rpClumpOpen, _rpClumpClose},
      {sizeof(RpLightGlobals), 0x505, _rpLightOpen, _rpLightClose},
      {0, 0x50A, _rpSectorOpen, _rpSectorClose},
      {sizeof(RpWorldGlobals), 0x507, WorldOpen, WorldClose},
      {0, 0x50B, _rpBinaryWorldOpen, _rpBinaryWorldClose},
  };
  for (const Module& m : modules)
    if (RwEngineRegisterPlugin(m.size, m.id, m.open, m.close) < 0) return FALSE;
  if (!_rpWorldObjRegisterExtensions()) return FALSE;
  if (!_rpClumpRegisterExtensions()) return FALSE;
  if (!_rxWorldDevicePluginAttach()) return FALSE;
  return TRUE;
}

// ---------------------------------------------------------------- registration

RwBool _rpWorldRegisterWorld(RpWorld* w, RwUInt32 size) {
  RpWorldGlobals* g = worldGlobals();
  // The list holds a separate entry per world, so registering can fail for lack of memory and
  // RpWorldCreate has to handle that.
  auto* e = static_cast<RpWorldListEntry*>(RwFreeListAlloc(g->worldListFreeList, 0x40507));
  if (!e) {
    rwErrorRecord(E_RW_NOMEM);
    return FALSE;
  }
  e->world = w;
  e->size = size;
  rwLinkListAddLLLink(&g->worldList, &e->link);
  return TRUE;
}

RwBool _rpWorldUnregisterWorld(RpWorld* w) {
  RpWorldGlobals* g = worldGlobals();
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&g->worldList); cur != rwLinkListGetTerminator(&g->worldList);
       cur = cur->next) {
    RpWorldListEntry* e = rwLLLinkGetData(cur, RpWorldListEntry, link);
    if (e->world == w) {
      rwLLLinkRemove(&e->link);
      RwFreeListFree(g->worldListFreeList, e);
      return TRUE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------- walks

namespace {

// Visits the atomic sectors depth-first, left before right; f returns false to stop. False when
// the walk stopped (by f, or a tree deeper than the stack).
template <typename F>
bool forAtomicSectors(RpSector* root, F f) {
  // Holds the right subtrees still to be visited. For a root with leaf A on the left and a plane
  // over B and C on the right, the plane is pushed, A visited, the plane popped, C pushed, B
  // visited, then C.
  RpSector* stack[rpWORLDMAXBSPDEPTH];
  RwInt32 sp = 0;
  RpSector* cur = root;
  while (cur) {
    // A negative type marks an atomic sector; a plane sector's type is zero or more and also
    // encodes its axis.
    if (cur->type < 0) {
      if (!f(reinterpret_cast<RpWorldSector*>(cur))) return false;
      cur = sp ? stack[--sp] : nullptr;
    } else {
      auto* p = reinterpret_cast<RpPlaneSector*>(cur);
      if (sp >= rpWORLDMAXBSPDEPTH) return false;
      stack[sp++] = p->rightSubTree;
      cur = p->leftSubTree;
    }
  }
  return true;
}

}  // namespace

RpWorld* RpWorldForAllWorldSectors(RpWorld* w, RpWorldSectorCallBack cb, void* data) {
  // A null from cb stops the walk; the result is dropped, so the caller gets w back whether or not
  // the walk was complete.
  forAtomicSectors(w->rootSector, [&](RpWorldSector* s) { return cb(s, data) != nullptr; });
  return w;
}

RpWorld* RpWorldSectorGetWorld(const RpWorldSector* s) {
  RpWorldGlobals* g = worldGlobals();
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&g->worldList); cur != rwLinkListGetTerminator(&g->worldList);
       cur = cur->next) {
    RpWorldListEntry* e = rwLLLinkGetData(cur, RpWorldListEntry, link);
    RpWorld* w = e->world;
    if (w->object.privateFlags & rpWORLDPRIVATESINGLEBLOCK) {
      auto a = reinterpret_cast<uintptr_t>(s), b = reinterpret_cast<uintptr_t>(w);
      // Sectors of a single-block world lie inside its allocation, so a range test replaces the
      // tree walk. A world at 0x1000 with size 0x400 matches 0x13F0 but not 0x1400.
      if (a >= b && a < b + e->size) return w;
    } else {
      bool found = false;
      forAtomicSectors(w->rootSector, [&](RpWorldSector* x) {
        found = x == s;
        return !found;
      });
      if (found) return w;
    }
  }
  return nullptr;
}

RpWorld* RpWorldSetSectorRenderCallBack(RpWorld* w, RpWorldSectorCallBackRender cb) {
  // Null restores the default, so renderCallBack stays callable.
  w->renderCallBack = cb ? cb : _rpSectorDefaultRenderCallBack;
  return w;
}

RpWorld* _rpWorldSetupSectorBoundingBoxes(RpWorld* w) {
  struct Pending {
    RpSector* sector;
    RwBBox box;
  } stack[rpWORLDMAXBSPDEPTH];
  RwInt32 sp = 0;
  RpSector* cur = w->rootSector;
  RwBBox box = w->boundingBox;
  while (cur) {
    if (cur->type < 0) {
      reinterpret_cast<RpWorldSector*>(cur)->boundingBox = box;
      if (!sp) break;
      --sp;
      cur = stack[sp].sector;
      box = stack[sp].box;
    } else {
      auto* p = reinterpret_cast<RpPlaneSector*>(cur);
      if (sp >= rpWORLDMAXBSPDEPTH) break;
      // Copied before box is narrowed for the left side. type / 4 selects the axis, so type 4
      // means y: a box with y from 0 to 10, leftValue 6 and rightValue 5 gives the left side 0 to
      // 6 and the right side 5 to 10.
      RwBBox right = box;
      (&right.inf.x)[p->type / 4] = p->rightValue;
      stack[sp++] = {p->rightSubTree, right};
      (&box.sup.x)[p->type / 4] = p->leftValue;
      cur = p->leftSubTree;
    }
  }
  return w;
}

RpWorld* _rpWorldFindBBox(RpWorld* w, RwBBox* box) {
  bool first = true;
  forAtomicSectors(w->rootSector, [&](RpWorldSector* s) {
    // The first sector's corner seeds the box, so its earlier content does not enter the union.
    // Without an atomic sector to visit, box is left as it was.
    if (first) RwBBoxInitialize(box, &s->tightBoundingBox.inf);
    first = false;
    RwBBoxAddPoint(box, &s->tightBoundingBox.inf);
    RwBBoxAddPoint(box, &s->tightBoundingBox.sup);
    return true;
  });
  return w;
}

// ---------------------------------------------------------------- sectors

void _rpWorldSectorDeinstanceAll(RpSector* s) {
  // Releases what hangs on the sectors but not the sector memory itself, so it serves worlds
  // allocated as one block and also as the first step of freeing a separate sector.
  if (!s) return;
  if (s->type >= 0) {
    auto* p = reinterpret_cast<RpPlaneSector*>(s);
    _rpWorldSectorDeinstanceAll(p->leftSubTree);
    _rpWorldSectorDeinstanceAll(p->rightSubTree);
    return;
  }
  auto* ws = reinterpret_cast<RpWorldSector*>(s);
  if (ws->repEntry) RwResourcesFreeResEntry(ws->repEntry);
  // The loop takes the first link afresh on each turn, relying on _rpTieDestroy to unlink the tie.
  while (!rwLinkListEmpty(&ws->collAtomicsInWorldSector)) {
    RpTie* t = rwLLLinkGetData(rwLinkListGetFirstLLLink(&ws->collAtomicsInWorldSector), RpTie, lWorldSector);
    // An atomic whose ties die with the world is no longer in it.
    if (t->apAtom) rpAtomicWorldExt(t->apAtom)->world = nullptr;
    _rpTieDestroy(t);
  }
  while (!rwLinkListEmpty(&ws->lightsInWorldSector))
    _rpLightTieDestroy(rwLLLinkGetData(rwLinkListGetFirstLLLink(&ws->lightsInWorldSector), RpLightTie, lWorldSector));
  _rwPluginRegistryDeInitObject(&sectorTKList, ws);
  if (ws->mesh) _rpMeshDestroy(ws->mesh);
  // Cleared so that a later pass over the sector does not free the mesh again.
  ws->mesh = nullptr;
}

void _rpWorldSectorDestroyRecurse(RpSector* s) {
  if (!s) return;
  if (s->type >= 0) {
    auto* p = reinterpret_cast<RpPlaneSector*>(s);
    _rpWorldSectorDestroyRecurse(p->leftSubTree);
    _rpWorldSectorDestroyRecurse(p->rightSubTree);
    RwFree(p);
    return;
  }
  auto* ws = reinterpret_cast<RpWorldSector*>(s);
  _rpWorldSectorDeinstanceAll(s);
  if (ws->vertices) RwFree(ws->vertices);
  if (ws->normals) RwFree(ws->normals);
  if (ws->preLitLum) RwFree(ws->preLitLum);
  if (ws->triangles) RwFree(ws->triangles);
  for (RwTexCoords* t : ws->texCoords)
    if (t) RwFree(t);
  RwFree(ws);
}

RpWorldSector* WorldBuildMeshAtomicSector(RpWorld* w, RpWorldSector* s) {
  // Without a triangle array the count is passed as 0 whatever numTriangles says.
  RpMeshHeader* h = _rpBuildMeshFromTriangles(s->triangles, s->triangles ? s->numTriangles : 0, w->matList.materials,
                                              w->matList.numMaterials, s->matListWindowBase,
                                              w->format & rpGEOMETRYTRISTRIP, 0x10507);
  if (!h) return nullptr;
  s->mesh = h;
  return s;
}

RpWorld* RpWorldLock(RpWorld* w) {
  if (!w->rootSector) return nullptr;
  // Meshes are dropped and the pointers cleared; RpWorldUnlock takes a null mesh as the sign to
  // rebuild.
  forAtomicSectors(w->rootSector, [](RpWorldSector* s) {
    if (s->mesh) _rpMeshDestroy(s->mesh);
    s->mesh = nullptr;
    return true;
  });
  return w;
}

RpWorld* RpWorldUnlock(RpWorld* w) {
  if (!w->rootSector) return nullptr;
  bool ok = forAtomicSectors(w->rootSector, [&](RpWorldSector* s) {
    // Sectors that still have a mesh are skipped, so after a failure another unlock carries on
    // with those missing one.
    return s->mesh || WorldBuildMeshAtomicSector(w, s) != nullptr;
  });
  return ok ? w : nullptr;
}

// ---------------------------------------------------------------- worlds

static void worldInitHead(RpWorld* w) {
  // Shared by created and streamed worlds. It sets just the fields below, so RpWorldCreate clears
  // the block first.
  w->object.type = rpWORLD;
  w->renderOrder = rpWORLDRENDERBACK2FRONT;
  _rpMaterialListInitialize(&w->matList);
  w->numClumpsInWorld = 0;
  rwLinkListInitialize(&w->clumpList);
  w->currentClumpLink = &w->clumpList.link;
  rwLinkListInitialize(&w->lightList);
  rwLinkListInitialize(&w->directionalLightList);
  rwLinkListInitialize(&w->cameraList);
  w->renderCallBack = _rpSectorDefaultRenderCallBack;
  w->pipeline = nullptr;
}

void _rpWorldInitStreamWorld(RpWorld* w) { worldInitHead(w); }

static void sectorInit(RpWorldSector* s) {
  s->type = -1;
  rwLinkListInitialize(&s->collAtomicsInWorldSector);
  rwLinkListInitialize(&s->lightsInWorldSector);
}

void _rpWorldSectorInitStream(RpWorldSector* s) { sectorInit(s); }

RpWorld* RpWorldCreate(RwBBox* box) {
  RwUInt32 size = RwUInt32(worldTKList.sizeOfStruct);
  auto* w = static_cast<RpWorld*>(RwMalloc(size, 0x3000B));
  if (!w) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  std::memset(w, 0, size);
  worldInitHead(w);
  auto* s = static_cast<RpWorldSector*>(RwMalloc(sectorTKList.sizeOfStruct, 0x3000B));
  if (!s) {
    rwErrorRecord(E_RW_NOMEM);
    RwFree(w);
    return nullptr;
  }
  std::memset(s, 0, size_t(sectorTKList.sizeOfStruct));
  sectorInit(s);
  s->boundingBox = *box;
  s->tightBoundingBox = *box;
  w->rootSector = reinterpret_cast<RpSector*>(s);
  w->boundingBox = *box;
  // Plugin constructors have not run yet, so a failure here frees the two blocks directly.
  if (!_rpWorldRegisterWorld(w, size)) {
    RwFree(s);
    RwFree(w);
    return nullptr;
  }
  // Constructors run after registration and with rootSector set, so a plugin can already look up
  // the sector's world.
  _rwPluginRegistryInitObject(&worldTKList, w);
  _rwPluginRegistryInitObject(&sectorTKList, s);
  // The new sector has no mesh yet, so this builds it. On failure the steps are undone in the
  // order RpWorldDestroy uses: unregister, drop meshes, materials, sectors, world plugin data,
  // block.
  if (!RpWorldUnlock(w)) {
    _rpWorldUnregisterWorld(w);
    RpWorldLock(w);
    _rpMaterialListDeinitialize(&w->matList);
    _rpWorldSectorDestroyRecurse(w->rootSector);
    _rwPluginRegistryDeInitObject(&worldTKList, w);
    RwFree(w);
    return nullptr;
  }
  return w;
}

RwBool RpWorldDestroy(RpWorld* w) {
  // Unregistered first, so RpWorldSectorGetWorld no longer returns a world that is being taken
  // apart.
  _rpWorldUnregisterWorld(w);
  // What is still in the world leaves it, so that nothing keeps a link into the freed block.
  while (!rwLinkListEmpty(&w->clumpList))
    RpWorldRemoveClump(w, rwLLLinkGetData(rwLinkListGetFirstLLLink(&w->clumpList), RpClump, inWorldLink));
  for (RwLinkList* list : {&w->lightList, &w->directionalLightList})
    while (!rwLinkListEmpty(list))
      RpWorldRemoveLight(w, rwLLLinkGetData(rwLinkListGetFirstLLLink(list), RpLight, inWorld));
  _rpWorldRemoveAllCameras(w);
  // The meshes go before the material list does, since mesh records point at materials.
  if (w->rootSector) RpWorldLock(w);
  _rpMaterialListDeinitialize(&w->matList);
  // In a single-block world the sectors are part of w's allocation, so they are emptied here and
  // released by RwFree(w); otherwise the tree is freed node by node.
  if (w->object.privateFlags & rpWORLDPRIVATESINGLEBLOCK) _rpWorldSectorDeinstanceAll(w->rootSector);
  else _rpWorldSectorDestroyRecurse(w->rootSector);
  _rwPluginRegistryDeInitObject(&worldTKList, w);
  RwFree(w);
  return TRUE;
}

// ---------------------------------------------------------------- plugin registration

RwInt32 RpWorldRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                              RwPluginObjectCopy cp) {
  // RpWorldCreate reads the registry size when it allocates, so a plugin has to register before
  // the first world is created.
  return _rwPluginRegistryAddPlugin(&worldTKList, size, id, c, d, cp);
}
RwInt32 RpWorldSectorRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c,
                                    RwPluginObjectDestructor d, RwPluginObjectCopy cp) {
  // Same rule as for worlds: a sector block takes its size from sectorTKList at allocation.
  return _rwPluginRegistryAddPlugin(&sectorTKList, size, id, c, d, cp);
}
RwInt32 RpWorldRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r, RwPluginDataChunkWriteCallBack w,
                                    RwPluginDataChunkGetSizeCallBack s) {
  return _rwPluginRegistryAddPluginStream(&worldTKList, id, r, w, s);
}
RwInt32 RpWorldSectorRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r,
                                          RwPluginDataChunkWriteCallBack w, RwPluginDataChunkGetSizeCallBack s) {
  return _rwPluginRegistryAddPluginStream(&sectorTKList, id, r, w, s);
}
RwInt32 RpWorldSectorSetStreamAlwaysCallBack(RwUInt32 id, RwPluginDataChunkAlwaysCallBack cb) {
  return _rwPluginRegistryAddPlgnStrmlwysCB(&sectorTKList, id, cb);
}
RwInt32 RpWorldSectorSetStreamRightsCallBack(RwUInt32 id, RwPluginDataChunkRightsCallBack cb) {
  return _rwPluginRegistryAddPlgnStrmRightsCB(&sectorTKList, id, cb);
}

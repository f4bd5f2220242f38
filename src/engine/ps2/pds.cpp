// The pre-defined pipeline registry ("PDS"): registrations kept by pipe id, pipelines built from
// their templates when the engine opens, and the right-to-render callbacks that give objects read
// from a stream the pipeline their record names.
#include "engine/ps2/pds.h"

#include <cstring>

#include "engine/core/rpworld.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"
#include "engine/ps2/ps2allcb.h"

// Keeps a growable table of pipe registrations in one global registry and turns their templates
// into RenderWare pipelines. Registrations made before the first engine open wait there;
// PDSEngineOpen then builds material pipes first and object pipes second, because an object pipe
// stores a pointer to its material pipe's pipeline. Once that is done, a newly added registration
// is built on the spot and RpPDSGetPipe starts to give pipelines. The stream-rights callbacks use
// the same lookup for materials, atomics and sectors. The last engine close destroys the pipelines
// and the table, so pipes must be registered again for a later open.
rpPDSGlobals _rpPDSGlobals = {-1, 0, {nullptr, 0, 0, 0}, 0};

namespace {

constexpr RwUInt32 kHint = 0x1040131;

void pdsError(RwInt32 code) {
  RwError e{RwInt32(rwID_PDSPLUGIN), code};
  RwErrorSet(&e);
}

// Zero asks for the default of 9 entries. A failed allocation leaves capacity at 0, equal to
// count, so the next PDSRegistryAddPipe tries to allocate again.
PDSRegistry* PDSRegistrySetup(PDSRegistry* r, RwUInt32 n) {
  const RwUInt32 capacity = n ? n : 9;
  r->entries = static_cast<RpPDSPipeRegistration*>(
      RwMalloc(sizeof(RpPDSPipeRegistration) * capacity, kHint | rwMEMHINTFLAG_RESIZABLE));
  r->capacity = r->entries ? capacity : 0;
  r->count = 0;
  r->built = 0;
  return r;
}

// Linear search giving a pointer into the entries array, so the result holds only until the next
// add, which may move the array.
RpPDSPipeRegistration* PDSRegistryGetPipe(PDSRegistry* r, RwUInt32 id) {
  for (RwUInt32 i = 0; i < r->count; ++i)
    if (r->entries[i].pipeID == id) return &r->entries[i];
  return nullptr;
}

// The material registration must already have its pipeline when this runs: the pointer is copied
// into the template, where RpPDSSkyObjPipeCreate reads it. Other kinds are ignored, which lets
// PDSRegistryCreatePipes call this for the whole table.
void PDSCreateObjectPipe(RpPDSPipeRegistration* e, PDSRegistry* r) {
  if (e->kind != 2) return;
  auto* t = static_cast<RpPDSSkyObjTemplate*>(e->pipeTemplate);
  if (e->materialPipeID) {
    if (RpPDSPipeRegistration* m = PDSRegistryGetPipe(r, e->materialPipeID)) t->groupPipeline = m->pipeline;
  } else {
    // Templates can be shared: rwPDS_G3_Generic_AtmPipe is registered as 0x1002 with material pipe
    // 0x1001 and as 2 with none. Without this reset, pipe 2 would inherit the group pipeline that
    // 0x1002 left in the template.
    t->groupPipeline = nullptr;
  }
  e->pipeline = RpPDSSkyObjPipeCreate(t);
  // Replaces the template's pluginData by the registered id: the skin atomic template says
  // 0x10002, but its pipeline ends up with 0x11002.
  if (e->pipeline) e->pipeline->pluginData = e->pipeID;
}

void PDSCreateMaterialPipe(RpPDSPipeRegistration* e) {
  e->pipeline = RpPDSSkyMatPipeCreate(static_cast<RpPDSSkyMatTemplate*>(e->pipeTemplate));
  if (e->pipeline) e->pipeline->pluginData = e->pipeID;
}

// Appends a copy of reg, or returns null when nothing was added.
PDSRegistry* PDSRegistryAddPipe(PDSRegistry* r, const RpPDSPipeRegistration* reg) {
  if (PDSRegistryGetPipe(r, reg->pipeID)) {
    // The first registration of an id stays; a second one is refused.
    pdsError(2);
    return nullptr;
  }
  if (r->count == r->capacity) {
    // Doubling from the default gives 9, 18, 36 and so on; the 9 also covers a registry whose
    // first allocation failed.
    const RwUInt32 capacity = r->capacity ? 2 * r->capacity : 9;
    // The result goes to a separate pointer so that a failure leaves the old entries and capacity
    // usable.
    auto* grown = static_cast<RpPDSPipeRegistration*>(
        RwRealloc(r->entries, sizeof(RpPDSPipeRegistration) * capacity, kHint | rwMEMHINTFLAG_RESIZABLE));
    if (!grown) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    r->entries = grown;
    r->capacity = capacity;
  }
  // Taken only after the growth above, which may have moved the array.
  RpPDSPipeRegistration* e = &r->entries[r->count++];
  *e = *reg;
  // PDSRegistryEmpty destroys any non-null pipeline an entry holds, so a pointer copied from the
  // caller must not stay here.
  e->pipeline = nullptr;
  // The build pass is already over, so the pipe is built now. An object pipe added at this stage
  // needs its material pipe registered before it.
  if (r->built) {
    if (e->kind == 2)
      PDSCreateObjectPipe(e, r);
    else if (e->kind == 1)
      PDSCreateMaterialPipe(e);
    else
      pdsError(1);
  }
  return r;
}

// Two passes make the order of registration irrelevant: an object pipe may stand in the table
// ahead of the material pipe it names.
void PDSRegistryCreatePipes(PDSRegistry* r) {
  for (RwUInt32 i = 0; i < r->count; ++i)
    if (r->entries[i].kind == 1) PDSCreateMaterialPipe(&r->entries[i]);
  for (RwUInt32 i = 0; i < r->count; ++i) PDSCreateObjectPipe(&r->entries[i], r);
  // Set even if some pipelines could not be created; those entries keep a null pipeline.
  r->built = 1;
}

// Destroys the pipelines before freeing the array that points to them. Clearing the whole struct
// also resets built, so lookups give null and new registrations wait for the next open.
void PDSRegistryEmpty(PDSRegistry* r) {
  for (RwUInt32 i = 0; i < r->count; ++i)
    if (r->entries[i].pipeline) _rxPipelineDestroy(r->entries[i].pipeline);
  if (r->entries) RwFree(r->entries);
  *r = PDSRegistry{nullptr, 0, 0, 0};
}

void* PDSEngineOpen(void* instance, RwInt32 offset, RwInt32) {
  _rpPDSGlobals.engineOffset = offset;
  // Only an open that finds the count at 0 builds the pipes; nested opens just raise it.
  if (_rpPDSGlobals.openCount == 0) PDSRegistryCreatePipes(&_rpPDSGlobals.registry);
  ++_rpPDSGlobals.openCount;
  return instance;
}

void* PDSEngineClose(void* instance, RwInt32, RwInt32) {
  // The test for a positive count keeps an unmatched close from driving it below zero. After two
  // opens, the first close goes from 2 to 1 and leaves the pipes, the second reaches 0 and empties
  // the registry.
  if (_rpPDSGlobals.openCount > 0 && --_rpPDSGlobals.openCount == 0) PDSRegistryEmpty(&_rpPDSGlobals.registry);
  return instance;
}

// What a registered pipe draws: a material's meshes, an atomic, a world sector, or none of the
// objects a stream holds (the immediate-mode pipes). An object pipe's set-up callback tells.
enum class Draws { kMaterial, kAtomic, kSector, kNone };

Draws drawsOf(const RpPDSPipeRegistration* e) {
  if (e->kind == 1) {
    const auto* t = static_cast<const RpPDSSkyMatTemplate*>(e->pipeTemplate);
    // Material templates have no object set-up callback, so the immediate-mode ones are known by
    // their resource entry allocator.
    return t->resEntryAllocCB == RwIm3DPS2AllResEntryAllocCallBack ? Draws::kNone : Draws::kMaterial;
  }
  if (e->kind != 2) return Draws::kNone;
  const auto* t = static_cast<const RpPDSSkyObjTemplate*>(e->pipeTemplate);
  if (t->objectSetupCB == RwIm3DPS2AllObjectSetupCallBack) return Draws::kNone;
  // Atomic is the fallback: the skin pipe has a set-up callback of its own and is classed
  // correctly this way. A sector pipe with another callback would be taken for an atomic one.
  return t->objectSetupCB == RpWorldSectorPS2AllObjectSetupCallBack ? Draws::kSector : Draws::kAtomic;
}

// A right naming a pipe made for another kind of object (a damaged file's) is refused with an
// error: that pipe would take the object for something it is not. The object keeps the pipeline it
// has.
RwBool rights(RxPipeline** field, RwUInt32 extra, Draws object) {
  // Looked up here as well as in RpPDSGetPipe because the check needs the registration, not just
  // the pipeline.
  const RpPDSPipeRegistration* e =
      _rpPDSGlobals.registry.built ? PDSRegistryGetPipe(&_rpPDSGlobals.registry, extra) : nullptr;
  // An atomic whose record names 0x1003 stops here, since that pipe is for sectors. An id that is
  // unknown or has no pipeline passes the test, and the field is then set to null.
  if (e && e->pipeline && drawsOf(e) != object) {
    rwErrorRecord(E_RW_BADPARAM);
    return TRUE;
  }
  *field = RpPDSGetPipe(extra);
  return TRUE;
}
// The pipe id arrives in extra; object is cast to the type this callback is registered for in
// RpPDSPluginAttach.
RwBool PDSMaterialRights(void* object, RwInt32, RwInt32, RwUInt32 extra) {
  return rights(&static_cast<RpMaterial*>(object)->pipeline, extra, Draws::kMaterial);
}
RwBool PDSAtomicRights(void* object, RwInt32, RwInt32, RwUInt32 extra) {
  return rights(&static_cast<RpAtomic*>(object)->pipeline, extra, Draws::kAtomic);
}
RwBool PDSSectorRights(void* object, RwInt32, RwInt32, RwUInt32 extra) {
  return rights(&static_cast<RpWorldSector*>(object)->pipeline, extra, Draws::kSector);
}

}  // namespace

RwBool RpPDSPluginAttach(RwInt32 maxPipes) {
  PDSRegistrySetup(&_rpPDSGlobals.registry, RwUInt32(maxPipes));
  // Kept so that RpPDSRegisterPipe can recreate the table at the same size after the last engine
  // close has freed it.
  _rpPDSGlobals.requestedCapacity = RwUInt32(maxPipes);
  _rpPDSGlobals.openCount = 0;
  // Zero bytes are requested here and for the three object types: the plugin stores nothing in
  // them and registers only to receive callbacks.
  _rpPDSGlobals.engineOffset = RwEngineRegisterPlugin(0, rwID_PDSPLUGIN, PDSEngineOpen, PDSEngineClose);
  RpMaterialRegisterPlugin(0, rwID_PDSPLUGIN, nullptr, nullptr, nullptr);
  RpAtomicRegisterPlugin(0, rwID_PDSPLUGIN, nullptr, nullptr, nullptr);
  RpWorldSectorRegisterPlugin(0, rwID_PDSPLUGIN, nullptr, nullptr, nullptr);
  // The rights callbacks come after the three registrations because they attach to a plugin id
  // that is already registered.
  RpMaterialSetStreamRightsCallBack(rwID_PDSPLUGIN, PDSMaterialRights);
  RpAtomicSetStreamRightsCallBack(rwID_PDSPLUGIN, PDSAtomicRights);
  RpWorldSectorSetStreamRightsCallBack(rwID_PDSPLUGIN, PDSSectorRights);
  return TRUE;
}

// The registry works on its own copy, so the pipeline field of reg is not filled in by the build;
// fetch the result by id with RpPDSGetPipe.
RpPDSPipeRegistration* RpPDSRegisterPipe(RpPDSPipeRegistration* reg) {
  if (!_rpPDSGlobals.registry.entries) PDSRegistrySetup(&_rpPDSGlobals.registry, _rpPDSGlobals.requestedCapacity);
  PDSRegistryAddPipe(&_rpPDSGlobals.registry, reg);
  return reg;
}

// Null means that the pipes are not built yet, the id is unknown or its pipeline could not be
// created.
RxPipeline* RpPDSGetPipe(RwUInt32 id) {
  if (!_rpPDSGlobals.registry.built) return nullptr;
  RpPDSPipeRegistration* e = PDSRegistryGetPipe(&_rpPDSGlobals.registry, id);
  return e ? e->pipeline : nullptr;
}

// Builds a pipeline around a single PS2AllMat node. Clusters and VU buffer sizes are set while it
// is locked; the VIF offset, VU1 code and callbacks follow after unlocking.
RxPipeline* RpPDSSkyMatPipeCreate(RpPDSSkyMatTemplate* t) {
  RxPipeline* p = RxPipelineCreate();
  if (!p) return nullptr;
  p->pluginId = t->pluginId;
  p->pluginData = t->pluginData;
  RxPipeline* locked = RxPipelineLock(p);
  RxPipelineNode* node = nullptr;
  if (locked && RxLockedPipeAddFragment(locked, nullptr, RxNodeDefinitionGetPS2AllMat(), nullptr))
    node = RxPipelineFindNodeByName(locked, RxNodeDefinitionGetPS2AllMat()->name, nullptr, nullptr);
  // Catches a failed lock, add or lookup at once, since node stays null in all three cases.
  if (!node) {
    _rxPipelineDestroy(p);
    return nullptr;
  }
  // The list ends at the first null cluster: the generic table gives four and stops at the fifth.
  for (RwUInt32 i = 0; i < CL_MAXCL && t->clusters[i].cluster; ++i)
    RxPipelineNodePS2AllMatGenerateCluster(node, t->clusters[i].cluster, t->clusters[i].slot);
  switch (t->primType) {
    case 1:
    case 2:
      RxPipelineNodePS2AllMatSetLineVUBufferSizes(node, t->vuBuffer[0], t->vuBuffer[1], t->vuBuffer[2]);
      break;
    case 3:
    case 4:
    case 5:
      RxPipelineNodePS2AllMatSetTriangleVUBufferSizes(node, t->vuBuffer[0], t->vuBuffer[1], t->vuBuffer[2]);
      break;
    case 6:
      RxPipelineNodePS2AllMatSetPointListVUBufferSize(node, t->vuBuffer[0], t->vuBuffer[1]);
      break;
    default:
      pdsError(0);
      break;
  }
  if (!RxLockedPipeUnlock(locked)) {
    _rxPipelineDestroy(p);
    return nullptr;
  }
  // Searched afresh in the unlocked pipeline, since unlocking need not preserve the node pointer
  // obtained before.
  node = RxPipelineFindNodeByName(p, RxNodeDefinitionGetPS2AllMat()->name, nullptr, nullptr);
  RxPipelineNodePS2AllMatSetVIFOffset(node, t->vifOffset);
  RxPipelineNodePS2AllMatSetVU1CodeArray(node, t->code ? t->code->programs : nullptr, t->code ? t->code->count : 0);
  // Set directly: the template may leave any slot empty.
  if (auto* d = static_cast<RxPS2AllMatNodeData*>(node ? node->privateData : nullptr)) {
    d->meshInstanceTestCB = t->meshInstanceTestCB;
    d->resEntryAllocCB = t->resEntryAllocCB;
    d->instanceCB = t->instanceCB;
    d->bridgeCB = t->bridgeCB;
    d->postMeshCB = t->postMeshCB;
  }
  return p;
}

// Uses one PS2All node. The caller must have set groupPipeline in the template beforehand, as
// PDSCreateObjectPipe does.
RxPipeline* RpPDSSkyObjPipeCreate(RpPDSSkyObjTemplate* t) {
  RxPipeline* p = RxPipelineCreate();
  if (!p) return nullptr;
  p->pluginId = t->pluginId;
  p->pluginData = t->pluginData;
  RxPipeline* locked = RxPipelineLock(p);
  // A step runs only if the one before it succeeded, and any failure destroys the partial
  // pipeline.
  if (!locked || !RxLockedPipeAddFragment(locked, nullptr, RxNodeDefinitionGetPS2All(), nullptr) ||
      !RxLockedPipeUnlock(locked)) {
    _rxPipelineDestroy(p);
    return nullptr;
  }
  RxPipelineNode* node = RxPipelineFindNodeByName(p, RxNodeDefinitionGetPS2All()->name, nullptr, nullptr);
  // Slot 1 takes the set-up callback and slot 2 the finalize callback, which the templates below
  // leave null.
  RxPipelineNodePS2AllSetCallBack(node, 1, reinterpret_cast<void*>(t->objectSetupCB));
  RxPipelineNodePS2AllSetCallBack(node, 2, reinterpret_cast<void*>(t->objectFinalizeCB));
  RxPipelineNodePS2AllGroupMeshes(node, t->groupPipeline);
  return p;
}

// ---------------------------------------------------------------- templates

#define GENERIC_CLUSTERS                                                                              \
  {{&RxClPS2xyz, CL_XYZ}, {&RxClPS2uv, CL_UV}, {&RxClPS2rgba, CL_RGBA}, {&RxClPS2normal, CL_NORMAL}, \
   {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}}

// The sizes in these material templates hang together: the VIF offset is the product of the first
// two buffer values (4 * 69 = 276), and the third is the second divided by 3 and rounded down (69
// / 3 = 23), or by 2 for the line list.
RpPDSSkyMatTemplate rwPDS_G3_Generic_MatPipe = {
    rwID_PDSPLUGIN, 1, GENERIC_CLUSTERS, 4, {4, 69, 23}, 276, &rwPDS_G3_Generic_VU1Code,
    RpMeshPS2AllMeshInstanceTestCallBack, RpMeshPS2AllResEntryAllocCallBack, RpMeshPS2AllInstanceCallBack,
    RpMeshPS2AllBridgeCallBack, nullptr};
// The immediate-mode allocator is what drawsOf recognises, which keeps this pipe from materials
// read from a stream.
RpPDSSkyMatTemplate rwPDS_G3_Im3D_TriPipe = {
    rwID_PDSPLUGIN, 4, GENERIC_CLUSTERS, 4, {4, 69, 23}, 276, &rwPDS_G3_Generic_VU1Code, nullptr,
    RwIm3DPS2AllResEntryAllocCallBack, RwIm3DPS2AllInstanceCallBack, RwIm3DPS2AllBridgeCallBack,
    RwIm3DPS2AllPostMeshCallBack};
// A line list, so the build takes the line branch; 69 / 2 rounds down to 34.
RpPDSSkyMatTemplate rwPDS_G3_Im3D_SegPipe = {
    rwID_PDSPLUGIN, 5, GENERIC_CLUSTERS, 1, {4, 69, 34}, 276, &rwPDS_G3_Generic_VU1Code, nullptr,
    RwIm3DPS2AllResEntryAllocCallBack, RwIm3DPS2AllInstanceCallBack, RwIm3DPS2AllBridgeCallBack,
    RwIm3DPS2AllPostMeshCallBack};
RpPDSSkyMatTemplate rwPDS_G3_MatfxUV1_MatPipe = {
    rwID_PDSPLUGIN, 0x1100B, GENERIC_CLUSTERS, 4, {4, 56, 18}, 224, &rwPDS_G3_Matfx_VU1Code,
    RpMeshPS2AllMeshInstanceTestCallBack, RpMeshPS2AllResEntryAllocCallBack, RpMeshPS2AllInstanceCallBack,
    RpPDS_G3_Matfx_PS2AllMatBridgeCallBack, nullptr};
// Differs from the UV1 template only in pluginData and the second cluster, which is uv2 in slot
// CL_UV2.
RpPDSSkyMatTemplate rwPDS_G3_MatfxUV2_MatPipe = {
    rwID_PDSPLUGIN, 0x1100C,
    {{&RxClPS2xyz, CL_XYZ}, {&RxClPS2uv2, CL_UV2}, {&RxClPS2rgba, CL_RGBA}, {&RxClPS2normal, CL_NORMAL},
     {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}},
    4, {4, 56, 18}, 224, &rwPDS_G3_Matfx_VU1Code,
    RpMeshPS2AllMeshInstanceTestCallBack, RpMeshPS2AllResEntryAllocCallBack, RpMeshPS2AllInstanceCallBack,
    RpPDS_G3_Matfx_PS2AllMatBridgeCallBack, nullptr};
// The user1 cluster makes five, and the first buffer value is 5 to match, giving an offset of 5 *
// 43 = 215.
RpPDSSkyMatTemplate rwPDS_G3_Skin_MatPipe = {
    rwID_PDSPLUGIN, 0x10001,
    {{&RxClPS2xyz, CL_XYZ}, {&RxClPS2uv, CL_UV}, {&RxClPS2rgba, CL_RGBA}, {&RxClPS2normal, CL_NORMAL},
     {&RxClPS2user1, CL_USER1}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}, {nullptr, 10}},
    4, {5, 43, 14}, 215, &rwPDS_G3_Skin_VU1Code,
    RpMeshPS2AllMeshInstanceTestCallBack, RpMeshPS2AllResEntryAllocCallBack, RpPDS_G3_Skin_PS2AllInstanceCallBack,
    RpMeshPS2AllBridgeCallBack, nullptr};
// Allocator, instance callback and bridge work as a set: the first lays out the delta-morph block,
// the second fills it and the third reads it back, so none can be swapped for a generic one alone.
RpPDSSkyMatTemplate rwPDS_G3_DMorph_MatPipe = {
    rwID_PDSPLUGIN, 0x1002E, GENERIC_CLUSTERS, 4, {4, 44, 14}, 176, &rwPDS_G3_DMorph_VU1Code,
    RpPDS_G3_DMorph_PS2AllMeshInstanceTestCallBack, RpPDS_G3_DMorph_PS2AllResEntryAllocCallBack,
    RpPDS_G3_DMorph_PS2AllInstanceCallBack, RpPDS_G3_DMorph_PS2AllBridgeCallBack, nullptr};
#undef GENERIC_CLUSTERS

RpPDSSkyObjTemplate rwPDS_G3_Generic_AtmPipe = {rwID_PDSPLUGIN, 2, RpAtomicPS2AllObjectSetupCallBack, nullptr, nullptr};
// This set-up callback is what makes drawsOf class the pipe as a sector pipe.
RpPDSSkyObjTemplate rwPDS_G3_Generic_SctPipe = {rwID_PDSPLUGIN, 3, RpWorldSectorPS2AllObjectSetupCallBack, nullptr,
                                                nullptr};
RpPDSSkyObjTemplate rwPDS_G3_Im3D_TriObjPipe = {rwID_PDSPLUGIN, 6, RwIm3DPS2AllObjectSetupCallBack, nullptr, nullptr};
RpPDSSkyObjTemplate rwPDS_G3_Im3D_SegObjPipe = {rwID_PDSPLUGIN, 7, RwIm3DPS2AllObjectSetupCallBack, nullptr, nullptr};
RpPDSSkyObjTemplate rwPDS_G3_MatfxUV1_AtmPipe = {rwID_PDSPLUGIN, 0x1100D, RpAtomicPS2AllObjectSetupCallBack, nullptr,
                                                 nullptr};
RpPDSSkyObjTemplate rwPDS_G3_MatfxUV2_AtmPipe = {rwID_PDSPLUGIN, 0x1100E, RpAtomicPS2AllObjectSetupCallBack, nullptr,
                                                 nullptr};
RpPDSSkyObjTemplate rwPDS_G3_MatfxUV1_SctPipe = {rwID_PDSPLUGIN, 0x1100F, RpWorldSectorPS2AllObjectSetupCallBack,
                                                 nullptr, nullptr};
RpPDSSkyObjTemplate rwPDS_G3_MatfxUV2_SctPipe = {rwID_PDSPLUGIN, 0x11010, RpWorldSectorPS2AllObjectSetupCallBack,
                                                 nullptr, nullptr};
RpPDSSkyObjTemplate rwPDS_G3_Skin_AtmPipe = {rwID_PDSPLUGIN, 0x10002, RpPDS_G3_Skin_PS2AllObjectSetupCallBack,
                                             nullptr, nullptr};

// Columns are template, material pipe id, pipe id, kind and pipeline. Lookups go by the ids here,
// not by the pluginData of the templates. With the default capacity the 17 entries cause one
// growth, from 9 to 18.
RpPDSPipeRegistration rwPDSGamePipes[17] = {
    {&rwPDS_G3_Generic_MatPipe, 0, 0x1001, 1, nullptr},     {&rwPDS_G3_Generic_AtmPipe, 0x1001, 0x1002, 2, nullptr},
    {&rwPDS_G3_Generic_SctPipe, 0x1001, 0x1003, 2, nullptr}, {&rwPDS_G3_Im3D_TriPipe, 0, 4, 1, nullptr},
    {&rwPDS_G3_Im3D_SegPipe, 0, 5, 1, nullptr},             {&rwPDS_G3_Im3D_TriObjPipe, 4, 6, 2, nullptr},
    {&rwPDS_G3_Im3D_SegObjPipe, 5, 7, 2, nullptr},          {&rwPDS_G3_MatfxUV1_MatPipe, 0, 0x1100B, 1, nullptr},
    {&rwPDS_G3_MatfxUV2_MatPipe, 0, 0x1100C, 1, nullptr},   {&rwPDS_G3_MatfxUV1_AtmPipe, 0x1100B, 0x1100D, 2, nullptr},
    {&rwPDS_G3_MatfxUV2_AtmPipe, 0x1100C, 0x1100E, 2, nullptr},
    {&rwPDS_G3_MatfxUV1_SctPipe, 0x1100B, 0x1100F, 2, nullptr},
    {&rwPDS_G3_MatfxUV2_SctPipe, 0x1100C, 0x11010, 2, nullptr},
    {&rwPDS_G3_Skin_MatPipe, 0, 0x11001, 1, nullptr},       {&rwPDS_G3_Skin_AtmPipe, 0x11001, 0x11002, 2, nullptr},
    {&rwPDS_G3_Generic_AtmPipe, 0, 2, 2, nullptr},          {&rwPDS_G3_DMorph_MatPipe, 0, 0x1002E, 1, nullptr},
};

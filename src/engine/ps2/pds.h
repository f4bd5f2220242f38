// The pre-defined pipeline registry: ready-made pipelines described by static templates and known by
// a 32-bit pipe id, built when the engine opens.
#pragma once
#include "engine/ps2/ps2all.h"
#include "engine/ps2/vu1g3.h"

// Declares the templates, registrations and registry from which PS2 pipelines are built and found
// by id. A registration ties a template to a pipe id and, for object pipes, to the id of the
// material pipe that draws its meshes. RpPDSPluginAttach comes first, then RpPDSRegisterPipe;
// RpPDSGetPipe gives pipelines once the engine has opened.
constexpr RwUInt32 rwID_PDSPLUGIN = 0x131;

// Everything RpPDSSkyMatPipeCreate needs for a PS2AllMat node.
struct RpPDSSkyMatTemplate {
  RwUInt32 pluginId;
  RwUInt32 pluginData;
  // Filled from the front: a null cluster ends the list before CL_MAXCL.
  struct {
    RxClusterDefinition* cluster;
    RwUInt32 slot;
  } clusters[CL_MAXCL];
  RwInt32 primType;  // 1 line list, 2 polyline, 3 triangle list, 4 strip, 5 fan, 6 point list
  // Line and triangle types use all three values, a point list only the first two.
  RwInt32 vuBuffer[3];
  // Where odd-numbered batches go in the delta-morph pipe; even ones go to 0.
  RwInt32 vifOffset;
  // May be null, in which case the node gets no programs and a count of 0.
  const RpPDSSkyVU1CodeDescriptor* code;
  RxPipelineNodePS2AllMatMeshInstanceTestCallBack meshInstanceTestCB;
  RxPipelineNodePS2AllMatResEntryAllocCallBack resEntryAllocCB;
  RxPipelineNodePS2AllMatInstanceCallBack instanceCB;
  RxPipelineNodePS2AllMatBridgeCallBack bridgeCB;
  RxPipelineNodePS2AllMatPostMeshCallBack postMeshCB;
};

// Must stay writable, because the registry stores the group pipeline in it.
struct RpPDSSkyObjTemplate {
  RwUInt32 pluginId;
  RwUInt32 pluginData;
  RxPipelineNodePS2AllObjectSetupCallBack objectSetupCB;
  RxPipelineNodePS2AllObjectFinalizeCallBack objectFinalizeCB;
  RxPipeline* groupPipeline;  // written by the registry before each build
};

struct RpPDSPipeRegistration {
  void* pipeTemplate;  // RpPDSSkyMatTemplate (kind 1) or RpPDSSkyObjTemplate (kind 2)
  // Zero for none; used only for kind 2.
  RwUInt32 materialPipeID;
  // Unique within the registry; a duplicate is refused.
  RwUInt32 pipeID;
  RwUInt32 kind;
  // Filled only in the registry's copy and destroyed with it.
  RxPipeline* pipeline;
};

// Invariant: count does not exceed capacity, and entries from count on are unset.
struct PDSRegistry {
  RpPDSPipeRegistration* entries;
  RwUInt32 count;
  RwUInt32 capacity;
  // Nonzero from the first engine open to the last close; adds in between build at once.
  RwUInt32 built;
};

struct rpPDSGlobals {
  RwInt32 engineOffset;
  // Engine opens not yet matched by a close.
  RwInt32 openCount;
  PDSRegistry registry;
  // Outlives the table, to size it again.
  RwUInt32 requestedCapacity;
};
extern rpPDSGlobals _rpPDSGlobals;

extern RpPDSSkyMatTemplate rwPDS_G3_Generic_MatPipe, rwPDS_G3_Im3D_TriPipe, rwPDS_G3_Im3D_SegPipe,
    rwPDS_G3_MatfxUV1_MatPipe, rwPDS_G3_MatfxUV2_MatPipe, rwPDS_G3_Skin_MatPipe, rwPDS_G3_DMorph_MatPipe;
extern RpPDSSkyObjTemplate rwPDS_G3_Generic_AtmPipe, rwPDS_G3_Generic_SctPipe, rwPDS_G3_Im3D_TriObjPipe,
    rwPDS_G3_Im3D_SegObjPipe, rwPDS_G3_MatfxUV1_AtmPipe, rwPDS_G3_MatfxUV2_AtmPipe, rwPDS_G3_MatfxUV1_SctPipe,
    rwPDS_G3_MatfxUV2_SctPipe, rwPDS_G3_Skin_AtmPipe;

// The pipes the game registers, in its order (four groups, around the plugin attachments).
extern RpPDSPipeRegistration rwPDSGamePipes[17];

RwBool RpPDSPluginAttach(RwInt32 maxPipes);
RpPDSPipeRegistration* RpPDSRegisterPipe(RpPDSPipeRegistration* registration);
RxPipeline* RpPDSGetPipe(RwUInt32 pipeID);
RxPipeline* RpPDSSkyMatPipeCreate(RpPDSSkyMatTemplate* t);
RxPipeline* RpPDSSkyObjPipeCreate(RpPDSSkyObjTemplate* t);

// The material-effect, skin and delta-morph callbacks the templates name.
RwBool RpPDS_G3_Matfx_PS2AllMatBridgeCallBack(RxPS2AllPipeState* state);
RwBool RpPDS_G3_Emb_PS2AllMatBridgeCallBack(RxPS2AllPipeState* state);
RwBool RpPDS_G3_Gem_PS2AllMatBridgeCallBack(RxPS2AllPipeState* state);
RwBool RpPDS_G3_Bem_PS2AllMatBridgeCallBack(RxPS2AllPipeState* state);
RwBool RpPDS_G3_Dup_PS2AllMatBridgeCallBack(RxPS2AllPipeState* state);
RwBool RpPDS_G3_Uva_PS2AllMatBridgeCallBack(RxPS2AllPipeState* state);
RwBool RpPDS_G3_DupUva_PS2AllMatBridgeCallBack(RxPS2AllPipeState* state);
extern RxPipelineNodePS2AllMatBridgeCallBack const rpMatFXPipeState[8];
RwBool RpPDS_G3_Skin_PS2AllObjectSetupCallBack(RxPS2AllPipeState* state, RwMatrix** transform);
RwBool RpPDS_G3_Skin_PS2AllInstanceCallBack(RxPS2AllPipeState* state, void** clusters, RwUInt32 count);
RwBool RpPDS_G3_DMorph_PS2AllMeshInstanceTestCallBack(RxPS2AllPipeState* state);
RwResEntry* RpPDS_G3_DMorph_PS2AllResEntryAllocCallBack(RxPS2AllPipeState* state, RwResEntry** ref, RwUInt32 size,
                                                        RwResEntryDestroyNotify notify);
RwBool RpPDS_G3_DMorph_PS2AllInstanceCallBack(RxPS2AllPipeState* state, void** clusters, RwUInt32 count);
RwBool RpPDS_G3_DMorph_PS2AllBridgeCallBack(RxPS2AllPipeState* state);

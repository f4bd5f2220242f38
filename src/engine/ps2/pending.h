// Device services that are not built yet.
#pragma once
#include "engine/core/rwtypes.h"
#include "platform/types.h"

// Pipelines: the world library reads only the owning plugin's id and data word.
struct RxPipeline {
  RwUInt32 pluginId;
  RwUInt32 pluginData;
};

// Module block sizes of the device's core modules.
constexpr RwInt32 rwPIPEMODULESIZE = 16;
constexpr RwInt32 rwIM3DMODULESIZE = 16;

// The pipeline attachment (an empty stub on the console too) and the core modules the device owns.
RwBool _rwPipeAttach();
void* _rwRenderPipelineOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwRenderPipelineClose(void* instance, RwInt32 offset, RwInt32 size);
void* _rwIm3DOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwIm3DClose(void* instance, RwInt32 offset, RwInt32 size);
struct RpPDSSkyRegistration {
  RxPipeline* (*pipeTemplate)();
  u32 materialPipeID;
  u32 pipeID;
  u32 pluginID;   // 1 material pipeline, 2 object pipeline
  u32 reserved;
};

s32 RpPDSPluginAttach(s32 pipeCount);
s32 RpPDSRegisterPipe(const RpPDSSkyRegistration* registration);
// The pipeline registered under an id; NULL while the pipes are not built.
RxPipeline* RpPDSGetPipe(RwUInt32 pipeID);

RxPipeline* rwPDS_G3_Generic_MatPipe();
RxPipeline* rwPDS_G3_Generic_AtmPipe();
RxPipeline* rwPDS_G3_Generic_SctPipe();
RxPipeline* rwPDS_G3_Im3D_TriPipe();
RxPipeline* rwPDS_G3_Im3D_SegPipe();
RxPipeline* rwPDS_G3_Im3D_TriObjPipe();
RxPipeline* rwPDS_G3_Im3D_SegObjPipe();
RxPipeline* rwPDS_G3_MatfxUV1_MatPipe();
RxPipeline* rwPDS_G3_MatfxUV2_MatPipe();
RxPipeline* rwPDS_G3_MatfxUV1_AtmPipe();
RxPipeline* rwPDS_G3_MatfxUV2_AtmPipe();
RxPipeline* rwPDS_G3_MatfxUV1_SctPipe();
RxPipeline* rwPDS_G3_MatfxUV2_SctPipe();
RxPipeline* rwPDS_G3_Skin_MatPipe();
RxPipeline* rwPDS_G3_Skin_AtmPipe();
RxPipeline* rwPDS_G3_DMorph_MatPipe();


// The world library's pipelines and native data (the 3D pipelines are not built yet).
struct RpGeometry;
struct RpWorldSector;
struct RwStream;
// Runs a pipeline on an atomic or a world sector: non-NULL when it ran.
RxPipeline* RxPipelineExecute(RxPipeline* pipeline, void* data, RwBool heapReset);
RwBool _rpCreatePlatformMaterialPipelines();
RwBool _rpCreatePlatformAtomicPipelines();
RwBool _rpCreatePlatformWorldSectorPipelines();
void _rpDestroyPlatformMaterialPipelines();
void _rpDestroyPlatformAtomicPipelines();
void _rpDestroyPlatformWorldSectorPipelines();
RwBool _rwfastIm3DPipesOpen();
void _rwfastIm3DPipesClose();
RwBool _rxWorldDevicePluginAttach();
RpGeometry* _rpGeometryNativeRead(RwStream* stream, RpGeometry* geometry);
RwStream* _rpGeometryNativeWrite(RwStream* stream, const RpGeometry* geometry);
RwInt32 _rpGeometryNativeSize(const RpGeometry* geometry);
RpWorldSector* _rpWorldSectorNativeRead(RwStream* stream, RpWorldSector* sector);
RwStream* _rpWorldSectorNativeWrite(RwStream* stream, const RpWorldSector* sector);
RwInt32 _rpWorldSectorNativeSize(const RpWorldSector* sector);

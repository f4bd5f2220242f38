#include "engine/ps2/pending.h"

#include "engine/core/rwerror.h"
#include "engine/core/rwraster.h"
#include "platform/notbuilt.h"

s32 RpPDSPluginAttach(s32) {
  vostNotBuilt("RpPDSPluginAttach");
  return 1;
}
s32 RpPDSRegisterPipe(const RpPDSSkyRegistration*) {
  vostNotBuilt("RpPDSRegisterPipe");
  return 1;
}
RxPipeline* RpPDSGetPipe(RwUInt32) {
  vostNotBuilt("RpPDSGetPipe");
  return nullptr;
}

// Pipeline templates: none exist until the device's pipelines are built.
RxPipeline* rwPDS_G3_Generic_MatPipe() {
  vostNotBuilt("rwPDS_G3_Generic_MatPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_Generic_AtmPipe() {
  vostNotBuilt("rwPDS_G3_Generic_AtmPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_Generic_SctPipe() {
  vostNotBuilt("rwPDS_G3_Generic_SctPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_Im3D_TriPipe() {
  vostNotBuilt("rwPDS_G3_Im3D_TriPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_Im3D_SegPipe() {
  vostNotBuilt("rwPDS_G3_Im3D_SegPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_Im3D_TriObjPipe() {
  vostNotBuilt("rwPDS_G3_Im3D_TriObjPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_Im3D_SegObjPipe() {
  vostNotBuilt("rwPDS_G3_Im3D_SegObjPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_MatfxUV1_MatPipe() {
  vostNotBuilt("rwPDS_G3_MatfxUV1_MatPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_MatfxUV2_MatPipe() {
  vostNotBuilt("rwPDS_G3_MatfxUV2_MatPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_MatfxUV1_AtmPipe() {
  vostNotBuilt("rwPDS_G3_MatfxUV1_AtmPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_MatfxUV2_AtmPipe() {
  vostNotBuilt("rwPDS_G3_MatfxUV2_AtmPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_MatfxUV1_SctPipe() {
  vostNotBuilt("rwPDS_G3_MatfxUV1_SctPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_MatfxUV2_SctPipe() {
  vostNotBuilt("rwPDS_G3_MatfxUV2_SctPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_Skin_MatPipe() {
  vostNotBuilt("rwPDS_G3_Skin_MatPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_Skin_AtmPipe() {
  vostNotBuilt("rwPDS_G3_Skin_AtmPipe");
  return nullptr;
}
RxPipeline* rwPDS_G3_DMorph_MatPipe() {
  vostNotBuilt("rwPDS_G3_DMorph_MatPipe");
  return nullptr;
}

RwBool _rwPipeAttach() {
  vostNotBuilt("_rwPipeAttach");
  return TRUE;
}
void* _rwRenderPipelineOpen(void* instance, RwInt32, RwInt32) {
  vostNotBuilt("_rwRenderPipelineOpen");
  return instance;
}
void* _rwRenderPipelineClose(void* instance, RwInt32, RwInt32) {
  vostNotBuilt("_rwRenderPipelineClose");
  return instance;
}
void* _rwIm3DOpen(void* instance, RwInt32, RwInt32) {
  vostNotBuilt("_rwIm3DOpen");
  return instance;
}
void* _rwIm3DClose(void* instance, RwInt32, RwInt32) {
  vostNotBuilt("_rwIm3DClose");
  return instance;
}



// Pipelines run without drawing anything until the 3D pipelines exist; the platform pipelines are
// left unset, so the defaults stay NULL.
RxPipeline* RxPipelineExecute(RxPipeline* pipeline, void*, RwBool) {
  vostNotBuilt("RxPipelineExecute");
  static RxPipeline ran{};
  return pipeline ? pipeline : &ran;
}
RwBool _rpCreatePlatformMaterialPipelines() {
  vostNotBuilt("_rpCreatePlatformMaterialPipelines");
  return TRUE;
}
RwBool _rpCreatePlatformAtomicPipelines() {
  vostNotBuilt("_rpCreatePlatformAtomicPipelines");
  return TRUE;
}
RwBool _rpCreatePlatformWorldSectorPipelines() {
  vostNotBuilt("_rpCreatePlatformWorldSectorPipelines");
  return TRUE;
}
void _rpDestroyPlatformMaterialPipelines() {
  vostNotBuilt("_rpDestroyPlatformMaterialPipelines");
}
void _rpDestroyPlatformAtomicPipelines() {
  vostNotBuilt("_rpDestroyPlatformAtomicPipelines");
}
void _rpDestroyPlatformWorldSectorPipelines() {
  vostNotBuilt("_rpDestroyPlatformWorldSectorPipelines");
}
RwBool _rwfastIm3DPipesOpen() {
  vostNotBuilt("_rwfastIm3DPipesOpen");
  return TRUE;
}
void _rwfastIm3DPipesClose() {
  vostNotBuilt("_rwfastIm3DPipesClose");
}
RwBool _rxWorldDevicePluginAttach() {
  vostNotBuilt("_rxWorldDevicePluginAttach");
  return TRUE;
}
// Native (pre-instanced) data needs the device's instancing: such geometry and sectors cannot be
// read yet.
RpGeometry* _rpGeometryNativeRead(RwStream*, RpGeometry*) {
  vostNotBuilt("_rpGeometryNativeRead");
  rwErrorRecord(E_RW_READ);
  return nullptr;
}
RwStream* _rpGeometryNativeWrite(RwStream*, const RpGeometry*) {
  vostNotBuilt("_rpGeometryNativeWrite");
  return nullptr;
}
RwInt32 _rpGeometryNativeSize(const RpGeometry*) {
  vostNotBuilt("_rpGeometryNativeSize");
  return 0;
}
RpWorldSector* _rpWorldSectorNativeRead(RwStream*, RpWorldSector*) {
  vostNotBuilt("_rpWorldSectorNativeRead");
  rwErrorRecord(E_RW_READ);
  return nullptr;
}
RwStream* _rpWorldSectorNativeWrite(RwStream*, const RpWorldSector*) {
  vostNotBuilt("_rpWorldSectorNativeWrite");
  return nullptr;
}
RwInt32 _rpWorldSectorNativeSize(const RpWorldSector*) {
  vostNotBuilt("_rpWorldSectorNativeSize");
  return 0;
}

#include "engine/ps2/pending.h"

#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwraster.h"
#include "engine/ps2/skyraster.h"

s32 RpPDSPluginAttach(s32) { return 1; }
s32 RpPDSRegisterPipe(const RpPDSSkyRegistration*) { return 1; }

// Pipeline templates: none exist until the device's pipelines are built.
RxPipeline* rwPDS_G3_Generic_MatPipe() { return nullptr; }
RxPipeline* rwPDS_G3_Generic_AtmPipe() { return nullptr; }
RxPipeline* rwPDS_G3_Generic_SctPipe() { return nullptr; }
RxPipeline* rwPDS_G3_Im3D_TriPipe() { return nullptr; }
RxPipeline* rwPDS_G3_Im3D_SegPipe() { return nullptr; }
RxPipeline* rwPDS_G3_Im3D_TriObjPipe() { return nullptr; }
RxPipeline* rwPDS_G3_Im3D_SegObjPipe() { return nullptr; }
RxPipeline* rwPDS_G3_MatfxUV1_MatPipe() { return nullptr; }
RxPipeline* rwPDS_G3_MatfxUV2_MatPipe() { return nullptr; }
RxPipeline* rwPDS_G3_MatfxUV1_AtmPipe() { return nullptr; }
RxPipeline* rwPDS_G3_MatfxUV2_AtmPipe() { return nullptr; }
RxPipeline* rwPDS_G3_MatfxUV1_SctPipe() { return nullptr; }
RxPipeline* rwPDS_G3_MatfxUV2_SctPipe() { return nullptr; }
RxPipeline* rwPDS_G3_Skin_MatPipe() { return nullptr; }
RxPipeline* rwPDS_G3_Skin_AtmPipe() { return nullptr; }
RxPipeline* rwPDS_G3_DMorph_MatPipe() { return nullptr; }

RwBool _rwPipeAttach() { return TRUE; }
void* _rwRenderPipelineOpen(void* instance, RwInt32, RwInt32) { return instance; }
void* _rwRenderPipelineClose(void* instance, RwInt32, RwInt32) { return instance; }
void* _rwIm3DOpen(void* instance, RwInt32, RwInt32) { return instance; }
void* _rwIm3DClose(void* instance, RwInt32, RwInt32) { return instance; }



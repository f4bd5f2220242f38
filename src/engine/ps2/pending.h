// Device services that are not built yet.
#pragma once
#include "platform/types.h"

struct RxPipeline;
struct RpPDSSkyRegistration {
  RxPipeline* (*pipeTemplate)();
  u32 materialPipeID;
  u32 pipeID;
  u32 pluginID;   // 1 material pipeline, 2 object pipeline
  u32 reserved;
};

s32 RpPDSPluginAttach(s32 pipeCount);
s32 RpPDSRegisterPipe(const RpPDSSkyRegistration* registration);
s32 RpSkySelectTrueTSClipper(s32 on);
s32 RpSkySelectTrueTLClipper(s32 on);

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

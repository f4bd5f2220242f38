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

void skyTexCacheOpenCache(RwUInt32, RwUInt32) {}
void skyTexCacheCloseCache() {}
void skyTexCacheEndFrame() {}
void RpSkyTexCacheReleaseRaster(RwRaster*) {}
RwBool RpSkyTexCacheAccessSpeculate(RwRaster*) { return TRUE; }
RwBool RpSkyTexCacheAccessRaster(RwRaster*, RwBool) { return FALSE; }
void RpSkyTexCacheRestore() {}
RwBool SkyGSMipGenerate(RwRaster*) { return TRUE; }

RwBool skyTextureRasterCreate(RwRaster* r, RwInt32) {
  SkyRasterExt* ext = RASTEREXTFROMRASTER(r);
  ext->mipmapKL = 0xFC0;
  ext->cacheUploadChains = 1;
  r->stride = r->depth * r->width / 8;
  RwUInt32 palette = (r->cFormat & 0x20) ? 256 * 4 : (r->cFormat & 0x40) ? 16 * 4 : 0;
  ext->sysMemSize = (RwUInt32(r->height) * RwUInt32(r->stride) + 15) & ~15u;
  ext->sysMemPalSize = palette;
  if (!(r->cFlags & rwRASTERDONTALLOCATE)) {
    RwUInt32 bytes = ext->sysMemSize + palette;
    r->cpPixels = static_cast<RwUInt8*>(custom_malloc(bytes, 0x30411, "pending", __LINE__));
    if (!r->cpPixels) {
      RwError e{rwID_COREPLUGIN, _rwerror(E_RW_NOMEM, bytes)};
      RwErrorSet(&e);
      return FALSE;
    }
    if (palette) r->palette = r->cpPixels + ext->sysMemSize;
  }
  r->originalPixels = r->cpPixels;
  r->originalStride = r->stride;
  return TRUE;
}

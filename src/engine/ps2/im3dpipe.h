// Immediate-mode 3D: the module's pipelines (one transform pipeline, render pipelines per primitive
// type) and the batch record they run on.
#pragma once
#include "engine/core/rwmatrix.h"
#include "engine/ps2/p2core.h"

struct RwIm3DVertex {
  RwV3d objVertex;
  RwRGBA color;  // the fourth word
  RwUInt32 spare[3];
  RwReal u, v;
};

// The batch record the immediate-mode pipelines receive as their object.
struct _rwIm3DPoolStash {
  RwUInt32 flags;  // bit 0 textured, bit 2 no clipping, bit 3 positions, bit 4 colours
  RwIm3DVertex* objVerts;
  RwUInt16 numVerts;
  RwMatrix* ltm;
  RwUInt8 primType;
  RwUInt16* indices;
  RwInt32 numIndices;
  void* pipelineData;  // the vertex array for the render step
};
constexpr RwUInt32 rwIM3D_VERTEXUV = 0x1;
constexpr RwUInt32 rwIM3D_NOCLIP = 0x4;

struct rwIm3DGlobals {
  RxPipeline* currentTransformPipeline;
  RxPipeline* currentRenderPipelines[6];  // list, fan, strip, line list, polyline, point list
  RxPipeline* defaultTransformPipeline;
  RxPipeline* defaultRenderPipelines[6];
  RxPipeline* triMaterialPipe;
  RxPipeline* lineMaterialPipe;
};
extern rwIm3DGlobals _rwIm3DGlobals;
constexpr RwInt32 rwIM3DMODULESIZE = 16;

void* _rwIm3DOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwIm3DClose(void* instance, RwInt32 offset, RwInt32 size);
RxPipeline* RwIm3DSetTransformPipeline(RxPipeline* pipeline);
RxPipeline* RwIm3DSetRenderPipeline(RxPipeline* pipeline, RwInt32 primType);
RwBool _rwIm3DCreatePlatformTransformPipeline();
RwBool _rwIm3DCreatePlatformRenderPipelines();
void _rwIm3DDestroyPlatformTransformPipeline();
void _rwIm3DDestroyPlatformRenderPipelines();
RwBool _rwfastIm3DPipesOpen();
void _rwfastIm3DPipesClose();

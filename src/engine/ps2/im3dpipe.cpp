// Immediate-mode 3D: the module's start and stop, the transform and render pipeline setters, and the
// platform's fast transform pipeline (VU1 transforms, so the transform step only prepares the batch).
#include "engine/ps2/im3dpipe.h"

#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwplugin.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/skyrender.h"

// Holds the immediate-mode pipeline table and fills it with the defaults. _rwIm3DOpen clears the
// table, so _rwfastIm3DPipesOpen has to run after it or the installed pipelines would be wiped.
// The batch record reaches the transform pipeline as its data; the single node there checks it and
// passes the vertex array on to the render step through pipelineData. The two setters choose what
// is current and read a null argument as the default, which is why defaults are stored before the
// setters are called.
rwIm3DGlobals _rwIm3DGlobals;

namespace {

RwInt32 im3DOffset = -1;
RwInt32 im3DOpenCount;
RxPipeline* fastTransformPipe;

RwBool PS2Im3DFastTransformNodeBody(RxPipelineNode*, const RxPipelineNodeParam* params) {
  auto* stash = static_cast<_rwIm3DPoolStash*>(params->dataParam);
  // Returning FALSE for a missing or empty batch reports failure from the node before pipelineData
  // is written.
  if (!stash || stash->numVerts == 0) return FALSE;
  stash->pipelineData = stash->objVerts;
  // Render state 1 is shared with other drawing, so a batch without texture coordinates clears it
  // rather than inherit the last value set.
  if (!(stash->flags & rwIM3D_VERTEXUV)) _rwSkySetRenderState(1, nullptr);
  return TRUE;
}

RxNodeDefinition nodePS2Im3DFastTransform = {"PS2Im3DFastTransform.csl",
                                             {PS2Im3DFastTransformNodeBody, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr},
                                             {0, nullptr, nullptr, 0, nullptr},
                                             0,
                                             FALSE,
                                             0};

RxPipeline* fastIm3DTransformPipeCreate() {
  RxPipeline* p = RxPipelineCreate();
  if (p) {
    p->pluginId = 1;
    RxPipeline* l = RxPipelineLock(p);
    // The return sits inside the success branch: a failure to lock, add the node or unlock falls
    // through to the destroy, and a failed create goes straight to the error.
    if (l && RxLockedPipeAddFragment(l, nullptr, &nodePS2Im3DFastTransform, nullptr) && RxLockedPipeUnlock(l))
      return p;
    _rxPipelineDestroy(p);
  }
  rwErrorRecord(_rwerror(E_RW_DEFAULTPIPELINECREATION, "FastIm3DTransform"));
  return nullptr;
}

// Render-pipeline slots by primitive type (1 line list ... 6 point list).
RwInt32 slotOf(RwInt32 primType) {
  // Maps the primitive number to the order of the arrays in rwIm3DGlobals: 3 (triangle list) gives
  // slot 0, 5 (fan) slot 1 and 4 (strip) slot 2. Entry 0 is a filler, since numbering starts at 1.
  static const RwInt32 slots[7] = {-1, 3, 4, 0, 2, 1, 5};
  return primType >= 1 && primType <= 6 ? slots[primType] : -1;
}

}  // namespace

void* _rwIm3DOpen(void* instance, RwInt32 offset, RwInt32) {
  im3DOffset = offset;
  ++im3DOpenCount;
  std::memset(&_rwIm3DGlobals, 0, sizeof _rwIm3DGlobals);
  if (!_rwIm3DCreatePlatformTransformPipeline() || !_rwIm3DCreatePlatformRenderPipelines()) {
    _rwIm3DDestroyPlatformRenderPipelines();
    _rwIm3DDestroyPlatformTransformPipeline();
    --im3DOpenCount;
    return nullptr;
  }
  return instance;
}

void* _rwIm3DClose(void* instance, RwInt32, RwInt32) {
  _rwIm3DDestroyPlatformRenderPipelines();
  _rwIm3DDestroyPlatformTransformPipeline();
  if (im3DOpenCount > 0) --im3DOpenCount;
  return instance;
}

// The platform hooks do no work, as the pipelines are installed by _rwfastIm3DPipesOpen.
RwBool _rwIm3DCreatePlatformTransformPipeline() { return TRUE; }
RwBool _rwIm3DCreatePlatformRenderPipelines() { return TRUE; }
void _rwIm3DDestroyPlatformTransformPipeline() {}
void _rwIm3DDestroyPlatformRenderPipelines() {}

RxPipeline* RwIm3DSetTransformPipeline(RxPipeline* p) {
  _rwIm3DGlobals.currentTransformPipeline = p ? p : _rwIm3DGlobals.defaultTransformPipeline;
  return _rwIm3DGlobals.currentTransformPipeline;
}

RxPipeline* RwIm3DSetRenderPipeline(RxPipeline* p, RwInt32 primType) {
  const RwInt32 slot = slotOf(primType);
  if (slot < 0) {
    rwErrorRecord(E_RX_INVALIDPRIMTYPE);
    return nullptr;
  }
  _rwIm3DGlobals.currentRenderPipelines[slot] = p ? p : _rwIm3DGlobals.defaultRenderPipelines[slot];
  return _rwIm3DGlobals.currentRenderPipelines[slot];
}

RwBool _rwfastIm3DPipesOpen() {
  fastTransformPipe = fastIm3DTransformPipeCreate();
  RxPipeline* tri = RpPDSGetPipe(4);
  RxPipeline* triObj = RpPDSGetPipe(6);
  RxPipeline* seg = RpPDSGetPipe(5);
  RxPipeline* segObj = RpPDSGetPipe(7);
  rwIm3DGlobals& g = _rwIm3DGlobals;
  g.defaultTransformPipeline = fastTransformPipe;
  g.defaultRenderPipelines[0] = g.defaultRenderPipelines[1] = g.defaultRenderPipelines[2] = triObj;
  g.defaultRenderPipelines[3] = g.defaultRenderPipelines[4] = segObj;
  // Point lists have no default, and slot 5 is not set as current below either.
  g.defaultRenderPipelines[5] = nullptr;
  g.triMaterialPipe = tri;
  g.lineMaterialPipe = seg;
  RwIm3DSetTransformPipeline(fastTransformPipe);
  RwIm3DSetRenderPipeline(triObj, 3);
  RwIm3DSetRenderPipeline(triObj, 5);
  RwIm3DSetRenderPipeline(triObj, 4);
  RwIm3DSetRenderPipeline(segObj, 1);
  RwIm3DSetRenderPipeline(segObj, 2);
  return TRUE;
}

void _rwfastIm3DPipesClose() {
  RwIm3DSetRenderPipeline(nullptr, 2);
  RwIm3DSetRenderPipeline(nullptr, 1);
  RwIm3DSetRenderPipeline(nullptr, 4);
  RwIm3DSetRenderPipeline(nullptr, 5);
  RwIm3DSetRenderPipeline(nullptr, 3);
  RwIm3DSetTransformPipeline(nullptr);
  rwIm3DGlobals& g = _rwIm3DGlobals;
  g.defaultTransformPipeline = nullptr;
  for (RxPipeline*& p : g.defaultRenderPipelines) p = nullptr;
  g.triMaterialPipe = g.lineMaterialPipe = nullptr;
  // Only the transform pipeline is destroyed, because it was created here; the render pipelines
  // were merely fetched with RpPDSGetPipe.
  if (fastTransformPipe) _rxPipelineDestroy(fastTransformPipe);
  fastTransformPipe = nullptr;
}

#include "ui2d/ui2d_draw.h"

#include <cstdint>

#include "core/vost.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwplugin.h"

namespace {
std::vector<Ui2dDrawEvent>* g_record;
RwRaster* g_raster;
}  // namespace

void Ui2dRecord(std::vector<Ui2dDrawEvent>* list) { g_record = list; }

void Ui2dRenderStateSet(s32 state, u32 value) {
  RwRenderStateSet(state, reinterpret_cast<void*>(uintptr_t(value)));
  if (g_record) g_record->push_back({0, state, value, g_raster, {}});
}

void Ui2dSetRaster(RwRaster* raster) {
  g_raster = raster;
  RwRenderStateSet(UI2D_RS_TEXTURERASTER, raster);
  if (g_record) g_record->push_back({0, UI2D_RS_TEXTURERASTER, u32(uintptr_t(raster)), raster, {}});
}

void Ui2dIm2DRenderPrimitive(s32 primType, Ui2dVertex* v, s32 count) {
  if (RwEngineInstance) {
    using Fn = s32 (*)(s32, void*, s32);
    if (auto fn = reinterpret_cast<Fn>(RWSRCGLOBAL(dOpenDevice).fpIm2DRenderPrimitive)) fn(primType, v, count);
  }
  if (g_record) g_record->push_back({1, primType, u32(count), g_raster, std::vector<Ui2dVertex>(v, v + count)});
}

f32 Ui2dZNear() {
  // Until the device reports its z range, 2D vertices use its documented near value.
  f32 z = RwEngineInstance ? RWSRCGLOBAL(dOpenDevice).zBufferNear : 0.0f;
  return z != 0.0f ? z : 65535.0f;
}

f32 Ui2dRecipZ() {
  RwCamera* cam = getVostCameraA();
  f32 n = cam ? RwCameraGetNearClipPlane(cam) : 0.0f;
  return n > 0.0f ? 1.0f / n : 1.0f;
}

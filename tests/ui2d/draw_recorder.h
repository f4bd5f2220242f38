// A test hook that records what the 2D layer hands the device: render states (with the texture
// raster in force) and immediate-mode 2D primitives with their vertices. It stands between the
// engine and its device, so nothing of the game's own drawing path changes while it records.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/rwengine.h"
#include "engine/core/rwplugin.h"

struct RwRaster;

struct Ui2dDrawEvent {
  s32 kind;          // 0 render state, 1 primitive
  s32 state;         // render state number, or the primitive type
  u32 value;         // the state's value (a raster's low address bits for the raster state)
  RwRaster* raster;  // the texture raster in force
  std::vector<RwIm2DVertex> verts;
};

namespace draw_recorder_detail {
struct Hook {
  std::vector<Ui2dDrawEvent>* list = nullptr;
  RwRaster* raster = nullptr;
  RwRenderStateSetFunction set = nullptr;
  RwIm2DRenderPrimitiveFunction prim = nullptr;
};
inline Hook& hook() {
  static Hook h;
  return h;
}
inline RwBool recordState(RwInt32 state, void* value) {
  Hook& h = hook();
  if (state == rwRENDERSTATETEXTURERASTER) h.raster = static_cast<RwRaster*>(value);
  if (h.list) h.list->push_back({0, state, u32(uintptr_t(value)), h.raster, {}});
  return h.set ? h.set(state, value) : FALSE;
}
inline RwBool recordPrimitive(RwPrimitiveType type, RwIm2DVertex* v, RwInt32 n) {
  Hook& h = hook();
  if (h.list) h.list->push_back({1, type, u32(n), h.raster, std::vector<RwIm2DVertex>(v, v + n)});
  return h.prim ? h.prim(type, v, n) : FALSE;
}
}  // namespace draw_recorder_detail

// Starts recording into the list (the running engine's device passes everything on), or with null
// stops and gives the device its own functions back.
inline void Ui2dRecord(std::vector<Ui2dDrawEvent>* list) {
  using namespace draw_recorder_detail;
  Hook& h = hook();
  h.list = list;
  if (!RwEngineInstance) return;
  RwDevice& d = RWSRCGLOBAL(dOpenDevice);
  void* const set = reinterpret_cast<void*>(&recordState);
  void* const prim = reinterpret_cast<void*>(&recordPrimitive);
  if (list && d.fpRenderStateSet != set) {
    h.set = reinterpret_cast<RwRenderStateSetFunction>(d.fpRenderStateSet);
    h.prim = reinterpret_cast<RwIm2DRenderPrimitiveFunction>(d.fpIm2DRenderPrimitive);
    RwRenderStateGet(rwRENDERSTATETEXTURERASTER, &h.raster);
    d.fpRenderStateSet = set;
    d.fpIm2DRenderPrimitive = prim;
  } else if (!list && d.fpRenderStateSet == set) {
    d.fpRenderStateSet = reinterpret_cast<void*>(h.set);
    d.fpIm2DRenderPrimitive = reinterpret_cast<void*>(h.prim);
  }
}

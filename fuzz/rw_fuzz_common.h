// Shared set-up of the engine stream fuzz targets: the engine brought up once on the console's device
// (whose native texture reader the dictionary chunks reach), a texture that texture chunks may name,
// and a memory read stream over the input.
#pragma once
#include <cstddef>
#include <cstdint>

#include <cstdlib>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"

inline void rwFuzzEngineUp() {
  static bool up = false;
  if (up) return;
  up = true;
  // The right-to-render extension of materials, as the world library registers it.
  auto rights = [] {
    RpMaterialRegisterPlugin(0, rwID_RIGHTTORENDER, nullptr, nullptr, nullptr);
    RpMaterialRegisterPluginStream(rwID_RIGHTTORENDER, _rpReadMaterialRights, _rpWriteMaterialRights,
                                   _rpSizeMaterialRights);
  };
  if (!vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x10000, .attach = rights})) std::abort();
  RwTexture* t = RwTextureCreate(nullptr);
  RwTextureSetName(t, "tex");
  RwTexDictionaryAddTexture(RwTexDictionaryGetCurrent(), t);
}

struct RwFuzzStream {
  RwMemory mem;
  RwStream* s;
  RwFuzzStream(const uint8_t* data, size_t size) {
    mem.start = const_cast<RwUInt8*>(data);
    mem.length = RwUInt32(size);
    s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  }
  ~RwFuzzStream() { RwStreamClose(s, nullptr); }
};

inline void rwFuzzClearError() {
  RwError e;
  RwErrorGet(&e);
}

// Shared set-up of the engine stream fuzz targets: the engine brought up once, a texture that
// texture chunks may name, and a memory read stream over the input.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/rwcore.h"
#include "platform/dma/dma.h"
#include "platform/kernel/kernel.h"

// A stand-in device for the dictionary chunk: id 6, native textures of an 8-byte name.
inline RwBool rwFuzzSystem(RwInt32 request, void* out, void*, RwInt32) {
  if (request != 22) return FALSE;
  *static_cast<RwUInt16*>(out) = 6;
  return TRUE;
}
inline RwBool rwFuzzNativeRead(void* stream, void* textureOut, RwInt32 length) {
  char name[8];
  if (length < 8 || RwStreamRead(static_cast<RwStream*>(stream), name, 8) != 8) return FALSE;
  name[7] = 0;
  RwTexture* t = RwTextureCreate(nullptr);
  if (!t) return FALSE;
  RwTextureSetName(t, name);
  *static_cast<RwTexture**>(textureOut) = t;
  return TRUE;
}

inline void rwFuzzEngineUp() {
  static bool up = false;
  if (up) return;
  up = true;
  // The engine starts the graphics device on the virtual console.
  ee_kernel_init(1);
  ee_gfx_init();
  RwEngineInit(nullptr, 0, 0x10000);
  RpWorldPluginAttach();
  // The right-to-render extension of materials, as the world library registers it.
  RpMaterialRegisterPlugin(0, rwID_RIGHTTORENDER, nullptr, nullptr, nullptr);
  RpMaterialRegisterPluginStream(rwID_RIGHTTORENDER, _rpReadMaterialRights, _rpWriteMaterialRights,
                                 _rpSizeMaterialRights);
  static int params;
  RwEngineOpen(&params);
  RwEngineStart();
  RWSRCGLOBAL(dOpenDevice).fpSystem = rwFuzzSystem;
  RWSRCGLOBAL(stdFunc)[26] = rwFuzzNativeRead;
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

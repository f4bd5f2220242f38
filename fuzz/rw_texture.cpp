// Texture reference chunks and texture-dictionary chunks, with the device's native textures inside.
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  {
    RwFuzzStream f(data, size);
    if (RwTexture* t = RwTextureStreamRead(f.s)) RwTextureDestroy(t);
  }
  {
    RwFuzzStream f(data, size);
    if (RwStreamFindChunk(f.s, rwID_TEXDICTIONARY, nullptr, nullptr))
      if (RwTexDictionary* d = RwTexDictionaryStreamRead(f.s)) RwTexDictionaryDestroy(d);
  }
  {
    // A dictionary body without its chunk header, as the reader sees it once the header is found.
    RwFuzzStream f(data, size);
    if (RwTexDictionary* d = RwTexDictionaryStreamRead(f.s)) RwTexDictionaryDestroy(d);
  }
  rwFuzzClearError();
  return 0;
}

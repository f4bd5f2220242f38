// Texture reference chunks and texture-dictionary chunk headers.
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  {
    RwFuzzStream f(data, size);
    if (RwTexture* t = RwTextureStreamRead(f.s)) RwTextureDestroy(t);
  }
  {
    RwFuzzStream f(data, size);
    if (RwTexDictionary* d = RwTexDictionaryStreamRead(f.s)) RwTexDictionaryDestroy(d);
  }
  rwFuzzClearError();
  return 0;
}

// Clump chunk bodies, with the geometry, atomic, light and camera chunks inside them.
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  RwFuzzStream f(data, size);
  if (RpClump* c = RpClumpStreamRead(f.s)) {
    if (RpClump* k = RpClumpClone(c)) RpClumpDestroy(k);
    RpClumpRender(c);
    RpClumpDestroy(c);
  }
  rwFuzzClearError();
  return 0;
}

// Light chunk bodies.
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  RwFuzzStream f(data, size);
  // A refused chunk gives null, so there is nothing to destroy then.
  if (RpLight* l = RpLightStreamRead(f.s)) RpLightDestroy(l);
  rwFuzzClearError();
  return 0;
}

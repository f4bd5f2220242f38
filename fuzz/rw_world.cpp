// World chunk bodies: the header, the material list and the tree of plane and atomic sectors.
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  RwFuzzStream f(data, size);
  if (RpWorld* w = RpWorldStreamRead(f.s)) {
    // The tree's walks and the sector meshes of what was read.
    RpWorldLock(w);
    RpWorldUnlock(w);
    RwBBox box;
    _rpWorldFindBBox(w, &box);
    RpWorldDestroy(w);
  }
  rwFuzzClearError();
  return 0;
}

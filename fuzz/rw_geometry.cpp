// Geometry chunk bodies.
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  RwFuzzStream f(data, size);
  if (RpGeometry* g = RpGeometryStreamRead(f.s)) {
    // What was read must survive the edits that follow a read.
    RpGeometryLock(g, rpGEOMETRYLOCKALL);
    RpGeometryUnlock(g);
    RpGeometryDestroy(g);
  }
  rwFuzzClearError();
  return 0;
}

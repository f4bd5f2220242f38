// Material-list chunks with their material, texture and right-to-render chunks.
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  RwFuzzStream f(data, size);
  RpMaterialList list;
  _rpMaterialListInitialize(&list);
  if (_rpMaterialListStreamRead(f.s, &list)) _rpMaterialListDeinitialize(&list);
  RwFuzzStream g(data, size);
  if (RpMaterial* m = RpMaterialStreamRead(g.s)) RpMaterialDestroy(m);
  rwFuzzClearError();
  return 0;
}

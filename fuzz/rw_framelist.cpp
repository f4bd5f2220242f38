// Frame-list chunks: the hierarchy is built, synchronised and destroyed.
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  if (size < 1) return 0;
  RwFrameListSetAutoUpdate(data[0] & 1);
  RwFuzzStream f(data + 1, size - 1);
  RwFrameList list{nullptr, 0};
  if (_rwFrameListStreamRead(f.s, &list)) {
    for (RwInt32 i = 0; i < list.numFrames; ++i) RwFrameGetLTM(list.frames[i]);
    _rwFrameSyncDirty();
    // Roots are collected before any hierarchy goes: destroying one frees the frames under it.
    RwInt32 roots = 0;
    for (RwInt32 i = 0; i < list.numFrames; ++i)
      if (RwFrameGetRoot(list.frames[i]) == list.frames[i]) list.frames[roots++] = list.frames[i];
    for (RwInt32 i = 0; i < roots; ++i) RwFrameDestroyHierarchy(list.frames[i]);
    _rwFrameListDeinitialize(&list);
  }
  _rwFrameSyncDirty();
  RwFrameListSetAutoUpdate(TRUE);
  rwFuzzClearError();
  return 0;
}

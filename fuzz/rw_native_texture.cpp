// The device's native texture reader on the content of a native texture chunk: the input is the chunk
// body (platform chunk, names, raster header and pixel data), its length the chunk's length.
#include "engine/core/rwengine.h"
#include "rw_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  RwFuzzStream f(data, size);
  RwTexture* t = nullptr;
  RwStandardFunc read = RWSRCGLOBAL(stdFunc)[rwSTANDARDNATIVETEXTUREREAD];
  if (read(f.s, &t, RwInt32(size)) && t) {
    // What was read is used as the game would: its levels locked and written out again.
    RwRaster* r = t->raster;
    for (RwInt32 l = 0, n = RwRasterGetNumLevels(r); l < n; ++l)
      if (RwRasterLock(r, RwUInt8(l), rwRASTERLOCKREAD)) RwRasterUnlock(r);
    RwStream* out = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMWRITE, nullptr);
    RWSRCGLOBAL(stdFunc)[rwSTANDARDNATIVETEXTUREWRITE](out, t, 0);
    RwMemory m{nullptr, 0};
    RwStreamClose(out, &m);
    if (m.start) RwFree(m.start);
    RwTextureDestroy(t);
  } else if (t) {
    __builtin_trap();  // a refusal must not hand out a texture
  }
  rwFuzzClearError();
  return 0;
}

// Chunk walking and search over arbitrary bytes: headers, nested containers, the chunk search,
// string chunks, extension chunks, matrix chunks and camera chunks.
#include "rw_fuzz_common.h"

static void walk(RwStream* s, RwUInt32 length, int depth) {
  // The length counts the bytes left in this container. With 12-byte headers, 40 leaves 28 after
  // the first header; a child of 16 leaves 12, just enough for one more header, while a child of
  // 30 would end the walk.
  while (length >= rwCHUNKHEADERSIZE) {
    RwChunkHeaderInfo info;
    if (!_rwStreamReadChunkHeaderInfo(s, &info)) return;
    length -= rwCHUNKHEADERSIZE;
    if (info.length > length) return;
    // Below 16 levels a container is skipped like plain data, which bounds the recursion.
    if (info.isComplex && depth < 16) walk(s, info.length, depth + 1);
    else if (!RwStreamSkip(s, info.length)) return;
    length -= info.length;
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rwFuzzEngineUp();
  if (size < 1) return 0;
  {
    RwFuzzStream f(data + 1, size - 1);
    walk(f.s, RwUInt32(size - 1), 0);
  }
  {
    RwFuzzStream f(data + 1, size - 1);
    RwUInt32 len, ver;
    // The mask limits the wanted type to 0 to 31, so 0x2E searches for 0x0E.
    while (RwStreamFindChunk(f.s, data[0] & 0x1F, &len, &ver))
      if (!RwStreamSkip(f.s, len)) break;
  }
  {
    RwFuzzStream f(data + 1, size - 1);
    RwChar buf[128];
    while (_rwStringStreamFindAndRead(buf, f.s, sizeof(buf))) {
    }
  }
  {
    RwFuzzStream f(data + 1, size - 1);
    // With no buffer given, the reader allocates the string and the caller must free it.
    if (RwChar* p = _rwStringStreamFindAndRead(nullptr, f.s)) RwFree(p);
  }
  {
    RwFuzzStream f(data + 1, size - 1);
    RwMatrix m;
    RwMatrixStreamRead(f.s, &m);
  }
  {
    RwFuzzStream f(data + 1, size - 1);
    RwFrame* fr = RwFrameCreate();
    _rwPluginRegistryReadDataChunks(&frameTKList, f.s, fr);
    RwFrameDestroy(fr);
    RwFuzzStream g(data + 1, size - 1);
    _rwPluginRegistrySkipDataChunks(&frameTKList, g.s);
  }
  {
    RwFuzzStream f(data + 1, size - 1);
    if (RwCamera* c = RwCameraStreamRead(f.s)) RwCameraDestroy(c);
  }
  rwFuzzClearError();
  return 0;
}

// Reading a plugin's sub-chunk bounded by its length: every read checks what is left of the chunk
// first, so that a count or a length from the file is never a size to allocate or read by beyond
// it, and the reader can leave the stream exactly at the chunk's end.
#pragma once
#include "engine/core/rwbytes.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"

struct RpBoundedReader {
  RwStream* stream;
  RwUInt32 left;

  bool bytes(void* out, RwUInt32 n) {
    if (n > left || RwStreamRead(stream, out, n) != n) return false;
    left -= n;
    return true;
  }
  bool int32(RwInt32* v) {
    RwUInt8 b[4];
    if (!bytes(b, 4)) return false;
    *v = rwLEInt32(b);
    return true;
  }
  bool uint32(RwUInt32* v) {
    RwUInt8 b[4];
    if (!bytes(b, 4)) return false;
    *v = rwLEUInt32(b);
    return true;
  }
  bool real(RwReal* v) {
    RwUInt8 b[4];
    if (!bytes(b, 4)) return false;
    *v = rwLEReal(b);
    return true;
  }
  bool skip(RwUInt32 n) {
    if (n > left || (n && !RwStreamSkip(stream, n))) return false;
    left -= n;
    return true;
  }
  // Passes over what is left, leaving the stream at the chunk's end.
  bool finish() { return skip(left); }
  // Finds the next chunk of the type inside the bounds, passing over others; its payload length
  // must fit the bounds and its version the engine's window (else 0x80000004 is recorded).
  bool findChunk(RwUInt32 type, RwUInt32* length) {
    for (;;) {
      RwUInt32 t, len, stamp;
      if (!uint32(&t) || !uint32(&len) || !uint32(&stamp) || len > left) return false;
      RwUInt32 version, build;
      _rwUnpackLibraryStamp(stamp, &version, &build);
      if (t == type) {
        if (!rwVersionAcceptable(version)) {
          rwErrorRecord(E_RW_BADVERSION);
          return false;
        }
        *length = len;
        return true;
      }
      if (!skip(len)) return false;
    }
  }
};

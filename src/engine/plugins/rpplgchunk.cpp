/*
 * Confines a plugin's reads to its own payload and converts fields to and from little-endian
 * bytes. Opening a chunk uses up its full length on the outer stream, and closing it releases the
 * buffer that non-memory streams need. Every field read passes through one exact-count read, so a
 * short payload records an error and stops the caller.
 */
#include "engine/plugins/rpplgchunk.h"

#include <cstring>

#include "engine/core/rwbytes.h"

RwStream* _rpPlgChunkOpen(RpPlgChunk* c, RwStream* stream, RwUInt32 length) {
  c->copy = nullptr;
  RwMemory mem{nullptr, length};
  if (stream->type == rwSTREAMMEMORY && stream->accessType == rwSTREAMREAD) {
    // A memory stream already holds the payload: read it in place.
    if (_rwStreamBytesLeft(stream) < length) {
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
    // The window points into the outer stream's block, which must therefore outlive the chunk.
    mem.start = stream->Type.memory.memBlock + stream->Type.memory.position;
    stream->Type.memory.position += length;
  } else if (length) {
    c->copy = static_cast<RwUInt8*>(RwMalloc(length, rwMEMHINTDUR_FUNCTION));
    if (!c->copy) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    if (RwStreamRead(stream, c->copy, length) != length) {
      rwErrorRecord(E_RW_READ);
      RwFree(c->copy);
      c->copy = nullptr;
      return nullptr;
    }
    mem.start = c->copy;
  }
  return _rwStreamInitialize(&c->stream, FALSE, rwSTREAMMEMORY, rwSTREAMREAD, &mem);
}

void _rpPlgChunkClose(RpPlgChunk* c) {
  if (c->copy) RwFree(c->copy);
  c->copy = nullptr;
}

RwBool _rpPlgReadBytes(RwStream* s, void* bytes, RwUInt32 count) {
  if (RwStreamRead(s, bytes, count) != count) {
    rwErrorRecord(E_RW_READ);
    return FALSE;
  }
  return TRUE;
}

RwBool _rpPlgReadInt32(RwStream* s, RwInt32* v) {
  RwUInt8 b[4];
  if (!_rpPlgReadBytes(s, b, 4)) return FALSE;
  *v = rwLEInt32(b);
  return TRUE;
}

RwBool _rpPlgReadReal(RwStream* s, RwReal* v) {
  RwUInt8 b[4];
  if (!_rpPlgReadBytes(s, b, 4)) return FALSE;
  *v = rwLEReal(b);
  return TRUE;
}

RwBool _rpPlgReadReals(RwStream* s, RwReal* v, RwUInt32 count) {
  for (RwUInt32 i = 0; i < count; ++i)
    if (!_rpPlgReadReal(s, &v[i])) return FALSE;
  return TRUE;
}

RwBool _rpPlgWriteInt32(RwStream* s, RwInt32 v) {
  RwUInt8 b[4];
  RwUInt32 u = RwUInt32(v);
  // Lowest byte first on any host: 0x105 is written as 05 01 00 00.
  for (int i = 0; i < 4; ++i) b[i] = RwUInt8(u >> (8 * i));
  return RwStreamWrite(s, b, 4) != nullptr;
}

RwBool _rpPlgWriteReal(RwStream* s, RwReal v) {
  RwUInt32 u;
  // Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000.
  std::memcpy(&u, &v, 4);
  return _rpPlgWriteInt32(s, RwInt32(u));
}

RwBool _rpPlgWriteReals(RwStream* s, const RwReal* v, RwUInt32 count) {
  for (RwUInt32 i = 0; i < count; ++i)
    if (!_rpPlgWriteReal(s, v[i])) return FALSE;
  return TRUE;
}

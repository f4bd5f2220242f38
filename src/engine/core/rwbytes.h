// Little-endian fields of structure payloads read into byte buffers.
#pragma once
#include <cstring>

#include "engine/core/rwtypes.h"

// Assembles each value byte by byte, lowest first, so the result depends on neither host byte
// order nor pointer alignment; the signed and real readers reuse the unsigned one.
inline RwUInt32 rwLEUInt32(const RwUInt8* p) {
  return RwUInt32(p[0]) | RwUInt32(p[1]) << 8 | RwUInt32(p[2]) << 16 | RwUInt32(p[3]) << 24;
}
inline RwInt32 rwLEInt32(const RwUInt8* p) { return RwInt32(rwLEUInt32(p)); }
inline RwUInt16 rwLEUInt16(const RwUInt8* p) { return RwUInt16(p[0] | p[1] << 8); }
inline RwReal rwLEReal(const RwUInt8* p) {
  RwUInt32 v = rwLEUInt32(p);
  RwReal f;
  std::memcpy(&f, &v, 4);
  return f;
}

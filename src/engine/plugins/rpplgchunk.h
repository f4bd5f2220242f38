// Plugin chunks are read bounded by their length: the payload is taken whole from the stream (so
// the stream always ends up just after it, whatever the payload holds) and read back through a
// memory stream of its own, which can never run past it.
#pragma once
#include "engine/core/rwcore.h"

struct RpPlgChunk {
  RwStream stream;  // reads the payload
  RwUInt8* copy;    // the payload when it had to be copied out of a file stream
};

// Takes `length` bytes from `stream`. NULL when they are not there (E_RW_READ) or cannot be held.
RwStream* _rpPlgChunkOpen(RpPlgChunk* chunk, RwStream* stream, RwUInt32 length);
void _rpPlgChunkClose(RpPlgChunk* chunk);

// Bytes the payload still holds.
inline RwUInt32 _rpPlgChunkLeft(const RpPlgChunk* chunk) { return _rwStreamBytesLeft(&chunk->stream); }

// Little-endian fields; FALSE (with the stream's error) when the bytes are not there.
RwBool _rpPlgReadInt32(RwStream* stream, RwInt32* value);
RwBool _rpPlgReadReal(RwStream* stream, RwReal* value);
RwBool _rpPlgReadReals(RwStream* stream, RwReal* values, RwUInt32 count);
RwBool _rpPlgReadBytes(RwStream* stream, void* bytes, RwUInt32 count);
RwBool _rpPlgWriteInt32(RwStream* stream, RwInt32 value);
RwBool _rpPlgWriteReal(RwStream* stream, RwReal value);
RwBool _rpPlgWriteReals(RwStream* stream, const RwReal* values, RwUInt32 count);

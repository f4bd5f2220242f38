// Streams and chunk headers.
#include "engine/core/rwstream.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"

// Gives memory blocks, files and custom callbacks one interface for reading, writing and skipping,
// and builds the chunk format on top of it. The stream's type picks the branch in each basic
// operation, and the chunk functions use only those operations, so they work on any kind of
// stream. A chunk is a 12-byte little-endian header of type, length and packed version, followed
// by its payload. Stream records come from a free list in the engine instance, so the module must
// be open before RwStreamOpen is called.
static RwModuleInfo streamModule;

struct StreamGlobals {
  RwFreeList* streamFreeList;
};

static RwFreeList streamFreeListSpace;

RwUInt32 RwEngineGetVersion() { return rwLIBRARYCURRENTVERSION; }

RwUInt32 _rwPackLibraryStamp(RwUInt32 version, RwUInt32 buildNum) {
  // The version offset from 0x30000 goes into the top ten bits, its low six bits into the next
  // six, and the build into the low half. Version 0x31002 with build 7 gives 0x04000000 |
  // 0x00020000 | 7 = 0x04020007.
  return (((version - 0x30000) & 0x3FF00) << 14) | ((version & 0x3F) << 16) | (buildNum & 0xFFFF);
}

void _rwUnpackLibraryStamp(RwUInt32 stamp, RwUInt32* version, RwUInt32* buildNum) {
  // A stamp with nothing in its upper half is the short form, holding the version without its low
  // byte and no build: 0x310 becomes version 0x31000. Otherwise the packing is undone, so
  // 0x04020007 gives 0x31002 and build 7.
  if (stamp & 0xFFFF0000) {
    *version = (((stamp >> 14) & 0x3FF00) + 0x30000) | ((stamp >> 16) & 0x3F);
    *buildNum = stamp & 0xFFFF;
  } else {
    *version = stamp << 8;
    *buildNum = 0;
  }
}

// ---------------------------------------------------------------- open and close

static RwFileFunctions* files() { return RwOsGetFileInterface(); }

// What pData points to depends on the type: a RwStreamCustom, a RwMemory, a path string or an
// already open file handle. The owned flag decides whether RwStreamClose returns the record to the
// free list, so pass FALSE for a record with storage of its own.
RwStream* _rwStreamInitialize(RwStream* s, RwBool owned, RwStreamType type, RwStreamAccessType access,
                              const void* pData) {
  s->type = type;
  s->accessType = access;
  s->rwOwned = owned;
  switch (type) {
    case rwSTREAMCUSTOM:
      // The callback table is copied, so the caller's structure need not outlive the stream;
      // whatever its data pointer refers to must.
      s->Type.custom = *static_cast<const RwStreamCustom*>(pData);
      return s;
    case rwSTREAMMEMORY: {
      const auto* m = static_cast<const RwMemory*>(pData);
      switch (access) {
        case rwSTREAMREAD:
          s->Type.memory = {0, m->length, m->start};
          return s;
        case rwSTREAMWRITE:
          // Starts without a block, ignoring the caller's; the first write allocates one.
          s->Type.memory = {0, 0, nullptr};
          return s;
        case rwSTREAMAPPEND:
          // Position and size both start at the end of the data, so a write has to grow the block
          // at once. It must therefore be one that RwRealloc accepts, and the caller's old pointer
          // may become stale.
          s->Type.memory = {m->length, m->length, m->start};
          return s;
        default:
          rwErrorRecord(E_RW_BADACCESS);
          return nullptr;
      }
    }
    case rwSTREAMFILENAME: {
      const char* mode;
      switch (access) {
        case rwSTREAMREAD: mode = "rb"; break;
        case rwSTREAMWRITE: mode = "wb"; break;
        case rwSTREAMAPPEND: mode = "ab"; break;
        default:
          rwErrorRecord(E_RW_BADACCESS);
          mode = nullptr;
          break;
      }
      // With no valid mode the open is skipped and the request fails just as an unopenable file
      // does.
      void* f = mode ? files()->rwfopen(static_cast<const RwChar*>(pData), mode) : nullptr;
      if (!f) {
        rwErrorRecord(E_RW_BADOPEN);
        return nullptr;
      }
      s->Type.file = f;
      return s;
    }
    case rwSTREAMFILE:
      // Asking for the position tests whether the handle is usable. The caller keeps ownership,
      // and RwStreamClose leaves the file open.
      if (files()->rwftell(const_cast<void*>(pData)) == -1) return nullptr;
      s->Type.file = const_cast<void*>(pData);
      return s;
    default:
      rwErrorRecord(E_RW_BADSTREAMTYPE);
      return nullptr;
  }
}

RwStream* RwStreamOpen(RwStreamType type, RwStreamAccessType access, const void* pData) {
  RwFreeList* fl = RWMODULEGLOBAL(StreamGlobals, streamModule).streamFreeList;
  auto* s = static_cast<RwStream*>(RwFreeListAlloc(fl, 0x30404));
  if (!s) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  if (!_rwStreamInitialize(s, TRUE, type, access, pData)) {
    // The record goes back to the list directly; RwStreamClose would act on a stream that was
    // never set up.
    RwFreeListFree(fl, s);
    return nullptr;
  }
  return s;
}

RwBool RwStreamClose(RwStream* s, void* pData) {
  RwBool result = TRUE;
  switch (s->type) {
    case rwSTREAMCUSTOM:
      if (s->Type.custom.sfnclose) s->Type.custom.sfnclose(s->Type.custom.data);
      break;
    case rwSTREAMMEMORY:
      // A written block is handed to the caller here, not freed, so pass a RwMemory to receive it.
      // The length is the position reached, not the capacity: 20 bytes written into a 512-byte
      // block report 20.
      if (s->accessType != rwSTREAMREAD && pData) {
        auto* m = static_cast<RwMemory*>(pData);
        m->start = s->Type.memory.memBlock;
        m->length = s->Type.memory.position;
      }
      break;
    case rwSTREAMFILENAME:
      result = files()->rwfclose(s->Type.file) == 0 ? TRUE : FALSE;
      break;
    case rwSTREAMFILE:
      break;
    default:
      rwErrorRecord(E_RW_BADSTREAMTYPE);
      return FALSE;
  }
  if (s->rwOwned) RwFreeListFree(RWMODULEGLOBAL(StreamGlobals, streamModule).streamFreeList, s);
  return result;
}

// ---------------------------------------------------------------- read, write, skip

RwUInt32 RwStreamRead(RwStream* s, void* buffer, RwUInt32 length) {
  switch (s->type) {
    case rwSTREAMCUSTOM:
      return s->Type.custom.sfnread(s->Type.custom.data, buffer, length);
    case rwSTREAMMEMORY: {
      RwStreamMemory& m = s->Type.memory;
      // The comparison keeps the unsigned subtraction from wrapping. At position 90 of 100, a
      // request for 20 copies 10 bytes, records the end of the stream and returns 10.
      RwUInt32 avail = m.position <= m.nSize ? m.nSize - m.position : 0;
      if (avail < length) {
        length = avail;
        rwErrorRecord(E_RW_ENDOFSTREAM);
      }
      // The block may be null when nothing is to be copied, so memcpy is not called for zero
      // bytes.
      if (length) std::memcpy(buffer, m.memBlock + m.position, length);
      m.position += length;
      return length;
    }
    case rwSTREAMFILE:
    case rwSTREAMFILENAME: {
      RwUInt32 n = (RwUInt32)files()->rwfread(buffer, 1, length, s->Type.file);
      // A short count alone does not tell why, so the end-of-file state separates a normal end
      // from a read error.
      if (n != length) rwErrorRecord(files()->rwfeof(s->Type.file) ? E_RW_ENDOFSTREAM : E_RW_READ);
      return n;
    }
    default:
      rwErrorRecord(E_RW_BADSTREAMTYPE);
      return 0;
  }
}

RwStream* RwStreamWrite(RwStream* s, const void* buffer, RwUInt32 length) {
  switch (s->type) {
    case rwSTREAMCUSTOM:
      return s->Type.custom.sfnwrite(s->Type.custom.data, buffer, length) ? s : nullptr;
    case rwSTREAMMEMORY: {
      RwStreamMemory& m = s->Type.memory;
      // A block opened for reading belongs to the caller and was not made by the tracked allocator:
      // it is never written into or grown.
      if (s->accessType == rwSTREAMREAD) {
        rwErrorRecord(E_RW_WRITE);
        return nullptr;
      }
      if (!m.memBlock) {
        m.memBlock = static_cast<RwUInt8*>(RwMalloc(512, 0x30404));
        if (!m.memBlock) {
          rwErrorRecord(E_RW_NOMEM);
          return nullptr;
        }
        m.nSize = 512;
      }
      // Written as a subtraction so that position plus length cannot overflow; it needs position
      // <= nSize, which the skip and read branches preserve.
      if (m.nSize - m.position < length) {
        // Grows by the larger of 512 and the request, so one step is enough. At position 500 of
        // 512, writing 20 bytes gives 1024, and writing 2000 gives 2512. The sum is made in 64
        // bits so that the limit check sees its true value.
        RwUInt64 cap = RwUInt64(m.nSize) + (length < 512 ? 512 : length);
        if (cap > 0xFFFFFF00u) {
          rwErrorRecord(E_RW_NOMEM);
          return nullptr;
        }
        // The result goes into a separate pointer, so after a failed growth the stream still has
        // its old block and contents.
        auto* p = static_cast<RwUInt8*>(RwRealloc(m.memBlock, RwUInt32(cap), 0x1030404));
        if (!p) {
          rwErrorRecord(E_RW_NOMEM);
          return nullptr;
        }
        m.memBlock = p;
        m.nSize = RwUInt32(cap);
      }
      if (length) std::memcpy(m.memBlock + m.position, buffer, length);
      m.position += length;
      return s;
    }
    case rwSTREAMFILE:
    case rwSTREAMFILENAME:
      if (files()->rwfwrite(buffer, 1, length, s->Type.file) != length) {
        rwErrorRecord(E_RW_WRITE);
        return nullptr;
      }
      return s;
    default:
      rwErrorRecord(E_RW_BADSTREAMTYPE);
      return nullptr;
  }
}

RwStream* RwStreamSkip(RwStream* s, RwUInt32 offset) {
  // Skipping nothing succeeds at once, even for custom streams whose callback then isn't called.
  if (offset == 0) return s;
  switch (s->type) {
    case rwSTREAMCUSTOM:
      return s->Type.custom.sfnskip(s->Type.custom.data, offset) ? s : nullptr;
    case rwSTREAMMEMORY: {
      RwStreamMemory& m = s->Type.memory;
      // Taken in 64 bits: a huge offset from a corrupt chunk length must not wrap the position back.
      RwUInt64 np = RwUInt64(m.position) + offset;
      // Landing exactly on the end is allowed. Going past it parks the position at the end, so
      // later reads return nothing.
      if (np > m.nSize) {
        m.position = m.nSize;
        rwErrorRecord(E_RW_ENDOFSTREAM);
        return nullptr;
      }
      m.position = RwUInt32(np);
      return s;
    }
    case rwSTREAMFILE:
    case rwSTREAMFILENAME:
      // The file table's seek takes a signed offset: skips are forward only, so larger ones go in
      // pieces rather than turning negative.
      while (offset) {
        // An offset of 0x90000000 is done as two steps of 0x40000000 and one of 0x10000000. If a
        // step fails, the earlier ones are not undone.
        RwUInt32 step = offset > 0x40000000u ? 0x40000000u : offset;
        if (files()->rwfseek(s->Type.file, long(step), SEEK_CUR) != 0) {
          if (files()->rwfeof(s->Type.file)) rwErrorRecord(E_RW_ENDOFSTREAM);
          return nullptr;
        }
        offset -= step;
      }
      return s;
    default:
      rwErrorRecord(E_RW_BADSTREAMTYPE);
      return nullptr;
  }
}

// A value read short is not a value: all of the asked bytes must come (the read records the end of
// the stream itself; a read failure is recorded only when nothing else is pending).
static RwStream* readExact(RwStream* s, void* buffer, RwUInt32 n) {
  if (RwStreamRead(s, buffer, n) != n) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  return s;
}

// The count is in bytes, not elements, and values arrive in the stream's byte order without
// swapping. After a failure the array may be partly filled.
RwStream* RwStreamReadInt32(RwStream* s, RwInt32* ints, RwUInt32 numBytes) { return readExact(s, ints, numBytes); }
RwStream* RwStreamReadInt16(RwStream* s, RwInt16* ints, RwUInt32 numBytes) { return readExact(s, ints, numBytes); }
RwStream* RwStreamReadReal(RwStream* s, RwReal* reals, RwUInt32 numBytes) { return readExact(s, reals, numBytes); }

RwStream* RwStreamWriteInt32(RwStream* s, const RwInt32* ints, RwUInt32 numBytes) {
  RwStreamWrite(s, ints, numBytes);
  return s;
}
RwStream* RwStreamWriteInt16(RwStream* s, const RwInt16* ints, RwUInt32 numBytes) {
  RwStreamWrite(s, ints, numBytes);
  return s;
}

RwStream* RwStreamWriteReal(RwStream* s, const RwReal* reals, RwUInt32 numBytes) {
  // Data goes out in pieces of at most 256 bytes through a local copy: 600 bytes become 256, 256
  // and 88. When a piece fails, those before it are already in the stream.
  RwUInt8 buffer[256];
  const auto* src = reinterpret_cast<const RwUInt8*>(reals);
  while (numBytes) {
    RwUInt32 n = numBytes < 256 ? numBytes : 256;
    std::memcpy(buffer, src, n);
    if (!RwStreamWrite(s, buffer, n)) return nullptr;
    src += n;
    numBytes -= n;
  }
  return s;
}

// ---------------------------------------------------------------- chunk headers

RwBool ChunkIsComplex(const RwChunkHeaderInfo* info) {
  // Only the type is read, so it must be set before the call. Unlisted types count as not complex.
  switch (info->type) {
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 18: case 20:
    case 26:
      return TRUE;
    default:
      return FALSE;
  }
}

static inline RwUInt32 le32(const RwUInt8* p) {
  // Built byte by byte, so the result depends neither on the host's byte order nor on the
  // alignment of p.
  return RwUInt32(p[0]) | RwUInt32(p[1]) << 8 | RwUInt32(p[2]) << 16 | RwUInt32(p[3]) << 24;
}

RwBool _rwStreamReadChunkHeaderInfo(RwStream* s, RwChunkHeaderInfo* info) {
  RwUInt8 h[12];
  // The whole header is read before info is touched, so a short read leaves the caller's record
  // unchanged.
  if (RwStreamRead(s, h, 12) != 12) {
    rwErrorRecord(E_RW_READ);
    return FALSE;
  }
  info->type = le32(h);
  info->length = le32(h + 4);
  _rwUnpackLibraryStamp(le32(h + 8), &info->version, &info->buildNum);
  info->isComplex = ChunkIsComplex(info);
  return TRUE;
}

RwBool _rwStreamReadChunkHeader(RwStream* s, RwUInt32* type, RwUInt32* length, RwUInt32* version,
                                RwUInt32* buildNum) {
  RwChunkHeaderInfo info;
  if (!_rwStreamReadChunkHeaderInfo(s, &info)) return FALSE;
  // Callers pass null for values they do not need. None are written if the header could not be
  // read.
  if (type) *type = info.type;
  if (length) *length = info.length;
  if (version) *version = info.version;
  if (buildNum) *buildNum = info.buildNum;
  return TRUE;
}

RwStream* _rwStreamWriteVersionedChunkHeader(RwStream* s, RwInt32 type, RwInt32 size, RwUInt32 version,
                                             RwUInt32 buildNum) {
  // The size is that of the payload alone, without these 12 bytes, since readers skip exactly that
  // far after the header. It must be known before the payload is written.
  RwUInt32 w[3] = {RwUInt32(type), RwUInt32(size), _rwPackLibraryStamp(version, buildNum)};
  RwUInt8 h[12];
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b) h[i * 4 + b] = RwUInt8(w[i] >> (8 * b));
  return RwStreamWrite(s, h, 12);
}

RwBool RwStreamFindChunk(RwStream* s, RwUInt32 type, RwUInt32* lengthOut, RwUInt32* versionOut) {
  RwUInt32 t, len, ver;
  // The stream must stand at a chunk header. On success it is left at the first payload byte of
  // the chunk found.
  if (!_rwStreamReadChunkHeader(s, &t, &len, &ver, nullptr)) return FALSE;
  while (t != type) {
    // Jumps over the whole payload, so chunks nested inside a non-matching one are not searched;
    // only chunks at the same level are compared.
    if (!RwStreamSkip(s, len)) return FALSE;
    if (!_rwStreamReadChunkHeader(s, &t, &len, &ver, nullptr)) return FALSE;
  }
  // Only the chunk that matched has its version checked, and the outputs stay untouched if it is
  // rejected.
  if (!rwVersionAcceptable(ver)) {
    rwErrorRecord(E_RW_BADVERSION);
    return FALSE;
  }
  if (lengthOut) *lengthOut = len;
  if (versionOut) *versionOut = ver;
  return TRUE;
}

RwBool _rwStreamReadStruct(RwStream* s, void* record, RwUInt32 recordSize, RwUInt32 chunkLength) {
  // Copes with records that are shorter or longer than the chunk. A 16-byte record and a 24-byte
  // chunk read 16 and skip 8; with a 12-byte chunk the last 4 bytes of the record keep what the
  // caller put there, so set defaults first.
  RwUInt32 n = chunkLength < recordSize ? chunkLength : recordSize;
  if (RwStreamRead(s, record, n) != n) {
    rwErrorRecord(E_RW_READ);
    return FALSE;
  }
  // Consumes the rest of the chunk so that the stream stands at the next header.
  if (chunkLength > n && !RwStreamSkip(s, chunkLength - n)) return FALSE;
  return TRUE;
}

RwUInt32 _rwStreamBytesLeft(const RwStream* s) {
  if (s->type == rwSTREAMMEMORY)
    return s->Type.memory.position <= s->Type.memory.nSize ? s->Type.memory.nSize - s->Type.memory.position : 0;
  // The remaining size is not looked up for files and custom streams; the largest value means no
  // known limit, not a real count.
  return 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- module

void* _rwStreamModuleOpen(void* instance, RwInt32 offset, RwInt32) {
  // The offset is stored first because RWMODULEGLOBAL finds the free list through it in
  // RwStreamOpen and RwStreamClose.
  streamModule.globalsOffset = offset;
  RwFreeList* fl = RwFreeListCreateAndPreallocateSpace(sizeof(RwStream), 16, 4, 1, &streamFreeListSpace, 0x40404);
  if (!fl) return nullptr;
  RWPLUGINOFFSET(StreamGlobals, instance, offset)->streamFreeList = fl;
  ++streamModule.numInstances;
  return instance;
}

void* _rwStreamModuleClose(void* instance, RwInt32 offset, RwInt32) {
  RwFreeList*& fl = RWPLUGINOFFSET(StreamGlobals, instance, offset)->streamFreeList;
  // Close owned streams before this point, because their records belong to this list.
  if (fl) RwFreeListDestroy(fl);
  fl = nullptr;
  --streamModule.numInstances;
  return instance;
}

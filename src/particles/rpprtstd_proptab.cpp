// Property tables: which blocks make up an emitter or particle record and where each one lies.
#include <cstring>
#include <iterator>

#include "core/memory.h"
#include "engine/plugins/rpboundread.h"
#include "particles/rpprtstd.h"

namespace {

// Rounds up to a multiple of 16: 40 gives 48, 172 gives 176, and 16 stays 16.
RwInt32 round16(RwInt32 v) { return (v + 15) & ~15; }

// Bytes the 32-bit layout of each standard emitter block takes: the least a stored size may give.
struct StdBlock {
  RwInt32 id;
  RwInt32 stored;
  // The block's size on this host. It comes from sizeof for emitter blocks, so it can exceed the
  // stored size where pointers are wider than 32 bits.
  RwInt32 native;
};
const StdBlock kEmitterBlocks[] = {
    {rpPRTSTDPROPERTYCODEEMITTER, 40, RwInt32(sizeof(RpPrtStdEmitter))},
    {rpPRTSTDPROPERTYCODEEMITTERSTANDARD, 172, RwInt32(sizeof(RpPrtStdEmitterStandard))},
    {rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR, 64, RwInt32(sizeof(RpPrtStdEmitterPrtColor))},
    {rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS, 64, RwInt32(sizeof(RpPrtStdEmitterPrtTexCoords))},
    {rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE, 16, RwInt32(sizeof(RpPrtStdEmitterPrt2DRotate))},
    {rpPRTSTDPROPERTYCODEEMITTERPRTSIZE, 32, RwInt32(sizeof(RpPrtStdEmitterPrtSize))},
    {rpPRTSTDPROPERTYCODEEMITTERPTANK, 52, RwInt32(sizeof(RpPrtStdEmitterPTank))},
    {rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX, 116, RwInt32(sizeof(RpPrtStdEmitterPrtMatrix))},
};
// Particle blocks hold no pointers: they take what their fields take, here as on the console.
const StdBlock kParticleBlocks[] = {
    {rpPRTSTDPROPERTYCODEPARTICLESTANDARD, 16, 16}, {rpPRTSTDPROPERTYCODEPARTICLEPOSITION, 12, 12},
    {rpPRTSTDPROPERTYCODEPARTICLECOLOR, 32, 32},    {rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS, 32, 32},
    {rpPRTSTDPROPERTYCODEPARTICLE2DROTATE, 8, 8},   {rpPRTSTDPROPERTYCODEPARTICLESIZE, 32, 32},
    {rpPRTSTDPROPERTYCODEPARTICLEVELOCITY, 12, 12}, {rpPRTSTDPROPERTYCODEPARTICLEMATRIX, 64, 64},
};

// Makes the table and its four arrays in one allocation, so a single custom_free releases
// everything. Each array has count + 1 entries of 4 bytes, hence the two factors of 4: a table of
// 3 blocks takes 64 bytes after the struct. The spare last entry of propOffset holds the record's
// total size.
RpPrtStdPropertyTable* tableAlloc(RwInt32 count) {
  const u32 arrays = u32(count + 1) * 4u * 4u;
  auto* t = static_cast<RpPrtStdPropertyTable*>(
      custom_calloc(1, u32(sizeof(RpPrtStdPropertyTable)) + arrays, 0x30130, "prop", 0));
  if (!t) return nullptr;
  auto* a = reinterpret_cast<RwInt32*>(t + 1);
  t->propID = a;
  t->propOffset = a + (count + 1);
  t->propSizeUA = a + 2 * (count + 1);
  t->propSize = a + 3 * (count + 1);
  t->numProp = count;
  return t;
}

// Lays the blocks out from their sizes on this host; false when a stored size cannot hold its block.
bool layOut(RpPrtStdPropertyTable* t) {
  // The kind must be known first, because it picks the block list that gives the native sizes.
  const RwBool particle = rpPrtStdPropTabIsParticle(t->numProp, t->propSize);
  RwInt32 at = 0;
  for (RwInt32 i = 0; i < t->numProp; ++i) {
    RwInt32 native;
    if (!rpPrtStdPropNativeSize(particle, t->propID[i], t->propSize[i], &native)) return false;
    t->propOffset[i] = at;
    // Offsets advance by the rounded native size, not the stored one, so every block starts on a
    // multiple of 16 whatever the host's pointer width.
    at += round16(native);
  }
  // One past the last block: the bytes a whole record takes.
  t->propOffset[t->numProp] = at;
  return true;
}

// Grows a scratch buffer and never shrinks it. When the allocation fails, the caller's pointer and
// capacity stay as they were, so the two still agree.
RwBool growBuffer(RwInt32** buffer, RwInt32* capacity, RwInt32 bytes) {
  if (bytes <= *capacity) return TRUE;
  auto* b = static_cast<RwInt32*>(custom_realloc(*buffer, u32(bytes), 0x1040130, "prop", 0));
  if (!b) return FALSE;
  *buffer = b;
  *capacity = bytes;
  return TRUE;
}

}  // namespace

// Tells the kind of table from its first block alone: the particle standard block takes 16 bytes,
// while the emitter block takes at least 40 and rounds to 48. The block that identifies the record
// must therefore come first. An empty table counts as an emitter's.
RwBool rpPrtStdPropTabIsParticle(RwInt32 count, const RwInt32* sizes) { return count > 0 && round16(sizes[0]) == 16; }

// Builds an id from the sum of the block ids and their count. Ids 1 and 2 give s = 3, so the
// result is 0 | 3072 | 48 = 3120. Neither the order of the blocks nor their sizes change it, so
// different tables can share an id.
RwInt32 rpPrtStdPropTabMakeId(RwInt32 count, const RwInt32* ids) {
  RwUInt32 s = 0;
  for (RwInt32 i = 0; i < count; ++i) s += RwUInt32(ids[i]);
  const RwInt32 signedSum = static_cast<RwInt32>(s);
  return static_cast<RwInt32>(RwUInt32(signedSum >> 10) | (s << 10) | (RwUInt32((count + 1) * 16) & 0xFFFF));
}

// Turns a stored block size into the size the block needs on this host. False means that the
// stored size is negative or smaller than the block's fields; *native is then not set here.
RwBool rpPrtStdPropNativeSize(RwBool particleTable, RwInt32 id, RwInt32 stored, RwInt32* native) {
  if (stored < 0) return FALSE;
  const StdBlock* table = particleTable ? kParticleBlocks : kEmitterBlocks;
  const size_t n = particleTable ? std::size(kParticleBlocks) : std::size(kEmitterBlocks);
  for (size_t i = 0; i < n; ++i) {
    if (table[i].id != id) continue;
    // Bytes beyond the known fields are kept: a particle colour block stored as 40 has 8 extra,
    // and so takes 32 + 8 here.
    if (stored < table[i].stored) return FALSE;
    *native = table[i].native + (stored - table[i].stored);
    return TRUE;
  }
  // Ids from 0x1000000 up may have a layout that only the callback knows. Other unknown blocks
  // keep their stored size.
  if (_rpPrtStdGlobals.nativeSizeCB && id >= 0x1000000) return _rpPrtStdGlobals.nativeSizeCB(particleTable, id, stored, native);
  *native = stored;
  return TRUE;
}

// Walks the circular list for a table with the same number of blocks, where each id is found with
// its size at whatever position. A match may therefore hold the blocks in another order, and
// callers must take offsets from the returned table, not from their own order.
RpPrtStdPropertyTable* RpPrtStdPropTabGetByProperties(RwInt32 count, const RwInt32* ids, const RwInt32* sizes) {
  RpPrtStdPropertyTable* head = _rpPrtStdGlobals.propTabList;
  if (!head) return nullptr;
  RpPrtStdPropertyTable* t = head;
  do {
    if (t->numProp == count) {
      bool all = true;
      for (RwInt32 i = 0; i < count && all; ++i) {
        bool found = false;
        for (RwInt32 k = 0; k < t->numProp; ++k)
          if (t->propID[k] == ids[i] && t->propSizeUA[k] == sizes[i]) {
            found = true;
            break;
          }
        all = found;
      }
      if (all) return t;
    }
    t = t->next;
  } while (t != head);
  return nullptr;
}

RpPrtStdPropertyTable* RpPrtStdPropTabCreate(RwInt32 count, const RwInt32* ids, const RwInt32* sizes) {
  if (count < 0 || count > rpPRTSTDPROPTABMAXPROPERTIES) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  if (!growBuffer(&_rpPrtStdGlobals.propIDBuffer, &_rpPrtStdGlobals.propIDBufferSize, count * 4)) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  RwInt32* rounded = _rpPrtStdGlobals.propIDBuffer;
  for (RwInt32 i = 0; i < count; ++i) {
    // The upper bound also keeps the rounding below from overflowing.
    if (sizes[i] < 0 || sizes[i] > 0x1000000) {
      rwErrorRecord(E_RW_BADPARAM);
      return nullptr;
    }
    rounded[i] = round16(sizes[i]);
  }
  (void)rounded;
  // Sharing compares the given sizes with the tables' rounded ones, so a size that is not a multiple
  // of 16 always makes a table of its own.
  if (RpPrtStdPropertyTable* shared = RpPrtStdPropTabGetByProperties(count, ids, sizes)) {
    // Each successful create owes one RpPrtStdPropTabDestroy, whether the table is new or shared.
    ++shared->refCount;
    return shared;
  }
  RpPrtStdPropertyTable* t = tableAlloc(count);
  if (!t) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  for (RwInt32 i = 0; i < count; ++i) {
    t->propID[i] = ids[i];
    // propSize keeps the exact size, which is what the stream writer stores; propSizeUA holds the
    // rounded one used for matching.
    t->propSize[i] = sizes[i];
    t->propSizeUA[i] = round16(sizes[i]);
  }
  if (!layOut(t)) {
    custom_free(t);
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  t->refCount = 1;
  t->id = rpPrtStdPropTabMakeId(count, ids);
  // propTabList points at the newest table, and its next is the oldest. Inserting between the two
  // and moving the head keeps the ring in order of creation.
  if (RpPrtStdPropertyTable* last = _rpPrtStdGlobals.propTabList) {
    t->next = last->next;
    last->next = t;
  } else {
    t->next = t;
  }
  _rpPrtStdGlobals.propTabList = t;
  return t;
}

// Drops one reference. The last one unlinks the table, clears it from the cache and runs the
// destructor callback before the memory goes, so the callback can still read the table.
RwBool RpPrtStdPropTabDestroy(RpPrtStdPropertyTable* t) {
  if (!t) return FALSE;
  if (--t->refCount > 0) return TRUE;
  RpPrtStdPropertyTable* head = _rpPrtStdGlobals.propTabList;
  if (head) {
    // The list is singly linked, so the walk looks for the predecessor. A table that is not in the
    // ring leaves prev at the head, and nothing is unlinked.
    RpPrtStdPropertyTable* prev = head;
    do {
      if (prev->next == t) break;
      prev = prev->next;
    } while (prev != head);
    if (prev->next == t) {
      if (t->next == t) {
        _rpPrtStdGlobals.propTabList = nullptr;
      } else {
        prev->next = t->next;
        // The head must stay on a live table; its predecessor becomes the newest.
        if (head == t) _rpPrtStdGlobals.propTabList = prev;
      }
    }
  }
  _rpPrtStdCacheForget(t);
  if (_rpPrtStdGlobals.propTabDtorCB) _rpPrtStdGlobals.propTabDtorCB(t);
  custom_free(t);
  return TRUE;
}

// Each out pointer may be null. The arrays given out belong to the table and end with it. The
// sizes are the rounded stored ones, so they need not match the gaps between offsets.
RpPrtStdPropertyTable* RpPrtStdPropTabGetProperties(RpPrtStdPropertyTable* t, RwInt32* count, RwInt32** ids,
                                                    RwInt32** offsets, RwInt32** sizes) {
  if (count) *count = t->numProp;
  if (ids) *ids = t->propID;
  if (offsets) *offsets = t->propOffset;
  if (sizes) *sizes = t->propSizeUA;
  return t;
}

RwInt32 RpPrtStdPropTabGetPropIndex(RpPrtStdPropertyTable* t, RwInt32 id) {
  for (RwInt32 i = 0; i < t->numProp; ++i)
    if (t->propID[i] == id) return i;
  return -1;
}

// Gives -1 for a block the table lacks. Offset 0 is valid, being the first block, so callers must
// test for a negative value.
RwInt32 RpPrtStdPropTabGetPropOffset(RpPrtStdPropertyTable* t, RwInt32 id) {
  const RwInt32 i = RpPrtStdPropTabGetPropIndex(t, id);
  return i < 0 ? -1 : t->propOffset[i];
}

RpPrtStdPropertyTable* RpPrtStdPropTabGet(RwInt32 id) {
  RpPrtStdPropertyTable* head = _rpPrtStdGlobals.propTabList;
  if (!head) return nullptr;
  RpPrtStdPropertyTable* t = head;
  do {
    if (t->id == id) return t;
    t = t->next;
  } while (t != head);
  return nullptr;
}

// An id and a count, then an id and a size for each block: 3 blocks take 8 + 24 = 32 bytes,
// without the chunk header.
RwInt32 RpPrtStdPropTabStreamGetSize(RpPrtStdPropertyTable* t) { return 8 + 8 * t->numProp; }

RpPrtStdPropertyTable* RpPrtStdPropTabStreamWrite(RpPrtStdPropertyTable* t, RwStream* stream) {
  if (!RwStreamWriteChunkHeader(stream, rwID_PRTSTDGLOBALDATA, RpPrtStdPropTabStreamGetSize(t))) return nullptr;
  const RwInt32 head[2] = {t->id, t->numProp};
  if (!RwStreamWriteInt32(stream, head, 8)) return nullptr;
  if (t->numProp > 0 && (!RwStreamWriteInt32(stream, t->propID, RwUInt32(t->numProp) * 4) ||
                         !RwStreamWriteInt32(stream, t->propSize, RwUInt32(t->numProp) * 4)))
    return nullptr;
  return t;
}

// Corrects the sizes before the table is laid out. An old standard block stored as 168 becomes
// 172, the least that rpPrtStdPropNativeSize accepts. Entry 0 is passed over, as it is the block
// that identifies the record.
void rpPrtStdPropTabPostRead(RwBool particleTable, RwInt32 count, const RwInt32* ids, RwInt32* sizes) {
  if (_rpPrtStdGlobals.rpPrtStdStreamVersion >= 3 || particleTable) return;
  // Older streams lack the standard block's 2D rotation rate.
  for (RwInt32 i = 1; i < count; ++i)
    if (ids[i] == rpPRTSTDPROPERTYCODEEMITTERSTANDARD) sizes[i] += 4;
}

RpPrtStdPropertyTable* RpPrtStdPropTabStreamRead(RwStream* stream, RwUInt32 length) {
  RpBoundedReader r{stream, length};
  RwInt32 id, n;
  if (!r.int32(&id) || !r.int32(&n)) {
    _rpPrtStdStreamFail("property table", "the table's head is cut short");
    return nullptr;
  }
  // Each block needs 8 more bytes, so dividing what is left bounds the count without an
  // overflowing product.
  if (n < 0 || n > rpPRTSTDPROPTABMAXPROPERTIES || RwUInt32(n) > r.left / 8) {
    _rpPrtStdStreamFail("property table", "the property count does not fit the table");
    return nullptr;
  }
  if (!growBuffer(&_rpPrtStdGlobals.propSizeBuffer, &_rpPrtStdGlobals.propSizeBufferSize, n * 8)) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  RwInt32* ids = _rpPrtStdGlobals.propSizeBuffer;
  RwInt32* sizes = ids + n;
  for (RwInt32 i = 0; i < n; ++i)
    if (!r.int32(&ids[i])) return nullptr;
  for (RwInt32 i = 0; i < n; ++i) {
    if (!r.int32(&sizes[i])) return nullptr;
    if (sizes[i] < 0 || sizes[i] > 0x1000000) {
      _rpPrtStdStreamFail("property table", "a property's size is out of range");
      return nullptr;
    }
  }
  const RwBool particle = rpPrtStdPropTabIsParticle(n, sizes);
  rpPrtStdPropTabPostRead(particle, n, ids, sizes);
  if (_rpPrtStdGlobals.propTabPostReadCB) _rpPrtStdGlobals.propTabPostReadCB(particle, n, ids, sizes);
  // The callback may have changed the sizes, so they are checked again. The upper bound is tested
  // once more in RpPrtStdPropTabCreate.
  for (RwInt32 i = 0; i < n; ++i)
    if (sizes[i] < 0) {
      _rpPrtStdStreamFail("property table", "a property's size is out of range");
      return nullptr;
    }
  // The scratch arrays may move while the table is made: copy them out first.
  RwInt32 local[2 * rpPRTSTDPROPTABMAXPROPERTIES];
  std::memcpy(local, ids, size_t(n) * 8);
  RpPrtStdPropertyTable* t = RpPrtStdPropTabCreate(n, local, local + n);
  if (!t) {
    _rpPrtStdStreamFail("property table", "a property's stored size is too small for its block");
    return nullptr;
  }
  // The stream's id replaces the computed one, so that RpPrtStdPropTabGet finds the table by the
  // number the file gave it.
  t->id = id;
  if (!r.finish()) {
    // Gives back only the reference just taken, so a table shared with others survives.
    RpPrtStdPropTabDestroy(t);
    return nullptr;
  }
  return t;
}

RwBool _rpPrtStdSetPropTabPostReadCBack(RpPrtStdPropTabPostReadCallBack cb) {
  _rpPrtStdGlobals.propTabPostReadCB = cb;
  return TRUE;
}
RwBool _rpPrtStdSetPropTabDtorCBack(RpPrtStdPropTabCallBack cb) {
  _rpPrtStdGlobals.propTabDtorCB = cb;
  return TRUE;
}
RwBool _rpPrtStdSetPropNativeSizeCBack(RpPrtStdPropNativeSizeCallBack cb) {
  _rpPrtStdGlobals.nativeSizeCB = cb;
  return TRUE;
}

// Forces each table's count to 1 so that one destroy frees it whatever references remain. Each
// pass removes the head, which ends the loop.
void _rpPrtStdPropTabClose() {
  while (RpPrtStdPropertyTable* t = _rpPrtStdGlobals.propTabList) {
    t->refCount = 1;
    RpPrtStdPropTabDestroy(t);
  }
}

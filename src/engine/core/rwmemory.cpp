// Free lists, growable lists and the memory module.
#include "engine/core/rwmemory.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwplugin.h"

namespace {

// A block: its link, the in-use map, then the entries from the first aligned address after the map.
struct FreeListBlock {
  // Must stay the first member: the list walks cast a link pointer straight to the block, and
  // releaseBlocks passes the link to RwFree as the address of the allocation.
  RwLLLink link;
};

// When FALSE, freeListCreate sets its block count to 0 and the first block is made by the first
// allocation that needs one.
RwBool freeListPreallocate = TRUE;
// Remembers the chosen mode, so that _rwMemoryOpen can install the matching pair if none has been
// set yet.
RwBool plainAllocation = FALSE;
// Decides whether a new free list joins freeListList. One created while this is FALSE stays
// unlinked, and _rwMemoryClose does not reach it.
RwBool memoryModuleOpen = FALSE;
RwLinkList freeListList;  // every free list except the master
RwFreeList masterFreeListSpace;
RwFreeList* masterFreeList = nullptr;

// Entries hold host records with pointers: on the host the entry area starts at least on an 8-byte
// boundary whatever alignment the list was given (the entry spacing stays as given).
inline RwUInt32 areaAlign(const RwFreeList* fl) { return fl->alignment < 8 ? 8 : fl->alignment; }

inline RwUInt8* blockMap(FreeListBlock* b) { return reinterpret_cast<RwUInt8*>(b) + sizeof(FreeListBlock); }

// Rounds the end of the map up to the area alignment, which must be a power of two for the mask to
// work. If the map ends at 0x1012, alignment 16 gives 0x1020, and alignment 4, raised to 8, gives
// 0x1018.
inline RwUInt8* blockEntries(const RwFreeList* fl, FreeListBlock* b) {
  uintptr_t end = reinterpret_cast<uintptr_t>(blockMap(b)) + fl->heapSize;
  uintptr_t a = areaAlign(fl);
  return reinterpret_cast<RwUInt8*>((end + a - 1) & ~(a - 1));
}

// Adds alignment - 1 bytes of slack because the address of the block is not known yet, and
// blockEntries may have to skip up to that many bytes.
inline size_t blockBytes(const RwFreeList* fl) {
  return sizeof(FreeListBlock) + fl->heapSize + (areaAlign(fl) - 1) + size_t(fl->entriesPerBlock) * fl->entrySize;
}

FreeListBlock* newBlock(RwFreeList* fl, RwUInt32 hint) {
  size_t bytes = blockBytes(fl);
  // RwMalloc cuts the size to 32 bits, so a larger request would wrap round and return a block far
  // too small.
  if (bytes > 0xFFFFFF00u) return nullptr;
  auto* b = static_cast<FreeListBlock*>(RwMalloc(bytes, hint));
  if (!b) return nullptr;
  // Marks the entries free. The entry area itself is not cleared, so callers get uninitialised
  // memory.
  std::memset(blockMap(b), 0, fl->heapSize);
  rwLinkListAddLLLink(&fl->blockList, &b->link);
  return b;
}

// Frees the blocks whether or not entries are still in use, then leaves the list empty and usable.
// The next link is read before the block that holds it is freed.
void releaseBlocks(RwFreeList* fl) {
  RwLLLink* cur = rwLinkListGetFirstLLLink(&fl->blockList);
  while (cur != rwLinkListGetTerminator(&fl->blockList)) {
    RwLLLink* next = cur->next;
    RwFree(cur);
    cur = next;
  }
  rwLinkListInitialize(&fl->blockList);
}

// Common path of both public creators. With space given, the header lives in the caller's storage
// and is flagged static, so that it is never freed here; otherwise it comes from the master list,
// or from RwMalloc while there is no master.
RwFreeList* freeListCreate(RwInt32 entrySize, RwInt32 entriesPerBlock, RwInt32 alignment, RwInt32 numBlocks,
                           RwFreeList* space, RwUInt32 hint) {
  if (!freeListPreallocate) numBlocks = 0;
  if (alignment <= 0) alignment = 16;
  if (entrySize <= 0 || entriesPerBlock <= 0) return nullptr;
  RwFreeList* fl;
  RwUInt32 flags;
  if (space) {
    fl = space;
    flags = rwFREELISTFLAG_STATIC | rwFREELISTFLAG_FREEBLOCKS;
  } else {
    // The mask keeps the duration class of the hint and drops the owner id and the resize bit.
    if (masterFreeList)
      fl = static_cast<RwFreeList*>(RWSRCGLOBAL(memoryAlloc)(masterFreeList, hint & 0xFF0000));
    else
      fl = static_cast<RwFreeList*>(RwMalloc(sizeof(RwFreeList), hint));
    if (!fl) return nullptr;
    flags = rwFREELISTFLAG_FREEBLOCKS;
  }
  // Rounds the spacing up so that consecutive entries stay aligned: size 20 with alignment 16
  // becomes 32. The alignment must be a power of two.
  fl->entrySize = (RwUInt32(entrySize) + RwUInt32(alignment) - 1) & ~(RwUInt32(alignment) - 1);
  fl->entriesPerBlock = RwUInt32(entriesPerBlock);
  // One bit per entry, rounded up to whole bytes: 20 entries need 3 bytes.
  fl->heapSize = (RwUInt32(entriesPerBlock) + 7) / 8;
  fl->alignment = RwUInt32(alignment);
  fl->flags = flags;
  rwLinkListInitialize(&fl->blockList);
  for (RwInt32 i = 0; i < numBlocks; ++i) {
    if (!newBlock(fl, hint)) {
      // Undoes the blocks already made before the header goes back, as the header holds the only
      // way to reach them.
      releaseBlocks(fl);
      if (!space) {
        if (masterFreeList) RWSRCGLOBAL(memoryFree)(masterFreeList, fl);
        else RwFree(fl);
      }
      return nullptr;
    }
  }
  if (memoryModuleOpen) rwLinkListAddLLLink(&freeListList, &fl->link);
  else rwLLLinkInitialize(&fl->link);
  return fl;
}

}  // namespace

RwFreeList* RwFreeListCreate(RwInt32 entrySize, RwInt32 entriesPerBlock, RwInt32 alignment, RwUInt32 hint) {
  return freeListCreate(entrySize, entriesPerBlock, alignment, 1, nullptr, hint);
}

RwFreeList* RwFreeListCreateAndPreallocateSpace(RwInt32 entrySize, RwInt32 entriesPerBlock, RwInt32 alignment,
                                                RwInt32 numBlocksToPreallocate, RwFreeList* space, RwUInt32 hint) {
  return freeListCreate(entrySize, entriesPerBlock, alignment, numBlocksToPreallocate, space, hint);
}

RwBool RwFreeListDestroy(RwFreeList* fl) {
  if (!fl) return TRUE;
  // A list made while the module was closed is linked to nothing, so there is nothing to take it
  // out of.
  if (rwLLLinkAttached(&fl->link)) {
    rwLLLinkRemove(&fl->link);
    rwLLLinkInitialize(&fl->link);
  }
  releaseBlocks(fl);
  if (!(fl->flags & rwFREELISTFLAG_STATIC)) {
    if (masterFreeList && masterFreeList != fl) RWSRCGLOBAL(memoryFree)(masterFreeList, fl);
    else RwFree(fl);
  }
  return TRUE;
}

// First fit: takes the lowest free entry of the first block with room, and adds a block when none
// has any. Entry 0 is the top bit of the first map byte; entry 10 is byte 1, mask 0x20.
void* _rwFreeListAllocReal(RwFreeList* fl, RwUInt32 hint) {
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&fl->blockList); cur != rwLinkListGetTerminator(&fl->blockList);
       cur = cur->next) {
    auto* b = reinterpret_cast<FreeListBlock*>(cur);
    RwUInt8* map = blockMap(b);
    for (RwUInt32 i = 0; i < fl->heapSize; ++i) {
      if (map[i] == 0xFF) continue;
      for (RwUInt32 bit = 0; bit < 8; ++bit) {
        RwUInt32 index = i * 8 + bit;
        // The last map byte may have bits without an entry. With 20 entries, the third byte uses
        // four bits and index 20 stops here; those spare bits stay zero, which the empty test in
        // _rwFreeListFreeReal relies on.
        if (index >= fl->entriesPerBlock) break;
        RwUInt8 mask = RwUInt8(0x80 >> bit);
        if (!(map[i] & mask)) {
          map[i] |= mask;
          return blockEntries(fl, b) + size_t(fl->entrySize) * index;
        }
      }
    }
  }
  FreeListBlock* b = newBlock(fl, hint);
  if (!b) return nullptr;
  // The map of a new block is all zero, so entry 0 can be taken without a search.
  blockMap(b)[0] = 0x80;
  return blockEntries(fl, b);
}

// Finds the owning block by address range, clears the in-use bit and returns the list, or nullptr
// if no block holds the address.
RwFreeList* _rwFreeListFreeReal(RwFreeList* fl, void* entry) {
  auto* e = static_cast<RwUInt8*>(entry);
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&fl->blockList); cur != rwLinkListGetTerminator(&fl->blockList);
       cur = cur->next) {
    auto* b = reinterpret_cast<FreeListBlock*>(cur);
    RwUInt8* start = blockEntries(fl, b);
    RwUInt8* end = start + size_t(fl->entrySize) * fl->entriesPerBlock;
    if (e < start || e >= end) continue;
    size_t index = size_t(e - start) / fl->entrySize;
    RwUInt8* map = blockMap(b);
    map[index >> 3] &= RwUInt8(~(0x80 >> (index & 7)));
    // A block whose last entry is given back is released at once, even one that was preallocated.
    // The function returns straight after, as b and its link are then gone.
    if (fl->flags & rwFREELISTFLAG_FREEBLOCKS) {
      bool empty = true;
      for (RwUInt32 i = 0; i < fl->heapSize; ++i)
        if (map[i]) {
          empty = false;
          break;
        }
      if (empty) {
        rwLLLinkRemove(&b->link);
        RwFree(b);
      }
    }
    return fl;
  }
  return nullptr;
}

// Visits entries in use when their block is reached. The callback may free the entry it gets, but
// must not empty the following block, whose link is already held in next. A nullptr result can
// come after earlier blocks were visited.
RwFreeList* RwFreeListForAllUsed(RwFreeList* fl, RwFreeListCallBack cb, void* data) {
  RwLLLink* cur = rwLinkListGetFirstLLLink(&fl->blockList);
  while (cur != rwLinkListGetTerminator(&fl->blockList)) {
    auto* b = reinterpret_cast<FreeListBlock*>(cur);
    RwLLLink* next = cur->next;
    // The callback works from a copy of the map and the next block is taken first: it may release
    // the entry it gets, and with the last one the whole block.
    auto* copy = static_cast<RwUInt8*>(RwMalloc(fl->heapSize, 0x10000));
    if (!copy) return nullptr;
    std::memcpy(copy, blockMap(b), fl->heapSize);
    RwUInt8* entries = blockEntries(fl, b);
    for (RwUInt32 index = 0; index < fl->entriesPerBlock; ++index)
      if (copy[index >> 3] & (0x80 >> (index & 7))) cb(entries + size_t(fl->entrySize) * index, data);
    RwFree(copy);
    cur = next;
  }
  return fl;
}

void _rwFreeListEnable(RwBool enabled) { freeListPreallocate = enabled; }
RwBool _rwFreeListGetEnable() { return freeListPreallocate; }

RwInt32 _rwFreeListNumBlocks(RwFreeList* fl) {
  RwInt32 n = 0;
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(&fl->blockList); cur != rwLinkListGetTerminator(&fl->blockList);
       cur = cur->next)
    ++n;
  return n;
}

// Uses nothing but the entry size of the list: no block or in-use bit is touched, so
// RwFreeListForAllUsed does not see such entries.
void* MallocWrapper(RwFreeList* fl, RwUInt32 hint) { return RwMalloc(fl->entrySize, hint); }
RwFreeList* FreeWrapper(RwFreeList* fl, void* entry) {
  RwFree(entry);
  return fl;
}

// Switches both functions together, because an entry must go back the way it came. FreeWrapper
// would pass an address inside a block to custom_free, and _rwFreeListFreeReal would not find a
// plain entry in its blocks. Switch while no entries are live.
void _rwMemorySetPlainAllocation(RwBool plain) {
  plainAllocation = plain;
  RWSRCGLOBAL(memoryAlloc) = plain ? MallocWrapper : _rwFreeListAllocReal;
  RWSRCGLOBAL(memoryFree) = plain ? FreeWrapper : _rwFreeListFreeReal;
}
RwBool _rwMemoryPlainAllocation() { return plainAllocation; }

void* RwFreeListAlloc(RwFreeList* fl, RwUInt32 hint) { return RWSRCGLOBAL(memoryAlloc)(fl, hint); }
RwFreeList* RwFreeListFree(RwFreeList* fl, void* entry) { return RWSRCGLOBAL(memoryFree)(fl, entry); }

// ---------------------------------------------------------------- RwSList

RwSList* _rwSListCreate(RwInt32 size, RwUInt32 hint) {
  auto* l = static_cast<RwSList*>(RwMalloc(sizeof(RwSList), 0x30000));
  if (!l) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // Starts with room for 20 entries; if this fails, the header is freed too, so the caller is left
  // with nothing to clean up.
  l->entries = static_cast<RwUInt8*>(RwMalloc(size_t(size) * 20, hint | rwMEMHINTFLAG_RESIZABLE));
  if (!l->entries) {
    RwFree(l);
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  l->numElementsFilled = 0;
  l->numElementsAlloced = 20;
  l->entrySize = size;
  return l;
}

// Returns uninitialised space for one more entry. Growing may move the array, so entry pointers
// taken earlier are invalid after this call.
void* _rwSListGetNewEntry(RwSList* l, RwUInt32 hint) {
  if (l->numElementsFilled >= l->numElementsAlloced) {
    // Grows by a quarter: 20, 25, 31, 38. Below 4 a quarter rounds down to 0, hence the step of at
    // least one.
    RwInt32 cap = l->numElementsAlloced + l->numElementsAlloced / 4;
    if (cap <= l->numElementsAlloced) cap = l->numElementsAlloced + 1;
    auto* p = static_cast<RwUInt8*>(RwRealloc(l->entries, size_t(cap) * l->entrySize, hint));
    // The old array and its counts are still in place here, so the list remains usable after a
    // failure.
    if (!p) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    l->entries = p;
    l->numElementsAlloced = cap;
  }
  return l->entries + size_t(l->entrySize) * l->numElementsFilled++;
}

// Drops entries from the end, stopping at zero, and keeps the storage for later entries.
void _rwSListDestroyEndEntries(RwSList* l, RwInt32 amount) {
  l->numElementsFilled -= amount < l->numElementsFilled ? amount : l->numElementsFilled;
}

RwBool _rwSListDestroy(RwSList* l) {
  if (l->entries && l->numElementsAlloced) RwFree(l->entries);
  RwFree(l);
  return TRUE;
}

RwInt32 _rwSListGetNumEntries(const RwSList* l) { return l->numElementsFilled; }
// The caller keeps e between 0 and the filled count minus one.
void* _rwSListGetEntry(RwSList* l, RwInt32 e) { return l->entries + size_t(l->entrySize) * e; }
void* _rwSListGetBegin(RwSList* l) { return l->entries; }
// One past the last filled entry; equal to the begin pointer when the list is empty.
void* _rwSListGetEnd(RwSList* l) { return l->entries + size_t(l->entrySize) * l->numElementsFilled; }

// ---------------------------------------------------------------- memory module

// The default memory functions handed to the device: on this machine they are the tracked
// allocator too, so that what the device allocates lies in the RAM window its DMA addresses.
void* HMalloc(size_t size, RwUInt32 hint) { return size > 0xFFFFFF00u ? nullptr : RwMalloc(size, hint); }
// Refuses sizes that would not survive the cut to 32 bits in the macro.
void* HRealloc(void* mem, size_t n, RwUInt32 hint) { return n > 0xFFFFFF00u ? nullptr : RwRealloc(mem, n, hint); }
void* HCalloc(size_t n, size_t s, RwUInt32 hint) {
  return (n > 0xFFFFFF00u || s > 0xFFFFFF00u) ? nullptr : RwCalloc(n, s, hint);
}
void HFree(void* mem) {
  if (mem) RwFree(mem);
}

RwBool _rwMemoryOpen(const RwMemoryFunctions* mf) {
  memoryModuleOpen = TRUE;
  rwLinkListInitialize(&freeListList);
  // Leaves a pair that was installed before opening as it is.
  if (!RWSRCGLOBAL(memoryAlloc)) _rwMemorySetPlainAllocation(plainAllocation);
  masterFreeList = nullptr;
  // Made with its own storage and no blocks while masterFreeList is null, since the master cannot
  // supply its own header. freeListList must be initialised by now, because freeListCreate links
  // into it.
  RwFreeList* m = freeListCreate(sizeof(RwFreeList), 16, 16, 0, &masterFreeListSpace, 0x40000);
  if (!m) {
    memoryModuleOpen = FALSE;
    return FALSE;
  }
  // The master is taken out of the list again, so that closing every free list never closes it.
  rwLLLinkRemove(&m->link);
  rwLLLinkInitialize(&m->link);
  masterFreeList = m;
  if (mf) {
    RWSRCGLOBAL(memoryFuncs) = *mf;
  } else {
    RWSRCGLOBAL(memoryFuncs).rwmalloc = HMalloc;
    RWSRCGLOBAL(memoryFuncs).rwfree = HFree;
    RWSRCGLOBAL(memoryFuncs).rwrealloc = HRealloc;
    RWSRCGLOBAL(memoryFuncs).rwcalloc = HCalloc;
  }
  return TRUE;
}

// Destroys the linked free lists before the master, whose blocks can hold their headers. The
// master header is static, so just its blocks are released.
void _rwMemoryClose() {
  while (!rwLinkListEmpty(&freeListList)) {
    RwLLLink* first = rwLinkListGetFirstLLLink(&freeListList);
    // A free list reached through the list but not linked itself means the list was damaged (one
    // list linked twice): destroying it would not take it out, and the walk would never end.
    if (!rwLLLinkAttached(first)) {
      std::fprintf(stderr, "vost: memory: the list of free lists is damaged; the rest is not released\n");
      rwLinkListInitialize(&freeListList);
      break;
    }
    RwFreeListDestroy(rwLLLinkGetData(first, RwFreeList, link));
  }
  if (masterFreeList) {
    RwFreeList* m = masterFreeList;
    masterFreeList = nullptr;
    releaseBlocks(m);
  }
  memoryModuleOpen = FALSE;
}

// Resource arena and resource heap.
#include "engine/core/rwresources.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"

// Keeps a fixed arena of cached entries, evicting old ones when a new one does not fit. A
// first-fit heap of linked blocks supplies the memory, and two lists track age: the current list
// takes new and touched entries at its head, and a purge turns everything into the old list.
// Allocation evicts from the tail of the old list first, then from the tail of the current one.
// Owners hold a reference that is nulled when their entry goes, so they must check it before each
// use.
static RwModuleInfo resourcesModule;

RwResourcesGlobals* _rwResourcesGlobals() { return &RWMODULEGLOBAL(RwResourcesGlobals, resourcesModule); }

// ---------------------------------------------------------------- heap

static inline RwUInt8* payloadOf(RwResHeapBlock* b) { return reinterpret_cast<RwUInt8*>(b) + 32; }

RwBool _rwResHeapInit(void* mem, RwUInt32 size) {
  auto* heap = static_cast<RwResHeap*>(mem);
  uintptr_t start = reinterpret_cast<uintptr_t>(mem);
  // The heap record sits at the start; on the host it is two pointers (16 bytes), so the first block
  // starts at the first 32-byte boundary after it.
  uintptr_t first = (start + sizeof(RwResHeap) + 31) & ~uintptr_t(31);
  // The end is rounded down as the start is rounded up, so block sizes are multiples of 32. With
  // mem at 0x1000 and size 1024, the first block is at 0x1020, the end at 0x1400, and its payload
  // is 960 bytes.
  uintptr_t end = (start + size) & ~uintptr_t(31);
  // There must be room for one header and at least 32 bytes of payload.
  if (end < first + 32 + 32) return FALSE;
  auto* b = reinterpret_cast<RwResHeapBlock*>(first);
  b->heap = heap;
  b->next = nullptr;
  b->prev = nullptr;
  b->size = RwUInt32(end - first - 32);
  b->flags = 0;
  heap->firstBlock = b;
  heap->freeBlocks = b;
  return TRUE;
}

// Cuts b down to size bytes and makes a free block of the rest. The size must be a multiple of 32
// and leave room for the new header.
void splitBlock(RwResHeapBlock* b, RwUInt32 size) {
  auto* nb = reinterpret_cast<RwResHeapBlock*>(payloadOf(b) + size);
  RwResHeapBlock* next = b->next;
  nb->heap = b->heap;
  nb->flags = 0;
  // Free blocks are never left side by side. The neighbour's header is absorbed, which pays for
  // the new one, so no 32 is subtracted in this branch.
  if (next && !(next->flags & 1)) {
    // The remainder and the free neighbour become one block.
    nb->size = next->size + b->size - size;
    nb->next = next->next;
    if (next->next) next->next->prev = nb;
  } else {
    nb->size = b->size - size - 32;
    nb->next = next;
    if (next) next->prev = nb;
  }
  nb->prev = b;
  b->next = nb;
  b->size = size;
}

void* _rwResHeapAlloc(void* heapMem, RwUInt32 size) {
  auto* heap = static_cast<RwResHeap*>(heapMem);
  // Larger requests would wrap to a tiny number when rounded up to 32.
  if (size > 0xFFFFFF00u) return nullptr;
  size = (size + 31) & ~31u;
  RwResHeapBlock* b = heap->freeBlocks;
  while (b && ((b->flags & 1) || b->size < size)) b = b->next;
  if (!b) return nullptr;
  // A small remainder stays with the block. A 224-byte block asked for 128 leaves 96 and is split
  // into 128 plus a 32-byte header and 64 free; a 192-byte block is handed out whole.
  if (b->size - size > 64) splitBlock(b, size);
  b->flags |= 1;
  // The search starts at freeBlocks and only goes forward, so no free block may lie before it.
  // Taking the hinted block moves the hint to the next free one, or to null when the heap is full.
  if (b == heap->freeBlocks) {
    RwResHeapBlock* h = b->next;
    while (h && (h->flags & 1)) h = h->next;
    heap->freeBlocks = h;
  }
  return payloadOf(b);
}

void _rwResHeapFree(void* payload) {
  auto* b = reinterpret_cast<RwResHeapBlock*>(static_cast<RwUInt8*>(payload) - 32);
  RwResHeap* heap = b->heap;
  b->flags &= ~1u;
  // Blocks are linked in address order, so comparing addresses keeps the hint on the lowest free
  // block.
  if (!heap->freeBlocks || heap->freeBlocks > b) heap->freeBlocks = b;
  // Merging backwards comes first and moves b to the merged block, so the forward merge below can
  // join all three. Each merge also gains the 32 bytes of the header that disappears.
  if (b->prev && !(b->prev->flags & 1)) {
    RwResHeapBlock* p = b->prev;
    p->size += b->size + 32;
    p->next = b->next;
    if (b->next) b->next->prev = p;
    if (heap->freeBlocks == b) heap->freeBlocks = p;
    b = p;
  }
  if (b->next && !(b->next->flags & 1)) {
    RwResHeapBlock* n = b->next;
    b->size += n->size + 32;
    b->next = n->next;
    if (n->next) n->next->prev = b;
    if (heap->freeBlocks == n) heap->freeBlocks = b;
  }
}

RwBool _rwResHeapClose() { return TRUE; }

// ---------------------------------------------------------------- entries

static RwResEntry* lastOf(RwLinkList* l) {
  return rwLinkListEmpty(l) ? nullptr : rwLLLinkGetData(rwLinkListGetLastLLLink(l), RwResEntry, link);
}

RwBool RwResourcesFreeResEntry(RwResEntry* e) {
  RwResourcesGlobals* g = _rwResourcesGlobals();
  // The callback runs first, while the entry is intact and its owner still refers to it.
  if (e->destroyNotify) e->destroyNotify(e);
  if (e->ownerRef) *e->ownerRef = nullptr;
  // A linked entry lives in the arena; a null link marks one allocated separately, which goes back
  // through RwFree and was not counted in currentSize.
  if (e->link.next) {
    rwLLLinkRemove(&e->link);
    g->currentSize -= RwUInt32(e->size);
    _rwResHeapFree(e);
  } else {
    RwFree(e);
  }
  return TRUE;
}

RwResEntry* RwResourcesAllocateResEntry(void* owner, RwResEntry** ownerRef, RwInt32 size,
                                        RwResEntryDestroyNotify destroyNotify) {
  RwResourcesGlobals* g = _rwResourcesGlobals();
  // With an arena size of zero there is no heap, so every request fails here. The size is checked
  // before the cast, which would turn a negative number into a huge one.
  if (!g->memHeap || size < 0) {
    if (ownerRef) *ownerRef = nullptr;
    rwErrorRecord(E_RW_RESOURCEARENA);
    return nullptr;
  }
  // Each failed try evicts one entry and tries again, since freed neighbours merge and may now
  // make a large enough block. The loop ends with success or with both lists empty.
  for (;;) {
    auto* e = static_cast<RwResEntry*>(_rwResHeapAlloc(g->memHeap, RwUInt32(size) + sizeof(RwResEntry)));
    if (e) {
      rwLinkListAddLLLink(g->usedEntries, &e->link);
      e->size = size;
      e->owner = owner;
      e->ownerRef = ownerRef;
      e->destroyNotify = destroyNotify;
      g->currentSize += RwUInt32(size);
      if (ownerRef) *ownerRef = e;
      return e;
    }
    RwResEntry* victim = lastOf(g->freeEntries);
    if (!victim) {
      // Entries in the current list go only when the old list is empty. Their size is added to
      // reusageSize so that RwResourcesGetArenaUsage still counts them.
      victim = lastOf(g->usedEntries);
      if (victim) g->reusageSize += RwUInt32(victim->size);
    }
    if (!victim) {
      if (ownerRef) *ownerRef = nullptr;
      rwErrorRecord(E_RW_RESOURCEARENA);
      return nullptr;
    }
    RwResourcesFreeResEntry(victim);
  }
}

void _rwResourcesUseResEntry(RwResEntry* e) {
  RwResourcesGlobals* g = _rwResourcesGlobals();
  // The entry must already be in one of the two lists. Leaving the old list protects it until the
  // current list has to be evicted too.
  rwLLLinkRemove(&e->link);
  rwLinkListAddLLLink(g->usedEntries, &e->link);
}

void _rwResourcesPurge() {
  RwResourcesGlobals* g = _rwResourcesGlobals();
  // Leftovers of the old list are appended in order behind the newer entries, so the tail of the
  // joined list is still the oldest.
  while (!rwLinkListEmpty(g->freeEntries)) {
    RwLLLink* l = rwLinkListGetFirstLLLink(g->freeEntries);
    rwLLLinkRemove(l);
    rwLinkListAddLLLinkTail(g->usedEntries, l);
  }
  // After the swap everything is old and the current list is empty, ready for the next round.
  RwLinkList* t = g->freeEntries;
  g->freeEntries = g->usedEntries;
  g->usedEntries = t;
  g->reusageSize = 0;
}

RwInt32 RwResourcesGetArenaUsage() {
  RwResourcesGlobals* g = _rwResourcesGlobals();
  // Counts what was requested since the last purge, including entries already evicted, so the
  // result can exceed the arena size.
  RwUInt32 n = g->reusageSize;
  for (RwLLLink* l = rwLinkListGetFirstLLLink(g->usedEntries); l != rwLinkListGetTerminator(g->usedEntries);
       l = l->next)
    n += RwUInt32(rwLLLinkGetData(l, RwResEntry, link)->size);
  return RwInt32(n);
}

static void emptyList(RwLinkList* l) {
  while (!rwLinkListEmpty(l)) RwResourcesFreeResEntry(rwLLLinkGetData(rwLinkListGetFirstLLLink(l), RwResEntry, link));
}

RwBool RwResourcesEmptyArena() {
  RwResourcesGlobals* g = _rwResourcesGlobals();
  emptyList(&g->entriesA);
  emptyList(&g->entriesB);
  g->reusageSize = 0;
  return TRUE;
}

RwBool ResourcesInit(RwResourcesGlobals* g, RwUInt32 size) {
  g->memHeap = nullptr;
  // Size zero is valid and gives a module without a heap. The lists are still set up, so purging
  // and emptying work.
  if (size > 0) {
    g->memHeap = RwMalloc(size, 0x4040B);
    if (!g->memHeap) {
      rwErrorRecord(E_RW_NOMEM);
      return FALSE;
    }
    if (!_rwResHeapInit(g->memHeap, size)) {
      RwFree(g->memHeap);
      g->memHeap = nullptr;
      rwErrorRecord(E_RW_RESOURCEARENA);
      return FALSE;
    }
  }
  rwLinkListInitialize(&g->entriesA);
  rwLinkListInitialize(&g->entriesB);
  g->usedEntries = &g->entriesA;
  g->freeEntries = &g->entriesB;
  g->maxSize = size;
  g->currentSize = 0;
  g->reusageSize = 0;
  return TRUE;
}

void* _rwResourcesOpen(void* instance, RwInt32 offset, RwInt32) {
  resourcesModule.globalsOffset = offset;
  if (!ResourcesInit(RWPLUGINOFFSET(RwResourcesGlobals, instance, offset),
                     reinterpret_cast<RwGlobals*>(instance)->resArenaInitSize))
    return nullptr;
  ++resourcesModule.numInstances;
  return instance;
}

void* _rwResourcesClose(void* instance, RwInt32 offset, RwInt32) {
  RwResourcesGlobals* g = RWPLUGINOFFSET(RwResourcesGlobals, instance, offset);
  // Entries must go before their heap: the callbacks and list removal read memory inside it.
  RwResourcesEmptyArena();
  _rwResHeapClose();
  if (g->memHeap) RwFree(g->memHeap);
  g->memHeap = nullptr;
  --resourcesModule.numInstances;
  return instance;
}

RwBool RwResourcesSetArenaSize(RwUInt32 size) {
  // Before the module is open the size is only stored, and _rwResourcesOpen uses it later.
  if (resourcesModule.numInstances <= 0) {
    RWSRCGLOBAL(resArenaInitSize) = size;
    return TRUE;
  }
  RwResourcesGlobals* g = _rwResourcesGlobals();
  RWSRCGLOBAL(resArenaInitSize) = size;
  // Resizing drops the whole cache. Owners see their references nulled and have to build their
  // entries again.
  RwResourcesEmptyArena();
  _rwResHeapClose();
  if (g->memHeap) RwFree(g->memHeap);
  g->memHeap = nullptr;
  // Stays zero if the new heap cannot be made; allocations then fail until a later call succeeds.
  g->maxSize = 0;
  if (size == 0) return TRUE;
  g->memHeap = RwMalloc(size, 0x3040B);
  if (!g->memHeap) {
    rwErrorRecord(E_RW_NOMEM);
    return FALSE;
  }
  if (!_rwResHeapInit(g->memHeap, size)) {
    RwFree(g->memHeap);
    g->memHeap = nullptr;
    rwErrorRecord(E_RW_RESOURCEARENA);
    return FALSE;
  }
  g->maxSize = size;
  return TRUE;
}

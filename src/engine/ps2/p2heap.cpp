// The packet heap and the radix-exchange sort of the pipeline engine.
#include "engine/ps2/p2heap.h"

#include <cstdint>
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"

namespace {

// Hands out packet memory from chained blocks and, separately, sorts fixed-size records by a
// 32-bit key. Creating a heap allocates one super block and resets it to a single free block
// between two sentinels; allocation then splits free blocks and freeing merges them again. Block
// headers and the table of free entries point at each other, so a change on one side has to be
// matched on the other. The sort partitions roughly on key bits, then an insertion sort finishes
// the order.
constexpr RwUInt32 kHint = 0x40409;
constexpr RwUInt32 kHeader = sizeof(RxHeapBlockHeader);

RxHeapBlockHeader* headerOf(void* data) { return static_cast<RxHeapBlockHeader*>(data) - 1; }

// A new free entry, or null when the table cannot grow; entries point at their blocks and back.
RxHeapFreeBlock* HeapFreeBlocksNewEntry(RxHeap* heap) {
  // The table grows by 32 entries and may move, so an entry pointer held from before this call can
  // be stale after it.
  if (heap->entriesUsed >= heap->entriesAlloced) {
    RwUInt32 capacity = heap->entriesAlloced + 32;
    RxHeapFreeBlock* old = heap->freeBlocks;
    auto* grown = static_cast<RxHeapFreeBlock*>(
        RwRealloc(old, sizeof(RxHeapFreeBlock) * capacity, kHint | rwMEMHINTFLAG_RESIZABLE));
    if (!grown) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    // After a move each free block still points into the old table and has to be redirected, which
    // needs a valid ptr in every used entry.
    if (grown != old)
      for (RwUInt32 i = 0; i < heap->entriesUsed; ++i) grown[i].ptr->freeEntry = &grown[i];
    heap->freeBlocks = grown;
    heap->entriesAlloced = capacity;
  }
  return &heap->freeBlocks[heap->entriesUsed++];
}

// Keeps the table dense by moving the last entry into the hole: with 5 entries, removing index 1
// copies index 4 there and leaves 4. The removed block's own freeEntry is untouched, so the caller
// must clear it or absorb the block.
void HeapFreeBlocksRemoveEntry(RxHeap* heap, RxHeapFreeBlock* entry) {
  RxHeapFreeBlock* last = &heap->freeBlocks[heap->entriesUsed - 1];
  if (entry != last) {
    *entry = *last;
    entry->ptr->freeEntry = entry;
  }
  --heap->entriesUsed;
}

// Lays one super block out afresh: start sentinel, one free block, end sentinel. Returns the end
// sentinel, linked behind `prevEnd` (the end of the super block reset before it) when given.
RxHeapBlockHeader* HeapSuperBlockReset(RxHeap* heap, RxHeapSuperBlockDescriptor* sb, RxHeapBlockHeader* prevEnd,
                                       RwBool* ok) {
  auto* base = static_cast<RwUInt8*>(sb->start);
  auto* start = reinterpret_cast<RxHeapBlockHeader*>(base);
  auto* block = start + 1;
  auto* end = reinterpret_cast<RxHeapBlockHeader*>(base + sb->size - kHeader);
  // Zeroed sentinels have a null freeEntry, so they look in use and RxHeapFree cannot merge past
  // them into another super block.
  std::memset(start, 0, 2 * kHeader);
  std::memset(end, 0, kHeader);
  start->prev = prevEnd;
  if (prevEnd) prevEnd->next = start;
  start->next = block;
  block->prev = start;
  block->next = end;
  // Three headers come off the total: 1024 bytes leave a free block of 928.
  block->size = sb->size - 3 * kHeader;
  end->prev = block;
  RxHeapFreeBlock* entry = HeapFreeBlocksNewEntry(heap);
  if (!entry) {
    *ok = FALSE;
  } else {
    entry->size = block->size;
    entry->ptr = block;
    block->freeEntry = entry;
  }
  return end;
}

}  // namespace

RwBool _rxHeapReset(RxHeap* heap) {
  // Forgets every earlier free block, and the layout below overwrites the headers, so data handed
  // out before a reset is no longer valid.
  heap->entriesUsed = 0;
  RwBool ok = TRUE;
  RxHeapSuperBlockDescriptor* first = heap->head;
  RxHeapBlockHeader* end = nullptr;
  RxHeapBlockHeader* firstStart = nullptr;
  // The head super block is laid out last, so the chain begins at head->next if there is one and
  // ends in the head.
  for (RxHeapSuperBlockDescriptor* sb = first ? first->next : nullptr; sb; sb = sb->next) {
    if (!firstStart) firstStart = static_cast<RxHeapBlockHeader*>(sb->start);
    end = HeapSuperBlockReset(heap, sb, end, &ok);
  }
  if (first) {
    if (!firstStart) firstStart = static_cast<RxHeapBlockHeader*>(first->start);
    HeapSuperBlockReset(heap, first, end, &ok);
  }
  heap->headBlock = firstStart;
  heap->dirty = FALSE;
  return ok;
}

RxHeap* RxHeapCreate(RwUInt32 size) {
  auto* heap = static_cast<RxHeap*>(RwMalloc(sizeof(RxHeap), kHint));
  if (!heap) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  std::memset(heap, 0, sizeof *heap);
  // Rounds up to 32 bytes, so 1025 becomes 1056. The headers are taken out of this figure, not
  // added to it.
  RwUInt32 data = (size + 31) & ~31u;
  if (data < 1024) data = 1024;
  heap->superBlockSize = data;
  // Descriptor and data share one allocation; the 127 spare bytes let the data start move up to a
  // 128-byte boundary.
  RwUInt32 bytes = RwUInt32(sizeof(RxHeapSuperBlockDescriptor)) + 127 + data;
  auto* sb = static_cast<RxHeapSuperBlockDescriptor*>(RwMalloc(bytes, kHint));
  if (!sb) {
    rwErrorRecord(E_RW_NOMEM);
    RwFree(heap);
    return nullptr;
  }
  std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(sb + 1) + 127) & ~std::uintptr_t(127);
  sb->start = reinterpret_cast<void*>(at);
  sb->size = data;
  sb->next = nullptr;
  heap->head = sb;
  heap->dirty = TRUE;
  if (!_rxHeapReset(heap)) {
    RxHeapDestroy(heap);
    return nullptr;
  }
  return heap;
}

void RxHeapDestroy(RxHeap* heap) {
  if (!heap) return;
  if (heap->freeBlocks) RwFree(heap->freeBlocks);
  for (RxHeapSuperBlockDescriptor* sb = heap->head; sb;) {
    RxHeapSuperBlockDescriptor* next = sb->next;
    RwFree(sb);
    sb = next;
  }
  RwFree(heap);
}

void RxHeapFree(RxHeap* heap, void* data) {
  if (!heap || !data) return;
  RxHeapBlockHeader* b = headerOf(data);
  RxHeapBlockHeader* prev = b->prev;
  RxHeapBlockHeader* next = b->next;
  const bool prevFree = prev && prev->freeEntry;
  const bool nextFree = next && next->freeEntry;
  // Three blocks become one and two headers turn into data space: sizes 64, 32 and 96 give 256.
  if (prevFree && nextFree) {
    HeapFreeBlocksRemoveEntry(heap, next->freeEntry);
    prev->size += b->size + next->size + 2 * kHeader;
    // Looked up after the removal, which may have moved prev's entry within the table.
    prev->freeEntry->size = prev->size;
    prev->next = next->next;
    if (next->next) next->next->prev = prev;
  } else if (prevFree) {
    prev->size += b->size + kHeader;
    prev->freeEntry->size = prev->size;
    prev->next = next;
    if (next) next->prev = prev;
  } else if (nextFree) {
    b->size += next->size + kHeader;
    // Taking over the neighbour's entry means this case needs no table space.
    RxHeapFreeBlock* entry = next->freeEntry;
    entry->size = b->size;
    entry->ptr = b;
    b->freeEntry = entry;
    b->next = next->next;
    if (next->next) next->next->prev = b;
  } else {
    RxHeapFreeBlock* entry = HeapFreeBlocksNewEntry(heap);
    if (!entry) return;
    entry->size = b->size;
    entry->ptr = b;
    b->freeEntry = entry;
  }
}

void* RxHeapAlloc(RxHeap* heap, RwUInt32 size) {
  if (!heap) return nullptr;
  size = (size + 31) & ~31u;
  RxHeapFreeBlock* best = nullptr;
  for (RwUInt32 i = 0; i < heap->entriesUsed; ++i) {
    RxHeapFreeBlock* e = &heap->freeBlocks[i];
    // Best fit over the whole table; among equal sizes the earliest entry wins.
    if (e->size >= size && (!best || e->size < best->size)) best = e;
  }
  if (!best) return nullptr;
  RxHeapBlockHeader* b = best->ptr;
  // A split needs room for a header and at least 32 data bytes. A request for 100 rounds to 128: a
  // block of 928 leaves a rest of 768, while a block of 160 is handed out whole.
  if (b->size >= size + 2 * kHeader) {
    auto* rest = reinterpret_cast<RxHeapBlockHeader*>(reinterpret_cast<RwUInt8*>(b + 1) + size);
    std::memset(rest, 0, kHeader);
    rest->prev = b;
    rest->next = b->next;
    if (b->next) b->next->prev = rest;
    rest->size = b->size - size - kHeader;
    b->next = rest;
    b->size = size;
    // The rest inherits the free entry, so a split cannot fail for want of table space.
    best->size = rest->size;
    best->ptr = rest;
    rest->freeEntry = best;
  } else {
    HeapFreeBlocksRemoveEntry(heap, best);
  }
  b->freeEntry = nullptr;
  heap->dirty = TRUE;
  return b + 1;
}

// ---------------------------------------------------------------- radix-exchange sort

namespace {

inline RwUInt32 keyAt(const RwUInt8* base, RwUInt32 index, RwUInt32 recordSize, RwUInt32 keyOffset) {
  RwUInt32 k;
  // Copying the bytes lets the key sit at any alignment.
  std::memcpy(&k, base + std::size_t(index) * recordSize + keyOffset, 4);
  return k;
}

// Exchanges two records word by word (a trailing part shorter than a word byte by byte).
void swapRecords(RwUInt8* base, RwUInt32 a, RwUInt32 b, RwUInt32 recordSize) {
  RwUInt8* p = base + std::size_t(a) * recordSize;
  RwUInt8* q = base + std::size_t(b) * recordSize;
  for (RwUInt32 i = 0; i < recordSize; ++i) {
    RwUInt8 t = p[i];
    p[i] = q[i];
    q[i] = t;
  }
}

constexpr RwUInt32 kSmall = 6;

// Splits ranges on one key bit at a time, from topBit down. It need not finish the order, because
// the insertion sort afterwards compares whole keys.
void _repartition(RwUInt8* base, RwUInt32 count, RwUInt32 recordSize, RwUInt32 keyOffset, RwUInt32 topBit) {
  struct Range {
    RwUInt32 lo, hi, bit;  // [lo, hi), the bit to split on next
  };
  // Waiting ranges have strictly falling bits, so no more than 32 can be stacked at once.
  Range stack[40];
  RwInt32 sp = 0;
  Range r{0, count, topBit};
  for (;;) {
    while (r.hi - r.lo >= kSmall && r.bit) {
      RwUInt32 i = r.lo, j = r.hi;
      // With bit 4, keys 5 1 6 2 7 3 become 3 1 2 6 7 5 and i ends at 3, the start of the upper
      // part.
      for (;;) {
        while (i < j && !(keyAt(base, i, recordSize, keyOffset) & r.bit)) ++i;
        while (i < j && (keyAt(base, j - 1, recordSize, keyOffset) & r.bit)) --j;
        if (i >= j) break;
        swapRecords(base, i, j - 1, recordSize);
        ++i;
        --j;
      }
      RwUInt32 next = r.bit >> 1;
      Range upper{i, r.hi, next};
      if (upper.hi - upper.lo >= kSmall && sp < 40) stack[sp++] = upper;
      r = Range{r.lo, i, next};
    }
    if (sp == 0) break;
    r = stack[--sp];
  }
}

void _insertionsort(RwUInt8* base, RwUInt32 count, RwUInt32 recordSize, RwUInt32 keyOffset) {
  for (RwUInt32 i = 1; i < count; ++i)
    for (RwUInt32 j = i; j > 0 && keyAt(base, j, recordSize, keyOffset) < keyAt(base, j - 1, recordSize, keyOffset);
         --j)
      swapRecords(base, j, j - 1, recordSize);
}

}  // namespace

void _rx_rxRadixExchangeSort(void* array, RwUInt32 count, RwUInt32 recordSize, RwUInt32 keyOffset,
                             RwUInt32 minKey, RwUInt32 maxKey) {
  if (!array || recordSize < keyOffset + 4 || maxKey <= minKey) return;
  auto* base = static_cast<RwUInt8*>(array);
  if (count >= kSmall) {
    // Partitioning starts at the highest bit set in maxKey, so 300 gives 256; minKey only matters
    // to the guard above.
    RwUInt32 bit = 0x80000000u;
    while (bit && !(maxKey & bit)) bit >>= 1;
    _repartition(base, count, recordSize, keyOffset, bit);
  }
  if (count >= 2) {
    // For keys up to maxKey the lowest partition has at most five records or only equal keys, so
    // the smallest key is among the first five.
    RwUInt32 n = count < 5 ? count : 5;
    RwUInt32 smallest = n - 1;
    for (RwInt32 i = RwInt32(n) - 2; i >= 0; --i)
      if (keyAt(base, RwUInt32(i), recordSize, keyOffset) < keyAt(base, smallest, recordSize, keyOffset))
        smallest = RwUInt32(i);
    if (smallest != 0 && recordSize >= 4) swapRecords(base, 0, smallest, recordSize);
    _insertionsort(base, count, recordSize, keyOffset);
  }
}

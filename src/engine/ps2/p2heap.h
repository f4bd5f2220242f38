// The pipeline engine's packet heap (a block heap over 128-byte aligned super blocks, with a table
// of free blocks and coalescing on free) and the radix-exchange sort of fixed-size records.
#pragma once
#include "engine/core/rwtypes.h"

struct RxHeapFreeBlock;
struct RxHeapSuperBlockDescriptor;

// Sits in front of every block's data; blocks chain across all super blocks.
struct RxHeapBlockHeader {
  RxHeapBlockHeader* prev;
  RxHeapBlockHeader* next;
  RwUInt32 size;
  RwUInt32 pad;
  RxHeapFreeBlock* freeEntry;  // null while the block is in use
};
static_assert(sizeof(RxHeapBlockHeader) == 32, "block data stays 32-byte aligned");

struct RxHeapFreeBlock {
  RwUInt32 size;
  RxHeapBlockHeader* ptr;
};

struct RxHeapSuperBlockDescriptor {
  void* start;
  RwUInt32 size;
  RxHeapSuperBlockDescriptor* next;
};

struct RxHeap {
  RwUInt32 superBlockSize;
  RxHeapSuperBlockDescriptor* head;
  RxHeapBlockHeader* headBlock;
  RxHeapFreeBlock* freeBlocks;
  RwUInt32 entriesAlloced;
  RwUInt32 entriesUsed;
  RwBool dirty;
};

RxHeap* RxHeapCreate(RwUInt32 size);
void RxHeapDestroy(RxHeap* heap);
RwBool _rxHeapReset(RxHeap* heap);
void RxHeapFree(RxHeap* heap, void* block);
// Hands out the smallest free block that fits, split when the rest is worth a block (the pipeline
// engine's own nodes never ask; tests and plugin nodes may).
void* RxHeapAlloc(RxHeap* heap, RwUInt32 size);

void _rx_rxRadixExchangeSort(void* array, RwUInt32 count, RwUInt32 recordSize, RwUInt32 keyOffset,
                             RwUInt32 minKey, RwUInt32 maxKey);

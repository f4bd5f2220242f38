// Engine memory: free lists of same-sized entries in blocks with an in-use bit map, the growable
// array RwSList, the memory module and the object-allocation pair every engine object goes through.
#pragma once
#include "core/memory.h"
#include "engine/core/rwtypes.h"

// Memory hints: bits 0-15 the owning module or chunk id, bits 16-23 the duration class, bit 24 a
// block that will be resized.
constexpr RwUInt32 rwMEMHINTDUR_FUNCTION = 0x10000;
constexpr RwUInt32 rwMEMHINTDUR_EVENT = 0x20000;
constexpr RwUInt32 rwMEMHINTDUR_GLOBAL = 0x30000;  // memory of one object
constexpr RwUInt32 rwMEMHINTDUR_MODULE = 0x40000;  // memory of a module, lives with the engine
constexpr RwUInt32 rwMEMHINTFLAG_RESIZABLE = 0x1000000;

struct RwFreeList {
  RwUInt32 entrySize;
  RwUInt32 entriesPerBlock;
  RwUInt32 heapSize;  // bytes of each block's in-use map
  RwUInt32 alignment;
  RwLinkList blockList;
  RwUInt32 flags;
  RwLLLink link;  // in the engine's list of free lists
};

constexpr RwUInt32 rwFREELISTFLAG_STATIC = 0x1;
constexpr RwUInt32 rwFREELISTFLAG_FREEBLOCKS = 0x2;

struct RwSList {
  RwUInt8* entries;
  RwInt32 numElementsFilled;
  RwInt32 numElementsAlloced;
  RwInt32 entrySize;
};

struct RwMemoryFunctions {
  void* (*rwmalloc)(size_t size, RwUInt32 hint);
  void (*rwfree)(void* mem);
  void* (*rwrealloc)(void* mem, size_t newSize, RwUInt32 hint);
  void* (*rwcalloc)(size_t numObj, size_t sizeObj, RwUInt32 hint);
};

typedef void* (*RwFreeListAllocFn)(RwFreeList* fl, RwUInt32 hint);
typedef RwFreeList* (*RwFreeListFreeFn)(RwFreeList* fl, void* entry);
typedef void (*RwFreeListCallBack)(void* mem, void* data);

RwFreeList* RwFreeListCreate(RwInt32 entrySize, RwInt32 entriesPerBlock, RwInt32 alignment, RwUInt32 hint);
RwFreeList* RwFreeListCreateAndPreallocateSpace(RwInt32 entrySize, RwInt32 entriesPerBlock, RwInt32 alignment,
                                                RwInt32 numBlocksToPreallocate, RwFreeList* inPlaceSpaceForFreeListStruct,
                                                RwUInt32 hint);
RwBool RwFreeListDestroy(RwFreeList* freelist);
void* _rwFreeListAllocReal(RwFreeList* freelist, RwUInt32 hint);
RwFreeList* _rwFreeListFreeReal(RwFreeList* freelist, void* entry);
RwFreeList* RwFreeListForAllUsed(RwFreeList* freelist, RwFreeListCallBack fpCallBack, void* data);
void _rwFreeListEnable(RwBool enabled);
RwBool _rwFreeListGetEnable();
// Host helper for tests and the arena: the number of blocks the list holds now.
RwInt32 _rwFreeListNumBlocks(RwFreeList* freelist);

// The engine's pair through which every object is taken from and given back to its free list.
void* RwFreeListAlloc(RwFreeList* fl, RwUInt32 hint);
RwFreeList* RwFreeListFree(RwFreeList* fl, void* entry);
void* MallocWrapper(RwFreeList* fl, RwUInt32 hint);
RwFreeList* FreeWrapper(RwFreeList* fl, void* entry);
// Chooses the pair: TRUE the plain one (custom_malloc per object), FALSE the free-list one.
void _rwMemorySetPlainAllocation(RwBool plain);
RwBool _rwMemoryPlainAllocation();

RwSList* _rwSListCreate(RwInt32 size, RwUInt32 hint);
void* _rwSListGetNewEntry(RwSList* sList, RwUInt32 hint);
void _rwSListDestroyEndEntries(RwSList* sList, RwInt32 amount);
RwBool _rwSListDestroy(RwSList* sList);
RwInt32 _rwSListGetNumEntries(const RwSList* sList);
void* _rwSListGetEntry(RwSList* sList, RwInt32 entry);
void* _rwSListGetBegin(RwSList* sList);
void* _rwSListGetEnd(RwSList* sList);

RwBool _rwMemoryOpen(const RwMemoryFunctions* memFuncs);
void _rwMemoryClose();
void* HMalloc(size_t size, RwUInt32 hint);
void* HRealloc(void* mem, size_t newSize, RwUInt32 hint);
void* HCalloc(size_t numObj, size_t sizeObj, RwUInt32 hint);
void HFree(void* mem);

// Engine allocations go to the tracked allocator with the hint as category and this unit's name.
#define RwMalloc(size, hint) custom_malloc((u32)(size), (hint), __FILE__, __LINE__)
#define RwCalloc(n, size, hint) custom_calloc((u32)(n), (u32)(size), (hint), __FILE__, __LINE__)
#define RwRealloc(p, size, hint) custom_realloc((p), (u32)(size), (hint), __FILE__, __LINE__)
#define RwFree(p) custom_free(p)

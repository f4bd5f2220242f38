// The resource arena: one fixed block carved by a first-fit heap of 32-byte granularity, holding
// device-ready data of geometry and sectors, with least-recently-used eviction.
#pragma once
#include "engine/core/rwtypes.h"

struct RwResEntry;
typedef void (*RwResEntryDestroyNotify)(RwResEntry* resEntry);

struct RwResEntry {
  RwLLLink link;
  RwInt32 size;
  void* owner;
  RwResEntry** ownerRef;
  RwResEntryDestroyNotify destroyNotify;
};

struct RwResHeapBlock;
struct RwResHeap {
  RwResHeapBlock* firstBlock;
  RwResHeapBlock* freeBlocks;  // first-free hint
};

struct alignas(32) RwResHeapBlock {
  RwResHeap* heap;
  RwResHeapBlock* next;
  RwResHeapBlock* prev;
  RwUInt32 size;
  RwUInt32 flags;
};
static_assert(sizeof(RwResHeapBlock) == 32, "heap block headers are 32 bytes");

struct RwResourcesGlobals {
  RwUInt32 maxSize;
  RwUInt32 currentSize;
  RwUInt32 reusageSize;
  void* memHeap;
  RwLinkList entriesA;
  RwLinkList entriesB;
  RwLinkList* freeEntries;  // the old list
  RwLinkList* usedEntries;  // the current list
};

RwResEntry* RwResourcesAllocateResEntry(void* owner, RwResEntry** ownerRef, RwInt32 size,
                                        RwResEntryDestroyNotify destroyNotify);
RwBool RwResourcesFreeResEntry(RwResEntry* entry);
RwBool RwResourcesEmptyArena();
RwBool RwResourcesSetArenaSize(RwUInt32 size);
RwInt32 RwResourcesGetArenaUsage();
void _rwResourcesPurge();
// Marks an entry used this frame: to the head of the current list (what the device's instancing does).
void _rwResourcesUseResEntry(RwResEntry* entry);
void* _rwResourcesOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwResourcesClose(void* instance, RwInt32 offset, RwInt32 size);
RwBool ResourcesInit(RwResourcesGlobals* block, RwUInt32 size);
RwResourcesGlobals* _rwResourcesGlobals();

RwBool _rwResHeapInit(void* mem, RwUInt32 size);
void* _rwResHeapAlloc(void* heap, RwUInt32 size);
void _rwResHeapFree(void* payload);
RwBool _rwResHeapClose();
void splitBlock(RwResHeapBlock* block, RwUInt32 size);

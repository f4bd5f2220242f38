// The tracked allocator: every block of the game and of the engine comes from here.
#pragma once
#include "platform/types.h"

constexpr u32 MEM_CATEGORY_GAME = 0x40000;

void* custom_malloc(u32 size, u32 category, const char* file, s32 line);
void* custom_calloc(u32 count, u32 size, u32 category, const char* file, s32 line);
void* custom_realloc(void* block, u32 size, u32 category, const char* file, s32 line);
void custom_free(void* block);
void* GetMemoryFunctions();

extern u32 gnAllocSize;
extern u32 gnMallocId;
extern u32 gnCalloc;
extern u32 gnRealloc;
extern u32 gnMallocCategory;
extern u32 gbTesting;

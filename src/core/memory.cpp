// Tracked allocator. A block is one standard-heap allocation of size + 144 bytes:
//   R+0 accounted size (size + 128), R+8 serial, R+12 category, header ends at H = R+16;
//   U = the first multiple of 64 at or after H, plus 64; U-16 holds the requested size, U-4 holds H.
#include "core/memory.h"

#include <cstdio>
#include <cstring>

#include "platform/ee/memory.h"
#include "platform/kernel/kernel.h"

u32 gnAllocSize;
u32 gnMallocId;
u32 gnCalloc;
u32 gnRealloc;
u32 gnMallocCategory;
u32 gbTesting;

namespace {

inline u32& word(u8* p) { return *reinterpret_cast<u32*>(p); }

void* heap_take(size_t n) {
  bool was = ee_kernel_running() && DIntr();
  void* p = ee_heap_alloc(n);
  if (was) EIntr();
  return p;
}

void heap_give(void* p) {
  bool was = ee_kernel_running() && DIntr();
  ee_heap_free(p);
  if (was) EIntr();
}

}  // namespace

void* custom_malloc(u32 size, u32 category, const char* file, s32 line) {
  if (size > 0xFFFFFFFFu - 144u) return nullptr;
  u8* r = static_cast<u8*>(heap_take(size_t(size) + 144));
  if (!r) return nullptr;
  word(r + 0) = size + 128;
  word(r + 4) = 0;
  word(r + 8) = ++gnMallocId;
  word(r + 12) = gnMallocCategory;
  gnAllocSize += size + 128;
  if (gbTesting)
    std::printf("##Malloc %s : %d #%d[%d]; %d\n", file ? file : "", line, int(gnMallocId), int(gnMallocCategory),
                int(size + 128));
  u8* h = r + 16;
  u8* u = reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(h) + 63) & ~uintptr_t(63)) + 64;
  word(u - 16) = size;
  word(u - 4) = ee_addr(h);
  return u;
}

void* custom_calloc(u32 count, u32 size, u32 category, const char* file, s32 line) {
  ++gnCalloc;
  // The product is taken in 64 bits: a count and size whose 32-bit product would wrap get no block
  // rather than a short one.
  u64 total = u64(count) * u64(size);
  if (total > 0xFFFFFFFFu) return nullptr;
  void* p = custom_malloc(u32(total), category, file, line);
  if (p) std::memset(p, 0, size_t(total));
  return p;
}

void* custom_realloc(void* block, u32 size, u32 category, const char* file, s32 line) {
  if (!block) return custom_malloc(size, category, file, line);
  ++gnRealloc;
  u8* u = static_cast<u8*>(block);
  u32 old_size = word(u - 16);
  void* p = custom_malloc(size, category, file, line);
  // When the new block cannot be had, the old one stays as it was, still owned by the caller.
  if (!p) return nullptr;
  std::memcpy(p, block, old_size < size ? old_size : size);
  custom_free(block);
  return p;
}

void custom_free(void* block) {
  if (!block) return;
  u8* u = static_cast<u8*>(block);
  u32 h = word(u - 4);
  if (!h) return;
  u8* r = ee_ptr<u8>(h) - 16;
  gnAllocSize -= word(r);
  heap_give(r);
}

void* GetMemoryFunctions() { return nullptr; }

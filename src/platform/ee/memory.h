// The EE address space of the virtual console.
//
// Main memory is one shared-memory object mapped at a fixed low host address, and mapped again at the
// console's uncached (|0x20000000) and uncached-accelerated (|0x30000000) mirrors, so an address that
// the game stores in a 32-bit word is a real host pointer and stripping the mirror bits gives the RAM
// address back. The 16 KB scratch pad sits at 0x70000000.
#pragma once
#include "platform/types.h"

constexpr u32 EE_RAM_BASE = 0x08000000u;
constexpr u32 EE_RAM_SIZE = 0x08000000u;  // 128 MB
constexpr u32 EE_UNCACHED = 0x20000000u;
constexpr u32 EE_UNCACHED_ACCEL = 0x30000000u;
constexpr u32 EE_SPR_BASE = 0x70000000u;
constexpr u32 EE_SPR_SIZE = 0x4000u;

// Maps the windows once; later calls do nothing. Aborts the program with a message when the fixed
// addresses cannot be had (nothing of the game can run without them).
void ee_memory_init();
bool ee_memory_ready();

// Strips the mirror bits: the cached RAM address of any mirror address.
inline u32 ee_phys(u32 addr) { return addr & ~0x30000000u; }
// True when [addr, addr + size) lies in RAM (any mirror); inline, since every DMA tag and block asks.
inline bool ee_in_ram(u32 addr, u32 size = 1) {
  const u32 a = ee_phys(addr);
  return a >= EE_RAM_BASE && size <= EE_RAM_SIZE && a - EE_RAM_BASE <= EE_RAM_SIZE - size;
}
bool ee_in_spr(u32 addr, u32 size = 1);
u8* ee_scratchpad();

// The standard heap, carved from the RAM window. Blocks are 16-byte aligned; the allocator is
// deterministic (the same calls give the same addresses). Returns 0 when the window is exhausted.
void* ee_heap_alloc(size_t size);
void ee_heap_free(void* p);
// Bytes the heap has handed out and not taken back, and the largest free block.
size_t ee_heap_used();
size_t ee_heap_largest_free();
// Puts the heap back to empty: for tests that need a fresh address layout. Every block is lost.
void ee_heap_reset();

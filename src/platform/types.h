// Fixed-width types shared by the game, the engine and the virtual console.
#pragma once
#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;
using f32 = float;
using f64 = double;

static_assert(sizeof(f32) == 4, "f32 must be IEEE single precision");

// A pointer as the console stores it in a 32-bit word (DMA tags, packets, 32-bit fields). Only valid
// for memory inside the emulated RAM window or the scratch pad, which live at low host addresses.
inline u32 ee_addr(const void* p) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(p)); }
template <typename T = void>
inline T* ee_ptr(u32 addr) { return reinterpret_cast<T*>(static_cast<std::uintptr_t>(addr)); }

// The sound-bank format of the virtual console's sound kit: a header file ".hd" that describes the
// sounds of a bank, and a body file ".bd" that holds their samples and goes to SPU2 memory as it is.
// tools/bank/bank_writer.h writes it.
//
// Header, little-endian:
//   0x00 4 bytes  "VSBK"
//   0x04 u16      version, 1
//   0x06 u16      sounds N, 1..128 (a sound is named by its index 0..N-1)
//   0x08 u32      body bytes the header describes
//   0x0C N entries of 16 bytes:
//     +0x00 u32   offset of the sound's first sample in the body (even)
//     +0x04 u32   samples (mono, signed 16-bit little-endian), at least 1
//     +0x08 u32   loop start sample, or 0xFFFFFFFF for a sound that plays once
//     +0x0C u16   sample rate in Hz, 4000..48000
//     +0x0E u8    volume 0..127
//     +0x0F u8    pan 0 (left) .. 64 (centre) .. 127 (right)
// Bytes after the last entry are ignored. Every sound lies inside the body bytes.
#pragma once
#include <cstddef>

#include "platform/types.h"

constexpr u32 BANK_HEADER_BYTES = 12;
constexpr u32 BANK_ENTRY_BYTES = 16;
constexpr u32 BANK_SOUNDS_MAX = 128;
constexpr u32 BANK_NO_LOOP = 0xFFFFFFFFu;
constexpr u32 BANK_RATE_MIN = 4000;
constexpr u32 BANK_RATE_MAX = 48000;

struct BankSound {
  u32 offset;
  u32 samples;
  u32 loop_start;
  u32 rate;
  u32 volume;
  u32 pan;
};

struct BankInfo {
  u32 sounds;
  u32 body_bytes;
  BankSound sound[BANK_SOUNDS_MAX];
};

// Reads a header; nullptr on success, else the reason it is refused. Reads nothing outside
// [hd, hd + size); the body is checked against its size, not read.
const char* bank_read_header(const u8* hd, size_t size, u32 body_size, BankInfo* out);
// The reason given for a body shorter than its (otherwise sound) header says.
extern const char* const BANK_BODY_SHORT;

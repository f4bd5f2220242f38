// Reading the dungeon's files (hit maps and the other area data) from the bytes of a pack member:
// typed little-endian reads at an offset, each checked against the end before it reads, so that a
// count or an offset from the file is never trusted; the first failure is kept for the message
// that names the file.
#pragma once
#include <cstring>

#include "platform/types.h"

struct KByteReader {
  const u8* data;
  u32 size;
  u32 at = 0;
  const char* why = nullptr;  // the first failure, nullptr while every read has succeeded

  bool fail(const char* reason) {
    if (!why) why = reason;
    return false;
  }
  u32 left() const { return at <= size ? size - at : 0; }
  // n more bytes are there (a failed reader reads nothing more).
  bool need(u32 n, const char* what) {
    if (why) return false;
    return n <= left() ? true : fail(what);
  }
  bool seek(u32 offset, const char* what) {
    if (why) return false;
    if (offset > size) return fail(what);
    at = offset;
    return true;
  }
  bool skip(u32 n, const char* what) {
    if (!need(n, what)) return false;
    at += n;
    return true;
  }
  bool u16le(u16* v, const char* what) {
    if (!need(2, what)) return false;
    *v = u16(data[at] | data[at + 1] << 8);
    at += 2;
    return true;
  }
  bool s16le(s16* v, const char* what) {
    u16 u = 0;
    if (!u16le(&u, what)) return false;
    *v = s16(u);
    return true;
  }
  bool u32le(u32* v, const char* what) {
    if (!need(4, what)) return false;
    *v = u32(data[at]) | u32(data[at + 1]) << 8 | u32(data[at + 2]) << 16 | u32(data[at + 3]) << 24;
    at += 4;
    return true;
  }
  bool f32le(f32* v, const char* what) {
    u32 u = 0;
    if (!u32le(&u, what)) return false;
    std::memcpy(v, &u, 4);
    return true;
  }
};

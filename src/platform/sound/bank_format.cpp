/*
 * Turns the bytes of a bank header into a BankInfo, refusing it at the first rule it breaks.
 * Fields are put together byte by byte, so neither the host's byte order nor the buffer's
 * alignment matters.
 */
#include "platform/sound/bank_format.h"

#include <cstring>

namespace {
u32 le16(const u8* p) { return u32(p[0]) | u32(p[1]) << 8; }
u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
}  // namespace

const char* const BANK_BODY_SHORT = "the body is shorter than its header says";

// out must not be null. Its sounds and body_bytes stay 0 on any refusal, though earlier entries of
// sound may already be filled in.
const char* bank_read_header(const u8* hd, size_t size, u32 body_size, BankInfo* out) {
  out->sounds = 0;
  out->body_bytes = 0;
  if (!hd || size < BANK_HEADER_BYTES) return "shorter than a bank header";
  if (std::memcmp(hd, "VSBK", 4) != 0) return "not a sound-bank header";
  if (le16(hd + 4) != 1) return "an unknown bank version";
  const u32 n = le16(hd + 6);
  if (n < 1 || n > BANK_SOUNDS_MAX) return "a sound count out of range";
  // From here on every entry read below lies within size.
  if (size < BANK_HEADER_BYTES + size_t(n) * BANK_ENTRY_BYTES) return "the header ends inside its sound list";
  const u32 body = le32(hd + 8);
  if (body > body_size) return BANK_BODY_SHORT;
  for (u32 i = 0; i < n; ++i) {
    const u8* e = hd + BANK_HEADER_BYTES + size_t(i) * BANK_ENTRY_BYTES;
    BankSound s{le32(e), le32(e + 4), le32(e + 8), le16(e + 12), e[14], e[15]};
    if (s.offset & 1) return "a sound starts on an odd byte";
    // Two bytes a sample: offset 4 with 3 samples needs a body of at least 10 bytes. The sum is
    // 64-bit because a large sample count would wrap in 32.
    if (s.samples == 0 || u64(s.offset) + u64(s.samples) * 2 > body) return "a sound lies outside the body";
    if (s.loop_start != BANK_NO_LOOP && s.loop_start >= s.samples) return "a loop starts after its sound";
    if (s.rate < BANK_RATE_MIN || s.rate > BANK_RATE_MAX) return "a sample rate out of range";
    if (s.volume > 127 || s.pan > 127) return "a volume or pan out of range";
    out->sound[i] = s;
  }
  out->sounds = n;
  out->body_bytes = body;
  return nullptr;
}

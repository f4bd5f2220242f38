/*
 * Checks an ADX stream held in memory and decodes it to 16-bit samples. adx_read_header must
 * return ADX_OK first: it counts the whole frames and derives the prediction coefficients, and the
 * decoders rely on both without checking bounds. Each channel needs its own history, zeroed at the
 * start and carried from block to block in order.
 */
#include "platform/adx/adx_stream.h"

#include <cmath>
#include <cstring>

namespace {

u32 be16(const u8* p) { return u32(p[0]) << 8 | p[1]; }
u32 be32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }

constexpr u32 kHeaderMin = 0x14;
constexpr u32 kMaxRate = 192000;

}  // namespace

const char* adx_error_text(AdxError e) {
  switch (e) {
    case ADX_OK: return "ok";
    case ADX_ERR_SHORT: return "shorter than a stream header";
    case ADX_ERR_MAGIC: return "not a stream (no 0x8000 at its start)";
    case ADX_ERR_SIGNATURE: return "no signature before the data";
    case ADX_ERR_ENCODING: return "an encoding this player does not decode";
    case ADX_ERR_CHANNELS: return "not 1 or 2 channels";
    case ADX_ERR_RATE: return "a sample rate out of range";
    case ADX_ERR_TRUNCATED: return "the data ends before the samples its header counts";
    case ADX_ERR_LOOP: return "loop points outside the samples";
  }
  return "damaged";
}

// `rate` must not be 0. Cutoff 500 at 44100 Hz gives 7334 and -3283; cutoff 0 makes a equal b, so
// c is 1 and the pair is 8192 and -4096.
void adx_coefficients(u32 cutoff, u32 rate, s32 coef[2]) {
  // The predictor of the format: a second-order filter whose pole follows the cutoff. Computed in
  // double, narrowed to single precision and rounded, as other decoders of the format do, so
  // that both give the same two integers.
  const double a = std::sqrt(2.0) - std::cos(2.0 * M_PI * double(cutoff) / double(rate));
  const double b = std::sqrt(2.0) - 1.0;
  const double c = (a - std::sqrt((a + b) * (a - b))) / b;
  coef[0] = s32(std::lrintf(float(c * 2.0 * double(1 << ADX_COEF_BITS))));
  coef[1] = s32(std::lrintf(float(-(c * c) * double(1 << ADX_COEF_BITS))));
}

AdxError adx_read_header(const u8* d, size_t size, AdxHeader* out) {
  *out = AdxHeader{};
  if (size < kHeaderMin) return ADX_ERR_SHORT;
  if (be16(d) != 0x8000) return ADX_ERR_MAGIC;
  const u32 offset = be16(d + 2) + 4;
  // The signature must lie after the fixed fields, so the smallest offset is 26.
  if (offset < kHeaderMin + 6 || offset > size || std::memcmp(d + offset - 6, "(c)CRI", 6) != 0)
    return ADX_ERR_SIGNATURE;
  if (d[4] != 3 || d[5] != ADX_BLOCK_BYTES || d[6] != 4 || d[0x13] != 0) return ADX_ERR_ENCODING;
  const u32 ch = d[7];
  if (ch < 1 || ch > ADX_MAX_CHANNELS) return ADX_ERR_CHANNELS;
  const u32 rate = be32(d + 8);
  if (rate == 0 || rate > kMaxRate) return ADX_ERR_RATE;
  out->data_offset = offset;
  out->channels = ch;
  out->rate = rate;
  out->cutoff = be16(d + 0x10);
  out->version = d[0x12];
  adx_coefficients(out->cutoff, rate, out->coef);

  const u32 frame = ADX_BLOCK_BYTES * ch;
  const u32 whole = u32((size - offset) / frame);
  // Only complete frames count, and the first channel's scale alone decides where the stream ends.
  u32 frames = 0;
  while (frames < whole && !(be16(d + offset + size_t(frames) * frame) & 0x8000)) ++frames;
  out->frames = frames;
  const u64 available = u64(frames) * ADX_BLOCK_SAMPLES;
  // Some writers count the end block's frame among the samples: up to one frame more than the data
  // holds is taken as all of it.
  const u32 counted = be32(d + 0x0C);
  // With 10 frames (320 samples), a count of 300 is kept, 0 or 350 becomes 320, and 353 is
  // refused.
  if (counted > available + ADX_BLOCK_SAMPLES) return ADX_ERR_TRUNCATED;
  out->samples = counted && counted <= available ? counted : u32(available);

  u32 loops = 0;
  if (out->version == 3) loops = 0x14;
  if (out->version == 4) loops = 0x18 + (ch > 1 ? 4 * ch : 8);
  // The loop fields and the signature must fit before the data: version 3 needs an offset of at
  // least 50, version 4 at least 62. Otherwise the stream simply has no loop.
  if (loops && loops + 0x18 + 6 <= offset && be32(d + loops + 4) != 0) {
    out->loop = true;
    out->loop_start = be32(d + loops + 8);
    out->loop_end = be32(d + loops + 0x10);
    if (out->loop_start >= out->loop_end || out->loop_end > out->samples) return ADX_ERR_LOOP;
  }
  return ADX_OK;
}

void adx_decode_block(const u8* block, const s32 coef[2], AdxHistory* hist, s16* out) {
  const s32 scale = s32(be16(block));
  s32 s1 = hist->s1, s2 = hist->s2;
  for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i) {
    const u8 byte = block[2 + i / 2];
    // Sign-extend the nibble: high nibble first.
    const s32 nib = (i & 1) ? (byte & 0x0F) : (byte >> 4);
    const s32 delta = nib >= 8 ? nib - 16 : nib;
    // The products are summed before the one shift, so rounding happens once. With coefficients
    // 7334 and -3283, history 100 and 50, scale 16 and nibble 0xF: -16 + (569250 >> 12) = -16 +
    // 138 = 122.
    s32 s0 = delta * scale + ((coef[0] * s1 + coef[1] * s2) >> ADX_COEF_BITS);
    s2 = s1;
    // The clamped value, not the raw sum, feeds the next prediction.
    s1 = s0 < -32768 ? -32768 : s0 > 32767 ? 32767 : s0;
    out[i] = s16(s1);
  }
  hist->s1 = s1;
  hist->s2 = s2;
}

// `out` needs room for frames × 32 × channels values, which can exceed hdr.samples per channel;
// the caller drops the surplus.
void adx_decode_all(const u8* data, const AdxHeader& hdr, s16* out) {
  AdxHistory hist[ADX_MAX_CHANNELS]{};
  s16 block[ADX_BLOCK_SAMPLES];
  const u8* p = data + hdr.data_offset;
  for (u32 f = 0; f < hdr.frames; ++f) {
    for (u32 c = 0; c < hdr.channels; ++c, p += ADX_BLOCK_BYTES) {
      adx_decode_block(p, hdr.coef, &hist[c], block);
      for (u32 i = 0; i < ADX_BLOCK_SAMPLES; ++i)
        out[(size_t(f) * ADX_BLOCK_SAMPLES + i) * hdr.channels + c] = block[i];
    }
  }
}

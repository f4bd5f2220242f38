// Writes ADX streams (the format is described in src/platform/adx/adx_stream.h): version 3 headers
// with loop points, 4-bit ADPCM frames encoded against the decoder's own prediction (each block's
// nibbles are chosen from the samples the decoder will have reconstructed), and an end block.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/adx/adx_stream.h"

namespace adxw {

struct Loop {
  std::uint32_t start, end;  // samples; the loop plays [start, end)
};

namespace detail {
inline void be16(std::vector<std::uint8_t>& o, size_t at, std::uint32_t v) {
  o[at] = std::uint8_t(v >> 8);
  o[at + 1] = std::uint8_t(v);
}
inline void be32(std::vector<std::uint8_t>& o, size_t at, std::uint32_t v) {
  be16(o, at, v >> 16);
  be16(o, at + 2, v & 0xFFFF);
}

// Encodes 32 samples of one channel into an 18-byte block, advancing the decoder history.
inline void encode_block(const std::int32_t* x, const std::int32_t coef[2], AdxHistory* hist, std::uint8_t* out) {
  // The open-loop residual sets the scale; the nibbles then follow the decoder.
  std::int32_t s1 = hist->s1, s2 = hist->s2, peak = 0;
  for (int i = 0; i < 32; ++i) {
    const std::int32_t d = x[i] - ((coef[0] * s1 + coef[1] * s2) >> ADX_COEF_BITS);
    peak = std::max(peak, d < 0 ? -d : d);
    s2 = s1;
    s1 = x[i];
  }
  std::int32_t best_scale = 1;
  std::int64_t best_err = -1;
  std::uint8_t best[ADX_BLOCK_BYTES];
  AdxHistory best_hist{};
  // A few scales around the peak's: the largest nibble (7 or -8) reaches the peak.
  const std::int32_t base = std::max<std::int32_t>(1, (peak + 6) / 7);
  for (std::int32_t scale : {base, base + base / 8, base + base / 4, std::max(1, base - base / 8)}) {
    if (scale > 0x7FFF) scale = 0x7FFF;
    std::uint8_t blk[ADX_BLOCK_BYTES] = {std::uint8_t(scale >> 8), std::uint8_t(scale)};
    std::int32_t a = hist->s1, b = hist->s2;
    std::int64_t err = 0;
    for (int i = 0; i < 32; ++i) {
      const std::int32_t pred = (coef[0] * a + coef[1] * b) >> ADX_COEF_BITS;
      const double q = double(x[i] - pred) / double(scale);
      std::int32_t n = std::int32_t(std::lround(q));
      n = n < -8 ? -8 : n > 7 ? 7 : n;
      std::int32_t s0 = n * scale + pred;
      s0 = s0 < -32768 ? -32768 : s0 > 32767 ? 32767 : s0;
      err += std::int64_t(s0 - x[i]) * (s0 - x[i]);
      blk[2 + i / 2] |= std::uint8_t((n & 0xF) << ((i & 1) ? 0 : 4));
      b = a;
      a = s0;
    }
    if (best_err < 0 || err < best_err) {
      best_err = err;
      best_scale = scale;
      std::copy(blk, blk + ADX_BLOCK_BYTES, best);
      best_hist = AdxHistory{a, b};
    }
  }
  (void)best_scale;
  std::copy(best, best + ADX_BLOCK_BYTES, out);
  *hist = best_hist;
}
}  // namespace detail

// Encodes interleaved 16-bit samples of 1 or 2 channels. Empty on bad arguments (with the reason).
inline std::vector<std::uint8_t> encode(const std::vector<std::int16_t>& pcm, std::uint32_t channels, std::uint32_t rate,
                                        const Loop* loop = nullptr, std::uint32_t cutoff = 500, std::string* why = nullptr) {
  auto fail = [&](const char* w) {
    if (why) *why = w;
    return std::vector<std::uint8_t>{};
  };
  if (channels < 1 || channels > 2) return fail("1 or 2 channels");
  if (rate == 0 || rate > 192000) return fail("a sample rate of 1..192000");
  if (pcm.size() % channels) return fail("a whole number of frames");
  const std::uint32_t samples = std::uint32_t(pcm.size() / channels);
  if (loop && (loop->start >= loop->end || loop->end > samples)) return fail("loop points inside the samples");
  constexpr std::uint32_t kData = 0x40;  // room for the loop fields and the signature
  const std::uint32_t frames = (samples + ADX_BLOCK_SAMPLES - 1) / ADX_BLOCK_SAMPLES;
  const std::uint32_t frame_bytes = ADX_BLOCK_BYTES * channels;
  std::vector<std::uint8_t> out(kData + size_t(frames + 1) * frame_bytes, 0);
  detail::be16(out, 0, 0x8000);
  detail::be16(out, 2, kData - 4);
  out[4] = 3;
  out[5] = ADX_BLOCK_BYTES;
  out[6] = 4;
  out[7] = std::uint8_t(channels);
  detail::be32(out, 8, rate);
  detail::be32(out, 0x0C, samples);
  detail::be16(out, 0x10, cutoff);
  out[0x12] = 3;
  if (loop) {
    detail::be16(out, 0x16, 1);
    detail::be32(out, 0x18, 1);
    detail::be32(out, 0x1C, loop->start);
    detail::be32(out, 0x20, kData + loop->start / ADX_BLOCK_SAMPLES * frame_bytes);
    detail::be32(out, 0x24, loop->end);
    detail::be32(out, 0x28, kData + (loop->end + ADX_BLOCK_SAMPLES - 1) / ADX_BLOCK_SAMPLES * frame_bytes);
  }
  const char sig[] = "(c)CRI";
  for (int i = 0; i < 6; ++i) out[kData - 6 + i] = std::uint8_t(sig[i]);
  std::int32_t coef[2];
  adx_coefficients(cutoff, rate, coef);
  AdxHistory hist[2]{};
  std::int32_t x[ADX_BLOCK_SAMPLES];
  for (std::uint32_t f = 0; f < frames; ++f)
    for (std::uint32_t c = 0; c < channels; ++c) {
      for (std::uint32_t i = 0; i < ADX_BLOCK_SAMPLES; ++i) {
        const std::uint32_t s = f * ADX_BLOCK_SAMPLES + i;
        x[i] = s < samples ? pcm[size_t(s) * channels + c] : 0;
      }
      detail::encode_block(x, coef, &hist[c], out.data() + kData + size_t(f) * frame_bytes + c * ADX_BLOCK_BYTES);
    }
  // The end block: scale with bit 15 set.
  const size_t end = kData + size_t(frames) * frame_bytes;
  for (std::uint32_t c = 0; c < channels; ++c) {
    detail::be16(out, end + c * ADX_BLOCK_BYTES, 0x8001);
    detail::be16(out, end + c * ADX_BLOCK_BYTES + 2, ADX_BLOCK_BYTES - 4);
  }
  return out;
}

}  // namespace adxw

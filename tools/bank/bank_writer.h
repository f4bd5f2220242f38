// Writes sound banks (the format is described in src/platform/sound/bank_format.h): a header ".hd"
// listing the sounds and a body ".bd" of their 16-bit mono samples, each sound starting on a
// 64-byte boundary of the body.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/bank_format.h"

namespace bankw {

struct Sound {
  std::vector<std::int16_t> samples;
  std::uint32_t rate = 24000;
  std::uint32_t loop_start = BANK_NO_LOOP;
  std::uint32_t volume = 127;
  std::uint32_t pan = 64;
};

struct Bank {
  std::vector<std::uint8_t> hd, bd;
};

// False, with the reason, when a sound cannot be described by the format.
inline bool write(const std::vector<Sound>& sounds, Bank* out, std::string* why) {
  auto fail = [&](const char* w) {
    if (why) *why = w;
    return false;
  };
  if (sounds.empty() || sounds.size() > BANK_SOUNDS_MAX) return fail("1..128 sounds");
  out->hd.assign(BANK_HEADER_BYTES + sounds.size() * BANK_ENTRY_BYTES, 0);
  out->bd.clear();
  auto put = [](std::vector<std::uint8_t>& v, size_t at, std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v[at + i] = std::uint8_t(x >> (8 * i));
  };
  out->hd[0] = 'V';
  out->hd[1] = 'S';
  out->hd[2] = 'B';
  out->hd[3] = 'K';
  put(out->hd, 4, 1, 2);
  put(out->hd, 6, std::uint32_t(sounds.size()), 2);
  for (size_t i = 0; i < sounds.size(); ++i) {
    const Sound& s = sounds[i];
    if (s.samples.empty()) return fail("a sound without samples");
    if (s.rate < BANK_RATE_MIN || s.rate > BANK_RATE_MAX) return fail("a sample rate of 4000..48000");
    if (s.loop_start != BANK_NO_LOOP && s.loop_start >= s.samples.size()) return fail("a loop inside its sound");
    if (s.volume > 127 || s.pan > 127) return fail("volume and pan of 0..127");
    out->bd.resize((out->bd.size() + 63) & ~size_t(63), 0);
    const size_t e = BANK_HEADER_BYTES + i * BANK_ENTRY_BYTES;
    put(out->hd, e, std::uint32_t(out->bd.size()), 4);
    put(out->hd, e + 4, std::uint32_t(s.samples.size()), 4);
    put(out->hd, e + 8, s.loop_start, 4);
    put(out->hd, e + 12, s.rate, 2);
    out->hd[e + 14] = std::uint8_t(s.volume);
    out->hd[e + 15] = std::uint8_t(s.pan);
    for (std::int16_t x : s.samples) {
      out->bd.push_back(std::uint8_t(std::uint16_t(x)));
      out->bd.push_back(std::uint8_t(std::uint16_t(x) >> 8));
    }
  }
  put(out->hd, 8, std::uint32_t(out->bd.size()), 4);
  return true;
}

}  // namespace bankw

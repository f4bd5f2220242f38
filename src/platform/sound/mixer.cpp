/*
 * Turns the registered sources into 16-bit stereo, one field at a time. Each new vertical blank
 * leads to snd_mix_field, where the sources add into one shared accumulator; the sum is rounded,
 * clipped and handed to the output if one is set. The running field count alone decides the next
 * field's length, so clearing it also restarts the 800/801 pattern.
 */
#include "platform/sound/mixer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

std::vector<SndMixFunc> g_sources;
SndOutputFunc g_output;
void* g_output_user;
u64 g_fields, g_frames;
u64 g_last_vblank = ~u64(0);

// 48000 × 1001 / 60000 samples per field, kept exact in integers.
constexpr u64 kNum = u64(SND_RATE) * 1001;
constexpr u64 kDen = 60000;

void vblank_hook() {
  // The hook may have been added twice in one run; a vertical blank mixes one field.
  const u64 now = ee_vblank_count();
  if (now == g_last_vblank) return;
  g_last_vblank = now;
  snd_mix_field();
}

struct GainTable {
  s32 g[1000];
  GainTable() {
    for (int i = 0; i < 1000; ++i) g[i] = s32(std::lrint(32768.0 * std::pow(10.0, -double(i) / 200.0)));
    g[999] = 0;
  }
};

}  // namespace

s32 snd_level_gain(s32 level) {
  static const GainTable t;
  if (level >= 0) return t.g[0];
  // Tested before the negation below, which keeps the index within 1..998.
  if (level <= -999) return 0;
  return t.g[-level];
}

void snd_add_source(SndMixFunc fn) {
  for (SndMixFunc f : g_sources)
    if (f == fn) return;
  g_sources.push_back(fn);
}

void snd_set_output(SndOutputFunc fn, void* user) {
  g_output = fn;
  g_output_user = user;
}

void snd_mixer_start() {
  g_last_vblank = ~u64(0);
  g_fields = g_frames = 0;
  ee_add_vblank_hook(vblank_hook);
}

// The difference of two floored running totals, so no rounding error builds up: fields 0 to 4 give
// 800, 801, 801, 801 and 801.
u32 snd_field_frames(u64 fields) { return u32((fields + 1) * kNum / kDen - fields * kNum / kDen); }

u32 snd_mix_field() {
  const u32 n = snd_field_frames(g_fields);
  s32 acc[2 * SND_FIELD_SAMPLES_MAX];
  std::memset(acc, 0, sizeof acc);
  for (SndMixFunc f : g_sources) f(acc, n);
  s16 out[2 * SND_FIELD_SAMPLES_MAX];
  for (u32 i = 0; i < 2 * n; ++i) {
    // Round half up, then saturate.
    const s32 v = (acc[i] + (1 << (SND_ACC_BITS - 1))) >> SND_ACC_BITS;
    out[i] = s16(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
  }
  // Counted before the output is called, so a callback that asks sees this field included.
  ++g_fields;
  g_frames += n;
  if (g_output) g_output(out, n, g_output_user);
  return n;
}

u64 snd_fields_mixed() { return g_fields; }
u64 snd_frames_mixed() { return g_frames; }

void snd_mixer_reset() {
  g_sources.clear();
  g_output = nullptr;
  g_output_user = nullptr;
  g_fields = g_frames = 0;
  g_last_vblank = ~u64(0);
}

// The sound output of the virtual console: one mixer for the streamed-audio players and the sound
// kit's voices, 48 kHz stereo with 16-bit samples.
//
// The mixer runs at every vertical blank and mixes the samples of one NTSC field: 48000 / 59.94 =
// 800.8 samples, so fields give 800 or 801 samples and the fraction is carried (every five fields
// give exactly 4004). Everything it mixes is integer arithmetic, so a run with the same input gives
// the same samples in a window, headless, or with no output at all.
#pragma once
#include "platform/types.h"

constexpr u32 SND_RATE = 48000;
constexpr u32 SND_FIELD_SAMPLES_MAX = 801;
constexpr u32 SND_ACC_BITS = 8;
inline s32 snd_scale(s32 sample, s32 gain) { return (sample * gain) >> (15 - SND_ACC_BITS); }

// A source adds `frames` stereo frames into acc (left, right interleaved), in sample units with
// SND_ACC_BITS bits of fraction: a sample s at gain g (1.15) adds snd_scale(s, g).
using SndMixFunc = void (*)(s32* acc, u32 frames);
// Sources mix in the order they were added; adding one twice adds it once.
void snd_add_source(SndMixFunc fn);

// Receives each field's mixed frames (left, right interleaved).
using SndOutputFunc = void (*)(const s16* lr, u32 frames, void* user);
void snd_set_output(SndOutputFunc fn, void* user);

// Hooks the mixer to the vertical blank of the running kernel and counts fields from zero again
// (a second call in the same run mixes nothing twice). Sources and the output stay.
void snd_mixer_start();
// Mixes the next field now; returns its number of frames. The vertical-blank hook calls it.
u32 snd_mix_field();
// Frames in the field after `fields` fields have been mixed.
u32 snd_field_frames(u64 fields);
// Fields and frames mixed since the last reset.
u64 snd_fields_mixed();
u64 snd_frames_mixed();
// Forgets the sources, the output and the carried fraction.
void snd_mixer_reset();

// Volume levels of the kits: 0 is full volume, each step is 0.1 dB down, -999 and below silence.
// The gain as 1.15 fixed point (32768 = 1.0).
s32 snd_level_gain(s32 level);

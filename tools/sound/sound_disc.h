// The sample disc's sounds, synthesised here in integer arithmetic (so every machine writes the same
// bytes): music loops for the title and the main screens, streamed effects and voices, and the
// sound banks that start-up, the game sequence and the title load. Written by mkdisc through
// tools/adx/adx_writer.h and tools/bank/bank_writer.h.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "adx/adx_writer.h"
#include "disc/disc_out.h"
#include "bank/bank_writer.h"

namespace sound_disc {

using Pcm = std::vector<std::int16_t>;

enum class Wave { Square, Triangle, Saw, Noise };

// A tone of `samples` samples sweeping from f0 to f1 Hz (whole hertz), with a linear attack of
// `attack` samples and a linear decay to silence at the end; peak amplitude `amp`.
inline Pcm tone(Wave w, std::uint32_t rate, std::uint32_t samples, std::int32_t f0, std::int32_t f1, std::int32_t amp,
                std::uint32_t attack = 32, std::uint32_t seed = 1) {
  Pcm out(samples);
  std::uint32_t phase = 0, lcg = seed * 2654435761u + 1;
  for (std::uint32_t i = 0; i < samples; ++i) {
    const std::int64_t f = f0 + (std::int64_t(f1) - f0) * i / (samples ? samples : 1);
    phase += std::uint32_t((std::uint64_t(f) << 32) / rate);
    std::int32_t x = 0;
    switch (w) {
      case Wave::Square: x = (phase & 0x80000000u) ? -32767 : 32767; break;
      case Wave::Triangle: {
        const std::int32_t p = std::int32_t(phase >> 16);  // 0..65535
        x = p < 32768 ? p * 2 - 32768 : (65535 - p) * 2 - 32768;
        break;
      }
      case Wave::Saw: x = std::int32_t(phase >> 16) - 32768; break;
      case Wave::Noise:
        lcg = lcg * 1664525u + 1013904223u;
        x = std::int32_t(lcg >> 16) - 32768;
        break;
    }
    std::int64_t env = std::int64_t(amp) * (samples - i) / samples;
    if (i < attack) env = env * i / attack;
    out[i] = std::int16_t(std::int64_t(x) * env / 32768);
  }
  return out;
}

inline void mix_into(Pcm& dst, const Pcm& src, size_t at, std::uint32_t channels = 1, std::uint32_t ch = 0) {
  for (size_t i = 0; i < src.size(); ++i) {
    const size_t k = (at + i) * channels + ch;
    if (k >= dst.size()) break;
    std::int32_t v = dst[k] + src[i];
    dst[k] = std::int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
  }
}

// Frequencies of the notes of a small scale, in Hz.
inline std::int32_t note_hz(int n) {
  static const std::int32_t kHz[] = {131, 147, 165, 175, 196, 220, 247, 262, 294, 330, 349, 392, 440, 494, 523, 587, 659, 698, 784};
  return kHz[n < 0 ? 0 : n > 18 ? 18 : n];
}

// A stereo music loop: an intro bar, then `bars` bars that loop. `melody` holds scale steps, one per
// beat (-1 rests); the bass plays the first step of each bar two octaves down.
inline std::vector<std::uint8_t> music(const std::vector<int>& melody, std::uint32_t beat_ms, Wave lead) {
  const std::uint32_t rate = 24000, beat = rate * beat_ms / 1000;
  const std::uint32_t beats = std::uint32_t(melody.size());
  const std::uint32_t intro = 4 * beat;
  Pcm pcm(size_t(intro + beats * beat) * 2, 0);
  // The intro: a rising triangle sweep on both sides.
  const Pcm rise = tone(Wave::Triangle, rate, intro, note_hz(0), note_hz(7), 6000, 200);
  mix_into(pcm, rise, 0, 2, 0);
  mix_into(pcm, rise, 0, 2, 1);
  for (std::uint32_t b = 0; b < beats; ++b) {
    const size_t at = intro + size_t(b) * beat;
    if (melody[b] >= 0) {
      const Pcm n = tone(lead, rate, beat, note_hz(melody[b] + 7), note_hz(melody[b] + 7), 5000, 120);
      mix_into(pcm, n, at, 2, 0);
      mix_into(pcm, tone(Wave::Triangle, rate, beat, note_hz(melody[b] + 7), note_hz(melody[b] + 7), 5000, 120), at, 2, 1);
    }
    if (b % 4 == 0) {
      const int root = melody[b] < 0 ? 0 : melody[b] % 7;
      const Pcm bass = tone(Wave::Triangle, rate, 4 * beat, note_hz(root) / 2, note_hz(root) / 2, 7000, 400);
      mix_into(pcm, bass, at, 2, 0);
      mix_into(pcm, bass, at, 2, 1);
    }
    if (b % 2 == 1) {
      const Pcm hat = tone(Wave::Noise, rate, beat / 6, 0, 0, 2000, 8, b + 7);
      mix_into(pcm, hat, at, 2, 1);
    }
  }
  const adxw::Loop loop{intro, intro + beats * beat};
  return adxw::encode(pcm, 2, rate, &loop);
}

inline std::vector<std::uint8_t> mono_adx(const Pcm& pcm) { return adxw::encode(pcm, 1, 24000); }

// A spoken-sounding burst for the navigation voices: a buzz whose pitch and loudness move in syllables.
inline Pcm voice(std::uint32_t syllables, std::int32_t pitch) {
  const std::uint32_t rate = 24000, syl = rate / 8;
  Pcm out(size_t(syllables) * syl, 0);
  for (std::uint32_t s = 0; s < syllables; ++s) {
    const std::int32_t f = pitch + std::int32_t((s * 37) % 60);
    mix_into(out, tone(Wave::Saw, rate, syl, f, f - 20, 9000 + 3000 * std::int32_t(s % 3), 300), size_t(s) * syl);
    mix_into(out, tone(Wave::Triangle, rate, syl, f * 3, f * 3, 4000, 300), size_t(s) * syl);
  }
  return out;
}

// Sound i of a bank: short blips, chirps, sweeps and noise bursts, 16 kHz, at most 80 ms.
inline bankw::Sound bank_sound(std::uint32_t set, std::uint32_t i) {
  const std::uint32_t rate = 16000;
  bankw::Sound s;
  s.rate = rate;
  const std::int32_t base = note_hz(int((i * 5 + set) % 12) + 7);
  switch (i % 4) {
    case 0:  // blip
      s.samples = tone(Wave::Square, rate, rate / 25, base, base, 6000, 16);
      break;
    case 1: {  // two-note chirp
      s.samples = tone(Wave::Triangle, rate, rate / 30, base, base, 9000, 16);
      const Pcm up = tone(Wave::Triangle, rate, rate / 30, base * 3 / 2, base * 3 / 2, 9000, 16);
      s.samples.insert(s.samples.end(), up.begin(), up.end());
      break;
    }
    case 2:  // falling sweep
      s.samples = tone(Wave::Saw, rate, rate / 16, base * 2, base / 2, 5000, 16);
      break;
    default:  // noise burst
      s.samples = tone(Wave::Noise, rate, rate / 20, 0, 0, 5000, 8, set * 131 + i);
      break;
  }
  s.pan = 40 + (i * 7) % 48;
  return s;
}

// The sample disc's sound files: volume path and bytes.
inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> f;
  // Music: the title and free movement (M46, also music 0, 15, 20, 40, 42, 45 and 47), the room (5),
  // the intermission (34) and music 1.
  f.emplace_back("SOUND/ADX/BGM/M46.ADX", music({0, 2, 4, 7, 4, 2, 0, -1, 3, 5, 7, 9, 7, 5, 4, -1}, 250, Wave::Square));
  f.emplace_back("SOUND/ADX/BGM/M05_KARI.ADX", music({4, -1, 2, 0, 1, -1, 2, 4, 5, 4, 2, -1, 0, 1, 2, -1}, 300, Wave::Triangle));
  f.emplace_back("SOUND/ADX/BGM/M34.ADX", music({7, 6, 5, 4, 5, -1, 3, 2, 1, 2, 3, 4, 2, -1, 0, -1}, 280, Wave::Saw));
  f.emplace_back("SOUND/ADX/BGM/M01.ADX", music({0, 4, 7, 11, 9, 7, 4, 2}, 200, Wave::Square));
  // The music collection's pieces (music 1, 7, 8, 10, 16, 19, 35, 36, 38, 41, 49 and 51; 36 is also
  // the mail-order shop's): a short phrase each.
  {
    const struct {
      const char* name;
      std::vector<int> notes;
      std::uint32_t ms;
      Wave wave;
    } pieces[] = {
        {"M07", {0, 2, 4, 5, 7, 5, 4, 2}, 240, Wave::Triangle}, {"M08", {7, 4, 0, 4, 7, 9, 7, -1}, 260, Wave::Square},
        {"M10", {0, 3, 7, 3, 0, -1, 5, -1}, 220, Wave::Saw},      {"M16", {9, 7, 9, 11, 9, 7, 5, 4}, 180, Wave::Square},
        {"M19", {0, 0, 3, 0, 5, 0, 3, -1}, 160, Wave::Saw},       {"M35", {4, 7, 11, 7, 4, 2, 0, -1}, 280, Wave::Triangle},
        {"M36", {0, 4, 7, 4, 5, 9, 7, -1}, 200, Wave::Square},    {"M38", {2, 5, 9, 5, 2, -1, 0, -1}, 300, Wave::Triangle},
        {"M41", {7, 5, 4, 2, 4, 5, 7, -1}, 240, Wave::Saw},       {"M49", {0, 7, 5, 4, 2, 4, 0, -1}, 320, Wave::Triangle},
        {"M51", {4, 4, 7, 4, 9, 7, 4, -1}, 200, Wave::Square},
    };
    for (const auto& p : pieces) {
      char name[40];
      std::snprintf(name, sizeof name, "SOUND/ADX/BGM/%s.ADX", p.name);
      f.emplace_back(name, music(p.notes, p.ms, p.wave));
    }
  }
  // Streamed effects: a bell (row 100), a whoosh for the free-movement zoom (row 542), a shutter (544).
  f.emplace_back("SOUND/ADX/SE1/04013.ADX", mono_adx(tone(Wave::Triangle, 24000, 9600, 880, 870, 14000, 48)));
  f.emplace_back("SOUND/ADX/SE1/30322.ADX", mono_adx(tone(Wave::Noise, 24000, 7200, 0, 0, 9000, 2400, 5)));
  f.emplace_back("SOUND/ADX/SE1/30324.ADX", mono_adx(tone(Wave::Square, 24000, 4800, 1200, 300, 8000, 24)));
  // The title's streamed effects (rows 391, 393 and 394) and the rose effect's (rows 416 and 437).
  f.emplace_back("SOUND/ADX/SE1/30171.ADX", mono_adx(tone(Wave::Triangle, 24000, 6000, 660, 990, 12000, 48)));
  f.emplace_back("SOUND/ADX/SE1/30173.ADX", mono_adx(tone(Wave::Saw, 24000, 7200, 400, 150, 9000, 96)));
  f.emplace_back("SOUND/ADX/SE1/30174.ADX", mono_adx(tone(Wave::Noise, 24000, 9600, 0, 0, 8000, 1200, 11)));
  f.emplace_back("SOUND/ADX/SE1/30196.ADX", mono_adx(tone(Wave::Triangle, 24000, 7200, 523, 1046, 10000, 240)));
  f.emplace_back("SOUND/ADX/SE1/30217.ADX", mono_adx(tone(Wave::Square, 24000, 4800, 880, 880, 7000, 48)));
  // The retro mini-game: its music (the title 54, the dungeon 58, battles 59, its scenes 55-57 and
  // 65-68) and the streamed effects of rows 101-113, which it plays besides row 100 (the text beeps
  // are rows 107-112: short square blips).
  f.emplace_back("SOUND/ADX/BGM/M54.ADX", music({0, 2, 4, 0, 7, -1, 4, -1, 5, 4, 2, 4, 0, -1, -1, -1}, 220, Wave::Square));
  f.emplace_back("SOUND/ADX/BGM/M55.ADX", music({4, 4, 5, 7, 7, 5, 4, 2, 0, 0, 2, 4, 4, -1, 2, -1}, 300, Wave::Triangle));
  f.emplace_back("SOUND/ADX/BGM/M56.ADX", music({7, -1, 5, -1, 4, -1, 2, -1, 0, 2, 4, 5, 4, -1, -1, -1}, 340, Wave::Triangle));
  f.emplace_back("SOUND/ADX/BGM/M57.ADX", music({2, 4, 2, 0, 2, 4, 5, -1, 4, 2, 4, 5, 7, -1, -1, -1}, 260, Wave::Square));
  f.emplace_back("SOUND/ADX/BGM/M58.ADX", music({0, -1, 0, 3, 2, -1, 1, -1, 0, -1, 0, 5, 4, -1, 2, -1}, 260, Wave::Saw));
  f.emplace_back("SOUND/ADX/BGM/M59.ADX", music({0, 0, 7, 0, 6, 0, 5, 4, 0, 0, 7, 0, 9, 7, 5, 4}, 150, Wave::Saw));
  f.emplace_back("SOUND/ADX/BGM/M65.ADX", music({0, 4, 7, 9, 7, 4, 0, -1}, 240, Wave::Square));
  f.emplace_back("SOUND/ADX/BGM/M66.ADX", music({9, 7, 5, 4, 2, 0, 2, -1}, 300, Wave::Triangle));
  f.emplace_back("SOUND/ADX/BGM/M67.ADX", music({0, 2, 0, -1, 3, 2, 0, -1}, 380, Wave::Saw));
  f.emplace_back("SOUND/ADX/BGM/M68.ADX", music({4, 5, 7, 9, 11, 9, 7, 5, 4, -1, 7, -1, 11, -1, -1, -1}, 200, Wave::Square));
  for (std::int32_t k = 1; k <= 13; ++k) {
    const std::int32_t hz = 300 + 60 * k;
    const bool beep = k >= 7 && k <= 12;
    const Wave w = beep ? Wave::Square : k % 3 == 0 ? Wave::Saw : k % 3 == 1 ? Wave::Square : Wave::Triangle;
    const Pcm pcm = beep ? tone(w, 24000, 960, hz * 2, hz * 2, 5000, 16)
                         : tone(w, 24000, 3600 + 240 * std::uint32_t(k), hz, k % 2 ? hz * 2 : hz / 2, 9000, 48);
    char name[32];
    std::snprintf(name, sizeof name, "SOUND/ADX/SE1/%05d.ADX", 4013 + k);
    f.emplace_back(name, mono_adx(pcm));
  }
  // The room's door as the player comes home (rows 1581 and 1582, one of the two at random): a short
  // knock of noise, and a chime falling a third.
  f.emplace_back("SOUND/ADX/SE2/40960.ADX", mono_adx(tone(Wave::Noise, 24000, 4800, 0, 0, 9000, 240, 2)));
  f.emplace_back("SOUND/ADX/SE2/40961.ADX", mono_adx(tone(Wave::Triangle, 24000, 9600, 784, 622, 10000, 96)));
  // The quest board's second sound as it closes: a short slide of paper back.
  f.emplace_back("SOUND/ADX/SE2/40981.ADX", mono_adx(tone(Wave::Noise, 24000, 4800, 0, 0, 6000, 480, 9)));
  // The quest board's stamp as it takes the quest: a low knock.
  f.emplace_back("SOUND/ADX/SE2/40962.ADX", mono_adx(tone(Wave::Triangle, 24000, 3600, 220, 160, 12000, 24)));
  // The guild site's music (37), which plays while the site is open from the room.
  f.emplace_back("SOUND/ADX/BGM/M37.ADX", music({0, 4, 7, 4, 5, 9, 7, -1}, 280, Wave::Square));
  // The guild's quest board opening to take a quest (row 1583): a short slide of paper.
  f.emplace_back("SOUND/ADX/SE2/40980.ADX", mono_adx(tone(Wave::Noise, 24000, 6000, 0, 0, 7000, 600, 7)));
  // The PDA's first ring melody (row 526), which a mail rings as it comes: a short rising pip.
  f.emplace_back("SOUND/ADX/SE1/30306.ADX", mono_adx(tone(Wave::Square, 24000, 2400, 1046, 1318, 6000, 24)));
  // Navigation voices 37 (an entry obtained) and 59 (mail), in the Japanese and English sets.
  f.emplace_back("SOUND/ADX/SE5/60037.ADX", mono_adx(voice(6, 180)));
  f.emplace_back("SOUND/ADX/SE5/60059.ADX", mono_adx(voice(5, 200)));
  f.emplace_back("SOUND/ADX/SE5/60137.ADX", mono_adx(voice(6, 150)));
  f.emplace_back("SOUND/ADX/SE5/60159.ADX", mono_adx(voice(5, 170)));
  // What the story's days play besides: the now-loading display's music (6), the ruins' music by day
  // and by night (22 and 21), the dungeon's streamed effects (rows of SE2 40970, 40971 and 40984) and
  // navigation voices 0, 36 and 58.
  f.emplace_back("SOUND/ADX/BGM/M06.ADX", music({0, 4, 2, 5, 4, 7, 5, -1}, 260, Wave::Triangle));
  f.emplace_back("SOUND/ADX/BGM/M21.ADX", music({0, -1, 3, -1, 2, 0, -1, -1, 5, -1, 3, 2, 0, -1, -1, -1}, 320, Wave::Triangle));
  f.emplace_back("SOUND/ADX/BGM/M22.ADX", music({0, 3, 5, 3, 7, 5, 3, -1, 2, 3, 5, 7, 5, 3, 0, -1}, 240, Wave::Saw));
  f.emplace_back("SOUND/ADX/SE2/40970.ADX", mono_adx(tone(Wave::Noise, 24000, 7200, 0, 0, 8000, 480, 3)));
  f.emplace_back("SOUND/ADX/SE2/40971.ADX", mono_adx(tone(Wave::Saw, 24000, 4800, 220, 110, 9000, 48)));
  f.emplace_back("SOUND/ADX/SE2/40984.ADX", mono_adx(tone(Wave::Triangle, 24000, 4800, 660, 440, 9000, 48)));
  f.emplace_back("SOUND/ADX/SE5/60000.ADX", mono_adx(voice(4, 160)));
  f.emplace_back("SOUND/ADX/SE5/60036.ADX", mono_adx(voice(5, 150)));
  f.emplace_back("SOUND/ADX/SE5/60058.ADX", mono_adx(voice(6, 190)));
  // Navigation voice 13.
  f.emplace_back("SOUND/ADX/SE5/60013.ADX", mono_adx(voice(5, 170)));
  // The item screens' streamed sounds: a sale's coins (row 1586), an alchemy's bubbling rise (1587),
  // a move between the bag and the room (1593) and one that touches the equipment (1594); and
  // navigation voice 26, said when an item cannot be used.
  f.emplace_back("SOUND/ADX/SE2/40965.ADX", mono_adx(tone(Wave::Square, 24000, 3600, 1568, 2093, 6000, 24)));
  f.emplace_back("SOUND/ADX/SE2/40966.ADX", mono_adx(tone(Wave::Triangle, 24000, 9600, 262, 784, 9000, 240)));
  f.emplace_back("SOUND/ADX/SE2/40972.ADX", mono_adx(tone(Wave::Noise, 24000, 3600, 0, 0, 6000, 360, 5)));
  f.emplace_back("SOUND/ADX/SE2/40973.ADX", mono_adx(tone(Wave::Saw, 24000, 4800, 330, 165, 8000, 48)));
  f.emplace_back("SOUND/ADX/SE5/60026.ADX", mono_adx(voice(4, 140)));
  // Navigation voices 6 and 31, which the afternoon visit asks for in its battle room.
  f.emplace_back("SOUND/ADX/SE5/60006.ADX", mono_adx(voice(4, 190)));
  f.emplace_back("SOUND/ADX/SE5/60031.ADX", mono_adx(voice(6, 160)));
  // The story's battle won with the gun: navigation voices 4 (the weapon page), 18 (a reload) and 9
  // (no enemy left), and the kind-0 enemy's voice as its weak point is hit (row 2407).
  f.emplace_back("SOUND/ADX/SE5/60004.ADX", mono_adx(voice(5, 160)));
  f.emplace_back("SOUND/ADX/SE5/60018.ADX", mono_adx(voice(4, 170)));
  f.emplace_back("SOUND/ADX/SE5/60009.ADX", mono_adx(voice(6, 180)));
  f.emplace_back("SOUND/ADX/SE4/52531.ADX", mono_adx(tone(Wave::Saw, 24000, 4800, 180, 90, 9000, 48)));
  // Banks: sets 2-4 (start-up, slots 0-2), 5 (the mini-game's, slot 2), 8-10 (the first day's gun,
  // sword and bomb, slots 4-6) and 15 (the title, slot 4), 33 sounds each as the sound table's slots
  // hold them; sets 6 and 7 (SE05 and SE06) are the battle's.
  for (auto [set, name] : {std::pair{2u, "SE01"}, {3u, "SE02"}, {4u, "SE03"}, {5u, "SE04"}, {6u, "SE05"}, {7u, "SE06"},
                           {8u, "SE08_01"}, {9u, "SE08_02"}, {10u, "SE08_03"}, {15u, "SE08_08"}}) {
    std::vector<bankw::Sound> sounds;
    for (std::uint32_t i = 0; i < 33; ++i) sounds.push_back(bank_sound(set, i));
    bankw::Bank b;
    std::string why;
    if (!bankw::write(sounds, &b, &why)) return {};
    f.emplace_back(std::string("SOUND/") + name + ".HD", std::move(b.hd));
    f.emplace_back(std::string("SOUND/") + name + ".BD", std::move(b.bd));
  }
  return f;
}

// Writes the files that differ from what the folder holds. False, with the reason on stderr, on failure.
inline bool write(const std::filesystem::path& out) {
  const auto all = files();
  if (all.empty()) {
    std::fprintf(stderr, "mkdisc: the sample sounds cannot be written\n");
    return false;
  }
  for (const auto& [vpath, bytes] : all)
    if (!disc_out::put(out, vpath, bytes)) return false;
  return true;
}

}  // namespace sound_disc

// Mixing one field (800.8 samples at 48 kHz) with 4 streams and 16 bank voices sounding: the
// streams are the sample disc's music (stereo, 24 kHz) and a 48 kHz stereo loop, the voices loop
// sounds of a bank. A field is 16.7 ms; the goal is under 2 % of it (334 µs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "adx/adx_writer.h"
#include "bank/bank_writer.h"
#include "platform/adx/adxt.h"
#include "platform/disc/adxf.h"
#include "platform/disc/disc.h"
#include "platform/disc/rofs.h"
#include "platform/sif/sif.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sk.h"
#include "sound/sound_disc.h"

namespace {

// Times snd_mix_field() alone, on a Scene built once. Its constructor writes the stream files to a
// temporary folder, mounts that as the disc, starts four looping players, then loads a bank and
// starts sixteen voices on it. The files must exist and the volume must be named before a player
// opens a "VOL:" name. The work areas are static because the players go on using them after the
// constructor returns.
u8 g_work[4][256];

struct Scene {
  Scene() {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char tmpl[] = "/tmp/vost-bench-sound-XXXXXX";
    dir = mkdtemp(tmpl);
    for (const auto& [path, bytes] : sound_disc::files())
      if (path.rfind("SOUND/ADX/BGM/", 0) == 0) put(std::filesystem::path(path).filename().string(), bytes);
    std::vector<s16> loop48(48000 * 2 * 2);
    // A rising ramp from -10000 that wraps below 10000: i = 206 gives 9982, i = 207 gives -9921.
    for (size_t i = 0; i < loop48.size(); ++i) loop48[i] = s16((i * 97) % 20000 - 10000);
    // Loop points count samples per channel: 192,000 interleaved values are 96,000 stereo samples,
    // so the whole two seconds repeat.
    const adxw::Loop lp{0, 96000};
    put("L48.ADX", adxw::encode(loop48, 2, 48000, &lp));
    disc_set_root(dir.c_str());
    ROFS_Init(5, 1, 785, nullptr);
    ADXF_SetupRofs(nullptr);
    ADXF_AddRofsVol("VOL", "CDV:/VOST/datat.cvm", nullptr);
    snd_mixer_reset();
    adxt_reset();
    snd_add_source(adxt_mix);
    const char* names[4] = {"VOL:M46.ADX", "VOL:M34.ADX", "VOL:M05_KARI.ADX", "VOL:L48.ADX"};
    for (int i = 0; i < 4; ++i) {
      ADXT a = ADXT_Create(2, g_work[i], sizeof g_work[i]);
      ADXT_StartFname(a, names[i]);
      ADXT_SetLpFlg(a, 1);
      ADXT_SetOutVol(a, -60);
    }
    // Sixteen voices on looping bank sounds.
    sceSkInit(0);
    sceSpu2MemInit(nullptr, 8, 1);
    std::vector<bankw::Sound> sounds;
    for (u32 i = 0; i < 16; ++i) {
      bankw::Sound s = sound_disc::bank_sound(2, i);
      // Looping from the start keeps a voice from running out, however many fields are mixed.
      s.loop_start = 0;
      sounds.push_back(s);
    }
    bankw::Bank b;
    std::string why;
    if (!bankw::write(sounds, &b, &why)) std::abort();
    iop_sysmem_reset();
    // The bank is split: its header goes to IOP memory and its sample data to SPU2 memory, and the
    // first bind below takes both addresses and sizes.
    const u32 hd = sceSifAllocSysMemory(1, u32(b.hd.size()), 0);
    std::memcpy(iop_memory(hd, u32(b.hd.size())), b.hd.data(), b.hd.size());
    const u32 spu2 = u32(sceSpu2MemAllocate(u32(b.bd.size())));
    std::memcpy(spu2_memory(spu2, u32(b.bd.size())), b.bd.data(), b.bd.size());
    const s32 synth = sceSkSsHSYNTH_Bind(3, -1, hd, u32(b.hd.size()), spu2, u32(b.bd.size()));
    const s32 port = sceSkSsHSYNTH_Bind(5, -1, u32(synth), 0);
    const s32 msin = sceSkSsMSIN_Bind(0, -1, 0, 0);
    sceSkSsMSIN_Bind(5, port, msin);
    for (s32 v = 0; v < 16; ++v) sceSkSsMSIN_Control(port, 17, v, 0, v, 0, 60, 100, 64);
    snd_mix_field();  // the players leave their preparation
  }
  ~Scene() { std::filesystem::remove_all(dir); }
  // Needs dir to be set already; a file of the same name is overwritten.
  void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream o(std::filesystem::path(dir) / name, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  std::string dir;
};

void BM_MixField4Streams16Voices(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; later calls carry on with the same streams and voices.
  static Scene scene;
  for (auto _ : state) benchmark::DoNotOptimize(snd_mix_field());
  s32 playing = 0;
  for (s32 v = 0; v < SK_VOICES; ++v) playing += sk_voice_state(v, nullptr, nullptr);
  state.counters["streams"] = adxt_player_count();
  state.counters["voices"] = playing;
  // The inverted rate gives seconds per field divided by one percent of a field: 334 µs / 166.833
  // µs is about 2.0.
  state.counters["share_of_field_%"] =
      benchmark::Counter(0.0166833 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixField4Streams16Voices)->Unit(benchmark::kMicrosecond);

}  // namespace

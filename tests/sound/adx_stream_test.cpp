// The ADX decoder against an independent one (the ffmpeg command, when installed), loop playback,
// and streams that are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/adx/adx_stream.h"
#include "sound_fixture.h"

namespace {

using Bytes8 = std::vector<std::uint8_t>;

// The shell returns a non-zero status when it cannot find the command, so a missing ffmpeg reads
// as false.
bool have_ffmpeg() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

// The process id keeps test processes that run at the same time from sharing files. Within one
// process the same name gives the same path, and a later write replaces the earlier one.
std::string temp_path(const char* name) {
  return (std::filesystem::path(::testing::TempDir()) / (std::to_string(getpid()) + "-" + name)).string();
}
void write_bytes(const std::string& p, const void* data, size_t n) {
  std::ofstream o(p, std::ios::binary | std::ios::trunc);
  o.write(static_cast<const char*>(data), std::streamsize(n));
}
Bytes8 read_bytes(const std::string& p) {
  std::ifstream i(p, std::ios::binary);
  return Bytes8(std::istreambuf_iterator<char>(i), {});
}

// ffmpeg's decoding of a stream, interleaved.
std::vector<s16> ffmpeg_decode(const Bytes8& adx) {
  const std::string in = temp_path("ff.adx"), out = temp_path("ff.raw");
  write_bytes(in, adx.data(), adx.size());
  const std::string cmd = "ffmpeg -v error -y -i " + in + " -f s16le -acodec pcm_s16le " + out;
  // A failed run does not stop the test here; with no output file the result is empty, and the
  // size checks of the callers catch it.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const Bytes8 raw = read_bytes(out);
  std::vector<s16> pcm(raw.size() / 2);
  // Joins two bytes, low one first, whatever the byte order of the host: 00 80 becomes 0x8000,
  // which is -32768.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = s16(u16(raw[2 * i] | raw[2 * i + 1] << 8));
  std::remove(in.c_str());
  std::remove(out.c_str());
  return pcm;
}

// Fills the caller's header and returns interleaved samples. The buffer holds whole blocks, so it
// can be longer than the sample count in the header.
std::vector<s16> our_decode(const Bytes8& adx, AdxHeader* h) {
  EXPECT_EQ(adx_read_header(adx.data(), adx.size(), h), ADX_OK);
  std::vector<s16> pcm(size_t(h->frames) * ADX_BLOCK_SAMPLES * h->channels);
  adx_decode_all(adx.data(), *h, pcm.data());
  return pcm;
}

TEST(AdxDecoder, AgreesWithFfmpegOnTheSampleDiscsStreams) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed: the comparison with an independent decoder is skipped";
  int streams = 0;
  for (const auto& [path, bytes] : sample_sounds()) {
    if (path.find(".ADX") == std::string::npos) continue;
    AdxHeader h;
    const std::vector<s16> ours = our_decode(bytes, &h);
    const std::vector<s16> theirs = ffmpeg_decode(bytes);
    ASSERT_EQ(ours.size(), theirs.size()) << path;
    EXPECT_TRUE(ours == theirs) << path;
    ++streams;
  }
  // Keeps the test from passing when the path filter matches few streams or none.
  EXPECT_GE(streams, 8);
}

TEST(AdxDecoder, AgreesWithFfmpegOnStreamsFfmpegEncodes) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed: the comparison with an independent decoder is skipped";
  // The 30001 samples do not fill a whole number of 32-sample blocks, so this case also covers a
  // last block that is only partly used.
  struct Case {
    u32 channels, rate, samples;
  } cases[] = {{1, 22050, 20000}, {2, 48000, 30001}, {2, 32000, 4096}};
  for (const Case& c : cases) {
    // A chirp on the left, noise on the right, with full-scale peaks so that clipping is exercised.
    std::vector<s16> pcm(size_t(c.samples) * c.channels);
    u32 lcg = 7;
    for (u32 i = 0; i < c.samples; ++i) {
      // The square wave's period starts at 8 samples and grows by one every 500: samples 0 to 499
      // use 8, samples 500 to 999 use 9.
      const u32 period = 8 + (i / 500) % 64;
      pcm[size_t(i) * c.channels] = (i % period) < period / 2 ? 32767 : -32768;
      // The seed is fixed, so each run codes the same noise. The product wraps at 32 bits, and the
      // upper half is used because the low bits of such a generator repeat after short periods.
      lcg = lcg * 1664525u + 1013904223u;
      if (c.channels == 2) pcm[size_t(i) * 2 + 1] = s16(s32(lcg >> 16) - 32768);
    }
    const std::string raw = temp_path("in.raw"), adx = temp_path("enc.adx");
    write_bytes(raw, pcm.data(), pcm.size() * 2);
    // Raw samples carry no header, so format, rate and channel count must stand before -i to
    // describe the input.
    const std::string cmd = "ffmpeg -v error -y -f s16le -ar " + std::to_string(c.rate) + " -ac " +
                            std::to_string(c.channels) + " -i " + raw + " -c:a adpcm_adx " + adx;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Bytes8 file = read_bytes(adx);
    AdxHeader h;
    const std::vector<s16> ours = our_decode(file, &h);
    EXPECT_EQ(h.channels, c.channels);
    EXPECT_EQ(h.rate, c.rate);
    // The count may exceed what went in, since the format codes whole blocks.
    EXPECT_GE(h.samples, c.samples);
    const std::vector<s16> theirs = ffmpeg_decode(file);
    ASSERT_EQ(ours.size(), theirs.size()) << c.rate;
    EXPECT_TRUE(ours == theirs) << c.rate;
    std::remove(raw.c_str());
    std::remove(adx.c_str());
  }
}

// A player with the loop flag plays the file to its loop end, then the loop again and again:
// the same samples as a straight decode of [0, end) followed by [start, end).
TEST_F(SoundTest, APlayerLoopsBetweenItsLoopPointsSampleForSample) {
  const Bytes8& file = sample_sound("SOUND/ADX/BGM/M46.ADX");
  AdxHeader h;
  const std::vector<s16> all = our_decode(file, &h);
  ASSERT_TRUE(h.loop);
  // The comparison below expects each stream sample exactly twice, which holds only at half the
  // output rate.
  ASSERT_EQ(h.rate, SND_RATE / 2);
  if (have_ffmpeg()) {
    EXPECT_TRUE(all == ffmpeg_decode(file));
  }
  ADXT a = ADXT_Create(2, h_snd_adx_work[0], SND_ADX_WORK_STEREO);
  H_ADXT_StartFname(a, "sound\\adx\\bgm\\M46.adx");
  // Set before the first field is mixed. The loop below then mixes enough for the opening up to
  // the loop end and two more passes, times two output frames per sample and two channels.
  ADXT_SetLpFlg(a, 1);
  while (out.size() < size_t(2) * 2 * (h.loop_end + 2 * (h.loop_end - h.loop_start))) snd_mix_field();
  // At 24 kHz each of the stream's samples fills two output samples.
  u32 src = 0;
  // Here j counts stereo output frames and src the stream's samples. The bound on j + 1 keeps the
  // read of the second copy, out[2 * j + 2], inside the buffer.
  for (size_t j = 0; j + 1 < out.size() / 2; j += 2, ++src) {
    // The loop end is exclusive: the sample at loop_end is not heard, and the one at loop_start
    // follows loop_end - 1 directly.
    if (src == h.loop_end) src = h.loop_start;
    ASSERT_EQ(out[2 * j], all[2 * src]) << j;
    ASSERT_EQ(out[2 * j + 1], all[2 * src + 1]) << j;
    ASSERT_EQ(out[2 * j + 2], all[2 * src]) << j;
  }
  EXPECT_EQ(ADXT_GetStat(a), ADXT_STAT_PLAYING);
  ADXT_Destroy(a);
}

TEST(AdxHeaderCheck, DamagedStreamsAreRefusedWithoutReadingPastThem) {
  const adxw::Loop loop{32, 600};
  // 640 mono samples make 20 blocks of 32.
  const Bytes8 good = adxw::encode(std::vector<s16>(640, 1000), 1, 24000, &loop);
  AdxHeader h;
  ASSERT_EQ(adx_read_header(good.data(), good.size(), &h), ADX_OK);
  EXPECT_EQ(h.samples, 640u);
  EXPECT_EQ(h.loop_start, 32u);
  EXPECT_EQ(h.loop_end, 600u);
  struct Case {
    const char* name;
    size_t at;
    u8 value;
    // Bytes left after the cut; 0 leaves the length alone. The cut rows write 0x80 over the first
    // byte, which already has that value, so only the cut matters. 0x40 + 18 * 10 keeps the header
    // and 10 of the 20 blocks.
    size_t keep;
    AdxError want;
  } cases[] = {
      {"magic", 0, 0x00, 0, ADX_ERR_MAGIC},
      {"offset past the file", 2, 0xFF, 0, ADX_ERR_SIGNATURE},
      {"signature", 0x3A, '[', 0, ADX_ERR_SIGNATURE},
      {"encoding", 4, 2, 0, ADX_ERR_ENCODING},
      {"block size", 5, 16, 0, ADX_ERR_ENCODING},
      {"encrypted", 0x13, 8, 0, ADX_ERR_ENCODING},
      {"three channels", 7, 3, 0, ADX_ERR_CHANNELS},
      {"no channels", 7, 0, 0, ADX_ERR_CHANNELS},
      {"rate 0", 8, 0, 0, ADX_ERR_RATE},  // with the next three bytes cleared below
      {"counts more samples", 0x0E, 0x10, 0, ADX_ERR_TRUNCATED},
      {"loop end past the samples", 0x26, 0x10, 0, ADX_ERR_LOOP},
      {"loop start after its end", 0x1E, 0x10, 0, ADX_ERR_LOOP},
      {"cut in its frames", 0, 0x80, 0x40 + 18 * 10, ADX_ERR_TRUNCATED},
      {"cut in its header", 0, 0x80, 0x13, ADX_ERR_SHORT},
      {"cut before its signature", 0, 0x80, 0x30, ADX_ERR_SIGNATURE},
  };
  // The counts are big-endian, so 0x10 in their second-lowest byte makes them too large: 640
  // samples (0x0280) become 4224 (0x1080), the loop end 600 becomes 4184 and the loop start 32
  // becomes 4128.
  for (const Case& c : cases) {
    Bytes8 f = good;
    f[c.at] = c.value;
    // The rate takes four bytes, and clearing the first alone would leave 24000 (0x5DC0) as it is.
    if (std::string(c.name) == "rate 0") f[9] = f[10] = f[11] = 0;
    if (c.keep) f.resize(c.keep);
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<u8> exact(f.begin(), f.end());
    EXPECT_EQ(adx_read_header(exact.data(), exact.size(), &h), c.want) << c.name;
  }
}

TEST_F(SoundTest, ADamagedStreamOnTheDiscIsRefusedWithOneLineAndPlaysSilence) {
  Bytes8 f = sample_sound("SOUND/ADX/SE1/04013.ADX");
  f.resize(f.size() / 2);
  disc.put("SOUND/ADX/SE1/04013.ADX", f);
  // Only the request is captured, so the message must come during ReqSe itself, and the exact
  // comparison rules out a second line.
  testing::internal::CaptureStderr();
  ReqSe(100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: sound: VOL:\\SOUND\\ADX\\SE1\\04013.ADX: damaged stream: the data ends before the samples its header "
            "counts\n");
  EXPECT_EQ(ChkSe(100), 1);
  frames(5);
  EXPECT_EQ(peak(), 0);
}

TEST(SoundMixer, FieldsCarryTheFractionOfASample) {
  snd_mixer_reset();
  u64 total = 0;
  for (u64 f = 0; f < 5; ++f) {
    // At 48000 samples per second a field of 1001/60000 seconds lasts 800.8 samples. Five fields
    // give 4004, as four of 801 and one of 800.
    const u32 n = snd_field_frames(f);
    EXPECT_TRUE(n == 800 || n == 801) << f;
    total += n;
  }
  EXPECT_EQ(total, 4004u);
  // An hour of fields gives the samples of an hour at 59.94 fields per second, none lost or doubled.
  u64 hour = 0;
  const u64 fields = 215780;  // about an hour, in whole groups of five
  for (u64 f = 0; f < fields; ++f) hour += snd_field_frames(f);
  EXPECT_EQ(hour, fields / 5 * 4004);
  EXPECT_EQ(snd_level_gain(0), 32768);
  // Levels are in tenths of a decibel and 32768 is full gain. At -99.9 dB the factor would be
  // about 0.33, which is 0 as a whole number.
  EXPECT_EQ(snd_level_gain(-999), 0);
  EXPECT_EQ(snd_level_gain(-2000), 0);
  EXPECT_EQ(snd_level_gain(-60), 16423);  // -6 dB: half the amplitude
}

}  // namespace

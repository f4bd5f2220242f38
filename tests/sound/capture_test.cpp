// A short scripted sequence of music, a bank sound, an effect stream, a fade and a voice, captured
// through the WAV writer: the file is compared with a stored hash, so that any change to what is
// heard (decoder, mixer, volumes, timing) shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "host/audio.h"
#include "sound_fixture.h"

namespace {

u64 fnv1a(const std::vector<u8>& b) {
  u64 h = 0xcbf29ce484222325ull;
  for (u8 c : b) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

TEST_F(SoundTest, AScriptedSequenceSoundsTheSameEveryTime) {
  load_banks({{0, 2}, {1, 3}});
  set_volumes(6, 6);
  out.clear();
  ReqBgm(0);
  frames(30);
  ReqSe(0);
  frames(10);
  ReqSe(40);
  ReqSe(100);
  frames(20);
  FadeInBgm(5, 20);
  frames(30);
  ReqVoiceNaviSe(37);
  frames(30);
  StopBgm();
  frames(70);
  ASSERT_EQ(out.size(), size_t(2) * (190 / 5 * 4004));

  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-capture.wav";
  std::string error;
  ASSERT_TRUE(host_wav_open(path.c_str(), &error)) << error;
  ASSERT_TRUE(host_wav_append(out.data(), u32(out.size() / 2)));
  ASSERT_TRUE(host_wav_close());
  std::ifstream in(path, std::ios::binary);
  const std::vector<u8> wav((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  ASSERT_EQ(wav.size(), 44 + out.size() * 2);
  // Not silent: the music and the effects are heard.
  EXPECT_GT(peak(), 4000);
  size_t loud = 0;
  for (s16 s : out) loud += s > 500 || s < -500;
  EXPECT_GT(loud, out.size() / 4);
  EXPECT_EQ(fnv1a(wav), 0x572146c04afe126cull) << std::hex << fnv1a(wav);
}

}  // namespace

// The program's sound written headless: the same run gives the same WAV file, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> run_wav(const std::string& name) {
  const std::string wav = ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
  const std::string cmd = std::string(VOST_BINARY_DIR) + "/vost --headless --frames 600 --disc " + VOST_BINARY_DIR +
                          "/disc --wav " + wav + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream in(wav, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(wav.c_str());
  return bytes;
}

TEST(VostWav, TwoHeadlessRunsWriteTheSameWav) {
  const std::vector<unsigned char> a = run_wav("a.wav"), b = run_wav("b.wav");
  ASSERT_GT(a.size(), 44u);
  EXPECT_EQ(std::string(a.begin(), a.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(a.begin() + 8, a.begin() + 16), "WAVEfmt ");
  // 48 kHz, 16-bit stereo: 800.8 frames of 4 bytes for each field of the run.
  const size_t frames = (a.size() - 44) / 4;
  EXPECT_NEAR(double(frames), 599 * 800.8, 2.0);
  EXPECT_TRUE(a == b);
}

TEST(VostWav, AWavThatCannotBeWrittenStopsTheRunAtOnce) {
  const std::string cmd = std::string(VOST_BINARY_DIR) + "/vost --headless --frames 5 --wav /nonexistent/x.wav 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 1);
  EXPECT_EQ(out, "vost: cannot write /nonexistent/x.wav\n");
}

}  // namespace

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

// The debug menu opened by R1 at start-up; UP takes its cursor to EXIT and CIRCLE chooses it: the run
// ends by itself with status 1, and the WAV it wrote is whole (its sizes match the file).
TEST(VostWav, TheDebugMenusExitEndsTheRunWithStatusOneAndAWholeWav) {
  const std::string base = ::testing::TempDir() + std::to_string(getpid()) + "-exit";
  const std::string pad = base + ".pad", wav = base + ".wav";
  std::ofstream(pad) << "0 R1\n70 -\n100 UP\n102 -\n104 CIRCLE\n106 -\n";
  const std::string cmd = std::string(VOST_BINARY_DIR) + "/vost --headless --frames 3000 --disc " + VOST_BINARY_DIR +
                          "/disc --input " + pad + " --wav " + wav + " > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << cmd;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(wav, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  std::remove(wav.c_str());
  std::remove(pad.c_str());
  ASSERT_GT(b.size(), 44u);
  auto le32 = [&](size_t at) { return unsigned(b[at]) | unsigned(b[at + 1]) << 8 | unsigned(b[at + 2]) << 16 | unsigned(b[at + 3]) << 24; };
  EXPECT_EQ(le32(4), b.size() - 8);
  EXPECT_EQ(le32(40), b.size() - 44);
  // It ended a few frames after the choice, long before the frame limit.
  const double frames = double(b.size() - 44) / 4 / 800.8;
  EXPECT_GT(frames, 100.0);
  EXPECT_LT(frames, 120.0);
}

}  // namespace

/*
 * Drives the pad layer frame by frame against a simulated host pad and checks what lands in
 * pADiNFO. A test sets the host state, then calls HH_PadControl, which takes it in and updates
 * buttons, folded stick directions and motor levels for that frame. A pad needs a few frames of
 * detection before it gives data, so tests that want data right away call connect() first. The
 * script tests turn text into frame-stamped events, and the last test plays such events through
 * the same path, timed by the vertical blank count.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/hh_pad.h"
#include "platform/kernel/kernel.h"
#include "platform/pad/pad.h"
#include "platform/pad/pad_script.h"
#include "state/vost_dat.h"

namespace {

// The tests change the host pad's kind, connection and state, which live outside the fixture, so
// the host is reset both before and after each one.
class PadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pad_host_reset();
    Init_StBuff();
    HH_PadInit();
  }
  void TearDown() override { pad_host_reset(); }

  // Runs frames until controller 0 is ready and reads data.
  void connect() {
    // The limit of 10 frames turns a pad that never gets ready into a failure instead of an
    // endless loop. A failed ASSERT leaves only this helper, not the test that called it.
    for (int i = 0; i < 10 && pADiNFO[0].portState != 5; ++i) HH_PadControl();
    ASSERT_EQ(pADiNFO[0].portState, 5);
    HH_PadControl();
  }
  void frame(u16 buttons, u8 lx = 128, u8 ly = 128, u8 rx = 128, u8 ry = 128) {
    // The state goes in before the step, so the values given here are the ones this frame reports;
    // 128 is a centred stick axis.
    pad_host_set_state(0, buttons, lx, ly, rx, ry);
    HH_PadControl();
  }
};

TEST_F(PadTest, DetectionThenData) {
  pad_host_set_state(0, PAD_CIRCLE, 128, 128, 128, 128);
  HH_PadControl();
  EXPECT_EQ(pADiNFO[0].held, 0);  // not ready yet
  EXPECT_EQ(pADiNFO[0].reqMode, 3);
  // Starts at 1 for the step already made above, so the limit of 5 below counts from the first
  // frame.
  int frames = 1;
  while (pADiNFO[0].held == 0 && frames < 10) {
    HH_PadControl();
    ++frames;
  }
  EXPECT_EQ(pADiNFO[0].held, PAD_CIRCLE);
  EXPECT_EQ(pADiNFO[0].portState, 5);
  EXPECT_EQ(pADiNFO[0].mode, 3);
  EXPECT_LE(frames, 5);
}

TEST_F(PadTest, HeldPressedAndRepeat) {
  connect();
  // An empty frame first, so that the buttons of the next one count as newly pressed.
  frame(0);
  frame(PAD_UP | PAD_SELECT | PAD_START | PAD_L3 | PAD_R3);
  EXPECT_EQ(pADiNFO[0].held, PAD_UP | PAD_SELECT | PAD_START | PAD_L3 | PAD_R3);
  EXPECT_EQ(pADiNFO[0].pressed, PAD_UP | PAD_SELECT | PAD_START | PAD_L3 | PAD_R3);
  EXPECT_EQ(pADiNFO[0].repeat, PAD_UP | PAD_SELECT | PAD_START | PAD_L3 | PAD_R3);
  std::string got;
  // f counts the frames after the press. The press itself gives a repeat, the next comes 20 frames
  // later and then one comes each 5 frames: 20, 25, 30, 35, 40.
  for (int f = 1; f <= 40; ++f) {
    frame(PAD_UP | PAD_SELECT | PAD_START | PAD_L3 | PAD_R3);
    EXPECT_EQ(pADiNFO[0].pressed, 0);
    if (pADiNFO[0].repeat) {
      EXPECT_EQ(pADiNFO[0].repeat, PAD_UP) << f;  // the four never repeat
      got += std::to_string(f) + " ";
    }
  }
  EXPECT_EQ(got, "20 25 30 35 40 ");
  // Releasing and pressing again restarts the delay.
  frame(0);
  frame(PAD_UP);
  EXPECT_EQ(pADiNFO[0].repeat, PAD_UP);
  // These are the 19 silent frames after the new press; the step after the loop is the 20th and
  // repeats again.
  for (int f = 1; f < 20; ++f) {
    frame(PAD_UP);
    EXPECT_EQ(pADiNFO[0].repeat, 0) << f;
  }
  frame(PAD_UP);
  EXPECT_EQ(pADiNFO[0].repeat, PAD_UP);
}

TEST_F(PadTest, AllTwelveRepeatButtons) {
  connect();
  const u16 twelve = PAD_UP | PAD_DOWN | PAD_LEFT | PAD_RIGHT | PAD_L1 | PAD_L2 | PAD_R1 | PAD_R2 | PAD_CIRCLE |
                     PAD_CROSS | PAD_TRIANGLE | PAD_SQUARE;
  frame(0);
  frame(twelve);
  for (int f = 1; f < 20; ++f) frame(twelve);
  frame(twelve);
  EXPECT_EQ(pADiNFO[0].repeat, twelve);
}

TEST_F(PadTest, StickFolding) {
  connect();
  frame(0, 0, 0);
  EXPECT_EQ(pADiNFO[0].held, 0);
  EXPECT_EQ(pADiNFO[0].foldHeld, PAD_UP | PAD_LEFT);
  EXPECT_EQ(pADiNFO[0].foldPressed, PAD_UP | PAD_LEFT);
  // The dead zone runs from 91 to 165, which is 37 either side of 128, and both ends still fold to
  // nothing. 90 and 166 are the first values that give a direction. The left stick folds to
  // direction buttons, the right one to face buttons, and both can contribute at once.
  struct Case {
    u8 lx, ly, rx, ry;
    u16 fold;
  } cases[] = {
      {165, 128, 128, 128, 0},           {166, 128, 128, 128, PAD_RIGHT}, {91, 128, 128, 128, 0},
      {90, 128, 128, 128, PAD_LEFT},     {128, 166, 128, 128, PAD_DOWN},  {128, 90, 128, 128, PAD_UP},
      {128, 128, 166, 128, PAD_CIRCLE},  {128, 128, 90, 128, PAD_SQUARE}, {128, 128, 128, 166, PAD_CROSS},
      {128, 128, 128, 90, PAD_TRIANGLE}, {255, 255, 0, 0, PAD_RIGHT | PAD_DOWN | PAD_SQUARE | PAD_TRIANGLE},
  };
  for (const Case& c : cases) {
    frame(0, c.lx, c.ly, c.rx, c.ry);
    EXPECT_EQ(pADiNFO[0].foldHeld, c.fold) << int(c.lx) << "," << int(c.ly) << "," << int(c.rx) << "," << int(c.ry);
    // Folding leaves the raw axis values as they were, even inside the dead zone.
    EXPECT_EQ(pADiNFO[0].lx, c.lx);
    EXPECT_EQ(pADiNFO[0].ry, c.ry);
  }
  // The pad's own direction buttons are not folded; its face buttons are.
  frame(PAD_UP | PAD_CIRCLE | PAD_L1);
  EXPECT_EQ(pADiNFO[0].foldHeld, PAD_CIRCLE);
  EXPECT_EQ(pADiNFO[0].foldPressed, PAD_CIRCLE);
  // The same buttons a second time: still held, but no longer a new press in the folded set.
  frame(PAD_UP | PAD_CIRCLE | PAD_L1);
  EXPECT_EQ(pADiNFO[0].foldPressed, 0);
}

TEST_F(PadTest, DigitalPad) {
  // Chosen before connect(), so that detection already meets the digital kind.
  pad_host_set_kind(0, PAD_KIND_DIGITAL);
  connect();
  // The extreme stick values must not come through: the axes read as centred, and only CROSS
  // reaches the folded set.
  frame(PAD_CROSS | PAD_DOWN, 0, 0, 255, 255);
  EXPECT_EQ(pADiNFO[0].held, PAD_CROSS | PAD_DOWN);
  EXPECT_EQ(pADiNFO[0].lx, 128);
  EXPECT_EQ(pADiNFO[0].ry, 128);
  EXPECT_EQ(pADiNFO[0].foldHeld, PAD_CROSS);
}

TEST_F(PadTest, DisconnectedPad) {
  connect();
  // Off-centre sticks make the return to 128 after unplugging visible. The host keeps this state,
  // which is why CIRCLE comes back on reconnection.
  frame(PAD_CIRCLE, 10, 20, 30, 40);
  EXPECT_EQ(pADiNFO[0].held, PAD_CIRCLE);
  pad_host_set_connected(0, false);
  HH_PadControl();
  EXPECT_EQ(pADiNFO[0].portState, 0);
  EXPECT_EQ(pADiNFO[0].held, 0);
  EXPECT_EQ(pADiNFO[0].pressed, 0);
  EXPECT_EQ(pADiNFO[0].lx, 128);
  EXPECT_EQ(pADiNFO[0].ly, 128);
  EXPECT_EQ(pADiNFO[0].foldHeld, 0);
  for (int i = 0; i < 5; ++i) HH_PadControl();
  EXPECT_EQ(pADiNFO[0].portState, 0);
  // Plugged in again: detection and set-up run again, and the held button counts as newly pressed.
  pad_host_set_connected(0, true);
  int frames = 0;
  while (pADiNFO[0].held == 0 && frames < 10) {
    HH_PadControl();
    ++frames;
  }
  EXPECT_EQ(pADiNFO[0].held, PAD_CIRCLE);
  EXPECT_EQ(pADiNFO[0].pressed, PAD_CIRCLE);
}

TEST_F(PadTest, SecondControllerIsMuted) {
  connect();
  // Port 1 gets buttons and fully deflected sticks. It still reaches the ready state 5, but its
  // entry must look like an untouched pad.
  pad_host_set_state(1, PAD_CIRCLE | PAD_UP, 0, 0, 0, 0);
  for (int i = 0; i < 6; ++i) HH_PadControl();
  EXPECT_EQ(pADiNFO[1].portState, 5);
  EXPECT_EQ(pADiNFO[1].held, 0);
  EXPECT_EQ(pADiNFO[1].pressed, 0);
  EXPECT_EQ(pADiNFO[1].foldHeld, 0);
  EXPECT_EQ(pADiNFO[1].lx, 128);
  EXPECT_EQ(pADiNFO[1].rx, 128);
}

TEST_F(PadTest, VibrationPattern) {
  connect();
  const u16 depth = 200;
  EXPECT_EQ(h_req_pad_act(10, depth, 2, 1), 1);
  std::vector<u16> seen;
  for (int f = 0; f < 12; ++f) {
    HH_PadControl();
    seen.push_back(pADiNFO[0].motor0);
    EXPECT_EQ(pADiNFO[0].motor0, pADiNFO[0].motor1);
  }
  // Three frames on and two off, twice over, fill the 10 frames requested; the last two frames
  // show that the motors then stay off.
  const std::vector<u16> want = {depth, depth, depth, 0, 0, depth, depth, depth, 0, 0, 0, 0};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(pad_act_mode, 1);
  // Each change reached the pad in the frame after it was made.
  const auto& trace = pad_vibration_trace();
  // The pattern changes level four times: on, off, on, off. Counting back from the end makes size
  // - 4 the first switch-on, whatever was traced before it.
  ASSERT_GE(trace.size(), 4u);
  EXPECT_EQ(trace[trace.size() - 4].motor0, depth);
  EXPECT_EQ(trace.back().motor0, 0);
  // With a start position of 0, rfind can match only at the beginning, so this tests the prefix.
  EXPECT_EQ(pad_vibration_line(trace.back()).rfind("pad vibration: frame ", 0), 0u);
}

TEST_F(PadTest, VibrationOptionAndStop) {
  connect();
  AddrPDAConfigWork()->vibration = 0;
  EXPECT_EQ(h_req_pad_act(10, 100, 2, 1), 0);
  HH_PadControl();
  EXPECT_EQ(pADiNFO[0].motor0, 0);
  AddrPDAConfigWork()->vibration = 1;
  // 100 frames is far longer than the test runs, so the pattern is still active when it is
  // stopped.
  EXPECT_EQ(h_req_pad_act(100, 100, 50, 1), 1);
  HH_PadControl();
  EXPECT_EQ(pADiNFO[0].motor0, 100);
  // The stop clears the motor levels at once, without waiting for a frame; the step further down
  // checks that the pattern does not resume.
  h_stop_pad_act();
  EXPECT_EQ(pADiNFO[0].motor0, 0);
  EXPECT_EQ(pADiNFO[0].motor1, 0);
  EXPECT_EQ(pad_act_mode, 1);
  HH_PadControl();
  EXPECT_EQ(pADiNFO[0].motor0, 0);
}

TEST(PadScript, ParsesEvents) {
  PadScript s;
  PadScriptError err;
  ASSERT_TRUE(pad_script_parse("# menu\n0 -\n\n60 CIRCLE   # confirm\n62 -\n100 UP RIGHT lx=255 ly=0\n"
                               "100 port=1 CROSS\n120 unplugged\n",
                               &s, &err))
      << err.line << ": " << err.message;
  // Comment and blank lines make no events, and two events may share frame 100 because they are
  // for different ports.
  ASSERT_EQ(s.events.size(), 6u);
  EXPECT_EQ(s.events[1].frame, 60u);
  EXPECT_EQ(s.events[1].buttons, PAD_CIRCLE);
  EXPECT_EQ(s.events[3].buttons, PAD_UP | PAD_RIGHT);
  EXPECT_EQ(s.events[3].lx, 255);
  EXPECT_EQ(s.events[3].ly, 0);
  EXPECT_EQ(s.events[3].rx, 128);
  EXPECT_EQ(s.events[4].port, 1);
  EXPECT_FALSE(s.events[5].connected);
  // s still holds the six events from above, so this also shows that a parse replaces the old
  // contents.
  ASSERT_TRUE(pad_script_parse("", &s, &err));
  EXPECT_TRUE(s.events.empty());
}

TEST(PadScript, ReportsTheLineOfAFault) {
  struct Case {
    const char* text;
    s32 line;
  } cases[] = {
      {"0 -\n5 CIRCEL\n", 2},       {"0 -\nten CROSS\n", 2},        {"10 -\n\n5 -\n", 3},
      {"0 lx=256 -\n", 1},          {"0 port=2 -\n", 1},             {"0\n", 1},
      {"0 -\n1 -\n2 foo=3 -\n", 3}, {"99999999999999999999999 -\n", 1}, {"0 lx=-1 -\n", 1},
  };
  for (const Case& c : cases) {
    PadScript s;
    PadScriptError err;
    EXPECT_FALSE(pad_script_parse(c.text, &s, &err)) << c.text;
    EXPECT_EQ(err.line, c.line) << c.text;
    EXPECT_FALSE(err.message.empty());
  }
  PadScript s;
  PadScriptError err;
  // A file that cannot be loaded has no line at fault, so the line is 0.
  EXPECT_FALSE(pad_script_load("/nonexistent/pad.txt", &s, &err));
  EXPECT_EQ(err.line, 0);
  EXPECT_EQ(pad_script_error_text("x.pad", PadScriptError{4, "unknown button \"Q\""}),
            "pad script x.pad:4: unknown button \"Q\"");
}

// Script text in a message shows its control bytes (and what follows a NUL) escaped, never raw.
TEST(PadScript, EchoedTextIsEscaped) {
  using namespace std::string_literals;
  // The text is a std::string because a plain C string would end at the embedded NUL. A backslash
  // in the script is escaped too, so it cannot be mistaken for the start of an escape.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"0 -\n5 \x1B[31mRED\x1B[0m\n"s, "unknown button \"\\x1B[31mRED\\x1B[0m\""},
      {"0 -\n5 CIRCLE\0hidden\n"s, "unknown button \"CIRCLE\\x00hidden\""},
      {"\x9B""2J -\n"s, "expected a frame number, got \"\\x9B2J\""},
      {"0 -\n1 a\\b=1 -\n"s, "unknown setting \"a\\x5Cb\""},
  };
  for (const Case& c : cases) {
    PadScriptError err;
    EXPECT_FALSE(pad_script_parse(c.text, nullptr, &err));
    EXPECT_EQ(err.message, c.message);
  }
}

// Only a regular file of at most 64 MB is read: a device, a pipe or a folder is refused at once.
TEST(PadScript, OnlyABoundedRegularFileIsRead) {
  const std::string dir = testing::TempDir();
  const std::string big = dir + "/vost-big.pad", fifo = dir + "/vost-pad.fifo";
  // mkfifo fails if the path exists, so a leftover from an interrupted run is removed first.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    std::FILE* f = std::fopen(big.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // One byte over the limit, set by length alone so that the test need not write 64 MB.
    std::filesystem::resize_file(big, PAD_SCRIPT_MAX_BYTES + 1);
  }
  // /dev/zero never ends, and a plain open of the pipe for reading would block as it has no
  // writer, so the type must be settled before any reading.
  struct Case {
    std::string path;
    const char* message;
  } cases[] = {
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},
      {dir, "not a regular file"},
      {big, "larger than 64 MB"},
      {"/nonexistent/pad.txt", "cannot be read"},
  };
  for (const Case& c : cases) {
    PadScript s;
    PadScriptError err;
    EXPECT_FALSE(pad_script_load(c.path.c_str(), &s, &err)) << c.path;
    EXPECT_EQ(err.line, 0);
    EXPECT_EQ(err.message, c.message) << c.path;
  }
  std::remove(big.c_str());
  std::remove(fifo.c_str());
}

TEST_F(PadTest, ScriptDrivesThePadByVerticalBlank) {
  ee_kernel_init();
  // Script frames are absolute vertical blank counts, so the events are placed relative to the
  // current one. CIRCLE at base + 8 leaves time for detection, which takes at most 5 frames.
  u64 base = ee_vblank_count();
  std::string text = std::to_string(base) + " -\n" + std::to_string(base + 8) + " CIRCLE\n" +
                     std::to_string(base + 9) + " - lx=0\n";
  PadScript s;
  PadScriptError err;
  ASSERT_TRUE(pad_script_parse(text, &s, &err)) << err.message;
  pad_host_play_script(&s);
  std::vector<std::pair<u64, u16>> pressed;
  for (int f = 0; f < 12; ++f) {
    HH_PadControl();
    // The pad is read before the wait, so pass f sees count base + f and the press is recorded at
    // 8.
    if (pADiNFO[0].pressed) pressed.push_back({ee_vblank_count() - base, pADiNFO[0].pressed});
    ee_wait_vsync();
  }
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].first, 8u);
  EXPECT_EQ(pressed[0].second, PAD_CIRCLE);
  // The last event, at base + 9, still applies on the final pass: its state holds until another
  // event replaces it.
  EXPECT_EQ(pADiNFO[0].foldHeld, PAD_LEFT);
  pad_host_play_script(nullptr);
  ee_kernel_shutdown();
}

}  // namespace

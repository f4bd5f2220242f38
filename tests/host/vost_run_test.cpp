// Runs the vost program as a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/sjis.h"

namespace {

struct RunResult {
  int code;
  std::string out;
};

// The program runs in the C locale unless a test names another: its traces are then the system's
// own Shift-JIS bytes.
RunResult run(const std::string& args, const std::string& prefix = "", const char* locale = "C") {
  std::string cmd = std::string("LC_ALL=") + locale + " " + prefix + VOST_BINARY_DIR + "/vost " + args;
  FILE* p = popen(cmd.c_str(), "r");
  RunResult r{-1, ""};
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A name of this process's own in the temporary folder: suites that run at once on one machine (two
// checkouts' tests, say) never meet in it.
std::filesystem::path own_temp(const std::string& stem, const std::string& extension = "") {
  return std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(getpid()) + extension);
}

// An empty disc folder, gone when the tests end.
std::string disc() {
  static const std::string dir = [] {
    std::filesystem::create_directories(own_temp("vost-test-disc"));
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(own_temp("vost-test-disc"), ec);
    });
    return own_temp("vost-test-disc").string();
  }();
  return dir;
}

TEST(Vost, HeadlessRunPrintsTheStartUpTraceAndIsDeterministic) {
  RunResult a = run("--headless --frames 600 --disc " + disc());
  ASSERT_EQ(a.code, 0) << a.out;
  std::string names = std::string("☆☆☆☆☆☆☆☆☆☆☆☆☆"_sj) + static_cast<const char*>("汐坂"_sj) + "," +
                      static_cast<const char*>("澪司"_sj) + static_cast<const char*>("☆☆☆☆☆☆☆☆☆☆☆☆☆☆☆\n"_sj);
  EXPECT_EQ(a.out.rfind("qrt604\n" + names, 0), 0u) << a.out;
  RunResult b = run("--headless --frames 600 --disc " + disc());
  EXPECT_EQ(b.code, 0);
  EXPECT_EQ(a.out, b.out);
}

TEST(Vost, AUtf8LocaleShowsTheStartUpTraceInUtf8) {
  RunResult r = run("--headless --frames 600 --disc " + disc(), "", "C.UTF-8");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.rfind("qrt604\n☆☆☆☆☆☆☆☆☆☆☆☆☆汐坂,澪司☆☆☆☆☆☆☆☆☆☆☆☆☆☆☆\n", 0), 0u) << r.out;
}

TEST(Vost, BadOptionsAndAMissingDiscEndAtOnceWithOneLine) {
  struct Case {
    std::string args;
    int code;
    std::string message;
  } cases[] = {
      {"--bogus", 2, "vost: unknown option '--bogus' (see --help)\n"},
      {"--frames", 2, "vost: option --frames needs a value\n"},
      {"--frames x --headless", 2, "vost: --frames needs a positive number, not 'x'\n"},
      {"--shot 3 --headless", 2, "vost: --shot needs N:FILE.png, not '3'\n"},
      {"--headless --gs-threads", 2, "vost: option --gs-threads needs a value\n"},
      {"--headless --gs-threads 0", 2, "vost: --gs-threads needs a number from 1 to 8, not '0'\n"},
      {"--headless --gs-threads 9", 2, "vost: --gs-threads needs a number from 1 to 8, not '9'\n"},
      {"--headless --gs-threads two", 2, "vost: --gs-threads needs a number from 1 to 8, not 'two'\n"},
      {"--headless --disc /nonexistent/vost", 1, "vost: disc folder not found: /nonexistent/vost\n"},
      {"--headless --input /nonexistent/pad.txt --disc " + disc(), 1,
       "vost: pad script /nonexistent/pad.txt: cannot be read\n"},
      // Slips that used to pass unnoticed, each caught before start-up.
      {"--headless --input '' --disc " + disc(), 2, "vost: option --input needs a value, not an empty one\n"},
      {"--headless --disc ''", 2, "vost: option --disc needs a value, not an empty one\n"},
      {"--headless --shot 0:/tmp/vost-zero.png", 2, "vost: --shot frames count from 1, not '0:/tmp/vost-zero.png'\n"},
      {"--headless --disc /etc/hostname", 1, "vost: disc is not a folder: /etc/hostname\n"},
      {"--headless --frames 3 --card /etc/hostname --disc " + disc(), 1, "vost: card is not a folder: /etc/hostname\n"},
      {"--headless --input /tmp --disc " + disc(), 1, "vost: pad script /tmp: not a regular file\n"},
      {"--headless --input /dev/zero --disc " + disc(), 1, "vost: pad script /dev/zero: not a regular file\n"},
      {"--headless --frames 3 --shot 2:/proc/x.png --disc " + disc(), 1,
       "vost: cannot write /proc/x.png: folder /proc is not writable\n"},
      {"--headless --frames 3 --shot 2:/nonexistent/dir/x.png --disc " + disc(), 1,
       "vost: cannot write /nonexistent/dir/x.png: folder /nonexistent/dir does not exist\n"},
      {"--headless --frames 3 --shot 2:/tmp --disc " + disc(), 1, "vost: cannot write /tmp: it is a folder\n"},
#ifdef VOST_WINDOW
      {"--frames 3 --disc " + disc(), 1, "vost: no display to open a window on (DISPLAY is not set); use --headless\n"},
#else
      {"--frames 3 --disc " + disc(), 1, "vost: this build has no window; use --headless\n"},
#endif
  };
  for (const auto& c : cases) {
    RunResult r = run(c.args + " 2>&1", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
    EXPECT_EQ(r.code, c.code) << c.args;
    EXPECT_EQ(r.out, c.message) << c.args;
  }
  RunResult help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--disc DIR"), std::string::npos);
}

// A --card folder that cannot be made or read, or that is a link, ends the run at once with one line;
// one that is missing is made. Nothing is made where it fails.
TEST(Vost, ACardFolderThatCannotBeMadeEndsTheRunAtOnce) {
  namespace fs = std::filesystem;
  const std::string top = own_temp("vost-card-start").string();
  std::error_code ec;
  fs::remove_all(top, ec);
  fs::create_directories(top + "/real");
  std::ofstream(top + "/file") << "x";
  fs::create_symlink(top + "/real", top + "/link");
  std::string deep = top + "/deep";
  while (deep.size() < PATH_MAX) deep += "/0123456789";
  const struct {
    std::string card;
    int code;
    std::string message;  // the whole output, or its start when it ends in "..."
  } cases[] = {
      {top + "/file/card", 1, "vost: card folder cannot be made: " + top + "/file/card: Not a directory\n"},
      {deep, 1, "vost: card folder cannot be made: " + deep + ": File name too long\n"},
      {"/proc/vost-card", 1, "vost: card folder cannot be made: /proc/vost-card: ..."},
      {top + "/link", 1, "vost: card folder is a link: " + top + "/link\n"},
      {top + "/file", 1, "vost: card is not a folder: " + top + "/file\n"},
      {top + "/new/card0", 0, ""},
  };
  for (const auto& c : cases) {
    RunResult r = run("--headless --frames 3 --card '" + c.card + "' --disc " + disc() + " 2>&1 >/dev/null");
    EXPECT_EQ(r.code, c.code) << c.card;
    if (c.code == 0) continue;  // what the game says on its way is not this test's
    if (c.message.size() > 3 && c.message.compare(c.message.size() - 3, 3, "...") == 0)
      EXPECT_EQ(r.out.rfind(c.message.substr(0, c.message.size() - 3), 0), 0u) << r.out;
    else
      EXPECT_EQ(r.out, c.message) << c.card;
  }
  EXPECT_TRUE(fs::is_directory(top + "/new/card0"));
  EXPECT_FALSE(fs::exists(top + "/deep"));
  fs::remove_all(top, ec);
}

TEST(Vost, WindowOpensUnderXvfbRunsSixtyFramesAndExits) {
#ifndef VOST_WINDOW
  GTEST_SKIP() << "this build has no window (VOST_WINDOW=OFF)";
#endif
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  // Leaks are checked: the suppressions name only the window system's own libraries. The window
  // ends after its frames, or (without a frame count) on SIGTERM as when it is closed. timeout runs
  // in the foreground: otherwise it sends the signal to the program and again to its process group,
  // and a second stop signal ends the program at once, as it should. The signal comes late enough
  // that the program has surely started and caught stop signals, even on a loaded machine (a
  // sanitizer build starting under a parallel test run has taken over three seconds).
  const std::string vost = std::string(VOST_BINARY_DIR) + "/vost --disc " + disc();
  for (const std::string& run : {vost + " --frames 60", "timeout --foreground --preserve-status -s TERM 12 " + vost}) {
    std::string cmd = std::string("LSAN_OPTIONS=suppressions=" VOST_SOURCE_DIR "/scripts/lsan-suppressions.txt ") +
                      "xvfb-run -a -s '-screen 0 1280x1024x24' " + run + " >" + std::string(VOST_BINARY_DIR) +
                      "/window-run.log 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << run;
    EXPECT_EQ(WEXITSTATUS(status), 0) << run << ": see window-run.log";
  }
}

}  // namespace

#include "host/png.h"

namespace {

TEST(Vost, ShotWritesTheDisplayedFrameAsPng) {
  std::string out = own_temp("vost-shot-test", ".png").string();
  std::filesystem::remove(out);
  RunResult r = run("--headless --frames 3 --shot 2:" + out + " --disc " + disc());
  ASSERT_EQ(r.code, 0);
  u32 w = 0, h = 0;
  std::vector<u32> px;
  ASSERT_TRUE(png_read_rgba(out.c_str(), &w, &h, &px));
  EXPECT_EQ(w, 512u);
  EXPECT_EQ(h, 448u);
  RunResult bad = run("--headless --frames 3 --shot 2:/nonexistent/dir/x.png --disc " + disc() + " 2>&1");
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("vost: cannot write /nonexistent/dir/x.png"), std::string::npos);
  RunResult late = run("--headless --frames 3 --shot 9:" + out + " --disc " + disc() + " 2>&1");
  EXPECT_NE(late.out.find("vost: frame 9 was never reached"), std::string::npos);
  std::filesystem::remove(out);
}

TEST(Vost, TheShotOfFrameTwoIsTheClearedCameraInTheBackgroundColour) {
  // The game's background colour is black until a screen sets another; the frame is the display
  // circuits' picture of the cleared main camera.
  std::string out = own_temp("vost-clear-shot", ".png").string();
  std::filesystem::remove(out);
  RunResult r = run("--headless --frames 3 --shot 2:" + out + " --disc " + disc());
  ASSERT_EQ(r.code, 0) << r.out;
  u32 w = 0, h = 0;
  std::vector<u32> px;
  ASSERT_TRUE(png_read_rgba(out.c_str(), &w, &h, &px));
  ASSERT_EQ(w, 512u);
  ASSERT_EQ(h, 448u);
  size_t wrong = 0;
  for (u32 p : px) wrong += p != 0xFF000000u;
  EXPECT_EQ(wrong, 0u);
  std::filesystem::remove(out);
}

}  // namespace

namespace {

// A headless run ended by SIGTERM keeps what it printed: its output goes out frame by frame, and the
// signal ends the run as a close of the window does.
TEST(Vost, ASigtermedHeadlessRunKeepsItsOutputAndExitsCleanly) {
  std::string out = own_temp("vost-sigterm", ".out").string();
  std::remove(out.c_str());
  const std::string dir = disc();  // named by this process, not the child
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "w", stdout)) _exit(127);
    std::string bin = std::string(VOST_BINARY_DIR) + "/vost";
    execl(bin.c_str(), bin.c_str(), "--headless", "--disc", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto printed = [&] {
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  bool started = false;
  for (int i = 0; i < 600 && !started; ++i) {
    started = printed().find("qrt604\n") != std::string::npos;
    if (!started) usleep(50000);
  }
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(started) << "nothing printed within 30 s: " << printed();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(printed().rfind("qrt604\n", 0), 0u);
  std::remove(out.c_str());
}

TEST(Vost, APadScriptReplaysTheSameWayTwiceAndAFaultNamesItsLine) {
  std::string good = own_temp("vost-good", ".pad").string(), bad = own_temp("vost-bad", ".pad").string();
  FILE* f = std::fopen(good.c_str(), "w");
  std::fputs("0 -\n70 START\n72 -\n90 CIRCLE lx=255\n95 -\n200 CROSS\n202 -\n", f);
  std::fclose(f);
  f = std::fopen(bad.c_str(), "w");
  std::fputs("0 -\n10 CIRCLE\n12 JUMP\n", f);
  std::fclose(f);
  RunResult a = run("--headless --frames 300 --input " + good + " --disc " + disc());
  RunResult b = run("--headless --frames 300 --input " + good + " --disc " + disc());
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(a.out, b.out);
  RunResult e = run("--headless --frames 300 --input " + bad + " --disc " + disc() + " 2>&1");
  EXPECT_EQ(e.code, 1);
  EXPECT_EQ(e.out.rfind("vost: pad script " + bad + ":3: ", 0), 0u) << e.out;
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

}  // namespace

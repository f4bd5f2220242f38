// The virtual memory card: requests completing on polls, names the card can hold, its capacity, and
// host files it did not write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mc/mc.h"

namespace {

namespace fs = std::filesystem;

class McCard : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vost-mc-XXXXXX";
    root = mkdtemp(tmpl);
    dir = root + "/card";
    mc_set_card_dir(dir);
    sceMcInit();
  }
  void TearDown() override {
    mc_set_card_dir("");
    fs::remove_all(root);
  }
  // Waits for the request the call made; its result, or a distinct failure when it was refused.
  s32 run(s32 accepted) {
    if (accepted != 0) return -1000;
    s32 cmd = 0, r = 0;
    EXPECT_EQ(sceMcSync(0, &cmd, &r), MC_EXEC_FINISH);
    return r;
  }
  s32 write_file(const char* name, const std::vector<u8>& data) {
    s32 fd = run(sceMcOpen(0, 0, name, MC_O_RDWR | MC_O_CREAT));
    if (fd < 0) return fd;
    s32 w = run(sceMcWrite(fd, data.data(), s32(data.size())));
    s32 c = run(sceMcClose(fd));
    return w < 0 ? w : c;
  }
  std::string root, dir;
};

TEST_F(McCard, RequestIsBusyOnItsFirstPollAndOneRunsAtATime) {
  s32 type = -1, free = -1, format = -1, cmd = 0, r = 99;
  EXPECT_EQ(sceMcSync(1, &cmd, &r), MC_EXEC_IDLE);
  ASSERT_EQ(sceMcGetInfo(0, 0, &type, &free, &format), 0);
  EXPECT_LT(sceMcMkdir(0, 0, "/A"), 0);  // refused while the first runs
  EXPECT_EQ(sceMcSync(1, &cmd, &r), MC_EXEC_RUN);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(sceMcSync(1, &cmd, &r), MC_EXEC_FINISH);
  EXPECT_EQ(cmd, MC_FUNC_GET_INFO);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(type, MC_TYPE_PS2);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(free, s32(MC_CAPACITY_BYTES / 1024));
  EXPECT_EQ(sceMcSync(1, &cmd, &r), MC_EXEC_IDLE);
  EXPECT_TRUE(fs::is_directory(dir));  // made on first use
}

TEST_F(McCard, NamesTheCardCannotHoldAreRefused) {
  ASSERT_EQ(run(sceMcMkdir(0, 0, "/SAVE")), 0);
  EXPECT_EQ(run(sceMcMkdir(0, 0, "/SAVE")), MC_RES_NO_ENTRY);  // there already
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {
      {"/SAVE/data", true},
      {"/SAVE/../SAVE/data2", true},
      {"/../../../SAVE/data3", true},  // ".." stops at the card's root
      {"/SAVE/.hidden", false},
      {"/SAVE/a\\b", false},
      {"/SAVE/a*b", false},
      {"/SAVE/0123456789012345678901234567890123", false},
      {"/SAVE/sub/deeper", false},
      {"/SAVE/tab\tname", false},
      {"/NOSUCH/data", false},
  };
  for (const Case& c : cases) {
    s32 r = write_file(c.name, {1, 2, 3});
    EXPECT_EQ(r == 0, c.ok) << c.name << " gave " << r;
  }
  // Nothing was made outside the card.
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(fs::relative(e.path(), root).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"card", "card/SAVE", "card/SAVE/data", "card/SAVE/data2", "card/SAVE/data3"}));
}

TEST_F(McCard, CapacityBoundsWritesAndADroppedWriteLeavesTheOldFile) {
  ASSERT_EQ(run(sceMcMkdir(0, 0, "/SAVE")), 0);
  std::vector<u8> old(5000, 1);
  ASSERT_EQ(write_file("/SAVE/f", old), 0);
  std::vector<u8> big(MC_CAPACITY_BYTES - 2048, 2);
  s32 fd = run(sceMcOpen(0, 0, "/SAVE/f", MC_O_RDWR));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(run(sceMcWrite(fd, big.data(), 4096)), 4096);
  EXPECT_EQ(run(sceMcWrite(fd, big.data(), s32(big.size()))), MC_RES_FULL_DEVICE);
  EXPECT_EQ(run(sceMcClose(fd)), 0);
  std::ifstream in(dir + "/SAVE/f", std::ios::binary);
  std::vector<u8> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, old);
  // Handles are few.
  s32 fds[MC_MAX_FILES];
  for (s32& f : fds) f = run(sceMcOpen(0, 0, "/SAVE/f", MC_O_RDONLY));
  EXPECT_EQ(run(sceMcOpen(0, 0, "/SAVE/f", MC_O_RDONLY)), MC_RES_UP_LIMIT_HANDLE);
  for (s32 f : fds) EXPECT_EQ(run(sceMcClose(f)), 0);
}

TEST_F(McCard, ListingFormatAndUnformat) {
  ASSERT_EQ(run(sceMcMkdir(0, 0, "/B")), 0);
  ASSERT_EQ(run(sceMcMkdir(0, 0, "/A")), 0);
  ASSERT_EQ(write_file("/A/x", std::vector<u8>(1500, 1)), 0);
  // Host files the card did not write stay out of its listing.
  std::ofstream(dir + "/.stray");
  fs::create_symlink("/etc", dir + "/link");
  sceMcTblGetDir t[8] = {};
  ASSERT_EQ(run(sceMcGetDir(0, 0, "/*", 0, 8, t)), 2);
  EXPECT_STREQ(reinterpret_cast<char*>(t[0].EntryName), "A");
  EXPECT_STREQ(reinterpret_cast<char*>(t[1].EntryName), "B");
  EXPECT_TRUE(t[0].AttrFile & MC_ATTR_SUBDIR);
  ASSERT_EQ(run(sceMcChdir(0, 0, "A", nullptr)), 0);
  ASSERT_EQ(run(sceMcGetDir(0, 0, "*", 0, 8, t)), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(t[2].EntryName), "x");
  EXPECT_EQ(t[2].FileSizeByte, 1500u);
  EXPECT_EQ(run(sceMcGetDir(0, 0, "*", 0, 1, t)), 1);  // never more than asked for
  EXPECT_EQ(run(sceMcOpen(0, 0, "/link", MC_O_RDONLY)), MC_RES_DENIED_PERMIT);

  ASSERT_EQ(run(sceMcUnformat(0, 0)), 0);
  s32 type, free, format;
  EXPECT_EQ(run(sceMcGetInfo(0, 0, &type, &free, &format)), MC_RES_NO_FORMAT);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(run(sceMcOpen(0, 0, "/A/x", MC_O_RDONLY)), MC_RES_NO_FORMAT);
  ASSERT_EQ(run(sceMcFormat(0, 0)), 0);
  EXPECT_EQ(run(sceMcGetInfo(0, 0, &type, &free, &format)), 0);
  EXPECT_EQ(run(sceMcGetDir(0, 0, "/*", 0, 8, t)), 0);
}

TEST_F(McCard, DefaultFolderFollowsTheUsersDataFolder) {
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string keep = old ? old : "";
  const char* home = std::getenv("HOME");
  std::string keep_home = home ? home : "";
  setenv("XDG_DATA_HOME", "/some/where", 1);
  EXPECT_EQ(mc_default_card_dir(), "/some/where/vost/card0");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(mc_default_card_dir(), "/home/someone/.local/share/vost/card0");
  if (old) setenv("XDG_DATA_HOME", keep.c_str(), 1);
  if (home) setenv("HOME", keep_home.c_str(), 1);
}

TEST_F(McCard, NoCardFolderMeansNoCard) {
  mc_set_card_dir("");
  s32 type = -1, free, format;
  EXPECT_EQ(run(sceMcGetInfo(0, 0, &type, &free, &format)), MC_RES_NO_CARD);
  EXPECT_EQ(type, MC_TYPE_NONE);
}

}  // namespace

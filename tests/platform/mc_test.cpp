// The virtual memory card: requests completing on polls, names the card can hold, its capacity, host
// files it did not write, and card folders laid out by someone hostile (links, leftovers, folders it
// may not read or write).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/mc/mc.h"
#include "unprivileged.h"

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

// ---- hostile card folders ----

s32 wait_card(s32 accepted) {
  if (accepted != 0) return -1000;
  s32 cmd = 0, r = 0;
  return sceMcSync(0, &cmd, &r) == MC_EXEC_FINISH ? r : -1001;
}

s32 put(const char* name, const std::vector<u8>& data, s32 mode = MC_O_RDWR | MC_O_CREAT) {
  s32 fd = wait_card(sceMcOpen(0, 0, name, mode));
  if (fd < 0) return fd;
  s32 w = wait_card(sceMcWrite(fd, data.data(), s32(data.size())));
  s32 c = wait_card(sceMcClose(fd));
  return w < 0 ? w : c;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Everything under a folder, links not followed: each entry's kind and, for a file, its content.
std::map<std::string, std::string> snapshot(const std::string& top) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    const fs::file_status st = fs::symlink_status(it->path(), ec2);
    std::string& kind = out[it->path().string()];
    if (fs::is_symlink(st)) kind = "link " + fs::read_symlink(it->path(), ec2).string();
    else if (fs::is_regular_file(st)) kind = "file " + slurp(it->path().string());
    else kind = "folder";
  }
  return out;
}

// Lays out a card in root/card beside a folder outside it (root/outside), puts a link at `link`
// (relative to root) pointing at `target`, and works the card over: saves, loads, listings, deletes,
// a format. What went wrong, or an empty string: nothing outside the card (nor the link's target
// inside it) may change, and no save may go through a link.
std::string hostile_links(const std::string& root) {
  const std::string card = root + "/card", out = root + "/outside";
  const struct {
    const char* what;
    const char* link;    // where the link is, under root
    const char* target;  // what it points at: under root, or "=" for itself
  } cases[] = {
      {"save folder -> outside", "card/SAVE", "outside/SAVE"},
      {"save folder -> in the card", "card/SAVE", "card/OTHER"},
      {"save folder -> nowhere", "card/SAVE", "nowhere"},
      {"save folder -> itself", "card/SAVE", "="},
      {"slot file -> outside", "card/SAVE/f", "outside/SAVE/f"},
      {"slot file -> in the card", "card/SAVE/f", "card/OTHER/g"},
      {"slot file -> nowhere", "card/SAVE/f", "nowhere"},
      {"slot file -> itself", "card/SAVE/f", "="},
      {"card folder -> outside", "card", "outside"},
      {"card folder -> nowhere", "card", "nowhere"},
      {"card folder -> itself", "card", "="},
  };
  std::string failed;
  for (const auto& c : cases) {
    std::error_code ec;
    fs::remove_all(card, ec);
    fs::remove_all(out, ec);
    fs::create_directories(out + "/SAVE", ec);
    std::ofstream(out + "/SAVE/f") << "outside";
    const std::string link = root + "/" + c.link;
    const bool card_link = std::string(c.link) == "card";
    if (!card_link) {
      fs::create_directories(card + "/OTHER", ec);
      std::ofstream(card + "/OTHER/g") << "inside";
      if (std::string(c.link).rfind("card/SAVE/", 0) == 0) fs::create_directories(card + "/SAVE", ec);
    }
    fs::create_symlink(std::string(c.target) == "=" ? link : root + "/" + c.target, link, ec);
    if (ec) return std::string(c.what) + ": no link made: " + ec.message();
    const auto outside_before = snapshot(out);
    const auto other_before = snapshot(card + "/OTHER");
    mc_set_card_dir(card);
    sceMcInit();
    auto fail = [&](const std::string& why) { failed += std::string(c.what) + ": " + why + "\n"; };
    if (s32 r = put("/SAVE/f", {9, 9, 9}); r >= 0) fail("a save through the link gave " + std::to_string(r));
    if (s32 r = put("/SAVE/f", {9}, MC_O_RDWR | MC_O_CREAT | MC_O_TRUNC); r >= 0) fail("a whole save gave " + std::to_string(r));
    if (s32 r = wait_card(sceMcOpen(0, 0, "/SAVE/f", MC_O_RDONLY)); r >= 0) {
      fail("a load through the link was opened");
      wait_card(sceMcClose(r));
    }
    sceMcTblGetDir t[8] = {};
    if (s32 r = wait_card(sceMcGetDir(0, 0, "/SAVE/*", 0, 8, t)); r > 2) fail("the link's folder was listed");
    wait_card(sceMcMkdir(0, 0, "/SAVE"));
    wait_card(sceMcDelete(0, 0, "/SAVE/f"));
    wait_card(sceMcDelete(0, 0, "/SAVE"));
    if (snapshot(card + "/OTHER") != other_before) fail("the card's other folder changed");
    wait_card(sceMcFormat(0, 0));
    if (snapshot(out) != outside_before) fail("the folder outside the card changed");
    if (fs::exists(fs::symlink_status(root + "/nowhere", ec)))
      fail("the link's missing target was made");
    mc_set_card_dir("");
    fs::remove(link, ec);
  }
  return failed;
}

TEST_F(McCard, LinksInOrAsTheCardNeverLeadOutOfIt) { EXPECT_EQ(hostile_links(root), ""); }

TEST_F(McCard, LinksInOrAsTheCardNeverLeadOutOfItForAnOrdinaryUser) {
  fs::permissions(root, fs::perms::all);
  const ChildRun r = run_unprivileged([this] { return hostile_links(root); });
  if (!r.ran) GTEST_SKIP() << r.why;
  EXPECT_EQ(r.failed, "") << r.err;
}

// As an ordinary user: a folder in the card that user may not read is left out with a line naming
// it, and the rest of the card loads and saves (it used to end the program with an exception).
TEST_F(McCard, AFolderTheUserMayNotReadIsLeftOutWithALine) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder the test user cannot read";
  fs::permissions(root, fs::perms::all);
  const ChildRun r = run_unprivileged([this]() -> std::string {
    mc_set_card_dir(dir);
    if (wait_card(sceMcMkdir(0, 0, "/SAVE")) != 0 || put("/SAVE/f", {1, 2}) != 0) return "no card to start from";
    for (const char* locked : {"/LOCKED", "/SAVE/.f.tmp"}) {
      std::error_code ec;
      fs::create_directories(dir + locked + "/inner", ec);
      fs::permissions(dir + locked, fs::perms::none, ec);
    }
    mc_set_card_dir(dir);  // looked at afresh, as at start-up
    s32 type, free, format;
    if (wait_card(sceMcGetInfo(0, 0, &type, &free, &format)) != 0) return "the card is not usable";
    sceMcTblGetDir t[8] = {};
    if (wait_card(sceMcGetDir(0, 0, "/*", 0, 8, t)) != 2) return "the card's folders are not listed";
    if (put("/SAVE/f", {3, 4, 5}) != 0) return "a save beside the locked folder failed";
    if (slurp(dir + "/SAVE/f") != std::string("\3\4\5")) return "the save holds something else";
    return "";
  });
  if (!r.ran) GTEST_SKIP() << r.why;
  EXPECT_EQ(r.failed, "");
  EXPECT_NE(r.err.find("vost: card: " + dir + "/LOCKED: Permission denied\n"), std::string::npos) << r.err;
}

// A card folder the user may not write is a protected card: it loads, and each change is refused
// with a line saying so.
TEST_F(McCard, ACardTheUserMayNotWriteLoadsAndRefusesChanges) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a card the test user cannot write";
  ASSERT_EQ(run(sceMcMkdir(0, 0, "/SAVE")), 0);
  ASSERT_EQ(write_file("/SAVE/f", {7, 8}), 0);
  fs::permissions(root, fs::perms::all);
  const ChildRun r = run_unprivileged([this]() -> std::string {
    mc_set_card_dir(dir);
    s32 fd = wait_card(sceMcOpen(0, 0, "/SAVE/f", MC_O_RDONLY));
    u8 back[4] = {};
    if (fd < 0 || wait_card(sceMcRead(fd, back, 4)) != 2 || back[1] != 8) return "the save does not load";
    wait_card(sceMcClose(fd));
    if (put("/SAVE/f", {1}) != MC_RES_DENIED_PERMIT) return "a save was not refused as denied";
    if (wait_card(sceMcMkdir(0, 0, "/NEW")) != MC_RES_DENIED_PERMIT) return "a folder was made";
    if (wait_card(sceMcDelete(0, 0, "/SAVE/f")) != MC_RES_DENIED_PERMIT) return "a file was deleted";
    if (wait_card(sceMcFormat(0, 0)) != MC_RES_DENIED_PERMIT) return "the card was formatted";
    return "";
  });
  if (!r.ran) GTEST_SKIP() << r.why;
  EXPECT_EQ(r.failed, "");
  EXPECT_EQ(r.err, "vost: card: " + dir + ": the card is protected (its folder cannot be written): nothing is saved\n");
  EXPECT_EQ(slurp(dir + "/SAVE/f"), std::string("\7\10"));
}

// Leftovers of a cut-off save under a temporary name, of any kind, neither stop a save nor lead out
// of the card: those there at start-up are cleared, later ones are taken away by the save.
TEST_F(McCard, TemporaryLeftoversOfAnyKindAreClearedOrIgnored) {
  const std::string out = root + "/outside";
  fs::create_directories(out);
  std::ofstream(out + "/keep") << "outside";
  ASSERT_EQ(run(sceMcMkdir(0, 0, "/SAVE")), 0);
  const auto before = snapshot(out);
  const struct {
    const char* what;
    void (*make)(const std::string& at, const std::string& out);
  } kinds[] = {
      {"a file", [](const std::string& at, const std::string&) { std::ofstream(at) << "old"; }},
      {"a folder with files", [](const std::string& at, const std::string&) {
         fs::create_directories(at + "/deeper");
         std::ofstream(at + "/deeper/x") << "x";
       }},
      {"a link out", [](const std::string& at, const std::string& o) { fs::create_symlink(o + "/keep", at); }},
      {"a link to a folder out", [](const std::string& at, const std::string& o) { fs::create_symlink(o, at); }},
      {"a pipe", [](const std::string& at, const std::string&) { mkfifo(at.c_str(), 0644); }},
  };
  for (const auto& k : kinds) {
    for (bool at_start : {true, false}) {
      k.make(dir + "/SAVE/.f.tmp", out);
      if (at_start) mc_set_card_dir(dir);
      EXPECT_EQ(write_file("/SAVE/f", {1, 2, 3}), 0) << k.what << (at_start ? " at start-up" : " made later");
      EXPECT_EQ(slurp(dir + "/SAVE/f"), std::string("\1\2\3")) << k.what;
      std::error_code ec;
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/SAVE/.f.tmp", ec))) << k.what;
      EXPECT_EQ(snapshot(out), before) << k.what;
    }
  }
}

// A file opened to be written whole holds exactly what was written, however long it was.
TEST_F(McCard, AWholeWriteLeavesNothingOfALongerFile) {
  ASSERT_EQ(run(sceMcMkdir(0, 0, "/SAVE")), 0);
  ASSERT_EQ(write_file("/SAVE/f", std::vector<u8>(3000, 1)), 0);
  EXPECT_EQ(put("/SAVE/f", {2, 2}, MC_O_RDWR | MC_O_TRUNC), 0);
  EXPECT_EQ(slurp(dir + "/SAVE/f"), std::string("\2\2"));
  // Without it the rest stays, as the card has always done.
  EXPECT_EQ(put("/SAVE/f", {3}, MC_O_RDWR), 0);
  EXPECT_EQ(slurp(dir + "/SAVE/f"), std::string("\3\2"));
}

}  // namespace

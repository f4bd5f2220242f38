// The memory-card layer over the virtual card: chunked writes, the save directory and its icon
// description, the card re-check, loads, and saves that survive being cut off at any point.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "memcrd_fixture.h"
#include "unprivileged.h"
#include "platform/text/sjis.h"

namespace {

std::vector<s32> g_writes;
std::vector<std::string> g_renamed;
int g_get_info;

void record_call(s32 cmd, s32 bytes) {
  if (cmd == MC_FUNC_WRITE) g_writes.push_back(bytes);
  if (cmd == MC_FUNC_GET_INFO) ++g_get_info;
}
void record_step(const char* what, const char* path) {
  if (std::strcmp(what, "rename") == 0) g_renamed.push_back(std::filesystem::path(path).filename().string());
}

u32 le32(const Bytes& b, size_t at) { return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24; }
f32 lef(const Bytes& b, size_t at) {
  u32 u = le32(b, at);
  f32 f;
  std::memcpy(&f, &u, 4);
  return f;
}

using MemCard = MemCardTest;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST_F(MemCard, SaveWritesTenKilobyteChunksMakesEverySlotAndLoadsBack) {
  g_writes.clear();
  g_renamed.clear();
  mc_set_call_hook(record_call);
  mc_set_step_hook(record_step);
  Bytes data = memcrd_pattern(25000, 1);
  ASSERT_EQ(save(data, 3), 1);
  // Icon, the six missing slots zero-filled (the chosen one too) and the save itself, in chunks; then
  // the icon description.
  std::vector<s32> want = {2048};
  for (int i = 0; i < 6; ++i) want.insert(want.end(), {10240, 10240, 4520});
  want.insert(want.end(), {10240, 10240, 4520, 964});
  EXPECT_EQ(g_writes, want);
  EXPECT_EQ(g_renamed, (std::vector<std::string>{"test.ico", "DEZIDU-70382Save", "DEZIDU-70382Save1",
                                                 "DEZIDU-70382Save2", "DEZIDU-70382Save3", "DEZIDU-70382Save4",
                                                 "DEZIDU-70382Save5", "DEZIDU-70382Save3", "icon.sys"}));
  for (const char* slot : {"DEZIDU-70382Save", "DEZIDU-70382Save1", "DEZIDU-70382Save2", "DEZIDU-70382Save4",
                           "DEZIDU-70382Save5"})
    EXPECT_EQ(card.read(std::string("DEZIDU-70382Save/") + slot), Bytes(25000, 0)) << slot;
  EXPECT_EQ(card.read("DEZIDU-70382Save/test.ico"), memcrd_icon());

  Bytes back(25000, 0xEE);
  EXPECT_EQ(load(5, back), 1);
  EXPECT_EQ(back, data);
  // A second save leaves the other slots alone and writes only its own slot and the description.
  g_renamed.clear();
  Bytes second = memcrd_pattern(25000, 2);
  ASSERT_EQ(save(second, 0), 1);
  EXPECT_EQ(g_renamed, (std::vector<std::string>{"test.ico", "DEZIDU-70382Save", "icon.sys"}));
  EXPECT_EQ(load(5, back), 1);
  EXPECT_EQ(back, data);
  EXPECT_EQ(ExistFileMemCard(2), 1);
}

TEST_F(MemCard, IconDescriptionHasItsLayout) {
  Bytes data(100, 1);
  ASSERT_EQ(save(data, 0), 1);
  Bytes sys = card.read("DEZIDU-70382Save/icon.sys");
  ASSERT_EQ(sys.size(), 964u);
  EXPECT_EQ(std::string(sys.begin(), sys.begin() + 4), "PS2D");
  EXPECT_EQ(sys[6] | sys[7] << 8, 12);
  EXPECT_EQ(le32(sys, 12), 96u);
  EXPECT_EQ(le32(sys, 16 + 4 * 4 + 4), 128u);  // the second corner is green
  EXPECT_EQ(lef(sys, 80 + 16 + 4), -0.4f);
  EXPECT_EQ(lef(sys, 128), 0.48f);
  EXPECT_EQ(lef(sys, 176 + 8), 0.5f);
  EXPECT_EQ(lef(sys, 176 + 12), 0.0f);
  const char* title = "白砂迷宮探訪記　　　　"_sj;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sys.data()) + 192), title);
  EXPECT_EQ(std::strlen(title), 22u);
  for (size_t at : {260u, 324u, 388u}) EXPECT_EQ(std::string(reinterpret_cast<const char*>(sys.data()) + at), "test.ico");
  // Everything not named is zero.
  for (size_t i = 452; i < 964; ++i) ASSERT_EQ(sys[i], 0) << i;
}

TEST_F(MemCard, UnformattedCardIsCheckedFourTimesThenReported) {
  s32 cmd, r;
  ASSERT_EQ(sceMcUnformat(0, 0), 0);
  ASSERT_EQ(sceMcSync(0, &cmd, &r), MC_EXEC_FINISH);
  g_get_info = 0;
  mc_set_call_hook(record_call);
  testing::internal::CaptureStdout();
  Bytes data(100, 1);
  EXPECT_EQ(save(data, 0), 2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_get_info, 1 + 4);
  EXPECT_NE(out.find("Memcerd Error 2\n"), std::string::npos) << out;
  EXPECT_FALSE(card.exists("DEZIDU-70382Save"));
  // Formatting makes it usable.
  mem_card_mode = 0;
  s32 f = 0;
  for (int i = 0; i < 20 && f == 0; ++i) f = H_SeqMemcrdFormat();
  EXPECT_EQ(f, 1);
  EXPECT_EQ(save(data, 0), 1);
}

TEST_F(MemCard, MissingOrDamagedSlotFileIsReportedNotRetried) {
  Bytes data(3000, 9);
  ASSERT_EQ(save(data, 0), 1);
  EXPECT_EQ(ExistFileMemCard(2), 1);
  EXPECT_EQ(ExistFileMemCard(3), 1);
  // Slot files exist after any save; take one away.
  std::filesystem::remove(card.path("DEZIDU-70382Save/DEZIDU-70382Save4"));
  EXPECT_EQ(ExistFileMemCard(6), 0);
  Bytes back(3000);
  EXPECT_EQ(load(6, back, 200), MEMCRD_NO_FILE);
  // A folder in a slot's place, or a file larger than the card, is not a file the card wrote.
  std::filesystem::create_directory(card.path("DEZIDU-70382Save/DEZIDU-70382Save4"));
  EXPECT_EQ(load(6, back, 200), MEMCRD_DENIED);
  {
    std::ofstream big(card.path("DEZIDU-70382Save/DEZIDU-70382Save5"), std::ios::binary);
    big.seekp(MC_CAPACITY_BYTES);
    big.put(1);
  }
  EXPECT_EQ(load(7, back, 200), MEMCRD_DENIED);
  // A short file loads what it holds, never more.
  Bytes shortfile(10, 7);
  std::ofstream(card.path("DEZIDU-70382Save/DEZIDU-70382Save1"), std::ios::binary)
      .write(reinterpret_cast<const char*>(shortfile.data()), 10);
  Bytes fill(3000, 0xAA);
  EXPECT_EQ(load(3, fill), 1);
  EXPECT_TRUE(std::equal(shortfile.begin(), shortfile.end(), fill.begin()));
  EXPECT_EQ(fill[10], 0xAA);
}

// A card whose save files the card itself refuses stays so however often it is checked: the save
// ends with an error instead of starting over for ever, and the old save is kept.
TEST_F(MemCard, SaveOverFilesTheCardRefusesEndsWithAnErrorAndKeepsTheOldSave) {
  namespace fs = std::filesystem;
  const std::string folder = card.path("DEZIDU-70382Save");
  const struct {
    const char* what;
    void (*damage)(const std::string& folder);
  } cases[] = {
      {"a folder in the saved slot file's place",
       [](const std::string& d) {
         fs::remove(d + "/DEZIDU-70382Save");
         fs::create_directory(d + "/DEZIDU-70382Save");
       }},
      {"a file in the save folder's place",
       [](const std::string& d) {
         fs::remove_all(d);
         std::ofstream(d) << "x";
       }},
  };
  for (const auto& c : cases) {
    fs::remove_all(card.dir());
    mc_set_card_dir(card.dir());
    H_ResetMemCard();
    Bytes old = memcrd_pattern(3000, 6), now = memcrd_pattern(3000, 7);
    ASSERT_EQ(save(old, 0), 1) << c.what;
    c.damage(folder);
    const s32 r = save(now, 0);
    EXPECT_NE(r, -100) << c.what << ": the save never ended";
    EXPECT_NE(r, 1) << c.what;
    if (fs::is_regular_file(folder + "/DEZIDU-70382Save")) {
      Bytes back(3000);
      EXPECT_EQ(load(2, back), 1) << c.what;
      EXPECT_EQ(back, old) << c.what;
    }
  }
}

// Slot file 4 damaged, or replaced by a link, in each way: the card refuses it, and that slot only.
// The other slots save and load; a save into it ends refused (5) and nothing outside the card changes.
TEST_F(MemCard, ARefusedSlotFileAffectsThatSlotOnly) {
  namespace fs = std::filesystem;
  const std::string outside = card.path("../outside");
  const std::string slot4 = card.path("DEZIDU-70382Save/DEZIDU-70382Save4");
  const struct {
    const char* what;
    std::string target;  // a link's target; empty for a folder in the file's place
  } cases[] = {
      {"a folder", ""},
      {"a link out", outside + "/file"},
      {"a link to a folder out", outside},
      {"a link nowhere", outside + "/none"},
      {"a link to itself", slot4},
      {"a link in the card", card.path("DEZIDU-70382Save/DEZIDU-70382Save1")},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    fs::remove_all(card.dir(), ec);
    fs::remove_all(outside, ec);
    fs::create_directories(outside);
    std::ofstream(outside + "/file") << "not the card's";
    mc_set_card_dir(card.dir());
    H_ResetMemCard();
    Bytes first = memcrd_pattern(3000, 1), second = memcrd_pattern(3000, 2);
    ASSERT_EQ(save(first, 1), 1) << c.what;
    fs::remove(slot4);
    if (c.target.empty()) fs::create_directory(slot4);
    else fs::create_symlink(c.target, slot4);
    const Bytes slot1 = card.read("DEZIDU-70382Save/DEZIDU-70382Save1");
    EXPECT_EQ(save(second, 0), 1) << c.what;
    Bytes back(3000);
    EXPECT_EQ(load(2, back), 1) << c.what;
    EXPECT_EQ(back, second) << c.what;
    EXPECT_EQ(load(6, back, 200), MEMCRD_DENIED) << c.what;
    EXPECT_EQ(save(second, 4), MEMCRD_DENIED) << c.what;
    EXPECT_EQ(card.read("../outside/file"), bytes_of("not the card's")) << c.what;
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside + "/none"))) << c.what;
    EXPECT_EQ(card.read("DEZIDU-70382Save/DEZIDU-70382Save1"), slot1) << c.what;
  }
}

// The save's folder as a link (out, nowhere, to itself): the card reports it damaged, and neither a
// save nor a load goes through it.
TEST_F(MemCard, ASaveFolderThatIsALinkIsDamagedAndNeverWrittenThrough) {
  namespace fs = std::filesystem;
  const std::string outside = card.path("../outside");
  const std::string folder = card.path("DEZIDU-70382Save");
  for (const std::string& target : {outside, outside + "/none", folder}) {
    std::error_code ec;
    fs::remove_all(card.dir(), ec);
    fs::remove_all(outside, ec);
    fs::create_directories(outside);
    std::ofstream(outside + "/DEZIDU-70382Save") << "not the card's";
    fs::create_directories(card.dir());
    fs::create_symlink(target, folder);
    mc_set_card_dir(card.dir());
    H_ResetMemCard();
    Bytes data = memcrd_pattern(3000, 3), back(3000);
    EXPECT_EQ(save(data, 0), MEMCRD_DENIED) << target;
    EXPECT_EQ(load(2, back, 200), MEMCRD_DENIED) << target;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(outside)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"DEZIDU-70382Save"}) << target;
    EXPECT_EQ(card.read("../outside/DEZIDU-70382Save"), bytes_of("not the card's")) << target;
  }
}

// A slot file of no bytes, or shorter or longer than a record, loads but is not whole; a save over it
// leaves exactly a record.
TEST_F(MemCard, SlotFilesOfAnotherSizeAreNotWholeAndASaveOverThemIsExact) {
  Bytes data = memcrd_pattern(3000, 8), back(3000);
  ASSERT_EQ(save(data, 0), 1);
  EXPECT_EQ(load(3, back), 1);
  EXPECT_TRUE(H_MemCardLoadedWhole());
  for (size_t size : {size_t(0), size_t(2999), size_t(3001), size_t(6000)}) {
    Bytes odd = memcrd_pattern(size, 9);
    std::ofstream(card.path("DEZIDU-70382Save/DEZIDU-70382Save1"), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(odd.data()), std::streamsize(size));
    EXPECT_EQ(load(3, back), 1) << size;
    EXPECT_FALSE(H_MemCardLoadedWhole()) << size;
    ASSERT_EQ(save(data, 1), 1) << size;
    EXPECT_EQ(card.read("DEZIDU-70382Save/DEZIDU-70382Save1"), data) << size;
    EXPECT_EQ(load(3, back), 1) << size;
    EXPECT_TRUE(H_MemCardLoadedWhole()) << size;
  }
}

// A card folder the player may not write: the slots load, and a save ends refused (5) without
// changing anything.
TEST_F(MemCard, AProtectedCardLoadsAndRefusesTheSave) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a card the test user cannot write";
  Bytes old = memcrd_pattern(3000, 4);
  ASSERT_EQ(save(old, 0), 1);
  // The player may reach the card and read the disc (the save reads its icon), not write the card.
  std::filesystem::permissions(std::filesystem::path(card.dir()).parent_path(), std::filesystem::perms::all);
  std::filesystem::permissions(disc.root(), std::filesystem::perms::all);
  const ChildRun r = run_unprivileged([&]() -> std::string {
    mc_set_card_dir(card.dir());
    H_ResetMemCard();
    Bytes back(3000), now = memcrd_pattern(3000, 5);
    if (load(2, back) != 1 || back != old) return "the save does not load";
    if (s32 s = save(now, 0); s != MEMCRD_DENIED) return "the save ended with " + std::to_string(s);
    return "";
  });
  if (!r.ran) GTEST_SKIP() << r.why;
  EXPECT_EQ(r.failed, "") << r.err;
  EXPECT_NE(r.err.find("the card is protected"), std::string::npos) << r.err;
  EXPECT_EQ(card.read("DEZIDU-70382Save/DEZIDU-70382Save"), old);
}

TEST_F(MemCard, FullCardIsReportedAndKeepsTheOldSave) {
  Bytes old = memcrd_pattern(1000, 3);
  ASSERT_EQ(save(old, 0), 1);
  // With the other slots, the icon and the folder, 8,190 KB do not fit on 8 MB.
  Bytes big(8190 * 1024, 5);
  EXPECT_EQ(save(big, 0, 20000), MEMCRD_FULL);
  Bytes back(1000);
  EXPECT_EQ(load(2, back), 1);
  EXPECT_EQ(back, old);
}

// Each run of the save in a child stops at one more of the card's steps on the host.
int g_kill_at;
int g_step;
void kill_at_step(const char*, const char*) {
  if (++g_step == g_kill_at) kill(getpid(), SIGKILL);
}

TEST_F(MemCard, SaveCutOffAtAnyStepLeavesTheOldSaveOrTheNewOneWhole) {
  Bytes old = memcrd_pattern(25000, 4), now = memcrd_pattern(25000, 5);
  ASSERT_EQ(save(old, 1), 1);
  const Bytes old_sys = card.read("DEZIDU-70382Save/icon.sys");
  namespace fs = std::filesystem;
  const std::string pristine = card.dir() + ".old";
  fs::copy(card.dir(), pristine, fs::copy_options::recursive);
  int killed = 0;
  for (g_kill_at = 1; g_kill_at < 200; ++g_kill_at) {
    fs::remove_all(card.dir());
    fs::copy(pristine, card.dir(), fs::copy_options::recursive);
    mc_set_card_dir(card.dir());
    H_ResetMemCard();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      g_step = 0;
      mc_set_step_hook(kill_at_step);
      _exit(save(now, 1) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ++killed;
    mc_set_card_dir(card.dir());
    H_ResetMemCard();
    Bytes back(25000);
    ASSERT_EQ(load(3, back), 1) << "cut off at step " << g_kill_at;
    EXPECT_TRUE(back == old || back == now) << "cut off at step " << g_kill_at;
    EXPECT_EQ(card.read("DEZIDU-70382Save/icon.sys"), old_sys);
    // The next save on the same card succeeds and leaves nothing half-written behind.
    ASSERT_EQ(save(now, 1), 1);
    EXPECT_EQ(load(3, back), 1);
    EXPECT_EQ(back, now);
    for (const auto& e : fs::recursive_directory_iterator(card.dir()))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
  // Every file of the save passes through a temporary file, a flush, a rename and a folder sync.
  EXPECT_GE(killed, 15);
  fs::remove_all(pristine);
}

}  // namespace

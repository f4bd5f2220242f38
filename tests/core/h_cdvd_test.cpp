// The disc request queue over a disc volume built in code.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "disc_fixture.h"
#include "pack/pack_writer.h"

namespace {

class CdvdQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    disc.put("ADV/A.MTX", "hello");
    disc.put("ADV/B.MTX", "second file");
    disc_boot(disc.root());
  }
  void TearDown() override {
    disc_set_root(disc.root().c_str());
    H_CDvdInit();
  }
  std::string text_of(const char* p) {
    u32 size = 0;
    u8* d = H_NameToPtrCDvd(p, &size);
    return d ? std::string(reinterpret_cast<char*>(d), size) : std::string("<none>");
  }
  TempDisc disc;
};

TEST_F(CdvdQueue, RequestsForOneCanonicalPathAreShared) {
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  CDvdReadReq* b = H_ReqCDvdRead("ADV\\A.MTX", 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->ref, 2);
  EXPECT_EQ(a->pack, 0u) << "a later request keeps the first one's pack flag";
  EXPECT_STREQ(a->path, "VOL:\\ADV\\A.MTX");
  EXPECT_EQ(queue_length(), 1);
  EXPECT_EQ(H_CDVD_END_CHK(), 0);

  // Open, issue and three polls: the file is in memory on the fourth step, not before.
  EXPECT_EQ(steps_until_done(a), 4);
  EXPECT_EQ(H_CDVD_END_CHK(), 1);
  EXPECT_EQ(a->files, 1);
  EXPECT_EQ(a->fsize, 5u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a->data) % 64, 0u);
  EXPECT_EQ(text_of("Adv/A.mtx"), "hello");

  // The first release leaves the file in memory for the other holder.
  EXPECT_EQ(H_CDvdFree(a), 1);
  H_CDvdSeq();
  EXPECT_EQ(queue_length(), 1);
  EXPECT_EQ(a->ref, 1);
  EXPECT_EQ(text_of("adv/a.mtx"), "hello");

  H_CDvdFree(b);
  EXPECT_EQ(queue_length(), 1) << "a complete request is released by the next step";
  H_CDvdSeq();
  EXPECT_EQ(queue_length(), 0);
  EXPECT_EQ(text_of("adv/a.mtx"), "<none>");
  EXPECT_EQ(files_in_use(), 0);
  EXPECT_EQ(adxf_open_count(), 0);
  EXPECT_EQ(H_CDVD_END_CHK(), 1);
}

TEST_F(CdvdQueue, ReleaseBeforeTheOpenFreesAtOnce) {
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  H_ReqCDvdRead("adv/a.mtx", 0);
  H_CDvdFree(a);
  EXPECT_EQ(queue_length(), 1);
  EXPECT_EQ(a->ref, 1);
  H_CDvdFree(a);
  EXPECT_EQ(queue_length(), 0) << "nothing was opened: no step is needed";
  for (int i = 0; i < 5; ++i) H_CDvdSeq();
  EXPECT_EQ(adxf_open_count(), 0);
  EXPECT_EQ(files_in_use(), 0);
}

TEST_F(CdvdQueue, ReleaseWhileReadingFreesRightAfterCompletion) {
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  CDvdReadReq* b = H_ReqCDvdRead("adv/b.mtx", 0);
  H_CDvdSeq();
  ASSERT_EQ(a->state, CDVD_ST_READING);
  EXPECT_EQ(b->state, CDVD_ST_OPEN) << "only the first incomplete request is worked on";
  H_CDvdFree(a);
  EXPECT_EQ(a->pending, 1);
  EXPECT_EQ(queue_length(), 2);
  H_CDvdSeq();
  H_CDvdSeq();
  ASSERT_EQ(a->state, CDVD_ST_REGISTER);
  // This step registers the file, applies the release and goes on to open the next request.
  H_CDvdSeq();
  EXPECT_EQ(queue_length(), 1);
  EXPECT_EQ(H_TopCDVD.next, b);
  EXPECT_EQ(b->prev, &H_TopCDVD);
  EXPECT_EQ(b->state, CDVD_ST_READING);
  EXPECT_EQ(text_of("adv/a.mtx"), "<none>");
  EXPECT_EQ(steps_until_done(b), 3);
  EXPECT_EQ(text_of("adv/b.mtx"), "second file");
  EXPECT_EQ(files_in_use(), 1);
}

TEST_F(CdvdQueue, PackIsOpenedByBareNameInItsDirectory) {
  Bytes pak = pack::write({{"M.TXT", bytes_of("in the pack folder")}});
  disc.put("3D/DUNGEON/PACK/D001.BIN", pak);
  // The same bare name elsewhere must not be the one read.
  disc.put("D001.BIN", pack::write({{"M.TXT", bytes_of("decoy")}}));
  CDvdReadReq* r = H_ReqCDvdRead("3D/DUNGEON/PACK/D001.BIN", 1);
  EXPECT_STREQ(r->name, "VOL:D001.BIN");
  EXPECT_STREQ(r->dir, "VOL:\\3D\\DUNGEON\\PACK\\");
  H_CDvdSeq();
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\3D\\DUNGEON\\PACK\\");
  ASSERT_GT(steps_until_done(r), 0);
  EXPECT_EQ(text_of("3d/dungeon/pack/m.txt"), "in the pack folder");
}

TEST_F(CdvdQueue, DotSegmentsSelectTheResolvedDirectory) {
  disc.put("3D/DUNGEON/X.BIN", "dungeon");
  disc.put("3D/ETC/X.BIN", "etc");
  CDvdReadReq* r = H_ReqCDvdRead("3D/ETC/../DUNGEON/X.BIN", 0);
  EXPECT_STREQ(r->dir, "VOL:\\3D\\ETC\\..\\DUNGEON\\");
  ASSERT_GT(steps_until_done(r), 0);
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\3D\\DUNGEON\\");
  EXPECT_EQ(text_of("3d/dungeon/x.bin"), "dungeon");
  EXPECT_EQ(text_of("3D/ETC/../DUNGEON/X.BIN"), "dungeon");
  // Another spelling of the same file is another request, holding its own copy.
  CDvdReadReq* s = H_ReqCDvdRead("3D/DUNGEON/X.BIN", 0);
  EXPECT_NE(r, s);
}

TEST(CdvdPaths, DotSegmentRemoval) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"VOL:\\3D\\ETC\\..\\DUNGEON\\", "VOL:\\3D\\DUNGEON\\"},
      {"VOL:\\..\\", "VOL:\\"},
      {"VOL:\\..\\..\\3D\\", "VOL:\\3D\\"},
      {"VOL:\\.\\3D\\.\\", "VOL:\\3D\\"},
      {"VOL:\\A\\B\\..\\..\\C\\", "VOL:\\C\\"},
      {"VOL:\\3D\\DUNGEON\\PACK\\..\\TEXTURES\\A.TXD", "VOL:\\3D\\DUNGEON\\TEXTURES\\A.TXD"},
      {"VOL:\\A/./B/", "VOL:\\A/B/"},
      {"VOL:\\NAME.EXT", "VOL:\\NAME.EXT"},
      {"..\\X", "X"},
  };
  for (const Case& c : cases) {
    char out[CDVD_PATH_MAX];
    CnvUpRootDir(out, c.in);
    EXPECT_STREQ(out, c.out) << c.in;
  }
  // At most 252 characters are copied.
  std::string longer(300, 'A');
  char out[CDVD_PATH_MAX];
  CnvUpRootDir(out, longer.c_str());
  EXPECT_EQ(std::strlen(out), 252u);
}

TEST(CdvdPaths, CanonicalAndNameForms) {
  char canon[CDVD_PATH_MAX], name[CDVD_PATH_MAX], dir[CDVD_PATH_MAX];
  EXPECT_TRUE(H_ConvCDvdFileName(canon, "3d/dungeon/pack/X.bin"));
  EXPECT_STREQ(canon, "VOL:\\3D\\DUNGEON\\PACK\\X.BIN");
  H_ConvCDvdFileName2(canon, name, dir);
  EXPECT_STREQ(name, "VOL:X.BIN");
  EXPECT_STREQ(dir, "VOL:\\3D\\DUNGEON\\PACK\\");
  EXPECT_TRUE(H_ConvCDvdFileName(canon, std::string(247, 'a').c_str()));
  EXPECT_EQ(std::strlen(canon), 252u);
  EXPECT_FALSE(H_ConvCDvdFileName(canon, std::string(248, 'a').c_str()));
  EXPECT_LT(std::strlen(canon), size_t(CDVD_PATH_MAX));
}

TEST_F(CdvdQueue, DirectorySelectionFollowsTheTable) {
  EXPECT_STREQ(path[0], "\\");
  EXPECT_STREQ(path[66], "\\TEST\\WEXLIN\\");
  EXPECT_STREQ(path[67], "");
  EXPECT_EQ(H_SetDirCDvd("VOL:\\3D\\TRAP\\PACK\\"), 13);
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\3D\\TRAP\\PACK\\");
  EXPECT_EQ(H_SetDirCDvd("VOL:\\3D\\ETC\\..\\..\\"), 0);
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\");
  EXPECT_EQ(H_SetDirCDvd("VOL:\\SOUND\\ADX\\SE5\\"), 56);
  // A directory that is not the volume's leaves the current one as it was.
  EXPECT_EQ(H_SetDirCDvd("VOL:\\SOUND\\ADX\\SE6\\"), -1);
  EXPECT_EQ(H_SetDirCDvd("VOL:\\sound\\"), -1);
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\SOUND\\ADX\\SE5\\");
}

// A file that is not on the disc completes its request without data instead of stalling every
// request behind it.
TEST_F(CdvdQueue, MissingFileCompletesEmptyAndDoesNotBlock) {
  disc.put("NOPE/C.BIN", "outside the volume's directories");
  CDvdReadReq* missing = H_ReqCDvdRead("adv/none.mtx", 0);
  CDvdReadReq* outside = H_ReqCDvdRead("nope/c.bin", 0);
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  H_CDvdSeq();
  EXPECT_EQ(H_ReqCdvdReadSync(missing), 1);
  EXPECT_EQ(H_ReqCdvdReadSync(outside), 1);
  EXPECT_EQ(missing->missing, 1u);
  EXPECT_EQ(outside->missing, 1u);
  EXPECT_EQ(missing->files, 0);
  EXPECT_EQ(missing->data, nullptr);
  EXPECT_EQ(a->state, CDVD_ST_READING) << "the next request starts in the same step";
  EXPECT_EQ(steps_until_done(a), 3);
  u32 size = 77;
  EXPECT_EQ(H_NameToPtrCDvd("adv/none.mtx", &size), nullptr);
  EXPECT_EQ(size, 77u) << "the size is left as it was";
  EXPECT_EQ(H_NameToPtrCDvd("nope/c.bin", &size), nullptr);
  // A later request of the missing path asks the disc again rather than sharing the failure.
  disc.put("ADV/NONE.MTX", "now here");
  CDvdReadReq* again = H_ReqCDvdRead("adv/none.mtx", 0);
  EXPECT_NE(again, missing);
  ASSERT_GT(steps_until_done(again), 0);
  EXPECT_EQ(text_of("adv/none.mtx"), "now here");
  H_CDvdFree(missing);
  H_CDvdFree(outside);
  H_CDvdSeq();
  EXPECT_EQ(queue_length(), 2);
}

// Without a disc in the drive the open is retried: the queue waits, in order, and goes on when the
// disc is back.
TEST_F(CdvdQueue, FailingOpenBlocksTheQueueUntilTheDiscIsBack) {
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  CDvdReadReq* b = H_ReqCDvdRead("adv/b.mtx", 0);
  disc_set_root(nullptr);
  for (int i = 0; i < 20; ++i) H_CDvdSeq();
  EXPECT_EQ(a->state, CDVD_ST_OPEN);
  EXPECT_EQ(a->missing, 0u);
  EXPECT_EQ(b->state, CDVD_ST_OPEN);
  H_ReadEndWaitCDvd(a);  // returns rather than waiting for ever
  EXPECT_EQ(a->state, CDVD_ST_OPEN);
  disc_set_root(disc.root().c_str());
  EXPECT_EQ(steps_until_done(a), 4);
  EXPECT_EQ(steps_until_done(b), 3);
  EXPECT_EQ(text_of("adv/b.mtx"), "second file");
}

TEST_F(CdvdQueue, ReadErrorStartsAgainFromTheOpen) {
  adxf_fail_reads(1);
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  H_CDvdSeq();
  H_CDvdSeq();
  H_CDvdSeq();
  EXPECT_EQ(a->state, CDVD_ST_OPEN);
  EXPECT_EQ(a->block, nullptr);
  EXPECT_EQ(a->handle, nullptr);
  EXPECT_EQ(adxf_open_count(), 0);
  EXPECT_EQ(steps_until_done(a), 4);
  EXPECT_EQ(text_of("adv/a.mtx"), "hello");
}

TEST_F(CdvdQueue, ReadEndWaitStepsTheQueue) {
  disc_set_read_polls(7);
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  CDvdReadReq* b = H_ReqCDvdRead("adv/b.mtx", 0);
  H_ReadEndWaitCDvd(b);
  EXPECT_EQ(H_ReqCdvdReadSync(a), 1);
  EXPECT_EQ(H_ReqCdvdReadSync(b), 1);
  EXPECT_EQ(text_of("adv/b.mtx"), "second file");
}

TEST_F(CdvdQueue, ExistenceOnDiscAndInMemory) {
  disc.put("NOPE/C.BIN", "x");
  EXPECT_EQ(H_CDvdExist("adv/a.mtx", 0), 1);
  EXPECT_EQ(H_CDvdExist("adv/a.mtx", 1), 0);
  EXPECT_EQ(H_CDvdExist("adv/a.mtx", 2), 1);
  EXPECT_EQ(H_CDveExistSub("ADV/NONE.MTX"), 0);
  EXPECT_EQ(H_CDveExistSub("nope/c.bin"), 0) << "only the volume's directories hold files";
  EXPECT_EQ(H_CDveExistSub("adv/../adv/b.mtx"), 1);
  EXPECT_EQ(adxf_open_count(), 0);
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  ASSERT_GT(steps_until_done(a), 0);
  EXPECT_EQ(H_CDvdExist("adv/a.mtx", 1), 1);
  disc_set_root(nullptr);
  EXPECT_EQ(H_CDvdExist("adv/a.mtx", 0), 0);
  EXPECT_EQ(H_CDvdExist("adv/a.mtx", 2), 1);
  EXPECT_EQ(H_CDvdExist("adv/b.mtx", 2), 0);
}

TEST_F(CdvdQueue, StreamStartsResolveTheirPath) {
  disc.put("SOUND/ADX/BGM/M68.ADX", "music");
  char canon[CDVD_PATH_MAX], name[CDVD_PATH_MAX], dir[CDVD_PATH_MAX];
  EXPECT_EQ(H_CDvdStreamName("sound\\adx\\bgm\\M68.adx", canon, name, dir), 51);
  EXPECT_STREQ(name, "VOL:M68.ADX");
  EXPECT_STREQ(dir, "VOL:\\SOUND\\ADX\\BGM\\");
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\SOUND\\ADX\\BGM\\");
  // The file layer finds the file by the name form in the directory made current.
  ADXF f = ADXF_Open(name, nullptr);
  EXPECT_NE(f, nullptr);
  ADXF_Close(f);
  EXPECT_EQ(H_CDvdStreamName("sound/adx/se6/00001.adx", canon, name, dir), -1);
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\SOUND\\ADX\\BGM\\");
  H_ADXT_StartFname(nullptr, "movie/../sound/adx/se1/00001.adx");
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\SOUND\\ADX\\SE1\\");
  _H_mwPlyStartFname(nullptr, "adv/op.sfd", 1);
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\ADV\\");
}

TEST_F(CdvdQueue, OverlongPathCompletesEmpty) {
  CDvdReadReq* r = H_ReqCDvdRead(("adv/" + std::string(250, 'a')).c_str(), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(H_ReqCdvdReadSync(r), 1);
  EXPECT_EQ(r->missing, 1u);
  H_CDvdFree(r);
  H_CDvdSeq();
  EXPECT_EQ(queue_length(), 0);
}

TEST_F(CdvdQueue, NullRequestReadsAsCompleteAndEmpty) {
  EXPECT_EQ(H_ReqCdvdReadSync(nullptr), 1);
  EXPECT_EQ(H_CDvdFree(nullptr), 1);
  H_ReadEndWaitCDvd(nullptr);
}

TEST_F(CdvdQueue, InitEmptiesQueueAndList) {
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  ASSERT_GT(steps_until_done(a), 0);
  H_ReqCDvdRead("adv/b.mtx", 0);
  H_CDvdSeq();
  EXPECT_EQ(H_CDvdInit(), SCECdComplete);
  EXPECT_EQ(queue_length(), 0);
  EXPECT_EQ(files_in_use(), 0);
  EXPECT_EQ(adxf_open_count(), 0);
  EXPECT_EQ(cdvd_media(), SCECdDVD);
}

// Files that can never be read complete their request empty at once, each with a message that names
// the file and tells why, and the request queued behind them goes on.
TEST_F(CdvdQueue, UnreadableFilesCompleteEmptyWithTheirReason) {
  namespace fs = std::filesystem;
  const fs::path root = disc.root();
  disc.put("BLBRD/B_GP000.BIN", "");
  fs::resize_file(root / "BLBRD/B_GP000.BIN", 140u << 20);  // sparse: larger than the console's memory
  disc.put("FONTS/HUGE.TMX", "");
  fs::resize_file(root / "FONTS/HUGE.TMX", u64(3) << 30);  // beyond the file layer's 32-bit sizes
  fs::create_directories(root / "FONTS");
  ASSERT_EQ(mkfifo((root / "FONTS/PIPE.FNT").c_str(), 0600), 0);
  fs::create_directories(root / "FONTS/FOLDER.FNT");
  fs::create_symlink("/etc/hostname", root / "FONTS/OUT.FNT");
  struct Case {
    const char* path;
    u32 pack;
    const char* message;
  } cases[] = {
      {"adv/none.mtx", 0, "vost: disc: VOL:\\ADV\\NONE.MTX: not on the disc\n"},
      {"BLBRD/B_GP000.BIN", 1, "vost: disc: VOL:\\BLBRD\\B_GP000.BIN: 146800640 bytes do not fit in memory\n"},
      {"fonts/huge.tmx", 0, "vost: disc: VOL:\\FONTS\\HUGE.TMX: too large (3221225472 bytes)\n"},
      {"fonts/pipe.fnt", 0, "vost: disc: VOL:\\FONTS\\PIPE.FNT: cannot be read\n"},
      {"fonts/folder.fnt", 0, "vost: disc: VOL:\\FONTS\\FOLDER.FNT: cannot be read\n"},
      {"fonts/out.fnt", 0, "vost: disc: VOL:\\FONTS\\OUT.FNT: cannot be read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CDvdReadReq* r = H_ReqCDvdRead(c.path, c.pack);
    CDvdReadReq* behind = H_ReqCDvdRead("adv/a.mtx", 0);
    testing::internal::CaptureStderr();
    int steps = steps_until_done(behind, 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(steps, 4) << "the request behind is not held up: opened with it, read in three polls";
    EXPECT_EQ(H_ReqCdvdReadSync(r), 1);
    EXPECT_EQ(r->missing, 1u);
    EXPECT_EQ(r->data, nullptr);
    EXPECT_EQ(r->files, 0);
    EXPECT_EQ(H_NameToPtrCDvd(c.path, nullptr), nullptr);
    EXPECT_EQ(adxf_open_count(), 0);
    H_CDvdFree(r);
    H_CDvdFree(behind);
    H_CDvdSeq();
    EXPECT_EQ(queue_length(), 0);
  }
}

// A blocking start-up wait for a file that can never fit ends at once, as its request does.
TEST_F(CdvdQueue, StartUpWaitForAnOversizedFileEnds) {
  disc.put("FONTS/SIZE12/F11_001.TMX", "");
  std::filesystem::resize_file(std::filesystem::path(disc.root()) / "FONTS/SIZE12/F11_001.TMX", 140u << 20);
  CDvdReadReq* r = H_ReqCDvdRead("fonts/size12/f11_001.tmx", 0);
  testing::internal::CaptureStderr();
  H_ReadEndWaitCDvd(r);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: disc: VOL:\\FONTS\\SIZE12\\F11_001.TMX: 146800640 bytes do not fit in memory\n");
  EXPECT_EQ(H_ReqCdvdReadSync(r), 1);
  H_CDvdFree(r);
}

// A file that would fit were memory free waits for it on the frame steps, as requests ahead may give
// theirs back; a blocking wait, where nothing else runs, says it cannot end and goes on. Memory
// given back by a released request ahead lets the same wait finish.
TEST_F(CdvdQueue, WaitingForMemoryEndsOnlyWhereNothingCanFreeIt) {
  const u32 mb = 1u << 20;
  disc.put("ADV/BIG.MTX", Bytes(4 * mb, 7));
  disc.put("ADV/OTHER.MTX", Bytes(4 * mb, 9));
  std::vector<void*> held;
  while (ee_heap_largest_free() > 3 * mb) {
    void* p = custom_malloc(u32(ee_heap_largest_free() - 2 * mb), MEM_CATEGORY_GAME, "test", __LINE__);
    ASSERT_NE(p, nullptr);
    held.push_back(p);
  }
  CDvdReadReq* big = H_ReqCDvdRead("adv/big.mtx", 0);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 20; ++i) H_CDvdSeq();
  EXPECT_EQ(big->state, CDVD_ST_READ);
  EXPECT_EQ(big->missing, 0u);
  H_ReadEndWaitCDvd(big);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: disc: VOL:\\ADV\\BIG.MTX: waiting for 4194368 bytes of free memory\n"
            "vost: disc: VOL:\\ADV\\BIG.MTX: the wait for it cannot end: VOL:\\ADV\\BIG.MTX waits for memory "
            "that nothing will free; going on without it\n");
  EXPECT_EQ(big->state, CDVD_ST_READ) << "the frame steps still try";

  // Memory comes back: the file loads, and holds the memory a second file would need.
  for (void* p : held) custom_free(p);
  held.clear();
  ASSERT_GT(steps_until_done(big), 0);
  EXPECT_EQ(text_of("adv/big.mtx").size(), 4 * mb);
  while (ee_heap_largest_free() > 3 * mb) {
    void* p = custom_malloc(u32(ee_heap_largest_free() - 2 * mb), MEM_CATEGORY_GAME, "test", __LINE__);
    ASSERT_NE(p, nullptr);
    held.push_back(p);
  }
  CDvdReadReq* other = H_ReqCDvdRead("adv/other.mtx", 0);
  H_CDvdFree(big);  // counted now, applied by the next step: its buffer is what `other` needs
  testing::internal::CaptureStderr();
  H_ReadEndWaitCDvd(other);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(H_ReqCdvdReadSync(other), 1);
  EXPECT_EQ(text_of("adv/other.mtx").size(), 4 * mb);
  for (void* p : held) custom_free(p);
}

// With every file handle in use the open waits, on the frame steps, for one to come back; a blocking
// wait behind it ends with a message instead of spinning for ever.
TEST_F(CdvdQueue, WaitingForAFileHandleEndsOnlyWhereNothingCanFreeIt) {
  std::vector<ADXF> held;
  ASSERT_GE(H_SetDirCDvd("VOL:\\ADV\\"), 0);
  while (ADXF h = ADXF_Open("VOL:A.MTX", nullptr)) held.push_back(h);
  ASSERT_EQ(held.size(), size_t(ADXF_OBJ_MAX));
  CDvdReadReq* a = H_ReqCDvdRead("adv/a.mtx", 0);
  CDvdReadReq* b = H_ReqCDvdRead("adv/b.mtx", 0);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) H_CDvdSeq();
  H_ReadEndWaitCDvd(b);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: disc: VOL:\\ADV\\A.MTX: waiting for a free file handle\n"
            "vost: disc: VOL:\\ADV\\B.MTX: the wait for it cannot end: VOL:\\ADV\\A.MTX waits for a file handle "
            "that nothing will free; going on without it\n");
  EXPECT_EQ(a->state, CDVD_ST_OPEN);
  EXPECT_EQ(a->missing, 0u) << "the file is there: it is not given up";
  for (ADXF h : held) ADXF_Close(h);
  ASSERT_GT(steps_until_done(b), 0);
  EXPECT_EQ(text_of("adv/a.mtx"), "hello");
  EXPECT_EQ(text_of("adv/b.mtx"), "second file");
}

}  // namespace

// The movie kit over a disc built here: frames in macroblock order on the virtual clock, and damaged
// or foreign files ending the movie with a message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "movie/movie_writer.h"
#include "platform/disc/disc.h"
#include "platform/disc/rofs.h"
#include "platform/kernel/kernel.h"
#include "platform/movie/mwply.h"

#ifdef VOST_HAVE_LIBAV
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// Gives each test a fresh disc folder, a running kernel, a mounted volume and a started movie
// library. Tests write movies into SOUND, then play them by bare name, which the directory set
// here resolves.
class MwPly : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vost-movie-XXXXXX";
    root = mkdtemp(tmpl);
    fs::create_directories(root + "/SOUND");
    ee_kernel_init();
    ASSERT_TRUE(disc_set_root(root.c_str()));
    ROFS_Init(5, 1, 785, nullptr);
    rofs_mount("VOL", "CDV:/VOST/datat.cvm");
    // Static, so the record outlives SetUp; ROFS_SetDir is handed its address.
    static const RofsDirRec dir = rofs_make_dirrec("\\SOUND\\", 49);
    ROFS_SetDir("VOL", &dir);
    MwsfdInitPrm init{59.94f, 1, 1, 0, {}};
    mwPlyInitSfdFx(&init);
    // The size is worked out from the picture limits before any work area is set. Afterwards
    // `work` must not be resized, because cprm keeps a pointer into it.
    work.resize(size_t(mwPlyCalcWorkCprmSfd(&cprm)));
    cprm.work = work.data();
    cprm.wksize = s32(work.size());
  }
  void TearDown() override {
    // Players go first, while the disc and kernel they use still exist, and the files go last.
    mwply_reset();
    disc_set_root(nullptr);
    ee_kernel_shutdown();
    fs::remove_all(root);
  }
  std::string write_movie(const char* name, const movie_writer::MovieLook& s) {
    movie_writer::Writer w;
    const std::string path = root + "/SOUND/" + name;
    // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(w.write(path, s)) << w.error;
    return path;
  }
  // Polls the player once a field until it ends; its last status and the fields it took.
  s32 run(MWPLY p, int* fields, int limit = 2000) {
    MwsfdFrmObj f;
    // The caller's counter drives the loop, so it holds the number of fields waited when the movie
    // ends. Reaching the limit gives -1.
    for (*fields = 0; *fields < limit; ++*fields) {
      mwPlyGetCurFrm(p, &f);
      if (f.bufadr) mwPlyRelCurFrm(p);
      s32 st = mwPlyGetStat(p);
      if (st == MWSFD_STAT_PLAYEND || st == MWSFD_STAT_ERROR) return st;
      // Each pass moves the virtual clock one field on; a movie's timing thus does not depend on
      // how fast the test runs.
      ee_wait_vsync();
    }
    return -1;
  }

  std::string root;
  std::vector<u8> work;
  MwsfdCrePrm cprm{1, 6000000, 64, 48, 2, 1, nullptr, 0, 0, 2, {}};
};

TEST_F(MwPly, FramesAreDueByTheClockInMacroblockColumns) {
  movie_writer::MovieLook s{32, 48, 8, false, 1, 440};
  write_movie("A.SFD", s);
  MWPLY p = mwPlyCreateSofdec(&cprm);
  ASSERT_NE(p, nullptr);
  mwPlyStartFname(p, "A.SFD");
  std::vector<s32> fno;
  MwsfdFrmObj f;
  for (int v = 0; v < 20; ++v) {
    mwPlyGetCurFrm(p, &f);
    // -1 marks a field in which no new frame was due.
    fno.push_back(f.bufadr ? f.fno : -1);
    if (f.bufadr) {
      EXPECT_EQ(f.width, 64);
      EXPECT_EQ(f.height, 48);
      if (f.fno == 3) {
        // The square of frame 3, scaled up twice, sits in block column 1 (x 16..31), rows 12..35:
        // macroblock (row 1, column 1) starts at pixel (1 * 3 + 1) * 256.
        const u32 px = f.bufadr[(1 * 3 + 1) * 256 + 8 * 16 + 8];
        // The pixel read is row 8, column 8 of its 16 x 16 macroblock, index 4 * 256 + 136 = 1160,
        // or (24, 24) in the picture. That is well inside the square. The top byte 0x80 is full
        // opacity to the GS.
        EXPECT_GT(px & 0xFF, 200u);
        EXPECT_EQ(px >> 24, 0x80u);
      }
      mwPlyRelCurFrm(p);
    }
    // Checked after the field is recorded, so the ending field adds the final -1. The list has 17
    // entries, and the loop's 20 is only a cap.
    if (mwPlyGetStat(p) == MWSFD_STAT_PLAYEND) break;
    ee_wait_vsync();
  }
  // Each frame is handed out once, two fields apart; two fields after the last the movie has ended.
  EXPECT_EQ(fno, (std::vector<s32>{0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, -1, 7, -1, -1}));
  EXPECT_EQ(mwPlyGetStat(p), MWSFD_STAT_PLAYEND);
  mwPlyDestroy(p);
  EXPECT_EQ(mwply_player_count(), 0);
}

TEST_F(MwPly, DamagedOrForeignFilesEndTheMovieWithAMessage) {
  movie_writer::MovieLook s{32, 48, 30, true, 2, 300};
  const std::string good = write_movie("GOOD.SFD", s);
  std::ifstream in(good, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 8192u);
  struct Case {
    const char* name;
    Bytes data;
  };
  std::vector<Case> cases;
  Bytes noise(40000);
  // A multiplicative hash gives bytes that look random but are the same on every run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  cases.push_back({"NOISE.SFD", noise});
  cases.push_back({"EMPTY.SFD", {}});
  Bytes flipped = bytes;
  // The first 2048 bytes stay intact, so the damage begins further in, at every 97th byte.
  for (size_t i = 2048; i < flipped.size(); i += 97) flipped[i] = char(flipped[i] ^ 0x5A);
  cases.push_back({"FLIPPED.SFD", flipped});
  cases.push_back({"HALF.SFD", Bytes(bytes.begin(), bytes.begin() + long(bytes.size() / 2))});
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // player opens it.
    std::ofstream(root + "/SOUND/" + c.name, std::ios::binary).write(c.data.data(), std::streamsize(c.data.size()));
    MWPLY p = mwPlyCreateSofdec(&cprm);
    ASSERT_NE(p, nullptr);
    // Capture starts before the movie does, since the message may come on opening or on a later
    // poll.
    testing::internal::CaptureStderr();
    mwPlyStartFname(p, c.name);
    int fields = 0;
    const s32 st = run(p, &fields);
    const std::string err = testing::internal::GetCapturedStderr();
    // It ends, and early; a file cut in half may just end where it stops.
    EXPECT_TRUE(st == MWSFD_STAT_ERROR || (st == MWSFD_STAT_PLAYEND && std::string(c.name) == "HALF.SFD"))
        << c.name << " gave " << st;
    // The source movie has 30 frames of two fields, so a damaged copy may take no longer than its
    // 60 fields.
    EXPECT_LT(fields, 61) << c.name;
    if (st == MWSFD_STAT_ERROR) {
      // rfind from position 0 tests that the output begins with this text; the reason after it is
      // left open.
      EXPECT_EQ(err.rfind("vost: movie: VOL:\\SOUND\\" + std::string(c.name) + ": ", 0), 0u) << err;
    }
    mwPlyDestroy(p);
  }
  MWPLY p = mwPlyCreateSofdec(&cprm);
  testing::internal::CaptureStderr();
  mwPlyStartFname(p, "NONE.SFD");
  // A missing file is reported by the start call itself, before any poll.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vost: movie: VOL:\\SOUND\\NONE.SFD: not on the disc\n");
  EXPECT_EQ(mwPlyGetStat(p), MWSFD_STAT_ERROR);
  mwPlyDestroy(p);
}

TEST_F(MwPly, CreationRefusesSizesAndWorkAreasThatDoNotServe) {
  MwsfdCrePrm c = cprm;
  // 60 is not a multiple of the 16-pixel macroblock, whereas 64 is. A work size of 0 signals the
  // refusal.
  c.max_width = 60;
  EXPECT_EQ(mwPlyCalcWorkCprmSfd(&c), 0);
  EXPECT_EQ(mwPlyCreateSofdec(&c), nullptr);
  c = cprm;
  c.wksize = 100;
  EXPECT_EQ(mwPlyCreateSofdec(&c), nullptr);
  std::vector<MWPLY> all;
  // The players can share one work area here because none is started; only the number of slots
  // matters. TearDown's reset clears them.
  for (int i = 0; i < MWPLY_MAX_PLAYERS; ++i) all.push_back(mwPlyCreateSofdec(&cprm));
  EXPECT_EQ(std::count(all.begin(), all.end(), nullptr), 0);
  EXPECT_EQ(mwPlyCreateSofdec(&cprm), nullptr);
}

}  // namespace
#endif

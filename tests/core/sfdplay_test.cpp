// Movies through "H_SfdPlay" on the sample disc: which frame shows on the virtual clock, the pictures,
// the sound, the end, the chaining of movie 2 into movie 5, the skippable opening, and a kill in
// every state giving everything back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "adventure/h_chardisp.h"
#include "core/bare_game_fixture.h"
#include "core/h_sfdplay.h"
#include "core/memory.h"
#include "golden.h"
#include "platform/movie/mwply.h"
#include "platform/sound/mixer.h"

namespace {

class SfdPlayTest : public BareGameTest {
 protected:
  void SetUp() override {
    if (!mwply_available()) GTEST_SKIP() << "this build plays no movies";
    BareGameTest::SetUp();
  }
  static SfdPlayWork* W(ProcessRecord* p) { return static_cast<SfdPlayWork*>(p->data); }
  static bool alive(ProcessRecord* p) { return existProcess(p) && p->data; }
};

s64 g_loud;
void listen(const s16* lr, u32 frames, void*) {
  for (u32 i = 0; i < frames * 2; ++i) g_loud += lr[i] != 0;
}

TEST_F(SfdPlayTest, MovieFramesFollowTheVirtualClockAndTheProcessEndsWithTheMovie) {
  const u32 before = gnAllocSize;
  ProcessRecord* p = startH_SfdPlay(owner, 1);
  ASSERT_NE(p, nullptr);
  g_loud = 0;
  snd_set_output(listen, nullptr);
  Idle();  // the movie starts
  ASSERT_EQ(W(p)->state, 2);
  // The movie runs at 30000/1001 frames a second: a new frame every two fields from the start.
  int v = 0, bad = 0, last = 0;
  while (alive(p) && W(p)->state == 2) {
    Idle();
    ++v;
    if (W(p)->state != 2) break;
    const s32 fno = W(p)->frm.fno;
    if (fno != last && fno != v / 2 && bad++ < 5) ADD_FAILURE() << "field " << v << " brings frame " << fno;
    last = fno;
    if ((fno == 20 || fno == 75) && v % 2 == 0) {
      GsPicture shot = picture();
      EXPECT_TRUE(golden::compare("core", fno == 20 ? "movie1_frame20" : "movie1_frame75", shot.width, shot.height,
                                  shot.rgba));
    }
  }
  snd_set_output(nullptr, nullptr);
  // 90 frames: the last shows for its two fields, then the movie has ended.
  EXPECT_EQ(v, 180);
  EXPECT_GT(g_loud, 48000) << "the movie's sound reached the mixer";
  ASSERT_TRUE(until_gone("H_SfdPlay", 5));
  EXPECT_EQ(mwply_player_count(), 0);
  EXPECT_EQ(gnAllocSize, before);
}

TEST_F(SfdPlayTest, MovieTwoChainsIntoTheOpeningAndOnlyStartSkipsIt) {
  const u32 before = gnAllocSize;
  ProcessRecord* p = startH_SfdPlay(owner, 2);
  ASSERT_NE(p, nullptr);
  Idle();
  const u32 playing = gnAllocSize;
  press(PAD_START);  // does nothing in movie 2
  int v = 4;
  while (alive(p) && W(p)->movie == 2) {
    Idle();
    ++v;
  }
  ASSERT_TRUE(alive(p));
  EXPECT_EQ(v, 75 * 2 + 1);
  Idle();
  EXPECT_EQ(W(p)->movie, 5);
  EXPECT_EQ(W(p)->state, 2);
  EXPECT_EQ(gnAllocSize, playing) << "the first movie gave back what it had before the second started";
  EXPECT_EQ(mwply_player_count(), 1);
  for (int i = 0; i < 30; ++i) Idle();
  EXPECT_EQ(W(p)->frm.fno, 15);  // the opening from its start
  press(PAD_START);
  ASSERT_TRUE(until_gone("H_SfdPlay", 4));
  EXPECT_EQ(mwply_player_count(), 0);
  EXPECT_EQ(gnAllocSize, before);
}

// The shop movies: the entrance movie loads its picture first and fades out from its 90th frame; the
// exit movie waits for the madame object's return.
TEST_F(SfdPlayTest, AKillInEveryStateGivesEverythingBack) {
  struct Case {
    s32 movie;
    u16 state;
  } cases[] = {{1, 0}, {1, 2}, {1, 4}, {2, 4}, {3, 5}, {3, 6}, {3, 2}, {3, 3}, {4, 3}, {4, 7}, {4, 8}, {5, 2}};
  std::set<u16> seen;
  for (const Case& c : cases) {
    const u32 before = gnAllocSize;
    ProcessRecord* p = startH_SfdPlay(owner, c.movie);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 600 && alive(p) && W(p)->state != c.state; ++i) Idle();
    ASSERT_TRUE(alive(p)) << "movie " << c.movie << " never reached state " << c.state;
    ASSERT_EQ(W(p)->state, c.state);
    seen.insert(c.state);
    killProcess(p);
    for (int i = 0; i < 3; ++i) Idle();
    EXPECT_FALSE(searchProcessName("H_SfdPlay"));
    EXPECT_EQ(mwply_player_count(), 0) << "movie " << c.movie << " state " << c.state;
    // The entrance movie's picture belongs to the scene, which releases it; the picture fades the
    // movies start belong to the scene too: the entrance's fade-in runs out by itself, the exit's
    // fade-out of a slot with no picture (no scene here) waits until the scene ends it.
    if (c.movie == 3) H_ReleaseCharDisp(0);
    for (int i = 0; i < 130 && gnAllocSize != before; ++i) {
      ProcessRecord* f = c.movie == 4 ? searchProcessName("H_FadeCharDisp") : nullptr;
      if (f && getProcessStat(f) != 3) killProcess(f);
      Idle();
    }
    EXPECT_EQ(gnAllocSize, before) << "movie " << c.movie << " killed in state " << c.state;
  }
  EXPECT_EQ(seen, (std::set<u16>{0, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(SfdPlayTest, ShopEntranceFadesOutFromItsNinetiethFrame) {
  ProcessRecord* p = startH_SfdPlay(owner, 3);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 600 && alive(p) && W(p)->state != 3; ++i) Idle();
  ASSERT_TRUE(alive(p));
  EXPECT_EQ(W(p)->frm.fno, 90);
  EXPECT_EQ(*H_GetDepthPtrCharDisp(0), 310.0f);
  EXPECT_EQ(W(p)->v[0].a, f32((60 - 1) * 255 / 60));
  // Sixty movie frames, two fields each.
  for (int i = 0; i < 117; ++i) Idle();
  EXPECT_EQ(W(p)->state, 3);
  Idle();
  EXPECT_EQ(W(p)->state, 4);
  EXPECT_EQ(W(p)->v[0].a, 0.0f);
  ASSERT_TRUE(until_gone("H_SfdPlay", 4));
  H_ReleaseCharDisp(0);
}

}  // namespace

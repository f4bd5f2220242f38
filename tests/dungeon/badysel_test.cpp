// The buddy choice screen on the sample disc: the day's forced buddies and unavailable buddies, the
// choosing and removing by CIRCLE and TRIANGLE, CROSS and the confirmation (HP and skill counts),
// the album shown without its controls, the status screen's walk over the joined buddies, and the
// new buddy's sticker flying into the album.
#include <gtest/gtest.h>

#include <string>

#include "adventure/y_advmes.h"
#include "dungeon/h_badysel.h"
#include "golden.h"
#include "items/h_shops.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

ProcWord stay(ProcessRecord*) { return PROC_CONTINUE; }

class BadySelTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    for (s32 n = 1; n <= 26; ++n) ClrGameFlag(u16(500 + n), "test", __LINE__);
    ClrGameFlag(1312, "test", __LINE__);
    ClrGameFlag(844, "test", __LINE__);
    St_SetBuddy(0x8000, 0, 0xFFFF);
    St_SetBuddy(0x8000, 1, 0xFFFF);
    owner = regProcess__(nullptr, 2113, "test owner", stay, nullptr, nullptr);
  }
  void TearDown() override {
    if (owner) killProcess(owner);
    RunFrames(3);
    ScreenTest::TearDown();
  }
  static void Join(std::initializer_list<s32> ns) {
    for (s32 n : ns) SetGameFlag(u16(500 + n), "test", __LINE__);
  }
  // The screen of the mode on the day, up to its controls.
  BadyChoiceWork* Open(s32 day, s16 mode, u16 buddy = 0) {
    GetGeneralGameDataPtr()->day = s16(day);
    screen = mode == BADY_CHOOSE ? startH_BuddyChoiceDraw(owner)
             : mode == BADY_SHOW ? startH_DispBuddyDraw(owner)
                                 : startH_GetBuddyDraw(owner, buddy);
    if (!screen) return nullptr;
    const s16 want = mode == BADY_NEW ? 9 : 2;
    RunUntil([&] { return H_BadyChoiceWork(screen) && H_BadyChoiceWork(screen)->state >= want; }, 300);
    return H_BadyChoiceWork(screen);
  }
  // The cursor put on buddy n's cell (its page first).
  void To(BadyChoiceWork* w, s32 n) {
    while (w->page < (n - 1) / 8) press(PAD_R1);
    while (w->page > (n - 1) / 8) press(PAD_L1);
    const s32 c = (n - 1) % 8;
    while (w->cursor / 4 < c / 4) press(PAD_RIGHT);
    while (w->cursor / 4 > c / 4) press(PAD_LEFT);
    while (w->cursor % 4 < c % 4) press(PAD_DOWN);
    while (w->cursor % 4 > c % 4) press(PAD_UP);
  }
  static u16 Slot(s32 i) { return St_GetBuddy(0x8000, i); }
  ProcessRecord* owner = nullptr;
  ProcessRecord* screen = nullptr;
};

// Group 7 holds the album's 76 pictures (up to the newcomer's header 75); the groups whose tails made
// room keep every animation the game asks of them.
TEST(BadySelTables, TheAlbumsGroupHoldsItsPicturesAndTheOthersKeepWhatIsNamed) {
  const struct {
    s32 group, count;
  } need[] = {{7, 76}, {0, 102}, {1, 109}, {28, 14}, {106, 5}};
  for (const auto& n : need) EXPECT_GE(h_blbrd_anim_count[n.group], n.count) << n.group;
  EXPECT_EQ(h_blbrd_anim_count[7], 76);
  // Photos, names and the stamp are pictures of their own, not the gap's copies of picture 0.
  for (s32 a : {6, 29, 33, 56, 59, 74, 75})
    EXPECT_NE(h_blbrd_anim_head_tbl[7][a].frames[0].width, h_blbrd_anim_head_tbl[7][0].frames[0].width) << a;
}

TEST_F(BadySelTest, DayTwoForcesItsBuddiesAndCrossAnswersNo) {
  Join({1, 2, 3, 5});
  BadyChoiceWork* w = Open(2, BADY_CHOOSE);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->state, 2);
  EXPECT_EQ(Slot(0), 0x8002);
  EXPECT_EQ(Slot(1), 0x8003);
  press(PAD_TRIANGLE);
  press(PAD_TRIANGLE);
  EXPECT_EQ(Slot(0), 0x8002) << "the forced buddies stay";
  EXPECT_EQ(Slot(1), 0x8003);
  To(w, 5);
  press(PAD_CIRCLE);
  EXPECT_EQ(Slot(1), 0x8003) << "slot 1 holds the day's buddy";
  EXPECT_EQ(syncH_BuddyChoiceDraw(screen), 0);
  press(PAD_CROSS);
  EXPECT_EQ(syncH_BuddyChoiceDraw(screen), 1);
  EXPECT_EQ(ansH_BuddyChoiceDraw(screen), 0);
}

TEST_F(BadySelTest, DaySixMarksItsUnavailableBuddiesAndTheConfirmationSetsTheParty) {
  Join({1, 2, 5, 9, 10});
  St_SetParamHp(0x8000, 12);
  St_SetEtcCharKanjo(0x8001, 0, 0);
  St_SetEtcCharKanjo(0x8005, 0, 0);
  BadyChoiceWork* w = Open(6, BADY_CHOOSE);
  ASSERT_NE(w, nullptr);
  for (s32 n = 1; n <= 24; ++n) {
    const bool ng = n == 2 || n == 3 || n == 4 || n == 6 || n == 7 || n == 8 || n == 9 || n == 22;
    EXPECT_EQ(w->selectable[n], ng ? 0 : 1) << n;
  }
  EXPECT_EQ(Slot(0), 0xFFFF) << "no forced buddy on day 6";
  To(w, 2);
  press(PAD_CIRCLE);
  EXPECT_EQ(Slot(0), 0xFFFF) << "buddy 2 may not come today";
  To(w, 3);
  press(PAD_CIRCLE);
  EXPECT_EQ(Slot(0), 0xFFFF) << "buddy 3 has not joined";
  To(w, 1);
  press(PAD_CIRCLE);
  EXPECT_EQ(Slot(0), 0x8001);
  press(PAD_CIRCLE);
  EXPECT_EQ(Slot(1), 0xFFFF) << "not twice";
  To(w, 5);
  press(PAD_CIRCLE);
  EXPECT_EQ(Slot(1), 0x8005);
  // The album's first page: the photos and names of buddies 1, 2 and 5, buddy 2 stamped
  // unavailable, the party marks on 1 and 5 with their name plates below the page, the cursor on 5.
  RunFrames(40);
  const GsPicture page = Picture();
  EXPECT_GOLDEN("dungeon", "buddy_album_page", page.width, page.height, page.rgba);
  press(PAD_TRIANGLE);
  EXPECT_EQ(Slot(1), 0xFFFF) << "slot 1 leaves first";
  press(PAD_CIRCLE);
  // START asks; CIRCLE on the first answer confirms, and the screen answers 1 two frames later.
  press(PAD_START);
  ASSERT_TRUE(RunUntil([&] { return w->state == 5 && w->dialog; }, 30));
  RunFrames(60);
  hold(PAD_CIRCLE);
  ASSERT_TRUE(RunUntil([&] { return w->state >= 6; }, 120));
  hold(0);
  EXPECT_EQ(w->answer, 0);
  ASSERT_TRUE(RunUntil([&] { return syncH_BuddyChoiceDraw(screen) == 1; }, 3));
  EXPECT_EQ(ansH_BuddyChoiceDraw(screen), 1);
  // The HP parameter as the party's buddies raise it.
  EXPECT_EQ(St_GetMaxHp(0), 10 * St_GetParamHp(0x8000) + 10 * (St_GetLv(0x8000) - 1));
  EXPECT_GE(St_GetParamHp(0x8000), 12);
  EXPECT_EQ(St_GetHp(0), St_GetMaxHp(0));
  EXPECT_EQ(St_GetBuddySkillCount(0x8000, 0), St_GetBuddySkillLv(0x8001, 0) + 1);
  EXPECT_EQ(St_GetBuddySkillCount(0x8000, 1), St_GetBuddySkillLv(0x8005, 0) + 1);
}

TEST_F(BadySelTest, TheAlbumShownHasNoChoosingControls) {
  Join({1, 2});
  St_SetBuddy(0x8000, 0, 0x8002);
  BadyChoiceWork* w = Open(6, BADY_SHOW);
  ASSERT_NE(w, nullptr);
  for (s32 i : {5, 7, 11}) EXPECT_EQ(w->frame[i], nullptr) << i;
  EXPECT_NE(w->frame[9], nullptr) << "not one of the choosing controls";
  EXPECT_EQ(w->selectable[1], 0) << "nothing is chosen here";
  press(PAD_START);
  press(PAD_TRIANGLE);
  EXPECT_EQ(w->state, 2);
  EXPECT_EQ(Slot(0), 0x8002);
  To(w, 1);
  press(PAD_CIRCLE);
  EXPECT_EQ(Slot(1), 0xFFFF);
  // In mode 1 the same rows stand.
  press(PAD_CROSS);
  killProcess(screen);
  RunFrames(2);
  w = Open(6, BADY_CHOOSE);
  ASSERT_NE(w, nullptr);
  for (s32 i : {5, 7, 11}) EXPECT_NE(w->frame[i], nullptr) << i;
}

TEST_F(BadySelTest, TheStatusScreenWalksTheJoinedBuddiesRound) {
  Join({3, 24});
  BadyChoiceWork* w = Open(5, BADY_CHOOSE);
  ASSERT_NE(w, nullptr);
  To(w, 24);
  press(PAD_SQUARE);
  ASSERT_EQ(w->state, 3);
  EXPECT_EQ(w->statusBuddy, 0x8018);
  press(PAD_RIGHT);
  EXPECT_EQ(w->statusBuddy, 0x8003) << "RIGHT on 24 goes round to the lowest joined buddy";
  EXPECT_EQ(w->page, 0);
  EXPECT_EQ(w->cursor, 2);
  press(PAD_LEFT);
  EXPECT_EQ(w->statusBuddy, 0x8018);
  EXPECT_EQ(w->page, 2);
}

TEST_F(BadySelTest, ANewBuddysStickerFliesIntoItsPlace) {
  BadyChoiceWork* w = Open(3, BADY_NEW, 0x800B);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->page, 1);
  ASSERT_TRUE(RunUntil([&] { return w->state == 11; }, 200));
  ASSERT_NE(w->sticker, nullptr);
  EXPECT_EQ(w->sticker->texW, 512);
  EXPECT_FLOAT_EQ(w->sticker->y, -32.0f);
  RunFrames(40);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("dungeon", "buddy_new_sticker", pic.width, pic.height, pic.rgba);
  ASSERT_TRUE(RunUntil([&] { return w->state == 13 || w->state == 14; }, 200));
  // At the end of its flight it sits shrunk on its cell's sticker place (cell 2 of page 1).
  EXPECT_NEAR(w->sticker->scaleX, 1.0f - 0.8333f, 1e-4);
  EXPECT_NEAR(w->sticker->x, 163.333f, 1e-3);
  EXPECT_NEAR(w->sticker->y, 2 * 74 + 27.333f, 1e-3);
  ASSERT_TRUE(RunUntil([&] { return w->state == 14; }, 5));
  EXPECT_EQ(ChkGameFlag(511, "test", __LINE__), 0);
  press(PAD_CIRCLE);
  EXPECT_EQ(ChkGameFlag(511, "test", __LINE__), 1) << "buddy 11 has joined";
  EXPECT_EQ(H_BadyChoiceWork(screen), nullptr) << "the screen ends itself";
  // A buddy without a place in the album is refused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(startH_GetBuddyDraw(owner, 0x801A), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("vost: dungeon: buddy 0x801A has no place"), std::string::npos);
}

}  // namespace

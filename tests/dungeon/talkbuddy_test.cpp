// The buddy panel in a visit of area 62: the party's faces in their frames with their skill counts,
// the talks in the balloon (speaker changes, the end of a talk, the placeholder talk under a bad
// status), the skill caption only when the panel has settled, and the party changes of the script.
#include <gtest/gtest.h>

#include <string>

#include "battle/d_bdyctl.h"
#include "dungeon/h_talkbuddy.h"
#include "dungeon/visit_fixture.h"
#include "golden.h"
#include "platform/gs/gs.h"
#include "state/h_gmseq.h"
#include "ui2d/h_blbrd.h"

namespace {

class TalkBuddyVisit : public VisitTest {
 protected:
  static TalkBuddyWork* tb() { return H_TalkBuddyWork(wk()->buddyPanel); }
  static void Party(u16 a, u16 b, s16 ca, s16 cb) {
    St_SetBuddy(0x8000, 0, a);
    St_SetBuddy(0x8000, 1, b);
    St_SetBuddySkillCount(0x8000, 0, ca);
    St_SetBuddySkillCount(0x8000, 1, cb);
  }
  // The visit in area 62, stepped until the panel shows its faces.
  bool Enter() {
    St_SetBadStatus(0, 0);
    H_SetNextGmSeq(GM_DUNGEON2);
    main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
    return main && ToState(main, 8, 3000) && Until([] { return tb() && tb()->state == 5 && tb()->panel[0]; }, 600);
  }
  ProcessRecord* main = nullptr;
};

TEST_F(TalkBuddyVisit, FacesFramesAndSkillCountsOfTheParty) {
  Party(0x8002, 0x8003, 2, 5);
  ASSERT_TRUE(Enter());
  EXPECT_NE(tb()->face[0][0], nullptr);
  EXPECT_NE(tb()->face[1][0], nullptr);
  for (s32 k = 0; k < 4; ++k) {
    ASSERT_NE(tb()->panel[k], nullptr) << k;
    EXPECT_EQ(tb()->panel[k]->anim, k % 2 ? 73 : 30) << k;
    EXPECT_FLOAT_EQ(tb()->panel[k]->scaleY, 1.0f) << k;
  }
  Step();
  ASSERT_NE(tb()->count[0], nullptr);
  ASSERT_NE(tb()->count[1], nullptr);
  EXPECT_EQ(tb()->count[0]->anim, 62);
  EXPECT_EQ(tb()->count[1]->anim, 65);
  EXPECT_FLOAT_EQ(tb()->count[1]->x, 248.0f);
  EXPECT_FLOAT_EQ(tb()->count[1]->y, 383.0f);
  // Display off folds the frames away over 10 frames; on builds them again.
  H_DispBuddyDraw(wk()->buddyPanel, 0);
  Step();
  EXPECT_EQ(tb()->state, 6);
  ASSERT_TRUE(Until([] { return tb()->state == 5 && !tb()->panel[0]; }, 20));
  EXPECT_EQ(tb()->count[0], nullptr) << "no counts while off";
  EXPECT_EQ(DispBuddySkill(wk()->buddyPanel, 0, 1, 0), 0) << "no caption while off";
  H_DispBuddyDraw(wk()->buddyPanel, 1);
  Step();
  Step();
  EXPECT_EQ(tb()->state, 4);
  EXPECT_EQ(DispBuddySkill(wk()->buddyPanel, 0, 1, 0), 0) << "no caption while building";
  ASSERT_TRUE(Until([] { return tb()->state == 5; }, 20));
  // The caption of slot 1 with its skill name.
  ASSERT_EQ(DispBuddySkill(wk()->buddyPanel, 1, 1, 0), 1);
  Step();
  ASSERT_NE(tb()->captionBase, nullptr);
  EXPECT_EQ(tb()->captionBase->anim, 121);
  EXPECT_FLOAT_EQ(tb()->captionBase->x, 230.0f);
  EXPECT_NE(tb()->captionText, nullptr);
  for (BlbrdSprite* s : tb()->captionDetail) EXPECT_NE(s, nullptr);
  // The faces with their skill counts 2 and 5, and slot 1's caption: its face lit, the plate with the
  // CIRCLE mark and the skill's name.
  for (int i = 0; i < 3; ++i) Step();
  GsPicture full;
  gs_display_picture(&full);
  GsPicture p;
  constexpr u32 x0 = 130, y0 = 350;
  p.width = 320, p.height = full.height - y0;
  for (u32 y = y0; y < full.height; ++y)
    for (u32 x = x0; x < x0 + p.width; ++x) p.rgba.push_back(full.rgba[size_t(y) * full.width + x]);
  EXPECT_GOLDEN("dungeon", "buddy_skill_caption", p.width, p.height, p.rgba);
  ClrBuddySkill(wk()->buddyPanel);
  EXPECT_EQ(tb()->captionBase, nullptr);
  EXPECT_EQ(tb()->captionState, 0);
}

TEST_F(TalkBuddyVisit, ATalkShowsItsEntriesAndMovesTheBalloonToTheSpeaker) {
  Party(0x8002, 0x8003, 1, 1);
  ASSERT_TRUE(Enter());
  // Talk 3: buddy 2, then buddy 3, then no third entry.
  H_ExecTalkBuddyTask(wk()->buddyPanel, 3);
  Step();
  ASSERT_EQ(tb()->talkState, 10);
  ASSERT_NE(tb()->talkSprite[0], nullptr);
  EXPECT_EQ(tb()->talkSprite[0]->anim, 104) << "pointing at the left face";
  EXPECT_LE(tb()->talkSprite[0]->scaleX, 0.1f) << "zooming in";
  ASSERT_TRUE(Until([] { return tb()->talkState == 11; }, 15));
  EXPECT_FLOAT_EQ(tb()->talkSprite[1]->scaleY, 1.0f);
  EXPECT_NE(tb()->text[0], nullptr);
  EXPECT_EQ(tb()->text[1], nullptr) << "the first entry has one line";
  int frames = -1;  // the frames stepped until the condition holds
  ASSERT_TRUE(Until([&] { return ++frames, tb()->line == 1; }, 200));
  EXPECT_EQ(frames, 120);
  EXPECT_EQ(tb()->talkSprite[0]->anim, 105) << "the right face speaks";
  EXPECT_FLOAT_EQ(tb()->talkSprite[0]->scaleX, 1.0f) << "moved without a zoom";
  EXPECT_NE(tb()->text[1], nullptr);
  frames = -1;
  ASSERT_TRUE(Until([&] { return ++frames, tb()->talkState == 12; }, 200));
  EXPECT_EQ(frames, 120);
  ASSERT_TRUE(Until([] { return tb()->talkState == 8; }, 15));
  EXPECT_EQ(tb()->talkSprite[0], nullptr);
  EXPECT_EQ(tb()->text[0], nullptr);
  // Under bad status 1 any talk is talk 1; a talk number beyond the table is not played.
  St_SetBadStatus(0, 1);
  H_ExecTalkBuddyTask(wk()->buddyPanel, 4);
  Step();
  EXPECT_EQ(tb()->talk, 1);
  St_SetBadStatus(0, 0);
  ASSERT_TRUE(Until([] { return tb()->talkState == 8; }, 300));
  testing::internal::CaptureStderr();
  H_ExecTalkBuddyTask(wk()->buddyPanel, 601);
  H_ExecTalkBuddyTask(wk()->buddyPanel, -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(tb()->talkState, 8);
  EXPECT_NE(err.find("vost: dungeon: buddy talk 601 is not one of 0 to 600; it is not played\n"), std::string::npos);
  // Hidden with the HUD, a running talk ends at once.
  H_ExecTalkBuddyTask(wk()->buddyPanel, 2);
  for (int i = 0; i < 15; ++i) Step();
  SetVisibleH_TalkBuddy(wk()->buddyPanel, 0);
  Step();
  EXPECT_EQ(tb()->talkState, 8);
  EXPECT_EQ(tb()->talkSprite[1], nullptr);
  EXPECT_EQ(tb()->panel[0]->playMode, BLBRD_PLAY_HIDDEN);
}

TEST_F(TalkBuddyVisit, TheScriptsPartyChangesRebuildThePanel) {
  Party(0x8004, 0xFFFF, 3, 0);
  ASSERT_TRUE(Enter());
  EXPECT_NE(tb()->face[0][0], nullptr);
  EXPECT_EQ(tb()->face[1][0], nullptr) << "no buddy in slot 1";
  EXPECT_NE(tb()->panel[2], nullptr) << "both frames are made";
  Step();
  EXPECT_EQ(tb()->count[1], nullptr);
  // Character 0x801A joins in slot 0; buddy 4 moves to slot 1 with its count.
  AddBuddyZoruzuvo();
  EXPECT_EQ(tb()->state, 0) << "starts over";
  EXPECT_EQ(St_GetBuddy(0x8000, 0), 0x801A);
  EXPECT_EQ(St_GetBuddy(0x8000, 1), 0x8004);
  EXPECT_EQ(St_GetBuddySkillCount(0x8000, 1), 3);
  EXPECT_EQ(St_GetBuddySkillCount(0x8000, 0), St_GetBuddySkillLv(0x801A, 0) + 1);
  EXPECT_EQ(D_BDYCTL_GetBuddyNum(), 2) << "battle re-read the party";
  // With two buddies, joining again drops the old slot 1 buddy.
  AddBuddyZoruzuvo();
  EXPECT_EQ(St_GetBuddy(0x8000, 1), 0x801A);
  // Slot 1 moves to slot 0; then the last buddy leaves.
  ClrBuddyZoruzuvo();
  EXPECT_EQ(St_GetBuddy(0x8000, 0), 0x801A);
  EXPECT_EQ(St_GetBuddy(0x8000, 1), 0xFFFF);
  EXPECT_EQ(St_GetBuddySkillCount(0x8000, 1), 0);
  ClrBuddyZoruzuvo();
  EXPECT_EQ(St_GetBuddy(0x8000, 0), 0xFFFF);
  EXPECT_EQ(D_BDYCTL_GetBuddyNum(), 0);
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(tb()->face[0][0], nullptr);
}

TEST_F(TalkBuddyVisit, GoldenFacesWithABalloon) {
  Party(0x8002, 0x8003, 2, 4);
  ASSERT_TRUE(Enter());
  H_ExecTalkBuddyTask(wk()->buddyPanel, 2);
  ASSERT_TRUE(Until([] { return tb()->talkState == 11; }, 30));
  for (int i = 0; i < 3; ++i) Step();
  GsPicture full;
  gs_display_picture(&full);
  GsPicture p;
  constexpr u32 x0 = 100, y0 = 290;
  p.width = 200, p.height = full.height - y0;
  for (u32 y = y0; y < full.height; ++y)
    for (u32 x = x0; x < x0 + p.width; ++x) p.rgba.push_back(full.rgba[size_t(y) * full.width + x]);
  EXPECT_GOLDEN("dungeon", "buddy_faces_balloon", p.width, p.height, p.rgba);
}

}  // namespace

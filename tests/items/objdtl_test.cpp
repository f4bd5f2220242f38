// The dungeon's analysis window and target marker, and the item-use screens: texts, panel placing,
// grid rounding, the verdict colours of the item-use display and the chooser's result.
#include <gtest/gtest.h>

#include <cstring>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "golden.h"
#include "pda/m_pda_dat.h"
#include "items/h_item.h"
#include "items/h_shops.h"
#include "pad_steps.h"
#include "platform/text/sjis.h"
#include "state/screen_fixture.h"
#include "state/vost_dat.h"
#include "ui2d/s_chrfnt.h"

namespace {

// Drives the analysis window, the target marker and the item-use screens frame by frame and reads
// their work records directly. The table test calls plain lookup and rounding functions and runs
// no frames. The other tests start a process under a do-nothing owner, run frames until its state
// reaches a known number, and only then read fields or compare the picture with a stored one.
// Where a test ends a process, it waits until the name can no longer be found, so the next step
// does not meet a leftover.
ProcWord objdtl_owner(ProcessRecord*) { return PROC_CONTINUE; }

TEST(ObjDtlTables, TextsRoundingAndPlacing) {
  EXPECT_STREQ(M_ObjDtl_TextRow(0)->name, "蝶"_sj);
  EXPECT_STREQ(M_ObjDtl_TextRow(0)->line[1], "　強度のキルリアン反応を検出。"_sj);
  EXPECT_STREQ(M_ObjDtl_TextRow(0)->reading, "ちょう"_sj);
  EXPECT_STREQ(M_ObjDtl_TextRow(1001)->name, "宝箱"_sj);
  EXPECT_STREQ(M_ObjDtl_TextRow(1001)->line[2], "　現在は開閉できない状態にある。"_sj);
  EXPECT_STREQ(M_ObjDtl_TextRow(1001)->line[3], "");
  s32 normalNone = 0, addNone = 0;
  // Each match adds 1, so the sums count the ids that give only the placeholder name: 200 of the
  // 400 normal ids and 30 of the 200 that start at 1000. A text row gained or lost in either table
  // changes a sum, even if the rows named above still agree.
  for (s32 id = 0; id < 400; ++id) normalNone += std::strcmp(M_ObjDtl_TextRow(id)->name, "解析不能"_sj) == 0;
  for (s32 id = 1000; id < 1200; ++id) addNone += std::strcmp(M_ObjDtl_TextRow(id)->name, "解析不能"_sj) == 0;
  EXPECT_EQ(normalNone, 200);
  EXPECT_EQ(addNone, 30);
  EXPECT_STREQ(M_ObjDtl_TextRow(1200)->name, "解析不能"_sj);  // past both tables
  EXPECT_STREQ(M_ObjDtl_TextRow(-1)->reading, "かいせきふのう"_sj);
  EXPECT_STREQ(strM_ObjDtl_EnmName(0), "采女"_sj);
  EXPECT_STREQ(strM_ObjDtl_EnmName(50), "ウネメ"_sj);
  // Readings lie 50 entries after their names, as 0 and 50 show just above. These five types have
  // an empty reading, so the lookup must give an empty string at 68 and at 95 to 98, not a null
  // pointer.
  for (s32 t : {18, 45, 46, 47, 48}) EXPECT_STREQ(strM_ObjDtl_EnmName(50 + t), "") << t;
  EXPECT_STREQ(strM_ObjDtl_CmdAct[6], "開錠"_sj);
  EXPECT_STREQ(strM_ObjDtl_CmdAct[7], "");

  // Sizes go up to the next multiple of 24: 30 becomes 48 and 20 becomes 24, while 24 is already a
  // multiple and stays.
  EXPECT_EQ(M_ObjDtl_GridRound(30), 48);
  EXPECT_EQ(M_ObjDtl_GridRound(20), 24);
  EXPECT_EQ(M_ObjDtl_GridRound(24), 24);
  // The two rectangles differ by one row, which pins the switch: at y 279 the panel still goes to
  // 256, at y 280 it goes to -32.
  EXPECT_EQ(M_ObjDtl_FramePosY({100, 279, 50, 50}), 256);
  EXPECT_EQ(M_ObjDtl_FramePosY({100, 280, 50, 50}), -32);

  // Captions keep to their 32-byte buffers without cutting a character in two.
  char buf[32];
  // The source is 21 two-byte characters, 42 bytes, so it has to be cut. With the terminator at
  // most 31 bytes fit, and an odd length would mean that half a character was left at the end.
  M_ObjDtl_CopyCaption(buf, "　弱点：とても長い名前のついた部位の奥の奥"_sj);
  EXPECT_LE(std::strlen(buf), 31u);
  EXPECT_EQ(std::strlen(buf) % 2, 0u);
  M_ObjDtl_CopyCaption(buf, "short");
  EXPECT_STREQ(buf, "short");

  struct Id {
    s32 kind, index;
    u16 item;
  } ids[] = {{0, 0, 401}, {0, 44, 445}, {0, 45, 0xFFFF}, {1, 20, 0xFFFF}, {1, -1, 0xFFFF}, {2, 0, 0xFFFF}};
  // Kind 0 counts up from item 401, so index 44 gives 445 and index 45 is past the end. The other
  // rows pass an index or a kind that has no item, and 0xFFFF is the answer for those.
  for (const Id& c : ids) EXPECT_EQ(M_DngItemUse_GetItemId(c.kind, c.index), c.item) << c.kind << " " << c.index;
}

class ObjDtlTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A fatal failure in the base set-up leaves only that function, so without this check the
    // frames below would run on a screen that was not set up.
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    owner = regProcess__(nullptr, 2113, "test owner", objdtl_owner, nullptr, nullptr);
  }
  ProcessRecord* owner = nullptr;
};

TEST_F(ObjDtlTest, TheMarkerRoundsToTheGridOnlyWithItsSwitchOn) {
  const ObjDtlRect rects[2] = {{200, 200, 30, 20}, {300, 250, 30, 20}};
  ProcessRecord* on = startM_ObjDtlTrgProc(owner, rects, 2, 1);
  ProcessRecord* off = startM_ObjDtlTrgProc(owner, rects, 2, 1);
  // Both markers get the same rectangles, and the switch is turned off before any frame runs. The
  // 30 x 20 rectangle therefore ends as 48 x 24 in one and keeps its size in the other.
  M_ObjDtlTrg_SetDrawGrid(off, 0);
  ASSERT_TRUE(RunUntil([&] { return M_ObjDtlTrgWork(on)->state == 4 && M_ObjDtlTrgWork(off)->state == 4; }, 100));
  EXPECT_EQ(M_ObjDtlTrgWork(on)->rect[0].w, 48);
  EXPECT_EQ(M_ObjDtlTrgWork(on)->rect[0].h, 24);
  EXPECT_EQ(M_ObjDtlTrgWork(off)->rect[0].w, 30);
  EXPECT_EQ(M_ObjDtlTrgWork(off)->rect[0].h, 20);
  // Neither marker is told to end; both have to go on their own within 200 frames.
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_ObjDtlTrgProc") == nullptr; }, 200));
}

TEST_F(ObjDtlTest, TheWindowGoesToTheHalfAwayFromItsTarget) {
  const ObjDtlRect low{256, 320, 80, 60}, high{256, 120, 80, 60};
  ProcessRecord* w = startM_ObjDtlDraw(owner, 0, 4, 1001, &high, 1);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(RunUntil([&] { return M_ObjDtlDraw_ChkAllDisp(w) == 1; }, 300));
  ObjDtlDatWork* d = M_ObjDtlDatWork(M_ObjDtlWork(w)->panel);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fy, 256.0f);
  EXPECT_NE(d->verb[0], nullptr);  // "開く" beside the box
  EXPECT_EQ(d->lines, 3);
  RunFrames(4);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "objdtl_box", pic.width, pic.height, pic.rgba);
  // Another target: the panel and the cursor are built again, at the other half.
  M_ObjDtlDraw_Change(w, 0, 0, 0, &low);
  // The old panel already counts as fully shown, so waiting for that alone could succeed at once
  // and read the old window. State 3 shows first that the change has been taken up.
  ASSERT_TRUE(RunUntil([&] { return M_ObjDtlWork(w)->state == 3; }, 60));
  ASSERT_TRUE(RunUntil([&] { return M_ObjDtlDraw_ChkAllDisp(w) == 1; }, 300));
  // The panel was rebuilt, so its work has to be fetched again; the earlier pointer belongs to the
  // old panel.
  d = M_ObjDtlDatWork(M_ObjDtlWork(w)->panel);
  EXPECT_EQ(d->fy, -32.0f);
  EXPECT_EQ(d->verb[0], nullptr);  // command 0 has no verb
  EXPECT_EQ(d->lines, 2);
  M_ObjDtlDraw_SetEnd(w);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_ObjDtlDraw") == nullptr; }, 100));
  RunFrames(2);
  EXPECT_EQ(searchProcessName("M_DngObjCurDraw"), nullptr);
  EXPECT_EQ(searchProcessName("M_ObjDtl_DatDraw"), nullptr);
}

// An enemy's window: its name and reading by PDA type, the picture, the weak point and a caption per
// drop item, and the description of its PDA entry.
TEST_F(ObjDtlTest, AnEnemysWindowShowsItsPDAData) {
  ProcessRecord* ctl = D_BTLCTL_StartProc(nullptr);
  ASSERT_NE(ctl, nullptr);
  BtlTarget* t = D_BTLTRG_CreateEnemy(5, 1);
  ASSERT_NE(t, nullptr);
  // The enemy is registered before the window opens, and the window gets the same 5 that
  // D_BTLTRG_CreateEnemy was given.
  D_BTLCTL_RegistTarget(t);
  const ObjDtlRect r{300, 320, 96, 96};
  ProcessRecord* w = startM_ObjDtlDraw(owner, 1, 4, 5, &r, 0);
  ASSERT_TRUE(RunUntil([&] { return M_ObjDtlDraw_ChkAllDisp(w) == 1; }, 300));
  ObjDtlDatWork* d = M_ObjDtlDatWork(M_ObjDtlWork(w)->panel);
  ASSERT_NE(d, nullptr);
  // The window was started with command 4, which gave the box its verb in the test before, so the
  // 0 shows that the command is dropped here.
  EXPECT_EQ(d->cmd, 0);  // an enemy has no verb
  EXPECT_EQ(d->enemyKind, 1);
  EXPECT_EQ(d->fy, -32.0f);
  EXPECT_EQ(d->pictures, 1);
  EXPECT_EQ(d->captions, 1 + GetPDAEnmDropItemMax(d->pdaType));
  RunFrames(4);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "objdtl_enemy", pic.width, pic.height, pic.rgba);
  M_ObjDtlDraw_SetEnd(w);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_ObjDtlDraw") == nullptr; }, 100));
  killProcess(ctl);
  RunFrames(3);
}

TEST_F(ObjDtlTest, AGrabSwitchShowsItsArrows) {
  const ObjDtlRect r{200, 150, 60, 60};
  ProcessRecord* w = startM_ObjDtlDraw(owner, 0, 1, 5, &r, 0);
  ASSERT_TRUE(RunUntil([&] { return M_ObjDtlDraw_ChkAllDisp(w) == 1; }, 300));
  // Bit n of the mask belongs to sprite n + 1: 0x1 lights sprite 1 and 0x4 lights sprite 3, while
  // sprite 2 stays dark. Sprite 0 is lit as well, though neither bit stands for it.
  M_ObjDtlDraw_SetGrab(w, 0x1 | 0x4);
  ASSERT_TRUE(RunUntil([&] { return M_ObjDtlWork(w)->state == 8; }, 60));
  ObjDtlDatWork* d = M_ObjDtlDatWork(M_ObjDtlWork(w)->panel);
  EXPECT_EQ(d->grab[0]->fade[0].a, 255);
  EXPECT_EQ(d->grab[1]->fade[0].a, 255);
  EXPECT_EQ(d->grab[2]->fade[0].a, 0);
  EXPECT_EQ(d->grab[3]->fade[0].a, 255);
  M_ObjDtlDraw_InputGrab(w, 0x4);
  RunFrames(3);
  EXPECT_EQ(d->flashSprite, d->grab[3]);
  M_ObjDtlDraw_UpdateGrab(w, 0x2);
  // The arrows change by fading, so frames must pass before sprite 1 is fully out and sprite 2
  // fully in.
  RunFrames(45);
  EXPECT_EQ(d->grab[1]->fade[0].a, 0);
  EXPECT_EQ(d->grab[2]->fade[0].a, 255);
  M_ObjDtlDraw_SetEnd(w);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_ObjDtlDraw") == nullptr; }, 100));
}

TEST_F(ObjDtlTest, TheItemUseDisplayIsGreenWhenItFitsAndRedWhenNot) {
  const ObjDtlRect a{200, 200, 64, 64}, b{320, 260, 80, 80};
  ProcessRecord* disp = startM_DngItemUseDraw2(owner, 120, &a, 1, 1);
  ASSERT_NE(disp, nullptr);
  ASSERT_TRUE(RunUntil([&] { return M_DngItemUseDraw2Work(disp)->state == 5; }, 200));
  DngItemUseDraw2Work* w = M_DngItemUseDraw2Work(disp);
  // The bytes from the top are alpha, blue, green and red, so 0xFF3ACC13 is mostly green and
  // 0xFF0000FF below is pure red. Sprite 1 goes with the fitting verdict and sprite 0 with the
  // refusal.
  EXPECT_EQ(S_CHRFNT_Work(w->canvas)->colour, 0xFF3ACC13u);
  EXPECT_EQ(w->sprite[0]->fade[0].a, 0);
  EXPECT_EQ(w->sprite[1]->fade[0].a, 255);
  updateM_DngItemUseDraw2(disp, &b, 0);
  // The display rests in state 5 already, so state 6 must be seen first; otherwise the next wait
  // would pass at once and the old colour would be read.
  ASSERT_TRUE(RunUntil([&] { return w->state == 6; }, 10));
  ASSERT_TRUE(RunUntil([&] { return w->state == 5; }, 200));
  EXPECT_EQ(S_CHRFNT_Work(w->canvas)->colour, 0xFF0000FFu);
  EXPECT_EQ(w->sprite[0]->fade[0].a, 255);
  EXPECT_EQ(w->rect.x, 320);
  RunFrames(30);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("items", "itemuse_refused", pic.width, pic.height, pic.rgba);
  endM_DngItemUseDraw2(disp);
  ASSERT_TRUE(RunUntil([] { return searchProcessName("M_DngItemUseDraw2") == nullptr; }, 10));
}

TEST_F(ObjDtlTest, CancellingTheFirstListEndsTheChooserWithMinusOne) {
  ProcessRecord* c = startM_DngItemUseDraw(owner);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(RunUntil([&] { return M_DngItemUseWork(c)->state == 2; }, 200));
  RunFrames(60);
  press(PAD_CROSS);
  // Both start at -5, a value the chooser does not give here, so the 0 and -1 below must have been
  // written by the sync call. Kind 0 is also a real kind, which leaves the index to tell a
  // cancelled choice.
  s16 kind = -5, index = -5;
  ASSERT_TRUE(RunUntil([&] { return syncM_DngItemUseDraw(c, &kind, &index) == 1; }, 300));
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(index, -1);
  RunFrames(2);
  EXPECT_EQ(searchProcessName("M_DngItemUseDraw"), nullptr);
}

}  // namespace

// The message dialog and the enemy status icons in real frames of the game's loop on the sample disc:
// their billboard groups, the icon pack and its textures loaded as the game loads them.
#include <cstring>

#include "core/hh_pad.h"
#include "core/vost_assert.h"
#include "engine/core/rwtexture.h"
#include "golden.h"
#include "platform/pad/pad.h"
#include "platform/text/sjis.h"
#include "ui2d/h_dvlicon.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d_game_fixture.h"

namespace {

class WidgetGoldenTest : public Ui2dGameTest {
 protected:
  void SetUp() override {
    Ui2dGameTest::SetUp();
    if (HasFatalFailure()) return;
    RunUntilBlank(3);  // the root has built the draw passes
    setVostCameraABg(24, 28, 48, 255);
  }
  void TearDown() override {
    pad_host_reset();
    Ui2dGameTest::TearDown();
  }
  // Polls the icon set-up once a frame, as the dungeon does; the polls it took, or -1 after `limit`.
  static int LoadIcons(int limit = 120) {
    H_SetupDvlIcon();
    for (int i = 1; i <= limit; ++i) {
      if (H_ChkSetupEndDvlIcon()) return i;
      Idle();
    }
    return -1;
  }
};

TEST_F(WidgetGoldenTest, IconSetUpReadsThePackAndOneTexturePerPoll) {
  ASSERT_EQ(H_DvlIconMode, DVLICON_NOT_LOADED);
  H_SetupDvlIcon();
  ASSERT_TRUE(H_DvlIconPack);
  int polls = 0;
  while (H_DvlIconMode == DVLICON_NOT_LOADED && polls < 120) {
    EXPECT_EQ(H_ChkSetupEndDvlIcon(), 0);
    ++polls;
    Idle();
  }
  ASSERT_EQ(H_DvlIconMode, DVLICON_LOADING) << "the icon pack or group 2 never arrived";
  EXPECT_EQ(H_ChkSetupEndBlbrd(2), 1);
  // One texture per poll: the last one answers ready.
  for (s32 i = 0; i < DVLICON_TEXTURES - 1; ++i) {
    EXPECT_EQ(H_ChkSetupEndDvlIcon(), 0);
    EXPECT_EQ(H_DvlIconNum, i + 1);
  }
  EXPECT_EQ(H_ChkSetupEndDvlIcon(), 1);
  EXPECT_EQ(H_DvlIconMode, DVLICON_READY);
  for (s32 i = 0; i < DVLICON_TEXTURES; ++i) {
    ASSERT_NE(H_DvlIconTexture[i], nullptr) << H_DvlIconTexName[i];
    EXPECT_EQ(H_DvlIconTexture[i]->raster->width, 32);
  }
  EXPECT_EQ(H_ChkSetupEndDvlIcon(), 1);
  // Set up again while loaded: the assertion hook, then a fresh start.
  const u32 asserts = vost_assert_count();
  H_SetupDvlIcon();
  EXPECT_GT(vost_assert_count(), asserts);
  EXPECT_EQ(H_DvlIconMode, DVLICON_NOT_LOADED);
  EXPECT_EQ(H_DvlIconTexture[0], nullptr);
  for (int i = 0; i < 120 && !H_ChkSetupEndDvlIcon(); ++i) Idle();
  EXPECT_EQ(H_DvlIconMode, DVLICON_READY);
  H_FreeDvlIcon();
  EXPECT_EQ(H_DvlIconPack, nullptr);
  EXPECT_EQ(H_DvlIconTexture[20], nullptr);
  EXPECT_EQ(h_blbrd_file[2].ref, 0);
}

TEST_F(WidgetGoldenTest, MessageDialogWithItsCursor) {
  ProcessRecord* d = startH_MsgDialogDraw(rootProcessId, 0, MSGDLG_KIND_YESNO, "セーブしますか？"_sj, 100.0f);
  ASSERT_TRUE(d);
  for (int i = 0; i < 120 && static_cast<MsgDialogWork*>(d->data)->state != MSGDLG_ST_INPUT; ++i) Idle();
  ASSERT_EQ(static_cast<MsgDialogWork*>(d->data)->state, MSGDLG_ST_INPUT);
  // The cursor moved to the second answer, with the pad as the player presses it (once the root has
  // stopped reading the pads itself during its first 61 frames).
  RunUntilBlank(66);
  pad_host_set_state(0, PAD_RIGHT, 128, 128, 128, 128);
  RunFrames(2);
  pad_host_set_state(0, 0, 128, 128, 128, 128);
  RunFrames(3);
  EXPECT_EQ(H_GetCurMsgDialog(d), 1);
  GsPicture p = Picture();
  EXPECT_GOLDEN("ui2d", "msg_dialog", p.width, p.height, p.rgba);
}

TEST_F(WidgetGoldenTest, EnemyStatusIcons) {
  ASSERT_GT(LoadIcons(), 0);
  ASSERT_TRUE(LoadGroup(0));
  struct Icon {
    f32 x, y;
    s32 kind, maxHp, hp, red, ap;
    bool active;
  } icons[] = {
      {60, 80, 0, 100, 100, 0, 7, false},  {140, 80, 1, 100, 60, 0, 42, true}, {220, 80, 2, 100, 50, 80, 0, false},
      {300, 80, 3, 30, 10, 5, 123, false}, {60, 180, 4, 10, 0, 0, 999, false}, {140, 180, 5, 8, 7, 1, 3, false},
      {220, 180, 6, 50, 25, 10, 64, false},
  };
  std::vector<ProcessRecord*> procs;
  for (const Icon& k : icons) {
    ProcessRecord* p = startH_DvlIconProc(rootProcessId, k.x, k.y, k.kind, k.maxHp, k.hp, k.red, 0, 1, k.ap);
    ASSERT_TRUE(p);
    *H_VisibleDevilIcon(p) = 1;
    H_SetActiveDevilIcon(p, k.active);
    procs.push_back(p);
  }
  RunFrames(1);
  // The sample sheets' pictures are opaque tiles: drawn faint, they let the gauge under them show.
  for (ProcessRecord* q : procs)
    for (BlbrdRGBA& c : static_cast<DvlIconWork*>(q->data)->sprite[0]->fade) c.a = 72;
  RunFrames(3);
  GsPicture p = Picture();
  EXPECT_GOLDEN("ui2d", "enemy_icons", p.width, p.height, p.rgba);
  // The icons end before their textures go, and the frames in flight are retired first.
  for (ProcessRecord* q : procs) killProcess(q);
  RunFrames(3);
  H_FreeDvlIcon();
}

TEST_F(WidgetGoldenTest, ScrollBarsAndRectangleCursor) {
  // Start-up read the scroll bar's texture from the first billboard pack.
  ASSERT_NE(ScrBar_Tex, nullptr);
  ASSERT_NE(ScrBar_Tex->raster, nullptr);
  EXPECT_STREQ(ScrBar_Tex->name, "BLBRD/GRP000/GP000_03");
  // Vertical and horizontal bars of a few styles: 20 entries, 5 visible, scrolled to entry 10.
  const s16 styles[] = {0, 1, 3, 7, 10, 2, 5, 9};
  for (s32 i = 0; i < 8; ++i) {
    const bool across = styles[i] == 2 || styles[i] == 5 || styles[i] == 9;
    const f32 x = across ? 60.0f : 60.0f + 30.0f * f32(i), y = across ? 300.0f + 30.0f * f32(i - 5) : 60.0f;
    ASSERT_TRUE(startH_ScrBarDraw(rootProcessId, x, y, 0xFFFFFFFFu, 20, 10, 5, 200, styles[i], 50.0f));
  }
  const s32 rect[4] = {0, 0, 120, 24};
  ProcessRecord* cur = H_SetCurProc(rootProcessId, 320.0f, 100.0f, rect, 0x8040C0FFu, 60.0f);
  ASSERT_TRUE(cur);
  RunFrames(3);
  H_ChgPosCur(cur, 320.0f, 140.0f);
  RunFrames(2);
  GsPicture p = Picture();
  EXPECT_GOLDEN("ui2d", "scroll_bars_cursor", p.width, p.height, p.rgba);
}

}  // namespace

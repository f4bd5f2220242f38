// The weapons' pictures on the sample disc: the spark where the gun's bullet meets a wall in the
// sight, and a bomb's burst. The arms run outside a battle under the battle control; the battle
// collision query meets a world of a wall across the view and the floor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/d_armctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_effctl.h"
#include "battle/d_effstk.h"
#include "battle/pending.h"
#include "core/bare_game_fixture.h"
#include "core/vost.h"
#include "dungeon/h_cmdicon.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpcollis.h"
#include "engine/world_fixture.h"
#include "golden.h"
#include "rwwrite/collwrite.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

// A collision world of the floor y = 0 and the wall z = 4 facing the hero, wound so that their
// normals face the open side.
std::vector<float> wall_and_floor() {
  return {
      -10, 0, -10, -10, 0, 4, 10, 0, -10,  //
      10, 0, -10, -10, 0, 4, 10, 0, 4,     //
      -10, 0, 4, -10, 4, 4, 10, 0, 4,      //
      10, 0, 4, -10, 4, 4, 10, 4, 4,       //
  };
}

class ArmsPictures : public BareGameTest {
 protected:
  void SetUp() override {
    BareGameTest::SetUp();
    // The camera stands over the hero's cell, 1.5 up, looking along +z at the wall.
    RwFrame* f = RwCameraGetFrame(CameraA);
    ASSERT_NE(f, nullptr);
    saved_ = *RwFrameGetMatrix(f);
    RwMatrix m;
    RwMatrixSetIdentity(&m);
    m.pos = RwV3d{0, 1.5f, 0};
    *RwFrameGetMatrix(f) = m;
    RwFrameUpdateObjects(f);
    // The hero's frame, standing still, for the arms' hero position and stillness.
    DngWk* wk = k_getDngWk();
    wk->frameCtl = k_createFrameCtrl_(owner, 0, 0, 0.8f);
    ASSERT_NE(wk->frameCtl, nullptr);
    Idle();
    ctl_ = D_BTLCTL_StartProc(owner);
    ASSERT_NE(ctl_, nullptr);
    world_ = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(wall_and_floor(), 1)));
    ASSERT_NE(world_, nullptr);
    savedWorld_ = getVostWorld_idx(activeWorldIdx);
    setVostWorld_idx(world_, activeWorldIdx);
    // The command ring stands settled on its weapon page, where the weapons take their buttons; it
    // is put in that state without its pictures, so that the view shows the weapons alone.
    ProcessRecord* ring = wk->cmdIcon = startH_CmdIconDraw(owner);
    CmdIconWork* w = H_CmdIconWork(ring);
    ASSERT_NE(w, nullptr);
    w->state = 3;
    w->visible = 1;
    w->page = 1;
    w->x = w->y = 4000.0f;  // out of the view
    for (s32 i = 0; i < CMDICON_ICONS; ++i) {
      const CmdIconBlock b{420.0f, 300.0f, u16(i % 3), 0, 45.0f * f32(i)};  // command icons: they never rebuild
      w->icon[i] = startH_CmdIconDrawSub(ring, &b);
      CmdIconSubWork* s = H_CmdIconSubWork(w->icon[i]);
      ASSERT_NE(s, nullptr);
      s->state = 3;
      s->visible = 0;  // nor drawn when the examine icon's colour is refreshed
    }
  }
  void TearDown() override {
    DngWk* wk = k_getDngWk();
    if (wk->arms) killProcess(wk->arms);
    wk->arms = nullptr;
    if (wk->cmdIcon) killProcess(wk->cmdIcon);
    wk->cmdIcon = nullptr;
    if (ctl_) killProcess(ctl_);
    if (wk->frameCtl) killProcess(wk->frameCtl);
    wk->frameCtl = nullptr;
    for (int i = 0; i < 3; ++i) Idle();
    if (RwFrame* f = RwCameraGetFrame(CameraA)) {
      *RwFrameGetMatrix(f) = saved_;
      RwFrameUpdateObjects(f);
    }
    if (world_) {
      setVostWorld_idx(savedWorld_, activeWorldIdx);
      RpWorldDestroy(world_);
    }
    BareGameTest::TearDown();
  }
  // The equipment of the first day, then the arms built from it.
  void arm(s32 slot, u16 item, u16 n) {
    for (s32 s = 0; s < 3; ++s) St_SetItemId(s, ST_NONE), St_SetItemNum(s, 0);
    St_SetItemId(slot, item);
    St_SetItemNum(slot, n);
    St_CopyItemData(slot, item);
    DngWk* wk = k_getDngWk();
    wk->arms = D_ARMCTL_StartProc(owner);
    ASSERT_NE(wk->arms, nullptr);
    D_ARMCTL_Active();
    for (int i = 0; i < 120 && !D_ARMCTL_IsStable_NOLost(); ++i) Idle();
  }
  ArmSlot* slot(s32 i) { return &D_ARMCTL_GetWork(k_getDngWk()->arms)->slots[i]; }
  // The button readies the slot's weapon; its effects are ready within the limit.
  bool ready(s32 i, u16 button) {
    press(button);
    for (int k = 0; k < 300 && !(slot(i)->flags & ARM_RES_READY); ++k) Idle();
    for (int k = 0; k < 60; ++k) Idle();  // the sight closes in
    return slot(i)->flags & ARM_RES_READY;
  }
  RwMatrix saved_{};
  RpWorld* world_ = nullptr;
  RpWorld* savedWorld_ = nullptr;
  ProcessRecord* ctl_ = nullptr;
};

TEST_F(ArmsPictures, AShotsSparkOnTheWallInTheSight) {
  arm(0, 0, 1);  // gun 0: bullets at 300 units a second
  u16 loaded = 6;
  std::memcpy(St_GetItemData(0)->raw + GUN_OFS_TAMA_NOW, &loaded, 2);
  ASSERT_TRUE(ready(0, PAD_SQUARE));
  press(PAD_SQUARE);  // the shot, then three frames
  ASSERT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 5);
  EXPECT_EQ(D_EFFCTL_Sync(D_EFFSTK_GetInstance(slot(0)->stock[2]), 0), 1) << "the spark plays where the bullet met the wall";
  GsPicture p = picture();
  EXPECT_GOLDEN("battle", "arms_shot_impact", p.width, p.height, p.rgba);
}

TEST_F(ArmsPictures, ABombsBurstOnTheWall) {
  arm(2, 68, 3);  // bomb 3
  ASSERT_TRUE(ready(2, PAD_CIRCLE));
  press(PAD_CIRCLE);
  ASSERT_EQ(St_GetItemNum(2), 2);
  bool burst = false;
  for (int i = 0; i < 300 && !burst; ++i) {
    Idle();
    burst = !(slot(2)->flags & ARM_BOMB_FLYING);
  }
  ASSERT_TRUE(burst);
  for (int i = 0; i < 8; ++i) Idle();
  EXPECT_EQ(D_EFFCTL_Sync(D_EFFSTK_GetInstance(slot(2)->stock[1]), 0), 1) << "the burst plays where the bomb landed";
  GsPicture p = picture();
  EXPECT_GOLDEN("battle", "arms_bomb_burst", p.width, p.height, p.rgba);
}

TEST_F(ArmsPictures, ASwordsSwingInFrontOfTheView) {
  arm(1, 55, 1);  // sword record 21
  ASSERT_TRUE(ready(1, PAD_TRIANGLE));
  press(PAD_TRIANGLE);  // the swing, then four frames: its arc half way out
  for (int i = 0; i < 4; ++i) Idle();
  EXPECT_EQ(D_EFFCTL_Sync(D_EFFSTK_GetInstance(slot(1)->stock[0]), 0), 1) << "the swing plays on the frame before the camera";
  GsPicture p = picture();
  EXPECT_GOLDEN("battle", "arms_sword_swing", p.width, p.height, p.rgba);
}

}  // namespace


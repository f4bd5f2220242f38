// The dungeon's HUD in a visit of area 62 played by the pad: the pieces slide in, the ring turns a
// half, the goggles go on and off by START, the HP warnings and the experience count come with their
// sounds, the jump picking shows its square on the radar and the cursor in the 3D view, the player
// landing where it pointed, L2 held hides the HUD, and the command hub opens the full map.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "battle/d_cmdpnl.h"
#include "core/h_snd.h"
#include "dungeon/h_allmap.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_goggle.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_radarcursor.h"
#include "golden.h"
#include "platform/gs/gs.h"
#include "state/h_cmdsum.h"
#include "state/vost_dat.h"
#include "visit_fixture.h"

namespace {

class HudVisit : public VisitTest {
 protected:
  static s32 Navi() { return H_SeVoice[3].number - 2761; }
  static bool SePlays(s32 n) {
    for (const SeVoice& v : H_SeVoice)
      if (v.active && v.number == n) return true;
    return false;
  }
  bool CameIn(const char* piece) const {
    return std::any_of(watched.begin(), watched.end(),
                       [&](const Watched& w) { return w.piece == piece && w.value == 1; });
  }
  // The sample area's objects whose models are not on the disc print their names on the screen;
  // they are quietened before a picture is taken.
  static void EndFailedModels() {
    for (s32 slot = 0; slot < DNG_WORLD_SLOTS; ++slot)
      for (s32 i = 0; i < DNG_OBJECT_MAX; ++i)
        for (ProcessRecord* m : {wk()->object[slot][i].first, wk()->object[slot][i].second})
          if (m && existProcess(m) && k_dffGetCtl(m) && k_dffGetCtl(m)->state == 10) k_dffGetCtl(m)->state = 11;
  }
  static u32 Pixel(const GsPicture& p, u32 x, u32 y) { return p.rgba[size_t(y) * p.width + x]; }
  static GsPicture Screen() {
    GsPicture p;
    gs_display_picture(&p);
    return p;
  }
  // Put at (x, y) of the hall facing dir, the HUD settled again.
  void Stand(u16 x, u16 y, u16 dir) {
    St_Set2D_X(0, x);
    St_Set2D_Y(0, y);
    St_SetDir(0, dir);
    k_frameSetLookat(wk()->frameCtl, dir);
    k_frameAdjustV3d(wk()->frameCtl);
    for (int i = 0; i < 10; ++i) Step();
    ASSERT_TRUE(Until([] { return H_RadarWork(wk()->radar)->valid && H_RadarWork(wk()->radar)->x == 20; }, 200));
  }
};

TEST_F(HudVisit, Area62HudRingGogglesWarningsAndJumpPicking) {
  for (u16 flag : {u16(1062), u16(3900), u16(3901)}) ClrGameFlag(flag, "test", __LINE__);
  St_SetBattery(0x8000, 100);
  St_SetParamHp(ST_PC_ID, 12);
  ProcessRecord* main = k_createDungeonMain(nullptr, 62, 0, 3, 8, 0);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ToState(main, 8, 3000));
  // The HUD slides in with the visit.
  ASSERT_TRUE(Until([&] {
    Watch();
    return CameIn("H_BtlVitalDraw") && CameIn("H_VoiceDraw") && CameIn("H_RadarDraw") && CameIn("H_CmdIconDraw");
  }, 300));
  Stand(8, 5, 1);  // facing west along the hall's row 5
  St_SetHp(0, St_GetMaxHp(0));

  // The whole HUD: the radar with its shades, markers, arrow and a range-3 weapon's arc, the vitals,
  // the ring's first page and the voice meter.
  H_SetWeaponRangeRadarDraw(wk()->radar, 3);
  EndFailedModels();
  for (int i = 0; i < 30; ++i) Step();
  GsPicture hud = Screen();
  EXPECT_GOLDEN("dungeon", "hud_full", hud.width, hud.height, hud.rgba);
  H_SetWeaponRangeRadarDraw(wk()->radar, 0);

  // R1's half turn of the ring: navigation voice 4, 18 frames, then the keys give the weapon page's
  // commands; the turn back speaks voice 5.
  ProcessRecord* ring = wk()->cmdIcon;
  ASSERT_EQ(H_GetKeyCmdIconDraw(ring, 0, nullptr), 1);
  Step(PAD_R1);  // the command panel turns the ring
  EXPECT_EQ(Navi(), 4);
  for (int i = 0; i < 16; ++i) Step();
  EXPECT_EQ(H_GetKeyCmdIconDraw(ring, 0, nullptr), 0) << "no key while the ring turns";
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(H_GetKeyCmdIconDraw(ring, 0, nullptr), 4);
  EXPECT_EQ(H_GetKeyCmdIconDraw(ring, 1, nullptr), 6);
  Step(PAD_R1);
  EXPECT_EQ(Navi(), 5);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(H_GetKeyCmdIconDraw(ring, 0, nullptr), 1) << "back on the first page";

  // START switches the goggles on for 10 units of a full battery, with the far view of fog level 2
  // and the radar's depth 7; START again switches them off three frames later.
  Step(PAD_START);
  Step();
  ASSERT_NE(k_goggleWork(), nullptr);
  EXPECT_EQ(St_GetBattery(0x8000), 90);
  EXPECT_EQ(H_lastEyeDepthRadarDraw(), 7);
  for (int i = 0; i < 20; ++i) Step();
  Step(PAD_START);
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_TRUE(k_goggleWork() == nullptr || k_goggleWork()->state >= 2) << "off after the request";
  EXPECT_EQ(St_GetBattery(0x8000), 90) << "switching off costs nothing";

  // HP lowered: voice 20 at half, voice 21 and sound 144 at a quarter; an experience gain counts up
  // with sound 7 each frame.
  const s32 max = St_GetMaxHp(0);
  ASSERT_GE(max, 8);
  St_SetHp(0, max / 2);
  Step(), Step();
  EXPECT_EQ(Navi(), 20);
  St_SetHp(0, max / 4);
  Step(), Step();
  EXPECT_EQ(Navi(), 21);
  EXPECT_TRUE(SePlays(144));
  St_SetHp(0, max);
  for (int i = 0; i < 60; ++i) Step();
  const BtlVitalWork* v = H_BtlVitalWork(wk()->vital);
  ASSERT_NE(v, nullptr);
  St_SetExp(ST_PC_ID, St_GetExp(ST_PC_ID) + 5);
  Step(), Step();
  EXPECT_TRUE(SePlays(7));
  ASSERT_TRUE(Until([&] { return v->shownExp == u32(St_GetExp(ST_PC_ID)); }, 80));

  // The jump picking: the second target, the square on the radar and the cursor in the 3D view.
  ProcessRecord* frame = wk()->frameCtl;
  Step(PAD_SQUARE);  // the command panel opens the jump picking
  Step();
  RadarWork* r = H_RadarWork(wk()->radar);
  ASSERT_EQ(r->state, 7);
  const s32 first = r->selected;
  Step(PAD_UP), Step();
  const s32 d = r->selected;
  ASSERT_GT(d, first);
  const RadarCursorWork* cur = k_radarCursorWork(wk()->radarCursor);
  ASSERT_NE(cur, nullptr);
  EXPECT_EQ(cur->visible, 1);
  EXPECT_EQ(cur->distance, d);
  EXPECT_EQ(cur->squareShown, 1);
  EXPECT_NE(k_dffGetStatus(cur->jumpModel) & 0x8000u, 0u);
  EndFailedModels();
  for (int i = 0; i < 3; ++i) Step();
  GsPicture pick = Screen();
  EXPECT_GOLDEN("dungeon", "jump_pick_cursor", pick.width, pick.height, pick.rgba);
  Step(PAD_CIRCLE);
  Step();
  EXPECT_EQ(cur->visible, 0) << "the cursor goes with the selection";
  k_negoSetDeactive(wk()->nego, NEGO_JUMP);
  const FrameCtrl* f = k_frameGetCtrl(frame);
  ASSERT_TRUE(Until([&] { return f->state == 3 && f->commandNum == 0; }, 300));
  EXPECT_EQ(St_Get2D_X(0), 8 - d) << "the player lands d cells ahead";
  EXPECT_EQ(St_Get2D_Y(0), 5);

  // The examine icon: normal with the box in front (sound 143 for a new thing there), grey with
  // nothing in front or while bad status 0x40 holds the player.
  FrameCtrl* fc = k_frameGetCtrl(frame);
  const auto examine = [&] { return H_CmdIconWork(ring)->colour[0]; };
  Stand(9, 8, 3);
  k_changeIcon2D(frame);
  EXPECT_EQ(examine(), 0) << "the box at (10, 8)";
  EXPECT_TRUE(SePlays(143));
  const u32 box = fc->iconFirst;
  EXPECT_GE(box, 13u) << "an object's status id";
  St_SetBadStatus(0, St_GetBadStatus(0) | 0x40u);
  k_changeIcon2D(frame);
  EXPECT_EQ(examine(), 1);
  EXPECT_EQ(fc->iconFirst, 0u);
  St_SetBadStatus(0, St_GetBadStatus(0) & ~0x40u);
  Stand(9, 8, 1);
  k_changeIcon2D(frame);
  EXPECT_EQ(examine(), 1) << "nothing to the west";
  EXPECT_EQ(fc->iconFirst, 0u);

  // L2 hides the whole HUD while it is held; let go, the HUD is back the next frame.
  const auto shown = [&] {
    return std::vector<s32>{H_RadarWork(wk()->radar)->visible, H_BtlVitalWork(wk()->vital)->visible,
                            H_CmdIconWork(ring)->visible, H_VoiceWork(wk()->voice)->visible,
                            s32(H_TalkBuddyWork(wk()->buddyPanel)->visible)};
  };
  const std::vector<s32> all(5, 1), none(5, 0);
  ASSERT_EQ(shown(), all);
  const GsPicture before = Screen();
  Step(PAD_L2);
  EXPECT_EQ(shown(), none);
  for (int i = 0; i < 20; ++i) Step(PAD_L2);
  EXPECT_EQ(shown(), none) << "hidden while held";
  const GsPicture hidden = Screen();
  // The vitals' HP bar and the ring's plate are gone from the screen.
  for (const auto& [x, y] : {std::pair{30u, 380u}, std::pair{400u, 350u}})
    EXPECT_NE(Pixel(hidden, x, y), Pixel(before, x, y)) << x << ", " << y;
  Step();
  EXPECT_EQ(shown(), all);
  for (int i = 0; i < 3; ++i) Step();
  const GsPicture back = Screen();
  for (const auto& [x, y] : {std::pair{30u, 380u}, std::pair{400u, 350u}})
    EXPECT_EQ(Pixel(back, x, y), Pixel(before, x, y)) << x << ", " << y;

  // SELECT opens the command hub; CIRCLE on its first command opens the full map on the hall's
  // floor: area 63's room masked (not visited), the player's room blinking red. DOWN and L1 step a
  // floor with sound 0; CROSS closes the map, then the hub, and the HUD takes the pad again.
  SetGameFlag(840, "test", __LINE__);
  SetGameFlag(2146 + 62, "test", __LINE__);
  ClrGameFlag(2146 + 63, "test", __LINE__);
  Step(PAD_SELECT);
  Step();
  ProcessRecord* hub = searchProcessName("H_CmdSumDraw");
  ASSERT_NE(hub, nullptr);
  const CmdSumWork* hw = static_cast<const CmdSumWork*>(hub->data);
  ASSERT_TRUE(Until([&] { return hw->state == 3; }, 120));
  EXPECT_EQ(hw->commands[0], CMD_MAP);
  EXPECT_EQ(hw->current, 0);
  Step(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return searchProcessName("H_AllMapDispDraw") != nullptr; }, 30));
  const AllMapWork* map = H_AllMapWork(searchProcessName("H_AllMapDispDraw"));
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(Until([&] { return map->state == 6; }, 120));
  EXPECT_EQ(map->floor, 1);
  EXPECT_EQ(map->openFloor, 1);
  EXPECT_NE(map->texture, nullptr);
  ASSERT_TRUE(Until([&] { return map->blinkDir == 1 && map->blinkAlpha >= 96; }, 60));
  Step();
  const GsPicture full = Screen();
  const u32 room = Pixel(full, 122 + 20 + 40, 29 + 100 + 40), masked = Pixel(full, 122 + 260 + 30, 29 + 100 + 30);
  EXPECT_GT(room & 0xFF, (room >> 8 & 0xFF) + 40) << std::hex << room;
  EXPECT_EQ(masked & 0xFFFFFF, 0u) << std::hex << masked;
  AllSoundStop();
  Step(PAD_DOWN);
  EXPECT_EQ(map->floor, 2);
  EXPECT_TRUE(SePlays(0));
  ASSERT_TRUE(Until([&] { return map->state == 6; }, 60));
  Step(PAD_L1);
  EXPECT_EQ(map->floor, 1);
  ASSERT_TRUE(Until([&] { return map->state == 6; }, 60));
  Step(PAD_CROSS);
  ASSERT_TRUE(Until([] { return searchProcessName("H_AllMapDispDraw") == nullptr; }, 10));
  ASSERT_TRUE(Until([&] { return hw->state == 3; }, 60)) << "back in the hub";
  Step(PAD_CROSS);
  ASSERT_TRUE(Until([] { return searchProcessName("H_CmdSumDraw") == nullptr; }, 60));
  ASSERT_TRUE(Until([&] { return !(D_CMDPNL_GetWork()->flags & CMDPNL_RUNNING); }, 10));
  EXPECT_EQ(shown(), all);
}

}  // namespace

// The full map screen: its tables (the records per floor, the floors of the sample maps), the blink,
// and the screen on the sample disc (the player's floor, the floor keys, the masks of maps not
// visited, the blinking room, closing with CROSS) with a golden frame.
#include <gtest/gtest.h>

#include "core/bare_game_fixture.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "dungeon/h_allmap.h"
#include "dungeon/k_check.h"
#include "golden.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

TEST(AllMapTables, RecordsPerFloorAndTheFloorsOfMaps) {
  const s32 want[13] = {0, 56, 68, 76, 65, 66, 69, 37, 33, 13, 10, 9, 1};
  for (s32 f = 0; f <= 12; ++f) EXPECT_EQ(H_AllMapMaskCount(f), want[f]) << "floor " << f;
  EXPECT_EQ(H_AllMapMaskCount(13), 0);
  const AllMapMask& top = _all_map_mask_ptr[12][0];
  EXPECT_EQ(top.map, 113);
  EXPECT_EQ(top.x, 145);
  EXPECT_EQ(top.y, 145);
  EXPECT_EQ(top.w, 60);
  EXPECT_EQ(top.h, 60);
  struct Deps {
    s32 map, local, floor;
  } deps[] = {{62, 0, 1}, {62, 2, 1}, {63, 0, 1}, {1, 2, 2}, {65, 0, 2}, {113, 0, 12}, {62, 15, -1},
              {0, 0, -1}, {140, 0, -1}, {141, 0, -1}, {255, 0, -1}, {-1, 0, -1}, {62, 16, -1}, {62, -1, -1}};
  for (const Deps& d : deps) EXPECT_EQ(k_getMapDeps(d.map, d.local), d.floor) << d.map << "/" << d.local;
}

TEST(AllMapTables, TheBlinkRisesAndFallsBetweenZeroAndAHundred) {
  s16 dir = 0, alpha = 0;
  s32 turns = 0, frames = 0, back = -1;
  for (; frames < 200 && back < 0; ++frames) {
    const s16 before = dir;
    H_AllMapBlink(&dir, &alpha);
    ASSERT_GE(alpha, 0);
    ASSERT_LE(alpha, 100);
    if (dir != before) ++turns;
    if (turns == 2) back = frames + 1;
  }
  EXPECT_EQ(back, 52) << "a period of about 52 frames";
  dir = 0, alpha = 98;
  H_AllMapBlink(&dir, &alpha);
  EXPECT_EQ(alpha, 100);
  EXPECT_EQ(dir, 1);
  dir = 1, alpha = 2;
  H_AllMapBlink(&dir, &alpha);
  EXPECT_EQ(alpha, 0);
  EXPECT_EQ(dir, 0);
}

class AllMapTest : public BareGameTest {
 protected:
  AllMapWork* Open() {
    screen = startH_AllMapDispDraw(owner);
    EXPECT_NE(screen, nullptr);
    for (int i = 0; i < 120 && H_AllMapWork(screen) && H_AllMapWork(screen)->state != 6; ++i) Idle();
    return H_AllMapWork(screen);
  }
  static bool SePlays(s32 n) {
    for (const SeVoice& v : H_SeVoice)
      if (v.active && v.number == n) return true;
    return false;
  }
  static u32 Pixel(const GsPicture& p, s32 x, s32 y) { return p.rgba[size_t(y) * p.width + size_t(x)]; }
  ProcessRecord* screen = nullptr;
};

TEST_F(AllMapTest, TheHallsFloorWithItsMasksAndTheBlinkingRoom) {
  St_SetGlobalMapId(0, 62);
  St_SetLocalMapId(0, 0);
  SetGameFlag(2146 + 62, "test", __LINE__);
  ClrGameFlag(2146 + 63, "test", __LINE__);
  AllMapWork* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->state, 6);
  EXPECT_EQ(w->floor, 1);
  EXPECT_EQ(w->openFloor, 1);
  ASSERT_NE(w->texture, nullptr) << "MAP_B01 is on the disc";
  ASSERT_NE(w->cursor, nullptr);
  EXPECT_EQ(w->cursor->y, 120);
  EXPECT_EQ(w->x, 122);
  EXPECT_EQ(w->y, 29);
  // The blink at its height: the hall's room red over the floor, area 63's room black.
  while (!(w->blinkDir == 1 && w->blinkAlpha >= 96)) Idle();
  const GsPicture p = picture();
  const u32 room = Pixel(p, 122 + 20 + 40, 29 + 100 + 40), masked = Pixel(p, 122 + 260 + 30, 29 + 100 + 30);
  EXPECT_GT(room & 0xFF, (room >> 8 & 0xFF) + 40) << std::hex << room;
  EXPECT_EQ(masked & 0xFFFFFF, 0u) << std::hex << masked;
  EXPECT_GOLDEN("dungeon", "allmap_floor1", p.width, p.height, p.rgba);
  // Visited, area 63's room shows.
  SetGameFlag(2146 + 63, "test", __LINE__);
  for (int i = 0; i < 2; ++i) Idle();
  EXPECT_NE(Pixel(picture(), 122 + 260 + 30, 29 + 100 + 30) & 0xFFFFFF, 0u);
  // UP stops at floor 1 without a sound; DOWN goes to floor 2 with sound 0 and reads its image.
  AllSoundStop();
  press(PAD_UP);
  EXPECT_EQ(w->floor, 1);
  EXPECT_FALSE(SePlays(0));
  hold(PAD_DOWN);
  Idle();
  Idle();
  hold(0);
  EXPECT_EQ(w->floor, 2);
  EXPECT_EQ(w->texture, nullptr) << "the old floor's texture goes at once";
  for (int i = 0; i < 60 && w->state != 6; ++i) Idle();
  EXPECT_EQ(w->state, 6);
  EXPECT_NE(w->texture, nullptr);
  EXPECT_EQ(w->cursor->y, 124);
  // Down to floor 12 (no image on the sample disc) and no further.
  for (int i = 0; i < 14; ++i) press(PAD_L2);
  for (int i = 0; i < 60 && w->state != 6; ++i) Idle();
  EXPECT_EQ(w->floor, 12);
  EXPECT_EQ(w->texture, nullptr);
  EXPECT_EQ(w->state, 6);
  press(PAD_CROSS);
  for (int i = 0; i < 4; ++i) Idle();
  EXPECT_EQ(H_AllMapWork(screen), nullptr) << "CROSS ends the screen";
}

TEST_F(AllMapTest, MapOneTwelveBlinksMapOneAndAMapWithoutAFloorOpensFloorOne) {
  St_SetGlobalMapId(0, 112);
  St_SetLocalMapId(0, 0);
  for (u16 m : {1, 65, 112}) SetGameFlag(u16(2146 + m), "test", __LINE__);
  AllMapWork* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->floor, 2);
  while (!(w->blinkDir == 1 && w->blinkAlpha >= 96)) Idle();
  const GsPicture p = picture();
  const u32 room = Pixel(p, 122 + 20 + 60, 29 + 170 + 30), other = Pixel(p, 122 + 220 + 20, 29 + 40 + 20);
  EXPECT_GT(room & 0xFF, (room >> 8 & 0xFF) + 40) << "map 1's room blinks";
  EXPECT_LE(other & 0xFF, (other >> 8 & 0xFF) + 40) << "the end room does not";
  press(PAD_CROSS);
  for (int i = 0; i < 4; ++i) Idle();
  ASSERT_EQ(H_AllMapWork(screen), nullptr);
  St_SetGlobalMapId(0, 30);
  w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->floor, 1);
  press(PAD_CROSS);
}

}  // namespace

// The sample disc's roof scene (MS02_01) played end to end with the controller: a panorama fades in
// with the music and a character picture, the place plate shows, the view turns, rain starts and a
// bell rings, a gift is queued and handed over, the rain ends; checked by the traces, the status
// store and three frames.
#include <cstdlib>
#include <string>

#include "adv_game_fixture.h"
#include "adventure/pending.h"
#include "adventure/y_advmes.h"
#include "items/h_item.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "golden.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"

namespace {

class RoofSceneTest : public AdvGameTest {};

TEST_F(RoofSceneTest, PicturesPanoramaRainSoundAndGift) {
  St_SetName(0x8000, "森川"_sj);
  St_Set1StName(0x8000, "太一"_sj);
  Y_MLIconDispCom();
  const u32 before = SettledMemory();
  std::srand(20);  // the rain's streaks
  const bool cap = !std::getenv("ADV_NOCAPTURE");
  if (cap) testing::internal::CaptureStdout();

  ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, 0, 2, 1);
  ASSERT_NE(scene, nullptr);

  // The place plate holds: its name in white over the band that darkens toward the right edge.
  ASSERT_TRUE(Until([] { return Y_AdvPlaceNamePlateState() == 9; }));
  RunFrames(2);
  GsPicture place = Picture();
  EXPECT_GOLDEN("adventure", "roof_scene_place_plate", place.width, place.height, place.rgba);

  // The first page: the panorama shown, the music on, the speaker's picture faded in.
  ASSERT_TRUE(Until([] { return Y_ASWork && Y_AdvMessagePrintState() == 8; }));
  Y_ASWORK* w = Y_ASWork;
  ASSERT_NE(AdvBgDat, nullptr);
  EXPECT_EQ(AdvBgDat->slotState[AdvBgDat->curSlot], ADV_BG_SHOWN);
  EXPECT_EQ(AdvBgDat->slotKind[AdvBgDat->curSlot], ADV_BG_PANORAMA);
  EXPECT_EQ(w->vrBgNumber, 0);
  EXPECT_EQ(H_SeVoice[0].active, 1u);
  EXPECT_EQ(H_SeVoice[0].number, 5);
  ASSERT_NE(AdvChBg, nullptr);
  EXPECT_EQ(AdvChBg->lastChara, 1);
  EXPECT_EQ(AdvChBg->lastPose, 0);
  const f32 yaw0 = w->vrYaw;
  GsPicture first = Picture();
  EXPECT_GOLDEN("adventure", "roof_scene_picture_on_panorama", first.width, first.height, first.rgba);

  // The second page: the view has turned by 90 degrees, rain falls slanted, the bell rings.
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return Y_AdvMessagePrintState() == 8 && Y_ASWork->pageText[0][0] != 0; }));
  EXPECT_FLOAT_EQ(w->vrYaw, yaw0 + 90.0f);
  EXPECT_NE(searchProcessName("RAIN EFFECT TASK"), nullptr);
  EXPECT_EQ(w->weatherKind, 0);
  EXPECT_EQ(w->seBank[0], 3028);
  // Only a few streaks show here, against many over a bare panorama, and that is the layering: every
  // streak lies at depth 301-400 with the depth test on, behind the message box (300) on the left
  // and the place plate's band (300, clear once the name has faded) on the right edge; over the
  // picture (310) only a streak whose new depth this frame is nearer than 310 shows.
  RunFrames(90);
  GsPicture second = Picture();
  EXPECT_GOLDEN("adventure", "roof_scene_rain_after_turn", second.width, second.height, second.rgba);

  // The third page: the gift is queued for the item-get screen; CIRCLE chooses the entries (the room
  // is the destination) and CIRCLE again sends the gift there.
  const u16 inRoom = St_GetRoomItemNum(12);
  Tap(PAD_CIRCLE);
  auto getReady = [] {
    const ItemCursorWork* c = H_ItemCursorWork(searchProcessName("H_ItemScn1CurDraw"));
    return H_ItemGetScreenState(searchProcessName("H_ItemGetDraw"), nullptr, nullptr) == 5 && (!c || c->mode == 1);
  };
  ASSERT_TRUE(Until(getReady, 300)) << "the gift reaches the item get screen";
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until(getReady, 300));
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([] { return searchProcessName("H_ItemGetDraw") == nullptr; }, 300));
  ASSERT_TRUE(Until([] { return Y_AdvMessagePrintState() == 8; }));
  EXPECT_EQ(GetPtrGetItemBuff(0)->used, 0u);
  EXPECT_EQ(St_GetRoomItemNum(12), inRoom + 2);

  // The rain ends with the scene's last command; the music fades out.
  Tap(PAD_CIRCLE);
  ASSERT_TRUE(Until([&] { return Y_ScenarioScriptEndCheck(scene) != 0; }, 900));
  EXPECT_EQ(H_SeVoice[0].state, SND_ST_FADEOUT);
  EXPECT_TRUE(Until([] { return searchProcessName("RAIN EFFECT TASK") == nullptr; }, 200));
  const std::string out = cap ? testing::internal::GetCapturedStdout() : std::string();
  if (cap) {
    EXPECT_TRUE(Has(out, "MTX READ END!\n"));
    EXPECT_TRUE(Has(out, "スクリプト終了"_sj));
  }
  Y_ScenarioScriptDellProc(scene);
  RunFrames(3);
  EXPECT_EQ(Y_ASWork, nullptr);
  EXPECT_EQ(gnAllocSize, before);
}

}  // namespace

// Pictures of what effect scripts show, taken from the displayed frame: ID and link objects mid-path
// with their after-images, a text object, the screen veil half way in, the falling rocks and the
// typewriter.
#include <cstring>

#include "adventure/y_advscript.h"
#include "golden.h"
#include "script_fixture.h"
#include "state/vost_dat.h"

namespace {

using scripttest::ScriptDisc;
using scripttest::ScriptGameTest;

const char kObjects[] =
    "B_GRP_READ 7\n"
    "ID_OBJ 0 GRP 7 ANIM 0 X 60 Y 120 DEPTH 10 ALPHA 255 SCALE_X 20 SCALE_Y 20 IM_NUM 5 SETEND}\n"
    "ID_OBJ 0 MOVE 420,300,40,0\n"
    "LK_OBJ 0 GRP 7 ANIM 2 OBJ_NUM 0 X 60 Y 0 DEPTH 9 ALPHA 255 MOVE_LK 1 IM_NUM 4 SETEND}\n"
    "ID_OBJ 1 GRP 7 ANIM 3 X 400 Y 80 DEPTH 12 ALPHA 255 SETEND}\n"
    "LK_OBJ 1 GRP 7 ANIM 4 OBJ_NUM 1 X 70 Y 0 DEPTH 11 ALPHA 255 IM_NUM 6 SETEND}\n"
    "LK_OBJ 1 N_ROLL 360,40\n"
    "WAIT 300\nEND\n";

const char kText[] =
    "MES 0 SET{ TYPE 0 X 96 Y 180 DEPTH 20 SCALE_X 20 SCALE_Y 20 WORD 効果の文字 SETEND}\n"
    "MES 0 FADE 255,220,120,255,10,0\n"
    "MES 1 IM_NUM 3\n"
    "MES 1 SET{ TYPE 0 X 96 Y 280 DEPTH 20 SCALE_X 10 SCALE_Y 10 WORD 動く文字 SETEND}\n"
    "MES 1 FADE 120,200,255,255,10,0\n"
    "MES 1 MOVE 300,300,40,0\n"
    "WAIT 300\nEND\n";

const char kVeil[] =
    "B_GRP_READ 7\n"
    "ID_OBJ 0 GRP 7 ANIM 0 X 256 Y 224 DEPTH 40 ALPHA 255 SCALE_X 60 SCALE_Y 60 SETEND}\n"
    "FADESET 40,80,200,30\n"
    "SRNFADE 10,20,10\n"
    "WAIT 300\nEND\n";

class GoldenTest : public ScriptGameTest {
 protected:
  void AddScripts(ScriptDisc& d) override {
    ASSERT_TRUE(d.Add(1, kObjects));
    ASSERT_TRUE(d.Add(2, kText));
    ASSERT_TRUE(d.Add(3, kVeil));
  }
  // Starts a scene script on its own, as the test process does, and runs it until it has run
  // `frames` frames.
  ProcessRecord* Run(s32 number, int frames) {
    ProcessRecord* p = start_Y_AdvEffectScriptProc(nullptr, number);
    EXPECT_NE(p, nullptr);
    Y_ScriptReadCommand(p);
    EXPECT_TRUE(Until([&] { return Y_ReScriptReadStat(p) == 2; }, 120));
    Y_ScriptStartCommand(p);
    for (int i = 0; i < frames; ++i) Step(0);
    return p;
  }
  void End(ProcessRecord* p) {
    Y_ScriptCompulsoryEnd(p);
    for (int i = 0; i < 4; ++i) Step(0);
  }
};

TEST_F(GoldenTest, IdAndLinkObjectsMidPathWithTrails) {
  EffSrand(1);
  ProcessRecord* p = Run(1, 24);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("scripts", "id_link_trails", pic.width, pic.height, pic.rgba);
  End(p);
}

TEST_F(GoldenTest, TextObjects) {
  ProcessRecord* p = Run(2, 24);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("scripts", "text_objects", pic.width, pic.height, pic.rgba);
  End(p);
}

TEST_F(GoldenTest, VeilHalfWayIn) {
  ProcessRecord* p = Run(3, 1);
  auto* w = static_cast<EffectScriptWork*>(p->data);
  // The veil is made the frame after its statement and steps once a frame: alpha 0, 25, 51, ...
  ASSERT_TRUE(Until([&] { return Y_ScreenFadeAlpha(w->veil.proc) >= 127; }, 30));
  EXPECT_EQ(Y_ScreenFadeAlpha(w->veil.proc), 127);
  Step(0);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("scripts", "veil_half", pic.width, pic.height, pic.rgba);
  End(p);
}

TEST_F(GoldenTest, FallingRocks) {
  EffSrand(5);
  ProcessRecord* rocks = Y_FallingRockEffect(nullptr);
  ASSERT_NE(rocks, nullptr);
  ASSERT_TRUE(Until([&] { return Y_FallingRockSync(rocks); }, 120));
  // The seeded run is followed until four rocks are on the screen at once.
  auto onScreen = [] {
    int n = 0;
    for (const BlbrdSprite& s : blbrd_block)
      if (s.inUse && s.group == 106 && s.y > 20.0f && s.y < 430.0f) ++n;
    return n;
  };
  ASSERT_TRUE(Until([&] { return onScreen() >= 4; }, 2000));
  Step(0);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("scripts", "falling_rocks", pic.width, pic.height, pic.rgba);
  Y_FallingRockEndCom(rocks);
  ASSERT_TRUE(Until([&] { return !existProcess(rocks); }, 400));
}

TEST_F(GoldenTest, Typewriter) {
  ProcessRecord* tw = Y_TypeWriterEffect(nullptr);
  ASSERT_NE(tw, nullptr);
  for (int i = 0; i < 230; ++i) Step(0);
  GsPicture pic = Picture();
  EXPECT_GOLDEN("scripts", "typewriter", pic.width, pic.height, pic.rgba);
  ASSERT_TRUE(Until([&] { return !existProcess(tw); }, 3000));
}

}  // namespace

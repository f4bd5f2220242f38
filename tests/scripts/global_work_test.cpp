// The dungeon's one global script work: created for a dungeon script number, read, started again for
// every event from its first statement, ended by END (its objects stay), and freed with everything.
#include <cstring>

#include "script_fixture.h"
#include "state/vost_dat.h"

namespace {

using scripttest::ScriptDisc;
using scripttest::ScriptGameTest;

class GlobalWorkTest : public ScriptGameTest {
 protected:
  void AddScripts(ScriptDisc& d) override {
    // The group read works in dungeon scripts too, beside the dungeon's own words.
    ASSERT_TRUE(d.Add(1256, "IF(F30,ON),FLAG_ON 31}\nFLAG_ON 30\nB_GRP_READ 5\n"
                            "ID_OBJ 0 GRP 5 ANIM 0 X 10 Y 20 ALPHA 255 MOVE 50,20,4,0\n"
                            "D_CNT_INC 3\nWAIT 6\nFLAG_ON 32\nEND\n"));
  }
};

TEST_F(GlobalWorkTest, RunTwiceFromTheTopKeepingItsObjects) {
  const u16 refs = h_blbrd_file[5].ref;
  Y_AdvEffectScriptInit(1256);
  ASSERT_TRUE(Y_ReExistenceStat());
  Y_AdvEffectScriptReadCom();
  ASSERT_TRUE(Until([] { return Y_AdvEffectScriptMainLoop() >= 2; }, 120));
  ClrGameFlag(30, "test", 0);
  ClrGameFlag(31, "test", 0);
  for (int run = 0; run < 2; ++run) {
    Y_AdvEffectScriptStartCom();
    int frames = 0;
    while (Y_AdvEffectScriptMainLoop() == 4 && frames < 200) {
      Step(0);
      ++frames;
    }
    EXPECT_EQ(Y_AdvEffectScriptStat(), 5);
    EXPECT_LT(frames, 200);
    EXPECT_TRUE(ChkGameFlag(32, "test", 0));
    // The second run starts at the top: the flag the first run set is seen by the IF.
    EXPECT_EQ(ChkGameFlag(31, "test", 0), run == 1);
    ASSERT_NE(EffType->idSprite[0], nullptr);
    EXPECT_EQ(EffType->idSprite[0]->x, 50.0f);
  }
  Y_AdvEffectScriptFree();
  EXPECT_FALSE(Y_ReExistenceStat());
  Step(0);
  EXPECT_EQ(h_blbrd_file[5].ref, refs);
}

}  // namespace

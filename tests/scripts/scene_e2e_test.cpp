// A sample-disc scene that stages its moments with effect scripts, run end to end: an object's
// entrance, a flash, then a script that moves a tile along each transition mode, waits and sets the
// flag the scene waits for. The tile's position in every frame is the easing of its mode; the scene
// goes on in the frame after the flag; the scripts give every group reference back.
#include <cmath>
#include <vector>

#include "adventure/y_advscript.h"
#include "core/memory.h"
#include "platform/vmath.h"
#include "script_fixture.h"
#include "state/vost_dat.h"

namespace {

using scripttest::ScriptGameTest;

// The easing of the transition modes, written out.
f32 eased(int mode, int frames, int f, f32 s, f32 e) {
  const f32 pi = 3.1415927f;
  if (mode == 0) return s + (f32(f) * (e - s)) / f32(frames);
  const f32 k = pi / f32(2 * frames);
  if (mode == 1) return s + (e - s) * vm_sinf(f32(f) * k);
  return e - (e - s) * vm_cosf(f32(f) * k);
}

class SceneE2eTest : public ScriptGameTest {};

TEST_F(SceneE2eTest, ScriptMovesATileAlongEachModeAndTheSceneGoesOnAfterItsFlag) {
  for (int i = 0; i < 30; ++i) Step(0);
  const u16 refs5 = h_blbrd_file[5].ref, refs7 = h_blbrd_file[7].ref;
  ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, 3, 9, 0);
  ASSERT_NE(scene, nullptr);
  struct Leg {
    f32 sx, sy, ex, ey;
  };
  const Leg legs[3] = {{100, 100, 300, 100}, {300, 100, 300, 300}, {300, 300, 100, 300}};
  std::vector<int> frames[3];
  int lastFrame = -1, lastMode = -1, flagFrame = -1, resumed = -1;
  bool sawEntrance = false;
  for (int f = 0; f < 1500 && resumed < 0; ++f) {
    Step(0);
    for (ProcessRecord* p = runninglistf; p; p = p->next) {
      if (std::string(p->name) != "adv effect proc" || !p->data) continue;
      const auto* w = static_cast<const EffectScriptWork*>(p->data);
      if (w->number == 1 && w->idSprite[0]) sawEntrance = true;
      if (w->number != 10 || !w->idSprite[0]) continue;
      const EffIdObj& o = w->id[0];
      if (o.moveFrame == lastFrame && o.moveMode == lastMode) continue;
      lastFrame = o.moveFrame, lastMode = o.moveMode;
      if (o.moveMode > 2 || o.moveFrame == 0) continue;
      const Leg& g = legs[o.moveMode];
      frames[o.moveMode].push_back(o.moveFrame);
      const bool end = o.moveFrame == 20;
      EXPECT_EQ(w->idSprite[0]->x, end ? g.ex : g.sx == g.ex ? g.sx : eased(o.moveMode, 20, o.moveFrame, g.sx, g.ex))
          << "mode " << int(o.moveMode) << " frame " << o.moveFrame;
      EXPECT_EQ(w->idSprite[0]->y, end ? g.ey : g.sy == g.ey ? g.sy : eased(o.moveMode, 20, o.moveFrame, g.sy, g.ey))
          << "mode " << int(o.moveMode) << " frame " << o.moveFrame;
    }
    if (flagFrame < 0 && ChkGameFlag(50, "test", 0)) flagFrame = f;
    if (flagFrame >= 0 && f > flagFrame && !ChkGameFlag(50, "test", 0)) resumed = f;
  }
  EXPECT_TRUE(sawEntrance);
  for (int m = 0; m < 3; ++m) {
    ASSERT_EQ(frames[m].size(), 20u) << "mode " << m;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(frames[m][size_t(i)], i + 1) << "mode " << m;
  }
  ASSERT_GE(flagFrame, 0);
  EXPECT_EQ(resumed, flagFrame + 1);
  // The script has ended and is gone with its sprites and group references.
  ASSERT_TRUE(Until([] { return !searchProcessName("adv effect proc"); }, 10));
  Step(0);
  EXPECT_EQ(h_blbrd_file[5].ref, refs5);
  EXPECT_EQ(h_blbrd_file[7].ref, refs7);
  ASSERT_TRUE(Until([&] {
    if (Y_ScenarioScriptEndCheck(scene)) return true;
    Tap(PAD_CIRCLE);
    return false;
  }, 600));
  Y_ScenarioScriptDellProc(scene);
  for (int i = 0; i < 4; ++i) Step(0);
}

}  // namespace

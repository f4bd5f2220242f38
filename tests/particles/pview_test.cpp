// The particle viewer opened from the debug menu (DEBUG, TEST PRG, PELIQUAR, ParticleVIEW) on the
// development host's effect folder: a clump and a texture picked in the chooser, the effect playing, paused, its vertex alpha switched, its alpha raised, its emission
// stopped, and the frame.
#include <gtest/gtest.h>

#include <string>

#include "core/bare_game_fixture.h"
#include "core/h_filer.h"
#include "golden.h"
#include "particles/rpprtstd.h"
#include "particles/t_particle.h"
#include "particles/t_pview.h"
#include "platform/host0/host0.h"

namespace {

const std::string kDevData = std::string(VOST_BINARY_DIR) + "/devdata";

class ViewerTest : public BareGameTest {
 protected:
  ViewerTest() { debugMenu = true; }
  // Presses for one frame and lets go for one: one step of a menu's repeat word.
  void tap(u16 buttons, int times = 1) {
    for (int i = 0; i < times; ++i) {
      hold(buttons);
      Idle();
      hold(0);
      Idle();
    }
  }
  void TearDown() override {
    host0_set_root(nullptr);
    BareGameTest::TearDown();
  }
  ProcessRecord* filer() { return searchProcessName("filer_draw"); }
  FilerWork* W() { return filer() ? static_cast<FilerWork*>(filer()->data) : nullptr; }
  TPViewWork* V() {
    ProcessRecord* p = searchProcessName("T_ParticleViewerDraw");
    return p ? static_cast<TPViewWork*>(p->data) : nullptr;
  }
  // Takes the entry in the chooser the viewer started on `folder`.
  void take(const char* folder, const char* name) {
    for (int i = 0; i < 10 && !(W() && !strcasecmp(W()->path, folder) && W()->state == 2); ++i) Idle();
    FilerWork* w = W();
    ASSERT_NE(w, nullptr);
    s32 want = -1;
    for (s32 i = 0; i < w->count; ++i)
      if (!strcasecmp(w->entry[i].name, name)) want = i;
    std::string listing;
    for (s32 i = 0; i < w->count; ++i) listing += std::string(w->entry[i].name) + " ";
    ASSERT_GE(want, 0) << name << " in " << w->path << ": " << listing;
    while (w->first + w->row < want) press(PAD_DOWN);
    press(PAD_CIRCLE);
  }
  s32 live() { return V() && V()->obj && V()->obj->emitter ? V()->obj->emitter->prtActive : -1; }
};

TEST_F(ViewerTest, PicksAnEffectAndATextureAndPlaysThem) {
  ASSERT_TRUE(host0_set_root(kDevData.c_str())) << "built by the devdata target";
  // DEBUG, TEST PRG, PELIQUAR, ParticleVIEW.
  for (int i = 0; i < 400 && !searchProcessName("debugMenu proc"); ++i) Idle();
  for (int i = 0; i < 30; ++i) Idle();
  tap(PAD_RIGHT);
  tap(PAD_DOWN, 5);
  tap(PAD_RIGHT);
  tap(PAD_DOWN);
  tap(PAD_CIRCLE);
  for (int i = 0; i < 10 && !searchProcessName("T_ParticleViewer"); ++i) Idle();
  ProcessRecord* viewer = searchProcessName("T_ParticleViewer");
  ASSERT_NE(viewer, nullptr);
  for (int i = 0; i < 3; ++i) Idle();
  take("host0:/qrt604/data/test/peliquar", "FIRE01.DFF");
  take("host0:/qrt604/data/test/peliquar/textures", "PTFLARE.TMX");
  for (int i = 0; i < 3 && V()->state != 5; ++i) Idle();
  ASSERT_EQ(V()->state, 5);
  ASSERT_NE(V()->obj, nullptr);
  EXPECT_NE(V()->tex, nullptr);
  for (int i = 0; i < 60; ++i) Idle();
  const s32 playing = live();
  EXPECT_GT(playing, 10);
  testing::internal::CaptureStdout();
  press(PAD_CIRCLE);  // pause
  EXPECT_NE(testing::internal::GetCapturedStdout().find("stop\n"), std::string::npos);
  EXPECT_EQ(T_GetEnabledParticle(V()->obj), 0);
  const s32 paused = live();
  for (int i = 0; i < 20; ++i) Idle();
  EXPECT_EQ(live(), paused);
  press(PAD_CIRCLE);  // on again
  const s32 alpha = T_GetAlphaParticle(V()->obj);
  press(PAD_TRIANGLE);
  EXPECT_NE(T_GetAlphaParticle(V()->obj), alpha);
  while (V()->alpha > 129) press(PAD_DOWN);
  while (V()->alpha < 129) press(PAD_UP);
  EXPECT_EQ(V()->alpha, 129);
  EXPECT_EQ(T_GetParticleColorA(V()->obj), 129.0f);
  press(PAD_SQUARE);  // emission stops: the live particles die out
  const s32 stopped = live();
  for (int i = 0; i < 30; ++i) Idle();
  EXPECT_LT(live(), stopped);
  GsPicture p = picture();
  EXPECT_GOLDEN("particles", "PVIEW_fire", p.width, p.height, p.rgba);
  killProcess(viewer);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(searchProcessName("T_ParticleViewerDraw"), nullptr);
}

}  // namespace

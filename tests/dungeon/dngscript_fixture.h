// A dungeon event script run as the dungeon runs it (the one global script, restarted for each event)
// on the bare game, in a small area of its own: the script assembled from its readable source, the
// area's hit map made the current one, models placed under the test's owner.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adv/effasm.h"
#include "core/dbgmenu.h"
#include "core/memory.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/model_fixture.h"
#include "hit2d_fixture.h"
#include "scripts/y_effscript.h"
#include "state/vost_dat.h"

namespace dngtest {

class DngScriptTest : public DungeonModelTest {
 protected:
  void SetUp() override {
    DungeonModelTest::SetUp();
    k_clearDngWkAll();
    vostBattle_debug = 1;
    HitSrcLayer l;
    l.width = 8;
    l.height = 8;
    l.at(0, 0);
    for (u16 x = 0; x < 8; ++x) l.at(x, 0).type = l.at(x, 7).type = 0x1;  // walls north and south
    layers = {l};
    useMap();
    DngWk* wk = k_getDngWk();
    wk->areaCtl = owner;
    wk->worldSlot = 0;
    // The player's frame controller, which the words and the examination ask for the player's cell.
    wk->frameCtl = k_createFrameCtrl_(owner, 0, 0, 0.0f);
    for (u16 e = 13; e <= 76; ++e) St_SetExist(e, 0);
  }
  void TearDown() override {
    stop();
    DngWk* wk = k_getDngWk();
    if (wk->frameCtl) killProcess(wk->frameCtl);
    wk->frameCtl = nullptr;
    k_destroyDngDffAll(0);
    for (int i = 0; i < 3; ++i) Idle();
    k_deleteHit2D(wk->hit2d);
    wk->hit2d = nullptr;
    k_clearDngWkAll();
    vostBattle_debug = 0;
    DungeonModelTest::TearDown();
  }
  void useMap() {
    DngWk* wk = k_getDngWk();
    k_deleteHit2D(wk->hit2d);
    const std::vector<u8> b = hit_bytes(layers);
    char why[96] = "";
    wk->hit2d = k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
    ASSERT_NE(wk->hit2d, nullptr) << why;
    // The player's frame controller keeps the map it walks on: it gets the new one.
    if (wk->frameCtl) k_frameSetHit2D(wk->frameCtl, wk->hit2d);
  }
  // Makes the source the global script (number 1256 + 62), started from its top.
  void load(const std::string& source) {
    effasm::Result r = effasm::assemble(source);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    loadRaw(r.qze, r.esf);
  }
  void loadRaw(std::vector<u8> qze, std::vector<u8> esf) {
    stop();
    qze_ = std::move(qze);
    esf_ = std::move(esf);
    work = static_cast<EffectScriptWork*>(custom_calloc(1, sizeof(EffectScriptWork), 0x40000, "test", __LINE__));
    ASSERT_NE(work, nullptr);
    work->number = 1256 + 62;
    ASSERT_TRUE(Y_EffCheckFiles(work, qze_.data(), u32(qze_.size()), esf_.data(), u32(esf_.size())));
    EffType = work;
    restart();
  }
  // The script from its top again, as for a new event.
  void restart() { Y_AdvEffectScriptStartCom(); }
  // One frame of the script, then one of the game.
  void frame() {
    if (work) Y_AdvEffectScriptMainLoop();
    Idle();
  }
  // Frames until the script has ended (or the limit); the frames it took, -1 when it did not.
  int run(int limit = 30) {
    if (!work) return -1;
    for (int i = 1; i <= limit; ++i) {
      frame();
      if (work->runState != 4) return i;
    }
    return -1;
  }
  // The same with the script's console lines.
  std::string runTraced(int limit = 30) {
    testing::internal::CaptureStderr();
    run(limit);
    return testing::internal::GetCapturedStderr();
  }
  void stop() {
    if (EffType == work) EffType = nullptr;
    if (work) custom_free(work);
    work = nullptr;
  }

  std::vector<HitSrcLayer> layers;
  EffectScriptWork* work = nullptr;

 private:
  std::vector<u8> qze_, esf_;
};

}  // namespace dngtest

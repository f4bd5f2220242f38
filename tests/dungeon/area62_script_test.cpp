// The sample areas' event scripts as the disc carries them, run against the events of a visit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dngscript_fixture.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "rwwrite/dngobjects.h"
#include "state/vost_dat.h"

namespace {

std::string source(const char* name) {
  std::ifstream in(std::string(VOST_SOURCE_DIR) + "/tools/disc/data/adv/eff/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SampleAreaScriptTest : public dngtest::DngScriptTest {
 protected:
  void SetUp() override {
    DngScriptTest::SetUp();
    for (const pack::Member& m : rwwrite::dngObjectMembers(true)) files.put("3D/DUNGEON/PACK/" + m.name, m.data);
    HitSrcLayer l;
    l.width = l.height = 12;
    l.at(0, 0);
    layers = {l};
    useMap();
  }
  // Runs the event script for the event, up to the limit of frames; the frames it took.
  int event(const CheckupEvent& e, int limit = 30) {
    k_getDngWk()->event = e;
    restart();
    return run(limit);
  }
};

TEST_F(SampleAreaScriptTest, AreaSixtyTwoPlacesItsObjectsAndAnswersTheirEvents) {
  load(source("area062_setup.eff"));
  runTraced();
  for (auto [model, user] : {std::pair{104, 1}, {11, 1}, {10, 2}, {12, 1}})
    EXPECT_NE(k_searchDngObject(model, user, 0), nullptr) << model;
  const u16 box = u16(k_dffGetCBuffId(k_searchDngObject(104, 1, 0)->first));
  EXPECT_EQ(St_GetInfoId(box), 1000);

  load(source("area062_event.eff"));
  // An event no section takes: the script ends at once.
  EXPECT_EQ(event(CheckupEvent{9, 10, 2, 0, 0, 0, 0, 0, 0}), 1);
  EXPECT_EQ(k_getDngWk()->event.kind, 9);

  // The box: its lid opens (three quarters of a second), then the key goes to the pending items and
  // the item get screen opens; the script waits.
  ProcessRecord* lid = k_searchDngObject(104, 1, 0)->first;
  event(CheckupEvent{3, 104, 1, 0, 0, 0, 0, 0, 0}, 20);
  EXPECT_EQ(k_getDngWk()->event.kind, 0);
  EXPECT_EQ(work->runState, 4);
  EXPECT_NE(k_dffGetStatus(lid) & 0x800, 0u) << "the lid opening";
  EXPECT_EQ(k_getDngWk()->waitProc, nullptr) << "the key only once the lid is open";
  run(40);
  EXPECT_EQ(k_dffGetStatus(lid) & 0x800, 0u);
  EXPECT_EQ(k_dffGetAnimKeyFrame(lid), 1.0f) << "the lid open";
  ProcessRecord* screen = k_getDngWk()->waitProc;
  ASSERT_NE(screen, nullptr);
  killProcess(screen);
  EXPECT_GT(run(10), 0);

  // The lever's second step: the door unlocked, the look at it and back.
  EXPECT_GT(event(CheckupEvent{4, 11, 1, 0, 0, 2, 1, 0, 0}), 0);
  EXPECT_EQ(k_getDngWk()->event.kind, 0);
  // Its first step does nothing.
  EXPECT_EQ(event(CheckupEvent{4, 11, 1, 0, 0, 1, 0, 0, 0}), 1);
  EXPECT_EQ(k_getDngWk()->event.kind, 4);

  // The key on the statue: the message answered, the memo, the counter, and the statue's scene read
  // to its end.
  SetGameCounter(10, 0);
  event(CheckupEvent{7, 12, 1, 0, 0, 0, 0, 0 | 0 << 16, 0}, 3);
  bool scene = false;
  for (int i = 0; i < 300 && work->runState == 4; ++i) {
    scene |= searchProcessName("adv scenario proc") != nullptr;
    // The memo-get popup plays its own sweep; the script only needs it to end.
    ProcessRecord* memo = searchProcessName("M_PDA_MemoGetProc");
    if (memo && getProcessStat(memo) != PROC_STATE_ENDING) killProcess(memo);
    press(PAD_CIRCLE);
    run(3);
  }
  EXPECT_NE(work->runState, 4);
  EXPECT_EQ(GetGameCounter(10), 1);
  EXPECT_EQ(ChkGameFlag(2101, "test", __LINE__), 1) << "the carved key given";
  EXPECT_TRUE(scene);
  EXPECT_EQ(searchProcessName("adv scenario proc"), nullptr) << "torn down by SYNC_ADV";
}

TEST_F(SampleAreaScriptTest, TheEndRoomsEndTheVisitAndSixtyThreeWaitsForItsBattle) {
  load(source("area063_event.eff"));
  EXPECT_EQ(event(CheckupEvent{}), 1);
  EXPECT_EQ(k_dngeonGetStatus(), 0u) << "battles unlinked: no enemy test jumps";
  load(source("visit_end.eff"));
  event(CheckupEvent{});
  EXPECT_EQ(k_dngeonGetStatus() & 1u, 1u);
}

}  // namespace

/*
 * Drives the process scheduler without the game: small process functions write their names to a
 * shared log, and a test compares the log of one pass with the order it expects. The fixture
 * resets the scheduler around each test, and frame() clears the log, runs one pass and returns
 * what was written. Killed processes stay on record for a while, so several tests run more frames
 * to see their dell functions called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hh_pad.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "platform/ee/memory.h"

namespace {

std::vector<std::string> g_log;

// Returning 0 keeps the process running with the same function.
ProcWord logProc(ProcessRecord* p) {
  g_log.push_back(p->name);
  return 0;
}
void logDell(ProcessRecord* p) { g_log.push_back(std::string("dell ") + p->name); }

class Scheduler : public ::testing::Test {
 protected:
  // Memory is set up before the scheduler is reset, and the log is emptied because it outlives
  // each test.
  void SetUp() override {
    ee_memory_init();
    vost_task_reset();
    g_log.clear();
  }
  void TearDown() override { vost_task_reset(); }
  std::vector<std::string> frame() {
    g_log.clear();
    processMain();
    return g_log;
  }
};

using Names = std::vector<std::string>;

// Taken as a signed number, 0x80000000 would be negative and "hi" would run first.
TEST_F(Scheduler, RunsByPriorityThenCreationOrder) {
  startProcess("c", 30, logProc, nullptr, nullptr);
  startProcess("a", 10, logProc, nullptr, nullptr);
  startProcess("b1", 20, logProc, nullptr, nullptr);
  startProcess("b2", 20, logProc, nullptr, nullptr);
  startProcess("hi", 0x80000000u, logProc, nullptr, nullptr);  // unsigned order
  EXPECT_EQ(frame(), (Names{"a", "b1", "b2", "c", "hi"}));
}

ProcWord spawner(ProcessRecord* p) {
  g_log.push_back(p->name);
  // frameCount is still 0 during the first call and goes up after it, so the three are created
  // only once.
  if (p->frameCount == 0) {
    startProcess("later", 5, logProc, nullptr, nullptr);   // below: from the next frame
    startProcess("same", 20, logProc, nullptr, nullptr);   // equal: this frame, after us
    startProcess("after", 50, logProc, nullptr, nullptr);  // above: this frame
  }
  return 0;
}

TEST_F(Scheduler, ProcessesCreatedDuringThePassRunByPriority) {
  startProcess("spawner", 20, spawner, nullptr, nullptr);
  EXPECT_EQ(frame(), (Names{"spawner", "same", "after"}));
  EXPECT_EQ(frame(), (Names{"later", "spawner", "same", "after"}));
}

ProcWord second(ProcessRecord* p) {
  g_log.push_back("second");
  return 0;
}
ProcWord first(ProcessRecord* p) {
  g_log.push_back("first");
  return proc_next(second);
}

// The switch does not restart frameCount: it reads 2 after one call of each function.
TEST_F(Scheduler, AFunctionResultSwitchesFromTheNextFrame) {
  ProcessRecord* p = startProcess("sw", 1, first, nullptr, nullptr);
  EXPECT_EQ(frame(), (Names{"first"}));
  EXPECT_EQ(p->frameCount, 1u);
  EXPECT_EQ(frame(), (Names{"second"}));
  EXPECT_EQ(p->frameCount, 2u);
}

ProcWord ender(ProcessRecord* p) {
  g_log.push_back(p->name);
  return PROC_END;
}

// Priority decides the order, not the family tree, so child (5) runs before its parent (10). The
// parent's end takes both descendants along, and grand (30) never gets its turn in that pass.
// State 3 means ending: the record still exists, but its function is no longer called.
TEST_F(Scheduler, MinusOneEndsTheProcessAndItsChildrenAndDellRunsAFrameLater) {
  ProcessRecord* parent = startProcess("parent", 10, ender, logDell, nullptr);
  ProcessRecord* child = regProcess(parent, "child", 5, logProc, logDell, nullptr);
  ProcessRecord* grand = regProcess(child, "grand", 30, logProc, logDell, nullptr);
  ProcessRecord* next = startProcess("next", 20, logProc, nullptr, nullptr);
  next->flags |= PROC_FLAG_NEUTRAL_PAD;
  EXPECT_EQ(frame(), (Names{"child", "parent", "next"}));  // the one after still runs
  EXPECT_EQ(getProcessStat(parent), 3);
  EXPECT_EQ(getProcessStat(grand), 3);
  EXPECT_EQ(existProcess(child), 1);
  // Deleted in the ending step of the next frame, in ending-list order (priority).
  EXPECT_EQ(frame(), (Names{"next", "dell child", "dell parent", "dell grand"}));
  EXPECT_EQ(existProcess(parent), 0);
  EXPECT_EQ(existProcess(child), 0);
  EXPECT_EQ(getProcessStat(grand), 0);
}

// Killing the parent also ends the caller itself and its siblings, while the pass is still walking
// the list.
ProcWord killsParent(ProcessRecord* p) {
  g_log.push_back(p->name);
  killProcess(p->parent);
  return 0;
}

TEST_F(Scheduler, KillingTheParentMidPassContinuesAfterTheSiblings) {
  startProcess("before", 1, logProc, nullptr, nullptr);
  ProcessRecord* parent = startProcess("parent", 2, logProc, nullptr, nullptr);
  regProcess(parent, "killer", 3, killsParent, nullptr, nullptr);
  regProcess(parent, "sibling", 4, logProc, nullptr, nullptr);
  startProcess("outsider", 5, logProc, nullptr, nullptr);
  EXPECT_EQ(frame(), (Names{"before", "parent", "killer", "outsider"}));
  EXPECT_EQ(frame(), (Names{"before", "outsider"}));
}

// A kill sets the delay to 2 and each frame takes one off, with dell called at 0. The second kill
// comes at 1 and sets it back to 2, so the next frame logs nothing and the one after it calls
// dell.
TEST_F(Scheduler, KillTwiceResetsTheDelayAndInvalidRecordsAreRefused) {
  ProcessRecord* p = startProcess("p", 1, logProc, logDell, nullptr);
  EXPECT_EQ(killProcess(p), 1);
  frame();  // 2 -> 1
  EXPECT_EQ(killProcess(p), 1);  // back to 2
  EXPECT_EQ(frame(), Names{});
  EXPECT_EQ(frame(), (Names{"dell p"}));
  vost_hooks_reset();
  EXPECT_EQ(killProcess(nullptr), 0);
  EXPECT_EQ(killProcess(reinterpret_cast<ProcessRecord*>(-1)), 0);
  EXPECT_EQ(vost_abort_count(), 2u);
  EXPECT_STREQ(vost_last_abort_message(), "ProcessID invalid!!\n");
}

// A child asks for 2113 and gets it unless an ancestor already lies in that band; then it gets one
// more than that ancestor. Under 2113 it becomes 2114, and under par (10) the grandparent's 2200
// makes it 2201. An ancestor at 2113 + 1024 is outside the band and leaves 2113 as it is.
TEST_F(Scheduler, DerivesChildPrioritiesFromTheAncestorsBand) {
  ProcessRecord* zero = startProcess("zero", 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(regProcess__(zero, 2113, "a", nullptr, nullptr, nullptr)->priority, 2113u);
  ProcessRecord* screen = startProcess("screen", 2113, nullptr, nullptr, nullptr);
  EXPECT_EQ(regProcess__(screen, 2113, "b", nullptr, nullptr, nullptr)->priority, 2114u);
  ProcessRecord* grand = startProcess("grand", 2200, nullptr, nullptr, nullptr);
  ProcessRecord* par = regProcess(grand, "par", 10, nullptr, nullptr, nullptr);
  EXPECT_EQ(regProcess__(par, 2113, "c", nullptr, nullptr, nullptr)->priority, 2201u);
  EXPECT_EQ(regProcess__(nullptr, 2113, "d", nullptr, nullptr, nullptr)->priority, 2113u);
  ProcessRecord* far = startProcess("far", 2113 + 1024, nullptr, nullptr, nullptr);
  EXPECT_EQ(regProcess__(far, 2113, "e", nullptr, nullptr, nullptr)->priority, 2113u);
}

// Only the stored name is cut. A search uses the name as given, so the full 27 characters do not
// match.
TEST_F(Scheduler, NamesAreCutTo23CharactersAndFoundInAnyList) {
  ProcessRecord* p = startProcess("3D Draw Begin Post SwapDraw", 1, nullptr, nullptr, nullptr);
  EXPECT_STREQ(p->name, "3D Draw Begin Post Swap");
  EXPECT_EQ(searchProcessName("3D Draw Begin Post Swap"), p);
  EXPECT_EQ(searchProcessName("3D Draw Begin Post SwapDraw"), nullptr);
  // Same byte sum, other bytes.
  ProcessRecord* ab = startProcess("ab", 2, nullptr, nullptr, nullptr);
  EXPECT_EQ(searchProcessName("ba"), nullptr);
  EXPECT_EQ(searchProcessName("ab"), ab);
  killProcess(ab);
  EXPECT_EQ(searchProcessName("ab"), ab);  // still found while ending
}

// 0x2F includes the list-state bits, and only 0x20 gets through. The last argument picks the
// records: 0 the process alone, 2 the process with its children, 1 all the others, 3 all of them,
// with no process needed.
TEST_F(Scheduler, FlagsNeverTouchTheListStateAndModesReachTheRightRecords) {
  ProcessRecord* a = startProcess("a", 1, nullptr, nullptr, nullptr);
  ProcessRecord* b = regProcess(a, "b", 2, nullptr, nullptr, nullptr);
  ProcessRecord* c = startProcess("c", 3, nullptr, nullptr, nullptr);
  setProcessFlag(a, 0x2F, 0);
  EXPECT_EQ(a->flags, PROC_STATE_RUNNING | 0x20u);
  EXPECT_EQ(b->flags & 0x20u, 0u);
  setProcessFlag(a, 0x100, 2);
  EXPECT_TRUE(a->flags & 0x100 && b->flags & 0x100);
  EXPECT_FALSE(c->flags & 0x100);
  setProcessFlag(a, 0x200, 1);
  EXPECT_FALSE(a->flags & 0x200);
  EXPECT_TRUE(b->flags & 0x200 && c->flags & 0x200);
  resetProcessFlag(nullptr, 0x300, 3);
  for (auto* p : {a, b, c}) EXPECT_EQ(p->flags & 0x300, 0u);
  for (auto* p : {a, b, c}) EXPECT_EQ(p->flags & PROC_STATE_MASK, PROC_STATE_RUNNING);
}

ProcWord readsPad(ProcessRecord* p) {
  g_log.push_back(std::string(p->name) + ":" + std::to_string(padinfo[0].held) + "," + std::to_string(padinfo[0].lx));
  return 0;
}

// Processes read padinfo, while the test writes pADiNFO. The neutral process sees no buttons and a
// centred stick at 128, and real2 after it gets the real pad again.
TEST_F(Scheduler, NeutralPadAndStoppedFlags) {
  pADiNFO[0].held = PAD_CIRCLE;
  pADiNFO[0].lx = 10;
  startProcess("real", 1, readsPad, nullptr, nullptr);
  ProcessRecord* n = startProcess("neutral", 2, readsPad, nullptr, nullptr);
  setProcessFlag(n, PROC_FLAG_NEUTRAL_PAD, 0);
  ProcessRecord* s = startProcess("stopped", 3, readsPad, nullptr, nullptr);
  setProcessFlag(s, PROC_FLAG_STOPPED, 0);
  startProcess("real2", 4, readsPad, nullptr, nullptr);
  EXPECT_EQ(frame(), (Names{"real:32,10", "neutral:0,128", "real2:32,10"}));
  EXPECT_EQ(s->frameCount, 0u);
  // The pad record is global, so it is cleared for the tests that follow.
  pADiNFO[0] = PadInfo{};
}

// With 3D drawing off, only the process at 1500 is skipped; after a camera failure the one at 3000
// is skipped too, while 10 and 5262 still run. A skipped process does not count the frame, so ui
// stays at 1 while logic reaches 2.
TEST_F(Scheduler, CameraFailureAnd3dSwitchSkipTheirBands) {
  ProcessRecord* logic = startProcess("logic", 10, logProc, nullptr, nullptr);
  ProcessRecord* obj = startProcess("obj3d", 1500, logProc, nullptr, nullptr);
  ProcessRecord* ui = startProcess("ui", 3000, logProc, nullptr, nullptr);
  startProcess("last", 5262, logProc, nullptr, nullptr);
  vost3dDrawFlag(0);
  EXPECT_EQ(getVost3dDrawFlag(), 0);
  EXPECT_EQ(frame(), (Names{"logic", "ui", "last"}));
  vost3dDrawFlag(1);
  setVostDrawStat(VOST_DRAW_CAMERA_FAILED, 1);
  EXPECT_EQ(frame(), (Names{"logic", "last"}));
  EXPECT_EQ(obj->frameCount, 0u);
  EXPECT_EQ(ui->frameCount, 1u);
  EXPECT_EQ(logic->frameCount, 2u);
  setVostDrawStat(VOST_DRAW_CAMERA_FAILED, 0);
}

}  // namespace

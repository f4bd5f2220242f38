// The effect stock's handles over the effect manager: requests, deferred releases, unloads and
// removals made while a step runs.
#include <gtest/gtest.h>

#include "battle/d_effstk.h"
#include "battle/effect_fixture.h"

namespace {

using efftest::EffectDisc;

// Drives effect stock handles frame by frame and checks their state bits against the effect
// manager's reference counts. The tests register a handle, request an instance, usually step until
// a chosen bit shows, then unload, release or remove and look at what is left. The stock's process
// in d_effstk lives only while handles are registered, so a test has to remove all of its own
// before teardown, where this is checked ahead of the base class.
class EffectStock : public EffectDisc {
 protected:
  void TearDown() override {
    EXPECT_EQ(d_effstk, nullptr) << "every handle was removed";
    EffectDisc::TearDown();
  }
  // Waits until all the given bits are set together, whatever other bits the state holds. A result
  // below the limit means they appeared in time.
  static int StepUntil(EffStkHandle* h, u16 bits, int limit = 300) {
    return Until([&] { return (h->state & bits) == bits; }, limit);
  }
};

TEST_F(EffectStock, ARequestLoadsAndInstancesAndTheUnloadGivesEverythingBack) {
  testing::internal::CaptureStdout();
  EffStkHandle* h = D_EFFSTK_Register(44, 2);
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_NE(h, nullptr);
  char line[32];
  // The pointer is cut to 32 bits to match the eight hex digits printed; the line takes 18
  // characters and a terminator, so 32 bytes hold it.
  std::snprintf(line, sizeof line, "handle:0x%08x\n", u32(uintptr_t(h)));
  EXPECT_EQ(said, line);
  ASSERT_NE(d_effstk, nullptr);
  EXPECT_EQ(h->state, 0) << "nothing is loaded at registration";
  Frame();
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), 0);
  D_EFFSTK_RequestInstance(h);
  StepUntil(h, EFFSTK_READY);
  ASSERT_EQ(D_EFFSTK_ReadyInstance(h), 1);
  EXPECT_EQ(h->state, EFFSTK_LOADED | EFFSTK_READY);
  EXPECT_EQ(D_EFFCTL_GetInstanceNum(D_EFFSTK_GetInstance(h)), 2);
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), 1);
  D_EFFSTK_RequestInstance(h);  // ready: nothing
  EXPECT_EQ(h->state, EFFSTK_LOADED | EFFSTK_READY);
  // Both instances of the handle come from one creation and count once here, so the unload lowers
  // the number by 1, not 2.
  const s32 alive = D_EFFCTL_PendingInstances();
  D_EFFSTK_Unload(h);
  EXPECT_EQ(h->state, 0);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), alive - 1);
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), 0);
  D_EFFSTK_Remove(h);
  EXPECT_EQ(d_effstk, nullptr) << "the last removal ends the process";
}

TEST_F(EffectStock, DeferredStepsTable) {
  struct Case {
    const char* name;
    u16 stopAt;                          // run frames until the handle holds these bits (0: none)
    void (*act)(EffStkHandle*);          // then this
    u16 stateAfterAct;
    u16 finalState;                      // after the stock has stepped on
    s32 refsAfter;                       // references on the effect at the end
  };
  // In the second row the unload arrives during the load, so it only adds EFFSTK_UNLOAD_PENDING to
  // the three bits already set. Once the load completes the reference is dropped, and
  // EFFSTK_INST_REQ alone remains.
  const Case cases[] = {
      {"request and unload in one frame cancel without the manager", 0, D_EFFSTK_Unload, 0, 0, 0},
      // The instance request stays, and waits for a later load.
      {"unload while loading waits for the load, then lets go", EFFSTK_LOADING, D_EFFSTK_Unload,
       EFFSTK_LOADING | EFFSTK_LOAD_REQ | EFFSTK_INST_REQ | EFFSTK_UNLOAD_PENDING, EFFSTK_INST_REQ, 0},
      {"release while creating waits for the instance, then releases it", EFFSTK_CREATING,
       D_EFFSTK_ReleaseInstance, EFFSTK_LOADED | EFFSTK_CREATING | EFFSTK_INST_REQ | EFFSTK_RELEASE_PENDING,
       EFFSTK_LOADED, 1},
      {"unload while creating lets go of both once created", EFFSTK_CREATING, D_EFFSTK_Unload,
       EFFSTK_LOADED | EFFSTK_CREATING | EFFSTK_INST_REQ | EFFSTK_UNLOAD_PENDING, 0, 0},
      {"release before creation cancels the request", EFFSTK_LOADING, D_EFFSTK_ReleaseInstance,
       EFFSTK_LOADING | EFFSTK_LOAD_REQ, EFFSTK_LOADED, 1},
  };
  for (const Case& c : cases) {
    EffStkHandle* h = D_EFFSTK_Register(20, 1);
    ASSERT_NE(h, nullptr);
    D_EFFSTK_RequestInstance(h);
    // With stopAt 0 the act comes before any frame, while the request is merely recorded in the
    // handle.
    if (c.stopAt) {
      ASSERT_LT(StepUntil(h, c.stopAt), 300) << c.name;
    }
    c.act(h);
    EXPECT_EQ(h->state, c.stateAfterAct) << c.name;
    for (int f = 0; f < 120; ++f) Frame();
    EXPECT_EQ(h->state, c.finalState) << c.name;
    EXPECT_EQ(D_EFFCTL_PendingLoaded(20), c.refsAfter) << c.name;
    // Rows that end loaded still hold one reference. It has to go before the next row, which uses
    // effect 20 again and counts from 0.
    if (c.finalState & EFFSTK_LOADED) D_EFFSTK_Unload(h);
    D_EFFSTK_Remove(h);
    EXPECT_EQ(D_EFFCTL_PendingLoaded(20), 0) << c.name;
  }
}

TEST_F(EffectStock, ARemovalWhileLoadingWaitsForTheLoadAndTheNextRegistrationStartsAgain) {
  // This second handle keeps the process alive after h is gone, so the list can be seen to close
  // up around it.
  EffStkHandle* keep = D_EFFSTK_Register(86, 1);
  EffStkHandle* h = D_EFFSTK_Register(20, 1);
  D_EFFSTK_RequestInstance(h);
  StepUntil(h, EFFSTK_LOADING);
  D_EFFSTK_Remove(h);
  EXPECT_NE(h->state & EFFSTK_REMOVE_PENDING, 0u) << "kept until the load completes";
  // The wait asks the manager and not h, because the handle may be freed as soon as the load
  // completes.
  Until([] { return D_EFFCTL_PendingLoaded(20) == 0 && g_eff_list[20].state == 0; }, 300);
  EXPECT_EQ(D_EFFCTL_PendingLoaded(20), 0) << "released and freed";
  EXPECT_EQ(static_cast<EffStkWork*>(d_effstk->data)->head, keep);
  EXPECT_EQ(keep->next, nullptr);
  D_EFFSTK_Remove(keep);
  EXPECT_EQ(d_effstk, nullptr);
  EffStkHandle* again = D_EFFSTK_Register(20, 1);
  EXPECT_NE(d_effstk, nullptr) << "a new process";
  D_EFFSTK_Remove(again);
}

TEST_F(EffectStock, AHandleLetGoBehindACreationLoadsItsOwnEffectAgain) {
  EffStkHandle* h = D_EFFSTK_Register(44, 1);
  D_EFFSTK_RequestInstance(h);
  StepUntil(h, EFFSTK_CREATING);
  D_EFFSTK_Unload(h);
  // These frames let the creation finish, after which the pending unload runs.
  for (int f = 0; f < 60; ++f) Frame();
  EXPECT_EQ(h->id, 0xFFFF) << "the unload behind the creation let go of the id";
  D_EFFSTK_RequestInstance(h);
  EXPECT_EQ(h->id, 44) << "not slot 0xFFFF";
  StepUntil(h, EFFSTK_READY);
  EXPECT_EQ(D_EFFSTK_ReadyInstance(h), 1);
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), 1);
  // Removing a ready handle without unloading it first must drop its reference at once, from 1 to
  // 0, with no frame in between.
  D_EFFSTK_Remove(h);
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), 0);
}

}  // namespace

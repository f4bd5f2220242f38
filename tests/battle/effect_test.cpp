// The effect manager over the sample disc's effect packs: references, instances, play, release, and
// effects that cannot load.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "battle/effect_fixture.h"
#include "battle/d_btlres.h"
#include "battle/d_resctl.h"
#include "core/memory.h"
#include "platform/disc/adxf.h"
#include "core/disc_fixture.h"
#include "effect/effect_samples.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"

namespace {

using efftest::EffectDisc;

// Gives null when the sub-instance has no material list. The part is not checked against the
// number of sub-instances.
RpMaterial* ringMaterial(EffInstance* i, s32 part) {
  EffSub& s = i->subs[part];
  return s.materials ? s.materials[0].material : nullptr;
}

TEST_F(EffectDisc, TheQuestEffectPlaysItsYellowFadeAndEverythingIsFreedAfter) {
  // Counts are compared with this starting value rather than with zero, so instances that already
  // exist do not matter.
  const s32 before = D_EFFCTL_PendingInstances();
  EffInstance* i = Ready(44, 1);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(g_eff_list[44].refs, 1);
  EXPECT_NE(g_eff_list[44].object->flags & EFFSTD_COMMAND, 0u);
  EXPECT_NE(g_eff_list[44].object->flags & EFFSTD_MODEL, 0u);
  EXPECT_EQ(i->subs[0].threadCount, 1) << "the init label made one thread";
  ASSERT_NE(i->subs[0].clump, nullptr);
  ASSERT_EQ(g_eff_list[44].object->numFrameTag, 1);
  ASSERT_EQ(g_eff_list[44].object->numAtomicTag, 1);
  ASSERT_EQ(g_eff_list[44].object->numMaterialTag, 1);
  RwMatrix* m = RwMatrixCreate();
  RwMatrixSetIdentity(m);
  D_EFFCTL_Request(i, 0, nullptr, m);
  RwMatrixDestroy(m);
  EXPECT_EQ(D_EFFCTL_Sync(i, 0), 1);
  // The fade in takes 20 frames from clear white to a yellow of alpha 220.
  for (int f = 0; f < 21; ++f) Frame();
  RpMaterial* mat = ringMaterial(i, 0);
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->color.red, 255);
  EXPECT_EQ(mat->color.green, 224);
  EXPECT_EQ(mat->color.blue, 0);
  EXPECT_EQ(mat->color.alpha, 220);
  EXPECT_NE(i->subs[0].state & EFFSUB_VISIBLE, 0u);
  EXPECT_NEAR(i->subs[0].frames[0].current, 1.5f, 1e-4f) << "grown with it";
  // Until gives the number of frames it ran, so the rest of the script is timed exactly. A changed
  // wait or fade length in the sample effect breaks this number.
  const int rest = Until([&] { return D_EFFCTL_Sync(i, 0) == 0; }, 200);
  EXPECT_EQ(rest, 25) << "hold 10, fade out 15";
  // The material belongs to the instance, which outlives its play, so it can still be read here
  // but not after the release below.
  EXPECT_EQ(mat->color.alpha, 0);
  D_EFFCTL_ReleaseInstance(i);
  D_EFFCTL_Release(44);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), before);
  EXPECT_EQ(g_eff_list[44].state, 0);
  EXPECT_EQ(g_eff_list[44].object, nullptr);
  EXPECT_EQ(g_eff_list[44].refs, 0);
}

TEST_F(EffectDisc, ReferencesShareOneLoadAndTheLastReleaseFreesInstancesStillHeld) {
  D_EFFCTL_Load(20);
  D_EFFCTL_Load(20);
  // The object exists as soon as the load is asked for, before any frame has run. Keeping its
  // address lets the check after the load show that the second request did not make another.
  D_EFFSTD* first = g_eff_list[20].object;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(g_eff_list[20].refs, 2);
  Until([] { return D_EFFCTL_SyncLoad(20) == 0; }, 300);
  ASSERT_EQ(D_EFFCTL_SyncLoad(20), 0);
  EXPECT_EQ(g_eff_list[20].object, first) << "one load";
  auto* three = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(20, 3));
  ASSERT_NE(three, nullptr);
  Until([&] { return D_EFFCTL_SyncInstance(three) == 0; }, 300);
  EXPECT_EQ(D_EFFCTL_GetInstanceNum(three), 3);
  EXPECT_EQ(D_EFFCTL_Command(three, 0), 0) << "not playing: no signal";
  EXPECT_EQ(three->subs[0].state & EFFSUB_COMMAND, 0u);
  // No frame runs between these requests, so no part can finish in between. The first two take
  // parts 0 and 1, which leaves part 2 idle; the third takes part 2, and the fourth finds none
  // free and gives 0.
  EXPECT_EQ(D_EFFCTL_RequestAdapt(three, nullptr, nullptr), 1);
  EXPECT_EQ(D_EFFCTL_RequestAdapt(three, nullptr, nullptr), 1);
  EXPECT_EQ(D_EFFCTL_Sync(three, 2), 0);
  EXPECT_EQ(D_EFFCTL_RequestAdapt(three, nullptr, nullptr), 1) << "the third";
  EXPECT_EQ(D_EFFCTL_Sync(three, 2), 1);
  EXPECT_EQ(D_EFFCTL_RequestAdapt(three, nullptr, nullptr), 0) << "all busy";
  EXPECT_EQ(D_EFFCTL_Command(three, 1), 1);
  EXPECT_NE(D_EFFCTL_GetClump(three, 1), nullptr);
  // The pointers that keep the instances are emptied with them, unless they name something else.
  void* held = three;
  // The manager is given the address of the variable and writes null through it when the instance
  // goes, so the variable has to live until then.
  D_EFFCTL_HoldInstance(three, &held);
  void* one = D_EFFCTL_CreateInstance(20, 1);
  ASSERT_NE(one, nullptr);
  void* moved = one;
  D_EFFCTL_HoldInstance(one, &moved);
  // The holder no longer names its instance when the slot is freed. Clearing it without comparing
  // first would wipe a value that has nothing to do with the instance.
  moved = &held;
  D_EFFCTL_Release(20);
  EXPECT_EQ(g_eff_list[20].state, EFFSLOT_READY) << "one reference left";
  EXPECT_EQ(held, three);
  // Taken while both instances, of three parts and of one, are alive. The count is per instance
  // and not per part, so the last release lowers it by 2.
  const s32 alive = D_EFFCTL_PendingInstances();
  D_EFFCTL_Release(20);
  EXPECT_EQ(g_eff_list[20].state, 0);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), alive - 2) << "the instances went with the slot";
  EXPECT_EQ(held, nullptr) << "its holder emptied";
  EXPECT_EQ(moved, &held) << "a holder naming something else is left";
}

TEST_F(EffectDisc, ASubInstanceUnderAParentFrameFollowsItAndIsDetachedWhenItEnds) {
  EffInstance* i = Ready(201, 1);
  ASSERT_NE(i, nullptr);
  RwFrame* parent = RwFrameCreate();
  D_EFFCTL_Request(i, 0, parent, nullptr);
  RwFrame* f = RpClumpGetFrame(i->subs[0].clump);
  EXPECT_EQ(RwFrameGetParent(f), parent);
  // The parent link is checked again only after the script has ended by itself, since the end of
  // play is what detaches the frame.
  Until([&] { return D_EFFCTL_Sync(i, 0) == 0; }, 100);
  EXPECT_EQ(D_EFFCTL_Sync(i, 0), 0);
  EXPECT_EQ(RwFrameGetParent(f), nullptr);
  // It can play again.
  D_EFFCTL_Request(i, 0, nullptr, nullptr);
  EXPECT_EQ(D_EFFCTL_Sync(i, 0), 1);
  D_EFFCTL_ReleaseInstance(i);
  D_EFFCTL_Release(201);
  RwFrameDestroy(parent);
}

TEST_F(EffectDisc, TheSwordSwingSignalsItsOwnerHalfWay) {
  EffInstance* i = Ready(202, 1);
  ASSERT_NE(i, nullptr);
  struct Seen {
    // The starting values differ from the expected ones, so a callback that never ran cannot pass
    // for a right one.
    int frame = -1, n = 0;
    u16 a = 9;
  } seen;
  // The callback cannot capture, so the frame counter has to be static. It is set back to 0
  // because a static keeps its value if the test is run again in the same process.
  static int now;
  now = 0;
  D_EFFCTL_SetSignalCB(i, 0, [](u16 a, u16, void* d) {
    auto* s = static_cast<Seen*>(d);
    s->frame = now;
    s->a = a;
    ++s->n;
  }, &seen);
  D_EFFCTL_Request(i, 0, nullptr, nullptr);
  // The counter is set before its frame runs, so the callback sees the number of the frame in
  // progress, counted from 1. A signal after 8 frames of sweep is therefore seen in frame 9.
  for (now = 1; now < 40 && D_EFFCTL_Sync(i, 0); ++now) Frame();
  EXPECT_EQ(seen.n, 1);
  EXPECT_EQ(seen.a, 0);
  EXPECT_EQ(seen.frame, 9) << "after the 8-frame sweep";
  D_EFFCTL_ReleaseInstance(i);
  D_EFFCTL_Release(202);
}

TEST_F(EffectDisc, EffectsWithoutAPackOrOutsideTheTableAreReadyWithNothingToPlay) {
  // Capture starts before the loads and ends after the wait, so it covers messages given at the
  // call as well as those given by the loader in later frames.
  testing::internal::CaptureStderr();
  D_EFFCTL_Load(5);
  D_EFFCTL_Load(400);
  D_EFFCTL_Load(-1);
  EXPECT_EQ(D_EFFCTL_SyncLoad(400), 0) << "never waited for";
  EXPECT_EQ(D_EFFCTL_PendingLoaded(400), 0);
  Until([] { return D_EFFCTL_SyncLoad(5) == 0; }, 300);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(D_EFFCTL_SyncLoad(5), 0);
  EXPECT_NE(err.find("vost: battle: effect 400 has no resource group"), std::string::npos) << err;
  EXPECT_NE(err.find("vost: battle: effect/res/../es00500.bin: member 0: pack cannot be read"), std::string::npos) << err;
  // A ready effect without content still gives an instance, and a request on it is harmless: it
  // counts as not playing at once, so a script that waits for its end is not held up.
  auto* i = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(5, 1));
  ASSERT_NE(i, nullptr);
  Until([&] { return D_EFFCTL_SyncInstance(i) == 0; }, 10);
  EXPECT_EQ(D_EFFCTL_SyncInstance(i), 0);
  D_EFFCTL_Request(i, 0, nullptr, nullptr);
  EXPECT_EQ(D_EFFCTL_Sync(i, 0), 0);
  D_EFFCTL_ReleaseInstance(i);
  D_EFFCTL_Release(5);
  EXPECT_EQ(g_eff_list[5].state, 0);
}

TEST_F(EffectDisc, TheLastReleaseWhileLoadingEndsTheLoaderFirst) {
  D_EFFCTL_Load(86);
  // One frame lets the loader start without giving it time to finish, which is the state this test
  // needs.
  Frame();
  ASSERT_NE(g_eff_list[86].object, nullptr);
  // Read before the release, because the object that holds this pointer is freed by it.
  ProcessRecord* loader = g_eff_list[86].object->loader;
  ASSERT_NE(loader, nullptr) << "still loading";
  D_EFFCTL_Release(86);
  EXPECT_EQ(g_eff_list[86].state, 0);
  for (int f = 0; f < 10; ++f) Frame();  // nothing writes into the freed object
  EXPECT_EQ(searchProcessName("D_RESCTL"), nullptr);
}

// ---- damaged packs ----
class DamagedEffectPack : public EffectDisc {
 protected:
  // The base SetUp asks for the disc through this virtual call. By then the fixture is fully
  // built, so the temporary disc exists and this override is the one used.
  const char* disc() override { return tmp.root().c_str(); }
  TempDisc tmp;
};

TEST_F(DamagedEffectPack, AnEffectWhoseMembersAreRefusedIsReadyWithNothingToPlay) {
  std::string src, err;
  ASSERT_TRUE(effect_samples::readSource(std::string(VOST_SOURCE_DIR) + "/tools/disc/data/effect", 20, &src, &err)) << err;
  std::vector<u8> good;
  // Packing the undamaged source first shows that the sample itself is sound, so a refusal below
  // comes from the case's own change.
  ASSERT_TRUE(effect_samples::pack(20, src, &good, &err)) << err;
  const fxasm::Result code = fxasm::assemble(src);
  struct Case {
    const char* name;
    std::vector<pack::Member> members;
    const char* message;
  };
  // Dropping one byte leaves the code size in the stream's header one more than what follows,
  // which is the mismatch the second case expects.
  std::vector<u8> cut = code.bytes;
  cut.resize(cut.size() - 1);
  const Case cases[] = {
      {"two entries of three", {{"ES020.DFF", rwwrite::clumpFile(effect_samples::model(20))}, {"ES020.CMD", code.bytes}},
       "member 0: pack holds fewer entries than its header names"},
      {"a cut command stream",
       {{"ES020.DFF", rwwrite::clumpFile(effect_samples::model(20))}, {"ES020.CMD", cut}, {"ES020T.TMX", {1, 2, 3}}},
       "member 1: byte code size does not match the member"},
  };
  for (const Case& c : cases) {
    // The pack is written before the load, under the name the loader asks for: the effect's
    // number, 020, followed by 00. The second case replaces the file of the first.
    tmp.put("EFFECT/ES02000.BIN", pack::write(c.members));
    testing::internal::CaptureStderr();
    D_EFFCTL_Load(20);
    Until([] { return D_EFFCTL_SyncLoad(20) == 0; }, 300);
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_EQ(D_EFFCTL_SyncLoad(20), 0) << c.name;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    auto* i = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(20, 1));
    ASSERT_NE(i, nullptr) << c.name;
    Until([&] { return D_EFFCTL_SyncInstance(i) == 0; }, 50);
    D_EFFCTL_Request(i, 0, nullptr, nullptr);
    EXPECT_EQ(D_EFFCTL_Sync(i, 0), 0) << c.name;
    // These frames run the manager over an instance that has nothing to show, which has to work as
    // well as the request did.
    for (int f = 0; f < 3; ++f) Frame();
    D_EFFCTL_ReleaseInstance(i);
    // Without this release the slot would stay loaded, and the next case would share it instead of
    // reading its new pack.
    D_EFFCTL_Release(20);
    EXPECT_EQ(g_eff_list[20].state, 0) << c.name;
  }
}

TEST(EffectGroupHeader, HeadersThatDoNotAddUpAreRefused) {
  ResCtlParsedHead h;
  // The compiled-in table parses: the effect's path, one group and one pack of three.
  ASSERT_TRUE(D_RESCTL_CreateHead(&h, d_effstd_head[44].data(), 128));
  EXPECT_STREQ(h.path, "effect/res/../es044");
  EXPECT_EQ(h.members, 3u);
  EXPECT_EQ(h.packs, 1u);
  EXPECT_EQ(h.triple[1].kind, RESKIND_COMMAND);
  // The first case is a small header that is accepted, so the refusals after it come from the
  // named damage and not from the short form. The length passed is the exact size of the bytes,
  // which is what makes the cut ones detectable.
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    bool ok;
  } cases[] = {
      {"whole", {1, 'a', 1, 2, 2, 1, 1, 0, 0, 1, 0, 1, 0}, true},
      {"packs and groups disagree", {1, 'a', 1, 2, 1, 1, 0, 0, 1, 0, 1, 0}, false},
      {"triples cut short", {1, 'a', 1, 2, 1, 2, 0, 0, 1, 0, 1}, false},
      {"path past the end", {9, 'a'}, false},
      {"no groups", {1, 'a', 0, 0}, false},
      {"more than 255 members", {1, 'a', 2, 200, 100, 1, 44}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(D_RESCTL_CreateHead(&h, c.bytes.data(), u32(c.bytes.size())), c.ok) << c.name;
}

}  // namespace

namespace {

TEST_F(EffectDisc, ABurstLoadsPlaysAndWaitsForItsChildEffect) {
  EffInstance* i = Ready(204, 1);
  ASSERT_NE(i, nullptr);
  D_EFFSTD* o = g_eff_list[204].object;
  ASSERT_EQ(o->numChild, 1) << "declared by the create label";
  EXPECT_EQ(o->children[0].id, 201);
  // The test never loads 201 itself, so this one reference is the burst's own. Releasing 204 has
  // to take it back to 0 at the end.
  EXPECT_EQ(g_eff_list[201].refs, 1) << "the child is loaded with it";
  EXPECT_EQ(g_eff_list[201].state, EFFSLOT_READY);
  ASSERT_NE(i->subs[0].children, nullptr);
  EffInstance* child = i->subs[0].children[0];
  ASSERT_NE(child, nullptr);
  // Ready waited for the burst's instance alone. The child's instance becomes ready on its own, so
  // it is waited for before the play is requested.
  Until([&] { return D_EFFCTL_SyncInstance(child) == 0; }, 100);
  D_EFFCTL_Request(i, 0, nullptr, nullptr);
  // The play command is in the burst's script, so the child starts when the thread runs in this
  // frame and not at the request.
  Frame();
  EXPECT_EQ(D_EFFCTL_Sync(child, 0), 1) << "played under the burst's ring frame";
  EXPECT_EQ(RwFrameGetParent(RpClumpGetFrame(child->subs[0].clump)), i->subs[0].frames[0].frame);
  const int n = Until([&] { return D_EFFCTL_Sync(i, 0) == 0; }, 200);
  EXPECT_GE(n, 20);
  EXPECT_EQ(D_EFFCTL_Sync(child, 0), 0);
  D_EFFCTL_ReleaseInstance(i);
  D_EFFCTL_Release(204);
  EXPECT_EQ(g_eff_list[201].refs, 0) << "the child goes with it";
  EXPECT_EQ(g_eff_list[201].state, 0);
}

}  // namespace

namespace {

TEST_F(EffectDisc, AnInstanceReleasedWhileItsModelIsBeingReadLeavesNothingBehind) {
  D_EFFCTL_Load(100);
  Until([] { return D_EFFCTL_SyncLoad(100) == 0; }, 300);
  ASSERT_EQ(D_EFFCTL_SyncLoad(100), 0);
  const s32 before = D_EFFCTL_PendingInstances();
  auto* i = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(100, 2));
  ASSERT_NE(i, nullptr);
  // No frame runs between creating and releasing the instance. One there could let the read
  // finish, and the release would no longer meet a queued request.
  ASSERT_NE(i->subs[0].req, nullptr) << "the model read is queued";
  // Released at once, and the effect with it: the read is waited for and its model destroyed, so the
  // reader never reads the freed raw model (the sanitizers would tell).
  D_EFFCTL_ReleaseInstance(i);
  D_EFFCTL_Release(100);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), before);
  EXPECT_EQ(g_eff_list[100].state, 0);
  // Gives anything still queued the chance to run, so that a late use of freed memory would show
  // here.
  for (int f = 0; f < 5; ++f) Frame();
  // The effect loads and plays again afterwards.
  EffInstance* again = Ready(100, 1);
  ASSERT_NE(again, nullptr);
  D_EFFCTL_Request(again, 0, nullptr, nullptr);
  EXPECT_EQ(D_EFFCTL_Sync(again, 0), 1);
  D_EFFCTL_ReleaseInstance(again);
  D_EFFCTL_Release(100);
}

// The loader reads only the packs that hold a member its owner wants, one after the other: battle
// 0's group of four packs (9, 7, 7 and 7 members) with only the members of packs 0 and 2 wanted,
// as raw copies, reads BTL0000 and BTL0002 once each and never asks for the other two.
TEST_F(EffectDisc, APackWithoutAWantedMemberIsNeverRead) {
  struct Owner {
    // One place for each member of the group: 9 + 7 + 7 + 7 = 30.
    ResCtlRaw* raw[30] = {};
    s32 next = 0;
  } owner;
  const std::string log = std::string(VOST_BINARY_DIR) + "/resctl_packs_opens.log";
  // A log left by an earlier run would add its opens to the counts below.
  std::remove(log.c_str());
  adxf_log_opens(log.c_str());
  ProcessRecord* loader = D_RESCTL_StartProc(nullptr, d_btlres_head[0], BTLRES_HEAD_BYTES);
  ASSERT_NE(loader, nullptr);
  auto* w = static_cast<ResCtlWork*>(loader->data);
  EXPECT_EQ(w->state, RESCTL_CREATED);
  D_RESCTL_Assign(
      loader,
      [](const ResCtlTriple*, ResCtlMember* m, void* data) {
        // The callback is asked once per member in group order, so the running count is the
        // member's index: pack 0 holds 0 to 8, pack 1 holds 9 to 15, pack 2 holds 16 to 22 and
        // pack 3 holds 23 to 29. For a wanted member, dest names the owner's pointer that is to
        // receive the copy.
        auto* o = static_cast<Owner*>(data);
        const s32 at = o->next++;
        const bool wanted = at < 9 || (at >= 16 && at < 23);  // packs 0 and 2
        if (wanted) m->dest = reinterpret_cast<void**>(&o->raw[at]);
        return wanted ? s32(RESCTL_RAW) : s32(RESCTL_SKIP);
      },
      &owner);
  EXPECT_EQ(w->state, RESCTL_READING_PACK);
  EXPECT_EQ(w->pack, 0u);
  std::map<u32, int> packsRead;  // by the pack number while its members are read
  int frames = 0;
  // The work record belongs to the loader process, so it is read only while Sync still reports
  // work. The process ends in the frames after the loop, and the record is not touched again.
  while (D_RESCTL_Sync(loader) && frames < 600) {
    if (w->state == RESCTL_READING_MEMBERS) ++packsRead[w->pack];
    Frame();
    ++frames;
  }
  // An empty name turns the logging off, and this comes before the file is read back below.
  adxf_log_opens("");
  ASSERT_LT(frames, 600) << "the group completes";
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(searchProcessName("D_RESCTL"), nullptr) << "handed over, the loader ends";
  std::map<std::string, int> opened;
  std::ifstream in(log);
  // Keeps the path in front of the tab and counts lines that start with the battle folder, so
  // opens of other files do not disturb the comparison. The maps must match exactly: a missing
  // pack, an extra one or a second open all fail.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("3D/BATTLE/", 0) == 0) ++opened[line.substr(0, line.find('\t'))];
  std::remove(log.c_str());
  const std::map<std::string, int> want{{"3D/BATTLE/BTL0000.BIN", 1}, {"3D/BATTLE/BTL0002.BIN", 1}};
  EXPECT_EQ(opened, want);
  for (const auto& [pack, n] : packsRead) EXPECT_TRUE(pack == 0 || pack == 2) << "pack " << pack << " read";
  for (s32 m = 0; m < 30; ++m) {
    const bool wanted = m < 9 || (m >= 16 && m < 23);
    ASSERT_EQ(owner.raw[m] != nullptr, wanted) << "member " << m;
    if (!owner.raw[m]) continue;
    EXPECT_GT(owner.raw[m]->size, 0u) << "member " << m;
    // Raw copies belong to the owner, so the test frees them. The data goes first, because its
    // pointer is stored in the record freed next.
    custom_free(owner.raw[m]->data);
    custom_free(owner.raw[m]);
  }
}

}  // namespace

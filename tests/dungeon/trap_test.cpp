// The trap effect processes: loading and readiness, the burners' cells and timing, the one-shots, the
// cell traps' walks and the trap rooms' levels, resets and deaths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adventure/h_fade.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/h_snd.h"
#include "dngscript_fixture.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_trap.h"
#include "state/vost_dat.h"

namespace {

using dngtest::DngScriptTest;

// The check needs no trap process or map: k_trapBurnerCovers is asked with a kind and a cell
// alone. Each of the 16 cells is tried against all seven kinds, so a kind missing from a cell's
// list must answer 0. Where two lines meet, the cell belongs to one of them: (1,12) is burner 4's
// and (1,11) is burner 12's, (3,3) is 16's and (4,3) is 17's.
TEST(TrapBurners, EachBurnerCoversItsLineOfCells) {
  struct Case {
    s32 x, y;
    std::vector<s32> burners;  // the kinds that cover the cell
  } cases[] = {
      {1, 12, {4}},     {1, 11, {12}},     {6, 12, {4}},  {7, 12, {}},     {1, 1, {12}}, {11, 1, {13}},
      {11, 2, {14}},    {11, 10, {14}},    {3, 10, {15}}, {10, 10, {15}}, {3, 3, {16}}, {4, 3, {17}}, {3, 9, {16}},
      {9, 3, {17}},     {5, 5, {}},        {0, 12, {}},
  };
  const s32 kinds[] = {4, 12, 13, 14, 15, 16, 17};
  for (const Case& c : cases)
    for (s32 k : kinds) {
      const bool want = std::find(c.burners.begin(), c.burners.end(), k) != c.burners.end();
      EXPECT_EQ(k_trapBurnerCovers(k, c.x, c.y), want ? 1 : 0) << "burner " << k << " at " << c.x << "," << c.y;
    }
}

// Base of the trap tests: an open floor, a player placed by hand and a list of the trap processes
// to kill. Facings used below: 0 is toward -z, 1 toward -x, 2 toward +z and 3 toward +x, so a turn
// to the left adds one.
class TrapTest : public DngScriptTest {
 protected:
  void SetUp() override {
    DngScriptTest::SetUp();
    // Both records are kept outside the fixture, so they are emptied here for the tests to compare
    // them with exact counts.
    vostPendingTrapFiresReset();
    vostTrapDamageRequestsReset();
    // A floor of 40 x 20 cells with no walls; tests add theirs.
    HitSrcLayer l;
    l.width = 40;
    l.height = 20;
    l.at(0, 0);
    layers = {l};
    remap();
    St_SetLocalMapId(0, 0);
    // 50 is the HP that the room tests expect to find untouched after a reset or an escape.
    St_SetHp(0, 50);
  }
  void TearDown() override {
    // Tests that make one trap per case kill it themselves but leave its pointer in the list,
    // hence the check before the kill.
    for (ProcessRecord* p : traps)
      if (existProcess(p)) killProcess(p);
    traps.clear();
    // Closed cells are kept apart from the trap process, so killing a wall trap halfway through a
    // test is not relied on to open them.
    k_clearImpass();
    DngScriptTest::TearDown();
  }
  // The map made anew, and the player's controller told of it.
  void remap() {
    // Order matters: the controller must be handed the hit2d that useMap has just set up, not the
    // one from before it. A change to layers has to be followed by this call.
    useMap();
    k_frameSetHit2D(k_getDngWk()->frameCtl, k_getDngWk()->hit2d);
  }
  // Puts a minimal model under the name the trap will look for. It has to be called before the
  // trap is created.
  void model(const char* name) { files.put(std::string("3D/trap/pack/") + name + ".dff", rwwrite::clumpFile(dngtest::modelClump({}))); }
  // Writes the cell and facing straight into the state, with no walk and no frames passing, so it
  // takes effect for the very next fire.
  void player(u16 x, u16 y, u16 dir) {
    St_Set2D_X(0, x);
    St_Set2D_Y(0, y);
    St_SetDir(0, dir);
  }
  // Frames until the trap is ready; false when it never is.
  bool ready(ProcessRecord* p, s32 (*sync)(ProcessRecord*), int limit = 60) {
    // Listed before the wait, so that a trap which never gets ready is still killed in TearDown.
    traps.push_back(p);
    for (int i = 0; i < limit; ++i) {
      if (sync(p)) return true;
      Idle();
    }
    // One more look after the last idle frame. Any nonzero sync counts as ready, since the rooms
    // answer with their level and a spent one-shot with 2.
    return sync(p) != 0;
  }
  TrapEffectCtl* t(ProcessRecord* p) { return k_trapEffectGetCtl(p); }
  // The number of damage requests since the last reset. The null means the caller does not want
  // the direction.
  s32 damage() { return vostTrapDamageRequests(nullptr); }
  std::vector<ProcessRecord*> traps;
};

// ---- cell traps ----

TEST_F(TrapTest, TheShootingTrapWalksItsRowToThePlayerOrToAWall) {
  // The move takes 4 frames a cell: from x 2 to the player on 6 is 4 cells, 16 frames, and to the
  // wall on 4 it is 2 cells, 8 frames. With an empty row the count is 38 steps, one more than the
  // 37 cells to the edge at 39. A player facing away is hit just the same and after the same 16
  // frames, but the trap stops one cell short of him, on 5.
  struct Case {
    const char* what;
    u16 px, py, pdir;
    bool wall;     // a wall at (4, 5)
    s32 hit;
    s32 frames;    // of the move
    s32 stopX;     // the cell it stops in
  } cases[] = {
      {"the player faces the trap", 6, 5, 1, false, 1, 16, 6},
      {"the player faces away", 6, 5, 3, false, 1, 16, 5},
      {"a wall in front of the player", 6, 5, 1, true, 0, 8, 4},
      {"nobody in the row: the row ends at the map's edge", 6, 9, 1, false, 0, 38 * 4, 39},
  };
  model("cm291");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The layers outlive a case, so the wall is written or cleared every time, and the map rebuilt
    // before the new trap is made.
    layers[0].at(4, 5).type = c.wall ? 0x1 : 0;
    remap();
    vostTrapDamageRequestsReset();
    ProcessRecord* p = k_createTrapEffect01(owner, 0, 2, 5, 3);
    ASSERT_TRUE(ready(p, k_trapEffect01_sync));
    RwV3d cell{};
    k_hit2d2V3d(&cell, 0, 2, 5);
    EXPECT_FLOAT_EQ(t(p)->pos.x, cell.x - 3.0f) << "home: 3 back against its travel";
    EXPECT_FLOAT_EQ(t(p)->pos.y, cell.y + 1.7f);
    player(c.px, c.py, c.pdir);
    // The walk along the row is worked out inside this call: the hit and the frame count are known
    // at once, while the damage request is only checked once the move is over.
    EXPECT_EQ(k_trapEffect01(p), c.hit);
    EXPECT_EQ(t(p)->frames, c.frames);
    EXPECT_EQ(k_trapEffect01_sync(p), 0) << "not armed while it runs";
    for (int i = 0; i < c.frames; ++i) Idle();
    RwV3d stop{};
    k_hit2d2V3d(&stop, 0, u16(c.stopX), 5);
    EXPECT_FLOAT_EQ(t(p)->pos.x, stop.x);
    EXPECT_EQ(t(p)->state, c.hit ? 4u : 5u);
    EXPECT_EQ(damage(), c.hit);
    // Home again: at once after a hit (no hero effect plays), after the 30-frame fade on a miss.
    for (int i = 0; i < 40 && !k_trapEffect01_sync(p); ++i) Idle();
    EXPECT_EQ(k_trapEffect01_sync(p), 1);
    EXPECT_FLOAT_EQ(t(p)->pos.x, cell.x - 3.0f);
    // Each case fires a new trap; the frame after the kill lets the old process go before the next
    // is created.
    killProcess(p);
    Idle();
  }
}

// With the wall on x 4 the trap from x 2 ends on (3,5), one cell before the wall, where the
// shooting trap goes on into the wall's cell. The hit is judged round that end cell, diagonals
// included: (3,6) and (2,4) are next to it, (5,5) is two columns off and (3,8) three rows off.
TEST_F(TrapTest, TheBurstingTrapStopsBeforeAWallAndHitsThePlayerNextToIt) {
  model("cm293");
  layers[0].at(4, 5).type = 0x1;
  remap();
  ProcessRecord* p = k_createTrapEffect05(owner, 0, 2, 5, 3);
  ASSERT_TRUE(ready(p, k_trapEffect05_sync, 120));
  struct Case {
    u16 px, py;
    s32 hit;
  } cases[] = {{3, 6, 1}, {2, 4, 1}, {5, 5, 0}, {3, 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
    vostTrapDamageRequestsReset();
    player(c.px, c.py, 0);
    ASSERT_EQ(k_trapEffect05(p), c.hit);
    for (int i = 0; i < 8; ++i) Idle();
    RwV3d stop{};
    k_hit2d2V3d(&stop, 0, 3, 5);
    EXPECT_FLOAT_EQ(t(p)->pos.x, stop.x) << "the last free cell before the wall";
    EXPECT_EQ(damage(), c.hit);
    for (int i = 0; i < 40 && !k_trapEffect05_sync(p); ++i) Idle();
    // The same trap serves all the cases, so the next one can only fire once it is home and armed
    // again.
    ASSERT_EQ(k_trapEffect05_sync(p), 1);
  }
}

TEST_F(TrapTest, TheStrikingTrapStrikesItsCellAndReturnsHome) {
  model("cm292");
  ProcessRecord* p = k_createTrapEffect02(owner, 0, 5, 5, 0);
  ASSERT_TRUE(ready(p, k_trapEffect02_sync));
  // A copy, because pos itself moves during the strike.
  const RwV3d home = t(p)->pos;
  RwV3d cell{};
  k_hit2d2V3d(&cell, 0, 5, 5);
  EXPECT_FLOAT_EQ(home.z, cell.z + 3.0f);
  EXPECT_FLOAT_EQ(home.y, cell.y) << "no raise for the striker";
  // The miss runs through the same motion as the hit: 5 frames to strike, then back, not ready
  // after 5 + 19 = 24 frames and ready on the 25th.
  for (s32 onCell : {0, 1}) {
    SCOPED_TRACE(onCell ? "on its cell" : "one cell away");
    vostTrapDamageRequestsReset();
    player(5, onCell ? 5 : 6, 0);
    EXPECT_EQ(k_trapEffect02(p), onCell);
    for (int i = 0; i < 5; ++i) Idle();
    EXPECT_FLOAT_EQ(t(p)->pos.z, cell.z) << "struck";
    EXPECT_EQ(damage(), onCell);
    for (int i = 0; i < 19; ++i) Idle();
    EXPECT_EQ(k_trapEffect02_sync(p), 0) << "still on its way back";
    Idle();
    EXPECT_EQ(k_trapEffect02_sync(p), 1);
    EXPECT_FLOAT_EQ(t(p)->pos.z, home.z);
  }
}

// ---- particles: burners, one-shots and the burst ----

class ParticleTrapTest : public TrapTest {
 protected:
  // Loads the sample pack and keeps a copy of one fire effect, which the tests then file under the
  // particle name their trap asks for.
  void SetUp() override {
    TrapTest::SetUp();
    pack = H_ReqCDvdRead("EFFECT/PTSAMPLE.BIN", 1);
    for (int i = 0; i < 600 && pack && !H_ReqCdvdReadSync(pack); ++i) Idle();
    u32 size = 0;
    const u8* fire = H_NameToPtrCDvd("EFFECT/A/FIRE01.DFF", &size);
    ASSERT_NE(fire, nullptr);
    // The bytes are copied, so the effect does not depend on the pack's memory.
    effect.assign(fire, fire + size);
  }
  void TearDown() override {
    // The base goes first so that the traps are killed before the pack is freed; the idle frames
    // follow the free.
    TrapTest::TearDown();
    H_CDvdFree(pack);
    for (int i = 0; i < 3; ++i) Idle();
  }
  // The sample fire as the trap's particle.
  void particle(const char* name) { files.put(std::string("3D/trap/pack/") + name + ".dff", effect); }
  CDvdReadReq* pack = nullptr;
  std::vector<u8> effect;
};

// Frames are counted from the fire: 60 without damage, the request seen after one more, then
// frames - 62 further ones. For 240 that is 61 + 178 = 239, still burning, and the next frame
// makes it ready; for 120 it is 61 + 58 = 119. The second case puts the player on (1,12), outside
// burner 12's line: no hit, yet it burns its full time.
TEST_F(ParticleTrapTest, ABurnerHurtsSixtyFramesAfterFiringAndBurnsItsDuration) {
  struct Case {
    s32 kind;
    const char* particle;
    u16 px, py;
    s32 hit, frames, dir;
  } cases[] = {{12, "cp004", 1, 5, 1, 240, 2}, {12, "cp004", 1, 12, 0, 240, -1}, {4, "cp003", 1, 12, 1, 120, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("burner " + std::to_string(c.kind) + " and the player on " + std::to_string(c.px) + "," +
                 std::to_string(c.py));
    particle(c.particle);
    vostTrapDamageRequestsReset();
    ProcessRecord* p = c.kind == 12 ? k_createTrapEffect12(owner) : k_createTrapEffect04(owner);
    auto sync = c.kind == 12 ? k_trapEffect12_sync : k_trapEffect04_sync;
    auto fire = c.kind == 12 ? k_trapEffect12 : k_trapEffect04;
    ASSERT_TRUE(ready(p, sync, 120));
    ASSERT_EQ(t(p)->broken, 0);
    player(c.px, c.py, 0);
    EXPECT_EQ(fire(p), c.hit);
    // Even with the player in its line a burning trap answers 0, and the request count below shows
    // that no second hit was queued.
    EXPECT_EQ(fire(p), 0) << "not again while it burns";
    for (int i = 0; i < 60; ++i) Idle();
    EXPECT_EQ(damage(), 0);
    Idle();
    // Starts at a value that no case expects, so a direction left unwritten would fail the
    // comparison.
    s32 dir = -2;
    EXPECT_EQ(vostTrapDamageRequests(&dir), c.hit) << "the damage at the 60th frame";
    if (c.hit) {
      EXPECT_EQ(dir, c.dir) << "from the burner's side";
    }
    for (int i = 0; i < c.frames - 62; ++i) Idle();
    EXPECT_EQ(sync(p), 0) << "still burning";
    Idle();
    EXPECT_EQ(sync(p), 1) << "ready again after its duration";
    killProcess(p);
    Idle();
  }
}

// No frame passes between the calls, so the trap must be marked as spent by the first fire itself.
TEST_F(ParticleTrapTest, AOneShotFiresOnce) {
  particle("cp046");
  ProcessRecord* p = k_createTrapEffect10(owner);
  ASSERT_TRUE(ready(p, k_trapEffect10_sync, 120));
  EXPECT_EQ(k_trapEffect10(p), 1);
  EXPECT_EQ(k_trapEffect10(p), 0);
  EXPECT_EQ(k_trapEffect10_sync(p), 2) << "ready, and spent";
}

// The reach is one cell round (5,5), diagonals included: (6,4) is hit and (7,5) is not. The far
// case comes first, so the hit also proves that the trap works again after a full fade.
TEST_F(ParticleTrapTest, TheBurstHitsTheCellsRoundItAndFadesOut) {
  particle("cp048");
  ProcessRecord* p = k_createTrapEffect11(owner, 0, 5, 5, 0);
  ASSERT_TRUE(ready(p, k_trapEffect11_sync, 120));
  const u32 saved = t(p)->savedColour;
  for (s32 far : {1, 0}) {
    SCOPED_TRACE(far ? "two cells away" : "next to it");
    vostTrapDamageRequestsReset();
    player(far ? 7 : 6, far ? 5 : 4, 0);
    EXPECT_EQ(k_trapEffect11(p), far ? 0 : 1);
    Idle();
    EXPECT_EQ(damage(), far ? 0 : 1);
    Idle();
    // The alpha is the top byte of the colour. The first frame brings the damage and the second
    // the first step of the fade; from at most 255, at 2 a frame, it is gone within 128 frames,
    // inside the 200 allowed below.
    EXPECT_EQ(t(p)->colour >> 24, (saved >> 24) - 2) << "the alpha falls by 2 a frame";
    for (int i = 0; i < 200 && !k_trapEffect11_sync(p); ++i) Idle();
    EXPECT_EQ(k_trapEffect11_sync(p), 1);
    EXPECT_EQ(t(p)->colour, saved) << "its colour back";
  }
}

// ---- loading ----

TEST_F(TrapTest, ATrapWhosePackLacksItsModelSaysSoAndHitsNothing) {
  // The capture spans creation and the wait, so a message from either is caught. No model is filed
  // in this test, which is what makes the trap broken.
  testing::internal::CaptureStderr();
  ProcessRecord* p = k_createTrapEffect02(owner, 0, 5, 5, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "trap effect02 control");
  ASSERT_TRUE(ready(p, k_trapEffect02_sync)) << "ready all the same: the battle never waits for it";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vost: battle: the trap pack \"3D/trap/pack/trap02.bin\" lacks \"3D/trap/pack/cm292.dff\""),
            std::string::npos)
      << err;
  player(5, 5, 0);
  EXPECT_EQ(k_trapEffect02(p), 0);
  for (int i = 0; i < 30; ++i) Idle();
  EXPECT_EQ(damage(), 0);
  // The fire is counted under the trap's number even though it could not hit.
  EXPECT_EQ(vostPendingTrapFires(2), 1);
}

// Here the file is found but cannot be read as a model. The outcome for the battle is the same as
// with a missing one: the trap gets ready, and a player on its cell is not hit.
TEST_F(TrapTest, ADamagedModelIsNamedAndItsTrapHitsNothing) {
  files.put("3D/trap/pack/cm292.dff", {0x10, 0, 0, 0, 0x40, 0, 0, 0, 0xFF, 0xFF});
  testing::internal::CaptureStderr();
  ProcessRecord* p = k_createTrapEffect02(owner, 0, 5, 5, 0);
  ASSERT_TRUE(ready(p, k_trapEffect02_sync));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"3D/trap/pack/cm292.dff\" is damaged"), std::string::npos) << err;
  player(5, 5, 0);
  EXPECT_EQ(k_trapEffect02(p), 0);
}

// ---- trap rooms ----

TEST_F(TrapTest, TheWallsCloseAColumnPushThePlayerAndGoBackOnAReset) {
  model("cm186");
  model("cm187");
  ProcessRecord* p = k_createTrapEffect08(owner);
  ASSERT_TRUE(ready(p, k_trapEffect08_sync));
  EXPECT_EQ(k_trapEffect08_reset(p), 1) << "no reset at level 1";
  EXPECT_EQ(k_getImpassNum(), 0);
  player(3, 10, 2);
  FrameCtrl* f = k_frameGetCtrl(k_getDngWk()->frameCtl);
  ASSERT_NE(f, nullptr);
  // Emptied so that the single command found after the fire can only be the trap's push.
  f->commandNum = 0;
  EXPECT_EQ(k_trapEffect08(p), 1);
  ASSERT_EQ(f->commandNum, 1);
  EXPECT_EQ(f->queue[0], frameCommand(FCMD_LEFT, 120)) << "facing 2, pushed toward +x";
  // The push is dropped before frames pass, so the controller has no command to carry out while
  // the walls move.
  f->commandNum = 0;
  // The cells close in the call itself, before the walls have moved: 2 columns of 11 rows make 22.
  // The second level adds columns 4 and 6 for 44.
  EXPECT_EQ(k_getImpassNum(), 22) << "columns 3 and 7, rows 7-17";
  EXPECT_NE(k_searchImpass(0, 3, 10, 0), nullptr);
  EXPECT_NE(k_searchImpass(0, 7, 17, 0), nullptr);
  EXPECT_EQ(k_searchImpass(0, 3, 6, 0), nullptr);
  // Half of the 120-frame move. Each wall travels 2.0 in a level, the first from 36.75 to 38.75
  // and the second from 47.25 to 45.25.
  for (int i = 0; i < 60; ++i) Idle();
  EXPECT_GT(t(p)->wallX[0], 36.75f);
  EXPECT_LT(t(p)->wallX[0], 38.75f) << "half closed";
  for (int i = 0; i < 61 && !k_trapEffect08_sync(p); ++i) Idle();
  EXPECT_EQ(k_trapEffect08_sync(p), 2);
  EXPECT_FLOAT_EQ(t(p)->wallX[0], 38.75f);
  EXPECT_FLOAT_EQ(t(p)->wallX[1], 45.25f);
  player(5, 10, 0);
  EXPECT_EQ(k_trapEffect08(p), 0) << "nobody in columns 4 and 6";
  for (int i = 0; i < 121 && !k_trapEffect08_sync(p); ++i) Idle();
  EXPECT_EQ(k_getImpassNum(), 44);
  EXPECT_EQ(k_trapEffect08_reset(p), 3);
  for (int i = 0; i < 359; ++i) Idle();
  EXPECT_EQ(k_trapEffect08_sync(p), 0) << "the way back takes 360 frames";
  Idle();
  EXPECT_NE(k_trapEffect08_sync(p), 0);
  EXPECT_FLOAT_EQ(t(p)->wallX[0], 36.75f);
  EXPECT_FLOAT_EQ(t(p)->wallX[1], 47.25f);
  EXPECT_EQ(k_getImpassNum(), 0) << "all 44 cells free again";
}

// Each level lowers the ceiling by 0.8 from 28.0, in 120 frames. The camera flag is set by the
// fourth fire and cleared by the reset call, in both cases before any frame passes, while the
// ceiling itself needs 360 frames to go back.
TEST_F(TrapTest, TheCeilingComesDownLevelByLevelAndGoesBackOnAReset) {
  model("cm223");
  ProcessRecord* p = k_createTrapEffect06(owner);
  ASSERT_TRUE(ready(p, k_trapEffect06_sync));
  EXPECT_FLOAT_EQ(t(p)->pos.y, 28.0f);
  EXPECT_EQ(k_trapEffect06_reset(p), 1) << "no reset at level 1";
  ProcessRecord* frame = k_getDngWk()->frameCtl;
  const f32 heights[] = {27.2f, 26.4f, 25.6f, 24.8f};
  for (int level = 1; level <= 4; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_EQ(k_trapEffect06(p), 1);
    EXPECT_EQ((k_frameGetStatus(frame) & FRAME_NO_PASSAGE_CAMERA) != 0, level == 4) << "the view lowered at level 4";
    for (int i = 0; i < 120; ++i) Idle();
    EXPECT_FLOAT_EQ(t(p)->pos.y, heights[level - 1]);
    EXPECT_EQ(k_trapEffect06_sync(p), level + 1);
  }
  EXPECT_EQ(k_trapEffect06_reset(p), 5);
  EXPECT_EQ(k_frameGetStatus(frame) & FRAME_NO_PASSAGE_CAMERA, 0u);
  for (int i = 0; i < 360; ++i) Idle();
  EXPECT_FLOAT_EQ(t(p)->pos.y, 28.0f);
  EXPECT_EQ(St_GetHp(0), 50) << "a reset kills nobody";
  EXPECT_EQ(t(p)->death, 0);
}

// The floor gains 1.02 a level, from 8.4 to 13.5. Until the sixth level the HP must stay at 50.
TEST_F(TrapTest, TheRisingFloorKillsThePlayerAtItsSixthLevel) {
  model("cm284");
  ProcessRecord* p = k_createTrapEffect09(owner);
  ASSERT_TRUE(ready(p, k_trapEffect09_sync));
  const f32 heights[] = {8.4f, 9.42f, 10.44f, 11.46f, 12.48f, 13.5f};
  for (int level = 1; level <= 6; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_EQ(k_trapEffect09_sync(p), level);
    ASSERT_EQ(k_trapEffect09(p), 1);
    EXPECT_EQ(k_trapEffect09(p), 0) << "moving";
    for (int i = 0; i < 120; ++i) Idle();
    EXPECT_FLOAT_EQ(t(p)->pos.y, heights[level - 1]);
    EXPECT_EQ(St_GetHp(0), level < 6 ? 50 : St_GetHp(0));
  }
  // The death mark is there by the end of the sixth move, but the HP is only judged after the wait
  // below, when the fade has run out.
  EXPECT_EQ(t(p)->death, 1);
  for (int i = 0; i < 600 && !k_trapEffect09_sync(p); ++i) Idle();
  EXPECT_EQ(St_GetHp(0), 0) << "the pale fade, then death";
  EXPECT_EQ(k_trapEffect09_sync(p), 7);
  EXPECT_EQ(k_trapEffect09(p), 0) << "no level 7";
  vost3dDrawFlag(1);
}

// Two fires: the first drops the boulder and answers 0, the second rolls it and tells whether the
// player escaped. It starts on x 32 and rolls toward lower x, so a player on 30 is reached after 2
// cells and one on 5 after 27. The longest roll is 28 cells, ending on x 4, which leaves the
// player on 3 alive.
TEST_F(TrapTest, TheBoulderDropsThenRollsToThePlayerOrPastHim) {
  struct Case {
    u16 px;
    s32 escaped;
    s32 cells;
  } cases[] = {{3, 1, 28}, {30, 0, 2}, {5, 0, 27}, {32, 0, 0}};
  model("cm093");
  for (const Case& c : cases) {
    SCOPED_TRACE("player on x " + std::to_string(c.px));
    // A caught player ends the case at 0 HP, so each case starts him afresh.
    St_SetHp(0, 50);
    ProcessRecord* p = k_createTrapEffect00(owner);
    ASSERT_TRUE(ready(p, k_trapEffect00_sync));
    EXPECT_FLOAT_EQ(t(p)->pos.y, 25.0f);
    player(c.px, 3, 2);
    FrameCtrl* f = k_frameGetCtrl(k_getDngWk()->frameCtl);
    f->commandNum = 0;
    EXPECT_EQ(k_trapEffect00(p), 0) << "the drop";
    EXPECT_EQ(f->queue[0], frameCommand(FCMD_TURN_LEFT, 11)) << "from facing 2 to 3";
    f->commandNum = 0;
    for (int i = 0; i < 80 && !k_trapEffect00_sync(p); ++i) Idle();
    ASSERT_EQ(k_trapEffect00_sync(p), 2);
    EXPECT_NEAR(t(p)->pos.y, 21.0f, 1e-4);
    // The queued turn was thrown away above, so the facing it would have led to is set by hand.
    player(c.px, 3, 3);
    EXPECT_EQ(k_trapEffect00(p), c.escaped);
    EXPECT_EQ(t(p)->cells, c.cells);
    // The roll: 10 frames on its own cell, then 10 per cell.
    bool fadeAtLastCell = false;
    // Two spare frames on top of the roll: 2 cells need 30 frames and get 32, and a player on the
    // boulder's own column gets 12.
    for (int i = 0; i < 2 + 10 * (c.cells + 1); ++i) {
      Idle();
      if (!c.escaped && t(p)->cells == 0 && t(p)->bx == 32 - c.cells && H_ChkFadeActive()) fadeAtLastCell = true;
    }
    EXPECT_EQ(t(p)->bx, 32 - c.cells);
    // Checked only when the boulder has a cell to travel; on x 32 the first cell is also the last.
    if (c.cells > 0 && !c.escaped) {
      EXPECT_TRUE(fadeAtLastCell) << "the red fade as the last cell begins";
    }
    for (int i = 0; i < 1200 && !k_trapEffect00_sync(p); ++i) Idle();
    EXPECT_EQ(k_trapEffect00_sync(p), 3);
    EXPECT_EQ(St_GetHp(0), c.escaped ? 50 : 0);
    EXPECT_EQ(k_trapEffect00(p), 0) << "nothing after the roll";
    killProcess(p);
    k_destroyDngDffAll(0);
    // The fade is not part of the trap process. Left running, it would make H_ChkFadeActive true
    // from the start of the next case.
    H_FadeReset();
    for (int i = 0; i < 3; ++i) Idle();
  }
}

TEST_F(TrapTest, TheBoulderRollsWithoutAStatusEntityWhenTheObjectBufferIsFull) {
  model("cm093");
  // Every slot is taken before the trap is created, so it finds none for its status entity and
  // keeps -1. The drop and the roll must work without it.
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e) St_SetExist(e, 1);
  ProcessRecord* p = k_createTrapEffect00(owner);
  ASSERT_TRUE(ready(p, k_trapEffect00_sync));
  EXPECT_EQ(t(p)->entity, -1);
  player(3, 3, 3);
  k_trapEffect00(p);
  for (int i = 0; i < 80 && !k_trapEffect00_sync(p); ++i) Idle();
  ASSERT_EQ(k_trapEffect00(p), 1);
  for (int i = 0; i < 600 && !k_trapEffect00_sync(p); ++i) Idle();
  EXPECT_EQ(k_trapEffect00_sync(p), 3);
  // The slots are given back by hand, as they were filled outside of any trap.
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e) St_SetExist(e, 0);
}

}  // namespace

// ---- the sample disc's traps ----

#include "core/vost.h"
#include "engine/core/rwcamera.h"
#include "golden.h"

namespace {

// Runs the traps with the models from the disc's own packs and compares rendered pictures. The
// camera is shared, so its matrix is copied before a test moves it and put back afterwards.
class SampleTrapTest : public TrapTest {
 protected:
  void SetUp() override {
    TrapTest::SetUp();
    camera = getVostCameraA();
    saved = *RwFrameGetMatrix(RwCameraGetFrame(camera));
  }
  void TearDown() override {
    *RwFrameGetMatrix(RwCameraGetFrame(camera)) = saved;
    // Writing into the matrix directly does not tell RenderWare of the change; this call marks the
    // frame as changed so that the camera follows.
    RwFrameUpdateObjects(RwCameraGetFrame(camera));
    TrapTest::TearDown();
  }
  // The rotation is reset to identity, so a test only picks the eye's position and always looks
  // along +z.
  void look_from(f32 x, f32 y, f32 z) {
    RwFrame* f = RwCameraGetFrame(camera);
    RwMatrixSetIdentity(RwFrameGetMatrix(f));
    const RwV3d eye{x, y, z};
    RwFrameTranslate(f, &eye, rwCOMBINEREPLACE);
    RwFrameUpdateObjects(f);
  }
  RwCamera* camera = nullptr;
  RwMatrix saved;
};

TEST_F(SampleTrapTest, TheShootingTrapSlidesOutOfItsWallFromItsPack) {
  testing::internal::CaptureStderr();
  ProcessRecord* p = k_createTrapEffect01(owner, 0, 6, 5, 1);
  ASSERT_TRUE(ready(p, k_trapEffect01_sync, 120));
  // A silent load shows that the pack held its model and that it could be read.
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("vost: battle:"), std::string::npos);
  ASSERT_NE(k_dffGetClump(t(p)->model[0]), nullptr) << "cm291 from TRAP01.BIN";
  EXPECT_EQ(t(p)->broken, 0);
  player(2, 5, 3);
  look_from(9.5f, 2.2f, 5.0f);
  EXPECT_EQ(k_trapEffect01(p), 1);
  // 4 cells at 4 frames make 16, so 8 frames cover half of the 11 units: 15 - 5.5 = 9.5, the same
  // x as the camera's, which puts the trap in the middle of the picture.
  for (int i = 0; i < 8; ++i) Idle();
  EXPECT_FLOAT_EQ(t(p)->pos.x, 9.5f) << "half way from x 15 to x 4 (16 frames)";
  const GsPicture pic = picture();
  EXPECT_GOLDEN("dungeon", "trap_sliding", pic.width, pic.height, pic.rgba);
}

TEST_F(SampleTrapTest, TheTrapRoomsWallsHalfClosed) {
  ProcessRecord* p = k_createTrapEffect08(owner);
  ASSERT_TRUE(ready(p, k_trapEffect08_sync, 120));
  ASSERT_NE(k_dffGetClump(t(p)->model[0]), nullptr) << "cm186 from TRAP08.BIN";
  ASSERT_NE(k_dffGetClump(t(p)->model[1]), nullptr) << "cm187";
  player(5, 12, 0);
  look_from(42.0f, 1.6f, 6.0f);
  // Column 5 lies between the closing columns 3 and 7, so nobody is pushed. The camera's x of 42
  // is midway between the walls, which start at 36.75 and 47.25.
  EXPECT_EQ(k_trapEffect08(p), 0);
  for (int i = 0; i < 60; ++i) Idle();
  const GsPicture pic = picture();
  EXPECT_GOLDEN("dungeon", "trap_room_walls", pic.width, pic.height, pic.rgba);
}

}  // namespace

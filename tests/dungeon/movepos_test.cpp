// Timed moves and turns of models, the particle fade and the warning band.
#include <gtest/gtest.h>

#include <vector>

#include "dngscript_fixture.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_movepos.h"
#include "dungeon/k_ptfade.h"
#include "dungeon/k_viewfilter.h"
#include "dungeon/k_warning.h"
#include "engine/core/rwcamera.h"
#include "golden.h"
#include "core/h_cdvd.h"
#include "particles/t_particle.h"
#include "state/vost_dat.h"

namespace {

using dngtest::DngScriptTest;

// Places objects through the script command, as a dungeon script would, then watches the state
// entries that the moves write to.
class MovePositionTest : public DngScriptTest {
 protected:
  // An object of model 10 (user 1) placed on the cell.
  ProcessRecord* place(u16 x, u16 y, s32 dir, s32 user = 1) {
    // The fields are model, user, 0, x, y and direction. The same model and user find the object
    // again after the run, so a second object on the map needs another user number. The result is
    // null if the object was not registered.
    load("D_SET_OBJ 10," + std::to_string(user) + ",0," + std::to_string(x) + "," + std::to_string(y) + "," +
         std::to_string(dir) + "\nEND\n");
    run();
    DngObjEntry* e = k_searchDngObject(10, user, 0);
    return e ? e->first : nullptr;
  }
  // The id under which the St_ functions keep this model's position, layer and direction.
  static u16 entity(ProcessRecord* m) { return u16(k_dffGetCBuffId(m)); }
};

TEST_F(MovePositionTest, ThreeStepsOfTenFramesMoveInThirtyFramesAndEndInTheThirtyFirst) {
  ProcessRecord* m = place(2, 3, 0);
  ASSERT_NE(m, nullptr);
  const u16 e = entity(m);
  // Direction 3 is x + 1, so three steps of ten frames go from cell (2, 3) to (5, 3), and watching
  // x alone is enough.
  ProcessRecord* p = k_startMovePosition(m, m, 3, 3, 10);
  ASSERT_NE(p, nullptr);
  std::vector<int> moved, cellAt;
  f32 last[3];
  St_GetPos(e, last);
  int ended = 0;
  for (int f = 1; f <= 40 && !ended; ++f) {
    Idle();
    f32 now[3];
    St_GetPos(e, now);
    if (now[0] != last[0]) moved.push_back(f);
    // The number of changes so far gives the cell expected now: 2 before the first, 3 after it. An
    // entry is added only in the frame where the cell moves on.
    if (int(St_Get2D_X(e)) != 2 + int(cellAt.size())) cellAt.push_back(f);
    last[0] = now[0];
    if (!existProcess(p) || getProcessStat(p) == 3) ended = f;
  }
  ASSERT_FALSE(moved.empty());
  const int first = moved.front();
  // Renumbers the frames so that the first movement is frame 1, whatever delay the process has
  // before it starts. If it first moved in frame 2, every number drops by 1.
  for (int& f : moved) f -= first - 1;
  for (int& f : cellAt) f -= first - 1;
  ASSERT_EQ(moved.size(), 30u);
  EXPECT_EQ(moved.front(), 1);
  EXPECT_EQ(moved.back(), 30);
  // The cell changes in the last frame of each step, not when the model crosses the border
  // halfway.
  EXPECT_EQ(cellAt, (std::vector<int>{10, 20, 30}));
  // The process ends in the frame after the last step (ended in the scheduler's ending list).
  EXPECT_EQ(ended - first + 1, 31);
  EXPECT_EQ(St_Get2D_X(e), 5);
  f32 pos[3];
  St_GetPos(e, pos);
  RwV3d cell{};
  // The model must land exactly on the point the map gives for the cell, with no error left over
  // from thirty small steps.
  ASSERT_TRUE(k_hit2d2V3d(&cell, 0, 5, 3));
  EXPECT_FLOAT_EQ(pos[0], cell.x);
  EXPECT_FLOAT_EQ(pos[2], cell.z);
}

TEST_F(MovePositionTest, AMoveIntoALinkCellLeavesTheObjectOnTheLinkedLayer) {
  HitSrcLayer upper;
  upper.width = upper.height = 4;
  upper.at(0, 0);
  layers.push_back(upper);
  // Cell (3, 4) refers to layer 1, cell (2, 1). The object starts at (3, 5) and direction 0 is y -
  // 1, so its single step ends on this cell and must carry on to the place it refers to.
  layers[0].at(3, 4).type = 0x10;
  layers[0].at(3, 4).param = hit_ref(1, 2, 1);
  useMap();
  ProcessRecord* m = place(3, 5, 0);
  ASSERT_NE(m, nullptr);
  ProcessRecord* p = k_startMovePosition(m, m, 0, 1, 2);
  for (int i = 0; i < 10 && existProcess(p); ++i) Idle();
  EXPECT_EQ(St_GetLocalMapId(entity(m)), 1);
  EXPECT_EQ(St_Get2D_X(entity(m)), 2);
  EXPECT_EQ(St_Get2D_Y(entity(m)), 1);
}

TEST_F(MovePositionTest, AMoveOffTheMapEndsWithoutMovingAndBadCountsAreHeldToOne) {
  ProcessRecord* m = place(0, 3, 0);
  ASSERT_NE(m, nullptr);
  // 6 and -1 are the nearest values outside the valid directions 0 to 5, and no process is made
  // for either.
  EXPECT_EQ(k_startMovePosition(m, m, 6, 1, 10), nullptr);
  EXPECT_EQ(k_startMovePosition(m, m, -1, 1, 10), nullptr);
  // Here the direction itself is valid, so the edge of the map is what stops the move. It ends
  // within five frames instead of waiting out the ten that its step would take.
  ProcessRecord* p = k_startMovePosition(m, m, 1, 1, 10);  // x - 1 is off the map
  for (int i = 0; i < 5 && existProcess(p); ++i) Idle();
  EXPECT_FALSE(existProcess(p));
  EXPECT_EQ(St_Get2D_X(entity(m)), 0);
  // Zero frames and steps move one cell in one frame.
  p = k_startMovePosition(m, m, 3, 0, 0);
  for (int i = 0; i < 5 && existProcess(p); ++i) Idle();
  EXPECT_EQ(St_Get2D_X(entity(m)), 1);
}

TEST_F(MovePositionTest, TurnsEndOnTheQuarterTurnAndCarryLinkedObjects) {
  struct Case {
    // Sense 0 adds one to the direction and sense 1 takes one away. The first two cases wrap
    // round, 3 to 0 and 0 to 3; the others stay inside the range.
    s32 from, sense, to;
  } cases[] = {{3, 0, 0}, {0, 1, 3}, {1, 0, 2}, {2, 1, 1}};
  for (const Case& c : cases) {
    // Removes the objects of the case before and gives them two frames to go, since place() uses
    // the same model and user numbers again.
    k_destroyDngDffAll(0);
    for (int i = 0; i < 2; ++i) Idle();
    ProcessRecord* m = place(3, 3, c.from);
    ProcessRecord* child = place(4, 3, 1, 2);
    ASSERT_NE(child, nullptr);
    k_dffSetLink(child, m);
    for (int i = 0; i < 3; ++i) Idle();
    ProcessRecord* p = k_startTurnPosition(m, m, c.sense, 5);
    for (int i = 0; i < 12 && existProcess(p); ++i) Idle();
    EXPECT_FALSE(existProcess(p));
    EXPECT_EQ(St_GetDir(entity(m)), c.to) << c.from << " " << c.sense;
    if (k_dffGetLinkParent(child) == m) {
      // The child starts at direction 1 and turns by as much as its parent. For 3 to 0 that is (1
      // + 0 - 3 + 4) % 4 = 2; adding 4 keeps the remainder from being negative.
      EXPECT_EQ(St_GetDir(entity(child)), (1 + c.to - c.from + 4) % 4);
    }
  }
}

TEST_F(DngScriptTest, MoveObjRefusesADirectionOutsideTheSixAndHoldsZeroFramesToOne) {
  // The first move is refused with a message and the script goes on. The object ends at x 3, one
  // cell from its start at 2, so only the second move took effect.
  load("D_SET_OBJ 10,1,0,2,3,0\nD_MOVE_OBJ 10,1,7,10,1\nD_MOVE_OBJ 10,1,3,0,0\nD_MSYNC_OBJ 10,1\nEND\n");
  const std::string out = runTraced(30);
  EXPECT_NE(out.find("MOVE_OBJ: direction 7 is not one of 0 to 5"), std::string::npos) << out;
  const u16 e = u16(k_dffGetCBuffId(k_searchDngObject(10, 1, 0)->first));
  EXPECT_EQ(St_Get2D_X(e), 3);
}

TEST_F(DngScriptTest, AParticleFadeStepsTheAlphaReadBackAsAByte) {
  CDvdReadReq* pack = H_ReqCDvdRead("EFFECT/PTSAMPLE.BIN", 1);
  // The effect's files come from this pack, so it has to be read in before the effect is created.
  for (int i = 0; i < 600 && pack && !H_ReqCdvdReadSync(pack); ++i) Idle();
  ProcessRecord* pt = T_CreateParticleDff_Controler(owner, "EFFECT/A/FIRE01");
  ASSERT_NE(pt, nullptr);
  for (int i = 0; i < 30 && !T_dfftexCheckReadEnd(pt); ++i) Idle();
  ASSERT_EQ(T_dfftexCheckReadEnd(pt), 1);
  T_tsk_SetParticleColor(pt, 0xFF102030u);
  ProcessRecord* f = k_createPtFade(pt, 10, 0.0f);
  ASSERT_NE(f, nullptr);
  std::vector<u32> alphas;
  for (int i = 0; i < 14 && existProcess(f); ++i) {
    const u32 before = T_tsk_GetParticleColor(pt);
    Idle();
    const u32 now = T_tsk_GetParticleColor(pt);
    // Only changes are recorded, so frames in which the fade has not yet started do not shift the
    // indices checked below.
    if (now != before) alphas.push_back(now >> 24);
    EXPECT_EQ(now & 0xFFFFFFu, 0x102030u);
  }
  ASSERT_GE(alphas.size(), 10u);
  // Each frame takes 255 / 10 = 25.5 from the alpha read back as a whole byte, so the fraction is
  // lost every time: 255 gives 229.5, kept as 229, and 229 gives 203.5, kept as 203. A fade
  // counted from its starting value would show 204 there. The tenth step reaches 0.
  EXPECT_EQ(alphas[0], 229u);
  EXPECT_EQ(alphas[1], 203u);
  EXPECT_EQ(alphas[2], 177u);
  EXPECT_EQ(alphas[9], 0u);
  // No frames: the target at once, the end in the next frame.
  T_tsk_SetParticleColor(pt, 0x00102030u);
  f = k_createPtFade(pt, 0, 255.0f);
  int frames = 0;
  while (existProcess(f) && frames < 5) {
    Idle();
    ++frames;
  }
  EXPECT_EQ(T_tsk_GetParticleColor(pt) >> 24, 255u);
  EXPECT_LE(frames, 3);
  // The effect is killed and given a frame to go before the pack it was read from is freed.
  killProcess(pt);
  Idle();
  H_CDvdFree(pack);
}

TEST_F(DngScriptTest, AWarningScrollsForThreeHundredAndFiftySevenFramesAndCutsItsText) {
  const std::string longText(300, 'A');
  ProcessRecord* p = k_createWarning(owner, 0, 128, longText.c_str());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(k_lastWarningText()).size(), 255u);
  int scrolling = 0;
  for (int i = 0; i < 400 && existProcess(p); ++i) {
    const s32 before = k_warningScroll(p);
    Idle();
    // The process is checked first, so the scroll is not read from one that ended during this
    // frame.
    if (existProcess(p) && k_warningScroll(p) != before && k_warningScroll(p) > -1000) ++scrolling;
  }
  EXPECT_FALSE(existProcess(p));
  EXPECT_EQ(scrolling, 357);
}

}  // namespace

namespace {

TEST_F(DngScriptTest, TheMaskingBoxStandsOverTheCellAheadOpenOnThePlayersSide) {
  struct Case {
    u16 dir;
    s32 open;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
  // The open face is the player's direction plus one. Entity 0 is the player, and its cell and
  // direction are set before the box is created.
  for (const Case& c : cases) {
    St_SetLocalMapId(0, 0);
    St_Set2D_X(0, 3);
    St_Set2D_Y(0, 1);
    St_SetDir(0, c.dir);
    ProcessRecord* box = k_mekakushiBoxCreate(owner);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(k_mekakushiBoxOpenFace(box), c.open) << c.dir;
    EXPECT_EQ(box->priority, 1055u) << "in the 3D pass";
    killProcess(box);
    Idle();
  }
  // Facing +z from (3, 1): the box hides the cells two and three ahead; seen from behind the player.
  St_SetDir(0, 2);
  RwCamera* cam = getVostCameraA();
  RwFrame* f = RwCameraGetFrame(cam);
  RwV3d eye{};
  k_hit2d2V3d(&eye, 0, 3, 1);
  // A copy by value, because the camera is shared and its matrix has to be put back once the
  // picture is taken.
  const RwMatrix keep = *RwFrameGetMatrix(f);
  RwMatrix* m = RwFrameGetMatrix(f);
  RwMatrixSetIdentity(m);
  // The identity matrix looks along +z, the way the player faces. The eye is 2 behind the cell,
  // 2.5 above it and 1.5 to the side, so the box is seen at an angle.
  m->pos = RwV3d{eye.x + 1.5f, eye.y + 2.5f, eye.z - 2.0f};
  RwFrameUpdateObjects(f);
  setVostCameraABg(90, 110, 140, 255);
  ProcessRecord* box = k_mekakushiBoxCreate(owner);
  for (int i = 0; i < 3; ++i) Idle();
  const GsPicture pic = picture();
  EXPECT_GOLDEN("dungeon", "masking_box_ahead", pic.width, pic.height, pic.rgba);
  killProcess(box);
  Idle();
  *RwFrameGetMatrix(f) = keep;
  // Writing the matrix directly does not tell the frame that it changed; without this call the
  // camera could keep the test's view.
  RwFrameUpdateObjects(f);
  setVostCameraABg(0, 0, 0, 255);
}

}  // namespace

namespace {

TEST_F(DngScriptTest, TheWarningBandMidScroll) {
  setVostCameraABg(90, 110, 140, 255);
  ProcessRecord* p = k_createWarning(owner, 0, 200, "THE DOOR IS LOCKED.");
  ASSERT_NE(p, nullptr);
  while (existProcess(p) && k_warningScroll(p) > 200) Idle();
  // The scroll counts down, and the loop above stops at the first value not over 200. The stored
  // picture fits one position only, so stepping past 200 has to fail here, before the comparison.
  ASSERT_EQ(k_warningScroll(p), 200);
  Idle();
  const GsPicture pic = picture();
  EXPECT_GOLDEN("dungeon", "warning_mid_scroll", pic.width, pic.height, pic.rgba);
  setVostCameraABg(0, 0, 0, 255);
}

}  // namespace

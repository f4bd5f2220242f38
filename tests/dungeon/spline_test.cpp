// The spline controller on the running game: the read of its path and rider, the run of an attached
// frame along the path (frame k at (k - 2) / N), the camera controller held still meanwhile, restarts,
// detaching, and a path that cannot be read.
#include <string>

#include "dungeon/k_dngwk.h"
#include "dungeon/k_spline.h"
#include "dungeon/model_fixture.h"
#include "engine/plugins/rpspline.h"
#include "core/vost.h"
#include "engine/core/rwcamera.h"
#include "golden.h"
#include "rwwrite/dngobjects.h"
#include "rwwrite/splwrite.h"

namespace {

constexpr const char* kPath = "3D/SPLINE/PACK/spline04";

const std::vector<std::array<float, 3>>& ridePoints() {
  static const std::vector<std::array<float, 3>> points = {
      {0, 1, -8}, {1, 1, -6}, {2, 1.5f, -3}, {1, 2, 0}, {0, 2, 2}, {-1, 1.5f, 4}};
  return points;
}

class SplineCtlTest : public DungeonModelTest {
 protected:
  ProcessRecord* ride(bool rider = false) {
    files.put(std::string(kPath) + ".spl", rwwrite::splineFile("spline04", 1, ridePoints()));
    if (rider) files.put(std::string(kPath) + ".dff", rwwrite::clumpFile(dngtest::modelClump({})));
    ProcessRecord* p = k_createSplineCTL2(owner, (std::string(kPath) + ".BIN").c_str());
    for (int i = 0; i < 30 && p && !(k_splineCheckReadEnd(p) && k_splineGetWork(p)->state == 4); ++i) Idle();
    return p;
  }
  static RwV3d pathPos(ProcessRecord* p) { return RwFrameGetMatrix(k_splineGetWork(p)->pathFrame)->pos; }
  static RwV3d at(ProcessRecord* p, f32 t) {
    RwV3d v{};
    k_splineGetPointV3d(&v, p, t);
    return v;
  }
};

TEST_F(SplineCtlTest, TheRideShowsFrameKAtKMinusTwoOverNAndStopsAtTheEnd) {
  // A camera controller with a child, as the dungeon has one.
  ProcessRecord* cam = startProcess("camera controler", 10, nullptr, nullptr, nullptr);
  k_getDngWk()->cameraCtl = cam;
  ProcessRecord* camChild = regProcess__(cam, 10, "cam child", nullptr, nullptr, nullptr);
  ProcessRecord* p = ride();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "spline CTL");
  EXPECT_EQ(k_splineGetWork(p)->id, 4);
  EXPECT_EQ(k_splineGetWork(p)->state, 4);
  RwFrame* player = RwFrameCreate();
  ASSERT_EQ(k_splineAttachFrame(p, player, 120), 1);
  EXPECT_EQ(RwFrameGetParent(player), k_splineGetWork(p)->pathFrame);
  EXPECT_EQ(k_splineAttachFrame(p, RwFrameCreate(), 30), 0) << "one frame at a time";
  k_splineSetStatus(p, SPLINE_ST_RUN);
  EXPECT_NE(cam->flags & PROC_FLAG_STOPPED, 0u);
  EXPECT_NE(camChild->flags & PROC_FLAG_STOPPED, 0u);
  for (int k = 1; k <= 121; ++k) {
    Idle();
    const RwV3d want = at(p, k <= 2 ? 0.0f : k == 121 ? 1.0f : f32(k - 2) / 120.0f);
    const RwV3d got = pathPos(p);
    ASSERT_EQ(got.x, want.x) << "frame " << k;
    ASSERT_EQ(got.y, want.y) << "frame " << k;
    ASSERT_EQ(got.z, want.z) << "frame " << k;
    if (k == 60) {
      // Half way the frame stands at 58/120 of the path.
      EXPECT_EQ(got.z, at(p, 58.0f / 120.0f).z);
      EXPECT_NE(k_splineGetStatus(p) & SPLINE_ST_RUN, 0u);
    }
  }
  EXPECT_EQ(k_splineGetStatus(p) & SPLINE_ST_RUN, 0u);
  EXPECT_EQ(k_splineGetWork(p)->state, 4);
  const RwV3d end = at(p, 1.0f);

  // Started again, the run goes from the start without a new read.
  k_splineSetStatus(p, SPLINE_ST_RUN);
  Idle();
  EXPECT_EQ(pathPos(p).z, at(p, 0.0f).z);
  for (int k = 2; k <= 121; ++k) Idle();
  EXPECT_EQ(pathPos(p).z, end.z);

  // Detached, the frame stays where the path ended, unturned, and the camera moves again.
  ASSERT_EQ(k_splineDetachFrame(p), 1);
  EXPECT_EQ(k_splineDetachFrame(p), 0);
  EXPECT_EQ(RwFrameGetParent(player), nullptr);
  EXPECT_EQ(RwFrameGetMatrix(player)->pos.x, end.x);
  EXPECT_EQ(RwFrameGetMatrix(player)->pos.z, end.z);
  EXPECT_EQ(RwFrameGetMatrix(player)->right.x, 1.0f);
  EXPECT_EQ(cam->flags & PROC_FLAG_STOPPED, 0u);
  EXPECT_EQ(camChild->flags & PROC_FLAG_STOPPED, 0u);
  RwFrameDestroy(player);
  killProcess(cam);
  k_getDngWk()->cameraCtl = nullptr;
}

TEST_F(SplineCtlTest, ARiderModelTurnsTheFrameAfterItAndStartsWithTheRun) {
  ProcessRecord* p = ride(true);
  ASSERT_NE(p, nullptr);
  ProcessRecord* rider = k_splineGetWork(p)->rider;
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(rider->parent, p);
  EXPECT_EQ(rider->priority, 1055u);
  EXPECT_TRUE(k_dffCheckReadEnd(rider));
  RwFrame* player = RwFrameCreate();
  ASSERT_EQ(k_splineAttachFrame(p, player, 10), 1);
  k_dffSetRotate(rider, 1);  // its child frame faces the way of direction 1
  k_splineSetStatus(p, SPLINE_ST_RUN);
  EXPECT_EQ(k_dffGetStatus(rider) & (DFF_ST_DRAW | DFF_ST_ANIM), DFF_ST_DRAW | DFF_ST_ANIM);
  Idle();
  // The half turn about y, then the rider's turn: at (-1, 0, 0) becomes (1, 0, 0).
  EXPECT_NEAR(RwFrameGetMatrix(player)->at.x, 1.0f, 1e-6f);
  EXPECT_NEAR(RwFrameGetMatrix(player)->right.z, -1.0f, 1e-6f);
  killProcess(p);
  for (int i = 0; i < 2; ++i) Idle();
  EXPECT_EQ(RwFrameGetParent(player), nullptr) << "ending the controller detaches the frame";
  RwFrameDestroy(player);
}

TEST_F(SplineCtlTest, AControllerWithoutAPathEndsItself) {
  files.put("3D/SPLINE/PACK/spline02.spl", std::vector<uint8_t>(24, 0));
  testing::internal::CaptureStderr();
  ProcessRecord* p = k_createSplineCTL2(owner, "3D/SPLINE/PACK/spline02.BIN");
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10; ++i) Idle();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(searchProcessName("spline CTL"), nullptr);
  EXPECT_NE(err.find("vost: dungeon: 3D/SPLINE/PACK/spline02.spl: no spline could be read"), std::string::npos)
      << err;
}

}  // namespace

namespace {

// The entry path of the sample disc read from its pack, its rider turning the camera it carries from
// looking back along the path to looking ahead; the picture half way through the ride.
class EntryRideTest : public DungeonModelTest {
 protected:
  void SetUp() override {
    DungeonModelTest::SetUp();
    for (const pack::Member& m : rwwrite::dngObjectMembers()) files.put("3D/DUNGEON/PACK/" + m.name, m.data);
    camera = getVostCameraA();
    saved = *RwFrameGetMatrix(RwCameraGetFrame(camera));
  }
  void TearDown() override {
    RwFrame* f = RwCameraGetFrame(camera);
    if (RwFrameGetParent(f)) RwFrameRemoveChild(f);
    *RwFrameGetMatrix(f) = saved;
    RwFrameUpdateObjects(f);
    DungeonModelTest::TearDown();
  }
  RwCamera* camera = nullptr;
  RwMatrix saved;
};

TEST_F(EntryRideTest, TheRideFromThePackTurnsTheViewAhead) {
  struct Placed {
    const char* file;
    RwV3d at;
  } placed[] = {{"cm012.dff", {4.5f, 0, 4.5f}},  {"cm015.dff", {4.5f, 0, 6.5f}},  {"cm014.dff", {4.5f, 0, 2.5f}},
                {"drh001.dff", {-4.5f, 0, 4.5f}}, {"cm011.dff", {-4.5f, 0, 6.5f}}, {"cm015.dff", {-4.5f, 0, 2.5f}},
                {"cm104.dff", {0.0f, 0, -3.0f}}};
  for (const Placed& p : placed) {
    ProcessRecord* m = k_createDffCTL2(owner, (std::string("3D/DUNGEON/PACK/") + p.file).c_str(), 1045);
    k_dffSetTrans(m, &p.at);
    k_dffSetStatus(m, DFF_ST_DRAW);
  }
  ProcessRecord* p = k_createSplineCTL(owner, "3D/spline/pack/spline04.bin");
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 60 && k_splineGetWork(p)->state != 4; ++i) Idle();
  ASSERT_EQ(k_splineGetWork(p)->state, 4);
  EXPECT_EQ(k_splineGetWork(p)->packReq, nullptr) << "the pack is let go once read";
  ProcessRecord* rider = k_splineGetWork(p)->rider;
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(k_dffGetCtl(rider)->animCount, 1);
  // The camera rides where the player's frame would, 1.2 above the path.
  RwFrame* cf = RwCameraGetFrame(camera);
  RwMatrixSetIdentity(RwFrameGetMatrix(cf));
  RwFrameGetMatrix(cf)->pos = RwV3d{0.0f, 1.2f, 0.0f};
  ASSERT_EQ(k_splineAttachFrame(p, cf, 120), 1);
  k_splineSetStatus(p, SPLINE_ST_RUN);
  EXPECT_NEAR(RwFrameGetMatrix(cf)->at.z, 1.0f, 1e-5f) << "looking back along the path at the start";
  for (int k = 1; k <= 60; ++k) Idle();
  RwV3d want{};
  k_splineGetPointV3d(&want, p, 58.0f / 120.0f);
  EXPECT_EQ(RwFrameGetMatrix(k_splineGetWork(p)->pathFrame)->pos.z, want.z);
  const GsPicture half = picture();
  EXPECT_GOLDEN("dungeon", "entry_ride_half", half.width, half.height, half.rgba);
  for (int k = 61; k <= 125; ++k) Idle();
  EXPECT_EQ(k_splineGetStatus(p) & SPLINE_ST_RUN, 0u);
  EXPECT_NEAR(RwFrameGetMatrix(cf)->at.z, -1.0f, 1e-4f) << "looking ahead at the end";
  ASSERT_EQ(k_splineDetachFrame(p), 1);
  EXPECT_NEAR(RwFrameGetMatrix(cf)->pos.y, 1.2f, 1e-5f) << "where the ride ended: the frame's own place";
}

}  // namespace

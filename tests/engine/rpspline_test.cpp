#include <cmath>
#include <fstream>

#include "platform/vmath.h"
#include "plugins_fixture.h"
#include "rwwrite/splwrite.h"

namespace {

class SplineTest : public EnginePluginsTest {};

std::vector<RwV3d> points(int n) {
  std::vector<RwV3d> p;
  for (int i = 0; i < n; ++i) p.push_back({float(i), vm_sinf(float(i)) * 3.0f, float(i * i % 7)});
  return p;
}

RwV3d at(const RpSpline* s, float where, RwInt32 path = rpSPLINEPATHSMOOTH, RwV3d* tangent = nullptr) {
  RwV3d p{};
  EXPECT_EQ(RpSplineFindPosition(s, path, where, &p, tangent), &p);
  return p;
}

void expectNear(RwV3d a, RwV3d b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

std::string writeFile(const std::vector<uint8_t>& bytes) {
  std::string path = std::string(VOST_BINARY_DIR) + "/spline_test.spl";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  return path;
}

}  // namespace

// With up to ten points the curve passes through every one of them: open at i / (n - 1), closed
// at k / n; beyond ten the window approximates.
TEST_F(SplineTest, CurvesPassThroughTheirPoints) {
  for (int n = 4; n <= 14; ++n) {
    SCOPED_TRACE(n);
    std::vector<RwV3d> p = points(n);
    RpSpline* open = RpSplineCreate(n, rpSPLINETYPEOPENLOOPBSPLINE, p.data());
    RpSpline* closed = RpSplineCreate(n, rpSPLINETYPECLOSEDLOOPBSPLINE, p.data());
    ASSERT_NE(open, nullptr);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(open->numCtrlPoints, n + 2);
    EXPECT_EQ(closed->numCtrlPoints, n + 3);
    EXPECT_EQ(RpSplineGetNumControlPoints(open), n);
    EXPECT_EQ(RpSplineGetNumControlPoints(closed), n);
    const float tol = n <= 10 ? 2e-4f : 5e-2f;
    for (int i = 0; i < n; ++i) {
      expectNear(at(open, float(i) / float(n - 1)), p[size_t(i)], tol);
      expectNear(at(closed, float(i) / float(n)), p[size_t(i)], tol);
    }
    // Closed curves wrap; negative parameters count as their size.
    expectNear(at(closed, 1.25f), at(closed, 0.25f), 1e-5f);
    expectNear(at(closed, -0.25f), at(closed, 0.25f), 0.0f);
    // Eased ends: 0.25 is the curve at 0.125, 0.75 at 0.875.
    expectNear(at(open, 0.25f, rpSPLINEPATHNICEENDS), at(open, 0.125f), 1e-5f);
    expectNear(at(open, 0.75f, rpSPLINEPATHNICEENDS), at(open, 0.875f), 1e-5f);
    // Past the end an open spline stays at its end.
    expectNear(at(open, 1.5f), at(open, 1.0f), 0.0f);
    RpSplineDestroy(open);
    RpSplineDestroy(closed);
  }
}

TEST_F(SplineTest, TangentsAndRefusals) {
  std::vector<RwV3d> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  RpSpline* s = RpSplineCreate(5, rpSPLINETYPEOPENLOOPBSPLINE, line.data());
  ASSERT_NE(s, nullptr);
  // Along a straight line the tangent is its direction; at the mirrored ends the velocity
  // vanishes and the tangent is up.
  for (float t : {0.1f, 0.3f, 0.77f, 0.9f}) {
    RwV3d tan;
    RwV3d p = at(s, t, rpSPLINEPATHSMOOTH, &tan);
    EXPECT_GT(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_NEAR(tan.x, 1.0f, 1e-6f);
  }
  RwV3d end;
  at(s, 0.0f, rpSPLINEPATHSMOOTH, &end);
  expectNear(end, {0, 1, 0}, 0.0f);
  RwV3d p;
  EXPECT_EQ(RpSplineFindPosition(s, 12, 0.5f, &p, nullptr), nullptr);
  EXPECT_EQ(TakeError().errorCode, 1);
  RpSplineDestroy(s);
  // Three points make a closed spline but not an open one; other types are refused.
  EXPECT_EQ(RpSplineCreate(3, rpSPLINETYPEOPENLOOPBSPLINE, line.data()), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_NULLP);
  s = RpSplineCreate(3, rpSPLINETYPECLOSEDLOOPBSPLINE, line.data());
  ASSERT_NE(s, nullptr);
  RpSplineDestroy(s);
  EXPECT_EQ(RpSplineCreate(4, 3, line.data()), nullptr);
  EXPECT_EQ(TakeError().errorCode, 1);
  EXPECT_EQ(RpSplineCreate(0, rpSPLINETYPECLOSEDLOOPBSPLINE, line.data()), nullptr);
  TakeError();
}

TEST_F(SplineTest, FilesRoundTripAndBadOnesAreRefused) {
  std::vector<std::array<float, 3>> pts = {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}, {4, 1, 1}, {5, 5, 5}};
  RpSpline* s = RpSplineRead(writeFile(rwwrite::splineFile("path of the lift", 1, pts)).c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "path of the lift");
  EXPECT_EQ(RpSplineGetNumControlPoints(s), 5);
  expectNear(at(s, 0.75f), {4, 1, 1}, 2e-4f);
  RpSplineDestroy(s);
  // A 32-character name keeps all its characters.
  s = RpSplineRead(writeFile(rwwrite::splineFile(std::string(40, 'n'), 2, pts)).c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->name), std::string(32, 'n'));
  RpSplineDestroy(s);
  // A newer chunk version, a count past the chunk, no points, a cut file.
  EXPECT_EQ(RpSplineRead(writeFile(rwwrite::splineFile("x", 1, pts, rwwrite::stamp(0x36004))).c_str()), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RW_BADVERSION);
  std::vector<uint8_t> bytes = rwwrite::splineFile("x", 1, pts);
  bytes[12 + 32] = 200;
  EXPECT_EQ(RpSplineRead(writeFile(bytes).c_str()), nullptr);
  EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
  EXPECT_EQ(RpSplineRead(writeFile(rwwrite::splineFile("x", 2, {})).c_str()), nullptr);
  TakeError();
  bytes = rwwrite::splineFile("x", 1, pts);
  bytes.resize(bytes.size() - 5);
  EXPECT_EQ(RpSplineRead(writeFile(bytes).c_str()), nullptr);
  TakeError();
  EXPECT_EQ(RpSplineRead("/nonexistent/path.spl"), nullptr);
  TakeError();
}

// The sample disc's path: the member of its pack is a spline file the reader takes.
TEST_F(SplineTest, TheSampleDiscPathReads) {
  std::vector<pack::Member> members = rwwrite::sampleSplineMembers();
  ASSERT_EQ(members.size(), 1u);
  MemStream m(members[0].data);
  RwUInt32 length;
  ASSERT_TRUE(RwStreamFindChunk(m.s, rwID_SPLINE, &length, nullptr));
  RpSpline* s = RpSplineStreamRead(m.s, length);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "spline01");
  EXPECT_EQ(RpSplineGetNumControlPoints(s), 6);
  expectNear(at(s, 1.0f), {-2.0f, 2.2f, 1.0f}, 2e-4f);
  RpSplineDestroy(s);
}

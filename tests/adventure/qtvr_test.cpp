// Panorama view handles and the scene's VR task: the camera limits, the projection grid, the blur
// offsets and the sub-image test on bare handles; the VR task's read, fades, turns and zooms on the
// scenario work, stepped one call at a time.
#include <gtest/gtest.h>

#include <cmath>

#include "adv_logic_fixture.h"
#include "adventure/i_bg.h"
#include "adventure/y_advqtvr.h"

namespace {

struct Handle {
  BGHandle* h = i_InitHandleBG();
  ~Handle() { i_DestroyBG(h); }
};

TEST(BgHandle, CameraLimits) {
  struct Case {
    f32 yawRange, src, dst, yaw, pitch;
    f32 wantYaw, wantPitch, wantDst;
    s32 yawFree;
  } cases[] = {
      {360, 100, 100, 190, 0, -170, 0, 100, 1},    // wraps, no clamp
      {360, 100, 100, -200, 0, 160, 0, 100, 1},
      {180, 100, 64, 80, 0, 54, 0, 64, 0},         // horizontal half-angle 36: held within -54..54
      {180, 100, 64, -70, 0, -54, 0, 64, 0},
      {180, 100, 64, 50, 0, 50, 0, 64, 1},
      {360, 100, 60, 0, 35, 0, 20, 60, 1},          // pitch held within -20..20
      {360, 100, 60, 0, -25, 0, -20, 60, 1},
      {360, 100, 120, 0, 0, 0, -10, 100, 1},        // the view cannot be wider than the image (the pitch
                                                    // is held first, with the wider view)
  };
  for (const Case& c : cases) {
    Handle t;
    BGHandle* h = t.h;
    ASSERT_NE(h, nullptr);
    h->kind = BG_KIND_PANORAMA;
    h->yawRange = c.yawRange, h->srcFovy = c.src, h->dstFovy = c.dst, h->yaw = c.yaw, h->pitch = c.pitch;
    EXPECT_EQ(i_LimitYaw(h), c.yawFree) << c.yaw;
    EXPECT_EQ(i_CalcBG(h), 1);
    EXPECT_FLOAT_EQ(h->yaw, c.wantYaw) << c.yaw;
    EXPECT_FLOAT_EQ(h->pitch, c.wantPitch) << c.pitch;
    EXPECT_FLOAT_EQ(h->dstFovy, c.wantDst);
  }
  // A flat image is left alone by the calc step.
  Handle t;
  t.h->kind = BG_KIND_FLAT;
  t.h->yaw = 400;
  i_CalcBG(t.h);
  EXPECT_EQ(t.h->yaw, 400);
}

TEST(BgHandle, NewHandleDefaults) {
  Handle t;
  BGHandle* h = t.h;
  EXPECT_EQ(h->flags, 3);
  EXPECT_EQ(h->areaWidth, 576);
  EXPECT_EQ(h->areaHeight, 512);
  EXPECT_EQ(h->alpha, 255);
  EXPECT_EQ(h->strip[0][0][0], 0);
  EXPECT_EQ(h->strip[0][0][1], 16);
  EXPECT_EQ(h->strip[14][15][0], 14 * 16 + 15);
  EXPECT_EQ(h->strip[14][15][1], 15 * 16 + 15);
  // The blur offsets, summed, walk round the unit circle in 24-degree steps.
  f32 x = 0, y = 0;
  for (s32 k = 0; k < BG_BLUR_OFFSETS; ++k) {
    x += h->blurOfs[k][0];
    y += h->blurOfs[k][1];
    EXPECT_NEAR(x, std::cos(24.0 * k * M_PI / 180.0), 1e-5) << k;
    EXPECT_NEAR(y, std::sin(24.0 * k * M_PI / 180.0), 1e-5) << k;
  }
  f32 out[2];
  h->dstFovy = 100, h->yaw = 10, h->pitch = 5;
  i_CalcScreenFromAngle(out, 10, 5, 32, 32, h, 0);
  EXPECT_FLOAT_EQ(out[0], 288);
  EXPECT_FLOAT_EQ(out[1], 256);
  i_CalcScreenFromAngle(out, 10 + 1000, 5, 32, 32, h, 0);
  EXPECT_FLOAT_EQ(out[0], 2 * 576.0f);
}

// The projection of every grid point, worked out here in double precision from the camera model:
// a pinhole at distance d from an image plane 576 wide, pitched by p, looking into a cylinder.
void expected_uv(const BGHandle* h, s32 r, s32 c, double* u, double* v) {
  const double W = 576, H = 512, pi = 3.14159265358979;
  const double d = W / (2 * std::tan(h->dstFovy * pi / 360));
  const double k = h->texWidth / (4 * h->srcFovy * pi / 180);
  const double px = -W / 2 + c * 36 + 36, py = -H / 2 + r * 32 + 32, p = h->pitch * pi / 180;
  const double X = px, Y = py * std::cos(p) - d * std::sin(p), Z = py * std::sin(p) + d * std::cos(p);
  *u = (h->scale * k * std::atan2(X, Z) + h->texWidth / 2) / h->texWidth;
  *v = (k * std::atan2(Y, std::sqrt(X * X + Z * Z)) + h->texHeight / 2) / h->texHeight;
}

TEST(BgHandle, MeshFollowsTheCameraModel) {
  for (f32 pitch : {0.0f, 12.0f, -20.0f})
    for (f32 fov : {100.0f, 60.0f}) {
      Handle t;
      BGHandle* h = t.h;
      h->kind = BG_KIND_PANORAMA, h->scale = 1, h->yawRange = 360, h->srcFovy = 100, h->dstFovy = fov;
      h->pitch = pitch, h->texWidth = 1024, h->texHeight = 256;
      i_CreateMeshBG(h);
      for (s32 r = 0; r < 16; ++r)
        for (s32 c = 0; c < 16; ++c) {
          double u, v;
          expected_uv(h, r, c, &u, &v);
          EXPECT_NEAR(h->uv[2 * (r * 16 + c)], u, 2e-6) << r << "," << c;
          EXPECT_NEAR(h->uv[2 * (r * 16 + c) + 1], v, 2e-6) << r << "," << c;
        }
      if (pitch == 0) {
        // Straight ahead is the image's middle: column 7 (px 0) and row 7 (py 0).
        for (s32 r = 0; r < 16; ++r) EXPECT_FLOAT_EQ(h->uv[2 * (r * 16 + 7)], 0.5f);
        for (s32 c = 0; c < 16; ++c) EXPECT_FLOAT_EQ(h->uv[2 * (7 * 16 + c) + 1], 0.5f);
      }
      // A turn only shifts u, by yaw / yaw range.
      f32 uv[2];
      h->yaw = 90;
      i_CalcUV(3, 5, h, uv);
      EXPECT_FLOAT_EQ(uv[0], h->uv[2 * (5 * 16 + 3)] + 0.25f);
      EXPECT_FLOAT_EQ(uv[1], h->uv[2 * (5 * 16 + 3) + 1]);
    }
  // Looking up makes every v smaller.
  Handle a, b;
  for (BGHandle* h : {a.h, b.h}) h->scale = 1, h->srcFovy = h->dstFovy = 100, h->texWidth = 1024, h->texHeight = 256;
  b.h->pitch = 10;
  i_CreateMeshBG(a.h);
  i_CreateMeshBG(b.h);
  for (s32 i = 0; i < 256; ++i) EXPECT_LT(b.h->uv[2 * i + 1], a.h->uv[2 * i + 1]) << i;
}

TEST(BgHandle, SubImageTakesOnlyQuadsWellInside) {
  BGSubTex s{};
  const f32 rect[4][2] = {{0.4375f, 0}, {0.4375f, 1}, {0.5625f, 0}, {0.5625f, 1}};
  std::memcpy(s.pos, rect, sizeof rect);
  s.width = 0.125f, s.lowU = 0.4375f + 0.0125f, s.highU = 0.5625f - 0.0125f;
  RwIm2DVertex v[4]{};
  const RwImVertexIndex idx[4] = {0, 1, 2, 3};
  RwIm2DVertex out[4];
  auto quad = [&](f32 u0, f32 u1) {
    v[0].u = v[1].u = u0;
    v[2].u = v[3].u = u1;
    return i_CheckAreaUV(v, idx, &s, out);
  };
  EXPECT_EQ(quad(0.45f, 0.55f), 1);
  EXPECT_FLOAT_EQ(out[0].u, (0.45f - 0.4375f) / 0.125f);
  EXPECT_FLOAT_EQ(out[3].u, (0.55f - 0.4375f) / 0.125f);
  EXPECT_EQ(quad(0.449f, 0.5f), 0);
  EXPECT_EQ(quad(0.5f, 0.551f), 0);
}

// ---- the VR task ----

class QtvrTaskTest : public AdvLogicTest {
 protected:
  void SetUp() override {
    AdvLogicTest::SetUp();
    Y_AdvQtvrInit();
    ASSERT_NE(AdvBgDat, nullptr);
    task = Y_AdvQtvrProcess(nullptr);
    ASSERT_NE(task, nullptr);
    AdvBgDat->vrTask = task;
    AdvBgDat->vrCreated = 1;
    Step();  // 0 -> idle
  }
  void TearDown() override {
    Y_AdvQtvrGraphFree(task);
    Y_AdvQtvrFree();
    AdvLogicTest::TearDown();
  }
  void Step() { task->proc(task); }
  s32 State() { return s32(static_cast<AdvQtvrWork*>(getProcessData(task))->state); }
  // A slot read with a handle but no image (the number names no file): the view logic alone.
  BGHandle* ReadBlank(s32 slot) {
    Y_AdvQtvrReadCommand(task, 9999, slot);
    Step();
    BGHandle* h = Y_AdvQtvrHandle(task, slot);
    if (h) h->kind = BG_KIND_PANORAMA, h->srcFovy = 100, h->yawRange = 360;
    return h;
  }
  ProcessRecord* task = nullptr;
};

TEST_F(QtvrTaskTest, PresetsAndBackdropLevels) {
  EXPECT_EQ(Y_ReAdvQtvrCoordinate(0, 1), 66);
  EXPECT_EQ(Y_ReAdvQtvrCoordinate(0, 5), -167);
  EXPECT_EQ(Y_ReAdvQtvrCoordinate(12, 6), 91);
  for (s32 p : {0, 9, -1}) EXPECT_EQ(Y_ReAdvQtvrCoordinate(0, p), 0) << p;
  EXPECT_EQ(Y_ReAdvQtvrCoordinate(251, 1), 0);
  EXPECT_EQ(qtvr_coord[61][2], 100);
  EXPECT_EQ(qtvr_coord[62][2], 50);
  EXPECT_EQ(qtvr_coord[90][2], 200);
  // A read takes its backdrop level and the preset's yaw, and clears a turn in progress.
  AdvBgDat->viewPreset = 2;
  w->vrYawMove = 5;
  Y_AdvQtvrReadCommand(task, 62, 1);
  EXPECT_EQ(w->backdropTarget, 50);
  EXPECT_EQ(w->vrBgNumber, 62);
  EXPECT_FLOAT_EQ(w->vrYaw, f32(qtvr_coord[62][4]));
  EXPECT_EQ(w->vrYawMove, 0);
  EXPECT_EQ(State(), 2);
  EXPECT_EQ(Y_AdvBackGroundComEndSearch(task), 1);
  // Numbers outside the table read nothing and leave the backdrop opaque.
  Y_AdvQtvrReadCommand(task, 251, 0);
  EXPECT_EQ(w->backdropTarget, 255);
  Step();
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_READ);
  ASSERT_NE(Y_AdvQtvrHandle(task, 0), nullptr);
  EXPECT_EQ(Y_AdvQtvrHandle(task, 0)->texture, nullptr);
  EXPECT_EQ(Y_AdvQtvrFadeStat(task), 0);
  // Requests to a task that is gone do nothing and report busy.
  EXPECT_EQ(Y_AdvQtvrFadeStat(nullptr), 1);
}

TEST_F(QtvrTaskTest, FadesRunTheirFramesAndEmptyTheOldSlot) {
  AdvBgDat->fadeFrames = 4;
  AdvBgDat->curSlot = 0;
  BGHandle* h = ReadBlank(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->alpha, 0);
  Y_AdvQtvrFadeCommand(task, 0);
  const u8 want[] = {0, 63, 127, 191, 255};
  for (u8 a : want) {
    EXPECT_EQ(State(), 4);
    Step();
    EXPECT_EQ(h->alpha, a);
  }
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_SHOWN);
  // Cross-fade into slot 1.
  AdvBgDat->curSlot = 1;
  BGHandle* h1 = ReadBlank(1);
  Y_AdvQtvrFadeCommand(task, 2);
  Step();
  Step();
  EXPECT_EQ(h->alpha, 255 - 63);
  EXPECT_EQ(h1->alpha, 63);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_EMPTY);
  EXPECT_EQ(AdvBgDat->slotState[1], ADV_BG_SHOWN);
  EXPECT_EQ(Y_AdvQtvrHandle(task, 0), nullptr);
  EXPECT_EQ(h1->alpha, 255);
  // Fading out an empty slot is idle at once.
  AdvBgDat->curSlot = 0;
  Y_AdvQtvrFadeCommand(task, 1);
  Step();
  EXPECT_EQ(State(), 1);
  // A fade of 0 frames is over in one step.
  AdvBgDat->curSlot = 1;
  AdvBgDat->fadeFrames = 0;
  Y_AdvQtvrFadeCommand(task, 1);
  Step();
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(AdvBgDat->slotState[1], ADV_BG_EMPTY);
}

TEST_F(QtvrTaskTest, AFadeLongerThanTheStepCounterEndsAtItsTop) {
  AdvBgDat->fadeFrames = 40000;
  AdvBgDat->curSlot = 0;
  BGHandle* h = ReadBlank(0);
  ASSERT_NE(h, nullptr);
  Y_AdvQtvrFadeCommand(task, 0);
  int steps = 0;
  for (; State() == 4 && steps < 70000; ++steps) Step();
  EXPECT_EQ(steps, 32768);
  EXPECT_EQ(h->alpha, 255);
  EXPECT_EQ(AdvBgDat->slotState[0], ADV_BG_SHOWN);
}

TEST_F(QtvrTaskTest, TurnLandsWhereItWasGoing) {
  BGHandle* h = ReadBlank(0);
  ASSERT_NE(h, nullptr);
  // "vr 30 y 10 s 10" from the scene's start view, with room to look up and down.
  h->dstFovy = 60;
  w->vrYaw = 149;
  w->vrYawTurn = 30, w->vrPitchTurn = 10, w->vrMoveFrames = 10;
  Y_AdvQtvrCommandProc(task, 0);
  for (s32 f = 0; f <= 10; ++f) {
    Step();
    EXPECT_FLOAT_EQ(h->yaw, 149.0f + 30.0f * f32(f) / 10.0f) << f;
    EXPECT_EQ(State(), 10) << f;
  }
  Step();  // the 12th frame lands
  EXPECT_EQ(State(), 1);
  EXPECT_FLOAT_EQ(w->vrYaw, 179.0f);  // not the preset angle, which no command set
  EXPECT_FLOAT_EQ(h->yaw, 179.0f);
  EXPECT_FLOAT_EQ(w->vrPitch, 10.0f);
  EXPECT_FLOAT_EQ(h->pitch, 10.0f);
  EXPECT_EQ(w->vrYawMove, 0);
  EXPECT_EQ(w->vrMoveFrame, 0);
  // A second turn goes on from there, across the back of the circle.
  w->vrYawTurn = 20, w->vrPitchTurn = 0;
  Y_AdvQtvrCommandProc(task, 0);
  while (State() == 10) Step();
  EXPECT_FLOAT_EQ(w->vrYaw, -161.0f);
  // A pitch past what the image can show is held at its edge.
  w->vrPitchTurn = 40, w->vrYawTurn = 0;
  Y_AdvQtvrCommandProc(task, 0);
  while (State() == 10) Step();
  EXPECT_FLOAT_EQ(w->vrPitch, 20.0f);
  // The preset turn: from 149 to stored angle 100, the long way right (311) or left (-49).
  for (f32 turn : {311.0f, -49.0f}) {
    w->vrYaw = 149, w->vrPitch = 0, w->vrPitchTurn = 0;
    w->vrYawTurn = turn, w->vrDestAngle = 100, w->vrMoveFrames = 40;
    Y_AdvQtvrCommandProc(task, 0);
    s32 frames = 0;
    while (State() == 10) Step(), ++frames;
    EXPECT_EQ(frames, 42);
    EXPECT_FLOAT_EQ(w->vrYaw, 100.0f) << turn;
    EXPECT_FLOAT_EQ(h->yaw, 100.0f) << turn;
  }
  // A turn of many degrees (a command's may be any integer) lands where the sum, modulo a whole turn,
  // takes it (149 + 2^31 is 2147483904 as a float).
  const struct {
    f32 turn, lands;
  } kTurns[] = {{2147483648.0f, 24.0f}, {-1e9f, -152.0f}, {36031.0f, 180.0f}};
  for (const auto& t : kTurns) {
    w->vrYaw = 149, w->vrPitch = 0, w->vrPitchTurn = 0, w->vrDestAngle = 0;
    w->vrYawTurn = t.turn, w->vrMoveFrames = 1;
    Y_AdvQtvrCommandProc(task, 0);
    while (State() == 10) Step();
    EXPECT_EQ(w->vrYaw, t.lands) << t.turn;
  }
}

// A view command's frames (its "s" key, any integer) of up to 32767 run to their end, and a longer
// count is held to 32767: the command, then the task, once a frame, until the command has finished.
TEST_F(QtvrTaskTest, ViewCommandsOfTheMostFramesEnd) {
  ASSERT_NE(ReadBlank(0), nullptr);
  auto frames_of = [&](const char* text) {
    const char* after = nullptr;
    return RunCommand(text, &after, [&] { Step(); }, 40000);
  };
  const int ten = frames_of("vr10y0s10");
  EXPECT_LT(ten, 20);
  struct Case {
    const char* text;
    s32 held;
  } cases[] = {
      {"vr10y0s32767", 32767}, {"vr10y0s40000", 32767}, {"vz60s32767", 32767}, {"vg80s2147483647", 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(frames_of(c.text), ten + c.held - 10);
    EXPECT_EQ(w->vrMoveFrames, c.held);
    EXPECT_EQ(State(), 1);
  }
}

TEST_F(QtvrTaskTest, ZoomAndScaleReachTheirTargets) {
  BGHandle* h = ReadBlank(0);
  ASSERT_NE(h, nullptr);
  struct Case {
    s16 from, to;
  } cases[] = {{100, 60}, {60, 100}};
  for (const Case& c : cases) {
    w->vrZoom = c.from, w->vrZoomTarget = c.to, w->vrMoveFrames = 20;
    Y_AdvQtvrCommandProc(task, 1);
    f32 last = h->dstFovy;
    s32 steps = 0;
    while (State() == 11) {
      Step();
      ++steps;
      if (steps > 1) {
        EXPECT_TRUE(c.to < c.from ? h->dstFovy <= last : h->dstFovy >= last) << steps;
      }
      last = h->dstFovy;
    }
    EXPECT_EQ(steps, 22);
    EXPECT_EQ(w->vrZoom, c.to);
    EXPECT_EQ(w->vrZoomTarget, 0);
    EXPECT_EQ(w->vrZoomStep, 0);
    EXPECT_FLOAT_EQ(h->dstFovy, f32(c.to));  // the handle reaches the target as the zoom ends
  }
  w->vrScale = 100, w->vrScaleTarget = 80, w->vrMoveFrames = 5;
  Y_AdvQtvrCommandProc(task, 2);
  while (State() == 12) Step();
  EXPECT_EQ(w->vrScale, 80);
  EXPECT_FLOAT_EQ(h->srcFovy, 80.0f);
  // The view field of view is cut to the narrower image.
  EXPECT_LE(h->dstFovy, 80.0f);
}

}  // namespace

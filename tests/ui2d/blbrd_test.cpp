#include "draw_recorder.h"
#include "ui2d/h_blbrd.h"

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "platform/kernel/kernel.h"
#include "core/vost.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwmatrix.h"
#include "ui2d_fixture.h"

namespace {

class BlbrdTest : public Ui2dTest {
 protected:
  void SetUp() override {
    Ui2dTest::SetUp();
    H_InitBlbrd();
    for (BlbrdSprite& s : blbrd_block) s = BlbrdSprite{};
    Ui2dRecord(&events);
  }
  void TearDown() override { Ui2dRecord(nullptr); }
  // One frame of the four passes.
  void Passes() {
    H_SeqBlbrd3D();
    H_SeqBlbrd();
    H_SeqBlbrd2();
    H_SeqNearBlbrd();
  }
  std::vector<Ui2dDrawEvent> events;
  std::vector<const Ui2dDrawEvent*> Prims() const {
    std::vector<const Ui2dDrawEvent*> p;
    for (auto& e : events)
      if (e.kind == 1) p.push_back(&e);
    return p;
  }
};

// An animation of a group whose first frame has the blend mode (2 additive) or alpha wanted.
// Generic pictures that no screen names (the screens paint their own groups).
constexpr s32 kGenericGroup = 16;

s32 FindAnim(s32 group, bool additive, f32 alpha = 1.0f) {
  for (s32 a = 0; a < h_blbrd_anim_count[group]; ++a) {
    const BlbrdAnimFrame& f = h_blbrd_anim_head_tbl[group][a].frames[0];
    if ((f.blend == 2) == additive && f.alpha == alpha && f.rotation == 0.0f) return a;
  }
  return -1;
}

TEST_F(BlbrdTest, TablesHoldTheStatedCounts) {
  s32 anims = 0, frames = 0, maxFrames = 0;
  for (s32 g = 0; g < BLBRD_GROUPS; ++g) {
    anims += h_blbrd_anim_count[g];
    for (s32 a = 0; a < h_blbrd_anim_count[g]; ++a) {
      frames += h_blbrd_anim_head_tbl[g][a].count;
      maxFrames = std::max(maxFrames, h_blbrd_anim_head_tbl[g][a].count);
    }
  }
  EXPECT_EQ(anims, 2312);
  EXPECT_EQ(frames, 5133);
  EXPECT_LE(maxFrames, 63);
  EXPECT_STREQ(h_blbrd_pakname[0], "BLBRD/B_GP000.BIN");
  EXPECT_STREQ(h_blbrd_pakname[109], "BLBRD/B_GP109.BIN");
  EXPECT_STREQ(h_blbrd_anim_file_tbl[0][0], "BLBRD/GRP000/GP000_00");
  EXPECT_STREQ(h_blbrd_anim_file_tbl[2][6], "BLBRD/GRP002/GP002_14");
  EXPECT_STREQ(h_blbrd_anim_file_tbl[2][9], "BLBRD/GRP002/GP002_15");
  EXPECT_STREQ(h_blbrd_anim_file_tbl[13][12], "BLBRD/GRP013/GP013_56");
  EXPECT_STREQ(h_blbrd_anim_file_tbl[14][29], "BLBRD/GRP014/GP014_29");
  const BlbrdAnimFrame& f = h_blbrd_anim_head_tbl[0][0].frames[0];
  EXPECT_EQ(f.width, 24.0f);
  EXPECT_EQ(f.u1, 0.094f);
  EXPECT_EQ(f.alpha, 1.0f);
}

TEST_F(BlbrdTest, PoolExhaustionGivesNoSprite) {
  std::vector<BlbrdSprite*> all;
  for (s32 i = 0; i < BLBRD_POOL; ++i) all.push_back(H_CreateBlbrd(0, 0, 0, 0, 0, 10));
  for (auto* s : all) ASSERT_NE(s, nullptr);
  u32 asserts = vost_assert_count();
  EXPECT_EQ(H_CreateBlbrd(0, 0, 0, 0, 0, 10), nullptr);
  EXPECT_EQ(H_CreateNearBlbrd(0, 0, 0, 0, 0, 10), nullptr);
  EXPECT_GT(vost_assert_count(), asserts);
  // Every function takes the missing sprite as nothing to do.
  H_DestroyBlbrd(nullptr);
  M_SetAlphaBLBRD(0, nullptr, 3);
  EXPECT_EQ(H_ClrChkBlbrd(nullptr), 0);
  // A destroyed record comes back only after two draws and the unlinking walk.
  H_DestroyBlbrd(all[3]);
  H_SeqBlbrd();  // 4 -> 5
  EXPECT_EQ(H_CreateBlbrd(0, 0, 0, 0, 0, 10), nullptr);
  H_SeqBlbrd();  // 5 -> 6
  EXPECT_EQ(all[3]->state, BLBRD_ST_DEAD);
  EXPECT_EQ(H_CreateBlbrd(0, 0, 0, 0, 0, 10), nullptr);
  H_SeqBlbrd3D();  // unlinked
  EXPECT_EQ(H_CreateBlbrd(0, 0, 0, 0, 0, 10), all[3]);
}

TEST_F(BlbrdTest, ListsLinkAndUnlink) {
  BlbrdSprite* a = H_CreateNearBlbrd(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(h_blbrd2_ptr, a);
  EXPECT_EQ(h_blbrd2_last_ptr, a);
  a->playMode = BLBRD_PLAY_HIDDEN;
  H_DestroyNearBlbrd(a);
  for (int i = 0; i < 3; ++i) H_SeqNearBlbrd();
  EXPECT_EQ(h_blbrd2_ptr, nullptr);
  EXPECT_EQ(h_blbrd2_last_ptr, nullptr);
  EXPECT_EQ(a->inUse, 0);
  // A dead sprite right after one removed from the head goes in the same walk.
  BlbrdSprite* b = H_CreateBlbrd(0, 0, 0, 0, 0, 1);
  BlbrdSprite* c = H_CreateBlbrd(0, 0, 0, 0, 0, 1);
  BlbrdSprite* d = H_CreateBlbrd(0, 0, 0, 0, 0, 1);
  b->state = c->state = BLBRD_ST_DEAD;
  H_SeqBlbrd3D();
  EXPECT_EQ(h_blbrd_ptr, d);
  EXPECT_EQ(d->prev, nullptr);
}

TEST_F(BlbrdTest, SortedFarthestFirstWithAdditiveHeldBack) {
  const s32 plain = FindAnim(kGenericGroup, false), glow = FindAnim(kGenericGroup, true);
  ASSERT_GE(plain, 0);
  ASSERT_GE(glow, 0);
  const f32 depths[] = {100, 400, 310, 50, 320, 200};
  for (f32 d : depths) H_CreateBlbrd(kGenericGroup, plain, d, 0, 0, d);
  H_CreateBlbrd(kGenericGroup, glow, 999, 0, 0, 500);  // farthest, but additive: drawn after all others
  H_SeqBlbrd();
  H_SeqBlbrd2();
  std::vector<f32> order;
  for (auto* p : Prims()) order.push_back(p->verts[0].x);
  EXPECT_EQ(order, (std::vector<f32>{400, 320, 310, 200, 100, 50, 999}));
  for (auto* p : Prims()) EXPECT_EQ(p->verts[0].z, 65535.0f - (p->verts[0].x == 999 ? 500.0f : p->verts[0].x));
  EXPECT_EQ(BLB_CNTT, 7);
}

TEST_F(BlbrdTest, CharacterPicturesGoBetween310AndTheNearerSprites) {
  const s32 plain = FindAnim(kGenericGroup, false);
  H_CreateBlbrd(kGenericGroup, plain, 1, 0, 0, 400);
  H_CreateBlbrd(kGenericGroup, plain, 2, 0, 0, 310);
  BlbrdSprite* hidden = H_CreateBlbrd(kGenericGroup, plain, 3, 0, 0, 100);
  hidden->playMode = BLBRD_PLAY_HIDDEN;  // still decides where the pictures go
  H_CreateBlbrd(kGenericGroup, plain, 4, 0, 0, 50);
  H_SeqBlbrd();
  // After the pictures the pass sets the five standard states again without the blend states.
  std::vector<std::string> seq;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == 1) seq.push_back("P" + std::to_string(s32(events[i].verts[0].x)));
    if (events[i].kind == 0 && events[i].state == rwRENDERSTATEZTESTENABLE && i + 5 < events.size() &&
        events[i + 4].state == rwRENDERSTATEVERTEXALPHAENABLE && events[i + 5].state == rwRENDERSTATETEXTUREFILTER)
      seq.push_back("pictures");
  }
  EXPECT_EQ(seq, (std::vector<std::string>{"P1", "P2", "pictures", "P4"}));
}

TEST_F(BlbrdTest, QuadColoursAndAnimation) {
  const s32 half = FindAnim(kGenericGroup, false, 0.5f);
  ASSERT_GE(half, 0);
  BlbrdSprite* s = H_CreateBlbrd(kGenericGroup, half, 10, 20, 0, 5);
  for (auto& f : s->fade) f.a = 128;
  s->colour[1].g = 7;
  H_SeqBlbrd();
  ASSERT_EQ(Prims().size(), 1u);
  const auto& v = Prims()[0]->verts;
  EXPECT_EQ(v[0].a, 63.0f);
  EXPECT_EQ(v[1].g, 7.0f);
  EXPECT_EQ(s->colour[0].a, 63);

  // Group 0 animation 0: 24 x 24, pivot (0, 0), texture rectangle (0, 0)-(0.094, 0.094).
  events.clear();
  BlbrdSprite* t = H_CreateBlbrd(0, 0, 100, 50, BLBRD_PLAY_END, 7);
  H_SeqBlbrd();
  std::vector<RwIm2DVertex> q;
  for (auto* e : Prims())
    if (e->verts[0].x == 100.0f) q = e->verts;
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].x, 100.0f);
  EXPECT_EQ(q[3].x, 123.0f);
  EXPECT_EQ(q[3].y, 73.0f);
  EXPECT_EQ(q[3].u, 0.094f);
  EXPECT_EQ(q[0].z, 65535.0f - 7.0f);
  // Play once and end: the frames pass (a frame of duration d shows d + 1 times), then state 3.
  s32 shown = 1;
  const BlbrdAnimHead& h = h_blbrd_anim_head_tbl[0][0];
  s32 total = 0;
  for (s32 f = 0; f < h.count; ++f) total += h.frames[f].duration + 1;
  while (t->state != BLBRD_ST_FINISHED && shown < 200) {
    H_SeqBlbrd();
    ++shown;
  }
  EXPECT_EQ(shown, total);
  EXPECT_EQ(H_ClrChkBlbrd(t), 1);
  H_Set1StFrameBlbrd(t);
  events.clear();
  H_SeqBlbrd();
  EXPECT_EQ(t->frame, h.frames[0].duration ? 0 : 1);
}

TEST_F(BlbrdTest, BrightnessDrawsGlowPasses) {
  BlbrdSprite* s = H_CreateBlbrd(kGenericGroup, FindAnim(kGenericGroup, false), 0, 0, 0, 5);
  s->brightness = 1.5f;
  H_SeqBlbrd();
  auto p = Prims();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0]->verts[0].a, 255.0f);
  for (size_t i = 1; i < 5; ++i) EXPECT_EQ(p[i]->verts[0].a, 127.0f);
}

TEST_F(BlbrdTest, NearPassExchangeSort) {
  const s32 plain = FindAnim(kGenericGroup, false);
  H_CreateNearBlbrd(4, plain, 1, 0, 0, 1);
  H_CreateNearBlbrd(4, plain, 2, 0, 0, 1);
  H_CreateNearBlbrd(4, plain, 3, 0, 0, 2);
  H_SeqNearBlbrd();
  std::vector<f32> order;
  for (auto* p : Prims()) order.push_back(p->verts[0].x);
  EXPECT_EQ(order, (std::vector<f32>{3, 2, 1}));
}

TEST_F(BlbrdTest, RotationAndTurn) {
  BlbrdSprite* s = H_CreateBlbrd(0, 0, 100, 100, BLBRD_PLAY_FROZEN, 5);
  s->rotation = 90.0f;
  H_SeqBlbrd();
  auto v = Prims().back()->verts;
  // Corner 1 (23, 0) turns to (0, 23) about the sprite position.
  EXPECT_NEAR(v[1].x, 100.0f, 1e-4);
  EXPECT_NEAR(v[1].y, 123.0f, 1e-4);
  s->rotation = 0;
  s->turn = 60.0f;
  H_SeqBlbrd();
  v = Prims().back()->verts;
  EXPECT_NEAR(v[1].x, 100.0f + 11.5f, 1e-4);
  EXPECT_NEAR(H_BlbrdSin(3.14159265f / 6), 0.5f, 1e-6);
}

// A script's rotation may be any integer: far from 0 it turns the sprite by its angle modulo a whole
// turn, as near 0 (whole turns were taken off 360 degrees at a time, which at 2^31 degrees stepped by
// the float's rounding instead and came out at another angle).
TEST_F(BlbrdTest, RotationsOfManyTurnsTurnByTheirAngleModuloATurn) {
  const struct {
    f32 far, near;
  } kCases[] = {{2147483648.0f, 128.0f}, {-2147483648.0f, -128.0f}, {36090.0f, 90.0f}, {16777216.0f, 136.0f},
                {-1e9f, -280.0f}};
  BlbrdSprite* s = H_CreateBlbrd(0, 0, 100, 100, BLBRD_PLAY_FROZEN, 5);
  for (const auto& c : kCases) {
    s->rotation = c.near;
    H_SeqBlbrd();
    const auto want = Prims().back()->verts;
    s->rotation = c.far;
    H_SeqBlbrd();
    const auto got = Prims().back()->verts;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(got[i].x, want[i].x) << c.far << " corner " << i;
      EXPECT_EQ(got[i].y, want[i].y) << c.far << " corner " << i;
    }
  }
}

TEST_F(BlbrdTest, GroupReferenceCounts) {
  // The packs are not on the test machine's disc: each read completes as missing, and the groups
  // still become ready (their textures stay empty).
  // The textures come through the engine-stream reader, whose worker runs in the vertical-sync wait.
  H_InitRwTextureRead();
  auto run = [](s32 g, int frames) {
    for (int i = 0; i < frames && H_ChkSetupEndBlbrd(g) == 2; ++i) {
      H_CDvdSeq();
      H_SeqBlbrdFile();
      H_RwTextureReadControl();
      ee_wait_vsync();
    }
  };
  EXPECT_EQ(H_ChkSetupEndBlbrd(5), 0);
  _H_SetupBlbrdFile(5, "t", 1);
  EXPECT_EQ(H_ChkSetupEndBlbrd(5), 2);
  _H_SetupBlbrdFile(5, "t", 2);
  run(5, 200);
  ASSERT_EQ(H_ChkSetupEndBlbrd(5), 1);
  _H_ReleaseBlbrdFile(5, "t", 3);
  EXPECT_EQ(H_ChkSetupEndBlbrd(5), 1);
  _H_ReleaseBlbrdFile(5, "t", 4);
  EXPECT_EQ(H_ChkSetupEndBlbrd(5), 0);
  _H_ReleaseBlbrdFile(5, "t", 5);  // nothing to release
  EXPECT_EQ(h_blbrd_file[5].ref, 0);
  // Released while loading: the loader frees it when the reads finish.
  _H_SetupBlbrdFile(6, "t", 6);
  _H_ReleaseBlbrdFile(6, "t", 7);
  EXPECT_EQ(H_ChkSetupEndBlbrd(6), 2);
  run(6, 200);
  EXPECT_EQ(H_ChkSetupEndBlbrd(6), 0);
  _H_RwWrapShutdownForRestart();
}

// The sort tables hold 499 sprites and their end mark while the pool holds 512: a list longer than
// that draws its first 499 and never writes past the tables.
TEST_F(BlbrdTest, PassesCollectAtMost499Sprites) {
  const s32 plain = FindAnim(kGenericGroup, false);
  for (s32 i = 0; i < 505; ++i) ASSERT_NE(H_CreateBlbrd(kGenericGroup, plain, f32(i), 0, BLBRD_PLAY_FROZEN, f32(i)), nullptr);
  H_SeqBlbrd();
  EXPECT_EQ(BLB_CNTT, 499);
  EXPECT_EQ(sort_blbrd[499], nullptr);
  EXPECT_EQ(Prims().size(), 499u);
  // The farthest collected one first: the sprites past the 499th were left out.
  EXPECT_EQ(Prims().front()->verts[0].x, 498.0f);
  H_SeqBlbrd2();
  EXPECT_EQ(Prims().size(), 499u);

  H_InitBlbrd();
  for (BlbrdSprite& b : blbrd_block) b = BlbrdSprite{};
  for (s32 i = 0; i < 505; ++i) ASSERT_NE(H_CreateNearBlbrd(4, plain, f32(i), 0, BLBRD_PLAY_FROZEN, 1), nullptr);
  events.clear();
  H_SeqNearBlbrd();
  EXPECT_EQ(sort_blbrd[499], nullptr);
  EXPECT_EQ(Prims().size(), 499u);
}

// 3D sprites through a main camera whose view is the identity: sx = 512 cx / cz and sy = 448 cy / cz,
// drawn from cz = 2.0 on and inside -512 < sx < 1024, -448 < sy < 896; one left out still steps its
// animation.
TEST_F(BlbrdTest, ThreeDSpritesAreClippedByDepthAndScreenBounds) {
  RwCamera* cam = RwCameraCreate();
  ASSERT_NE(cam, nullptr);
  RwCameraSetNearClipPlane(cam, 0.5f);
  RwCameraSetFarClipPlane(cam, 100.0f);
  RwMatrixSetIdentity(RwCameraGetViewMatrix(cam));
  RwCamera* saved = CameraA;
  CameraA = cam;
  struct Case {
    f32 cx, cy, cz;
    bool drawn;
  } cases[] = {
      {1.0f, 1.0f, 2.0f, true},         // exactly at the nearest depth drawn
      {1.0f, 1.0f, 1.9999f, false},     // nearer
      {4.0f, 1.0f, 2.0f, false},        // sx = 1024
      {3.99f, 1.0f, 2.0f, true},        // sx = 1021.44
      {-1.99961f, 1.0f, 2.0f, true},    // sx = -511.9
      {-2.0f, 1.0f, 2.0f, false},       // sx = -512
      {1.0f, 4.0f, 2.0f, false},        // sy = 896
      {1.0f, -2.0f, 2.0f, false},       // sy = -448
      {1.0f, -1.99f, 2.0f, true},       // sy = -445.76
  };
  // An animation of several frames, each shown once, so that every step shows in the frame index.
  s32 anim = -1;
  for (s32 a = 0; a < h_blbrd_anim_count[kGenericGroup] && anim < 0; ++a) {
    const BlbrdAnimHead& h = h_blbrd_anim_head_tbl[kGenericGroup][a];
    if (h.count >= 3 && h.frames[0].duration == 0 && h.frames[1].duration == 0) anim = a;
  }
  ASSERT_GE(anim, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << ", " << c.cy << ", " << c.cz);
    H_InitBlbrd();
    for (BlbrdSprite& b : blbrd_block) b = BlbrdSprite{};
    const RwV3d at{c.cx, c.cy, c.cz};
    BlbrdSprite* s = H_CreateBlbrd3D(kGenericGroup, anim, &at, BLBRD_PLAY_LOOP, 0.0f);
    ASSERT_NE(s, nullptr);
    events.clear();
    H_SeqBlbrd3D();
    EXPECT_EQ(Prims().size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(s->x, 512.0f * c.cx / c.cz);
      EXPECT_EQ(s->y, 448.0f * c.cy / c.cz);
      EXPECT_EQ(s->depth, 0.0f);
    }
    EXPECT_EQ(s->frame, 1);  // stepped, drawn or not
  }
  CameraA = saved;
  RwCameraDestroy(cam);
}

}  // namespace

// Billboards, the numeric sprite font and the debug print grid in real frames of the game's loop on
// the sample disc, against golden pictures. The billboard group is loaded as the game loads it: its
// pack from the disc, its textures read from the image sheets in the pack.
#include <string>
#include <vector>

#include "golden.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/s_numfont.h"
#include "ui2d/ui2d_draw.h"
#include "ui2d_game_fixture.h"

namespace {

// The first animation of a group whose first frame matches: additive or not, alpha, no rotation,
// and a square frame of the given size (0: any size), from the `skip`-th match on.
s32 FindAnim(s32 group, bool additive, f32 size, s32 skip = 0) {
  for (s32 a = 0; a < h_blbrd_anim_count[group]; ++a) {
    const BlbrdAnimFrame& f = h_blbrd_anim_head_tbl[group][a].frames[0];
    if ((f.blend == 2) != additive || f.alpha != 1.0f || f.rotation != 0.0f) continue;
    if (size != 0.0f && (f.width != size || f.height != size)) continue;
    if (skip-- == 0) return a;
  }
  return -1;
}

constexpr s32 kGroup = 16;  // a group of generic pictures that no screen names

class BlbrdGoldenTest : public Ui2dGameTest {
 protected:
  void SetUp() override {
    Ui2dGameTest::SetUp();
    if (HasFatalFailure()) return;
    RunUntilBlank(3);  // the root has built the draw passes
    ASSERT_TRUE(LoadGroup(kGroup));
    for (s32 k = 0; h_blbrd_anim_file_tbl[kGroup][k][0]; ++k) ASSERT_NE(h_blbrd_file[kGroup].textures[k], nullptr) << k;
    setVostCameraABg(24, 28, 48, 255);
  }
};

BlbrdSprite* Sprite(s32 anim, f32 x, f32 y, f32 depth, f32 scale, bool near = false) {
  BlbrdSprite* s = (near ? H_CreateNearBlbrd : H_CreateBlbrd)(kGroup, anim, x, y, BLBRD_PLAY_FROZEN, depth);
  if (s) s->scaleX = s->scaleY = scale;
  return s;
}

// A stack of half-covering sprites created in no order of depth: drawn farthest first, the held-back
// additive sprite after all the others (its depth test still keeps it behind the nearer ones), the
// near list on top of everything whatever its depth.
TEST_F(BlbrdGoldenTest, DepthSortHeldBackAdditiveAndNearSprites) {
  const f32 depths[] = {100.0f, 500.0f, 309.9f, 310.0f, 200.0f, 400.0f};
  for (s32 i = 0; i < 6; ++i) {
    const s32 anim = FindAnim(kGroup, false, 32.0f, i % 3);
    ASSERT_GE(anim, 0);
    // Farther sprites lie to the left and higher: a nearer one covers the right part of a farther one.
    const f32 order = f32(500.0f - depths[i]) / 100.0f;
    BlbrdSprite* s = Sprite(anim, 40.0f + 52.0f * order, 40.0f + 30.0f * order, depths[i], 3.0f);
    ASSERT_NE(s, nullptr);
    for (BlbrdRGBA& c : s->fade) c.a = 208;
  }
  const s32 glow = FindAnim(kGroup, true, 0.0f);
  ASSERT_GE(glow, 0);
  ASSERT_NE(Sprite(glow, 150.0f, 120.0f, 250.0f, 6.0f), nullptr);
  const s32 plain = FindAnim(kGroup, false, 24.0f);
  ASSERT_GE(plain, 0);
  ASSERT_NE(Sprite(plain, 330.0f, 150.0f, 900.0f, 4.0f, true), nullptr);
  ASSERT_NE(Sprite(plain, 360.0f, 250.0f, 5.0f, 2.0f, true), nullptr);
  RunFrames(4);
  GsPicture p = Picture();
  EXPECT_GOLDEN("ui2d", "blbrd_depth_sort", p.width, p.height, p.rgba);
}

RwIm2DVertex MaskCorner(f32 x, f32 y) {
  RwIm2DVertex v{};
  v.x = x;
  v.y = y;
  v.z = RwIm2DGetNearScreenZ() - 20.0f;
  v.recipZ = Ui2dRecipZ();
  v.r = 255.0f;
  v.g = 64.0f;
  v.b = 64.0f;
  v.a = 128.0f;
  return v;
}

// What a sprite's own fields do to its quad: rotation, turn, uneven scale, colour, per-corner fade,
// glow passes, a mask, a whole texture (play mode 5) and a 3D sprite projected by the main camera.
TEST_F(BlbrdGoldenTest, SpriteFieldsShapeTheQuad) {
  const s32 a = FindAnim(kGroup, false, 32.0f);
  ASSERT_GE(a, 0);
  struct Row {
    f32 x, y;
    f32 rotation, turn, sx, sy;
    u8 r, g, b;
    u8 fade[4];
    f32 brightness;
  } rows[] = {
      {70, 70, 0, 0, 2, 2, 255, 255, 255, {255, 255, 255, 255}, 1.0f},
      {170, 70, 30, 0, 2, 2, 255, 255, 255, {255, 255, 255, 255}, 1.0f},
      {270, 70, 0, 60, 2, 2, 255, 255, 255, {255, 255, 255, 255}, 1.0f},
      {370, 70, 0, 0, 3, 1, 255, 255, 255, {255, 255, 255, 255}, 1.0f},
      {70, 190, 0, 0, 2, 2, 255, 128, 64, {255, 255, 255, 255}, 1.0f},
      {170, 190, 0, 0, 2, 2, 255, 255, 255, {0, 255, 255, 0}, 1.0f},
      {270, 190, 0, 0, 2, 2, 255, 255, 255, {255, 255, 255, 255}, 1.5f},
      {370, 190, -90, 0, 2, 2, 128, 255, 128, {128, 128, 128, 128}, 1.0f},
  };
  for (const Row& r : rows) {
    BlbrdSprite* s = H_CreateBlbrd(kGroup, a, r.x, r.y, BLBRD_PLAY_FROZEN, 100.0f);
    ASSERT_NE(s, nullptr);
    s->rotation = r.rotation;
    s->turn = r.turn;
    s->scaleX = r.sx;
    s->scaleY = r.sy;
    for (s32 i = 0; i < 4; ++i) {
      s->colour[i].r = r.r;
      s->colour[i].g = r.g;
      s->colour[i].b = r.b;
      s->fade[i].a = r.fade[i];
    }
    s->brightness = r.brightness;
  }
  // A masked sprite: two caller-owned strips drawn additively, untextured, after it.
  static RwIm2DVertex mask[2][4];
  const f32 mx = 40.0f, my = 300.0f;
  for (s32 k = 0; k < 2; ++k) {
    const f32 x0 = mx + 24.0f * f32(k), y0 = my + 8.0f + 24.0f * f32(k);
    mask[k][0] = MaskCorner(x0, y0);
    mask[k][1] = MaskCorner(x0 + 20.0f, y0);
    mask[k][2] = MaskCorner(x0, y0 + 20.0f);
    mask[k][3] = MaskCorner(x0 + 20.0f, y0 + 20.0f);
  }
  BlbrdSprite* m = H_CreateBlbrd(kGroup, a, mx, my, BLBRD_PLAY_FROZEN, 100.0f);
  ASSERT_NE(m, nullptr);
  m->scaleX = m->scaleY = 2.0f;
  M_SetMaskBlbrd(m, mask[0], nullptr, mask[1], nullptr);
  // A whole sheet shown by a texture sprite at 128 x 128.
  ASSERT_NE(H_CreateBlbrdTex(h_blbrd_file[kGroup].textures[0], 150.0f, 290.0f, 128, 128, 0, 100.0f), nullptr);
  // A 3D sprite four units in front of the camera, scaled with its distance.
  const RwV3d at{-2.5f, -1.15f, 4.0f};
  BlbrdSprite* s3 = H_CreateBlbrd3D(kGroup, a, &at, BLBRD_PLAY_FROZEN, 12.0f);
  ASSERT_NE(s3, nullptr);
  RunFrames(4);
  // Projected to the lower right of the screen (the camera's x and y run against the world's).
  EXPECT_NEAR(s3->x, 451.1f, 0.1f);
  EXPECT_NEAR(s3->y, 320.1f, 0.1f);
  GsPicture p = Picture();
  EXPECT_GOLDEN("ui2d", "blbrd_sprite_fields", p.width, p.height, p.rgba);
}

// Prints made every frame by a process of the screens' range, before the 2D pass draws them.
ProcWord PrintNumbers(ProcessRecord*) {
  if (!Ui2dGameTest::drawing) return 0;
  S_NumFontPrint(0, 0xFFFFFFFFu, "%d", 1234567890, 32.0f, 40.0f, 50.0f, 0.0f);
  S_NumFontPrint(1, 0xFF40C0FFu, "%2d/%2d", 7, 30, 32.0f, 80.0f, 50.0f, 2.0f);
  S_NumFontPrint(2, 0xFF60FF60u, "LV%3d HP%4d", 5, 120, 32.0f, 130.0f, 50.0f, 0.0f);
  S_NumFontPrint(2, 0x80FFFFFFu, "PRICE:%6d", 9800, 32.0f, 180.0f, 50.0f, 4.0f);
  // Lower case and characters past '_' draw nothing but still move on.
  S_NumFontPrint(1, 0xFFFFFFFFu, "ab[%d]cd", 42, 32.0f, 230.0f, 50.0f, 0.0f);
  // Every drawn character of the three kinds, one grid row each.
  S_NumFontPrint(0, 0xFFFFFFFFu, "%s", "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_", 8.0f,
                 300.0f, 60.0f, 0.0f);
  S_NumFontPrint(1, 0xFFFFFFFFu, "%s", "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_", 8.0f,
                 330.0f, 60.0f, 0.0f);
  S_NumFontPrint(2, 0xFFFFFFFFu, "%s", "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ", 8.0f, 370.0f,
                 60.0f, -1.0f);
  return 0;
}

TEST_F(Ui2dGameTest, NumericSpriteFont) {
  RunUntilBlank(3);
  setVostCameraABg(24, 28, 48, 255);
  ASSERT_NE(startProcess("numbers", 2200, PrintNumbers, nullptr, nullptr), nullptr);
  RunUntilBlank(6);
  GsPicture p = Picture();
  EXPECT_GOLDEN("ui2d", "numfont", p.width, p.height, p.rgba);
}

ProcWord PrintDebug(ProcessRecord*) {
  if (!Ui2dGameTest::drawing) return 0;
  H_DbgPrint(1.0f, 1.0f, "DEBUG GRID %d x %d", H_DBG_COLS, H_DBG_ROWS);
  H_DbgPrint(40.0f, 3.0f, "AB\nD");  // the line feed goes back to column 40
  H_DbgPrint(0.0f, 6.0f, "%s", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij");  // runs on into row 7
  H_DbgPrint(2.0f, 9.0f, "A B  C");
  H_DbgPrint(42.0f, 10.0f, "never shown");
  H_DbgPrint(0.0f, 36.0f, "last row");
  H_PxlDbgPrint(100.0f, 200.0f, "pixel line %d", 1);
  H_PxlDbgPrint(105.5f, 214.0f, "pixel line %d", 2);
  return 0;
}

TEST_F(Ui2dGameTest, DebugPrintGrid) {
  RunUntilBlank(3);
  setVostCameraABg(24, 28, 48, 255);
  ASSERT_NE(startProcess("debug text", 2200, PrintDebug, nullptr, nullptr), nullptr);
  RunUntilBlank(6);
  GsPicture p = Picture();
  EXPECT_GOLDEN("ui2d", "debug_grid", p.width, p.height, p.rgba);
}

}  // namespace

// The dungeon's own quads (the masking box's faces, the rope's sides, the radar cursor's square) on
// the running game: a square finished by k_quadAtomic is drawn as a triangle strip and covers what
// the same two triangles cover as a list, seen from the player's eye whole, cut by the screen's edges
// and far off, and again after its vertices are moved as the radar cursor moves them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/bare_game_fixture.h"
#include "core/vost.h"
#include "dungeon/k_quadatomic.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"

namespace {

RpAtomic* gQuad = nullptr;
ProcWord drawQuad(ProcessRecord*) {
  if (gQuad) RpAtomicRender(gQuad);
  return PROC_CONTINUE;
}

class QuadAtomicTest : public BareGameTest {
 protected:
  // A green floor square of the radar cursor's size at (x, z), as a strip (flags 0x49) or a list,
  // drawn for three frames; the green pixels of the picture.
  int Covered(bool strip, f32 x, f32 z, f32 raise) {
    RpMaterial* m = RpMaterialCreate();
    m->color = RwRGBA{0, 255, 0, 255};
    RpGeometry* g = RpGeometryCreate(4, 2, strip ? 0x49 : 0x48);
    constexpr f32 k[4][2] = {{0.8f, 0.8f}, {-0.8f, 0.8f}, {0.8f, -0.8f}, {-0.8f, -0.8f}};
    for (int i = 0; i < 4; ++i) {
      g->morphTarget[0].verts[i] = RwV3d{k[i][0], 0, k[i][1]};
      g->preLitLum[i] = RwRGBA{255, 255, 255, 255};
    }
    gQuad = k_quadAtomic(g, m);
    EXPECT_NE(gQuad, nullptr);
    if (!gQuad) return -1;
    EXPECT_EQ((RpAtomicGetGeometry(gQuad)->mesh->flags & rpMESHHEADERTRISTRIP) != 0, strip);
    // Placed as the radar cursor places its square: the vertices written into the locked geometry,
    // one corner raised.
    g = RpAtomicGetGeometry(gQuad);
    RpGeometryLock(g, 0x02);
    RpMorphTarget* mt = &g->morphTarget[0];
    for (int i = 0; i < 4; ++i) mt->verts[i] = RwV3d{x + k[i][0], i == 0 ? raise : 0.0f, z + k[i][1]};
    RpMorphTargetCalcBoundingSphere(mt, &mt->boundingSphere);
    RpGeometryUnlock(g);
    gQuad->boundingSphere = mt->boundingSphere;
    ProcessRecord* p = regProcess__(owner, 1055, "quad", drawQuad, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) Idle();
    const GsPicture pic = picture();
    int n = 0;
    for (u32 px : pic.rgba) n += (px & 0xFF) < 64 && ((px >> 8) & 0xFF) > 128;
    killProcess(p);
    Idle();
    RwFrame* f = RpAtomicGetFrame(gQuad);
    RpAtomicSetFrame(gQuad, nullptr);
    RwFrameDestroy(f);
    RpAtomicDestroy(gQuad);
    gQuad = nullptr;
    RpMaterialDestroy(m);
    return n;
  }
};

TEST_F(QuadAtomicTest, TheStripSquareCoversWhatItsTrianglesCoverAsAList) {
  // The eye 1.6 over the floor looking 0.3 radians down the z axis.
  RwCamera* cam = getVostCameraA();
  RwFrame* f = RwCameraGetFrame(cam);
  RwMatrix* m = RwFrameGetMatrix(f);
  RwMatrixSetIdentity(m);
  m->up = RwV3d{0, std::cos(0.3f), std::sin(0.3f)};
  m->at = RwV3d{0, -std::sin(0.3f), std::cos(0.3f)};
  m->pos = RwV3d{0, 1.6f, 0};
  RwFrameUpdateObjects(f);
  setVostCameraABg(0, 0, 0, 255);
  const struct {
    f32 x, z, raise;
  } cases[] = {{0, 2, 0}, {0, 2, 0.3f}, {1.5f, 1, 0}, {-3, 2, 0.3f}, {0, 8, 0}, {3, 4, 0}};
  for (const auto& c : cases) {
    const int asList = Covered(false, c.x, c.z, c.raise), asStrip = Covered(true, c.x, c.z, c.raise);
    EXPECT_GT(asList, 200) << c.x << ", " << c.z;
    // The two ways split the square along the same diagonal; only pixels on it may differ.
    EXPECT_LE(std::abs(asStrip - asList), 8) << c.x << ", " << c.z << ": " << asStrip << " vs " << asList;
  }
}

}  // namespace

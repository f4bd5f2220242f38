// Textures read from a texture dictionary written by the dictionary writer, drawn as textured
// immediate-mode 2D quads in real frames of the game's loop, against a golden picture: a 32-bit
// texture with a see-through corner, an 8-bit and a 4-bit palettised one, each at twice and at its
// own size.
#include <vector>

#include "engine/core/rwcore.h"
#include "engine/core/rwcamera.h"
#include "engine/engine_fixture.h"
#include "game_fixture.h"
#include "golden.h"
#include "texdict/samples.h"

namespace {

void* word(intptr_t v) { return reinterpret_cast<void*>(v); }

RwIm2DVertex corner(f32 x, f32 y, f32 u, f32 v) {
  RwIm2DVertex p{};
  p.x = x;
  p.y = y;
  p.z = RwIm2DGetNearScreenZ() - 100.0f;
  p.camZ = 1.0f;
  p.u = u;
  p.v = v;
  p.recipZ = 1.0f / RwCameraGetNearClipPlane(getVostCameraA());
  p.r = p.g = p.b = p.a = 255.0f;
  return p;
}

void quad(RwTexture* t, f32 x, f32 y, f32 scale) {
  const f32 w = f32(t->raster->width) * scale, h = f32(t->raster->height) * scale;
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, t->raster);
  RwIm2DVertex v[4] = {corner(x, y, 0, 0), corner(x + w, y, 1, 0), corner(x, y + h, 0, 1), corner(x + w, y + h, 1, 1)};
  RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, v, 4);
}

RwTexDictionary* gDict;

ProcWord drawDictionary(ProcessRecord*) {
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, word(1));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, word(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, word(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, word(rwFILTERNEAREST));
  const char* names[] = {"smp32", "smp8", "smp4"};
  for (int i = 0; i < 3; ++i) {
    RwTexture* t = RwTexDictionaryFindNamedTexture(gDict, names[i]);
    if (!t) continue;
    const f32 x = 32.0f + 160.0f * f32(i);
    quad(t, x, 48.0f, t->raster->width == 32 ? 4.0f : 2.0f);
    quad(t, x, 240.0f, 1.0f);
  }
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
  return 0;
}

class TexDictGoldenTest : public GameTest {
 protected:
  void TearDown() override {
    if (gDict) RwTexDictionaryDestroy(gDict);
    gDict = nullptr;
    GameTest::TearDown();
  }
};

TEST_F(TexDictGoldenTest, WrittenTexturesOfEachTexelFormat) {
  const std::vector<uint8_t> bytes = texdict::dictionary(texdict::sampleTextures());
  gDict = ReadTexDictionary(bytes);
  ASSERT_NE(gDict, nullptr);

  setVostCameraABg(40, 60, 40, 255);
  GsPicture p = frameDrawnBy("dictionary quads", drawDictionary);
  EXPECT_GOLDEN("ps2", "texdict_formats", p.width, p.height, p.rgba);
}

}  // namespace

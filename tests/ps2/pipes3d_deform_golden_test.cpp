// Deformed and effect-drawn 3D frames through the plugins' pipes, the VU1 programs and the GS,
// against golden pictures: the sample figure skinned mid-walk, the sample sheet half way between its
// two delta targets, and an environment-mapped, a bump-mapped and a dual-textured ball.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rpmatfx.h"
#include "golden.h"
#include "platform/vmath.h"
#include "texdict/samples.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/dmorphsample.h"
#include "rwwrite/figure.h"
#include "view/view.h"
#include "view/viewanim.h"

namespace {

// The sample figure posed by its walk at `time`, through the skin pipes as rwview draws it.
view::Result figure(float time) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(rwwrite::figureClump());
  o.attach = view::attachAnimPlugins;
  o.yaw = 35.0f;
  o.pitch = 10.0f;
  static std::vector<uint8_t> walk;
  walk = rwwrite::hanimFile(rwwrite::figureWalk());
  static std::string poseError;
  poseError = "not posed";
  o.scene = [time](RpWorld*, RwCamera*, RpClump* clump) {
    view::Posed posed;
    poseError = view::pose(clump, walk, time, &posed);
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void*) {
          // The skin plugin gave the figure its pipe when the clump was read.
          if (a->pipeline != RpPDSGetPipe(0x11002)) poseError = "the figure is not on the skin pipe";
          return a;
        },
        nullptr);
  };
  view::Result r = view::render(o);
  if (r.error.empty()) r.error = poseError;
  return r;
}

// At rwview's default distance the figure's raised hand stays in the picture: the distance is
// taken from what the figure sweeps over the whole wave.
TEST(Pipes3DDeformGolden, WaveStaysInThePicture) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(rwwrite::figureClump());
  o.attach = view::attachAnimPlugins;
  std::vector<uint8_t> wave = rwwrite::hanimFile(rwwrite::figureWave());
  o.fit = view::fitOverAnimation(wave);
  std::string poseError = "not posed";
  o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) {
    view::Posed posed;
    poseError = view::pose(clump, wave, 0.5f, &posed);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(poseError, "");
  // Nothing but the background (the corner's colour) within 8 pixels of the edges. The display's
  // last line is drawn at half strength (it is blended with the line below the picture), so it is
  // left out.
  const int w = r.picture.width, h = r.picture.height;
  const auto background = r.picture.rgba[0];
  for (int y = 0; y < h - 1; ++y)
    for (int x = 0; x < w; ++x) {
      if (x >= 8 && x < w - 8 && y >= 8 && y < h - 8) continue;
      ASSERT_EQ(r.picture.rgba[size_t(y) * size_t(w) + size_t(x)], background)
          << "the figure reaches the edge at (" << x << ", " << y << ")";
    }
  EXPECT_GOLDEN("ps2", "g3_skin_wave_fitted", w, h, r.picture.rgba);
}

TEST(Pipes3DDeformGolden, SkinnedFigureMidWalk) {
  view::Result r = figure(0.3f);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_skin_walk", r.picture.width, r.picture.height, r.picture.rgba);
  // Half a stride later the limbs have swapped sides: the bones drive the vertices.
  view::Result later = figure(0.8f);
  ASSERT_EQ(later.error, "");
  EXPECT_NE(later.picture.rgba, r.picture.rgba);
}

// The sample sheet at `time` of its fade from the swell to the blush, through the delta-morph pipes,
// or without its right to render through the plugin's own build of the vertices and the default
// pipes.
view::Result sheet(float time, bool console = true) {
  view::Options o;
  rwwrite::Clump c = rwwrite::dmorphSheet();
  if (!console) c.atomics[0].rightsPluginId = 0;
  o.bytes = rwwrite::clumpFile(c);
  o.txdBytes = texdict::dictionary(texdict::sampleTextures());
  o.attach = view::attachAnimPlugins;
  o.yaw = 200.0f;
  o.pitch = 40.0f;
  o.distance = 4.0f;
  static std::vector<uint8_t> fade;
  fade = rwwrite::dmorphSheetFade();
  static std::string poseError;
  poseError = "not posed";
  o.scene = [time, console](RpWorld*, RwCamera*, RpClump* clump) mutable {
    view::Posed posed;
    poseError = view::pose(clump, fade, time, &posed);
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void* expected) {
          // The right to render gives the sheet the ungrouped atomic pipe and its materials the
          // delta-morph pipe.
          const bool onPipes =
              a->pipeline == RpPDSGetPipe(2) && a->geometry->matList.materials[0]->pipeline == RpPDSGetPipe(0x1002E);
          if (onPipes != *static_cast<bool*>(expected)) poseError = "the sheet is not on the expected pipes";
          return a;
        },
        &console);
  };
  view::Result r = view::render(o);
  if (r.error.empty()) r.error = poseError;
  return r;
}

TEST(Pipes3DDeformGolden, DeltaMorphHalfWayBetweenTwoTargets) {
  view::Result r = sheet(0.5f);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_dmorph_half", r.picture.width, r.picture.height, r.picture.rgba);
  // The plugin's own build of the vertices draws nearly the same picture (normals and colours are
  // rounded on their way to VU1).
  view::Result soft = sheet(0.5f, false);
  ASSERT_EQ(soft.error, "");
  ASSERT_EQ(soft.picture.rgba.size(), r.picture.rgba.size());
  size_t off = 0;
  for (size_t i = 0; i < r.picture.rgba.size(); ++i)
    for (int sh = 0; sh < 24; sh += 8)
      if (std::abs(int((r.picture.rgba[i] >> sh) & 0xFF) - int((soft.picture.rgba[i] >> sh) & 0xFF)) > 6) {
        ++off;
        break;
      }
  EXPECT_LT(off, r.picture.rgba.size() / 200) << off;
  // Either end of the fade draws otherwise: the weights travel to VU1 every frame.
  for (float t : {0.0f, 1.0f}) {
    view::Result end = sheet(t);
    ASSERT_EQ(end.error, "");
    EXPECT_NE(end.picture.rgba, r.picture.rgba) << t;
  }
}

}  // namespace

namespace {

// A ball of smooth normals, 16 slices by 10 stacks, textured around its equator.
rwwrite::Clump ball(const char* texture) {
  rwwrite::Mesh m;
  constexpr int kSlices = 16, kStacks = 10;
  for (int j = 0; j <= kStacks; ++j)
    for (int i = 0; i <= kSlices; ++i) {
      const float a = 6.2831853f * float(i) / kSlices, b = 3.1415927f * float(j) / kStacks;
      const float n[3] = {vm_sinf(b) * vm_cosf(a), vm_cosf(b), vm_sinf(b) * vm_sinf(a)};
      m.positions.insert(m.positions.end(), {n[0], n[1], n[2]});
      m.normals.insert(m.normals.end(), {n[0], n[1], n[2]});
      m.uv.insert(m.uv.end(), {2.0f * float(i) / kSlices, float(j) / kStacks});
      m.prelit.insert(m.prelit.end(), {60, 60, 60, 255});
    }
  for (int j = 0; j < kStacks; ++j)
    for (int i = 0; i < kSlices; ++i) {
      const uint16_t a = uint16_t(j * (kSlices + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kSlices + 1),
                     d = uint16_t(c + 1);
      m.triangles.push_back({a, c, b, 0});
      m.triangles.push_back({b, c, d, 0});
    }
  rwwrite::Material mat = rwwrite::colour(255, 255, 255);
  mat.texture = texture;
  rwwrite::Clump c;
  c.geometries = {rwwrite::geometryOf(m, {mat})};
  c.atomics = {{0, 0, 0x05}};
  return c;
}

// An environment: a sky fading from deep blue overhead to pale at the horizon, a dark ground, and
// a bright sun up to the right.
texdict::Texture skyTexture() {
  texdict::Picture p;
  p.width = p.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float dx = float(x - 44), dy = float(y - 16);
      uint32_t c;
      if (dx * dx + dy * dy < 40.0f)
        c = texdict::rgba(255, 240, 200);
      else if (y < 36)
        c = texdict::rgba(uint32_t(40 + 4 * y), uint32_t(70 + 4 * y), 230);
      else
        c = texdict::rgba(60, uint32_t(40 + (y - 36)), 20);
      p.rgba.push_back(c);
    }
  return texdict::Texture{"sky", "", 0x1102, false, {p}};
}

// The ball textured with `base`, given an effect by `apply` with the texture `extra` (added to
// the sample textures), through the material-effect pipe.
view::Result effectBall(const char* base, const texdict::Texture& extra, RpMaterial* (*apply)(RpMaterial*, RwTexture*)) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(ball(base));
  std::vector<texdict::Texture> textures = texdict::sampleTextures();
  textures.push_back(extra);
  o.txdBytes = texdict::dictionary(textures);
  o.attach = view::attachAnimPlugins;
  o.distance = 3.2f;
  struct Setup {
    std::string name, error;
    RpMaterial* (*apply)(RpMaterial*, RwTexture*);
  } setup{extra.name, "not set up", apply};
  o.scene = [&setup](RpWorld*, RwCamera*, RpClump* clump) {
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void* d) {
          auto* st = static_cast<Setup*>(d);
          RwTexture* t = RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), st->name.c_str());
          if (!t || !st->apply(a->geometry->matList.materials[0], t) || !RpMatFXAtomicEnableEffects(a)) return a;
          st->error = a->pipeline == RpPDSGetPipe(0x1100D) ? "" : "the ball is not on the material-effect pipe";
          return a;
        },
        &setup);
  };
  view::Result r = view::render(o);
  if (r.error.empty()) r.error = setup.error;
  return r;
}

TEST(Pipes3DDeformGolden, EnvironmentMappedBall) {
  view::Result r = effectBall("smp8", skyTexture(), [](RpMaterial* m, RwTexture* sky) {
    return RpMatFXMaterialSetEffects(m, rpMATFXEFFECTENVMAP) && RpMatFXMaterialSetEnvMapTexture(m, sky)
               ? RpMatFXMaterialSetEnvMapCoefficient(m, 0.7f)
               : nullptr;
  });
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_matfx_env", r.picture.width, r.picture.height, r.picture.rgba);
}

// The ball bump-mapped with a tile pattern: raised where the pattern is bright, lit along the
// camera's view.
texdict::Texture tilesTexture() {
  texdict::Picture p;
  p.width = p.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool grout = x % 16 < 2 || y % 16 < 2;
      p.rgba.push_back(grout ? texdict::rgba(0, 0, 0) : texdict::rgba(255, 255, 255));
    }
  return texdict::Texture{"tiles", "", 0x1102, false, {p}};
}

TEST(Pipes3DDeformGolden, BumpMappedBall) {
  view::Result r = effectBall("smp32", tilesTexture(), [](RpMaterial* m, RwTexture* tiles) {
    return RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPMAP) && RpMatFXMaterialSetBumpMapTexture(m, tiles)
               ? RpMatFXMaterialSetBumpMapCoefficient(m, 1.5f)
               : nullptr;
  });
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_matfx_bump", r.picture.width, r.picture.height, r.picture.rgba);
}

// Dark red bands, and nothing between them.
texdict::Texture bandsTexture() {
  texdict::Picture p;
  p.width = p.height = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      p.rgba.push_back((x + y) % 16 < 5 ? texdict::rgba(150, 20, 30, 255) : texdict::rgba(0, 0, 0, 0));
  return texdict::Texture{"bands", "", 0x1102, false, {p}};
}

TEST(Pipes3DDeformGolden, DualTexturedBall) {
  // The bands blended over the base texture by their alpha in a second pass.
  view::Result r = effectBall("smp32", bandsTexture(), [](RpMaterial* m, RwTexture* bands) {
    return RpMatFXMaterialSetEffects(m, rpMATFXEFFECTDUAL) ? RpMatFXMaterialSetDualTexture(m, bands) : nullptr;
  });
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_matfx_dual", r.picture.width, r.picture.height, r.picture.rgba);
}

}  // namespace

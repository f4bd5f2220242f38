// 3D frames through the device's pipelines, the VU1 programs and the GS, against golden pictures:
// the sample disc's textured clump near and far, a world of several sectors with fog and prelight (as
// triangle lists and as strips), a mesh crossing the near plane and the screen edges, point and spot
// lights, and a clone batch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/plugins/rpmatfx.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/pdsclone.h"
#include "engine/ps2/skydevice.h"
#include "golden.h"
#include "platform/vmath.h"
#include "rwwrite/samples.h"
#include "texdict/samples.h"
#include "view/view.h"

namespace {

view::Options sample(const rwwrite::Clump& c) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(c);
  o.txdBytes = texdict::dictionary(texdict::sampleTextures());
  return o;
}

TEST(Pipes3DGolden, SamplePyramidLitAndTextured) {
  view::Options o = sample(rwwrite::samplePyramid());
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_pyramid_near", r.picture.width, r.picture.height, r.picture.rgba);
}

}  // namespace

namespace {

// An n x n grid of quads across x and z at height y, facing up, prelit in a checker of two shades.
rwwrite::Mesh grid(int n, float size, float y, uint8_t light, uint8_t dark, bool black = false) {
  rwwrite::Mesh m;
  const float step = size / float(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const uint16_t base = uint16_t(m.positions.size() / 3);
      const float x0 = -size / 2 + step * float(i), z0 = -size / 2 + step * float(j);
      const uint8_t shade = black ? 0 : ((i + j) % 2 ? dark : light);
      const float corners[4][2] = {{x0, z0}, {x0 + step, z0}, {x0, z0 + step}, {x0 + step, z0 + step}};
      for (auto& c : corners) {
        m.positions.insert(m.positions.end(), {c[0], y, c[1]});
        m.normals.insert(m.normals.end(), {0, 1, 0});
        m.uv.insert(m.uv.end(), {(c[0] - x0) / step, (c[1] - z0) / step});
        m.prelit.insert(m.prelit.end(), {shade, shade, shade, 255});
      }
      m.triangles.push_back({base, uint16_t(base + 2), uint16_t(base + 1), 0});
      m.triangles.push_back({uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3), 0});
    }
  return m;
}

rwwrite::Clump clumpOf(const rwwrite::Mesh& m, rwwrite::Material mat, bool textured) {
  rwwrite::Clump c;
  c.geometries = {rwwrite::geometryOf(m, {mat})};
  if (!textured) {
    c.geometries[0].format &= ~0x04u;
    c.geometries[0].texCoords.clear();
  }
  c.atomics = {{0, 0, 0x05}};
  return c;
}

// A texture whose four mip levels each have a colour of their own, so the level drawn shows.
std::vector<uint8_t> mipDictionary() {
  texdict::Texture t{"mips", "", 0x1106, true, {}};
  const uint32_t colours[4] = {texdict::rgba(230, 60, 60), texdict::rgba(60, 200, 60), texdict::rgba(60, 90, 230),
                               texdict::rgba(230, 210, 40)};
  for (int l = 0; l < 4; ++l) {
    texdict::Picture p;
    p.width = p.height = 64 >> l;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        p.rgba.push_back(((x / (8 >> (l > 2 ? 2 : l))) + (y / (8 >> (l > 2 ? 2 : l)))) % 2 ? colours[l]
                                                                                         : texdict::rgba(250, 250, 250));
    t.levels.push_back(p);
  }
  return texdict::dictionary({t});
}

TEST(Pipes3DGolden, MipLevelsNearAndFar) {
  rwwrite::Material mat = rwwrite::colour(255, 255, 255);
  mat.texture = "mips";
  mat.filterAddressing = 0x1106;  // linear between linear mip levels, wrapping
  rwwrite::Mesh floor = grid(8, 16.0f, 0.0f, 255, 255);
  view::Options o;
  o.bytes = rwwrite::clumpFile(clumpOf(floor, mat, true));
  o.txdBytes = mipDictionary();
  o.pitch = 12.0f;
  o.distance = 9.0f;
  view::Result near = view::render(o);
  ASSERT_EQ(near.error, "");
  EXPECT_GOLDEN("ps2", "g3_mips_near", near.picture.width, near.picture.height, near.picture.rgba);
  o.distance = 60.0f;
  o.pitch = 25.0f;
  view::Result far = view::render(o);
  ASSERT_EQ(far.error, "");
  EXPECT_GOLDEN("ps2", "g3_mips_far", far.picture.width, far.picture.height, far.picture.rgba);
}

// A room of four sectors (split across x, then z), each with its floor tile and a block, prelit, seen
// through fog; its meshes triangle lists, or strips.
view::Options fogWorld(bool strips) {
  rwwrite::World w;
  w.format = (strips ? 0x01 : 0) | 0x08 | 0x10 | 0x20;
  w.box = {20, 6, 20, -20, -1, -20};
  w.materials = {rwwrite::colour(255, 255, 255), rwwrite::colour(200, 140, 90)};
  auto sector = [](float x0, float x1, float z0, float z1, uint8_t shade) {
    rwwrite::Mesh m = rwwrite::boxMesh({(x0 + x1) / 2, -0.5f, (z0 + z1) / 2}, {(x1 - x0) / 2, 0.5f, (z1 - z0) / 2}, 0);
    for (size_t i = 0; i < m.prelit.size(); i += 4) m.prelit[i] = m.prelit[i + 1] = m.prelit[i + 2] = shade;
    rwwrite::append(&m, rwwrite::boxMesh({(x0 + x1) / 2, 1.5f, (z0 + z1) / 2}, {1.5f, 1.5f + (x0 < 0 ? 1.0f : 0.0f), 1.5f}, 1));
    auto s = std::make_unique<rwwrite::Sector>();
    s->positions = m.positions;
    for (size_t i = 0; i < m.normals.size(); i += 3)
      s->normals.insert(s->normals.end(), {uint8_t(int8_t(m.normals[i] * 127)), uint8_t(int8_t(m.normals[i + 1] * 127)),
                                           uint8_t(int8_t(m.normals[i + 2] * 127)), 0});
    s->prelit = m.prelit;
    s->triangles = m.triangles;
    s->tightMin = {x0, -1, z0};
    s->tightMax = {x1, 4, z1};
    return s;
  };
  auto half = [&](float x0, float x1, uint8_t a, uint8_t b) {
    auto p = std::make_unique<rwwrite::Sector>();
    p->type = 8;
    p->left = sector(x0, x1, -20, 0, a);
    p->right = sector(x0, x1, 0, 20, b);
    return p;
  };
  auto root = std::make_unique<rwwrite::Sector>();
  root->type = 0;
  root->left = half(-20, 0, 90, 150);
  root->right = half(0, 20, 180, 120);
  w.root = std::move(root);
  view::Options o;
  o.bytes = rwwrite::worldFile(w);
  o.distance = 34.0f;
  o.pitch = 28.0f;
  o.yaw = 20.0f;
  o.fog = 30.0f;
  o.lights = false;
  o.background[0] = 150;
  o.background[1] = 160;
  o.background[2] = 175;
  return o;
}

TEST(Pipes3DGolden, WorldOfSectorsWithFogAndPrelight) {
  view::Result r = view::render(fogWorld(false));
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_world_fog", r.picture.width, r.picture.height, r.picture.rgba);
}

// The same room built as triangle strips (by the engine's strip builder), under the clippers the game
// selects (strips then clipped as lists are): the same picture but for a few pixels where a block
// meets the floor, whose depths tie and come out of the strips' vertex order.
TEST(Pipes3DGolden, WorldOfSectorsAsStripsUnderTheGamesClippers) {
  view::Options o = fogWorld(true);
  int strips = 0;
  o.scene = [&](RpWorld* world, RwCamera*, RpClump*) {
    RpSkySelectTrueTSClipper(1);
    RpSkySelectTrueTLClipper(1);
    RpWorldForAllWorldSectors(
        world,
        [](RpWorldSector* s, void* n) {
          if (s->mesh && (s->mesh->flags & rpMESHHEADERTRISTRIP)) ++*static_cast<int*>(n);
          return s;
        },
        &strips);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(strips, 4);
  EXPECT_GOLDEN("ps2", "g3_world_fog_strips", r.picture.width, r.picture.height, r.picture.rgba);
}

// A floor running under the camera and past every screen edge, with a block cut by the near plane.
TEST(Pipes3DGolden, NearPlaneAndScreenEdgesClipCleanly) {
  rwwrite::Mesh m = grid(10, 40.0f, -1.0f, 200, 70);
  rwwrite::append(&m, rwwrite::boxMesh({0.6f, 0.0f, 0.0f}, {0.5f, 1.0f, 0.5f}, 0));
  view::Options o;
  o.bytes = rwwrite::clumpFile(clumpOf(m, rwwrite::colour(255, 255, 255), false));
  o.distance = 1.2f;
  o.nearPlane = 0.9f;
  o.pitch = 15.0f;
  o.yaw = 10.0f;
  o.lights = false;
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_near_clip", r.picture.width, r.picture.height, r.picture.rgba);
  // The mesh is a strip: with the strip clipper the game selects it is cut at the screen's planes,
  // not the guard band's.
  o.scene = [](RpWorld*, RwCamera*, RpClump*) { RpSkySelectTrueTSClipper(1); };
  r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_near_clip_strip_clipper", r.picture.width, r.picture.height, r.picture.rgba);
}

// The sample room with the sample lamp standing between its two blocks: the lamp's point light
// warms the floor around its foot and the blocks' near faces, over the room's own colours.
TEST(Pipes3DGolden, SampleRoomLitBySampleLamp) {
  view::Options o;
  o.bytes = rwwrite::worldFile(rwwrite::sampleWorld());
  o.yaw = 20.0f;
  o.pitch = 30.0f;
  o.distance = 18.0f;
  o.lights = false;  // a dim ambient light only, so that the lamp's own light shows
  RpClump* lamp = nullptr;
  RpLight* ambient = nullptr;
  o.scene = [&](RpWorld* world, RwCamera*, RpClump*) {
    ambient = RpLightCreate(rpLIGHTAMBIENT);
    const RwRGBAReal dim{0.25f, 0.25f, 0.3f, 1.0f};
    RpLightSetColor(ambient, &dim);
    RpWorldAddLight(world, ambient);
    std::vector<uint8_t> bytes = rwwrite::clumpFile(rwwrite::sampleLamp());
    RwMemory mem{bytes.data(), RwUInt32(bytes.size())};
    RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
    ASSERT_NE(s, nullptr);
    if (RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr)) lamp = RpClumpStreamRead(s);
    RwStreamClose(s, nullptr);
    ASSERT_NE(lamp, nullptr);
    const RwV3d at{0.0f, 0.0f, 2.0f};
    RwFrameTranslate(RpClumpGetFrame(lamp), &at, rwCOMBINEREPLACE);
    RpWorldAddClump(world, lamp);
  };
  o.draw = [&](RwCamera*) {
    if (lamp) RpClumpRender(lamp);
  };
  o.cleanup = [&](RpWorld* world) {
    if (ambient) {
      RpWorldRemoveLight(world, ambient);
      RpLightDestroy(ambient);
    }
    if (!lamp) return;
    RpWorldRemoveClump(world, lamp);
    RpClumpDestroy(lamp);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_room_lamp", r.picture.width, r.picture.height, r.picture.rgba);
}

// A dark floor lit only by a red point light and a blue spot light.
TEST(Pipes3DGolden, PointAndSpotLights) {
  rwwrite::Mesh m = grid(24, 12.0f, 0.0f, 0, 0, true);
  view::Options o;
  o.bytes = rwwrite::clumpFile(clumpOf(m, rwwrite::colour(255, 255, 255), false));
  o.lights = false;
  o.pitch = 50.0f;
  o.yaw = 0.0f;
  o.distance = 13.0f;
  std::vector<RpLight*> lights;
  std::vector<RwFrame*> frames;
  o.scene = [&](RpWorld* world, RwCamera*, RpClump*) {
    auto add = [&](RwInt32 type, RwRGBAReal colour, RwV3d at, RwReal radius, RwReal pitch) {
      RpLight* l = RpLightCreate(type);
      RpLightSetColor(l, &colour);
      l->radius = radius;
      l->minusCosAngle = -0.8f;
      RwFrame* f = RwFrameCreate();
      const RwV3d xAxis{1, 0, 0};
      RwFrameRotate(f, &xAxis, pitch, rwCOMBINEREPLACE);
      RwFrameTranslate(f, &at, rwCOMBINEPOSTCONCAT);
      RpLightSetFrame(l, f);
      RpWorldAddLight(world, l);
      lights.push_back(l);
      frames.push_back(f);
    };
    add(rpLIGHTPOINT, RwRGBAReal{1.0f, 0.3f, 0.2f, 1.0f}, RwV3d{-2.5f, 1.0f, 0.0f}, 4.0f, 0.0f);
    add(rpLIGHTSPOT, RwRGBAReal{0.3f, 0.5f, 1.0f, 1.0f}, RwV3d{2.5f, 4.0f, 0.0f}, 9.0f, 90.0f);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_point_spot", r.picture.width, r.picture.height, r.picture.rgba);
}

}  // namespace

namespace {

// Nine copies of a cube in one clone batch, each with its own place, turn and colour. The cube is
// lit by its bright prelight alone.
TEST(Pipes3DGolden, CloneBatchOfOneClump) {
  rwwrite::Clump cube;
  cube.geometries = {rwwrite::geometryOf(rwwrite::boxMesh({0, 0, 0}, {1, 1, 1}), {rwwrite::colour(200, 80, 40)})};
  cube.atomics = {{0, 0, 0x05}};
  view::Options o;
  o.bytes = rwwrite::clumpFile(cube);
  o.lights = false;
  o.distance = 14.0f;
  o.pitch = 30.0f;
  RxPipeline* material = nullptr;
  RxPipeline* object = nullptr;
  RpClump* clump = nullptr;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* c) {
    clump = c;
    static RpPDSSkyMatTemplate clones;
    clones = rwPDS_G3_Generic_MatPipe;
    clones.pluginData = 0x7001;
    static const RpPDSSkyVU1CodeDescriptor code = {rwPDS_G3x_Clone_VU1CodeArray, 4};
    clones.code = &code;
    material = RpPDSSkyMatPipeCreate(&clones);
    static RpPDSSkyObjTemplate atomics;
    atomics = rwPDS_G3_Generic_AtmPipe;
    atomics.groupPipeline = material;
    object = RpPDSSkyObjPipeCreate(&atomics);
  };
  o.draw = [&](RwCamera*) {
    ASSERT_TRUE(material && object);
    RpPDSCloneRecord records[9];
    for (int i = 0; i < 9; ++i) {
      const float x = float(i % 3 - 1) * 3.0f, z = float(i / 3 - 1) * 3.0f, a = 0.3f * float(i);
      const float c = vm_cosf(a), s = vm_sinf(a), k = 0.5f + 0.05f * float(i);
      RpPDSCloneRecord& r = records[i];
      const float m[4][4] = {{c * k, 0, -s * k, 0}, {0, k, 0, 0}, {s * k, 0, c * k, 0}, {x, 0, z, 0}};
      std::memcpy(r.m, m, sizeof m);
      r.m[3][3] = 0.0f;
      const float colour[4] = {0.4f + 0.07f * float(i), 1.0f - 0.08f * float(i), 0.5f + 0.05f * float(i % 3), 1.0f};
      std::memcpy(r.extra, colour, sizeof colour);
    }
    RpPDS_G3x_CloneUpload(records, 9);
    RpClumpForAllAtomics(
        clump, [](RpAtomic* a, void* p) {
          RxPipelineExecute(static_cast<RxPipeline*>(p), a, TRUE);
          return a;
        },
        object);
    _rxPipelineDestroy(object);
    _rxPipelineDestroy(material);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_clones", r.picture.width, r.picture.height, r.picture.rgba);
}

}  // namespace

namespace {

void attachMaterialEffects() {
  RpMatFXPluginAttach();
  for (int i = 7; i < 13; ++i) RpPDSRegisterPipe(&rwPDSGamePipes[i]);
}

// The sample pyramid with its texture turned and tiled by a texture-coordinate transform.
TEST(Pipes3DGolden, UVTransformedMaterial) {
  view::Options o = sample(rwwrite::samplePyramid());
  o.attach = attachMaterialEffects;
  static RwMatrix uv;
  o.scene = [](RpWorld*, RwCamera*, RpClump* clump) {
    RwMatrixSetIdentity(&uv);
    const RwV3d z{0, 0, 1}, scale{2.0f, 2.0f, 1.0f}, shift{0.25f, 0.1f, 0.0f};
    RwMatrixRotate(&uv, &z, 30.0f, rwCOMBINEREPLACE);
    RwMatrixScale(&uv, &scale, rwCOMBINEPOSTCONCAT);
    RwMatrixTranslate(&uv, &shift, rwCOMBINEPOSTCONCAT);
    RpClumpForAllAtomics(
        clump, [](RpAtomic* a, void*) {
          RpMaterial* m = a->geometry->matList.materials[0];
          RpMatFXMaterialSetEffects(m, rpMATFXEFFECTUVTRANSFORM);
          RpMatFXMaterialSetUVTransformMatrices(m, &uv, nullptr);
          RpMatFXAtomicEnableEffects(a);
          return a;
        },
        nullptr);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("ps2", "g3_matfx_uv", r.picture.width, r.picture.height, r.picture.rgba);
}

}  // namespace

// What the skin and clone pipelines leave in VU1 data memory for a small mesh, word for word, as
// their programs find it when they start: the program is swapped for a spy that copies the memory.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpskin.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/pdsclone.h"
#include "engine/ps2/ps2allcb.h"
#include "platform/vu1/vu1.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/samples.h"
#include "view/view.h"
#include "view/viewanim.h"

namespace {

// The first start of a spied program: VU1 data memory, TOP and ITOP.
struct Spy {
  bool seen = false;
  std::vector<u32> mem;
  u32 top = 0, itop = 0, starts = 0;
  u32 at(u32 qw, u32 word) const { return mem[4 * qw + word]; }
  float real(u32 qw, u32 word) const {
    float f;
    std::memcpy(&f, &mem[4 * qw + word], 4);
    return f;
  }
};
Spy gSpy;

u32 spyRoutine(Vu1Run& run) {
  ++gSpy.starts;
  if (gSpy.seen) return 0;
  gSpy.seen = true;
  gSpy.top = run.top;
  gSpy.itop = run.itop;
  gSpy.mem.assign(reinterpret_cast<const u32*>(vu1_data_mem()), reinterpret_cast<const u32*>(vu1_data_mem()) + 4096);
  return 0;
}

void spyOn(std::initializer_list<const char*> programs) {
  gSpy = Spy{};
  for (const char* p : programs) vu1_register_program(p, spyRoutine);
}

u32 bitsOf(float f) {
  u32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// A unit square of two triangles stored as a triangle list (indices 0 1 2, 2 1 3): vertices 0 and
// 1 hang on bone 0 alone, 2 and 3 on bone 1 (0.75) and bone 0 (0.25).
rwwrite::Clump skinnedSquare() {
  rwwrite::Mesh m;
  m.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  m.uv = {0, 0, 1, 0, 0, 1, 1, 1};
  m.prelit = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
  m.triangles = {{0, 1, 2, 0}, {2, 1, 3, 0}};
  rwwrite::Clump c;
  rwwrite::Geometry g = rwwrite::geometryOf(m, {rwwrite::colour(255, 255, 255)});
  g.format = 0x02 | 0x08 | 0x10 | 0x20;
  g.texCoords.clear();
  g.storeMeshes = true;
  rwwrite::Skin skin;
  skin.bones = 2;
  skin.usedBones = {0, 1};
  skin.maxWeights = 2;
  skin.indices = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  skin.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {0.75f, 0.25f, 0, 0}, {0.75f, 0.25f, 0, 0}};
  skin.matrices = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0}};
  rwwrite::ChunkWriter w;
  rwwrite::skinGeometryExtension(w, skin);
  g.ext = w.bytes();
  c.geometries = {g};
  c.atomics = {{0, 0, 0x05}};
  return c;
}

TEST(Pipes3DVU1Words, SkinBonesAndWeights) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(skinnedSquare());
  o.attach = view::attachAnimPlugins;
  o.lights = false;
  o.yaw = 0.0f;
  o.pitch = 0.0f;
  RpHAnimHierarchy* h = nullptr;
  RpAtomic* atomic = nullptr;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) {
    spyOn({"G3_SkinGenericPER", "G3_SkinBFGenericPER"});
    RpClumpForAllAtomics(
        clump, [](RpAtomic* a, void* d) {
          *static_cast<RpAtomic**>(d) = a;
          return a;
        },
        &atomic);
    ASSERT_NE(atomic, nullptr);
    ASSERT_EQ(atomic->pipeline, RpPDSGetPipe(0x11002));
    // Bone 0 at rest; bone 1 turned a quarter about z and lifted by one.
    h = RpHAnimHierarchyCreate(2, nullptr, nullptr, 0, rpHANIMSTDKEYFRAMESIZE);
    ASSERT_NE(h, nullptr);
    RwMatrixSetIdentity(&h->pMatrixArray[0]);
    RwMatrix& b1 = h->pMatrixArray[1];
    RwMatrixSetIdentity(&b1);
    b1.right = {0, 1, 0};
    b1.up = {-1, 0, 0};
    b1.pos = {0, 1, 0};
    RpSkinAtomicSetHAnimHierarchy(atomic, h);
  };
  o.draw = [&](RwCamera*) {
    RpSkinAtomicSetHAnimHierarchy(atomic, nullptr);
    RpHAnimHierarchyDestroy(h);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(gSpy.seen);
  // Bone b at 700 + 4b: skin-to-bone x node matrix (the atomic's frame is the world's origin).
  const float bones[2][4][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}},
                                {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 1, 0}}};
  for (u32 b = 0; b < 2; ++b)
    for (u32 row = 0; row < 4; ++row)
      for (u32 k = 0; k < 3; ++k) EXPECT_EQ(gSpy.real(700 + 4 * b + row, k), bones[b][row][k]) << b << row << k;
  // One list batch of six vertices, five quadwords each; the fifth quadword is the vertex's
  // weights with the bone's matrix slot (bone + 1) x 4 in the low bits, zero weights zero.
  EXPECT_EQ(gSpy.top, 0u);
  EXPECT_EQ(gSpy.itop, 6u);
  const u32 order[6] = {0, 1, 2, 2, 1, 3};
  const float pos[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const std::array<u32, 4> weights[4] = {{0x3F800004u, 0, 0, 0},
                                         {0x3F800004u, 0, 0, 0},
                                         {0x3F400008u, 0x3E800004u, 0, 0},
                                         {0x3F400008u, 0x3E800004u, 0, 0}};
  for (u32 k = 0; k < 6; ++k) {
    const u32 v = order[k], a = gSpy.top + 5 * k;
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(gSpy.at(a, j), bitsOf(pos[v][j])) << k;
    for (u32 j = 0; j < 4; ++j) EXPECT_EQ(gSpy.at(a + 4, j), weights[v][j]) << k << " " << j;
    // Normals as signed bytes times 127.
    EXPECT_EQ(gSpy.at(a + 3, 2), 127u) << k;
  }
}

// The object set-up of a clone renderer: the atomic's own, without lights, whose block from 976 the
// records of a full batch reach.
RwBool cloneObjectSetup(RxPS2AllPipeState* s, RwMatrix** transform) {
  if (!RpAtomicPS2AllObjectSetupCallBack(s, transform)) return FALSE;
  _rwSkyLightQWordsWritten = RwUInt32(-1);
  return TRUE;
}

TEST(Pipes3DVU1Words, CloneRecordsFrom767) {
  for (u32 count : {2u, 48u}) {
    view::Options o;
    o.bytes = rwwrite::clumpFile(rwwrite::sampleCube());
    o.lights = false;
    RxPipeline* material = nullptr;
    RxPipeline* object = nullptr;
    RpClump* clump = nullptr;
    std::vector<RpPDSCloneRecord> records(count);
    for (u32 i = 0; i < count; ++i)
      for (u32 w = 0; w < 20; ++w) (&records[i].m[0][0])[w] = float(i) * 32.0f + float(w) * 0.5f;
    o.scene = [&](RpWorld*, RwCamera*, RpClump* c) {
      clump = c;
      spyOn({"G3x_ClonePER", "G3x_BFClonePER"});
      static RpPDSSkyMatTemplate clones;
      clones = rwPDS_G3_Generic_MatPipe;
      static const RpPDSSkyVU1CodeDescriptor code = {rwPDS_G3x_Clone_VU1CodeArray, 4};
      clones.code = &code;
      material = RpPDSSkyMatPipeCreate(&clones);
      static RpPDSSkyObjTemplate atomics;
      atomics = rwPDS_G3_Generic_AtmPipe;
      atomics.groupPipeline = material;
      atomics.objectSetupCB = cloneObjectSetup;
      object = RpPDSSkyObjPipeCreate(&atomics);
    };
    o.draw = [&](RwCamera*) {
      ASSERT_TRUE(material && object);
      EXPECT_EQ(RpPDS_G3x_CloneUpload(records.data(), count), records.data());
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
    ASSERT_TRUE(gSpy.seen);
    // 767: the count; from 768 the records, five quadwords each, as the caller laid them out.
    EXPECT_EQ(gSpy.at(767, 0), count);
    EXPECT_EQ(gSpy.at(767, 1), 0u);
    EXPECT_EQ(gSpy.at(767, 2), 0u);
    EXPECT_EQ(gSpy.at(767, 3), 0u);
    for (u32 i = 0; i < count; ++i)
      for (u32 w = 0; w < 20; ++w)
        ASSERT_EQ(gSpy.at(768 + 5 * i + w / 4, w % 4), bitsOf((&records[i].m[0][0])[w])) << count << " " << i << " " << w;
  }
}

}  // namespace

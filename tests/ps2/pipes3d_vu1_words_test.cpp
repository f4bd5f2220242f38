// What the skin, delta-morph, bump-map, environment-map and clone pipelines write for a small mesh, word for word: the VU1
// data memory as their programs find it when they start (the program is swapped for a spy that
// copies the memory), and the delta-morph pipe's instance block.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/plugins/rpskin.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/pdsclone.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/pdsdmorph.h"
#include "engine/ps2/skytexcache.h"
#include "platform/gs/gs.h"
#include "engine/ps2/ps2allcb.h"
#include "pipes3d_fixture.h"
#include "platform/vu1/vu1.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/dmorphsample.h"
#include "rwwrite/samples.h"
#include "texdict/samples.h"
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

// The last atomic of a clump (its only one in these tests), or null.
RpAtomic* atomicOf(RpClump* clump) {
  RpAtomic* atomic = nullptr;
  RpClumpForAllAtomics(
      clump, [](RpAtomic* a, void* d) {
        *static_cast<RpAtomic**>(d) = a;
        return a;
      },
      &atomic);
  return atomic;
}

// The resource entry the first mesh of an atomic was instanced into: its address and words (none
// when the mesh has no entry).
void firstMeshEntry(RpAtomic* a, u32* at, std::vector<u32>* words) {
  words->clear();
  rwPS2AllMeshCache* cache = a ? *rpGeometryMeshCacheWord(a->geometry) : nullptr;
  if (!cache || !cache->meshes[0]) return;
  const auto* h = reinterpret_cast<const u32*>(rwPS2AllResEntryHeaderFromEntry(cache->meshes[0]));
  *at = ee_addr(h);
  words->assign(h, h + RwUInt32(cache->meshes[0]->size) / 4);
}

u32 bitsOf(float f) {
  u32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

// A unit square of two triangles stored as a triangle list (indices 0 1 2, 2 1 3): vertices 0 and
// 1 hang on bone 0 alone, 2 and 3 on bone 1 (0.75) and bone 0 (0.25).
rwwrite::Clump skinnedSquare() {
  const rwwrite::Mesh m = unitSquareMesh();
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
    atomic = atomicOf(clump);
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

// Directional lights enough to overfill the light block from 976: those that fit whole go in, the
// block ends with its zero quadword before the object's constants at 0x3F0, and the constants are
// those of the same frame with one light.
TEST(Pipes3DVU1Words, LightBlockEndsBeforeTheConstants) {
  auto run = [](int lights) {
    rwwrite::Geometry g = rwwrite::geometryOf(unitSquareMesh(), {rwwrite::colour(255, 255, 255)});
    g.format = 0x02 | 0x08 | 0x10 | 0x20;  // positions, prelight, normals, lit
    g.texCoords.clear();
    rwwrite::Clump c;
    c.geometries = {g};
    c.atomics = {{0, 0, 0x05}};
    view::Options o;
    o.bytes = rwwrite::clumpFile(c);
    o.lights = false;
    o.scene = [lights](RpWorld* world, RwCamera*, RpClump*) {
      spyOn({"G3_GenericPER", "G3_BFGenericPER"});
      for (int i = 0; i < lights; ++i) {
        RpLight* l = RpLightCreate(rpLIGHTDIRECTIONAL);
        const RwRGBAReal colour{0.05f, 0.05f, 0.05f, 1.0f};
        RpLightSetColor(l, &colour);
        RpLightSetFrame(l, RwFrameCreate());
        RpWorldAddLight(world, l);
      }
    };
    const view::Result r = view::render(o);
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(gSpy.seen);
    return gSpy;
  };
  // The directional records {colour, type 1} {direction} from 980, and where the zero quadword is.
  auto records = [](const Spy& s, u32* end) {
    u32 n = 0, a = 980;
    while (a < 1024 && s.at(a, 3) == 1) ++n, a += 2;
    *end = a;
    return n;
  };
  const Spy one = run(1), many = run(20);
  ASSERT_TRUE(one.seen && many.seen);
  u32 end = 0;
  EXPECT_EQ(records(one, &end), 1u);
  EXPECT_EQ(end, 982u);
  // Four matrix rows and thirteen lights of two quadwords: 30 of the 31.
  EXPECT_EQ(records(many, &end), 13u);
  EXPECT_EQ(end, 1006u);
  for (u32 w = 0; w < 4; ++w) EXPECT_EQ(many.at(end, w), 0u);
  for (u32 qw = 0x3F0; qw < 0x400; ++qw)
    for (u32 w = 0; w < 4; ++w) EXPECT_EQ(many.at(qw, w), one.at(qw, w)) << std::hex << qw << " " << w;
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

// ---------------------------------------------------------------- delta morph

// The unit square as a triangle list (indices 0 1 2, 2 1 3) with three targets: the first moves
// vertices 2 and 3, the second turns vertex 0's normal (by `turnBy`), the third moves every vertex.
rwwrite::Clump morphedSquare(std::vector<float> turnBy = {1, 0, -1}) {
  const rwwrite::Mesh m = unitSquareMesh();
  rwwrite::Geometry g = rwwrite::geometryOf(m, {rwwrite::colour(255, 255, 255)});
  g.storeMeshes = true;
  rwwrite::DMorphTarget lift;
  lift.flags = 0x2;
  lift.runs = {0x02, 0x82};
  lift.deltas = 2;
  lift.positions = {0, 0, 1, 0.5f, 0, 2};
  rwwrite::DMorphTarget turn;
  turn.flags = 0x10;
  turn.runs = {0x81, 0x03};
  turn.deltas = 1;
  turn.normals = turnBy;
  rwwrite::DMorphTarget faint;
  faint.flags = 0x2;
  faint.runs = {0x84};
  faint.deltas = 4;
  faint.positions = std::vector<float>(12, 1.0f);
  return rwwrite::dmorphClump(g, {lift, turn, faint});
}

struct TargetStart {
  u32 top;
  u32 weight[4];
  std::vector<u32> deltas;
};
std::vector<TargetStart> gTargetStarts;

u32 targetSpy(Vu1Run& run) {
  TargetStart t{run.top, {}, {}};
  vu1_load(run.top - 1, t.weight);
  const u32* mem = reinterpret_cast<const u32*>(vu1_data_mem());
  t.deltas.assign(mem + 4 * run.top, mem + 4 * (run.top + 4 * run.itop));
  gTargetStarts.push_back(t);
  return 0;
}

TEST(Pipes3DVU1Words, DeltaMorphBlocksAndWeights) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(morphedSquare());
  o.attach = view::attachAnimPlugins;
  o.lights = false;
  // Weights held still: 0.5, -0.25 and 0.0005 (too light to send).
  std::vector<uint8_t> still = rwwrite::dmorphAnimationFile({{{0.5f, 0.5f, 1.0f, -1}}, {{-0.25f, -0.25f, 1.0f, -1}},
                                                             {{0.0005f, 0.0005f, 1.0f, -1}}});
  std::vector<u32> block;
  u32 blockAt = 0;
  std::string poseError = "not posed";
  RpClump* seen = nullptr;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) {
    seen = clump;
    view::Posed posed;
    poseError = view::pose(clump, still, 0.0f, &posed);
    spyOn({"G3_DMorphPER", "G3_BFDMorphPER"});
    gTargetStarts.clear();
    vu1_register_program("MTC_DMorphPN", targetSpy);
  };
  o.draw = [&](RwCamera*) {
    firstMeshEntry(atomicOf(seen), &blockAt, &block);
    ASSERT_FALSE(block.empty());
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(poseError, "");
  ASSERT_FALSE(block.empty());
  auto words = [&](u32 address, size_t n) {
    const size_t i = (address - blockAt) / 4;
    return i + n <= block.size() ? std::vector<u32>(block.begin() + long(i), block.begin() + long(i + n))
                                 : std::vector<u32>{};
  };
  // The header after the standard one: three targets, the positions-and-normals routine (the union
  // of the targets' flags), one batch of at most a list's 42 vertices.
  PDSDMorphHeader header;
  std::memcpy(&header, &block[sizeof(rwPS2AllResEntryHeader) / 4], sizeof header);
  EXPECT_EQ(header.numTargets, 3u);
  EXPECT_EQ(header.routine, MTC_DMorphPN.chunk);
  EXPECT_EQ(header.numBatches, 1u);
  EXPECT_EQ(header.batchSize, 42u);
  std::vector<u32> table = words(header.targetTable, 9);
  ASSERT_EQ(table.size(), 9u);

  const u32 order[6] = {0, 1, 2, 2, 1, 3};
  const float pos[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const u32 rgba[4] = {0xFF1E140Au, 0xFF3C3228u, 0xFF5A5046u, 0xFF786E64u};
  // The base block: a ref tag of 13 quadwords (20 bytes of codes, four UNPACKs, 6 x 28 bytes),
  // BASE 0, OFFSET 0, ITOP 6, STMOD 0, STCYCL 4/1, then positions (V3-32), coordinates (V2-32),
  // colours (V4-8 unsigned) and normals (V4-8) at cluster addresses 0-3 from TOPS.
  std::vector<u32> tag = words(header.baseTags, 4);
  ASSERT_EQ(tag.size(), 4u);
  EXPECT_EQ(tag[0], 0x3000000Du);
  EXPECT_EQ(tag[2], tag[1]);
  EXPECT_EQ(tag[3], 0u);
  std::vector<u32> want = {0x03000000u, 0x02000000u, 0x04000006u, 0x05000000u, 0x01000104u, 0x68068000u};
  for (u32 v : order)
    for (float f : pos[v]) want.push_back(bitsOf(f));
  want.push_back(0x64068001u);
  for (u32 v : order)
    for (float f : uv[v]) want.push_back(bitsOf(f));
  want.push_back(0x6E06C002u);
  for (u32 v : order) want.push_back(rgba[v]);
  want.push_back(0x6E068003u);
  for (int k = 0; k < 6; ++k) want.push_back(0x007F0000u);
  want.push_back(0);
  EXPECT_EQ(words(tag[1], 52), want);

  // Each target's block: ITOP, STMOD, STCYCL, then the routine's clusters, positions and normals,
  // zero where the target leaves a vertex or a cluster alone; 8 quadwords.
  auto targetBlock = [&](u32 t) {
    std::vector<u32> ttag = words(table[3 * t + 2], 4);
    EXPECT_EQ(table[3 * t], 1u);
    EXPECT_EQ(ttag.size(), 4u);
    if (ttag.size() != 4) return std::vector<u32>{};
    EXPECT_EQ(ttag[0], 0x30000008u) << t;
    return words(ttag[1], 32);
  };
  auto targetWant = [&](const float (*d)[3], u32 normal0) {
    std::vector<u32> w = {0x04000006u, 0x05000000u, 0x01000104u, 0x68068000u};
    for (u32 v : order)
      for (int j = 0; j < 3; ++j) w.push_back(d ? bitsOf(d[v][j]) : 0u);
    w.push_back(0x6E068001u);
    for (u32 v : order) w.push_back(v == 0 ? normal0 : 0u);
    w.insert(w.end(), {0, 0, 0});
    return w;
  };
  const float lift[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0.5f, 0, 2}};
  EXPECT_EQ(targetBlock(0), targetWant(lift, 0));
  EXPECT_EQ(targetBlock(1), targetWant(nullptr, 0x0081007Fu));  // (1, 0, -1) x 127 as bytes

  // In VU1: the two targets that weigh anything, their deltas from 619 and then 796 with their
  // weight in front; the third (0.0005) is not sent.
  ASSERT_EQ(gTargetStarts.size(), 2u);
  EXPECT_EQ(gTargetStarts[0].top, 619u);
  EXPECT_EQ(gTargetStarts[0].weight[0], bitsOf(0.5f));
  EXPECT_EQ(gTargetStarts[0].weight[1], 0u);
  EXPECT_EQ(gTargetStarts[1].top, 796u);
  EXPECT_EQ(gTargetStarts[1].weight[0], bitsOf(-0.25f));
  for (u32 k = 0; k < 6; ++k)
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(gTargetStarts[0].deltas[16 * k + j], bitsOf(lift[order[k]][j])) << k;
  EXPECT_EQ(std::vector<u32>(gTargetStarts[1].deltas.begin() + 4, gTargetStarts[1].deltas.begin() + 8),
            (std::vector<u32>{0x7Fu, 0u, 0xFFFFFF81u, 0u}));
  // The main program finds the base batch at 0, positions then coordinates, colours and normals.
  ASSERT_TRUE(gSpy.seen);
  EXPECT_EQ(gSpy.top, 0u);
  EXPECT_EQ(gSpy.itop, 6u);
  for (u32 k = 0; k < 6; ++k) {
    for (u32 j = 0; j < 3; ++j) EXPECT_EQ(gSpy.at(4 * k, j), bitsOf(pos[order[k]][j])) << k;
    EXPECT_EQ(gSpy.at(4 * k + 2, 0), rgba[order[k]] & 0xFF) << k;
    EXPECT_EQ(gSpy.at(4 * k + 3, 2), 127u) << k;
  }
}

// The words a delta-morph mesh is instanced into, read at `draw` time.
struct DMorphBlock {
  std::vector<u32> words;
  u32 at = 0;
  std::vector<u32> read(u32 address, size_t n) const {
    const size_t i = (address - at) / 4;
    return i + n <= words.size() ? std::vector<u32>(words.begin() + long(i), words.begin() + long(i + n))
                                 : std::vector<u32>{};
  }
};

// A target's normal component a file holds as not-a-number or infinite packs to a byte as the clamp
// gives it: 0 for not-a-number, the ends of the range for the infinities.
TEST(Pipes3DVU1Words, DeltaMorphNormalsOutsideTheUnitRangePackToBytes) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float x;
    u32 word;  // vertex 0's turned normal: x, 0, -127 as bytes
  } cases[] = {{nan, 0x00810000u}, {-nan, 0x00810000u}, {inf, 0x0081007Fu}, {-inf, 0x00810081u}};
  for (const auto& c : cases) {
    view::Options o;
    o.bytes = rwwrite::clumpFile(morphedSquare({c.x, 0, -1}));
    o.attach = view::attachAnimPlugins;
    o.lights = false;
    RpClump* seen = nullptr;
    DMorphBlock block;
    o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) { seen = clump; };
    o.draw = [&](RwCamera*) {
      firstMeshEntry(atomicOf(seen), &block.at, &block.words);
      ASSERT_FALSE(block.words.empty());
    };
    view::Result r = view::render(o);
    ASSERT_EQ(r.error, "") << c.x;
    ASSERT_FALSE(block.words.empty()) << c.x;
    PDSDMorphHeader header;
    std::memcpy(&header, &block.words[sizeof(rwPS2AllResEntryHeader) / 4], sizeof header);
    const std::vector<u32> table = block.read(header.targetTable, 9);
    ASSERT_EQ(table.size(), 9u) << c.x;
    const std::vector<u32> tag = block.read(table[3 * 1 + 2], 4);
    ASSERT_EQ(tag.size(), 4u) << c.x;
    // After the codes and six vertices' positions, the normals' UNPACK and vertex 0's normal.
    const std::vector<u32> normals = block.read(tag[1] + 4 * (4 + 18), 2);
    ASSERT_EQ(normals.size(), 2u) << c.x;
    EXPECT_EQ(normals[0], 0x6E068001u) << c.x;
    EXPECT_EQ(normals[1], c.word) << c.x;
  }
}

// A list of 60000 triangles (all one, of the square's four vertices) under 1842 moving targets:
// their blocks of deltas for 180000 vertices come to just over 4 GB, which in 32 bits would read as
// an entry of under 5 MB. The mesh is not instanced.
TEST(Pipes3DVU1Words, DeltaMorphDataBeyondThirtyTwoBitsDrawsNothing) {
  const rwwrite::Mesh m = unitSquareMesh();
  rwwrite::Geometry g = rwwrite::geometryOf(m, {rwwrite::colour(255, 255, 255)});
  g.format &= ~0x01u;  // a list: three vertices a triangle
  g.storeMeshes = true;
  g.triangles.assign(60000, rwwrite::Triangle{0, 1, 2, 0});
  rwwrite::DMorphTarget still;
  still.flags = 0x2;
  view::Options o;
  o.bytes = rwwrite::clumpFile(rwwrite::dmorphClump(g, std::vector<rwwrite::DMorphTarget>(1842, still)));
  o.attach = view::attachAnimPlugins;
  o.lights = false;
  RpClump* seen = nullptr;
  bool drawn = false, instanced = true;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) { seen = clump; };
  o.draw = [&](RwCamera*) {
    drawn = true;
    RpAtomic* at = atomicOf(seen);
    ASSERT_NE(at, nullptr);
    rwPS2AllMeshCache* cache = *rpGeometryMeshCacheWord(at->geometry);
    instanced = cache && cache->meshes[0];
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(instanced);
}

TEST(Pipes3DVU1Words, DeltaMorphRunLengthIndex) {
  // Runs of 3 untouched, 2 changed, 5 untouched: vertices 3 and 4 have slots 0 and 1.
  RwUInt8 runs[3] = {0x03, 0x82, 0x05};
  RpDMorphTarget t{};
  t.runData = runs;
  t.runDataSize = 3;
  for (RwUInt32 v = 0; v < 12; ++v) {
    RwInt32 slot = -1;
    const RwBool has = _rpPDS_G3_DMorph_UnrleIndex(&t, v, &slot);
    EXPECT_EQ(has, v == 3 || v == 4) << v;
    if (has) {
      EXPECT_EQ(slot, RwInt32(v - 3)) << v;
    }
  }
  RwInt32 slot = -1;
  EXPECT_TRUE(_rpPDS_G3_DMorph_UnrleIndex(nullptr, 7, &slot));
  EXPECT_EQ(slot, 7);
}

// ---------------------------------------------------------------- material effects

// The square without its skin, textured with the sample true-colour texture, unlit.
view::Options texturedSquare() {
  view::Options o;
  rwwrite::Clump c = skinnedSquare();
  c.geometries[0].ext.clear();
  c.geometries[0].format |= 0x04;
  c.geometries[0].texCoords = {{0, 0, 1, 0, 0, 1, 1, 1}};
  c.geometries[0].materials[0].texture = "smp32";
  o.bytes = rwwrite::clumpFile(c);
  o.txdBytes = texdict::dictionary(texdict::sampleTextures());
  o.attach = view::attachAnimPlugins;
  o.lights = false;
  return o;
}

const std::array<u32, 4> kADTag2 = {0x00008002u, 0x10000000u, 0xEu, 0u};

std::array<u32, 4> spiedQW(u32 a) { return {gSpy.at(a, 0), gSpy.at(a, 1), gSpy.at(a, 2), gSpy.at(a, 3)}; }

void expectRowsOrthonormal(u32 first) {
  for (u32 row = first; row < first + 3; ++row) {
    const float x = gSpy.real(row, 0), y = gSpy.real(row, 1), z = gSpy.real(row, 2);
    EXPECT_NEAR(x * x + y * y + z * z, 1.0f, 1e-5f) << row;
  }
}

TEST(Pipes3DVU1Words, EnvironmentMapBlockFrom956) {
  view::Options o = texturedSquare();
  u64 baseTex0 = 0, envTex0 = 0;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) {
    spyOn({"G3_GemGenericPER", "G3_GemBFGenericPER"});
    RwTexture* env = RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "smp8");
    ASSERT_NE(env, nullptr);
    struct Setup {
      RwTexture* env;
    } setup{env};
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void* d) {
          RpMaterial* m = a->geometry->matList.materials[0];
          RpMatFXMaterialSetEffects(m, rpMATFXEFFECTENVMAP);
          RpMatFXMaterialSetEnvMapTexture(m, static_cast<Setup*>(d)->env);
          RpMatFXMaterialSetEnvMapCoefficient(m, 0.75f);
          RpMatFXAtomicEnableEffects(a);
          return a;
        },
        &setup);
  };
  // Where the textures lie in GS memory once they are resident.
  o.draw = [&](RwCamera*) {
    RwUInt32 hi = 0, lo = 0;
    RpSkyTexGetTex0(RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "smp8")->raster, &hi, &lo);
    envTex0 = u64(lo) | u64(hi) << 32;
    RpSkyTexGetTex0(RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "smp32")->raster, &hi, &lo);
    baseTex0 = u64(lo) | u64(hi) << 32;
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(gSpy.seen);
  auto qw = spiedQW;
  auto reg = [](u64 v, u32 r) { return std::array<u32, 4>{u32(v), u32(v >> 32), r, 0}; };
  // Two register packets of two A+D writes: before the environment pass FOGCOL (the slot's image,
  // 0: the pass fades to adding nothing) and TEX0_2; after it FOGCOL and TEX0_1 again.
  const std::array<u32, 4> adTag2 = kADTag2;
  EXPECT_EQ(qw(956), adTag2);
  EXPECT_EQ(qw(957), reg(0, GS_FOGCOL));
  EXPECT_EQ(qw(958), reg(envTex0, GS_TEX0_2));
  EXPECT_EQ(qw(959), adTag2);
  EXPECT_EQ(qw(960)[2], u32(GS_FOGCOL));
  EXPECT_EQ(qw(961), reg(baseTex0, GS_TEX0_1));
  // The pass tag: PRE, PRIM = the list's triangles | Gouraud, textured, blended, context 2; three
  // registers ST, RGBAQ, XYZF2.
  EXPECT_EQ(qw(962), (std::array<u32, 4>{0, 1u << 14 | (0x3u | 0x258u) << 15 | 3u << 28, 0x412u, 0}));
  // The environment frame's rows (the camera's: orthonormal), the coefficient, the parameters.
  expectRowsOrthonormal(963);
  EXPECT_EQ(gSpy.real(965, 3), 0.75f);
  EXPECT_EQ(qw(966), (std::array<u32, 4>{bitsOf(1.0f), bitsOf(1.0f), bitsOf(0.5f), bitsOf(0.5f)}));
}

// ---------------------------------------------------------------- bump map

TEST(Pipes3DVU1Words, BumpMapBlockFrom956) {
  view::Options o = texturedSquare();
  float k = 0.0f;
  o.scene = [&](RpWorld*, RwCamera* camera, RpClump* clump) {
    spyOn({"G3_EmbGenericPER", "G3_EmbBFGenericPER"});
    // A camera from 1 to 100: the bump's depth scale is 1/99.
    RwCameraSetNearClipPlane(camera, 1.0f);
    RwCameraSetFarClipPlane(camera, 100.0f);
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void* d) {
          RpMaterial* m = a->geometry->matList.materials[0];
          RpMatFXMaterialSetEffects(m, rpMATFXEFFECTBUMPMAP);
          RpMatFXMaterialSetBumpMapTexture(m, RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "smp8"));
          RpMatFXMaterialSetBumpMapCoefficient(m, 1.5f);
          RpMatFXAtomicEnableEffects(a);
          const MatFXBumpMapData& b = rpMatFXMaterialGetData(m)->data[0].data.bumpMap;
          *static_cast<float*>(d) = b.coef * b.invBumpWidth;
          return a;
        },
        &k);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(gSpy.seen);
  ASSERT_NE(k, 0.0f);
  auto qw = spiedQW;
  EXPECT_EQ(qw(956), (std::array<u32, 4>{bitsOf(k), 0u, bitsOf(1.0f / 99.0f), bitsOf(100.0f)}));
  // The two passes' register packets: ALPHA_1 (0 - Cs) x As + Cs, then Cs x As + Cd, each with
  // TEST_1 keeping only the depth test.
  const std::array<u32, 4> adTag2 = kADTag2;
  EXPECT_EQ(qw(957), adTag2);
  EXPECT_EQ(qw(958), (std::array<u32, 4>{0x02u, 0x80u, u32(GS_ALPHA_1), 0u}));
  EXPECT_EQ(qw(959)[0] & ~0x70000u, 0u);
  EXPECT_EQ(qw(959)[2], u32(GS_TEST_1));
  EXPECT_EQ(qw(960), adTag2);
  EXPECT_EQ(qw(961), (std::array<u32, 4>{0x48u, 0x80u, u32(GS_ALPHA_1), 0u}));
  EXPECT_EQ(qw(962), qw(959));
  expectRowsOrthonormal(963);
}

}  // namespace

// Geometry deformers: skins, morph interpolators and delta morphs, read from clumps.
#include <limits>

#include "plugins/anim_fixture.h"

namespace {

// Copies the float's bytes into an integer, so a test can read the bone slot packed into a
// weight's low ten bits and compare weights bit for bit, where a float comparison would need a
// tolerance.
RwUInt32 Bits(RwReal r) {
  RwUInt32 u;
  std::memcpy(&u, &r, 4);
  return u;
}

// A clump of one atomic whose geometry has `vertices` vertices on a line (prelit and textured when
// asked) and `targets` morph targets, carrying the given geometry and atomic sub-chunks.
struct TestClump {
  // All three stay NULL when the clump is refused, which the corrupt-chunk tests look for. The
  // atomic and geometry are borrowed from the clump and must not be used after it is destroyed.
  RpClump* clump = nullptr;
  RpAtomic* atomic = nullptr;
  RpGeometry* geometry = nullptr;
  // Writes a clump file in memory and reads it back through the engine, so the sub-chunks pass
  // through the plugins' own stream readers. Vertex v of morph target t lies at (v, t, 0), which
  // gives a geometry deformer a known place to start from.
  TestClump(int vertices, const std::vector<uint8_t>& geomExt, const std::vector<uint8_t>& atomicExt = {},
            int targets = 1, uint32_t format = 0x02) {
    rwwrite::Clump c;
    rwwrite::Geometry g;
    g.format = format;
    g.numVertices = vertices;
    g.morphTargets.clear();
    for (int t = 0; t < targets; ++t) {
      rwwrite::MorphTarget mt;
      for (int v = 0; v < vertices; ++v) mt.positions.insert(mt.positions.end(), {float(v), float(t), 0});
      g.morphTargets.push_back(mt);
    }
    // Each colour channel starts at 100, leaving room for a delta to move it either way within a
    // byte; the delta morph tests count from this value.
    if (format & 0x08) g.prelit.assign(size_t(vertices) * 4, 100);
    if (format & 0x04) g.texCoords.push_back(std::vector<float>(size_t(vertices) * 2, 0.5f));
    g.ext = geomExt;
    c.geometries.push_back(g);
    rwwrite::Atomic a;
    a.ext = atomicExt;
    c.atomics.push_back(a);
    const std::vector<uint8_t> bytes = rwwrite::clumpFile(c);
    MemStream s(bytes);
    if (!RwStreamFindChunk(s.s, rwID_CLUMP, nullptr, nullptr)) return;
    clump = RpClumpStreamRead(s.s);
    if (!clump) return;
    atomic = rwLLLinkGetData(rwLinkListGetFirstLLLink(&clump->atomicList), RpAtomic, inClumpLink);
    geometry = atomic->geometry;
  }
  // Frees only the clump. Hierarchies and animations a test creates are its own to destroy, and it
  // detaches them from the atomic first because the clump lives until the end of the scope.
  ~TestClump() {
    if (clump) RpClumpDestroy(clump);
  }
};

// A template rather than a function pointer as in SubChunk, because several callers pass lambdas
// that capture the skin or target list to write.
template <typename F>
std::vector<uint8_t> Chunk(F write) {
  rwwrite::ChunkWriter w;
  write(w);
  return w.bytes();
}


// Four rows of four floats, with the position in the last row, so x lands in element 12 and is
// read back as pos.x.
std::array<float, 16> Translation(float x) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 0}; }

// Bone 5 is listed before bone 1, so a reader that sorted the used bones would show. Vertex 0
// hangs wholly on bone 5; vertex 1 is shared half and half by bones 1 and 5. Matrix b is shifted
// by b along x, which tells the matrices apart.
rwwrite::Skin TwoVertexSkin() {
  rwwrite::Skin s;
  s.bones = 6;
  s.usedBones = {5, 1};
  s.maxWeights = 2;
  s.indices = {{5, 0, 0, 0}, {1, 5, 0, 0}};
  s.weights = {{1.0f, 0, 0, 0}, {0.5f, 0.5f, 0, 0}};
  for (int b = 0; b < 6; ++b) s.matrices.push_back(Translation(float(b)));
  return s;
}

class DeformTest : public AnimTest {};

// ---------------------------------------------------------------- skins

TEST_F(DeformTest, SkinWeightsCarryTheirBoneSlots) {
  TestClump c(2, Chunk([](auto& w) { rwwrite::skinGeometryExtension(w, TwoVertexSkin()); }));
  ASSERT_NE(c.geometry, nullptr);
  RpSkin* s = RpSkinGeometryGetSkin(c.geometry);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->numBones, 6);
  EXPECT_EQ(s->numBoneIds, 2);
  EXPECT_EQ(s->maxNumWeightsForVertex, 2);
  EXPECT_EQ(Bits(s->vertexBoneWeights[0].w0) & 0x3FF, 24u);  // (5 + 1) * 4
  // An unused weight must stay exactly zero, with no slot in its low bits; otherwise it could no
  // longer be told from a weight in use.
  EXPECT_EQ(Bits(s->vertexBoneWeights[0].w1), 0u);
  // Bone 1 gives (1 + 1) * 4 = 8.
  EXPECT_EQ(Bits(s->vertexBoneWeights[1].w0) & 0x3FF, 8u);
  EXPECT_EQ(Bits(s->vertexBoneWeights[1].w1) & 0x3FF, 24u);
  // The slot takes the place of the lowest mantissa bits: 24 there adds 24 * 2^-24 to 0.5, about
  // 0.0000014, hence a tolerance and not an exact match.
  EXPECT_NEAR(s->vertexBoneWeights[1].w1, 0.5f, 1e-4f);
  EXPECT_EQ(s->numVertsOneWeight, 1);
  EXPECT_EQ(s->numVertsTwoWeights, 1);
  // The matrices must start on a 16-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(RpSkinGetSkinToBoneMatrices(s)) & 15, 0u);
  EXPECT_FLOAT_EQ(RpSkinGetSkinToBoneMatrices(s)[3].pos.x, 3.0f);
  // One byte per bone index, the first in the lowest byte: 1, then 5, gives 0x0501.
  EXPECT_EQ(s->vertexBoneIndices[1], 0x0501u);

  // Written and read again: the same record.
  std::vector<uint8_t> again = WrittenSubChunk(&geometryTKList, c.geometry, rwID_SKINPLUGIN);
  TestClump d(2, again);
  ASSERT_NE(d.geometry, nullptr);
  RpSkin* t = RpSkinGeometryGetSkin(d.geometry);
  // Compared as bits, so the packed slot has to survive the round trip as well as the weight.
  EXPECT_EQ(Bits(t->vertexBoneWeights[1].w1), Bits(s->vertexBoneWeights[1].w1));
  EXPECT_EQ(std::memcmp(t->boneIds, s->boneIds, 2), 0);
  EXPECT_EQ(WrittenSubChunk(&geometryTKList, d.geometry, rwID_SKINPLUGIN), again);
}

TEST_F(DeformTest, SplitDataRemapsTheSlots) {
  rwwrite::Skin s = TwoVertexSkin();
  s.meshes = 1, s.runs = 1, s.boneLimit = 64;
  // The first six values give each bone its slot: bone 1 goes to 1 and bone 5 to 2. The weight of
  // vertex 0 therefore carries (2 + 1) * 4 = 12 instead of the 24 it has without split data.
  s.remap = {0, 1, 0, 0, 0, 2, /*mesh*/ 0, 1, /*run*/ 5, 1};
  TestClump c(2, Chunk([&](auto& w) { rwwrite::skinGeometryExtension(w, s); }));
  ASSERT_NE(c.geometry, nullptr);
  RpSkin* k = RpSkinGeometryGetSkin(c.geometry);
  EXPECT_EQ(k->numMeshes, 1);
  EXPECT_EQ(k->meshBoneRLE[0], 5);
  EXPECT_EQ(Bits(k->vertexBoneWeights[0].w0) & 0x3FF, 12u);  // bone 5 in slot 2
}

// With no weight count and no bone list in the chunk, both have to come from the vertices. The
// expected list is 5, 1: the order in which weighted bones first appear, with 5 entered once. Bone
// 0 stays out, as it is named only beside zero weights.
TEST_F(DeformTest, TheOlderSkinLayoutDerivesWeightsAndBones) {
  rwwrite::Skin s = TwoVertexSkin();
  s.maxWeights = 0;
  s.usedBones.clear();
  TestClump c(2, Chunk([&](auto& w) { rwwrite::skinGeometryExtension(w, s); }));
  ASSERT_NE(c.geometry, nullptr);
  RpSkin* k = RpSkinGeometryGetSkin(c.geometry);
  EXPECT_EQ(k->maxNumWeightsForVertex, 2);
  ASSERT_EQ(k->numBoneIds, 2);
  EXPECT_EQ(k->boneIds[0], 5);
  EXPECT_EQ(k->boneIds[1], 1);
  EXPECT_EQ(k->numMeshes, 0);
}

TEST_F(DeformTest, AnAtomicSkinChunkOnASkinnedGeometryIsPassedOver) {
  std::vector<uint8_t> atomicExt = Chunk([](auto& w) {
    w.begin(0x116).i32(6).i32(0);  // an older atomic skin: bone count, then data
    for (int i = 0; i < 40; ++i) w.u32(0xDEADBEEF);
    w.end();
    // Placed after the skin chunk on purpose: the effects are found only if the reader leaves the
    // stream exactly at the end of the chunk it passes over.
    rwwrite::matfxObjectExtension(w);
  });
  TestClump c(2, Chunk([](auto& w) { rwwrite::skinGeometryExtension(w, TwoVertexSkin()); }), atomicExt);
  ASSERT_NE(c.atomic, nullptr);
  EXPECT_TRUE(RpMatFXAtomicQueryEffects(c.atomic));
  EXPECT_EQ(RpSkinGeometryGetSkin(c.geometry)->numBoneIds, 2);
  RpHAnimHierarchy* h = RpHAnimHierarchyCreate(6, nullptr, nullptr, 0, rpHANIMSTDKEYFRAMESIZE);
  RpSkinAtomicSetHAnimHierarchy(c.atomic, h);
  EXPECT_EQ(RpSkinAtomicGetHAnimHierarchy(c.atomic), h);
  // Detached before the hierarchy is destroyed, since the atomic outlives it and would otherwise
  // keep a dangling pointer.
  RpSkinAtomicSetHAnimHierarchy(c.atomic, nullptr);
  RpHAnimHierarchyDestroy(h);
}

TEST_F(DeformTest, ACorruptSkinChunkFailsTheClump) {
  rwwrite::Skin outOfRange = TwoVertexSkin();
  outOfRange.indices[1] = {1, 9, 0, 0};  // bone 9 of 6, with weight
  std::vector<std::vector<uint8_t>> bad = {Chunk([&](auto& w) { rwwrite::skinGeometryExtension(w, outOfRange); })};
  std::vector<uint8_t> good = Chunk([](auto& w) { rwwrite::skinGeometryExtension(w, TwoVertexSkin()); });
  // Starts just past the 12-byte header and the first word. A step of 13 moves the cut by one byte
  // within a word each time (16, 29, 42, 55), so values are split as well as left out.
  for (size_t cut = 16; cut < good.size(); cut += 13) {
    std::vector<uint8_t> b(good.begin(), good.begin() + long(cut));
    uint32_t len = uint32_t(b.size() - 12);
    // Writes the shortened length into the header, lowest byte first, so the chunk agrees with its
    // size and the shortage shows up only inside the skin reader. A cut at 16 gives a length of 4.
    for (int i = 0; i < 4; ++i) b[4 + size_t(i)] = uint8_t(len >> (8 * i));
    bad.push_back(b);
  }
  for (const auto& ext : bad) {
    TestClump c(2, ext);
    EXPECT_EQ(c.clump, nullptr);
    // Clears the error the refusal left, so it does not carry over into the next case.
    TakeError();
  }
}

// ---------------------------------------------------------------- morph interpolators

std::vector<uint8_t> MorphExt(const std::vector<rwwrite::MorphInterp>& in) {
  return Chunk([&](auto& w) { rwwrite::morphGeometryExtension(w, in); });
}

TEST_F(DeformTest, MorphTimeRunsThroughTheSequenceAndLoops) {
  // After the leading 0, each entry gives the start target, end target, time and next
  // interpolator. The three run 0 to 1, 1 to 2 and 2 to 0, with times 1, 2 and 1.
  TestClump c(2, MorphExt({{0, 0, 1, 1.0f, 1}, {0, 1, 2, 2.0f, 2}, {0, 2, 0, 1.0f, 0}}), {}, 3);
  ASSERT_NE(c.atomic, nullptr);
  EXPECT_EQ(RpMorphAtomicGetCurrentInterpolator(c.atomic), -1);  // never bound
  // Interpolator 0 uses up 1.0 of the 2.5, leaving 1.5 inside interpolator 1, whose time of 2
  // gives the reciprocal 0.5.
  RpMorphAtomicAddTime(c.atomic, 2.5f);
  EXPECT_EQ(RpMorphAtomicGetCurrentInterpolator(c.atomic), 1);
  EXPECT_FLOAT_EQ(c.atomic->interpolator.position, 1.5f);
  EXPECT_EQ(c.atomic->interpolator.startMorphTarget, 1);
  EXPECT_EQ(c.atomic->interpolator.endMorphTarget, 2);
  EXPECT_FLOAT_EQ(c.atomic->interpolator.recipTime, 0.5f);
  EXPECT_EQ(c.atomic->interpolator.flags & 3, 3);
  // 1.5 + 2.0 = 3.5; taking off 2 for interpolator 1 and 1 for interpolator 2 leaves 0.5 in
  // interpolator 0.
  RpMorphAtomicAddTime(c.atomic, 2.0f);
  EXPECT_EQ(RpMorphAtomicGetCurrentInterpolator(c.atomic), 0);
  EXPECT_FLOAT_EQ(c.atomic->interpolator.position, 0.5f);
  RpMorphAtomicAddTime(c.atomic, 0.5f);  // exactly its time: it stays
  EXPECT_EQ(RpMorphAtomicGetCurrentInterpolator(c.atomic), 0);
  EXPECT_FLOAT_EQ(c.atomic->interpolator.position, 1.0f);
  EXPECT_EQ(WrittenSubChunk(&geometryTKList, c.geometry, rwID_MORPHPLUGIN), MorphExt({{0, 0, 1, 1.0f, 1}, {0, 1, 2, 2.0f, 2}, {0, 2, 0, 1.0f, 0}}));

  RpMorphAtomicSetCurrentInterpolator(c.atomic, 2);
  EXPECT_FLOAT_EQ(c.atomic->interpolator.position, 0.0f);
  // Sets the time within the current interpolator, not along the whole sequence: the start target
  // is still 2.
  RpMorphAtomicSetTime(c.atomic, 0.25f);
  EXPECT_FLOAT_EQ(c.atomic->interpolator.position, 0.25f);
  EXPECT_EQ(c.atomic->interpolator.startMorphTarget, 2);
}

TEST_F(DeformTest, MorphSequencesTheGameSetsUpWrapToTheFirst) {
  TestClump c(2, {}, {}, 2);
  ASSERT_NE(c.atomic, nullptr);
  RpMorphAtomicAddTime(c.atomic, 1.0f);  // no interpolators: nothing happens
  EXPECT_EQ(RpMorphAtomicGetCurrentInterpolator(c.atomic), -1);
  ASSERT_TRUE(RpMorphGeometryCreateInterpolators(c.geometry, 2));
  RpMorphGeometrySetInterpolator(c.geometry, 0, 0, 1, 1.0f);
  RpMorphGeometrySetInterpolator(c.geometry, 1, 1, 0, 1.0f);
  // Two whole interpolators take 2.0, leaving 0.25 in the first. No next interpolator was given
  // here, so the order and the wrap come from the defaults.
  RpMorphAtomicAddTime(c.atomic, 2.25f);
  EXPECT_EQ(RpMorphAtomicGetCurrentInterpolator(c.atomic), 0);
  EXPECT_FLOAT_EQ(c.atomic->interpolator.position, 0.25f);
  // A sequence of zero times ends the step instead of turning for ever.
  RpMorphGeometrySetInterpolator(c.geometry, 0, 0, 1, 0.0f);
  RpMorphGeometrySetInterpolator(c.geometry, 1, 1, 0, 0.0f);
  EXPECT_EQ(RpMorphAtomicAddTime(c.atomic, 1.0f), c.atomic);
}

TEST_F(DeformTest, ACorruptMorphChunkFailsTheClump) {
  // The first names morph target 5 of two; the second names interpolator 7 as next in a list of
  // one.
  for (const auto& ext : {MorphExt({{0, 0, 5, 1.0f, 0}}), MorphExt({{0, 0, 1, 1.0f, 7}})}) {
    TestClump c(2, ext, {}, 2);
    EXPECT_EQ(c.clump, nullptr);
    TakeError();
  }
  std::vector<uint8_t> big = MorphExt({{0, 0, 1, 1.0f, 0}});
  // The first word of the chunk's body becomes 0x0FFFFFFF while the length in the header stays
  // small, so the reader has to refuse it rather than act on it.
  big[12] = 0xFF, big[13] = 0xFF, big[14] = 0xFF, big[15] = 0x0F;
  TestClump c(2, big, {}, 2);
  EXPECT_EQ(c.clump, nullptr);
  TakeError();
}

// ---------------------------------------------------------------- delta morphs

rwwrite::DMorphTarget ColourTarget() {
  rwwrite::DMorphTarget t;
  t.name = "glow";
  t.flags = 0x2 | 0x8;
  // A byte below 0x80 passes over that many vertices; with the high bit set, the low bits count
  // vertices that take deltas. So 3 are skipped and 2 moved: vertices 3 and 4, matching the two
  // deltas below.
  t.runs = {0x03, 0x82};
  t.deltas = 2;
  t.positions = {0, 1, 0, 0, 2, 0};
  // Four channels per delta, so vertices 3 and 4 both gain 100 red and 10 blue at full weight.
  t.colors = {100, 0, 10, 0, 100, 0, 10, 0};
  t.sphere = {0, 0, 0, 5};
  return t;
}

std::vector<uint8_t> DMorphExt(const std::vector<rwwrite::DMorphTarget>& t) {
  return Chunk([&](auto& w) { rwwrite::dmorphGeometryExtension(w, t); });
}

// One inner list per delta target. A frame holds its start weight, end weight, duration and the
// next frame's index, with -1 to stop. The result is NULL when the reader refuses the file;
// otherwise the caller destroys it.
RpDMorphAnimation* ReadDMorphAnim(const std::vector<std::vector<rwwrite::DMorphFrame>>& targets, int32_t version = 0x100) {
  const std::vector<uint8_t> bytes = rwwrite::dmorphAnimationFile(targets, version);
  return ReadChunk<RpDMorphAnimation>(bytes, rwID_DMORPHANIMATION, RpDMorphAnimationStreamRead);
}

TEST_F(DeformTest, DeltaTargetsMoveTheVerticesTheirRunsName) {
  TestClump c(6, DMorphExt({ColourTarget()}), {}, 1, 0x02 | 0x08);
  ASSERT_NE(c.atomic, nullptr);
  ASSERT_EQ(RpDMorphGeometryGetNumDMorphTargets(c.geometry), 1);
  EXPECT_EQ(c.atomic->renderCallBack, DMorphAtomicLinearBuild);
  EXPECT_EQ(WrittenSubChunk(&geometryTKList, c.geometry, rwID_DMORPHPLUGIN), DMorphExt({ColourTarget()}));
  RpDMorphAnimation* a = ReadDMorphAnim({{{0.0f, 1.0f, 1.0f, -1}}});
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(RpDMorphAtomicSetAnimation(c.atomic, a), c.atomic);
  RpDMorphAtomicAddTime(c.atomic, 0.5f);
  EXPECT_FLOAT_EQ(rpDMorphAtomicGetData(c.atomic)->values[0], 0.5f);
  DMorphAtomicLinearBuild(c.atomic);
  // The build changes the geometry's own vertices in place, so this pointer shows the results of
  // both builds.
  const RwV3d* p = c.geometry->morphTarget[0].verts;
  for (int v : {0, 1, 2, 5}) EXPECT_FLOAT_EQ(p[v].y, 0.0f) << v;
  // At weight 0.5, vertex 3 rises by 0.5 * 1 and vertex 4 by 0.5 * 2.
  EXPECT_FLOAT_EQ(p[3].y, 0.5f);
  EXPECT_FLOAT_EQ(p[4].y, 1.0f);
  // 100 + 0.5 * 100 = 150 red, and 100 + 0.5 * 10 = 105 blue.
  EXPECT_EQ(c.geometry->preLitLum[3].red, 150);
  EXPECT_EQ(c.geometry->preLitLum[3].blue, 105);
  EXPECT_EQ(c.geometry->preLitLum[2].red, 100);
  RpDMorphAtomicSetAnimFrameTime(c.atomic, 0, 0.0f);  // back to 0: the deltas come off again
  DMorphAtomicLinearBuild(c.atomic);
  EXPECT_FLOAT_EQ(p[4].y, 0.0f);
  EXPECT_EQ(c.geometry->preLitLum[3].red, 100);
  EXPECT_EQ(c.geometry->preLitLum[3].blue, 100);
  RpDMorphAtomicSetAnimation(c.atomic, nullptr);
  RpDMorphAnimationDestroy(a);
}

// A weight an animation file gives far outside 0..1 (or not a number) moves the prelight colours by
// an amount beyond any integer; the build still takes off what it put on, so a weight of 0 again
// gives the colours back.
TEST_F(DeformTest, DeltaWeightsBeyondTheIntegersComeOffAgain) {
  for (float weight : {3.0e9f, -3.0e9f, 1.0e30f, std::numeric_limits<float>::quiet_NaN()}) {
    TestClump c(6, DMorphExt({ColourTarget()}), {}, 1, 0x02 | 0x08);
    ASSERT_NE(c.atomic, nullptr);
    // A copy, because the builds write over the colours in place.
    const RwRGBA before = c.geometry->preLitLum[3];
    // Equal start and end weights hold the weight constant, so no time has to be added.
    RpDMorphAnimation* far = ReadDMorphAnim({{{weight, weight, 1.0f, -1}}});
    RpDMorphAnimation* rest = ReadDMorphAnim({{{0.0f, 0.0f, 1.0f, -1}}});
    ASSERT_NE(far, nullptr);
    ASSERT_NE(rest, nullptr);
    RpDMorphAtomicSetAnimation(c.atomic, far);
    DMorphAtomicLinearBuild(c.atomic);
    RpDMorphAtomicSetAnimation(c.atomic, rest);
    DMorphAtomicLinearBuild(c.atomic);
    const RwRGBA after = c.geometry->preLitLum[3];
    EXPECT_EQ(after.red, before.red) << weight;
    EXPECT_EQ(after.green, before.green) << weight;
    EXPECT_EQ(after.blue, before.blue) << weight;
    EXPECT_EQ(after.alpha, before.alpha) << weight;
    RpDMorphAtomicSetAnimation(c.atomic, nullptr);
    RpDMorphAnimationDestroy(far);
    RpDMorphAnimationDestroy(rest);
  }
}

// Reached through the callback's untyped data pointer, to count how often an animation loops.
struct Loops {
  int calls = 0;
};
RpAtomic* CountLoops(RpAtomic* a, void* data) {
  ++static_cast<Loops*>(data)->calls;
  return a;
}

TEST_F(DeformTest, DeltaAnimationsChainFramesAndLoop) {
  rwwrite::DMorphTarget t = ColourTarget();
  TestClump c(6, DMorphExt({t, t, t}), {}, 1, 0x02 | 0x08);
  ASSERT_NE(c.atomic, nullptr);
  // Target 0 loops 0 -> 1 -> 0; target 1 stops after one frame; target 2 has no frames.
  RpDMorphAnimation* a = ReadDMorphAnim({{{0.0f, 1.0f, 1.0f, 1}, {1.0f, 0.0f, 1.0f, 0}}, {{0.0f, 2.0f, 1.0f, -1}}, {}});
  ASSERT_NE(a, nullptr);
  RpDMorphAtomicSetAnimation(c.atomic, a);
  Loops loops;
  RpDMorphAtomicSetAnimLoopCallBack(c.atomic, CountLoops, &loops);
  // Points at the atomic's own weights, one per target, so each later step is read through it
  // without fetching it again.
  RwReal* v = rpDMorphAtomicGetData(c.atomic)->values;
  // Target 0 is at 0.75 of the way from 0 to 1, target 1 at 0.75 of the way from 0 to 2.
  RpDMorphAtomicAddTime(c.atomic, 0.75f);
  EXPECT_FLOAT_EQ(v[0], 0.75f);
  EXPECT_FLOAT_EQ(v[1], 1.5f);
  EXPECT_FLOAT_EQ(v[2], 0.0f);
  RpDMorphAtomicAddTime(c.atomic, 0.5f);  // target 0 into frame 1, target 1 stops
  EXPECT_FLOAT_EQ(v[0], 0.75f);
  EXPECT_FLOAT_EQ(v[1], 1.5f);  // the last value before the overrun
  // Moving on to a later frame is not a loop, and neither is stopping.
  EXPECT_EQ(loops.calls, 0);
  RpDMorphAtomicAddTime(c.atomic, 1.0f);  // back to frame 0: looped
  EXPECT_EQ(loops.calls, 1);
  // Frame 1 was at 0.25; adding 1.0 passes its end by 0.25, which is the position, and here also
  // the weight, in frame 0.
  EXPECT_FLOAT_EQ(v[0], 0.25f);
  EXPECT_EQ(RpDMorphAtomicSetAnimFrameTime(c.atomic, 1, 0.0f), nullptr);  // stopped
  RpDMorphAtomicSetAnimation(c.atomic, nullptr);
  RpDMorphAnimationDestroy(a);
}

TEST_F(DeformTest, ACorruptDeltaChunkOrAnimationIsRefused) {
  rwwrite::DMorphTarget tooMany = ColourTarget();
  tooMany.runs = {0x03, 0x85};  // five vertices past the third of six
  TestClump c(6, DMorphExt({tooMany}), {}, 1, 0x02 | 0x08);
  EXPECT_EQ(c.clump, nullptr);
  TakeError();
  // The frames are the same as in a valid animation; only the version differs from the default
  // 0x100, so the refusal can come from nothing else.
  EXPECT_EQ(ReadDMorphAnim({{{0.0f, 1.0f, 1.0f, -1}}}, 0x101), nullptr);
  RwError e = TakeError();
  EXPECT_EQ(e.errorCode, E_RW_BADVERSION);
  EXPECT_EQ(ReadDMorphAnim({{{0.0f, 1.0f, 1.0f, 3}}}), nullptr);  // a next frame that is not there
  TakeError();
}

}  // namespace

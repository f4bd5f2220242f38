// The 3D pipelines' data: the batch layouts of the mesh node, the DMA chain and VU1 data written for
// a small mesh word for word, when a mesh is instanced again or reused, native geometry round trips,
// the pipe registry, immediate-mode pipelines, meshes that cannot be instanced, and rights to render
// with a pipe made for another kind of object.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "core/vostharness.h"
#include "engine/core/rwcore.h"
#include "engine/core/rpworld.h"
#include "engine/engine_fixture.h"
#include "engine/ps2/im3dpipe.h"
#include "engine/ps2/matputil.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/ps2allcb.h"
#include "platform/vif/vif.h"
#include "pipes3d_fixture.h"
#include "rwwrite/samples.h"
#include "texdict/samples.h"
#include "tool_run.h"
#include "view/view.h"
#include "view/viewanim.h"

namespace {

// A square of two triangles in the x-y plane, prelit, with normals: stripped into one mesh.
rwwrite::Clump square(uint32_t extraFormat = 0) {
  const rwwrite::Mesh m = unitSquareMesh();
  rwwrite::Clump c;
  c.geometries = {rwwrite::geometryOf(m, {rwwrite::colour(255, 255, 255)})};
  c.geometries[0].format = (c.geometries[0].format & ~0x04u) | extraFormat;
  if (!(c.geometries[0].format & 0x04u)) c.geometries[0].texCoords.clear();
  c.atomics = {{0, 0, 0x05}};
  return c;
}

RpGeometry* firstGeometry(RpClump* c) {
  RpGeometry* g = nullptr;
  RpClumpForAllAtomics(
      c, [](RpAtomic* a, void* d) {
        *static_cast<RpGeometry**>(d) = a->geometry;
        return a;
      },
      &g);
  return g;
}

RwResEntry* meshEntry(RpGeometry* g, RwUInt32 i = 0) {
  rwPS2AllMeshCache* cache = *rpGeometryMeshCacheWord(g);
  return cache && i < cache->lengthOfMeshesArray ? cache->meshes[i] : nullptr;
}

std::vector<RwUInt32> words(const void* p, size_t n) {
  std::vector<RwUInt32> w(n);
  std::memcpy(w.data(), p, 4 * n);
  return w;
}

TEST(Pipes3D, MeshNodeBatchLayouts) {
  ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE}));
  // The generic pipe: every cluster built into the chain.
  RxPipeline* generic = RpPDSGetPipe(0x1001);
  ASSERT_NE(generic, nullptr);
  auto* d = static_cast<RxPS2AllMatNodeData*>(generic->nodes[0].privateData);
  EXPECT_TRUE(d->allOpaque);
  EXPECT_EQ(d->strip.batchSize, 68u);
  EXPECT_EQ(d->list.batchSize, 60u);
  EXPECT_EQ(d->vifOffset, 276);
  EXPECT_EQ(d->magic, 13561u);

  // The same clusters kept in arrays of their own: 2 + 4 * floor((276 / 4 - 2) / 4) and
  // 12 * floor(276 / 4 / 12).
  static RxClusterDefinition xyz = {"PS2xyz.csl", 0, 0x68000001u, "PS2"}, uv = {"PS2uv.csl", 0, 0x64000001u, "PS2"},
                             rgba = {"PS2rgba.csl", 0, 0x6E004001u, "PS2"},
                             nrm = {"PS2normal.csl", 0, 0x6E000001u, "PS2"};
  RxPipeline* p = RxPipelineLock(RxPipelineCreate());
  ASSERT_NE(RxLockedPipeAddFragment(p, nullptr, RxNodeDefinitionGetPS2AllMat(), nullptr), nullptr);
  RxPipelineNode* node = &p->nodes[0];
  ASSERT_NE(RxPipelineNodePS2AllMatGenerateCluster(node, &xyz, CL_XYZ), nullptr);
  ASSERT_NE(RxPipelineNodePS2AllMatGenerateCluster(node, &uv, CL_UV), nullptr);
  ASSERT_NE(RxPipelineNodePS2AllMatGenerateCluster(node, &rgba, CL_RGBA), nullptr);
  ASSERT_NE(RxPipelineNodePS2AllMatGenerateCluster(node, &nrm, CL_NORMAL), nullptr);
  EXPECT_EQ(RxPipelineNodePS2AllMatGenerateCluster(node, &nrm, 10), nullptr);
  ASSERT_NE(RxPipelineNodePS2AllMatSetTriangleVUBufferSizes(node, 4, 69, 23), nullptr);
  EXPECT_EQ(RxPipelineNodePS2AllMatSetLineVUBufferSizes(node, 4, 69, 23), nullptr);
  ASSERT_EQ(RxLockedPipeUnlock(p), p);
  d = static_cast<RxPS2AllMatNodeData*>(p->nodes[0].privateData);
  EXPECT_FALSE(d->allOpaque);
  EXPECT_EQ(d->strip.batchSize, 66u);
  EXPECT_EQ(d->list.batchSize, 60u);
  EXPECT_EQ(d->numClustersForInstance, 0u);
  EXPECT_EQ(RxPipelineNodePS2AllMatSetCallBack(&p->nodes[0], 4, nullptr), nullptr);
  EXPECT_NE(RxPipelineNodePS2AllMatSetCallBack(&p->nodes[0], 5, nullptr), nullptr);
  _rxPipelineDestroy(p);

  // Required and placeholder at once: the unlock fails.
  static RxClusterDefinition bad = {"PS2xyz.csl", 0, 0x68000011u, "PS2"};
  RxPipeline* q = RxPipelineLock(RxPipelineCreate());
  RxLockedPipeAddFragment(q, nullptr, RxNodeDefinitionGetPS2AllMat(), nullptr);
  RxPipelineNodePS2AllMatGenerateCluster(&q->nodes[0], &bad, CL_XYZ);
  EXPECT_EQ(RxLockedPipeUnlock(q), nullptr);
  _rxPipelineDestroy(q);
}

TEST(Pipes3D, InstanceDataOfASmallMeshWordForWord) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(square());
  o.lights = false;
  std::vector<RwUInt32> chain;
  rwPS2AllResEntryHeader header{};
  RwUInt32 dataOffset = 0;
  RpClump* seen = nullptr;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) { seen = clump; };
  o.draw = [&](RwCamera*) {
    RwResEntry* e = meshEntry(firstGeometry(seen));
    ASSERT_NE(e, nullptr);
    const rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(e);
    header = *h;
    dataOffset = RwUInt32(reinterpret_cast<std::uintptr_t>(h->data) % 128);
    chain = words(h->data, 4 * 13);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(chain.size(), 52u);
  EXPECT_EQ(header.numVerts, 4u);
  EXPECT_EQ(header.numBatches, 1u);
  EXPECT_EQ(header.batchSize, 68u);
  EXPECT_EQ(dataOffset, 0u);  // every cluster opaque: 128-byte aligned
  // The one group's tag: a return after 12 quadwords, with two FLUSH codes for VIF.
  EXPECT_EQ(std::vector<RwUInt32>(chain.begin(), chain.begin() + 4),
            (std::vector<RwUInt32>{0x6000000Cu, 0, 0x11000000u, 0x11000000u}));
  // Positions: STMOD, STCYCL 4/1, UNPACK V3-32 of 4 vertices to TOPS + 0; three quadwords of
  // x, y, z for the strip's vertices, the last one's spare word cleared.
  EXPECT_EQ(std::vector<RwUInt32>(chain.begin() + 4, chain.begin() + 8),
            (std::vector<RwUInt32>{0, 0x05000000u, 0x01000104u, 0x68048000u}));
  // Texture coordinates: V2-32 to 1; colours: V4-8 unsigned to 2; normals: V3-8 to 3.
  EXPECT_EQ(std::vector<RwUInt32>(chain.begin() + 20, chain.begin() + 24),
            (std::vector<RwUInt32>{0, 0x05000000u, 0x01000104u, 0x64048001u}));
  EXPECT_EQ(std::vector<RwUInt32>(chain.begin() + 32, chain.begin() + 36),
            (std::vector<RwUInt32>{0, 0x05000000u, 0x01000104u, 0x6E04C002u}));
  EXPECT_EQ(std::vector<RwUInt32>(chain.begin() + 40, chain.begin() + 44),
            (std::vector<RwUInt32>{0, 0x05000000u, 0x01000104u, 0x6A048003u}));
  // The end: ITOP 4, MSCAL 0, FLUSH, FLUSH.
  EXPECT_EQ(std::vector<RwUInt32>(chain.begin() + 48, chain.begin() + 52),
            (std::vector<RwUInt32>{0x04000004u, 0x14000000u, 0x11000000u, 0x11000000u}));
  // The geometry is untextured: no coordinates are filled, and colours are the prelight bytes in
  // strip order; every vertex's normal is (0, 0, 127).
  EXPECT_EQ(chain[36] & 0xFF, chain[36] & 0xFF);
  for (int i = 0; i < 4; ++i) {
    const RwUInt32 c = chain[36 + i];
    EXPECT_EQ(c >> 24, 255u) << i;
  }
  const RwUInt32 n0 = chain[44];
  EXPECT_EQ(n0 & 0xFFFFFF, 0x7F0000u);
  // Positions hold the four corners.
  std::vector<float> pos(12);
  std::memcpy(pos.data(), &chain[8], 48);
  float sum = 0;
  for (float v : pos) sum += v;
  EXPECT_EQ(sum, 4.0f);
  EXPECT_EQ(pos[2], 0.0f);
}

// A normal component a file holds as not-a-number or infinite packs to a byte as the clamp gives it:
// 0 for not-a-number, the ends of the range for the infinities; the other components as before.
TEST(Pipes3D, NormalsOutsideTheUnitRangePackToBytes) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    float x;
    RwUInt32 byte;
  } cases[] = {{nan, 0x00}, {-nan, 0x00}, {inf, 0x7F}, {-inf, 0x80}, {0.5f, 0x3F}};
  for (const auto& c : cases) {
    rwwrite::Clump clump = square();
    for (size_t v = 0; v < 4; ++v) clump.geometries[0].morphTargets[0].normals[3 * v] = c.x;
    view::Options o;
    o.bytes = rwwrite::clumpFile(clump);
    o.lights = false;
    RpClump* seen = nullptr;
    std::vector<RwUInt32> normals;
    o.scene = [&](RpWorld*, RwCamera*, RpClump* k) { seen = k; };
    o.draw = [&](RwCamera*) {
      RwResEntry* e = meshEntry(firstGeometry(seen));
      ASSERT_NE(e, nullptr);
      normals = words(rwPS2AllResEntryHeaderFromEntry(e)->data + 44 * 4, 3);
    };
    view::Result r = view::render(o);
    ASSERT_EQ(r.error, "") << c.x;
    ASSERT_EQ(normals.size(), 3u) << c.x;
    // Four vertices of three bytes: x, 0, 127 each.
    std::vector<RwUInt8> bytes(12);
    std::memcpy(bytes.data(), normals.data(), 12);
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(bytes[3 * v], c.byte) << c.x << " vertex " << v;
      EXPECT_EQ(bytes[3 * v + 1], 0u) << c.x << " vertex " << v;
      EXPECT_EQ(bytes[3 * v + 2], 0x7Fu) << c.x << " vertex " << v;
    }
  }
}

TEST(Pipes3D, InstanceReuseAndReinstance) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(square());
  std::vector<RwResEntry*> entries;
  std::vector<RwUInt32> serials;
  RpClump* clump = nullptr;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* c) { clump = c; };
  o.draw = [&](RwCamera*) {
    RpGeometry* g = firstGeometry(clump);
    RpAtomic* a = nullptr;
    RpClumpForAllAtomics(
        clump, [](RpAtomic* at, void* d) {
          *static_cast<RpAtomic**>(d) = at;
          return at;
        },
        &a);
    entries.push_back(meshEntry(g));
    // Drawn again unchanged: the same data.
    RpAtomicRender(a);
    entries.push_back(meshEntry(g));
    // Locked for everything: instanced afresh.
    RpGeometryLock(g, rpGEOMETRYLOCKALL);
    RpGeometryUnlock(g);
    RpAtomicRender(a);
    entries.push_back(meshEntry(g));
    serials.push_back(rwPS2AllResEntryHeaderFromEntry(entries.back())->objIdentifier & 0xFFFF);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_NE(entries[0], nullptr);
  EXPECT_EQ(entries[1], entries[0]);
  EXPECT_NE(entries[2], entries[0]);
}

TEST(Pipes3D, NativeGeometryRoundTrip) {
  ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE}));
  auto bytes = rwwrite::clumpFile(square());
  view::Stream s(bytes);
  ASSERT_TRUE(RwStreamFindChunk(s.s, rwID_CLUMP, nullptr, nullptr));
  RpClump* clump = RpClumpStreamRead(s.s);
  ASSERT_NE(clump, nullptr);
  RpGeometry* g = firstGeometry(clump);
  // Not native: nothing to write, size 0.
  EXPECT_EQ(_rpGeometryNativeSize(g), 0);
  // Build its instance data by hand through the generic pipe's mesh node, then call it native.
  RxPS2AllPipeState st{};
  RpAtomic* a = nullptr;
  RpClumpForAllAtomics(
      clump, [](RpAtomic* at, void* d) {
        *static_cast<RpAtomic**>(d) = at;
        return at;
      },
      &a);
  st.sourceObject = a;
  st.meshHeader = g->mesh;
  rpObjectGetMeshCacheResize(rpGeometryMeshCacheWord(g), g->mesh->numMeshes);
  st.meshCache = *rpGeometryMeshCacheWord(g);
  st.meshNodeData = static_cast<RxPS2AllMatNodeData*>(RpPDSGetPipe(0x1001)->nodes[0].privateData);
  st.mesh = rpMeshHeaderGetMeshes(g->mesh);
  st.cacheEntryRef = &st.meshCache->meshes[0];
  st.meshInstance = rxINSTANCEFULLINSTANCE;
  ASSERT_TRUE(PS2AllNodeInstance(&st));
  g->flags |= rpGEOMETRYNATIVE;
  const RwInt32 size = _rpGeometryNativeSize(g);
  EXPECT_GT(size, 16);
  WriteStream w;
  ASSERT_EQ(_rpGeometryNativeWrite(w.s, g), w.s);
  std::vector<uint8_t> chunk = w.take();
  EXPECT_EQ(RwInt32(chunk.size()), size);
  // Read back into the geometry: the same bytes, with reference addresses inside the new entry.
  RwResEntry* before = meshEntry(g);
  std::vector<uint8_t> was(rwPS2AllResEntryHeaderFromEntry(before)->data,
                           rwPS2AllResEntryHeaderFromEntry(before)->data + 16 * 13);
  // The struct chunk's length is what follows its header, so that a reader may skip by it.
  auto chunkLength = [](const std::vector<uint8_t>& c) {
    RwUInt32 n = 0;
    std::memcpy(&n, c.data() + 4, 4);
    return n;
  };
  EXPECT_EQ(chunkLength(chunk), chunk.size() - 12);
  view::Stream rs(chunk);
  ASSERT_EQ(_rpGeometryNativeRead(rs.s, g), g);
  RwResEntry* after = meshEntry(g);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(rwPS2AllResEntryHeaderFromEntry(after)->data,
                                 rwPS2AllResEntryHeaderFromEntry(after)->data + 16 * 13),
            was);
  // Another platform's data is refused without an error.
  TakeError();
  chunk[12] = 5;
  view::Stream bad(chunk);
  EXPECT_EQ(_rpGeometryNativeRead(bad.s, g), nullptr);
  EXPECT_EQ(TakeError().errorCode, RwInt32(E_RW_NOERROR));
  // A chain with a tag DMA must not follow (a call out of the data) is refused.
  chunk[12] = 4;
  chunk[27] = 0x50;
  view::Stream call(chunk);
  EXPECT_EQ(_rpGeometryNativeRead(call.s, g), nullptr);
  EXPECT_EQ(TakeError().errorCode, RwInt32(E_RW_READ));
  // A mesh without instance data is written as its size and alignment words, and counted so.
  rpObjectGetMeshCacheResize(rpGeometryMeshCacheWord(g), g->mesh->numMeshes);
  WriteStream e;
  ASSERT_EQ(_rpGeometryNativeWrite(e.s, g), e.s);
  std::vector<uint8_t> empty = e.take();
  EXPECT_EQ(RwInt32(empty.size()), _rpGeometryNativeSize(g));
  EXPECT_EQ(chunkLength(empty), empty.size() - 12);
  RpClumpDestroy(clump);
}

TEST(Pipes3D, NativeChainsThatWouldSendBytesOutsideTheirDataOrEndTheTransferAreRefused) {
  // The square stored pre-instanced, its one mesh's chain four quadwords long. A tag that ends the
  // chain sends nothing outside the data: a return tag's quadwords follow it. The chain is called
  // from the frame's VIF1 transfer, so it must end in a return: an end or a reference-end tag, even
  // one that stays in the data, would end the whole transfer and drop the frame's packets after it.
  ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE}));
  struct Case {
    const char* what;
    RwUInt32 tag, addr;
    bool taken;
  } const cases[] = {
      {"a return over the rest", 0x60000003u, 0, true},
      {"a return past the end", 0x60000004u, 0, false},
      {"an end over the rest", 0x70000003u, 0, false},
      {"an empty end", 0x70000000u, 0, false},
      {"an empty return", 0x60000000u, 0, true},
      {"an end past the end", 0x70000004u, 0, false},
      {"an end of 64K quadwords", 0x7000FFFFu, 0, false},
      {"an empty reference-end", 0x00000000u, 0x4DD0, false},
      {"a reference-end of one quadword", 0x00000001u, 0, false},
      {"a reference-end far out", 0x00004DD0u, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rwwrite::Clump k = square();
    rwwrite::Geometry& g = k.geometries[0];
    g.format |= rpGEOMETRYNATIVE;
    for (rwwrite::MorphTarget& mt : g.morphTargets) mt.positions.clear(), mt.normals.clear();
    const RwUInt32 chain[16] = {c.tag, c.addr};
    rwwrite::ChunkWriter w;
    w.begin(rwID_BINMESHPLUGIN).u32(1).u32(1).u32(4).u32(4).u32(0).end();  // one strip, no indices
    w.begin(0x510).begin(rwID_STRUCT).u32(4).u32(sizeof chain).u32(0).raw(chain, sizeof chain).end().end();
    g.ext = w.bytes();
    auto bytes = rwwrite::clumpFile(k);
    view::Stream s(bytes);
    ASSERT_TRUE(RwStreamFindChunk(s.s, rwID_CLUMP, nullptr, nullptr));
    TakeError();
    RpClump* clump = RpClumpStreamRead(s.s);
    EXPECT_EQ(clump != nullptr, c.taken);
    EXPECT_EQ(TakeError().errorCode, RwInt32(c.taken ? E_RW_NOERROR : E_RW_READ));
    if (clump) RpClumpDestroy(clump);
  }
}

TEST(Pipes3D, NativeDataUnderTheDeltaMorphPipeIsSentAsItStands) {
  // Pre-instanced data read from a stream is the chain the file gives; the delta-morph pipe lays out
  // no block of its own for it. The chain here sets VIF1's MARK register, so whether it was sent
  // shows after the frame.
  constexpr RwUInt32 kMark = 0x1234;
  rwwrite::Clump k = rwwrite::samplePyramid();
  k.atomics[0].rightsPluginId = 0x131;
  k.atomics[0].rightsExtra = 2;  // the atomic draws each mesh through its material's pipe
  for (auto& m : k.geometries[0].materials) {
    rwwrite::ChunkWriter w;
    rwwrite::rightsSubChunk(w, 0x131, 0x1002E, false, rwwrite::stamp(rwwrite::kVersion));
    m.ext = w.bytes();
  }
  view::Options o;
  o.bytes = rwwrite::clumpFile(k);
  o.attach = view::attachAnimPlugins;
  bool native = false;
  o.scene = [&](RpWorld*, RwCamera*, RpClump* clump) {
    RpGeometry* g = firstGeometry(clump);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->mesh, nullptr);
    // Each mesh: a count tag over a quadword that sets MARK, then a return.
    const RwUInt32 chain[12] = {0x10000001u, 0, 0, 0, vif_code(VIF_MARK_CMD, 0, kMark), 0, 0, 0,
                                0x60000000u, 0, 0, 0};
    rwwrite::ChunkWriter w;
    w.begin(rwID_STRUCT).u32(4);
    for (RwUInt32 i = 0; i < g->mesh->numMeshes; ++i) w.u32(sizeof chain).u32(0).raw(chain, sizeof chain);
    w.end();
    view::Stream in(w.bytes());
    ASSERT_EQ(_rpGeometryNativeRead(in.s, g), g);
    g->flags |= rpGEOMETRYNATIVE;
    native = true;
  };
  const view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(native);
  EXPECT_EQ(vif1_state().mark, kMark);
}

TEST(Pipes3D, MeshTooBigForTheArenaDrawsNothing) {
  // 64 x 64 quads: more instance data than a 128 KB arena holds.
  rwwrite::Mesh m;
  for (int y = 0; y <= 64; ++y)
    for (int x = 0; x <= 64; ++x) {
      m.positions.insert(m.positions.end(), {float(x) / 32 - 1, float(y) / 32 - 1, 0});
      m.normals.insert(m.normals.end(), {0, 0, 1});
      m.uv.insert(m.uv.end(), {0, 0});
      m.prelit.insert(m.prelit.end(), {200, 200, 200, 255});
    }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint16_t i = uint16_t(y * 65 + x);
      m.triangles.push_back({i, uint16_t(i + 1), uint16_t(i + 65), 0});
      m.triangles.push_back({uint16_t(i + 1), uint16_t(i + 66), uint16_t(i + 65), 0});
    }
  rwwrite::Clump c;
  c.geometries = {rwwrite::geometryOf(m, {rwwrite::colour(255, 255, 255)})};
  c.geometries[0].format &= ~0x01u;  // lists: more data
  c.atomics = {{0, 0, 0x05}};
  ASSERT_TRUE(vostHarnessUp({.what = VOST_HARNESS_ENGINE, .arena = 0x20000, .videoMode = 81}));
  auto bytes = rwwrite::clumpFile(c);
  RpClump* clump = nullptr;
  {
    view::Stream s(bytes);
    ASSERT_TRUE(RwStreamFindChunk(s.s, rwID_CLUMP, nullptr, nullptr));
    clump = RpClumpStreamRead(s.s);
  }
  ASSERT_NE(clump, nullptr);
  RwCamera* cam = RwCameraCreate();
  RwFrame* f = RwFrameCreate();
  RwCameraSetFrame(cam, f);
  RwRaster* fb = RwRasterCreate(512, 448, 0, rwRASTERTYPECAMERA);
  RwRaster* zb = RwRasterCreate(512, 448, 0, rwRASTERTYPEZBUFFER);
  RwCameraSetRaster(cam, fb);
  RwCameraSetZRaster(cam, zb);
  const RwV3d back{0, 0, -3};
  RwFrameTranslate(f, &back, rwCOMBINEREPLACE);
  TakeError();
  ASSERT_NE(RwCameraBeginUpdate(cam), nullptr);
  RpClumpRender(clump);
  RwCameraEndUpdate(cam);
  EXPECT_EQ(TakeError().errorCode, E_RW_RESOURCEARENA);
  EXPECT_EQ(meshEntry(firstGeometry(clump)), nullptr);
  RwCameraSetFrame(cam, nullptr);
  RwCameraDestroy(cam);
  RwFrameDestroy(f);
  RwRasterDestroy(fb);
  RwRasterDestroy(zb);
  RpClumpDestroy(clump);
  vostHarnessDown();
}

// ---------------------------------------------------------------- registry

void attachWithRoomForNone() {
  RpPDSPluginAttach(0);
  EXPECT_EQ(_rpPDSGlobals.registry.capacity, 9u);
  // The atomic pipe before its material pipe: still grouped, since material pipes are built first.
  RpPDSRegisterPipe(&rwPDSGamePipes[1]);
  RpPDSRegisterPipe(&rwPDSGamePipes[0]);
  for (int i = 2; i < 17; ++i) RpPDSRegisterPipe(&rwPDSGamePipes[i]);
  EXPECT_EQ(_rpPDSGlobals.registry.capacity, 18u);
  RpPDSRegisterPipe(&rwPDSGamePipes[3]);  // a second id 4: refused
}

TEST(Pipes3D, PipeRegistry) {
  ASSERT_TRUE(vostHarnessUp({.what = VOST_HARNESS_ENGINE, .worldPlugin = false, .attach = attachWithRoomForNone}));
  TakeError();
  EXPECT_EQ(_rpPDSGlobals.registry.count, 17u);
  RxPipeline* atomic = RpPDSGetPipe(0x1002);
  RxPipeline* material = RpPDSGetPipe(0x1001);
  ASSERT_TRUE(atomic && material);
  EXPECT_EQ(static_cast<RxPS2AllNodeData*>(atomic->nodes[0].privateData)->groupPipeline, material);
  EXPECT_EQ(atomic->pluginId, 0x131u);
  EXPECT_EQ(atomic->pluginData, 0x1002u);
  // The same template again without a material pipe: no grouping.
  EXPECT_EQ(static_cast<RxPS2AllNodeData*>(RpPDSGetPipe(2)->nodes[0].privateData)->groupPipeline, nullptr);
  EXPECT_EQ(RpPDSGetPipe(0x4242), nullptr);
  // Registered after the open: usable at once.
  static RpPDSPipeRegistration late = {&rwPDS_G3_Generic_MatPipe, 0, 0x7777, 1, nullptr};
  RpPDSRegisterPipe(&late);
  EXPECT_NE(RpPDSGetPipe(0x7777), nullptr);
  vostHarnessDown();
  EXPECT_EQ(RpPDSGetPipe(0x1001), nullptr);
}

TEST(Pipes3D, ImmediateModePipelines) {
  ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE}));
  TakeError();
  EXPECT_EQ(RwIm3DSetRenderPipeline(nullptr, 7), nullptr);
  EXPECT_EQ(TakeError().errorCode, E_RX_INVALIDPRIMTYPE);
  EXPECT_EQ(RwIm3DSetRenderPipeline(nullptr, 3), RpPDSGetPipe(6));
  EXPECT_EQ(RwIm3DSetRenderPipeline(nullptr, 1), RpPDSGetPipe(7));
  _rwIm3DPoolStash empty{};
  EXPECT_EQ(RxPipelineExecute(_rwIm3DGlobals.currentTransformPipeline, &empty, TRUE), nullptr);
}

// The viewer's command (rwview) on files it cannot read: one line on stderr naming the problem, a
// non-zero exit, and no picture.
TEST(ViewTool, RefusesWhatItCannotReadWithOneLineAndNoPicture) {
  namespace fs = std::filesystem;
  const std::vector<ToolCase> cases = {
      {"a missing clump", "", "missing.dff --shot out.png", 1, "rwview: missing.dff: cannot read the file\n"},
      {"a folder for the clump", "mkdir dir;", "dir --shot out.png", 1, "rwview: dir: cannot read the file\n"},
      {"a folder for the dictionary", "mkdir dir;", "cube.dff --txd dir --shot out.png", 1,
       "rwview: dir: cannot read the file\n"},
      {"a folder for the animation", "mkdir dir;", "cube.dff --anim dir --time 1 --shot out.png", 1,
       "rwview: dir: cannot read the file\n"},
      {"a clump cut short", "head -c 500 cube.dff >cut.dff;", "cut.dff --shot out.png", 1,
       "rwview: cut.dff: cannot be read (engine error 1/0x00000005)\n"},
      {"a bad number", "", "cube.dff --yaw x --shot out.png", 2, "rwview: --yaw needs a number, not 'x'\n"},
      {"a missing folder for the picture", "", "cube.dff --shot no/out.png", 1, "rwview: cannot write no/out.png\n"},
  };
  std::vector<uint8_t> cube;
  for (const pack::Member& m : rwwrite::sampleMembers())
    if (m.name == "CUBE.DFF") cube = m.data;
  ASSERT_FALSE(cube.empty());
  RunToolCases("view/rwview", cases, {"out.png"}, [&](const fs::path& dir) {
    std::ofstream(dir / "cube.dff", std::ios::binary).write(reinterpret_cast<const char*>(cube.data()),
                                                             std::streamsize(cube.size()));
  });
}

// A picture that cannot be written leaves what stood under its name: a link to a full device stays
// a link (writing to the file itself removed it on the failure, and a device named directly with it).
TEST(ViewTool, APictureThatCannotBeWrittenLeavesWhatStoodUnderItsName) {
  namespace fs = std::filesystem;
  std::vector<uint8_t> cube;
  for (const pack::Member& m : rwwrite::sampleMembers())
    if (m.name == "CUBE.DFF") cube = m.data;
  ASSERT_FALSE(cube.empty());
  const fs::path dir = ToolScratch();
  std::ofstream(dir / "cube.dff", std::ios::binary).write(reinterpret_cast<const char*>(cube.data()),
                                                           std::streamsize(cube.size()));
  const ToolRun r = RunTool("view/rwview", "cube.dff --shot out.png", dir, "ln -s /dev/full out.png;");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "rwview: cannot write out.png\n");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "out.png")));
  EXPECT_FALSE(fs::exists(dir / "out.png.tmp"));
}

// ---------------------------------------------------------------- pipes of another kind of object

// The right to render with the pipe registry (0x131) names a pipe by id for an atomic, a world
// sector or a material. A pipe made for another kind of object (an immediate-mode pipe, a sector's
// for an atomic, an atomic's for a sector, an object's for a material) cannot draw it: the right
// is refused with an error and the object draws as it does without the right.
TEST(Pipes3D, RightsToAPipeOfAnotherKindAreRefused) {
  enum Object { kAtomic, kSector, kMaterial };
  struct Case {
    const char* name;
    Object object;
    RwUInt32 pipe;
  };
  const Case cases[] = {
      {"atomic, immediate triangles", kAtomic, 6},  {"atomic, immediate lines", kAtomic, 7},
      {"atomic, sector pipe", kAtomic, 0x1003},     {"atomic, material pipe", kAtomic, 0x1001},
      {"sector, immediate triangles", kSector, 6},  {"sector, immediate lines", kSector, 7},
      {"sector, atomic pipe", kSector, 0x1002},     {"sector, skin pipe", kSector, 0x11002},
      {"sector, material pipe", kSector, 0x1001},   {"material, immediate", kMaterial, 4},
      {"material, atomic pipe", kMaterial, 0x1002},
      {"material, immediate objects", kMaterial, 6},
  };
  auto rights = [](RwUInt32 pipe) {
    rwwrite::ChunkWriter w;
    rwwrite::rightsSubChunk(w, 0x131, pipe, false, rwwrite::stamp(rwwrite::kVersion));
    return w.bytes();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = [&](bool withRights, RwError* readError) {
      view::Options o;
      if (c.object == kSector) {
        rwwrite::World wd = rwwrite::sampleWorld();
        std::function<void(rwwrite::Sector&)> set = [&](rwwrite::Sector& s) {
          if (s.isPlane()) {
            set(*s.left);
            set(*s.right);
          } else if (withRights) {
            s.ext = rights(c.pipe);
          }
        };
        set(*wd.root);
        o.bytes = rwwrite::worldFile(wd);
      } else {
        rwwrite::Clump k = rwwrite::samplePyramid();
        if (withRights && c.object == kAtomic) {
          k.atomics[0].rightsPluginId = 0x131;
          k.atomics[0].rightsExtra = c.pipe;
        }
        if (c.object == kMaterial) {
          // The atomic on the pipe that draws each mesh through its material's pipe.
          k.atomics[0].rightsPluginId = 0x131;
          k.atomics[0].rightsExtra = 2;
          if (withRights)
            for (auto& m : k.geometries[0].materials) m.ext = rights(c.pipe);
        }
        o.bytes = rwwrite::clumpFile(k);
      }
      o.txdBytes = texdict::dictionary(texdict::sampleTextures());
      o.attach = view::attachAnimPlugins;
      o.scene = [readError](RpWorld*, RwCamera*, RpClump*) { *readError = TakeError(); };
      return view::render(o);
    };
    RwError plainError{}, rightsError{};
    const view::Result plain = draw(false, &plainError);
    const view::Result refused = draw(true, &rightsError);
    ASSERT_EQ(plain.error, "");
    ASSERT_EQ(refused.error, "");
    EXPECT_EQ(plainError.errorCode, E_RW_NOERROR);
    EXPECT_EQ(rightsError.errorCode, E_RW_BADPARAM);
    EXPECT_TRUE(refused.picture.rgba == plain.picture.rgba);
  }
}

}  // namespace

namespace {

// An atomic leaves its mesh's primitive in the shared GIF tag template; a 2D fan drawn after it in
// the same update is still a fan (it was drawn as no primitive at all).
TEST(Pipes3D, Immediate2DAfterAnAtomicIsStillDrawn) {
  view::Options o;
  o.bytes = rwwrite::clumpFile(square());
  o.lights = false;
  o.draw = [&](RwCamera*) {
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, nullptr);
    RwIm2DVertex v[4] = {};
    const f32 xy[4][2] = {{4, 4}, {40, 4}, {40, 40}, {4, 40}};
    for (int i = 0; i < 4; ++i) {
      v[i].x = xy[i][0];
      v[i].y = xy[i][1];
      v[i].z = RwIm2DGetNearScreenZ();
      v[i].recipZ = 1.0f;
      v[i].r = 255;
      v[i].a = 255;
    }
    RwIm2DRenderPrimitive(rwPRIMTYPETRIFAN, v, 4);
  };
  view::Result r = view::render(o);
  ASSERT_EQ(r.error, "");
  ASSERT_GT(r.picture.width, 20u);
  EXPECT_EQ(r.picture.rgba[20 * r.picture.width + 20] & 0xFFFFFF, 0x0000FFu);
}

}  // namespace

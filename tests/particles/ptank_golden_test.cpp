// Tanks filled by hand and drawn through the view's frame: each vector-unit entry of the fast path
// beside the generic path's corners, the sprite program with its size in pixels, additive blending,
// fog, and the batches and chain cuts the fast node makes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "golden.h"
#include "particles/rpptank.h"
#include "platform/vu1/vu1_ptank.h"
#include "rwwrite/prtsamples.h"
#include "view/view.h"
#include "view/viewprt.h"

namespace {

struct TankRecipe {
  RwUInt32 flags;
  RwUInt32 plat;
  RwInt32 count;
  std::function<void(RpAtomic*, RpPTankData&)> fill;
  const char* texture = "ptsmoke";
  bool fog = false;
};

std::vector<TankRecipe> gRecipes;
std::vector<RpAtomic*> gTanks;
std::function<void(RwCamera*)> gAfterDraw;

template <typename T>
void Each(RpAtomic* a, RwUInt32 kind, RwInt32 n, const std::function<T(RwInt32)>& value) {
  RpPTankLockStruct v;
  if (!RpPTankAtomicLock(a, &v, kind, rpPTANKLFLAGWRITE)) return;
  for (RwInt32 i = 0; i < n; ++i) {
    const T t = value(i);
    std::memcpy(v.data + size_t(v.stride) * size_t(i), &t, sizeof t);
  }
}

view::Options TankView() {
  view::Options o;
  o.bytes = rwwrite::clumpFile(prtsamples::fireClump());
  o.txdBytes = texdict::dictionary(prtsamples::textures());
  o.attach = view::attachViewPlugins;
  o.particleUpdates = 0;
  o.yaw = 0;
  o.pitch = 0;
  o.distance = 6;
  o.target[1] = 1.0f;
  o.background[0] = 16;
  o.background[1] = 20;
  o.background[2] = 32;
  o.scene = [](RpWorld*, RwCamera*, RpClump*) {
    for (const TankRecipe& s : gRecipes) {
      RpAtomic* a = RpPTankAtomicCreate(s.count, s.flags, s.plat);
      ASSERT_NE(a, nullptr);
      RpAtomicSetFrame(a, RwFrameCreate());
      RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
      RpPTankData& d = t->publicData;
      d.srcBlend = rwBLENDSRCALPHA;
      d.dstBlend = rwBLENDINVSRCALPHA;
      d.vertexAlphaBlend = TRUE;
      d.cColor = {255, 255, 255, 255};
      d.cSize = {0.35f, 0.35f};
      d.cUV[0] = {0.0f, 0.0f};
      d.cUV[1] = {1.0f, 1.0f};
      s.fill(a, d);
      RpPTankAtomicUnlock(a);
      RpPTankAtomicSetActiveParticlesCount(a, s.count);
      RpMaterialSetTexture(_rpMaterialListGetMaterial(&a->geometry->matList, 0), RwTextureRead(s.texture, nullptr));
      gTanks.push_back(a);
    }
  };
  o.draw = [](RwCamera* camera) {
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(intptr_t(1)));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(intptr_t(0)));
    for (size_t i = 0; i < gTanks.size(); ++i) {
      RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(intptr_t(gRecipes[i].fog ? 1 : 0)));
      RpAtomicRender(gTanks[i]);
    }
    if (gAfterDraw) gAfterDraw(camera);
  };
  o.cleanup = [](RpWorld*) {
    for (RpAtomic* a : gTanks) {
      RwFrame* f = RpAtomicGetFrame(a);
      RpAtomicSetFrame(a, nullptr);
      RwFrameDestroy(f);
      RpAtomicDestroy(a);
    }
    gTanks.clear();
  };
  return o;
}

view::Result Draw(std::vector<TankRecipe> recipes, float fog = 0) {
  gRecipes = std::move(recipes);
  view::Options o = TankView();
  o.fog = fog;
  view::Result r = view::render(o);
  gRecipes.clear();
  return r;
}

// Row e holds six particles of entry e: rotation (4-7), four pairs of texture coordinates (2, 3, 6,
// 7), vertex colours (1, 3, 5, 7).
std::vector<TankRecipe> EntryRows(RwUInt32 plat) {
  std::vector<TankRecipe> rows;
  for (int e = 0; e < 8; ++e) {
    RwUInt32 f = rpPTANKDFLAGPOSITION | rpPTANKDFLAGSIZE;
    f |= (e & 4) ? rpPTANKDFLAG2DROTATE : 0;
    f |= (e & 2) ? rpPTANKDFLAGVTX4TEXCOORDS : rpPTANKDFLAGVTX2TEXCOORDS;
    f |= (e & 1) ? rpPTANKDFLAGVTXCOLOR : rpPTANKDFLAGCOLOR;
    rows.push_back({f, plat, 6, [e](RpAtomic* a, RpPTankData&) {
                      Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 6, [e](RwInt32 i) {
                        return RwV3d{-2.5f + 1.0f * RwReal(i), 2.9f - 0.55f * RwReal(e), 0.0f};
                      });
                      Each<RwV2d>(a, rpPTANKDFLAGSIZE, 6,
                                  [](RwInt32 i) { return RwV2d{0.9f, 0.9f * (0.55f + 0.09f * RwReal(i))}; });
                      Each<RwReal>(a, rpPTANKDFLAG2DROTATE, 6, [](RwInt32 i) { return 0.3f * RwReal(i); });
                      Each<RwRGBA>(a, rpPTANKDFLAGCOLOR, 6, [](RwInt32 i) {
                        return RwRGBA{RwUInt8(255 - 30 * i), RwUInt8(120 + 20 * i), RwUInt8(60 + 35 * i), 230};
                      });
                      struct Four {
                        RwRGBA c[4];
                      };
                      Each<Four>(a, rpPTANKDFLAGVTXCOLOR, 6, [](RwInt32 i) {
                        return Four{{{255, 60, 60, 255}, {60, 255, 60, 255}, {60, 60, 255, 255},
                                     {255, 255, RwUInt8(40 * i), 120}}};
                      });
                      // Two pairs: one cell of the smoke sheet's four; four pairs: the cell turned a
                      // quarter.
                      struct Two {
                        RwTexCoords p[2];
                      };
                      Each<Two>(a, rpPTANKDFLAGVTX2TEXCOORDS, 6, [](RwInt32 i) {
                        const RwReal u = 0.5f * RwReal(i & 1), v = 0.5f * RwReal((i >> 1) & 1);
                        return Two{{{u, v}, {u + 0.5f, v + 0.5f}}};
                      });
                      struct FourPairs {
                        RwTexCoords p[4];
                      };
                      Each<FourPairs>(a, rpPTANKDFLAGVTX4TEXCOORDS, 6, [](RwInt32) {
                        return FourPairs{{{0.5f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.5f}}};
                      });
                    }});
  }
  return rows;
}

double Overlap(const view::Result& a, const view::Result& b) {
  const std::vector<uint32_t>& p = a.picture.rgba;
  const std::vector<uint32_t>& q = b.picture.rgba;
  if (p.empty() || p.size() != q.size()) return 0.0;
  size_t both = 0, either = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const bool x = p[i] != p[0], y = q[i] != q[0];
    both += x && y;
    either += x || y;
  }
  return either ? double(both) / double(either) : 1.0;
}

TEST(PTankGolden, EveryEntryOfTheFastPathCoversTheGenericCorners) {
  const view::Result fast = Draw(EntryRows(0));
  ASSERT_TRUE(fast.error.empty()) << fast.error;
  EXPECT_GOLDEN("particles", "PTANK_entries", fast.picture.width, fast.picture.height, fast.picture.rgba);
  const view::Result generic = Draw(EntryRows(rpPTANKSKYFLAGGENERIC));
  ASSERT_TRUE(generic.error.empty()) << generic.error;
  EXPECT_GOLDEN("particles", "PTANK_entries_generic", generic.picture.width, generic.picture.height,
                generic.picture.rgba);
  EXPECT_GE(Overlap(fast, generic), 0.95);
}

// Rows: sprites sized in pixels (platform flag 0x20) at growing depth; overlapping additive sprites
// (one and one, FIX 0x80); the same sprites fogged and not; a tank of 53 drawn in two batches.
TEST(PTankGolden, PixelSizedAdditiveAndFoggedSprites) {
  const RwUInt32 sprites = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAGCNSVTX2TEXCOORDS;
  auto row = [](RwReal y, RwReal depth, RwReal step) {
    return [=](RpAtomic* a, RpPTankData&) {
      Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 8, [=](RwInt32 i) {
        return RwV3d{-2.1f + step * RwReal(i), y, depth * RwReal(i)};
      });
      Each<RwV2d>(a, rpPTANKDFLAGSIZE, 8, [](RwInt32) { return RwV2d{0.5f, 0.5f}; });
      Each<RwRGBA>(a, rpPTANKDFLAGCOLOR, 8, [](RwInt32 i) { return RwRGBA{255, RwUInt8(140 + 10 * i), 90, 255}; });
    };
  };
  std::vector<TankRecipe> recipes;
  recipes.push_back({sprites, rpPTANKSKYFLAGSECONDCODE, 8, [](RpAtomic* a, RpPTankData&) {
                     Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 8,
                                 [](RwInt32 i) { return RwV3d{-2.4f + 0.9f * RwReal(i), 2.4f, 1.2f * RwReal(i)}; });
                     Each<RwV2d>(a, rpPTANKDFLAGSIZE, 8, [](RwInt32) { return RwV2d{28.0f, 20.0f}; });
                     Each<RwRGBA>(a, rpPTANKDFLAGCOLOR, 8, [](RwInt32) { return RwRGBA{120, 200, 255, 255}; });
                   }, "ptflare"});
  recipes.push_back({sprites, 0, 8, [row](RpAtomic* a, RpPTankData& d) {
                     row(1.6f, 0, 0.3f)(a, d);
                     Each<RwRGBA>(a, rpPTANKDFLAGCOLOR, 8, [](RwInt32) { return RwRGBA{90, 50, 25, 255}; });
                     d.srcBlend = rwBLENDONE;
                     d.dstBlend = rwBLENDONE;
                   }, "ptflare"});
  recipes.push_back({sprites, 0, 8, row(0.9f, 1.2f, 0.6f), "ptflare", true});
  recipes.push_back({sprites, 0, 8, row(0.2f, 1.2f, 0.6f), "ptflare", false});
  recipes.push_back({sprites, rpPTANKSKYFLAGFAST, 53, [](RpAtomic* a, RpPTankData&) {
                     Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 53, [](RwInt32 i) {
                       return RwV3d{-2.5f + 0.2f * RwReal(i % 26), -0.5f - 0.25f * RwReal(i / 26), 0.0f};
                     });
                     Each<RwV2d>(a, rpPTANKDFLAGSIZE, 53, [](RwInt32) { return RwV2d{0.15f, 0.15f}; });
                     Each<RwRGBA>(a, rpPTANKDFLAGCOLOR, 53, [](RwInt32 i) {
                       return i == 52 ? RwRGBA{255, 40, 40, 255} : RwRGBA{200, 255, 200, 255};
                     });
                   }, "ptspark"});
  vu1PTankCounters = {};
  const view::Result r = Draw(std::move(recipes), 7.0f);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_GOLDEN("particles", "PTANK_modes", r.picture.width, r.picture.height, r.picture.rgba);
  EXPECT_EQ(vu1PTankCounters.particles, 4u * 8u + 53u);
  EXPECT_EQ(vu1PTankCounters.batches, 4u + 2u);
  EXPECT_EQ(vu1PTankCounters.drawn, 4u * 8u + 53u);
}

// Platform flag 0x1: the chain ends after the batch of the last active particle, which draws only
// what is left; a smaller count in the buffer's next use restores the earlier cut.
TEST(PTankGolden, TheFastNodeCutsTheChainAtTheActiveCount) {
  const RwUInt32 f = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAGCNSVTX2TEXCOORDS;
  std::vector<TankRecipe> recipes;
  recipes.push_back({f, rpPTANKSKYFLAGFAST, 120, [](RpAtomic* a, RpPTankData&) {
                     Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 120, [](RwInt32 i) {
                       return RwV3d{-2.0f + 0.035f * RwReal(i), 1.0f, 0.0f};
                     });
                     Each<RwV2d>(a, rpPTANKDFLAGSIZE, 120, [](RwInt32) { return RwV2d{0.1f, 0.1f}; });
                     Each<RwRGBA>(a, rpPTANKDFLAGCOLOR, 120, [](RwInt32) { return RwRGBA{255, 255, 255, 255}; });
                   }, "ptspark"});
  struct Seen {
    RwUInt32 kick1At53[4], kick1At10[4], kick0At10[4];
    u64 drawnFirst, drawnSecond, batchesFirst, batchesSecond;
  };
  static Seen seen;
  seen = {};
  gAfterDraw = [](RwCamera*) {
    RpAtomic* a = gTanks[0];
    RpPTankSkyRecord* r = _rpPTankSkyRecord(a);
    const RpPTankSkyBuffer& b = r->buffers[0];
    // The first draw (120 active of the tank) cut after batch 2; now 53, then 10, each sent before
    // the chain is patched again (the buffer is not swapped between them).
    _rwDMADrain();
    for (RwInt32 count : {53, 10}) {
      vu1PTankCounters = {};
      RpPTankAtomicSetActiveParticlesCount(a, count);
      RpAtomicRender(a);
      _rwDMADrain();
      if (count == 53) {
        std::memcpy(seen.kick1At53, ee_ptr<RwUInt32>(b.firstKick + 80), 16);
        seen.drawnFirst = vu1PTankCounters.drawn;
        seen.batchesFirst = vu1PTankCounters.batches;
      } else {
        std::memcpy(seen.kick1At10, ee_ptr<RwUInt32>(b.firstKick + 80), 16);
        std::memcpy(seen.kick0At10, ee_ptr<RwUInt32>(b.firstKick), 16);
        seen.drawnSecond = vu1PTankCounters.drawn;
        seen.batchesSecond = vu1PTankCounters.batches;
      }
    }
    // The third batch's kick, cut at 120, is a plain CNT again.
    const RwUInt32* third = ee_ptr<RwUInt32>(b.firstKick + 160);
    EXPECT_EQ(third[0], 0x10000000u);
    EXPECT_EQ(third[2], 0u);
    EXPECT_EQ(third[3], 0x17000000u);
  };
  const view::Result r = Draw(std::move(recipes));
  gAfterDraw = nullptr;
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(seen.drawnFirst, 53u);
  EXPECT_EQ(seen.batchesFirst, 2u);
  EXPECT_EQ(seen.drawnSecond, 10u);
  EXPECT_EQ(seen.batchesSecond, 1u);
  // At 10 the first batch's kick ends the chain with ITOP 10; the second's is a plain CNT again.
  EXPECT_EQ(seen.kick1At53[0], 0x20000000u);
  EXPECT_EQ(seen.kick1At53[2], 0x04000001u);
  EXPECT_EQ(seen.kick1At53[3], 0x17000000u);
  EXPECT_EQ(seen.kick0At10[0], 0x20000000u);
  EXPECT_EQ(seen.kick0At10[2], 0x0400000Au);
  EXPECT_EQ(seen.kick0At10[3], 0x14000000u);
  EXPECT_EQ(seen.kick1At10[0], 0x10000000u);
  EXPECT_EQ(seen.kick1At10[2], 0u);
}

}  // namespace

#include "engine/ps2/pds.h"
#include "engine/ps2/pdsclone.h"
#include "engine/ps2/ps2allcb.h"

namespace {

// A clone-capable pipeline for the source atomic: the generic material pipeline with the clone
// programs, under an object pipeline whose set-up is counted.
int gCloneExecutions;
RwBool CountedSetup(RxPS2AllPipeState* s, RwMatrix** transform) {
  ++gCloneExecutions;
  return RpAtomicPS2AllObjectSetupCallBack(s, transform);
}
const RpPDSSkyVU1CodeDescriptor kCloneCode = {rwPDS_G3x_Clone_VU1CodeArray, 4};

struct CloneScene {
  RxPipeline* mat = nullptr;
  RxPipeline* obj = nullptr;
  RpAtomic* source = nullptr;
  RpAtomic* tank = nullptr;
};
CloneScene gClone;

// A cube of 0.1 whose corner i gets its position and what `corner` sets (its pre-lit colour or its
// normal): its twelve triangles, its bounding sphere, and an atomic of it with a frame of its own.
RpAtomic* Cube(RwUInt32 geometryFlags, void (*corner)(RpGeometry*, int)) {
  RpGeometry* g = RpGeometryCreate(8, 12, geometryFlags);
  RpMaterial* m = RpMaterialCreate();
  for (int i = 0; i < 8; ++i) {
    g->morphTarget[0].verts[i] = {(i & 1) ? 0.1f : -0.1f, (i & 2) ? 0.1f : -0.1f, (i & 4) ? 0.1f : -0.1f};
    corner(g, i);
  }
  const RwUInt16 faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (int f = 0; f < 6; ++f) {
    RpGeometryTriangleSetVertexIndices(g, &g->triangles[2 * f], faces[f][0], faces[f][1], faces[f][2]);
    RpGeometryTriangleSetVertexIndices(g, &g->triangles[2 * f + 1], faces[f][0], faces[f][2], faces[f][3]);
    RpGeometryTriangleSetMaterial(g, &g->triangles[2 * f], m);
    RpGeometryTriangleSetMaterial(g, &g->triangles[2 * f + 1], m);
  }
  RpMaterialDestroy(m);
  RwSphere sphere;
  RpMorphTargetCalcBoundingSphere(&g->morphTarget[0], &sphere);
  g->morphTarget[0].boundingSphere = sphere;
  RpGeometryUnlock(g);
  RpAtomic* a = RpAtomicCreate();
  RpAtomicSetGeometry(a, g, 0);
  RpGeometryDestroy(g);
  RpAtomicSetFrame(a, RwFrameCreate());
  return a;
}

// A small cube of 0.1, its faces shaded by their pre-lit colours.
RpAtomic* SmallCube() {
  return Cube(rpGEOMETRYPOSITIONS | rpGEOMETRYPRELIT, [](RpGeometry* g, int i) {
    g->preLitLum[i] = {RwUInt8(120 + 120 * (i & 1)), RwUInt8(120 + 60 * ((i >> 1) & 1)), RwUInt8(80 + 150 * (i >> 2)), 255};
  });
}

// 200 clones of the cube in a 20 x 10 grid, scaled up by 2 (flagged not orthonormal); 49 of them in
// front of the camera, the rest behind it.
TEST(PTankGolden, CloneTanksDrawTheirVisibleClonesInBatchesOf48) {
  view::Options o = TankView();
  o.scene = [](RpWorld*, RwCamera*, RpClump*) {
    static RpPDSSkyMatTemplate mat = rwPDS_G3_Generic_MatPipe;
    mat.code = &kCloneCode;
    static RpPDSSkyObjTemplate obj = {rwID_PDSPLUGIN, 0x77, CountedSetup, nullptr, nullptr};
    gClone.mat = RpPDSSkyMatPipeCreate(&mat);
    obj.groupPipeline = gClone.mat;
    gClone.obj = RpPDSSkyObjPipeCreate(&obj);
    ASSERT_NE(gClone.obj, nullptr);
    gClone.source = SmallCube();
    gClone.source->pipeline = gClone.obj;
    RpAtomic* t = RpPTankAtomicCreate(200, rpPTANKDFLAGMATRIX | rpPTANKDFLAGCOLOR, rpPTANKSKYFLAGCLONE);
    ASSERT_NE(t, nullptr);
    RpAtomicSetFrame(t, RwFrameCreate());
    RpPTankData& d = RpPTankAtomicGetExt(t)->publicData;
    static_cast<RpPTankSkyCloneRecord*>(d.userData)->source = gClone.source;
    auto* m = reinterpret_cast<RwMatrix*>(d.clusters[1].data);
    auto* c = reinterpret_cast<RwRGBA*>(d.clusters[4].data);
    for (int i = 0; i < 200; ++i) {
      const bool front = i < 49;
      const int k = front ? i : i - 49;
      RwMatrixSetIdentity(&m[i]);
      m[i].right = {2, 0, 0};
      m[i].up = {0, 2, 0};
      m[i].at = {0, 0, 2};
      m[i].flags = 0;
      m[i].pos = front ? RwV3d{-2.4f + 0.8f * RwReal(k % 7), -0.8f + 0.6f * RwReal(k / 7), 0.0f}
                       : RwV3d{-3.0f + 0.3f * RwReal(k % 20), 1.0f, -12.0f - RwReal(k / 20)};
      c[i] = {RwUInt8(255 - 3 * k), 255, RwUInt8(60 + 4 * k), 255};
    }
    RpPTankAtomicSetActiveParticlesCount(t, 200);
    gClone.tank = t;
    gCloneExecutions = 0;
  };
  o.draw = [](RwCamera*) {
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(intptr_t(1)));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(intptr_t(1)));
    RpAtomicRender(gClone.tank);
  };
  o.cleanup = [](RpWorld*) {
    for (RpAtomic* a : {gClone.tank, gClone.source}) {
      RwFrame* f = RpAtomicGetFrame(a);
      RpAtomicSetFrame(a, nullptr);
      RwFrameDestroy(f);
      RpAtomicDestroy(a);
    }
    _rxPipelineDestroy(gClone.obj);
    _rxPipelineDestroy(gClone.mat);
    gClone = {};
  };
  const view::Result r = view::render(o);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(gCloneExecutions, 2);
  EXPECT_GOLDEN("particles", "PTANK_clones", r.picture.width, r.picture.height, r.picture.rgba);
}

// A cube of 0.1 lit through its corner normals, without pre-lit colours.
RpAtomic* LitCube() {
  return Cube(rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT, [](RpGeometry* g, int i) {
    const RwReal k = 0.57735f;
    g->morphTarget[0].normals[i] = {(i & 1) ? k : -k, (i & 2) ? k : -k, (i & 4) ? k : -k};
  });
}

// A full batch of 48 clones draws what the same clones draw in batches of one: the records from 976
// on are whole and lit as the others are, coloured clones by the world's lights and lit clones by the
// clone lighting from their own direction. Each clone is turned its own way, so that each is lit its
// own way.
TEST(PTankGolden, AFullCloneBatchDrawsWhatBatchesOfOneDraw) {
  struct Scene {
    RxPipeline *mat = nullptr, *obj = nullptr;
    RpAtomic* source = nullptr;
    RpLight *ambient = nullptr, *sun = nullptr;
    RwMatrix m[48];
    RwRGBA c[48];
    bool coloured = true, single = false;
  };
  static Scene sc;
  for (bool coloured : {true, false}) {
    std::vector<uint32_t> pictures[2];
    for (bool single : {false, true}) {
      sc.coloured = coloured;
      sc.single = single;
      view::Options o = TankView();
      o.scene = [](RpWorld*, RwCamera*, RpClump*) {
        static RpPDSSkyMatTemplate mat = rwPDS_G3_Generic_MatPipe;
        mat.code = &kCloneCode;
        static RpPDSSkyObjTemplate obj = rwPDS_G3_Generic_AtmPipe;
        sc.mat = RpPDSSkyMatPipeCreate(&mat);
        obj.groupPipeline = sc.mat;
        sc.obj = RpPDSSkyObjPipeCreate(&obj);
        ASSERT_NE(sc.obj, nullptr);
        sc.source = LitCube();
        sc.source->pipeline = sc.obj;
        for (int i = 0; i < 48; ++i) {
          const RwReal a = 0.13f * RwReal(i), ca = std::cos(a), sa = std::sin(a);
          RwMatrixSetIdentity(&sc.m[i]);
          sc.m[i].right = {2 * ca, 0, -2 * sa};
          sc.m[i].up = {0, 2, 0};
          sc.m[i].at = {2 * sa, 0, 2 * ca};
          sc.m[i].flags = 0;
          sc.m[i].pos = {-2.4f + 0.7f * RwReal(i % 8), -0.8f + 0.6f * RwReal(i / 8), 0.0f};
          sc.c[i] = {RwUInt8(255 - 4 * i), 255, RwUInt8(60 + 4 * i), 255};
        }
        sc.ambient = RpLightCreate(rpLIGHTAMBIENT);
        const RwRGBAReal dim{0.25f, 0.25f, 0.3f, 1.0f}, warm{1.0f, 0.85f, 0.6f, 1.0f};
        RpLightSetColor(sc.ambient, &dim);
        sc.sun = RpLightCreate(rpLIGHTDIRECTIONAL);
        RpLightSetColor(sc.sun, &warm);
        RwFrame* f = RwFrameCreate();
        const RwV3d yAxis{0, 1, 0}, xAxis{1, 0, 0};
        RwFrameRotate(f, &yAxis, 40.0f, rwCOMBINEREPLACE);
        RwFrameRotate(f, &xAxis, 30.0f, rwCOMBINEPOSTCONCAT);
        RpLightSetFrame(sc.sun, f);
      };
      o.draw = [](RwCamera*) {
        RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(intptr_t(1)));
        RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(intptr_t(1)));
        const RwV3d at = RwFrameGetLTM(RpLightGetFrame(sc.sun))->at;
        if (!sc.coloured) RpPDS_G3x_ADLClone_LightingUpload(sc.ambient, sc.sun);
        const int step = sc.single ? 1 : 48;
        for (int i = 0; i < 48; i += step) {
          if (sc.coloured)
            _rpPDS_G3x_OPLCloneRenderMtxRGBA(sc.source, &sc.m[i], step, &sc.c[i]);
          else
            _rpPDS_G3x_ADLCloneRenderMtx(sc.source, &sc.m[i], step, &at);
        }
      };
      o.cleanup = [](RpWorld*) {
        for (RpLight* l : {sc.ambient, sc.sun}) {
          RwFrame* f = RpLightGetFrame(l);
          RpLightSetFrame(l, nullptr);
          if (f) RwFrameDestroy(f);
          RpLightDestroy(l);
        }
        RwFrame* f = RpAtomicGetFrame(sc.source);
        RpAtomicSetFrame(sc.source, nullptr);
        RwFrameDestroy(f);
        RpAtomicDestroy(sc.source);
        _rxPipelineDestroy(sc.obj);
        _rxPipelineDestroy(sc.mat);
        sc = {};
      };
      const view::Result r = view::render(o);
      ASSERT_TRUE(r.error.empty()) << r.error;
      pictures[single] = r.picture.rgba;
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    size_t differ = 0, lit = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
      differ += pictures[0][i] != pictures[1][i];
      // A pixel brighter than the background and the dim ambient light alone could make it.
      const uint32_t p = pictures[0][i];
      lit += (p & 0xFF) > 120 && ((p >> 8) & 0xFF) > 100;
    }
    EXPECT_EQ(differ, 0u) << (coloured ? "coloured" : "lit");
    EXPECT_GT(lit, 48u * 40u) << (coloured ? "coloured" : "lit");
  }
}

}  // namespace

#include "platform/vu1/vu1.h"

namespace {

// Without a texture the material colour goes at 1/255 (alpha at 0.0019700117, as always) and the
// primitive has no texture bit; a second tank of the same program finds it uploaded.
TEST(PTankGolden, AnUntexturedTankSendsItsColoursAtOneIn255) {
  std::vector<TankRecipe> recipes;
  const RwUInt32 f = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR;
  for (int k = 0; k < 2; ++k)
    recipes.push_back({f, 0, 4, [](RpAtomic* a, RpPTankData&) {
                       Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 4, [](RwInt32 i) { return RwV3d{RwReal(i), 1, 0}; });
                       Each<RwRGBA>(a, rpPTANKDFLAGCOLOR, 4, [](RwInt32) { return RwRGBA{255, 255, 255, 255}; });
                     }});
  static f32 colour[4];
  static u32 tag[4];
  static RwUInt32 uploaded[2];
  gAfterDraw = [](RwCamera*) {
    _rwDMADrain();
    std::memcpy(colour, vu1_qw(0x3FB), 16);
    std::memcpy(tag, vu1_qw(0x3FA), 16);
    uploaded[0] = skyUploadedCode;
  };
  // The tanks are made untextured: the description's texture is one the dictionary does not hold.
  for (TankRecipe& s : recipes) s.texture = "none";
  const view::Result r = Draw(std::move(recipes));
  gAfterDraw = nullptr;
  ASSERT_TRUE(r.error.empty()) << r.error;
  // White material: 255 x 1/255, and 255 x 0.0019700117 for the alpha.
  EXPECT_EQ(colour[0], 255.0f * 0.0039215689f);
  EXPECT_EQ(colour[2], 255.0f * 0.0039215689f);
  EXPECT_NEAR(colour[3], 255.0f * 0.0019700117f, 1e-6f);
  EXPECT_EQ(tag[1] & (1u << 19), 0u);  // PRIM bit 4 (texture) at bit 51 of the tag
  EXPECT_EQ(uploaded[0], spruv2pcPER.chunk);
}

}  // namespace

#include "engine/ps2/matputil.h"
#include "engine/ps2/skyvu1.h"
#include "platform/vu1/vu1.h"

namespace {

// The sprite entry's row through the 2D sprite generator (the structure layout keeps a tank off the
// fast path) beside the fast path's own sprites.
TEST(PTankGolden, TheSpriteGeneratorDrawsTheFastPathsSprites) {
  auto row = [](RwUInt32 extra) {
    std::vector<TankRecipe> r = EntryRows(0);
    r.resize(1);
    r[0].flags |= extra;
    return r;
  };
  static bool onGenerator;
  onGenerator = false;
  gAfterDraw = [](RwCamera*) {
    rpPTankGlobals* g = _rpPTankGlobals();
    onGenerator = g && gTanks[0]->pipeline == g->gen2DObjPipe;
  };
  const view::Result gen = Draw(row(rpPTANKDFLAGSTRUCTURE));
  gAfterDraw = nullptr;
  ASSERT_TRUE(gen.error.empty()) << gen.error;
  EXPECT_TRUE(onGenerator);
  EXPECT_GOLDEN("particles", "PTANK_spr2dgen", gen.picture.width, gen.picture.height, gen.picture.rgba);
  const view::Result fast = Draw(row(0));
  ASSERT_TRUE(fast.error.empty()) << fast.error;
  EXPECT_GE(Overlap(fast, gen), 0.95);
}

// 53 particles of a double-buffered generator tank with a constant colour: with platform flag 0x1
// the chain is rebuilt for the live count (a second batch of one particle); without it the whole
// tank goes and the limited program stops at the live count. The two buffers keep their own
// resource entries.
TEST(PTankGolden, TheSpriteGeneratorBatchesAndAlternatesItsEntries) {
  const RwUInt32 f = rpPTANKDFLAGSTRUCTURE | rpPTANKDFLAGPOSITION | rpPTANKDFLAGSIZE | rpPTANKDFLAGCNSVTX2TEXCOORDS;
  auto fill = [](RpAtomic* a, RpPTankData& d) {
    d.cColor = {200, 100, 50, 255};
    Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 53,
                [](RwInt32 i) { return RwV3d{-2.0f + 0.075f * RwReal(i), 1.0f + 0.02f * RwReal(i % 7), 0.0f}; });
    Each<RwV2d>(a, rpPTANKDFLAGSIZE, 53, [](RwInt32) { return RwV2d{0.12f, 0.12f}; });
  };
  std::vector<TankRecipe> recipes;
  recipes.push_back({f, rpPTANKSKYFLAGFAST | rpPTANKSKYFLAGDOUBLEBUFFER, 53, fill, "ptspark"});
  recipes.push_back({f, rpPTANKSKYFLAGDOUBLEBUFFER, 53, fill, "ptspark"});
  struct Seen {
    u64 drawn[3], batches[3];
    RwUInt32 counts[4], tag[4], ad[4], alpha[4];
    RwReal scale, expectScale;
    RwUInt32 colour;
    bool alternates, keptBoth;
    RwUInt32 code[3];
  };
  static Seen seen;
  seen = {};
  gAfterDraw = [](RwCamera*) {
    _rwDMADrain();
    RpAtomic* one = gTanks[0];
    RpAtomic* two = gTanks[1];
    vu1PTankCounters = {};
    RpAtomicRender(one);
    _rwDMADrain();
    seen.drawn[0] = vu1PTankCounters.drawn;
    seen.batches[0] = vu1PTankCounters.batches;
    seen.code[0] = skyUploadedCode;
    vu1_load(0x3C6, seen.counts);
    vu1_load(0x3C9, seen.tag);
    vu1_load(0x3CA, seen.ad);
    vu1_load(0x3CB, seen.alpha);
    std::memcpy(&seen.scale, &seen.counts[0], 4);
    RwCamera* cam = static_cast<RwCamera*>(RWSRCGLOBAL(curCamera));
    seen.expectScale = -0.25f * RwReal(cam->frameBuffer->width) * cam->recipViewWindow.x;
    RpPTankSkyRecord* r = _rpPTankSkyRecord(one);
    RwResEntry* before = rpGeometryMeshCacheWord(one->geometry)[0]->meshes[0];
    seen.keptBoth = r->resEntries[r->currentBuffer == 0 ? 1 : 0] != nullptr && before != nullptr;
    std::memcpy(&seen.colour, r->pointers[r->currentBuffer][4] + 4 * 30, 4);
    RpAtomicRender(one);
    _rwDMADrain();
    RwResEntry* after = rpGeometryMeshCacheWord(one->geometry)[0]->meshes[0];
    seen.alternates = after != before && r->resEntries[r->currentBuffer == 0 ? 1 : 0] == before;
    for (RwInt32 count : {53, 10}) {
      vu1PTankCounters = {};
      RpPTankAtomicSetActiveParticlesCount(two, count);
      RpAtomicRender(two);
      _rwDMADrain();
      seen.drawn[count == 53 ? 1 : 2] = vu1PTankCounters.drawn;
      seen.batches[count == 53 ? 1 : 2] = vu1PTankCounters.batches;
      seen.code[count == 53 ? 1 : 2] = skyUploadedCode;
    }
  };
  const view::Result r = Draw(std::move(recipes));
  gAfterDraw = nullptr;
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(seen.drawn[0], 53u);
  EXPECT_EQ(seen.batches[0], 2u);
  EXPECT_EQ(seen.counts[2], 2u);
  EXPECT_EQ(seen.counts[3], 1u);
  EXPECT_EQ(seen.scale, seen.expectScale);
  // The sprite tag: PRE, SPRITE in context 2, textured and blended; five registers ST, RGBAQ, XYZF2,
  // ST, XYZF2. Then the A+D packet of five registers, ALPHA_2 first (source alpha over its inverse).
  const RwUInt32 prim = 0x0E | 0x200 | 0x10 | 0x40;
  EXPECT_EQ(seen.tag[1], 0x4000u | prim << 15 | 5u << 28);
  EXPECT_EQ(seen.tag[2], 0x42412u);
  EXPECT_EQ(seen.ad[0], 0x8005u);
  EXPECT_EQ(seen.ad[1], 0x10000000u);
  EXPECT_EQ(seen.ad[2], 0xEu);
  EXPECT_EQ(seen.alpha[0], 0x44u);
  EXPECT_EQ(seen.alpha[2], 0x43u);
  EXPECT_EQ(seen.colour, 0xFF3264C8u);
  EXPECT_TRUE(seen.keptBoth);
  EXPECT_TRUE(seen.alternates);
  EXPECT_EQ(seen.drawn[1], 53u);
  EXPECT_EQ(seen.drawn[2], 10u);
  EXPECT_EQ(seen.batches[2], 2u);  // the whole tank's two batches run; the second draws nothing
  // Without fog: the program for every particle, unless the whole tank goes with fewer alive.
  EXPECT_EQ(seen.code[0], spr2dgenPxx.chunk);
  EXPECT_EQ(seen.code[1], spr2dgenPxx.chunk);
  EXPECT_EQ(seen.code[2], spr2dgenPxL.chunk);
}

}  // namespace

namespace {

// Every entry's row in the structure layout: the sprite row through the 2D generator, the others
// (rotation, four pairs, vertex colours) through the 3D generator's strips, beside the generic
// path's corners.
TEST(PTankGolden, TheSpriteGeneratorsCoverTheGenericCorners) {
  std::vector<TankRecipe> rows = EntryRows(0);
  for (TankRecipe& s : rows) s.flags |= rpPTANKDFLAGSTRUCTURE;
  static int on2D, on3D;
  on2D = on3D = 0;
  static u64 strips;
  strips = 0;
  gAfterDraw = [](RwCamera*) {
    rpPTankGlobals* g = _rpPTankGlobals();
    for (RpAtomic* a : gTanks) {
      on2D += a->pipeline == g->gen2DObjPipe;
      on3D += a->pipeline == g->gen3DObjPipe;
    }
    _rwDMADrain();
    vu1PTankCounters = {};
    RpAtomicRender(gTanks[7]);
    _rwDMADrain();
    strips = vu1PTankCounters.drawn;
  };
  const view::Result gen = Draw(rows);
  gAfterDraw = nullptr;
  ASSERT_TRUE(gen.error.empty()) << gen.error;
  EXPECT_EQ(on2D, 1);
  EXPECT_EQ(on3D, 7);
  EXPECT_EQ(strips, 6u);
  EXPECT_GOLDEN("particles", "PTANK_sprgen", gen.picture.width, gen.picture.height, gen.picture.rgba);
  const view::Result generic = Draw(EntryRows(rpPTANKSKYFLAGGENERIC));
  ASSERT_TRUE(generic.error.empty()) << generic.error;
  EXPECT_GE(Overlap(gen, generic), 0.95);
}

}  // namespace

namespace {

// The 3D generator's quad axes: a constant rotation of 0 gives the corners of no rotation, and a
// constant matrix takes precedence over the rotation.
TEST(PTankGolden, TheThreeDGeneratorsAxesComeFromTheCameraOrTheConstants) {
  // (Four constant pairs keep the first tank off the 2D generator.)
  const RwUInt32 base = rpPTANKDFLAGSTRUCTURE | rpPTANKDFLAGPOSITION | rpPTANKDFLAGCNSVTX4TEXCOORDS;
  auto fill = [](RpAtomic* a, RpPTankData& d) {
    d.cRotate = 0.0f;
    d.cMatrix = {};
    d.cMatrix.right = {0.0f, 1.0f, 0.0f};
    d.cMatrix.up = {1.0f, 0.0f, 0.0f};
    Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 5, [](RwInt32 i) { return RwV3d{-1.0f + 0.5f * RwReal(i), 1.0f, 0.0f}; });
  };
  std::vector<TankRecipe> recipes;
  for (RwUInt32 extra : {0u, rpPTANKDFLAGCNS2DROTATE, rpPTANKDFLAGCNS2DROTATE | rpPTANKDFLAGCNSMATRIX})
    recipes.push_back({base | extra, 0, 5, fill});
  static std::vector<RwV3d> corners[3];
  gAfterDraw = [](RwCamera*) {
    for (int k = 0; k < 3; ++k) {
      RpPTankSkyRecord* r = _rpPTankSkyRecord(gTanks[size_t(k)]);
      corners[k].clear();
      ASSERT_NE(r->pointers[r->currentBuffer][0], nullptr);
      for (int v = 0; v < 20; ++v) {
        RwV3d c;
        std::memcpy(&c, r->pointers[r->currentBuffer][0] + 16 * v, 12);
        corners[k].push_back(c);
      }
    }
  };
  const view::Result r = Draw(std::move(recipes));
  gAfterDraw = nullptr;
  ASSERT_TRUE(r.error.empty()) << r.error;
  ASSERT_EQ(corners[0].size(), 20u);
  bool matrixDiffers = false;
  for (size_t v = 0; v < 20; ++v) {
    EXPECT_FLOAT_EQ(corners[0][v].x, corners[1][v].x) << v;
    EXPECT_FLOAT_EQ(corners[0][v].y, corners[1][v].y) << v;
    EXPECT_FLOAT_EQ(corners[0][v].z, corners[1][v].z) << v;
    matrixDiffers |= corners[2][v].z != corners[0][v].z || corners[2][v].x != corners[0][v].x ||
                     corners[2][v].y != corners[0][v].y;
  }
  EXPECT_TRUE(matrixDiffers);
}

}  // namespace

namespace {

// The generators' fogging programs: rows of sprites going away from the camera through the 2D
// generator, then the same sprites turned by a constant rotation through the 3D generator's strips,
// each fogged and not, beside the same rows through the fast path.
std::vector<TankRecipe> FogRows(RwUInt32 layout) {
  const RwUInt32 sprites = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAGCNSVTX2TEXCOORDS;
  std::vector<TankRecipe> rows;
  int k = 0;
  for (RwUInt32 extra : {0u, rpPTANKDFLAGCNS2DROTATE})
    for (bool fog : {true, false}) {
      const RwReal y = 2.3f - 0.8f * RwReal(k++);
      rows.push_back({sprites | extra | layout, 0, 8, [y](RpAtomic* a, RpPTankData& d) {
                        Each<RwV3d>(a, rpPTANKDFLAGPOSITION, 8,
                                    [y](RwInt32 i) { return RwV3d{-2.1f + 0.6f * RwReal(i), y, 1.2f * RwReal(i)}; });
                        Each<RwV2d>(a, rpPTANKDFLAGSIZE, 8, [](RwInt32) { return RwV2d{0.5f, 0.5f}; });
                        Each<RwRGBA>(a, rpPTANKDFLAGCOLOR, 8,
                                     [](RwInt32 i) { return RwRGBA{255, RwUInt8(140 + 10 * i), 90, 255}; });
                        d.cRotate = 0.5f;
                      }, "ptflare", fog});
    }
  return rows;
}

TEST(PTankGolden, TheSpriteGeneratorsFogLikeTheFastPath) {
  static int on2D, on3D;
  on2D = on3D = 0;
  gAfterDraw = [](RwCamera*) {
    rpPTankGlobals* g = _rpPTankGlobals();
    for (RpAtomic* a : gTanks) {
      on2D += a->pipeline == g->gen2DObjPipe;
      on3D += a->pipeline == g->gen3DObjPipe;
    }
  };
  const view::Result gen = Draw(FogRows(rpPTANKDFLAGSTRUCTURE), 7.0f);
  gAfterDraw = nullptr;
  ASSERT_TRUE(gen.error.empty()) << gen.error;
  EXPECT_EQ(on2D, 2);
  EXPECT_EQ(on3D, 2);
  EXPECT_GOLDEN("particles", "PTANK_sprgen_fog", gen.picture.width, gen.picture.height, gen.picture.rgba);
  const view::Result fast = Draw(FogRows(0), 7.0f);
  ASSERT_TRUE(fast.error.empty()) << fast.error;
  EXPECT_GE(Overlap(fast, gen), 0.95);
}

}  // namespace

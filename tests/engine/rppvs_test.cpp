#include <cmath>
#include <cstring>

#include "engine/plugins/rppvs.h"
#include "plugins_fixture.h"
#include "rwwrite/pvswrite.h"
#include "world_fixture.h"

namespace {

class PvsTest : public EnginePluginsTest {};

// Two sectors split at x = 2 in a world box 8 x 4 x 1 ... 
rwwrite::World twoSectors() {
  rwwrite::World w = boxWorld({8, 4, 1, -8, 0, 0});
  w.root = plane(0, 0.0f, atomicSector(3, 1), atomicSector(3, 1));
  return w;
}

}  // namespace

// Sectors carry their visibility maps through the stream, and know their region, centre and levels.
TEST_F(PvsTest, SectorsCarryMapsAndTheirRegions) {
  rwwrite::World w = twoSectors();
  const std::vector<uint8_t> map = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  w.root->left->ext = rwwrite::pvsSectorChunk(4, map, 77);
  w.ext = rwwrite::pvsWorldChunk(1, 1);
  RpWorld* world = readWorld(rwwrite::worldFile(w));
  ASSERT_NE(world, nullptr);
  std::vector<RpWorldSector*> s = sectors(world);
  ASSERT_EQ(s.size(), 2u);
  RpPVSSectorData* l = RpPVSSectorGetData(s[0]);
  RpPVSSectorData* r = RpPVSSectorGetData(s[1]);
  EXPECT_EQ(l->sectorId, 4);
  ASSERT_EQ(l->mapLength, 10);
  EXPECT_EQ(std::vector<uint8_t>(l->map, l->map + 10), map);
  EXPECT_EQ(l->third, 77);
  EXPECT_EQ(r->sectorId, -1);  // no chunk: no visibility data
  // The world's box split at the plane: regions 8 x 4 x 1 on either side.
  EXPECT_EQ(l->regionMin.x, -8.0f);
  EXPECT_EQ(l->regionMax.x, 0.0f);
  EXPECT_EQ(r->regionMin.x, 0.0f);
  EXPECT_EQ(r->regionMax.x, 8.0f);
  EXPECT_EQ(r->centre.x, 4.0f);
  EXPECT_EQ(r->centre.y, 2.0f);
  EXPECT_EQ(r->levels[0], 0);
  EXPECT_EQ(r->levels[1], -1);
  EXPECT_EQ(r->levels[2], -3);
  EXPECT_FLOAT_EQ(r->regionDiagonal, std::sqrt(64.0f + 16.0f + 1.0f));
  RpPVSWorldData* wd = RpPVSWorldGetData(world);
  EXPECT_EQ(wd->hasPVS, 1);
  EXPECT_EQ(wd->hooked, 0);  // whatever the stream said
  EXPECT_EQ(wd->numSectors, 2);
  EXPECT_EQ(rpPVSGlobals.world, world);
  // Written back: 22 bytes for the sector with a map, none for the other, 8 for the world.
  WriteStream a;
  ASSERT_NE(_rwPluginRegistryWriteDataChunks(&sectorTKList, a.s, s[0]), nullptr);
  std::vector<uint8_t> out = a.take();
  std::vector<uint8_t> want = rwwrite::pvsSectorChunk(4, map, 77);
  EXPECT_EQ(want.size(), 12u + 22u);
  EXPECT_NE(std::search(out.begin(), out.end(), want.begin(), want.end()), out.end());
  WriteStream b;
  _rwPluginRegistryWriteDataChunks(&sectorTKList, b.s, s[1]);
  out = b.take();
  const uint8_t id[4] = {0x2A, 0x01, 0, 0};
  EXPECT_EQ(std::search(out.begin(), out.end(), id, id + 4), out.end());
  WriteStream c;
  _rwPluginRegistryWriteDataChunks(&worldTKList, c.s, world);
  out = c.take();
  want = rwwrite::pvsWorldChunk(1, 0);
  EXPECT_NE(std::search(out.begin(), out.end(), want.begin(), want.end()), out.end());
  // Unhooking a world that is not hooked changes nothing.
  RpWorldSectorCallBackRender before = world->renderCallBack;
  RpPVSUnhook(world);
  EXPECT_EQ(world->renderCallBack, before);
  // Hooked, it gets its callback back.
  wd->hooked = 1;
  wd->savedRenderCallBack = _rpSectorDefaultRenderCallBack;
  RpWorldSetSectorRenderCallBack(world, [](RpWorldSector* x) { return x; });
  RpPVSUnhook(world);
  EXPECT_EQ(wd->hooked, 0);
  EXPECT_EQ(world->renderCallBack, _rpSectorDefaultRenderCallBack);
  RpWorldDestroy(world);
  EXPECT_EQ(rpPVSGlobals.world, nullptr);
}

TEST_F(PvsTest, WorldsWithoutVisibilityDataAndCreatedWorlds) {
  RpWorld* world = readWorld(rwwrite::worldFile(twoSectors()));
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(RpPVSWorldGetData(world)->hasPVS, 0);
  EXPECT_EQ(RpPVSWorldGetData(world)->numSectors, 2);
  WriteStream c;
  _rwPluginRegistryWriteDataChunks(&worldTKList, c.s, world);
  std::vector<uint8_t> out = c.take();
  const uint8_t id[4] = {0x2A, 0x01, 0, 0};
  EXPECT_EQ(std::search(out.begin(), out.end(), id, id + 4), out.end());
  RpWorldDestroy(world);
  RwBBox box{{2, 2, 2}, {-2, -2, -2}};
  world = RpWorldCreate(&box);
  ASSERT_NE(world, nullptr);
  RpPVSSectorData* d = RpPVSSectorGetData(sectors(world)[0]);
  EXPECT_EQ(d->sectorId, -1);
  EXPECT_EQ(d->regionMax.x, 2.0f);
  EXPECT_EQ(d->levels[2], 0);
  EXPECT_EQ(_rpPVSWorldGetNumWorldSectors(nullptr), -1);
  EXPECT_EQ(TakeError().errorCode, E_RW_NULLP);
  RpWorldDestroy(world);
}

// Maps whose length is negative or past the chunk, and chunks too short for their words, fail the read.
TEST_F(PvsTest, CorruptChunksFailTheRead) {
  const std::vector<uint8_t> map = {1, 2, 3, 4};
  struct Case {
    const char* what;
    std::vector<uint8_t> sector, world;
  } cases[] = {
      {"negative map length", rwwrite::pvsSectorChunk(0, map, 0, -5), {}},
      {"map past the chunk", rwwrite::pvsSectorChunk(0, map, 0, 100), {}},
      {"sector chunk of 8 bytes", {0x2A, 1, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"world chunk of 4 bytes", {}, {0x2A, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    rwwrite::World w = twoSectors();
    w.root->right->ext = k.sector;
    w.ext = k.world;
    size_t used = ee_heap_used();
    EXPECT_EQ(readWorld(rwwrite::worldFile(w)), nullptr);
    EXPECT_NE(TakeError().errorCode, E_RW_NOERROR);
    EXPECT_LE(ee_heap_used(), used);
  }
}

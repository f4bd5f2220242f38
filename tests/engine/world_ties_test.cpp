// Objects in worlds: ties of atomics and lights to sectors as they move, the camera's sector list,
// world rendering, and objects leaving worlds.
#include <algorithm>

#include "world_fixture.h"

namespace {

class WorldTiesTest : public WorldTest {
 protected:
  std::vector<RwFrame*> frames;
  RwFrame* frameAt(RwV3d p) {
    RwFrame* f = RwFrameCreate();
    RwFrameTranslate(f, &p, rwCOMBINEREPLACE);
    frames.push_back(f);
    return f;
  }
  RpAtomic* atomic(RwReal radius, RwV3d at) {
    RpAtomic* a = RpAtomicCreate();
    RpGeometry* g = RpGeometryCreate(0, 0, 0);
    g->morphTarget[0].boundingSphere = {{0, 0, 0}, radius};
    RpAtomicSetGeometry(a, g, 0);
    RpGeometryDestroy(g);
    RpAtomicSetFrame(a, frameAt(at));
    return a;
  }
  // A camera at p looking along +z with a view window of 1 and clip planes 0.5 and 100.
  RwCamera* camera(RwV3d p) {
    RwCamera* c = RwCameraCreate();
    RwCameraSetFrame(c, frameAt(p));
    RwV2d vw{1, 1};
    RwCameraSetViewWindow(c, &vw);
    RwCameraSetNearClipPlane(c, 0.5f);
    RwCameraSetFarClipPlane(c, 100.0f);
    return c;
  }
  void TearDown() override {
    _rwFrameSyncDirty();
    for (RwFrame* f : frames) RwFrameDestroy(f);
  }
};

std::vector<RpWorldSector*> tiedSectors(RpAtomic* a) {
  std::vector<RpWorldSector*> v;
  RwLinkList* l = &a->llWorldSectorsInAtomic;
  for (RwLLLink* c = rwLinkListGetFirstLLLink(l); c != rwLinkListGetTerminator(l); c = c->next)
    v.push_back(rwLLLinkGetData(c, RpTie, lAtomic)->worldSector);
  return v;
}

int atomicTies(RpWorldSector* s) {
  int n = 0;
  RwLinkList* l = &s->collAtomicsInWorldSector;
  for (RwLLLink* c = rwLinkListGetFirstLLLink(l); c != rwLinkListGetTerminator(l); c = c->next) ++n;
  return n;
}

std::vector<RpWorldSector*> listed(RwCamera* c) {
  std::vector<RpWorldSector*> v;
  RwCameraForAllSectorsInFrustum(
      c, [](RpWorldSector* s, void* d) {
        static_cast<std::vector<RpWorldSector*>*>(d)->push_back(s);
        return s;
      },
      &v);
  return v;
}

rwwrite::World splitAtX0() {
  rwwrite::World wd = boxWorld({100, 100, 100, -100, -100, -100});
  wd.root = plane(0, 0.0f, atomicSector(1), atomicSector(2));
  return wd;
}

TEST_F(WorldTiesTest, AtomicsAreTiedToTheSectorsTheirSphereReachesAsTheyMove) {
  RpWorld* w = readWorld(rwwrite::worldFile(splitAtX0()));
  ASSERT_NE(w, nullptr);
  std::vector<RpWorldSector*> ss = sectors(w);
  RpAtomic* a = atomic(1.0f, {0, 0, 0});
  RpWorldAddAtomic(w, a);
  EXPECT_EQ(RpAtomicGetWorld(a), w);
  EXPECT_TRUE(tiedSectors(a).empty());  // ties come with the next synchronisation
  _rwFrameSyncDirty();
  EXPECT_EQ(tiedSectors(a).size(), 2u);
  RwV3d right{5, 0, 0};
  RwFrameTranslate(RpAtomicGetFrame(a), &right, rwCOMBINEREPLACE);
  _rwFrameSyncDirty();
  EXPECT_EQ(tiedSectors(a), (std::vector<RpWorldSector*>{ss[1]}));
  EXPECT_EQ(atomicTies(ss[0]), 0);
  EXPECT_EQ(atomicTies(ss[1]), 1);
  // Destroying the atomic takes its ties out of every sector.
  RpAtomicDestroy(a);
  EXPECT_EQ(atomicTies(ss[1]), 0);
  RpWorldDestroy(w);
}

TEST_F(WorldTiesTest, LightsAndClumpsJoinAndLeaveWorlds) {
  RpWorld* w = readWorld(rwwrite::worldFile(splitAtX0()));
  ASSERT_NE(w, nullptr);
  std::vector<RpWorldSector*> ss = sectors(w);
  RpLight* ambient = RpLightCreate(rpLIGHTAMBIENT);
  RpLight* point = RpLightCreate(rpLIGHTPOINT);
  point->radius = 2.0f;
  RpLightSetFrame(point, frameAt({-5, 0, 0}));
  RpWorldAddLight(w, ambient);
  RpWorldAddLight(w, point);
  _rwFrameSyncDirty();
  EXPECT_TRUE(rwLinkListEmpty(&ambient->WorldSectorsInLight));  // global lights get no ties
  EXPECT_EQ(rwLLLinkGetData(rwLinkListGetFirstLLLink(&w->directionalLightList), RpLight, inWorld), ambient);
  EXPECT_EQ(rwLLLinkGetData(rwLinkListGetFirstLLLink(&w->lightList), RpLight, inWorld), point);
  std::vector<RpLight*> local;
  _rpWorldSectorForAllLocalLights(
      ss[0], [](RpLight* l, void* d) { static_cast<std::vector<RpLight*>*>(d)->push_back(l); return l; }, &local);
  EXPECT_EQ(local, (std::vector<RpLight*>{point}));
  EXPECT_TRUE(rwLinkListEmpty(&ss[1]->lightsInWorldSector));

  // A light destroyed while in the world leaves its list and its sectors.
  RpLightDestroy(point);
  EXPECT_TRUE(rwLinkListEmpty(&w->lightList));
  EXPECT_TRUE(rwLinkListEmpty(&ss[0]->lightsInWorldSector));
  RpWorldRemoveLight(w, ambient);
  EXPECT_TRUE(rwLinkListEmpty(&w->directionalLightList));
  RpLightDestroy(ambient);

  // A clump brings its atomics and lights; destroyed in the world, it leaves the world's list.
  RpClump* c = RpClumpCreate();
  RwFrame* root = RwFrameCreate();
  RpClumpSetFrame(c, root);
  RpAtomic* a = atomic(1.0f, {0, 0, 0});
  RwFrameAddChild(root, RpAtomicGetFrame(a));
  frames.erase(std::find(frames.begin(), frames.end(), RpAtomicGetFrame(a)));
  RpClumpAddAtomic(c, a);
  RpLight* l = RpLightCreate(rpLIGHTDIRECTIONAL);
  RpClumpAddLight(c, l);
  RpWorldAddClump(w, c);
  EXPECT_EQ(w->numClumpsInWorld, 1);
  EXPECT_EQ(RpAtomicGetWorld(a), w);
  EXPECT_FALSE(rwLinkListEmpty(&w->directionalLightList));
  _rwFrameSyncDirty();
  EXPECT_EQ(tiedSectors(a).size(), 2u);
  RpClumpDestroy(c);
  EXPECT_EQ(w->numClumpsInWorld, 0);
  EXPECT_TRUE(rwLinkListEmpty(&w->clumpList));
  EXPECT_TRUE(rwLinkListEmpty(&w->directionalLightList));
  EXPECT_EQ(atomicTies(ss[0]) + atomicTies(ss[1]), 0);

  // A clump still in the world when the world goes leaves it: nothing points into the freed world.
  RpClump* k = RpClumpCreate();
  RpAtomic* b = atomic(1.0f, {5, 0, 0});
  RpClumpAddAtomic(k, b);
  RpWorldAddClump(w, k);
  _rwFrameSyncDirty();
  RpWorldDestroy(w);
  EXPECT_EQ(RpAtomicGetWorld(b), nullptr);
  EXPECT_TRUE(tiedSectors(b).empty());
  EXPECT_EQ(rpClumpWorldExt(k)->world, nullptr);
  RpClumpDestroy(k);
}

// A camera still in a world when the world goes leaves it, and its updates and a later world never
// touch the freed one; one moved to another world, or destroyed, leaves the first world's list.
TEST_F(WorldTiesTest, CamerasLeaveAWorldThatIsDestroyed) {
  RpWorld* w = readWorld(rwwrite::worldFile(splitAtX0()));
  RpWorld* other = readWorld(rwwrite::worldFile(splitAtX0()));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(other, nullptr);
  RwCamera* kept = camera({0, 0, -50});
  RwCamera* moved = camera({0, 0, -50});
  RwCamera* gone = camera({0, 0, -50});
  for (RwCamera* c : {kept, moved, gone}) EXPECT_EQ(RpWorldAddCamera(w, c), w);
  EXPECT_EQ(RpWorldAddCamera(other, moved), other);
  RwCameraDestroy(gone);
  _rwFrameSyncDirty();
  EXPECT_EQ(listed(kept).size(), 2u);
  RpWorldDestroy(w);
  EXPECT_EQ(rpCameraWorldExt(kept)->world, nullptr);
  EXPECT_TRUE(listed(kept).empty());
  EXPECT_EQ(RpWorldRemoveCamera(other, kept), nullptr);  // in no world
  EXPECT_EQ(rpCameraWorldExt(moved)->world, other);
  // The freed world is never looked at again: the begin update finds no world, and the next world
  // takes the camera as any other.
  RwRaster* fb = RwRasterCreate(16, 16, 0, rwRASTERTYPECAMERA);
  RwRaster* zb = RwRasterCreate(16, 16, 0, rwRASTERTYPEZBUFFER);
  RwCameraSetRaster(kept, fb);
  RwCameraSetZRaster(kept, zb);
  ASSERT_NE(RwCameraBeginUpdate(kept), nullptr);
  EXPECT_EQ(RWSRCGLOBAL(curWorld), nullptr);
  RwCameraEndUpdate(kept);
  EXPECT_EQ(RpWorldAddCamera(other, kept), other);
  _rwFrameSyncDirty();
  EXPECT_EQ(listed(kept).size(), 2u);
  RwCameraSetRaster(kept, nullptr);
  RwCameraSetZRaster(kept, nullptr);
  RwRasterDestroy(fb);
  RwRasterDestroy(zb);
  RpWorldDestroy(other);
  for (RwCamera* c : {kept, moved}) EXPECT_EQ(rpCameraWorldExt(c)->world, nullptr);
  for (RwCamera* c : {kept, moved}) RwCameraDestroy(c);
}

TEST_F(WorldTiesTest, CameraSectorListsFollowTheRenderOrderAndTheFrustum) {
  RpWorld* w = readWorld(rwwrite::worldFile(splitAtX0()));
  ASSERT_NE(w, nullptr);
  std::vector<RpWorldSector*> ss = sectors(w);
  RwCamera* c = camera({1, 0, 0});  // right of the plane, its frustum reaching both sides
  EXPECT_EQ(RpWorldRemoveCamera(w, c), nullptr);  // not in a world yet
  RpWorldAddCamera(w, c);
  _rwFrameSyncDirty();
  EXPECT_EQ(listed(c), (std::vector<RpWorldSector*>{ss[0], ss[1]}));  // back to front: far side first
  w->renderOrder = 1;
  RwFrameUpdateObjects(RwCameraGetFrame(c));
  _rwFrameSyncDirty();
  EXPECT_EQ(listed(c), (std::vector<RpWorldSector*>{ss[1], ss[0]}));
  EXPECT_EQ(RpWorldRemoveCamera(w, c), w);
  EXPECT_TRUE(listed(c).empty());
  RwCameraDestroy(c);
  RpWorldDestroy(w);

  // A sector whose box lies outside one frustum plane only is not listed.
  rwwrite::World off = boxWorld({100, 10, 20, 60, -10, 5});
  off.root = atomicSector();
  w = readWorld(rwwrite::worldFile(off));
  c = camera({0, 0, 0});
  RpWorldAddCamera(w, c);
  _rwFrameSyncDirty();
  EXPECT_TRUE(listed(c).empty());
  RwCameraDestroy(c);
  RpWorldDestroy(w);
}

// 120 leaves in view: the list grows by 50 entries at a time.
std::unique_ptr<rwwrite::Sector> leaves(int n, float lo, float hi) {
  if (n == 1) return atomicSector();
  int half = n / 2;
  float mid = lo + (hi - lo) * float(half) / float(n);
  return plane(0, mid, leaves(half, lo, mid), leaves(n - half, mid, hi));
}

TEST_F(WorldTiesTest, ASectorListOf120HasRoomFor150) {
  rwwrite::World wd = boxWorld({10, 10, 20, -10, -10, 5});
  wd.root = leaves(120, -10, 10);
  RpWorld* w = readWorld(rwwrite::worldFile(wd));
  ASSERT_NE(w, nullptr);
  RwCamera* c = camera({0, 0, 0});
  RpWorldAddCamera(w, c);
  _rwFrameSyncDirty();
  EXPECT_EQ(listed(c).size(), 120u);
  EXPECT_EQ(rpCameraWorldExt(c)->space, 150);
  RwCameraDestroy(c);
  RpWorldDestroy(w);
}

int drawCount = 0;
RpAtomic* countDraw(RpAtomic* a) {
  ++drawCount;
  return a;
}

TEST_F(WorldTiesTest, AnAtomicInThreeSectorsIsDrawnOncePerCameraUpdate) {
  rwwrite::World wd = boxWorld({10, 10, 20, -10, -10, 1});
  wd.root = plane(0, -1.0f, atomicSector(), plane(0, 1.0f, atomicSector(), atomicSector()));
  RpWorld* w = readWorld(rwwrite::worldFile(wd));
  ASSERT_NE(w, nullptr);
  RwCamera* c = camera({0, 0, -5});
  // The device draws into the camera's rasters between its begin and end update.
  RwRaster* fb = RwRasterCreate(64, 64, 0, rwRASTERTYPECAMERA);
  RwRaster* zb = RwRasterCreate(64, 64, 0, rwRASTERTYPEZBUFFER);
  RwCameraSetRaster(c, fb);
  RwCameraSetZRaster(c, zb);
  RpWorldAddCamera(w, c);
  RpAtomic* a = atomic(2.0f, {0, 0, 10});
  a->renderCallBack = countDraw;
  RpWorldAddAtomic(w, a);
  RpWorldSetSectorRenderCallBack(w, nullptr);
  drawCount = 0;
  for (int update = 1; update <= 2; ++update) {
    ASSERT_EQ(RwCameraBeginUpdate(c), c);  // synchronises the frames, so the ties and the list are made
    EXPECT_EQ(RWSRCGLOBAL(curWorld), w);
    EXPECT_EQ(listed(c).size(), 3u);
    EXPECT_EQ(tiedSectors(a).size(), 3u);
    RpWorldRender(w);
    RpWorldRender(w);
    RwCameraEndUpdate(c);
    EXPECT_EQ(drawCount, update);
  }
  EXPECT_EQ(RWSRCGLOBAL(curWorld), nullptr);
  // A sector whose drawing fails skips its atomics.
  RpWorldSetSectorRenderCallBack(w, [](RpWorldSector*) -> RpWorldSector* { return nullptr; });
  ASSERT_EQ(RwCameraBeginUpdate(c), c);
  RpWorldRender(w);
  RwCameraEndUpdate(c);
  EXPECT_EQ(drawCount, 2);
  RpWorldSetSectorRenderCallBack(w, nullptr);
  // Not drawn when it is outside the frustum, though tied to a listed sector.
  RwV3d behind{0, 0, -20};
  RwFrameTranslate(RpAtomicGetFrame(a), &behind, rwCOMBINEREPLACE);
  RwCameraBeginUpdate(c);
  RpWorldRender(w);
  RwCameraEndUpdate(c);
  EXPECT_EQ(drawCount, 2);
  RpAtomicDestroy(a);
  RwCameraDestroy(c);
  RwRasterDestroy(zb);
  RwRasterDestroy(fb);
  RpWorldDestroy(w);
}

}  // namespace

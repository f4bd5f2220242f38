// Stage fog by map, fog level, goggles and lost sight; the rest maps' refresh; the fog fade.
#include <cmath>

#include "core/vost.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fog.h"
#include "dungeon/model_fixture.h"
#include "dungeon/pending.h"
#include "engine/core/rpworld.h"
#include "golden.h"
#include "engine/core/rwcamera.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

// Reads the fog back from the global colour bytes, camera A's background and camera A's far clip
// plane, so a test can check that all three agree. The fog level is set back to 0 before the base
// teardown, so a level chosen by one test does not reach the next.
class FogTest : public BareGameTest {
 protected:
  void TearDown() override {
    k_dngSetFogLevel(0);
    BareGameTest::TearDown();
  }
  // Packs red into the lowest byte and alpha into the highest, the same order as background() and
  // the colour word given to k_fogFadeCreate.
  static u32 colour() {
    return u32(vostWorldFogColorR) | u32(vostWorldFogColorG) << 8 | u32(vostWorldFogColorB) << 16 |
           u32(vostWorldFogColorA) << 24;
  }
  static u32 background() {
    const RwRGBA* c = getVostCameraABg();
    return u32(c->red) | u32(c->green) << 8 | u32(c->blue) << 16 | u32(c->alpha) << 24;
  }
  static f32 farClip() { return RwCameraGetFarClipPlane(getVostCameraA()); }
  // Alpha stays 0, so comparing colour() with this also demands a zero alpha. For example rgb(4,
  // 4, 6) is 0x060404.
  static constexpr u32 rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }
};

TEST_F(FogTest, TheStageTableHoldsEveryMap) {
  struct Case {
    u16 map;
    s8 stage;
  } cases[] = {{0, -2}, {1, 0}, {2, 1}, {15, 1}, {16, 2}, {24, 2}, {35, 3}, {41, 4}, {51, 5}, {61, 6},
               {62, 14}, {65, 14}, {66, 7}, {80, 8}, {89, 9}, {90, 2}, {93, 7}, {100, 10}, {109, 11},
               {110, 4}, {111, 14}, {112, 0}, {114, 12}, {133, 13}, {134, 14}, {136, 13}};
  // The maps are samples around the places where the stage number changes, such as 15 and 16,
  // where it goes from 1 to 2.
  for (const Case& c : cases) EXPECT_EQ(k_dngStageInfo[c.map], c.stage) << c.map;
  // The far clip array is indexed by fog level: map 62 is of stage 14, and the next test expects
  // this same 15.2 for it at level 1.
  EXPECT_EQ(stageFogSet[14].farClip[1], 15.2f);
  EXPECT_EQ(stageFogSet[6].r, 128);
}

// The rows share one running game with no reset between them, so each row sets its level, goggles
// and sight again before the fog is applied.
TEST_F(FogTest, TheFogFollowsMapLevelGogglesAndSight) {
  struct Case {
    const char* what;
    u16 map;
    s32 level;
    bool goggles;
    bool lostSight;
    // Second argument of k_fogSetStage. On map 25 at level 1, kind 3 without goggles expects a far
    // clip of 25, and kind 4 with goggles expects 23.
    s32 kind;
    u32 colour;
    f32 farClip;
    // Eye depth reported by the radar drawing: 0 when sight is lost or at level 0 without goggles,
    // 7 in the other rows.
    s32 depth;
  } cases[] = {
      {"stage 14 at level 1", 62, 1, false, false, 0, rgb(4, 4, 6), 15.2f, 7},
      {"level 0: black, far 0", 62, 0, false, false, 1, 0, 24.0f, 0},
      {"level 0 with goggles", 20, 0, true, false, 2, 0, 25.0f, 7},
      {"goggles at level 1", 20, 1, true, false, 0, rgb(7, 7, 10), 25.0f, 7},
      {"level 3", 20, 3, false, false, 0, rgb(7, 7, 10), 25.0f, 7},
      {"the goggles' view", 25, 1, false, false, 3, rgb(50, 35, 20), 25.0f, 7},
      {"the level's view with goggles", 25, 1, true, false, 4, rgb(50, 35, 20), 23.0f, 7},
      {"lost sight", 62, 1, true, true, 3, 0, 1.2f, 0},
      {"lost sight at level 0", 2, 0, false, true, 4, 0, 1.2f, 0},
      {"map 112 is of stage 0", 112, 2, false, false, 0, rgb(30, 20, 10), 27.0f, 7},
  };
  ProcessRecord* radar = startProcess("H_RadarDraw", 2113, nullptr, nullptr, nullptr);
  k_getDngWk()->radar = radar;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    k_dngSetFogLevel(c.level);
    // Wearing the goggles is expressed by a process in the goggle field; null there means they are
    // off.
    ProcessRecord* goggles = c.goggles ? startProcess("3d goggle", 10, nullptr, nullptr, nullptr) : nullptr;
    k_getDngWk()->goggle = goggles;
    // Bit 0x20 of the bad status is the lost sight that overrides the stage: map 62 at level 1
    // drops from a far clip of 15.2 to 1.2 and turns black, even with goggles.
    St_SetBadStatus(0, c.lostSight ? 0x20u : 0u);
    k_fogSetStage(c.map, c.kind);
    EXPECT_EQ(colour(), c.colour);
    EXPECT_EQ(background(), c.colour);
    EXPECT_EQ(farClip(), c.farClip);
    EXPECT_EQ(H_lastEyeDepthRadarDraw(), c.depth);
    if (goggles) {
      killProcess(goggles);
      // Cleared before the two frames run, so neither of them finds the killed process through the
      // dungeon work.
      k_getDngWk()->goggle = nullptr;
      Idle();
      Idle();
    }
  }
  St_SetBadStatus(0, 0);
  killProcess(radar);
  k_getDngWk()->radar = nullptr;
}

TEST_F(FogTest, MapsWithoutAStageChangeNothing) {
  k_dngSetFogLevel(1);
  // Puts a known, non-black fog in place first, so that an unwanted reset to black would show up
  // below.
  k_fogSetStage(20, 0);
  const u32 before = colour();
  const f32 far = farClip();
  // Map 0 has the table entry -2, and the others lie above the highest map sampled from the table,
  // 136.
  for (u16 map : {u16(0), u16(137), u16(255), u16(0xFFFF)}) {
    k_fogSetStage(map, 0);
    EXPECT_EQ(colour(), before) << map;
    EXPECT_EQ(farClip(), far) << map;
  }
}

TEST_F(FogTest, ARestMapRefreshesThePartyOnEveryCall) {
  // A buddy, a bad status, a spent battery and HP, and a worn armour.
  St_SetBuddy(ST_PC_ID, 0, 0x8003);
  St_SetBuddy(ST_PC_ID, 1, ST_NONE);
  St_SetBuddySkillCount(ST_PC_ID, 0, 0);
  St_SetBadStatus(0, 0x40);
  St_SetBatteryMax(ST_PC_ID, 100);
  St_SetBattery(ST_PC_ID, 3);
  St_SetHp(0, 1);
  // A value of -1 means no armour found yet and also keeps the search loop going. Empty slots and
  // ids without a table row are passed over before the kind is read.
  s32 armourSlot = -1;
  for (s32 slot = 0; slot < ST_ITEM_SLOTS && armourSlot < 0; ++slot) {
    const u16 id = St_GetItemId(slot);
    if (id != ST_NONE && GetItemTblPtr(id) && GetItemTblPtr(id)->kind == ITEM_KIND_ARMOUR) armourSlot = slot;
  }
  if (armourSlot < 0) {
    // None carried: the last slot takes the table's first armour.
    armourSlot = ST_ITEM_SLOTS - 1;
    for (u16 id = 0; id < ITEM_TBL_ROWS; ++id)
      if (GetItemTblPtr(id) && GetItemTblPtr(id)->kind == ITEM_KIND_ARMOUR) {
        St_SetItemId(armourSlot, id);
        St_SetItemNum(armourSlot, 1);
        break;
      }
  }
  ASSERT_EQ(GetItemTblPtr(St_GetItemId(armourSlot))->kind, ITEM_KIND_ARMOUR);
  // The points are two-byte values inside the item's raw bytes, hence the copies by memcpy.
  // Starting at 1 of 40 makes a refill visible.
  u16 max = 40, low = 1;
  std::memcpy(St_GetItemData(armourSlot)->raw + WARE_OFS_MAX, &max, 2);
  std::memcpy(St_GetItemData(armourSlot)->raw + WARE_OFS_POINT, &low, 2);
  k_dngSetFogLevel(1);
  k_fogSetStage(34, 0);
  EXPECT_EQ(colour(), rgb(30, 255, 100)) << "the rest stage's colour";
  EXPECT_EQ(farClip(), 21.0f);
  // The refreshed count is one more than the buddy's skill level, and it was set to 0 above.
  EXPECT_EQ(St_GetBuddySkillCount(ST_PC_ID, 0), St_GetBuddySkillLv(0x8003, 0) + 1);
  EXPECT_EQ(St_GetBadStatus(0), 0u);
  EXPECT_EQ(St_GetBattery(ST_PC_ID), 100);
  EXPECT_EQ(St_GetHp(0), St_GetMaxHp(0));
  u16 now = 0;
  std::memcpy(&now, St_GetItemData(armourSlot)->raw + WARE_OFS_POINT, 2);
  EXPECT_EQ(now, max);
  // Switching the goggles there refreshes again.
  St_SetHp(0, 2);
  k_fogSetStage(34, 3);
  EXPECT_EQ(St_GetHp(0), St_GetMaxHp(0));
  // Not on a rest map: nothing refreshed.
  St_SetHp(0, 2);
  // Map 33 is the neighbour of rest map 34, so the refresh must depend on the exact map; HP stays
  // at the 2 just set.
  k_fogSetStage(33, 0);
  EXPECT_EQ(St_GetHp(0), 2);
}

TEST_F(FogTest, AFogFadeStepsByTheRemainderAndSetsItsTargetOnceMore) {
  // Starting from zero makes the steps easy to follow: over 30 frames the target 30, 60, 90 gives
  // 1, 2, 3 on the first frame. Each later step divides what is left by the frames left, as in 29
  // / 29.
  vostWorldFogColorR = vostWorldFogColorG = vostWorldFogColorB = vostWorldFogColorA = 0;
  ProcessRecord* f = k_fogFadeCreate(owner, 30u | 60u << 8 | 90u << 16 | 40u << 24, 30);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "fog fade");
  Idle();
  EXPECT_EQ(colour(), rgb(1, 2, 3));
  for (int k = 2; k <= 30; ++k) Idle();
  EXPECT_EQ(colour(), rgb(30, 60, 90)) << "the colour on the 30th frame, alpha held at 0";
  Idle();
  EXPECT_EQ(colour(), rgb(30, 60, 90) | 40u << 24) << "the 31st sets the target, alpha included";
  EXPECT_EQ(background(), colour());
  Idle();
  Idle();
  // The fade ends its own process after setting the target, so the name can no longer be found two
  // frames later.
  EXPECT_EQ(searchProcessName("fog fade"), nullptr);
}

}  // namespace

namespace {

// A corridor 2 units wide and 40 long down +z: a tiled floor and two wall slabs, brightly prelit.
rwwrite::World corridorWorld() {
  rwwrite::World w;
  w.format = 0x08 | 0x10 | 0x04 | 0x20 | 0x40;
  // The maximum corner comes first, then the minimum. The box is wider than the geometry, whose
  // exact bounds are given to the sector below.
  w.box = {4, 4, 42, -4, -1, -2};
  w.materials = {rwwrite::colour(200, 190, 170), rwwrite::colour(150, 140, 130)};
  rwwrite::Mesh m = rwwrite::tileMesh(-1, 1, 0, 40, 0, 0);
  // Each vertex has four prelight bytes; the fourth is left as tileMesh made it.
  for (size_t i = 0; i < m.prelit.size(); i += 4) m.prelit[i] = m.prelit[i + 1] = m.prelit[i + 2] = 200;
  // Twenty pairs of slabs, each 2 long. Centres at x = 1.2 with a half width of 0.2 put the inner
  // face at 1.0, on the floor's edge, and the outer face at 1.4, the sector's bound.
  for (float z = 0; z < 40; z += 2) {
    rwwrite::append(&m, rwwrite::boxMesh({-1.2f, 1.5f, z + 1}, {0.2f, 1.5f, 1}, 1));
    rwwrite::append(&m, rwwrite::boxMesh({1.2f, 1.5f, z + 1}, {0.2f, 1.5f, 1}, 1));
  }
  auto s = std::make_unique<rwwrite::Sector>();
  s->positions = m.positions;
  // Normals are stored as signed bytes scaled by 127 with a zero fourth byte, so -1 becomes -127
  // and is kept as 129.
  for (size_t i = 0; i < m.normals.size(); i += 3)
    s->normals.insert(s->normals.end(), {uint8_t(int8_t(m.normals[i] * 127)), uint8_t(int8_t(m.normals[i + 1] * 127)),
                                         uint8_t(int8_t(m.normals[i + 2] * 127)), 0});
  s->prelit = m.prelit;
  s->texCoords = {m.uv};
  s->triangles = m.triangles;
  s->tightMin = {-1.4f, 0, 0};
  s->tightMax = {1.4f, 3, 40};
  w.root = std::move(s);
  return w;
}

class FogCorridorTest : public FogTest {};

// Swaps a built corridor into the active world slot, renders it through camera A and then puts
// back the old world, camera matrix, far clip and fog switch, which other tests share.
TEST_F(FogCorridorTest, ACorridorFadesIntoItsStagesColour) {
  RwCamera* cam = getVostCameraA();
  const RwMatrix savedCam = *RwFrameGetMatrix(RwCameraGetFrame(cam));
  const f32 savedFar = RwCameraGetFarClipPlane(cam);
  const s32 savedFog = vostWorldFog;
  RpWorld* old = getVostWorld_idx(activeWorldIdx);
  // The memory stream reads straight from this vector, so it has to live until the stream is
  // closed. The stream is opened for reading, which is why the const can be cast away.
  const std::vector<uint8_t> bytes = rwwrite::worldFile(corridorWorld());
  RwMemory mem{const_cast<RwUInt8*>(bytes.data()), RwUInt32(bytes.size())};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  ASSERT_TRUE(RwStreamFindChunk(s, rwID_WORLD, nullptr, nullptr));
  RpWorld* corridor = RpWorldStreamRead(s);
  RwStreamClose(s, nullptr);
  ASSERT_NE(corridor, nullptr);
  // A camera belongs to one world at a time, so it leaves the old one before the corridor takes
  // the slot.
  if (old) RpWorldRemoveCamera(old, cam);
  setVostWorld_idx(corridor, activeWorldIdx);
  RwFrame* f = RwCameraGetFrame(cam);
  RwMatrixSetIdentity(RwFrameGetMatrix(f));
  RwFrameGetMatrix(f)->pos = RwV3d{0.0f, 1.2f, 0.5f};
  // The matrix was written directly, which does not mark the frame as changed; without this call
  // the camera would keep its old view.
  RwFrameUpdateObjects(f);
  // Map 66 is of stage 7: a blue-grey fog that closes the view at 24 units on level 1.
  vostWorldFog = 1;
  k_dngSetFogLevel(1);
  k_fogSetStage(66, 0);
  EXPECT_EQ(colour(), rgb(93, 93, 128));
  EXPECT_EQ(farClip(), 24.0f);
  for (int i = 0; i < 3; ++i) Idle();
  const GsPicture p = picture();
  // Far down the corridor the picture is the fog's colour.
  const u32 far = p.rgba[size_t(p.height / 2) * p.width + p.width / 2] & 0xFFFFFF;
  // The eye is at z = 0.5 and the view closes at 24 units, well before the corridor's end at 40,
  // so the middle pixel must match the fog exactly.
  EXPECT_EQ(far, rgb(93, 93, 128));
  EXPECT_GOLDEN("dungeon", "fog_corridor_stage7", p.width, p.height, p.rgba);

  // The camera is detached and the slot given back before the corridor is destroyed, so neither
  // still refers to it.
  RpWorldRemoveCamera(corridor, cam);
  setVostWorld_idx(old, activeWorldIdx);
  RpWorldDestroy(corridor);
  *RwFrameGetMatrix(f) = savedCam;
  RwFrameUpdateObjects(f);
  RwCameraSetFarClipPlane(cam, savedFar);
  vostWorldFog = savedFog;
}

}  // namespace

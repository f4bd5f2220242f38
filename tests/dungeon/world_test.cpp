// Loading an area from the sample disc: the pack, the merged textures, both worlds through the
// reader thread and the hit map; and a dictionary that cannot be read.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_world.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwtexture.h"
#include "pad_steps.h"

namespace {

// Loads dungeon areas through a loader process on a running game and checks what the caller gets
// and has to give back. Each test polls the loader frame by frame until its read ends, then
// fetches the two worlds, the hit map and the list of merged textures. Textures land in the
// current dictionary, which loads share, while worlds and map pass to the caller. The failing
// cases expect null results and an exact message on stderr.
class DngWorldTest : public ::testing::Test, protected PadSteps {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(vostHarnessUp({.disc = disc.c_str()}));
    HoldGameSequence();
  }
  void TearDown() override { vostHarnessDown(); }
};

TEST_F(DngWorldTest, AreaSixtyTwoLoads) {
  // The game's own start-up settles first.
  for (int i = 0; i < 120; ++i) Step();
  // Taken after the 120 settling frames, so start-up allocations cannot hide or imitate a leak in
  // the closing comparison.
  const u32 before = gnAllocSize;
  testing::internal::CaptureStdout();
  ProcessRecord* loader = k_loadDungeon(nullptr, 62);
  ASSERT_NE(loader, nullptr);
  // Creating the loader finishes nothing by itself: the end is reported only after frames have
  // run.
  EXPECT_EQ(k_checkDungeonReadEnd(loader), 0);
  ASSERT_TRUE(Until([&] { return k_checkDungeonReadEnd(loader) == 1; }, 600));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("dngfloor filter mode = "), std::string::npos);
  EXPECT_NE(out.find("<<<<<------------- tex dictionary read end --- talven\n"), std::string::npos);
  EXPECT_NE(k_getDungeonCDVD(loader), nullptr);
  RpWorld* world = k_getDungeonWorld(loader);
  RpWorld* coll = k_getDungeonCollis(loader);
  Hit2DMap* map = k_getDungeonHit2D(loader);
  DngTexMerge* merged = k_getTexDictionaryMergeList(loader);
  ASSERT_NE(world, nullptr);
  ASSERT_NE(coll, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->mapId, 62);
  // The first fetch cleared the loader's pointer, so this test now owns the world and destroys it
  // itself after killing the loader.
  EXPECT_EQ(k_getDungeonWorld(loader), nullptr) << "the world passed to the caller";
  std::set<std::string> names;
  // Collecting into a set makes the check independent of the order of the list.
  for (DngTexMerge* m = merged; m; m = m->next) names.insert(m->name);
  EXPECT_EQ(names, (std::set<std::string>{"dngfloor", "dngwall", "s00t22"}));
  for (const char* n : {"dngfloor", "dngwall", "s00t22"})
    EXPECT_NE(RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), n), nullptr) << n;
  // A second load of the same area merges nothing new.
  ProcessRecord* again = k_loadDungeon(nullptr, 62);
  ASSERT_TRUE(Until([&] { return k_checkDungeonReadEnd(again) == 1; }, 600));
  EXPECT_EQ(k_getTexDictionaryMergeList(again), nullptr);
  // This loader's worlds and hit map were never fetched, so the kill has to release them for the
  // memory check at the end to hold.
  killProcess(again);
  killProcess(loader);
  Step();
  Step();
  RpWorldDestroy(world);
  RpWorldDestroy(coll);
  k_deleteHit2D(map);
  k_decRefTexDictionary(merged);
  EXPECT_EQ(RwTexDictionaryFindNamedTexture(RwTexDictionaryGetCurrent(), "dngwall"), nullptr)
      << "the textures went with the worlds";
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_LE(gnAllocSize, before) << "nothing of the area is left";
}

TEST_F(DngWorldTest, AnAreaNotOnTheDiscLoadsNothing) {
  testing::internal::CaptureStderr();
  ProcessRecord* loader = k_loadDungeon(nullptr, 99);
  // The read end reports 1 for a failed load too, so a caller must test the fetched pointers for
  // null.
  ASSERT_TRUE(Until([&] { return k_checkDungeonReadEnd(loader) == 1; }, 600));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(k_getDungeonWorld(loader), nullptr);
  EXPECT_EQ(k_getDungeonCollis(loader), nullptr);
  EXPECT_EQ(k_getDungeonHit2D(loader), nullptr);
  EXPECT_NE(err.find("vost: dungeon: 3D/DUNGEON/PACK/DNG099.BIN: DHIT099.BIN: not in the pack"), std::string::npos) << err;
  killProcess(loader);
}

TEST_F(DngWorldTest, ADamagedDictionaryMergesNothing) {
  static u8 junk[64] = {0x16, 0, 0, 0, 200, 0, 0, 0, 3, 0, 0xFF, 0xFF};
  // The name differs from the requested one in case and slashes yet still matches: 077 is reported
  // as unreadable, while the unregistered 078 is reported as not in the pack.
  ASSERT_GE(H_SetFileList(nullptr, junk, sizeof junk, "VOL:\\3D\\DUNGEON\\PACK\\DICT077.P2D"), 0);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(k_loadTexDictionary("3D/DUNGEON/PACK/dict077.p2d", "3D/DUNGEON/PACK/DNG077.BIN"), nullptr);
  EXPECT_EQ(k_loadTexDictionary("3D/DUNGEON/PACK/dict078.p2d", "3D/DUNGEON/PACK/DNG078.BIN"), nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: dungeon: 3D/DUNGEON/PACK/DNG077.BIN: dict077.p2d: the texture dictionary cannot be read\n"
            "vost: dungeon: 3D/DUNGEON/PACK/DNG078.BIN: dict078.p2d: not in the pack\n");
  // Releasing a null list must be harmless, since that is what a failed load returns.
  k_decRefTexDictionary(nullptr);
}

}  // namespace

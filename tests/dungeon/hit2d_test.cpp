// Hit maps: reading the file, the cells and positions, stepping and the type search.
#include <gtest/gtest.h>

#include <string>

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "engine/core/rwmatrix.h"
#include "hit2d_fixture.h"

namespace {

// Checks the k_hit2d functions against maps written by hit_bytes. The decoding tests hand raw
// bytes to k_decodeHit2D and compare the map, the refusal text and the allocation total. The
// Hit2DTest cases call use() first, because the lookup, position, stepping and search functions
// take no map and read the current one from the dungeon work. A cell's world x and z are twice the
// sum of its index and its layer's origin, and its y is the cell's own height. The last test
// reaches the decoder through the file list.
TEST(Hit2DRead, OneLayerOfFourByThree) {
  HitSrcLayer l{.width = 4, .height = 3, .xOrigin = -2, .floor = 1, .zOrigin = 5};
  l.at(3, 2) = {HIT2D_EXIT | HIT2D_DOOR, hit_ref(0, 1, 2, 63), 0x1002A000u, 2.5f};
  const std::vector<u8> b = hit_bytes({l}, 62);
  // 8 bytes of header, 16 for the one layer record and 12 cells of 16 bytes: 8 + 16 + 192 = 216.
  ASSERT_EQ(b.size(), 216u);
  const u32 before = gnAllocSize;
  char why[96] = "";
  Hit2DMap* m = k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
  ASSERT_NE(m, nullptr) << why;
  EXPECT_EQ(m->version, 257);
  EXPECT_EQ(m->mapId, 62);
  EXPECT_EQ(m->layerNum, 1);
  EXPECT_EQ(m->layer[0].width, 4);
  EXPECT_EQ(m->layer[0].height, 3);
  EXPECT_EQ(m->layer[0].xOrigin, -2);
  EXPECT_EQ(m->layer[0].floor, 1);
  EXPECT_EQ(m->layer[0].zOrigin, 5);
  EXPECT_EQ(m->cell[1], nullptr);
  // Cells lie row by row, so (3, 2) in a layer 4 wide is index 11, the last of the 12.
  const Hit2DCell& c = m->cell[0][2 * 4 + 3];
  EXPECT_EQ(c.type, HIT2D_EXIT | HIT2D_DOOR);
  EXPECT_EQ(c.param, hit_ref(0, 1, 2, 63));
  EXPECT_EQ(c.door, 0x1002A000u);
  EXPECT_EQ(c.height, 2.5f);
  k_deleteHit2D(m);
  // Deleting must give back all that decoding took, the cells as well as the map.
  EXPECT_EQ(gnAllocSize, before);
  k_deleteHit2D(nullptr);
}

TEST(Hit2DRead, RefusesBadFiles) {
  const HitSrcLayer small{.width = 2, .height = 2};
  const std::vector<u8> whole = hit_bytes({small});
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    const char* why;
  } cases[] = {
      {"empty", {}, "0 bytes, shorter than its header"},
      {"cut header", std::vector<u8>(whole.begin(), whole.begin() + 7),
       "7 bytes, shorter than its header"},
      {"version", hit_bytes({small}, 62, 256), "version 256, not 257"},
      {"no layers", hit_bytes({}), "0 layers, not 1 to 16"},
      {"seventeen layers", hit_bytes(std::vector<HitSrcLayer>(17, small)), "17 layers, not 1 to 16"},
      {"zero width", hit_bytes({small, HitSrcLayer{.width = 0, .height = 3}}), "layer 1 is 0 x 3 cells"},
      {"zero height", hit_bytes({HitSrcLayer{.width = 5, .height = 0}}), "layer 0 is 5 x 0 cells"},
  };
  // The text is emptied for each case, so a message from the case before cannot pass for this one.
  // A bad layer is named by its index, even when the layers before it are good.
  for (const Case& c : cases) {
    char why[96] = "";
    EXPECT_EQ(k_decodeHit2D(c.bytes.data(), u32(c.bytes.size()), why, sizeof why), nullptr) << c.name;
    EXPECT_STREQ(why, c.why) << c.name;
  }
}

TEST(Hit2DRead, SizesAreCheckedBeforeAnythingIsAllocated) {
  const u32 before = gnAllocSize;
  // One byte short of the last cell.
  std::vector<u8> b = hit_bytes({HitSrcLayer{.width = 2, .height = 2}, HitSrcLayer{.width = 3, .height = 1}});
  const u32 full = u32(b.size());
  // Header, two layer records of 16 bytes, then 4 + 3 cells of 16 bytes: 152 in all.
  ASSERT_EQ(full, 8u + 32u + 16u * 7u);
  char why[96] = "";
  EXPECT_EQ(k_decodeHit2D(b.data(), full - 1, why, sizeof why), nullptr);
  EXPECT_STREQ(why, "151 bytes, 152 needed for the cells");
  // Layer records cut off.
  EXPECT_EQ(k_decodeHit2D(b.data(), 30, why, sizeof why), nullptr);
  // The layer records are measured before their sizes are read: 8 + 2 x 16 = 40.
  EXPECT_STREQ(why, "30 bytes, 40 needed for 2 layers");
  // Sixteen layers of 65535 x 65535 cells in a file of a few hundred bytes: the sum is wide.
  std::vector<u8> huge(8 + 16 * 16, 0);
  // Bytes 2 and 3 give version 257 and byte 6 gives 16 layers, so the header passes and only the
  // cell sizes can refuse the file.
  huge[2] = 1, huge[3] = 1, huge[6] = 16;
  for (int i = 0; i < 16; ++i) huge[8 + 16 * i + 4] = huge[8 + 16 * i + 5] = huge[8 + 16 * i + 6] = huge[8 + 16 * i + 7] = 0xFF;
  EXPECT_EQ(k_decodeHit2D(huge.data(), u32(huge.size()), why, sizeof why), nullptr);
  // 16 layers x 65535 x 65535 cells x 16 bytes, plus the 264 bytes before them. The total does not
  // fit in 32 bits, so the sum has to be made in a wider type.
  EXPECT_STREQ(why, "264 bytes, 1099478073864 needed for the cells");
  EXPECT_EQ(gnAllocSize, before);
  // Bytes after the last cell are not the map's and do not refuse it.
  b.push_back(0xEE);
  Hit2DMap* m = k_decodeHit2D(b.data(), u32(b.size()), why, sizeof why);
  EXPECT_NE(m, nullptr);
  k_deleteHit2D(m);
}

TEST_F(Hit2DTest, CellsAndPositions) {
  HitSrcLayer l{.width = 4, .height = 3, .xOrigin = 10, .zOrigin = -3, .fill = 0.5f};
  l.at(3, 2).height = 1.25f;
  use({l});
  EXPECT_EQ(k_hit2dGetHitCell(0, 4, 0), nullptr) << "x = width";
  ASSERT_NE(k_hit2dGetHitCell(0, 3, 2), nullptr);
  EXPECT_EQ(k_hit2dGetHitCell(0, 3, 2)->height, 1.25f) << "x = width - 1 is the row's last cell";
  EXPECT_EQ(k_hit2dGetHitCell(0, 0, 3), nullptr);
  EXPECT_EQ(k_hit2dGetHitCell(1, 0, 0), nullptr);
  RwV3d p{};
  ASSERT_EQ(k_hit2d2V3d(&p, 0, 3, 2), 1);
  // x is (10 + 3) x 2 = 26 and z is (-3 + 2) x 2 = -2.
  EXPECT_EQ(p.x, 26.0f);
  EXPECT_EQ(p.y, 1.25f);
  EXPECT_EQ(p.z, -2.0f);
  // A cell outside the layer (script words pass them from their text) has no position.
  p = {7.0f, 7.0f, 7.0f};
  EXPECT_EQ(k_hit2d2V3d(&p, 0, 4, 0), 0);
  EXPECT_EQ(k_hit2d2V3d(&p, 0, 0, 300), 0);
  EXPECT_EQ(k_hit2d2V3d(&p, 1, 0, 0), 0);
  // A refused call leaves the caller's position as it was.
  EXPECT_EQ(p.x, 7.0f);
  use({});
  EXPECT_EQ(k_hit2dGetHitCell(0, 0, 0), nullptr) << "no current map";
  EXPECT_EQ(k_hit2d2V3d(&p, 0, 0, 0), 0);
}

TEST_F(Hit2DTest, WorldPositionToCellOfAnotherLayer) {
  // The upper layer lies 2.0 above the lower over the same cells; the third begins at world x 20,
  // clear of both.
  HitSrcLayer low{.width = 4, .height = 4, .floor = 0, .fill = 0.0f};
  HitSrcLayer high{.width = 4, .height = 4, .floor = 1, .fill = 2.0f};
  HitSrcLayer side{.width = 2, .height = 2, .xOrigin = 10, .fill = 0.0f};
  low.at(3, 3).type = HIT2D_SPECIAL;
  low.at(0, 3).type = HIT2D_LINK;
  low.at(1, 3).type = HIT2D_LINK | HIT2D_CLIMB;
  use({low, high, side});
  struct Case {
    const char* name;
    RwV3d pos;
    u16 layerIn;
    s32 found;
    u16 layer, x, y;
    f32 snappedX, snappedZ;
  } cases[] = {
      {"the lower layer from the upper", {2.0f, 2.5f, 2.0f}, 1, 1, 0, 1, 1, 2.0f, 2.0f},
      {"the upper layer from the lower", {2.0f, 2.5f, 2.0f}, 0, 1, 1, 1, 1, 2.0f, 2.0f},
      {"below every floor but its own", {2.0f, 1.0f, 2.0f}, 0, 0, 0, 0, 0, 2.0f, 2.0f},
      {"snapped to the cell's centre", {2.7f, 0.0f, 3.2f}, 1, 1, 0, 2, 2, 4.0f, 4.0f},
      {"on the outer border", {6.0f, 0.0f, 0.0f}, 1, 1, 0, 3, 0, 6.0f, 0.0f},
      {"past the outer border", {6.01f, 0.0f, 0.0f}, 1, 0, 0, 0, 0, 6.01f, 0.0f},
      {"on the inner border", {-1.0f, 0.0f, -1.0f}, 1, 1, 0, 0, 0, 0.0f, 0.0f},
      {"a special cell is no floor", {6.0f, 0.0f, 6.0f}, 1, 0, 0, 0, 0, 6.0f, 6.0f},
      {"a link is no floor", {0.0f, 0.0f, 6.0f}, 1, 0, 0, 0, 0, 0.0f, 6.0f},
      {"a climbing link is", {2.0f, 0.0f, 6.0f}, 1, 1, 0, 1, 3, 2.0f, 6.0f},
      {"another part of the area", {21.0f, 0.0f, 1.0f}, 0, 1, 2, 1, 1, 22.0f, 2.0f},
      {"its own layer is never chosen", {21.0f, 0.0f, 1.0f}, 2, 0, 0, 0, 0, 21.0f, 1.0f},
  };
  // The layer passed in is the one left out of the search. A coordinate between two centres goes
  // to the higher cell, not the nearer: 2.7 becomes cell 2, centre 4.0. So a layer of four cells
  // at origin 0 still takes 6.0 but not 6.01. A floor above the position does not count, as with
  // height 2.0 seen from 1.0.
  for (const Case& c : cases) {
    RwV3d p = c.pos;
    // The 99s show that a failed search writes 0 to the layer and both indices, while the position
    // stays unsnapped.
    u16 layer = c.layerIn, x = 99, y = 99;
    EXPECT_EQ(k_v3d2Hit2d(&p, &layer, &x, &y), c.found) << c.name;
    EXPECT_EQ(layer, c.layer) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
    EXPECT_EQ(p.x, c.snappedX) << c.name;
    EXPECT_EQ(p.y, c.pos.y) << c.name;
    EXPECT_EQ(p.z, c.snappedZ) << c.name;
  }
}

TEST_F(Hit2DTest, EqualHeightsTakeTheLaterLayerUnlessItsFloorLevelIsHigher) {
  // From layer 0, layers 1 and 2 (floor level 0) both lie at height difference 0.
  struct Case {
    s16 floor1;
    u16 want;
  } cases[] = {{0, 2}, {1, 2}, {-1, 1}};
  // On equal heights a later layer replaces the earlier unless its floor level is higher. Layer 2
  // at level 0 therefore wins against 0 and 1, but loses to layer 1 at -1.
  for (const Case& c : cases) {
    use({HitSrcLayer{.width = 2, .height = 2}, HitSrcLayer{.width = 2, .height = 2, .floor = c.floor1},
         HitSrcLayer{.width = 2, .height = 2}});
    RwV3d p{0.0f, 0.0f, 0.0f};
    u16 layer = 0, x = 0, y = 0;
    ASSERT_EQ(k_v3d2Hit2d(&p, &layer, &x, &y), 1);
    EXPECT_EQ(layer, c.want) << "layer 1 at floor level " << c.floor1;
  }
}

TEST_F(Hit2DTest, SingleLayerFindsNothingFromItself) {
  use({HitSrcLayer{.width = 3, .height = 3}});
  RwV3d p{2.0f, 0.0f, 2.0f};
  u16 layer = 0, x = 5, y = 5;
  EXPECT_EQ(k_v3d2Hit2d(&p, &layer, &x, &y), 0);
  EXPECT_EQ(x, 0);
  // Layer 1 does not exist in this map, so nothing is left out and layer 0 can be found.
  layer = 1;
  EXPECT_EQ(k_v3d2Hit2d(&p, &layer, &x, &y), 1);
}

TEST_F(Hit2DTest, SteppingFollowsLinks) {
  HitSrcLayer a{.width = 4, .height = 1};
  HitSrcLayer b{.width = 3, .height = 2};
  a.at(1, 0) = {HIT2D_LINK, hit_ref(1, 2, 0)};
  a.at(2, 0) = {HIT2D_LINK | HIT2D_CLIMB, hit_ref(1, 0, 1)};  // a climb names its other end: no link
  use({a, b});
  // Directions 0 to 3 are y - 1, x - 1, y + 1 and x + 1. Links are followed after each single
  // step, and only for the cell stepped onto: a start on the link at (1, 0) stays in layer 0.
  // Nothing is held to the grid, so x = 0 less one wraps to 65535 in a u16 and the caller must
  // check the result.
  struct Case {
    const char* name;
    s32 dir, count;
    u16 layer, x, y;  // start
    u16 wl, wx, wy;   // end
  } cases[] = {
      {"onto a link", 3, 1, 0, 0, 0, 1, 2, 0},
      {"off the grid after the link", 3, 2, 0, 0, 0, 1, 3, 0},
      {"over a climbing cell", 3, 2, 0, 1, 0, 0, 3, 0},
      {"off the left edge", 1, 1, 0, 0, 0, 0, 65535, 0},
      {"forward and back", 2, 1, 1, 0, 0, 1, 0, 1},
      {"towards y - 1", 0, 1, 1, 2, 1, 1, 2, 0},
      {"up is no step", 4, 3, 1, 1, 1, 1, 1, 1},
      {"no steps", 3, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    u16 l = c.layer, x = c.x, y = c.y;
    k_hit2dGetRelativePos(c.dir, c.count, &l, &x, &y);
    EXPECT_EQ(l, c.wl) << c.name;
    EXPECT_EQ(x, c.wx) << c.name;
    EXPECT_EQ(y, c.wy) << c.name;
  }
}

TEST_F(Hit2DTest, AroundCellPrefersLeftRightBehind) {
  // A special cell is passed over with parameter 0 but accepted with 3 in its top byte; a drop is
  // passed over and an exit accepted.
  const HitSrcCell floor{}, solid{HIT2D_SPECIAL, 0}, wall3{HIT2D_SPECIAL, 3u << 24}, drop{HIT2D_DROP},
      exitCell{HIT2D_EXIT, 0};
  struct Case {
    const char* name;
    HitSrcCell left, right, behind, front;
    s32 want;  // 0 left, 1 right, 2 behind, 3 front
  } cases[] = {
      {"left floor", floor, floor, floor, floor, 0},
      {"left solid", solid, floor, floor, floor, 1},
      {"a breakable wall counts", wall3, floor, floor, floor, 0},
      {"left and right fall away", drop, drop, exitCell, floor, 2},
      {"the front whatever it is", solid, drop, solid, drop, 3},
  };
  for (const Case& c : cases) {
    HitSrcLayer l{.width = 3, .height = 3};
    l.at(0, 1) = c.left;
    l.at(2, 1) = c.right;
    l.at(1, 0) = c.behind;
    l.at(1, 2) = c.front;
    use({l});
    // Results are compared by address, so these are looked up after use() has replaced the map.
    const Hit2DCell* want[] = {k_hit2dGetHitCell(0, 0, 1), k_hit2dGetHitCell(0, 2, 1), k_hit2dGetHitCell(0, 1, 0),
                               k_hit2dGetHitCell(0, 1, 2)};
    EXPECT_EQ(k_hit2dGetAroundCell(0, 1, 1), want[c.want]) << c.name;
  }
  HitSrcLayer l{.width = 2, .height = 1};
  l.at(1, 0) = solid;
  use({l});
  EXPECT_EQ(k_hit2dGetAroundCell(0, 0, 0), nullptr) << "no qualifying neighbour and no cell in front";
}

TEST(Hit2DDir, DirectionBits) {
  // Direction n is bit 28 + n. Directions outside 0 to 3 give 0 even with all four bits set.
  EXPECT_EQ(k_diffDir(0x10000000u, 0), 1);
  EXPECT_EQ(k_diffDir(0x10000000u, 1), 0);
  EXPECT_EQ(k_diffDir(0x80000000u, 3), 1);
  EXPECT_EQ(k_diffDir(0xF0000000u, 4), 0);
  EXPECT_EQ(k_diffDir(0xF0000000u, -1), 0);
}

TEST_F(Hit2DTest, TypeSearchVisitsEachCellOnceInOrder) {
  HitSrcLayer a{.width = 3, .height = 2, .xOrigin = 1, .zOrigin = 2};
  HitSrcLayer b{.width = 2, .height = 2, .fill = 4.0f};
  a.at(2, 0).type = HIT2D_DOOR | HIT2D_DOOR_MODEL;
  a.at(0, 1).type = HIT2D_DOOR;
  a.at(1, 1).type = HIT2D_EXIT;
  b.at(1, 0).type = HIT2D_DOOR | HIT2D_LINK;
  use({a, b});
  // One matching bit is enough, so doors that are also links or have a model are found. The order
  // is by layer, then row, then x.
  ProcessRecord* s = k_hit2dSearchHitTypeCell(nullptr, HIT2D_DOOR);
  ASSERT_NE(s, nullptr);
  struct Found {
    u16 layer, x, y;
    f32 px, py, pz;
  } want[] = {{0, 2, 0, 6.0f, 0.0f, 4.0f}, {0, 0, 1, 2.0f, 0.0f, 6.0f}, {1, 1, 0, 2.0f, 4.0f, 0.0f}};
  for (const Found& f : want) {
    // Each call moves to the next match, and the result getters read the match it stopped on.
    ASSERT_EQ(k_hit2dSearch(s), 1);
    EXPECT_EQ(k_hit2dSearchResLmap(s), f.layer);
    EXPECT_EQ(k_hit2dSearchResX(s), f.x);
    EXPECT_EQ(k_hit2dSearchResY(s), f.y);
    RwV3d p{};
    k_hit2dSearchResV3d(&p, s);
    EXPECT_EQ(p.x, f.px);
    EXPECT_EQ(p.y, f.py);
    EXPECT_EQ(p.z, f.pz);
    EXPECT_EQ(k_hit2dSearchResCell(s), k_hit2dGetHitCell(f.layer, f.x, f.y));
  }
  EXPECT_EQ(k_hit2dSearch(s), 0);
  EXPECT_EQ(getProcessStat(s), s32(PROC_STATE_ENDING)) << "the search ends itself";
  vost_task_reset();
}

TEST_F(Hit2DTest, RopePosts) {
  DngWk* wk = k_getDngWk();
  // With no rope both posts are 0, which is also how cell (0, 0) of layer 0 in area 0 packs, so 0
  // must not count as a match.
  EXPECT_EQ(k_hit2dSearchRopePost(0, 0, 0, 0), 0) << "no rope is no post";
  wk->rope.startPost = hit_ref(1, 3, 4) | (62u << 20);
  wk->rope.endPost = hit_ref(1, 3, 9) | (62u << 20);
  EXPECT_EQ(k_hit2dSearchRopePost(62, 1, 3, 4), 1);
  // 0x103E cuts to 62, 0x11 to 1, 0x103 to 3 and 0x109 to 9, which is the end post.
  EXPECT_EQ(k_hit2dSearchRopePost(0x103E, 0x11, 0x103, 0x109), 2) << "each part cut to its bits";
  EXPECT_EQ(k_hit2dSearchRopePost(62, 1, 4, 3), 0);
}

}  // namespace

namespace {

TEST(Hit2DLoad, MemberOfTheLoadedPacks) {
  H_CDvdInit();
  std::vector<u8> good = hit_bytes({HitSrcLayer{.width = 2, .height = 1}}, 62);
  std::vector<u8> bad = hit_bytes({HitSrcLayer{.width = 2, .height = 1}}, 63, 256);
  ASSERT_GE(H_SetFileList(nullptr, good.data(), u32(good.size()), "VOL:\\3D\\DUNGEON\\PACK\\DHIT062.BIN"), 0);
  ASSERT_GE(H_SetFileList(nullptr, bad.data(), u32(bad.size()), "VOL:\\3D\\DUNGEON\\PACK\\DHIT063.BIN"), 0);
  testing::internal::CaptureStderr();
  // The pack's own path is never registered: the member is found by its path alone, and the pack's
  // name serves the messages.
  Hit2DMap* m = k_loadHit2D("3D/DUNGEON/PACK/DHIT062.BIN", "3D/DUNGEON/PACK/DNG062.BIN");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->mapId, 62);
  k_deleteHit2D(m);
  // 063 is registered but refused by the decoder, whose reason ends the message; 064 was never
  // registered.
  const struct {
    const char* member;
    const char* pack;
    const char* said;
  } refused[] = {
      {"3D/DUNGEON/PACK/DHIT063.BIN", "3D/DUNGEON/PACK/DNG063.BIN",
       "vost: dungeon: 3D/DUNGEON/PACK/DNG063.BIN: DHIT063.BIN: version 256, not 257\n"},
      {"3D/DUNGEON/PACK/DHIT064.BIN", "3D/DUNGEON/PACK/DNG064.BIN",
       "vost: dungeon: 3D/DUNGEON/PACK/DNG064.BIN: DHIT064.BIN: not in the pack\n"},
  };
  for (const auto& r : refused) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(k_loadHit2D(r.member, r.pack), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.said);
  }
  H_CDvdInit();
}

}  // namespace

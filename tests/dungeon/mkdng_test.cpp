// The dungeon area builder: its sources, the linter, and what the game's readers make of its output.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/vostharness.h"
#include "dungeon/dng_source.h"
#include "dungeon/dngworld.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "engine/core/rwstream.h"
#include "engine/core/rwtexstream.h"
#include "engine/core/rwtexture.h"
#include "engine/core/rpworld.h"
#include "engine/plugins/rpcollis.h"

namespace {

// The area number is padded to three digits, so area 1 reads area001.dng and area 62 reads
// area062.dng under the source tree.
std::string sample_path(int area) {
  char name[64];
  std::snprintf(name, sizeof name, "%s/tools/disc/data/dungeon/area%03d.dng", VOST_SOURCE_DIR, area);
  return name;
}

// Reads and parses one sample area. The path goes in as the name that parse puts in front of its
// messages. A failed parse is recorded with EXPECT, since an ASSERT cannot return from a function
// with a result, so the caller carries on with whatever was parsed.
dng::Source sample(int area) {
  std::ifstream f(sample_path(area));
  std::stringstream text;
  text << f.rdbuf();
  dng::Source s;
  std::vector<std::string> errs;
  EXPECT_TRUE(dng::parse(text.str(), sample_path(area), &s, &errs)) << (errs.empty() ? "" : errs[0]);
  return s;
}

// Returns a copy of the first member with this name. A missing one fails the test but does not
// stop it, and the caller gets an empty vector. Comparing two missing members would therefore find
// them equal, yet the test has failed by then.
std::vector<u8> member(const std::vector<pack::Member>& ms, const std::string& name) {
  for (const pack::Member& m : ms)
    if (m.name == name) return m.data;
  ADD_FAILURE() << "no member " << name;
  return {};
}

TEST(MkDng, SampleAreasLintClean) {
  std::vector<dng::Source> all;
  for (int area : {1, 62, 63, 64, 65}) all.push_back(sample(area));
  // The pointers into `all` are taken only once it is full, because a push_back that grows the
  // vector would leave earlier ones dangling. The map lets check follow exits between areas, such
  // as the door of area 62 into area 63.
  std::map<int, const dng::Source*> areas;
  for (const dng::Source& s : all) areas[s.area] = &s;
  std::vector<std::string> errs;
  for (const dng::Source& s : all) dng::check(s, areas, &errs);
  // The message after EXPECT_TRUE is evaluated only on failure, so errs[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(errs.empty()) << errs[0];
}

// The builder's bytes go through the same decoder that the game uses, so the test pins the packed
// cell format from both ends. On failure the decoder leaves its reason in `why`.
TEST(MkDng, AreaSixtyTwoThroughTheGamesReader) {
  const dng::Source s = sample(62);
  const std::vector<u8> bytes = dng::hitMap(s);
  char why[96] = "";
  Hit2DMap* m = k_decodeHit2D(bytes.data(), u32(bytes.size()), why, sizeof why);
  ASSERT_NE(m, nullptr) << why;
  EXPECT_EQ(m->mapId, 62);
  ASSERT_EQ(m->layerNum, 3);
  EXPECT_EQ(m->layer[1].floor, -1);
  // The ladder's head is cell (5, 3) of layer 0 and its foot is cell (0, 1) of layer 1. With an x
  // origin of 5, the foot's local x of 0 lies at map x 5, right below the head.
  EXPECT_EQ(m->layer[1].xOrigin, 5) << "the ladder's foot under its head";
  EXPECT_EQ(m->layer[2].xOrigin, 11);
  // Takes layer, x, y in that order. Cells are stored row by row, so the index is y * width + x,
  // and nothing checks the range.
  auto cell = [&](u16 l, u16 x, u16 y) -> const Hit2DCell& { return m->cell[l][u32(y) * m->layer[l].width + x]; };
  EXPECT_EQ(cell(0, 3, 8).type, 0u) << "the start cell is an empty floor";
  EXPECT_EQ(cell(0, 0, 0).type, HIT2D_SPECIAL);
  EXPECT_EQ(cell(0, 0, 0).param, 0u) << "a solid wall";
  EXPECT_EQ(cell(0, 6, 0).type, HIT2D_DOOR | HIT2D_DOOR_MODEL);
  // A destination is packed as area from bit 20, layer from bit 16, y from bit 8 and x in the low
  // byte. This one reads as area 63, layer 0, cell (3, 6).
  EXPECT_EQ(cell(0, 6, 0).param, 63u << 20 | 0u << 16 | 6u << 8 | 3u) << "the door leads to area 63";
  EXPECT_EQ(cell(0, 6, 0).door, 1u << 16 | 1u << 28) << "door model 1 facing 0";
  EXPECT_EQ(cell(0, 3, 7).type, HIT2D_DOOR);
  EXPECT_EQ(cell(0, 3, 7).door, 10u << 16 | 1u << 30);
  EXPECT_EQ(cell(0, 8, 4).type, HIT2D_DROP);
  EXPECT_EQ(cell(0, 11, 5).type, HIT2D_LINK);
  EXPECT_EQ(cell(0, 11, 5).param, 2u << 16 | 3u << 8 | 0u);
  EXPECT_EQ(cell(0, 5, 3).type, HIT2D_CLIMB | HIT2D_LINK);
  // Below the direction bits this names layer 1, cell (0, 1), and the param of that cell names
  // layer 0, cell (5, 3) in return. Bit 31 stands for x + 1, bit 29 for x - 1, and bit 27 marks
  // the way up.
  EXPECT_EQ(cell(0, 5, 3).param, 1u << 31 | 1u << 16 | 1u << 8 | 0u) << "down towards x + 1 to the cellar";
  EXPECT_EQ(cell(1, 0, 1).param, 1u << 29 | 1u << 27 | 0u << 16 | 3u << 8 | 5u) << "up towards x - 1";
  EXPECT_EQ(cell(0, 6, 9).type, HIT2D_DIRECTIONAL);
  EXPECT_EQ(cell(0, 6, 9).param, 1u << 29) << "a ledge entered moving left";
  EXPECT_EQ(cell(0, 8, 9).height, 1.0f) << "the raised corner";
  EXPECT_EQ(cell(0, 7, 9).height, 0.0f);
  EXPECT_EQ(cell(1, 2, 2).height, -2.0f);
  EXPECT_EQ(cell(2, 1, 3).type, HIT2D_PASSAGE);
  EXPECT_EQ(cell(2, 6, 3).type, HIT2D_EXIT);
  EXPECT_EQ(cell(2, 6, 3).param, 63u << 20 | 3u << 8 | 1u);
  EXPECT_EQ(cell(0, 3, 9).type, HIT2D_EXIT) << "the stair behind the start cell";
  EXPECT_EQ(cell(0, 3, 9).param, 64u << 20 | 2u << 8 | 2u);
  EXPECT_EQ(cell(0, 9, 11).type, HIT2D_ROPE_POST);
  // The post names layer 0, cell (9, 10), which is the anchor cell checked next.
  EXPECT_EQ(cell(0, 9, 11).param, 0u << 16 | 10u << 8 | 9u);
  EXPECT_EQ(cell(0, 9, 10).param, 1u << 30 | 1u << 28) << "the anchor lists where a rope may come from";
  k_deleteHit2D(m);
}

// The models area 62's map and set-up place (the door and its frame, the block 10, the lever 11, the
// statue 12, the box 104) are in its pack, the sample ones with their animations and UV dictionary.
TEST(MkDng, AreaSixtyTwosPackHoldsItsSetUpsModels) {
  const std::vector<pack::Member> ms = dng::areaMembers(sample(62));
  for (const char* name : {"dr001.dff", "dr001_00.anm", "drh001.dff", "cm010.dff", "cm011.dff", "cm011_00.anm",
                           "cm011_01.anm", "cm012.dff", "cm012_00.uva", "cm104.dff", "cm104_00.anm"})
    EXPECT_FALSE(member(ms, name).empty()) << name;
  // Compares byte for byte with the sample writer's own output, so a sample model's animation has
  // to reach the pack unchanged.
  EXPECT_EQ(member(ms, "cm104_00.anm"), member(rwwrite::dngObjectMembers(true), "cm104_00.anm"));
}

TEST(MkDng, LinterNamesEachProblem) {
  struct Case {
    const char* name;
    std::string text;
    const char* said;  // the first problem
  } cases[] = {
      {"no area", "layer 0 origin 0 0 level 0 height 0\n|.|\n", "no area line"},
      {"unknown cell", "area 5\nlayer 0 origin 0 0 level 0 height 0\n|.?|\n", "t.dng:3: unknown cell '?'"},
      {"ragged rows", "area 5\nlayer 0 origin 0 0 level 0 height 0\n|..|\n|...|\n", "t.dng:4: a row of 3 cells in a layer 2 wide"},
      {"a link without its line", "area 5\nlayer 0 origin 0 0 level 0 height 0\n|.L|\n",
       "t.dng:2: cell (0, 1, 0) 'L' has no line saying where it leads"},
      {"a link into a wall", "area 5\nlayer 0 origin 0 0 level 0 height 0\n|#L|\nlink 0 1 0 to 0 0 0\n",
       "t.dng:4: link to cell (0, 0, 0), which is a wall"},
      {"a climb off the map", "area 5\nlayer 0 origin 0 0 level 0 height 0\n|.H|\nclimb 0 1 0 dir 1 up to 1 0 0\n",
       "t.dng:4: climb to cell (1, 0, 0), which is not on the map"},
      {"an exit into another area's wall",
       "area 5\nlayer 0 origin 0 0 level 0 height 0\n|.E|\nexit 0 1 0 to 62 0 0 0\n",
       "t.dng:4: exit to area 62 cell (0, 0, 0), which is a wall"},
      {"a door model not in the pack",
       "area 5\nlayer 0 origin 0 0 level 0 height 0\n|.D|\ndoor 0 1 0 model 7 facing 1 to 62 0 3 8\n",
       "t.dng:4: model dr007.dff is not in the pack"},
      {"a line on the wrong cell", "area 5\nlayer 0 origin 0 0 level 0 height 0\n|.E|\nexit 0 0 0 to 62 0 3 8\n",
       "t.dng:4: cell (0, 0, 0) is '.', not 'E'"},
      {"a sample model that does not exist", "area 5\nlayer 0 origin 0 0 level 0 height 0\n|.|\nmodel cm999.dff sample\n",
       "t.dng:4: model: no sample model cm999.dff"},
  };
  // Area 62 serves as the far end of exits and doors. Its cell (0, 0, 0) is a solid wall, while
  // (0, 3, 8) is open floor, so the cases that lead to the latter fail for their own reason and
  // not for the destination.
  const dng::Source s62 = sample(62);
  for (const Case& c : cases) {
    dng::Source s;
    std::vector<std::string> errs;
    // Syntax errors come from parse and leave check unrun; the other cases parse and are caught by
    // check. The source under test is listed as area 5 so that links within it resolve.
    if (dng::parse(c.text, "t.dng", &s, &errs)) dng::check(s, {{62, &s62}, {5, &s}}, &errs);
    ASSERT_FALSE(errs.empty()) << c.name;
    EXPECT_NE(errs[0].find(c.said), std::string::npos) << c.name << ": " << errs[0];
  }
  // Layers 0 to 16 make 17, one over the limit. The text itself parses; check must report the
  // excess as a single problem, without a line number because no one line is at fault.
  std::string many = "area 5\n";
  for (int i = 0; i < 17; ++i) many += "layer " + std::to_string(i) + " origin 0 0 level 0 height 0\n|.|\n";
  dng::Source s;
  std::vector<std::string> errs;
  ASSERT_TRUE(dng::parse(many, "t.dng", &s, &errs));
  dng::check(s, {}, &errs);
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0], "t.dng: 17 layers, at most 16");
}

// A read stream over the bytes of a member.
struct MemberStream {
  // Borrows the vector's bytes without copying them, so the vector must outlive this object. The
  // const_cast is needed by the field's type; the stream is opened for reading only.
  RwMemory mem;
  RwStream* s;
  explicit MemberStream(const std::vector<u8>& b) {
    mem.start = const_cast<RwUInt8*>(b.data());
    mem.length = RwUInt32(b.size());
    s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  }
  ~MemberStream() { RwStreamClose(s, nullptr); }
};

// Keeps the smallest distance seen, since intersections do not arrive sorted along the line.
// Returning the hit keeps the search going; a null return would end it at the first triangle.
RpCollisionHit* first_hit(RpCollisionPrimitive*, RpWorldSector*, RpCollisionHit* hit, RwReal distance, void* data) {
  auto* best = static_cast<RwReal*>(data);
  if (distance < *best) *best = distance;
  return hit;
}

TEST(MkDng, WorldsAndDictionaryThroughTheEngine) {
  ASSERT_TRUE(vostHarnessUp({.root = false}));
  const std::vector<pack::Member> ms = dng::areaMembers(sample(62));
  const std::vector<u8> dict = member(ms, "dict062.p2d"), wl = member(ms, "wl062.bsp"), cl = member(ms, "cl062.bsp");
  {
    MemberStream m(dict);
    // RwStreamFindChunk skips to the chunk and consumes its header, which the read function that
    // follows expects to be already gone.
    ASSERT_TRUE(RwStreamFindChunk(m.s, rwID_TEXDICTIONARY, nullptr, nullptr));
    RwTexDictionary* d = RwTexDictionaryStreamRead(m.s);
    ASSERT_NE(d, nullptr);
    for (const char* name : {"dngfloor", "dngwall", "s00t22"})
      EXPECT_NE(RwTexDictionaryFindNamedTexture(d, name), nullptr) << name;
    RwTexDictionaryDestroy(d);
  }
  RpWorld* drawn = nullptr;
  RpWorld* coll = nullptr;
  {
    MemberStream m(wl);
    ASSERT_TRUE(RwStreamFindChunk(m.s, rwID_WORLD, nullptr, nullptr));
    drawn = RpWorldStreamRead(m.s);
  }
  {
    MemberStream m(cl);
    ASSERT_TRUE(RwStreamFindChunk(m.s, rwID_WORLD, nullptr, nullptr));
    coll = RpWorldStreamRead(m.s);
  }
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(coll, nullptr);
  // A line down through the start cell meets its floor at height 0; through the raised corner at 1.
  // The drawn world answers as the collision world does (the battle's shots meet it).
  struct Probe {
    // Cells are 2 units wide, so (6, 16) is the start cell (3, 8) and (16, 18) is the raised cell
    // (8, 9). (16, 8) is the drop cell (8, 4), where the line must pass through layer 0 and meet
    // the cellar floor at -2.
    f32 x, z, floor;
  } probes[] = {{6.0f, 16.0f, 0.0f}, {16.0f, 18.0f, 1.0f}, {16.0f, 8.0f, -2.0f}};
  for (RpWorld* w : {coll, drawn})
    for (const Probe& p : probes) {
      RpCollisionPrimitive line{};
      line.type = rpINTERSECTLINE;
      line.t.line.start = {p.x, 5.0f, p.z};
      line.t.line.end = {p.x, -5.0f, p.z};
      // Distances along the line run from 0 to 1, so 2 means no hit yet. A miss would work out as
      // height -15, which matches no probe.
      RwReal best = 2.0f;
      RpCollisionWorldForAllIntersections(w, &line, first_hit, &best);
      // The line falls 10 units from height 5. A hit at 0.5 is height 0, at 0.4 height 1, and at
      // 0.7 height -2.
      EXPECT_FLOAT_EQ(5.0f - 10.0f * best, p.floor) << (w == drawn ? "drawn " : "collision ") << p.x << ", " << p.z;
    }
  // The worlds must go before the engine that allocated them is shut down.
  RpWorldDestroy(drawn);
  RpWorldDestroy(coll);
  vostHarnessDown();
}

}  // namespace

// The dungeon work's services: the leave bits, the object buffer and the impassable cells.
#include <gtest/gtest.h>

#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "engine/plugins/pending.h"
#include "state/vost_dat.h"

namespace {

// Starts each test from an empty state and a cleared work, and checks afterwards that every
// impassable cell was given back, by comparing the allocated size with the one noted at the start.
class DngWkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Init_StBuff();
    k_clearDngWkAll();
    // Aborts are counted across calls, so the count starts afresh for the test that expects
    // exactly one.
    vost_hooks_reset();
    alloc_ = gnAllocSize;
  }
  void TearDown() override {
    // The cells are freed while the work still holds the head of their list, and the size is
    // compared before the work is cleared.
    k_clearImpass();
    EXPECT_EQ(gnAllocSize, alloc_) << "the impassable cells were not all freed";
    k_clearDngWkAll();
  }
  // The list as (local map, x, y) triples, walked both ways.
  std::vector<std::array<u16, 3>> forward() {
    std::vector<std::array<u16, 3>> out;
    for (s32 i = 0; i < k_getImpassNum(); ++i) {
      Impass* r = k_searchImpass2(i);
      // Stops at the first missing cell, so a count larger than the list shows up as a result that
      // is too short.
      if (!r) break;
      out.push_back({r->lmap, r->x, r->y});
    }
    return out;
  }
  std::vector<std::array<u16, 3>> backward() {
    std::vector<std::array<u16, 3>> out;
    // Walks to the tail by the next links, then back by the prev links, putting each cell in
    // front. A whole list therefore gives the same order as forward(), and a broken prev link
    // loses the cells before it.
    Impass* r = k_getDngWk()->impass;
    while (r && r->next) r = r->next;
    for (; r; r = r->prev) out.insert(out.begin(), {r->lmap, r->x, r->y});
    return out;
  }
  u32 alloc_ = 0;
};

namespace {
// A process body that does not end by itself, so the process lives until it is killed.
ProcWord keep_running(ProcessRecord*) { return PROC_CONTINUE; }
}  // namespace

// The room-name banner counts as shown only while its record is still the banner's: once it has
// ended, another process may be given the same record.
TEST_F(DngWkTest, TheRoomNameBannerIsShownOnlyWhileItsRecordIsTheBanners) {
  EXPECT_EQ(k_roomNameShown(), 0);
  ProcessRecord* banner = startProcess("M_BtlEffDraw", 10, keep_running, nullptr, nullptr);
  ASSERT_NE(banner, nullptr);
  k_getDngWk()->roomName = banner;
  EXPECT_EQ(k_roomNameShown(), 1);
  // Priority and body are the same as the banner's; the two processes differ in their name.
  ProcessRecord* other = startProcess("D_TRAPEFFECT", 10, keep_running, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  k_getDngWk()->roomName = other;  // as when the banner's record has been given to another process
  EXPECT_EQ(k_roomNameShown(), 0);
  // The pointer is dropped before the processes are killed, so the work does not keep a record
  // that has ended.
  k_getDngWk()->roomName = nullptr;
  killProcess(banner);
  killProcess(other);
  for (int i = 0; i < 4; ++i) processMain();
}

TEST_F(DngWkTest, StatusBitsAccumulate) {
  EXPECT_EQ(k_dngeonGetStatus(), 0u);
  k_dngeonSetStatus(DNG_LEAVE_HOME);
  k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
  // The second call adds its bit and leaves the first one set.
  EXPECT_EQ(k_dngeonGetStatus(), DNG_LEAVE_HOME | DNG_LEAVE_SCHOOL);
}

TEST_F(DngWkTest, VisitClearKeepsTheRope) {
  DngWk* wk = k_getDngWk();
  wk->status = 4;
  wk->ambientSe = 162;
  wk->event.kind = 9;
  wk->rope.startPost = 0x3E00305;
  wk->rope.dir = 3;
  // The fields are given values other than zero first, so the zeros below come from the clear. The
  // rope goes only with k_clearDngWkAll.
  k_clearDngWkVisit();
  EXPECT_EQ(wk->status, 0u);
  EXPECT_EQ(wk->ambientSe, 0);
  EXPECT_EQ(wk->event.kind, 0);
  EXPECT_EQ(wk->rope.startPost, 0x3E00305u);
  EXPECT_EQ(wk->rope.dir, 3);
  k_clearDngWkAll();
  EXPECT_EQ(wk->rope.startPost, 0u);
}

TEST_F(DngWkTest, EmptyObjectEntityScansThroughSeventySix) {
  EXPECT_EQ(k_searchEmptyObjectCbuff(), 13);
  // The object entities are 13 to 76, and filling them up to 75 leaves only the last.
  for (u16 e = 13; e <= 75; ++e) St_SetExist(e, 1);
  EXPECT_EQ(k_searchEmptyObjectCbuff(), 76) << "the last entity of the buffer is free";
  St_SetExist(76, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(k_searchEmptyObjectCbuff(), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  // The abort is recorded and the call still returns here, so the caller gets -1 after the list of
  // entities has been printed.
  EXPECT_EQ(vost_abort_count(), 1u);
  EXPECT_STREQ(vost_last_abort_message(), "temporary cbuff is full!!!");
  EXPECT_NE(out.find("<< cbuff list(object) >>"), std::string::npos);
  EXPECT_NE(out.find("13:0x0: id = 0"), std::string::npos);
  EXPECT_NE(out.find("76:0x0: id = 0"), std::string::npos) << "entity 76 is listed too";
}

TEST_F(DngWkTest, ObjectIdNamesItsListEntry) {
  DngWk* wk = k_getDngWk();
  // The slot picks the row of the lists, so the ids below have to lead to row 1.
  wk->worldSlot = 1;
  struct Case {
    u32 id;
    DngObjEntry* want;
  } cases[] = {
      {3, &wk->object[1][3]},
      {DNG_OBJID_DOOR | 19, &wk->door[1][19]},
      {DNG_OBJID_CLONE | (5u << 24) | 63, &wk->object[1][63]},
      {DNG_OBJID_DOOR | 20, nullptr},  // past the door list
      {64, nullptr},                   // past the object list
  };
  for (const Case& c : cases) {
    St_SetExist(20, 1);
    St_SetObjectId(20, c.id);
    // The bits above the list number do not count towards it: the clone id with 5 << 24 and 63
    // leads to object 63. The last entries are 63 for objects and 19 for doors; one more gives
    // null.
    EXPECT_EQ(k_searchDngObject_fromcbufid(20), c.want) << std::hex << c.id;
  }
  St_SetExist(20, 0);
  EXPECT_EQ(k_searchDngObject_fromcbufid(20), nullptr) << "a free entity names nothing";
  // A model that is not drawn gives no clump, and an entity without a model none either.
  St_SetExist(20, 1);
  // Entry 3 of the object list exists but holds no model after the clear.
  St_SetObjectId(20, 3);
  EXPECT_EQ(k_getCBufObjectClump(20), nullptr);
}

// What the battle's transfer log was told, as it says it on the console.
std::vector<std::string> trans_lines(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  // Each line is taken from the mark to its end, without what stands before the mark. If the last
  // line has no line break, the rest of the text is taken and the next search finds nothing.
  while ((at = out.find("btlwk: register trans", at)) != std::string::npos) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end - at));
    at = end;
  }
  return lines;
}

TEST_F(DngWkTest, ImpassAddsOnceAndTellsBattle) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(k_AddImpass(0, 3, 4, 0), 1);
  // The temporary flag is not part of what makes a cell the same: the second call differs only in
  // it, adds nothing and sends no second line to the log.
  EXPECT_EQ(k_AddImpass(0, 3, 4, 1), 0) << "the same cell twice";
  EXPECT_EQ(k_getImpassNum(), 1);
  EXPECT_EQ(trans_lines(testing::internal::GetCapturedStdout()),
            std::vector<std::string>{"btlwk: register trans [type: put][lmap: 0][x:  3][y:  4][s:  1]"});
}

TEST_F(DngWkTest, TemporaryCellsHideFromModeOne) {
  ASSERT_EQ(k_AddImpass(1, 2, 2, 1), 1);
  ASSERT_EQ(k_AddImpass(1, 5, 5, 7), 1);  // only 1 makes a cell temporary
  EXPECT_NE(k_searchImpass(1, 2, 2, 0), nullptr);
  // Mode 1 passes over temporary cells while mode 0 finds them. The cell added with 7 is stored
  // with the flag at 0, so mode 1 finds it as well.
  EXPECT_EQ(k_searchImpass(1, 2, 2, 1), nullptr);
  ASSERT_NE(k_searchImpass(1, 5, 5, 1), nullptr);
  EXPECT_EQ(k_searchImpass(1, 5, 5, 1)->temporary, 0);
  EXPECT_EQ(k_deleteImpass(1, 2, 2), 1) << "removal finds temporary cells";
  EXPECT_EQ(k_deleteImpass(1, 2, 2), 0);
}

TEST_F(DngWkTest, RemovalKeepsTheListWhole) {
  using Cells = std::vector<std::array<u16, 3>>;
  struct Case {
    const char* name;
    u16 x;  // the cell (0, x, 0) removed from cells x = 0..3
    Cells left;
  } cases[] = {
      {"head", 0, {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}}},
      {"middle", 2, {{0, 0, 0}, {0, 1, 0}, {0, 3, 0}}},
      {"tail", 3, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}},
  };
  for (const Case& c : cases) {
    for (u16 x = 0; x < 4; ++x) ASSERT_EQ(k_AddImpass(0, x, 0, 0), 1);
    EXPECT_EQ(k_deleteImpass(0, c.x, 0), 1) << c.name;
    EXPECT_EQ(k_getImpassNum(), 3) << c.name;
    EXPECT_EQ(forward(), c.left) << c.name;
    // Both directions are compared because a removal has to mend the next link of one neighbour
    // and the prev link of the other.
    EXPECT_EQ(backward(), c.left) << c.name;
    EXPECT_EQ(k_searchImpass2(3), nullptr) << c.name;
    // The next case adds the same four cells, and k_AddImpass would return 0 for those still in
    // the list.
    k_clearImpass();
  }
}

TEST_F(DngWkTest, ClearReportsEachCellOnce) {
  testing::internal::CaptureStdout();
  k_clearImpass();
  EXPECT_TRUE(trans_lines(testing::internal::GetCapturedStdout()).empty()) << "an empty list reports nothing";
  // The cells are added outside the capture, so only the lines of the clear are compared, in the
  // order the cells were added.
  k_AddImpass(2, 1, 1, 0);
  k_AddImpass(2, 1, 2, 1);
  testing::internal::CaptureStdout();
  k_clearImpass();
  const std::vector<std::string> lines = trans_lines(testing::internal::GetCapturedStdout());
  EXPECT_EQ(k_getImpassNum(), 0);
  EXPECT_EQ(k_getDngWk()->impass, nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"btlwk: register trans [type:take][lmap: 2][x:  1][y:  1][s:  1]",
                                             "btlwk: register trans [type:take][lmap: 2][x:  1][y:  2][s:  1]"}));
}

}  // namespace

namespace {

ProcWord model_idle(ProcessRecord*) { return PROC_CONTINUE; }

// Checks the lists of placed models with bare processes standing in for the models and entities
// filled in by hand.
class DngObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vost_task_reset();
    Init_StBuff();
    k_clearDngWkAll();
    // Entity 0 is put in area 62, which is also the default area of entity(), so the entities made
    // here belong to the current area unless a test says otherwise.
    St_SetGlobalMapId(0, 62);
  }
  void TearDown() override {
    vost_task_reset();
    k_clearDngWkAll();
  }
  static ProcessRecord* model() { return regProcess__(nullptr, 1045, "DFF CTL", model_idle, nullptr, nullptr); }
  static void entity(u16 e, u32 objectId, u16 gmap = 62) {
    St_SetExist(e, 1);
    St_SetObjectId(e, objectId);
    St_SetGlobalMapId(e, gmap);
  }
  // A model that has been ended keeps its record in the ending state for now, so its state can be
  // read without running the processes.
  static bool ending(ProcessRecord* p) { return getProcessStat(p) == s32(PROC_STATE_ENDING); }
};

TEST_F(DngObjTest, RemovingOneObjectMovesTheRestDown) {
  DngWk* wk = k_getDngWk();
  ProcessRecord* first[5];
  ProcessRecord* second[5];
  for (int i = 0; i < 5; ++i) {
    first[i] = model();
    second[i] = model();
    wk->object[1][i] = {first[i], second[i]};
  }
  wk->objectNum[1] = 5;
  EXPECT_EQ(k_destroyDngDff(second[0]), 0) << "a second model is no entry's first";
  ASSERT_EQ(k_destroyDngDff(first[2]), 1);
  EXPECT_TRUE(ending(first[2]));
  EXPECT_EQ(wk->objectNum[1], 4);
  const int left[] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i) {
    // Entries 3 and 4 move down to 2 and 3, each with both of its models, so a list number taken
    // before a removal may name another object after it.
    EXPECT_EQ(wk->object[1][i].first, first[left[i]]) << i;
    EXPECT_EQ(wk->object[1][i].second, second[left[i]]) << i;
  }
  // The place left free at the end is cleared, so the model that moved down is not listed twice.
  EXPECT_EQ(wk->object[1][4].first, nullptr);
  EXPECT_EQ(k_destroyDngDff(first[2]), 0);
}

TEST_F(DngObjTest, TearingASlotDownFreesItsEntitiesAndClones) {
  DngWk* wk = k_getDngWk();
  ProcessRecord* pack = model();
  ProcessRecord* obj = model();
  ProcessRecord* door = model();
  ProcessRecord* wall = model();
  wk->pack[0][0] = pack;
  wk->packNum[0] = 1;
  wk->object[0][0] = {obj, nullptr};
  wk->objectNum[0] = 1;
  wk->door[0][0] = {door, nullptr};
  wk->doorNum[0] = 1;
  // The wall stands at index 1 while the count is 1, so a walk over the first wallNum entries
  // alone would miss it.
  wk->wall[0][1] = wall;
  wk->wallNum[0] = 1;
  wk->failedModels[0] = 3;
  entity(13, 0);                                            // the object
  entity(14, DNG_OBJID_CLONE | (2u << 24) | 0);             // a clone of it
  entity(76, DNG_OBJID_CLONE | (3u << 24) | 0);             // one in the buffer's last entity
  entity(15, DNG_OBJID_DOOR | 0);                           // the door
  entity(16, 0, 63);                                        // another area's object 0
  entity(17, 1);                                            // an object the slot does not list
  k_destroyDngDffAll(0);
  for (u16 e : {13, 14, 76, 15}) EXPECT_EQ(St_GetExist(e), 0) << e;
  EXPECT_EQ(St_GetObjectId(14), 0u) << "the slot is cleared";
  // Entity 16 names object 0 too but belongs to area 63, and entity 17 names object 1 while the
  // slot lists only object 0. Both have to stay.
  EXPECT_EQ(St_GetExist(16), 1);
  EXPECT_EQ(St_GetExist(17), 1);
  for (ProcessRecord* p : {pack, obj, door, wall}) EXPECT_TRUE(ending(p));
  EXPECT_EQ(wk->packNum[0] + wk->objectNum[0] + wk->doorNum[0] + wk->wallNum[0], 0);
  EXPECT_EQ(wk->failedModels[0], 0);
  EXPECT_EQ(wk->object[0][0].first, nullptr);
  EXPECT_EQ(wk->wall[0][1], nullptr);
}

}  // namespace
